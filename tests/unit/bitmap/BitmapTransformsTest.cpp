/*
 * Checks the 24-bit picture operations (resize, rotate, mirror, zoom and allocation) by small
 * worked examples and by comparison with plain reference versions. The kernel tests repeat the
 * work at each SIMD level that this machine supports, and the results must agree byte for byte.
 * The public functions are tested for their rounding, their resulting format and their errors: a
 * refused operation throws ZepaError and leaves the caller's picture as it was. Noise pictures
 * come from fixed seeds, so a failure can be repeated.
 */
#include "bitmap/BitmapTransforms.h"
#include "bitmap/BitmapKernels.h"
#include "bitmap/BitmapMemory.h"
#include "fakes/ReferenceBitmaps.h"
#include "kernel/Errors.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>
#include <climits>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace zepa {
namespace {

using kernels::SimdLevel;
using testing::referenceResize;
using testing::referenceRotate;

// Pictures written as text: one letter per pixel, each letter its own colour, '.' for cream.
QRgb letterColour(char letter) {
    // The letter a gives (10, 248, 3). Green falls by 7 with each letter, from 248 to 73, so no
    // two letters share a colour, even though qRgb keeps only the low byte of the red value 260
    // that z gives.
    const int i = letter - 'a' + 1;
    return qRgb(10 * i, 255 - 7 * i, 3 * i);
}

// The first row sets the width, so there must be at least one row and no later one may be shorter.
QImage fromLetters(const std::vector<std::string>& rows) {
    QImage picture(int(rows[0].size()), int(rows.size()), Bitmap24Format);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, letterColour(rows[y][x]));
    return picture;
}

std::vector<std::string> toLetters(const QImage& picture) {
    std::vector<std::string> rows;
    for (int y = 0; y < picture.height(); ++y) {
        std::string row;
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb pixel = picture.pixel(x, y);
            // Stays for a pixel that is neither cream nor a letter's colour, so a blended or
            // foreign colour shows up in the comparison.
            char found = '?';
            if (pixel == Cream.rgb()) found = '.';
            for (char c = 'a'; c <= 'z'; ++c)
                if (pixel == letterColour(c)) found = c;
            row += found;
        }
        rows.push_back(row);
    }
    return rows;
}

// One row of grey values.
QImage greyRow(const std::vector<int>& values) {
    QImage picture(int(values.size()), 1, Bitmap24Format);
    for (int x = 0; x < picture.width(); ++x)
        picture.setPixel(x, 0, qRgb(values[x], values[x], values[x]));
    return picture;
}

std::vector<int> greyValues(const QImage& picture) {
    std::vector<int> values;
    for (int x = 0; x < picture.width(); ++x) {
        const QRgb pixel = picture.pixel(x, 0);
        // Reports a pixel whose channels differ, but still adds its red value so that the row
        // keeps its length.
        EXPECT_TRUE(qRed(pixel) == qGreen(pixel) && qGreen(pixel) == qBlue(pixel));
        values.push_back(qRed(pixel));
    }
    return values;
}

// The same seed gives the same picture. The alpha is always full, so pixels compare equal between
// the 24-bit and the 32-bit format.
QImage noise(int width, int height, quint32 seed, QImage::Format format = Bitmap24Format) {
    QRandomGenerator random(seed);
    QImage picture(width, height, format);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            picture.setPixel(x, y, 0xff000000u | random.bounded(0x1000000u));
    return picture;
}

// Compares width * 3 bytes per row and leaves out the padding at the row's end, whose content
// means nothing: 37 pixels use 111 bytes of a 112-byte row. It therefore fits 24-bit pictures
// only.
bool sameBytes(const QImage& a, const QImage& b) {
    if (a.size() != b.size() || a.format() != b.format()) return false;
    for (int y = 0; y < a.height(); ++y)
        if (std::memcmp(a.constScanLine(y), b.constScanLine(y), std::size_t(a.width()) * 3) != 0)
            return false;
    return true;
}

