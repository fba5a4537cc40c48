/*
 * Checks the small pure rules behind choosing and saving a picture region: readout colour, drag
 * rectangle, file format by name, next save folder and the focus frame. The tests share no state,
 * and most walk a table of inputs and expected results, streaming the input into the failure
 * message so that a failing row can be told apart. The frame test instead draws on a generated
 * picture and compares it with an untouched copy, because drawing the same frame twice must
 * restore the picture.
 */
#include "capture/RegionRules.h"

#include <gtest/gtest.h>

#include <vector>

namespace zepa {
namespace {

// Both divisions drop the remainder, so sizes near 16:9 also turn blue: 31 x 17 gives 17 / 9 = 1
// and 31 / 16 = 1. The red rows sit just over a step: 1920 x 1089 gives 121 against 120, and 16 x
// 8 gives 0 against 1.
TEST(RegionReadout, TurnsBlueExactlyWhenHeightDivNineEqualsWidthDivSixteen) {
    struct Case {
        int width, height;
        QColor colour;
    };
    const std::vector<Case> cases = {
        {1920, 1080, ReadoutBlue}, {1600, 900, ReadoutBlue}, {31, 17, ReadoutBlue},
        {15, 8, ReadoutBlue},      {3, 1, ReadoutBlue},      {0, 0, ReadoutBlue},
        {1920, 1089, ReadoutRed},  {160, 99, ReadoutRed},    {16, 8, ReadoutRed},
        {15, 9, ReadoutRed},
    };
    for (const Case& c : cases)
        EXPECT_EQ(readoutColour(c.width, c.height), c.colour) << c.width << " x " << c.height;
}

// The pointer is clamped to the screen's size, not to its last pixel. A drag from 1800 to 2500
// therefore ends at 1920 and is 120 wide; clamping to 1919 would lose the last column.
TEST(RegionDrag, IsNormalisedWithExclusiveEdgesAndStaysOnThePicture) {
    const QSize screen(1920, 1080);
    struct Case {
        QPoint down, pointer;
        QRect expected;
    };
    const std::vector<Case> cases = {
        {{100, 100}, {300, 200}, {100, 100, 200, 100}},
        {{300, 200}, {100, 100}, {100, 100, 200, 100}},
        {{300, 100}, {100, 200}, {100, 100, 200, 100}},
        {{50, 60}, {50, 60}, {50, 60, 0, 0}},
        // Past the edges, as a held button reports the pointer outside the window.
        {{1800, 1000}, {2500, 1300}, {1800, 1000, 120, 80}},
        {{10, 10}, {-40, -5}, {0, 0, 10, 10}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(dragRectangle(c.down, c.pointer, screen), c.expected)
            << c.down.x() << "," << c.down.y() << " to " << c.pointer.x() << "," << c.pointer.y();
}

// Only the text after the last dot of the file name counts, so a dot in a folder name or an
// earlier extension must not let a name through.
TEST(RegionFormat, FollowsTheExtensionInAnyCase) {
    struct Case {
        const char* name;
        PictureFormat format;
    };
    const std::vector<Case> cases = {
        {"Z:\\w\\a.jpg", PictureFormat::Jpeg},    {"Z:\\w\\a.JPG", PictureFormat::Jpeg},
        {"Z:\\w\\a.JpEg", PictureFormat::Jpeg},   {"Z:\\w\\a.bmp", PictureFormat::Bmp},
        {"Z:\\w\\a.BMP", PictureFormat::Bmp},     {"Z:\\w\\a.png", PictureFormat::Png},
        {"Z:\\w\\a.gif", PictureFormat::Refused}, {"Z:\\w\\a", PictureFormat::Refused},
        {"Z:\\w.jpg\\a", PictureFormat::Refused}, {"Z:\\w\\a.jpg.txt", PictureFormat::Refused},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pictureFormatOf(QString::fromUtf8(c.name)), c.format) << c.name;
}

TEST(RegionSaveFolder, IsTheOpenDialogsFolderOrElseWhereThePupilSavedLast) {
    EXPECT_EQ(nextSaveFolder(QStringLiteral("Z:\\m\\"), QStringLiteral("Z:\\w\\a.jpg")),
              QStringLiteral("Z:\\m\\"));
    EXPECT_EQ(nextSaveFolder({}, QStringLiteral("Z:\\w\\sub\\a.jpg")),
              QStringLiteral("Z:\\w\\sub\\"));
}

QImage pattern(int width, int height) {
    QImage picture(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            picture.setPixel(x, y, qRgb(x * 7 % 256, y * 5 % 256, (x + y) % 256));
    return picture;
}

TEST(RegionFocusRect, InvertsEveryOtherPixelOfTheFrameAndASecondDrawingRemovesIt) {
    const QImage original = pattern(40, 30);
    QImage picture = original;
    const QRect r(5, 4, 10, 6); // pixels 5..14 by 4..9
    const QRegion touched = drawFocusRect(picture, r);
    EXPECT_EQ(touched.boundingRect(), r);
    // Counting guards against pixels visited twice. The 10 x 6 frame has 28 border pixels, and
    // half of them, 14, have an even x + y. The corners (14, 4) and (5, 9) are among these, so
    // inverting them once for each side would cancel out.
    int inverted = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) {
            const bool onFrame = r.contains(x, y) && (x == 5 || x == 14 || y == 4 || y == 9);
            const bool changed = picture.pixel(x, y) != original.pixel(x, y);
            if (changed) {
                ++inverted;
                EXPECT_EQ(picture.pixel(x, y), original.pixel(x, y) ^ 0x00FFFFFFu);
            }
            EXPECT_EQ(changed, onFrame && (x + y) % 2 == 0) << x << "," << y;
        }
    EXPECT_EQ(inverted, 14);
    drawFocusRect(picture, r);
    EXPECT_EQ(picture, original);

    // A frame one pixel wide is a line, each pixel inverted once; nothing at zero size, and
    // nothing outside the picture.
    for (const QRect& thin :
         {QRect(3, 3, 1, 9), QRect(3, 3, 9, 1), QRect(7, 7, 0, 5), QRect(35, 25, 20, 20)}) {
        QImage again = original;
        drawFocusRect(again, thin);
        drawFocusRect(again, thin);
        EXPECT_EQ(again, original) << thin.x() << "," << thin.y();
    }
    // The double drawings above would also pass if nothing were drawn, so this line is drawn once:
    // (3, 3) has an even sum and changes, (3, 4) an odd one and stays.
    QImage line = original;
    drawFocusRect(line, QRect(3, 3, 1, 9));
    EXPECT_NE(line.pixel(3, 3), original.pixel(3, 3));
    EXPECT_EQ(line.pixel(3, 4), original.pixel(3, 4));
    QImage none = original;
    EXPECT_TRUE(drawFocusRect(none, QRect(7, 7, 0, 5)).isEmpty());
    EXPECT_EQ(none, original);
}

} // namespace
} // namespace zepa