// A half goes to the even neighbour: 2.5 gives 2, 3.5 gives 4 and 254.5 gives 254. Clamping comes
// last, so 255.5 is first rounded to 256 and then cut to 255.
TEST(SetByte, RoundsHalvesToEvenThenClamps) {
    const struct {
        long double value;
        int expected;
    } cases[] = {{255.5L, 255}, {-0.4L, 0},  {127.5L, 128}, {2.5L, 2},
                 {3.5L, 4},     {0.5L, 0},   {254.5L, 254}, {254.51L, 255},
                 {1e30L, 255},  {-1e30L, 0}, {-0.5L, 0},    {128.49L, 128}};
    for (const auto& c : cases)
        EXPECT_EQ(SetByte(c.value), c.expected) << double(c.value);
}

// Target pixel x reads the source at x * sourceWidth / width. Two pixels stretched to four are
// read at 0, 0.5, 1 and 1.5: {0, 255} gives 0, 127.5 rounded to 128, 255, and 255 again because
// there is nothing beyond the last pixel. {1, 4} gives 2.5 at its second place, which rounds to
// the even 2. Shrinking four to two reads places 0 and 2, without averaging.
TEST(BitmapResize_Bilinear, OneRowExamples) {
    const struct {
        std::vector<int> source;
        int width;
        std::vector<int> expected;
    } cases[] = {
        {{0, 255}, 4, {0, 128, 255, 255}},
        {{1, 4}, 4, {1, 2, 4, 4}},
        {{10, 20, 30, 40}, 2, {10, 30}},
        {{10, 20, 30, 40}, 1, {10}},
        {{7}, 3, {7, 7, 7}},
    };
    for (const auto& c : cases) {
        const QImage result = BitmapResize_Bilinear(greyRow(c.source), c.width, 1);
        EXPECT_EQ(result.format(), Bitmap24Format);
        EXPECT_EQ(greyValues(result), c.expected);
    }
}

TEST(BitmapResize_Bilinear, OwnSizeGivesAnExactCopyAndLeavesTheSourceAlone) {
    const QImage source = noise(37, 23, 1);
    // A deep copy, as a shared one would not be an independent record of the source.
    const QImage before = source.copy();
    const QImage result = BitmapResize_Bilinear(source, 37, 23);
    EXPECT_TRUE(sameBytes(result, source));
    EXPECT_TRUE(sameBytes(source, before));
    // The result must have pixels of its own and not share the source's memory.
    EXPECT_NE(result.constBits(), source.constBits());
}

TEST(BitmapResize_Bilinear, RefusesSizesBelowOneByOne) {
    const QImage source = noise(4, 4, 2);
    for (const QSize size : {QSize(0, 5), QSize(5, 0), QSize(-1, -1)})
        EXPECT_THROW(BitmapResize_Bilinear(source, size.width(), size.height()), ZepaError);
    // A null picture is refused as well, although the target size is valid.
    EXPECT_THROW(BitmapResize_Bilinear(QImage(), 5, 5), ZepaError);
}

// The sizes include single pixels, single rows and single columns, where there is no neighbour to
// blend with, as well as growing, shrinking and unchanged sizes.
TEST(BitmapResize_Bilinear, MatchesThePlainFormulaBitForBit) {
    const QSize sources[] = {{1, 1}, {1, 9}, {9, 1}, {5, 3}, {16, 16}, {97, 61}, {640, 7}};
    const QSize targets[] = {{1, 1},     {1, 13},  {13, 1},  {2, 2},   {50, 36},
                             {291, 183}, {3, 200}, {640, 7}, {1111, 5}};
    quint32 seed = 10;
    for (const SimdLevel level : kernels::supportedSimdLevels())
        for (const QSize source : sources) {
            const QImage picture = noise(source.width(), source.height(), ++seed);
            for (const QSize target : targets) {
                const QImage expected = referenceResize(picture, target.width(), target.height());
                const QImage actual =
                    kernels::resizeBilinear(picture, target.width(), target.height(), level);
                EXPECT_TRUE(sameBytes(actual, expected))
                    << "level " << int(level) << ", " << source.width() << "x" << source.height()
                    << " to " << target.width() << "x" << target.height();
            }
        }
}

TEST(BitmapResize_Bilinear, ReadsOtherFormatsAsTheir24BitForm) {
    // The three sources reach the kernel as 32-bit, 8-bit grey and palette pictures; each must
    // give what the reference makes of the same picture.
    const QImage rgb = noise(123, 45, 3, QImage::Format_RGB32);
    for (const QImage& source : {rgb, rgb.convertToFormat(QImage::Format_Grayscale8),
                                 rgb.convertToFormat(QImage::Format_Indexed8)})
        for (const SimdLevel level : kernels::supportedSimdLevels())
            for (const QSize target : {QSize(301, 17), QSize(40, 90)})
                EXPECT_TRUE(sameBytes(
                    kernels::resizeBilinear(source, target.width(), target.height(), level),
                    referenceResize(source, target.width(), target.height())))
                    << source.format() << " to " << target.width() << "x" << target.height();
}

// These results are pinned with their sizes, which for the quarter and half turns are smaller than
// a full turn would give. By 90 degrees the 4 by 3 picture becomes 2 by 4: the row efgh is the
// left column, abcd the right one, and ijkl is gone. By -90 it becomes 3 by 3 without the column
// d, h, l. By 180 it becomes 3 by 2 without that column and without the bottom row.
TEST(Rotate, QuarterAndHalfTurnsOfTheFourByThreePicture) {
    const std::vector<std::string> picture = {"abcd", "efgh", "ijkl"};
    const struct {
        double angle;
        std::vector<std::string> expected;
    } cases[] = {
        {0, {"abcd", "efgh", "ijkl"}},   {90, {"ea", "fb", "gc", "hd"}},
        {-90, {"cgk", "bfj", "aei"}},    {180, {"gfe", "cba"}},
        {360, {"abcd", "efgh", "ijkl"}},
    };
    for (const auto& c : cases) {
        QImage bitmap = fromLetters(picture);
        Rotate(bitmap, c.angle);
        EXPECT_EQ(toLetters(bitmap), c.expected) << c.angle;
        EXPECT_EQ(bitmap.format(), Bitmap24Format);
    }
}

// For 40 by 20 turned by 30 degrees the bounding box is about 40 * 0.87 + 20 * 0.5 = 44.6 wide and
// 40 * 0.5 + 20 * 0.87 = 37.3 high. The turned picture does not reach the box's corners, which
// must therefore be cream, while the centre keeps the picture's red.
TEST(Rotate, SlantedTurnGrowsToTheBoundingBoxWithCreamCorners) {
    QImage bitmap(40, 20, Bitmap24Format);
    bitmap.fill(QColor(200, 0, 0));
    KAITEN(bitmap, 30);
    EXPECT_GT(bitmap.width(), 40);
    EXPECT_GT(bitmap.height(), 20);
    const int right = bitmap.width() - 1, bottom = bitmap.height() - 1;
    for (const QPoint corner :
         {QPoint(0, 0), QPoint(right, 0), QPoint(0, bottom), QPoint(right, bottom)})
        EXPECT_EQ(bitmap.pixel(corner), Cream.rgb()) << corner.x() << "," << corner.y();
    EXPECT_EQ(bitmap.pixel(right / 2, bottom / 2), QColor(200, 0, 0).rgb());
}

TEST(Rotate, MatchesThePlainFormulaAtAnyAngle) {
    const QSize sizes[] = {{1, 1}, {1, 7}, {33, 1}, {64, 48}, {101, 37}};
    // Covers quarter turns, slanted ones, a negative angle, one just short of a full turn and one
    // beyond several turns.
    const double angles[] = {0, 90, -90, 180, 270, 30, -17.25, 45, 359.9, 1234.5};
    quint32 seed = 100;
    for (const SimdLevel level : kernels::supportedSimdLevels())
        for (const QSize size : sizes) {
            const QImage picture = noise(size.width(), size.height(), ++seed);
            for (const double angle : angles)
                EXPECT_TRUE(sameBytes(kernels::rotateNearest(picture, angle, level),
                                      referenceRotate(picture, angle)))
                    << "level " << int(level) << ", " << size.width() << "x" << size.height()
                    << " by " << angle;
        }
}

TEST(Mirror, MovesEveryPixelToItsMirrorPlaceAndTwiceGivesItBack) {
    // The widths 31, 32 and 33 lie around a power of two, so that rows with and without a
    // remainder after wide steps are both met.
    const QSize sizes[] = {{1, 1}, {2, 3}, {31, 2}, {32, 5}, {33, 4}, {77, 9}, {200, 1}};
    quint32 seed = 200;
    for (const SimdLevel level : kernels::supportedSimdLevels())
        for (const QSize size : sizes) {
            const QImage original = noise(size.width(), size.height(), ++seed);
            // The mirror kernels work in place, so each direction gets its own deep copy and the
            // original stays for comparison.
            QImage leftRight = original.copy(), topBottom = original.copy();
            kernels::mirrorLeftRight(leftRight, level);
            kernels::mirrorTopBottom(topBottom, level);
            const int w = size.width(), h = size.height();
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    ASSERT_EQ(leftRight.pixel(w - 1 - x, y), original.pixel(x, y))
                        << int(level) << " " << w << "x" << h;
                    ASSERT_EQ(topBottom.pixel(x, h - 1 - y), original.pixel(x, y))
                        << int(level) << " " << w << "x" << h;
                }
            kernels::mirrorLeftRight(leftRight, level);
            kernels::mirrorTopBottom(topBottom, level);
            EXPECT_TRUE(sameBytes(leftRight, original));
            EXPECT_TRUE(sameBytes(topBottom, original));
        }
}

// The pixel at (0, 0) of the 5 by 4 picture goes to (4, 0) by the left-right mirror and on to (4,
// 3) by the top-bottom one. The 32-bit source also shows that the picture is converted on the way.
TEST(Mirror, SayuAndJougeGiveA24BitPicture) {
    QImage picture = noise(5, 4, 7, QImage::Format_RGB32);
    const QImage original = picture.copy();
    SAYU(picture);
    EXPECT_EQ(picture.format(), Bitmap24Format);
    EXPECT_EQ(picture.pixel(4, 0), original.pixel(0, 0));
    JOUGE(picture);
    EXPECT_EQ(picture.pixel(4, 3), original.pixel(0, 0));
}

// The new size is cut and not rounded: a third of 100 by 50 is 33.3 by 16.7 and becomes 33 by 16,
// where rounding would give 17.
TEST(KAKUDAI, ZoomTruncatesTheNewSize) {
    const struct {
        long double k;
        QSize expected;
    } cases[] = {{1, {100, 50}}, {3, {300, 150}}, {1.0L / 3, {33, 16}}, {0.5L, {50, 25}}};
    const QImage original = noise(100, 50, 9);
    for (const auto& c : cases) {
        QImage picture = original;
        KAKUDAI(picture, c.k);
        EXPECT_EQ(picture.size(), c.expected) << double(c.k);
        EXPECT_TRUE(
            sameBytes(picture, referenceResize(original, c.expected.width(), c.expected.height())));
    }
}

// 10 * 0.05 is 0.5, which truncates to a size of 0, and the resize refuses sizes below 1.
TEST(KAKUDAI, ZoomToNothingIsRefusedAndKeepsThePicture) {
    QImage picture = noise(10, 10, 11);
    const QImage before = picture;
    EXPECT_THROW(KAKUDAI(picture, 0.05L), ZepaError);
    EXPECT_TRUE(sameBytes(picture, before));
}

// A factor without a size, or a result no memory holds, is an error the drawing board shows;
// the picture stays as it was.
TEST(KAKUDAI, FactorsWithoutAUsableResultAreErrorsAndKeepThePicture) {
    const long double factors[] = {std::numeric_limits<long double>::quiet_NaN(),
                                   std::numeric_limits<long double>::infinity(),
                                   -std::numeric_limits<long double>::infinity(),
                                   1e6L,  // 10 million pixels square
                                   1e30L, // beyond any whole-number size
                                   -1e30L};
    for (const long double k : factors) {
        QImage picture = noise(10, 10, 11);
        const QImage before = picture.copy();
        // Each factor must be caught before or during the allocation; converting a NaN or 1e30 to
        // a whole number first would have no defined result in C++.
        EXPECT_THROW(KAKUDAI(picture, k), ZepaError) << double(k);
        EXPECT_TRUE(sameBytes(picture, before)) << double(k);
    }
}

// NaN and infinity have no sine or cosine to turn by, so the result must be the same as for angle
// 0: equal size and equal bytes.
TEST(Rotate, AnAngleWithoutADirectionTurnsByNothing) {
    const double angles[] = {std::numeric_limits<double>::quiet_NaN(),
                             std::numeric_limits<double>::infinity(),
                             -std::numeric_limits<double>::infinity()};
    for (const SimdLevel level : kernels::supportedSimdLevels())
        for (const double angle : angles) {
            const QImage picture = noise(7, 5, 12);
            EXPECT_TRUE(sameBytes(kernels::rotateNearest(picture, angle, level), picture))
                << int(level) << " by " << angle;
        }
}

// The picture is a single row of 1048576 pixels and small in itself; only its bounding box at 45
// degrees, about 741000 pixels each way, is too large.
TEST(Rotate, AResultNoMemoryHoldsIsAnErrorAndKeepsThePicture) {
    QImage picture = noise(1 << 20, 1, 13); // turned by 45 degrees: 1.6 TB
    const QImage before = picture.copy();
    EXPECT_THROW(KAITEN(picture, 45), ZepaError);
    EXPECT_TRUE(sameBytes(picture, before));
}

TEST(BitmapMemory, SizesNoMemoryHoldsAreErrors) {
    // Besides the empty and the negative size, two sizes test the arithmetic. 1 << 30 pixels of 3
    // bytes already overflow a 32-bit row length, and INT_MAX squared times 3 is about 1.4e19,
    // beyond a signed 64-bit number.
    const QSize sizes[] = {{0, 5}, {5, -1}, {1 << 30, 1 << 30}, {INT_MAX, INT_MAX}};
    for (const QSize size : sizes)
        EXPECT_THROW(newBitmap24(size.width(), size.height()), ZepaError)
            << size.width() << "x" << size.height();
}

// Freed bitmap memory may be used again, but not while a picture still lives in it. Filling each
// bitmap with its own colour would reveal two that overlap.
TEST(BitmapMemory, LargeBitmapsAliveTogetherNeverShareTheirPixels) {
    QImage first = newBitmap24(1500, 1000);
    first.fill(Qt::red);
    const uchar* firstPixels = first.constBits();
    QImage second = newBitmap24(1500, 1000);
    second.fill(Qt::blue);
    EXPECT_NE(second.constBits(), firstPixels);
    EXPECT_EQ(first.pixel(1499, 999), QColor(Qt::red).rgb());

    // Drops the only reference to the first picture's pixels, so from here on they may be handed
    // out again and firstPixels must not be read.
    first = QImage();
    QImage third = newBitmap24(1400, 1000); // may take the first one's memory back
    third.fill(Qt::green);
    EXPECT_NE(third.constBits(), second.constBits());
    // The third bitmap has been filled by now, so a block shared with the second would show green
    // here.
    EXPECT_EQ(second.pixel(0, 0), QColor(Qt::blue).rgb());
    EXPECT_EQ(third.size(), QSize(1400, 1000));
    EXPECT_EQ(third.format(), Bitmap24Format);
}

} // namespace
} // namespace zepa
