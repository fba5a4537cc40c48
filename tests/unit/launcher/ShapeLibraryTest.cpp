/*
 * Exercises VNSHAPE, which gives each picture library folder a contact sheet, thumb.bmp, and a
 * list of names, index.txt. Tests fill a temporary VUNO/Graphics tree with generated pictures, run
 * the build and then read both files back, probing the sheet at computed positions. If both files
 * exist a folder is left alone; if either is missing both are made again. The TextFiles object is
 * shared between builds because its last read decides the encoding of the index. Decoding runs
 * through makeThumbnails, which can call back while it works.
 */
#include "launcher/ShapeLibrary.h"
#include "bitmap/BitmapTransforms.h"
#include "fakes/ClaimedSizePictures.h"
#include "fakes/FakePlatform.h"
#include "fakes/TempDir.h"
#include "kernel/TextFiles.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QThread>
#include <QtEndian>

namespace zepa {
namespace {

using testing::TempDir;
using testing::TestPlatform;

const QRgb White = qRgb(255, 255, 255);

// Holds the temporary library tree and the positions of a sheet's parts. A sheet has three columns
// of 70 x 70 pixel cells, each with a 50 x 36 thumbnail and a label below it.
class ShapeLibraryTest : public ::testing::Test {
protected:
    void SetUp() override { dir.mkdir(QStringLiteral("VUNO/Graphics")); }

    QString vuno() const { return dir.win(QStringLiteral("VUNO")); }
    // Gives a path relative to the temporary folder, as the helpers here expect, whereas vuno()
    // gives the Windows path that VNSHAPE takes.
    QString library(const QString& name) const { return QStringLiteral("VUNO/Graphics/") + name; }

    // A picture of one colour, written with the codec its extension names.
    void addImage(const QString& file, QColor colour, QSize size = {80, 60}) {
        QImage picture(size, QImage::Format_RGB32);
        picture.fill(colour);
        addPicture(file, picture);
    }
    void addPicture(const QString& file, const QImage& picture) {
        // Cuts the temporary folder's own path and the following slash off the host path, leaving
        // for example VUNO/Graphics/Shape to be created. For a file directly in the temporary
        // folder nothing is left.
        dir.mkdir(QFileInfo(dir.host(file)).path().mid(dir.host().size() + 1));
        // Any extension other than .bmp is written as JPEG, so e.png in the first test is a
        // decodable picture with an extension the library does not list.
        const bool bmp = file.endsWith(QStringLiteral(".bmp"), Qt::CaseInsensitive);
        ASSERT_TRUE(picture.save(dir.host(file), bmp ? "BMP" : "JPEG", 100));
    }

    void build() {
        // Each build uses a new ShapeLibrary, so nothing but the files on disk and the shared text
        // object carries over to the next one.
        ShapeLibrary(test.files, text, [this] { ++eventRounds; }).VNSHAPE(vuno());
    }

    QImage sheet(const QString& folder) const {
        return QImage(dir.host(folder + QStringLiteral("/thumb.bmp")));
    }
    QByteArray index(const QString& folder) const {
        return dir.read(folder + QStringLiteral("/index.txt"));
    }

    // The colour in the middle of the thumbnail cell of image i.
    static QRgb cellColour(const QImage& sheet, int i) {
        // The offsets 25 and 18 are half the thumbnail's width and height. Image 4 is in column 1
        // of row 1, so its probe is at x = 16 + 70 + 25 = 111 and y = 12 + 70 + 18 = 100.
        return sheet.pixel(16 + 70 * (i % 3) + 25, 12 + 70 * (i / 3) + 18);
    }
    static bool allWhite(const QImage& sheet, const QRect& area) {
        // QRect's right and bottom are the last columns and rows inside the area, hence the
        // inclusive comparisons.
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                if (sheet.pixel(x, y) != White) return false;
        return true;
    }
    static QRect thumbnailCell(int i) {
        return QRect(16 + 70 * (i % 3), 12 + 70 * (i / 3), 50, 36);
    }
    // Labels start at 54, which is 6 pixels below the thumbnail's end at 12 + 36 = 48, and are 10
    // pixels high.
    static QRect labelCell(int i) { return QRect(16 + 70 * (i % 3), 54 + 70 * (i / 3), 50, 10); }

    static bool near(QRgb a, QColor b) {
        // JPEG is lossy even at quality 100, so each channel may be off by up to 7.
        return std::abs(qRed(a) - b.red()) < 8 && std::abs(qGreen(a) - b.green()) < 8 &&
               std::abs(qBlue(a) - b.blue()) < 8;
    }

    TempDir dir;
    TestPlatform test;
    TextFiles text{test.files, test.ansi};
    int eventRounds = 0;
};

TEST_F(ShapeLibraryTest, FourImagesFillOneRowAndStartTheNext) {
    const QString shape = library(QStringLiteral("Shape"));
    addImage(shape + QStringLiteral("/d.jpeg"), Qt::yellow);
    addImage(shape + QStringLiteral("/B.bmp"), Qt::green);
    addImage(shape + QStringLiteral("/a.jpg"), Qt::red);
    addImage(shape + QStringLiteral("/c.JPG"), Qt::blue);
    addImage(shape + QStringLiteral("/e.png"), Qt::black);
    build();

    // Names are sorted without regard to case, which puts B.bmp between a.jpg and c.JPG, and they
    // keep their spelling. The .png file is not listed.
    EXPECT_EQ(index(shape), "a.jpg B.bmp c.JPG d.jpeg");
    const QImage picture = sheet(shape);
    ASSERT_EQ(picture.size(), QSize(210, 210));
    const QColor colours[] = {Qt::red, Qt::green, Qt::blue, Qt::yellow};
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(near(cellColour(picture, i), colours[i])) << i;
        EXPECT_FALSE(allWhite(picture, labelCell(i))) << "label " << i;
    }
    // The fourth image takes the first cell of the second row; the other two cells of that row and
    // the extra row below it must stay blank.
    EXPECT_TRUE(allWhite(picture, QRect(70, 70, 140, 70)));
    EXPECT_TRUE(allWhite(picture, QRect(0, 140, 210, 70)));
    EXPECT_GE(eventRounds, 1);
}

// While the workers decode, the calling thread keeps the window's events going; the
// thumbnails are those of the plain build, in the files' order.
TEST_F(ShapeLibraryTest, WindowIsLookedAfterWhileThePicturesDecode) {
    QStringList paths;
    for (int i = 0; i < 12; ++i) {
        // Every third file, starting with p0, is a BMP, so both decoders are at work. Each picture
        // also has its own width and hue, so results in the wrong order would not match.
        const QString file = QStringLiteral("p%1.%2").arg(i).arg(i % 3 ? "jpg" : "bmp");
        QImage picture(640 + i, 480, QImage::Format_RGB32);
        picture.fill(QColor::fromHsv(i * 30, 200, 200));
        addPicture(file, picture);
        paths << dir.host(file);
    }
    // An empty path and a missing file take places 12 and 13. They must give null images in those
    // places, so that later results would not shift.
    paths << QString() << dir.host(QStringLiteral("missing.jpg"));
    const Qt::HANDLE caller = QThread::currentThreadId();
    int rounds = 0;
    bool onCaller = true;
    // The callback changes plain variables without a lock, which is sound only because it runs on
    // the calling thread; onCaller checks just that.
    const std::vector<QImage> looked = ShapeLibrary::makeThumbnails(paths, [&] {
        ++rounds;
        onCaller = onCaller && QThread::currentThreadId() == caller;
    });
    const std::vector<QImage> plain = ShapeLibrary::makeThumbnails(paths);
    ASSERT_EQ(looked.size(), paths.size());
    EXPECT_EQ(looked, plain);
    EXPECT_FALSE(looked[0].isNull());
    EXPECT_TRUE(looked[12].isNull());
    EXPECT_TRUE(looked[13].isNull());
    EXPECT_GE(rounds, 1);
    EXPECT_TRUE(onCaller);
}

TEST_F(ShapeLibraryTest, SheetIsAn24BitBitmapWithTheClassicHeader) {
    const QString button = library(QStringLiteral("Button"));
    addImage(button + QStringLiteral("/a.jpg"), Qt::red);
    build();
    const QByteArray bytes = dir.read(button + QStringLiteral("/thumb.bmp"));
    // 54 bytes are the 14-byte file header plus the 40-byte information header, so the reads below
    // stay within the data.
    ASSERT_GE(bytes.size(), 54);
    EXPECT_EQ(bytes.left(2), "BM");
    // BMP fields are little-endian whatever the host. Offsets count from the start of the file, so
    // the information header begins at 14.
    const auto at16 = [&](int offset) { return qFromLittleEndian<quint16>(bytes.data() + offset); };
    const auto at32 = [&](int offset) { return qFromLittleEndian<quint32>(bytes.data() + offset); };
    EXPECT_EQ(at32(14), 40u);  // information header
    EXPECT_EQ(at16(28), 24);   // bits per pixel
    EXPECT_EQ(at32(30), 0u);   // uncompressed
    EXPECT_EQ(at32(18), 210u); // width
    // The height is stored as a positive number, which in a BMP means that the rows run from
    // bottom to top.
    EXPECT_EQ(at32(22), 140u); // height
}

TEST_F(ShapeLibraryTest, EmptyLibraryGivesAnEmptyIndexAndAWhiteSheet) {
    const QString shape = library(QStringLiteral("Shape"));
    dir.mkdir(shape);
    dir.write(shape + QStringLiteral("/notes.txt"), "not a picture");
    build();
    // Existence is checked on its own, so that an empty index cannot be confused with one that was
    // never written.
    ASSERT_TRUE(dir.exists(shape + QStringLiteral("/index.txt")));
    EXPECT_EQ(index(shape), QByteArray());
    const QImage picture = sheet(shape);
    ASSERT_EQ(picture.size(), QSize(210, 140));
    EXPECT_TRUE(allWhite(picture, picture.rect()));
}

TEST_F(ShapeLibraryTest, ThumbnailIsTheWholePictureStretchedByTheBilinearResize) {
    const QString shape = library(QStringLiteral("Shape"));
    // 36 x 50 is the thumbnail's shape turned on its side, so keeping the proportions would leave
    // bars that the pixel comparison would catch. BMP is lossless, which allows an exact match.
    QImage portrait(36, 50, QImage::Format_RGB32);
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 36; ++x)
            portrait.setPixel(x, y, qRgb(7 * x, 5 * y, 255 - 3 * x - 2 * y));
    addPicture(shape + QStringLiteral("/tall.bmp"), portrait);
    build();
    const QImage expected = BitmapResize_Bilinear(portrait, 50, 36);
    const QImage picture = sheet(shape);
    for (int y = 0; y < 36; ++y)
        for (int x = 0; x < 50; ++x)
            ASSERT_EQ(picture.pixel(16 + x, 12 + y), expected.pixel(x, y)) << x << "," << y;
    // The three areas are the margins above, left and right of the thumbnail. The right one starts
    // at 16 + 50 = 66 and covers the remaining 144 pixels of the sheet.
    EXPECT_TRUE(allWhite(picture, QRect(0, 0, 210, 12)));
    EXPECT_TRUE(allWhite(picture, QRect(0, 0, 16, 54)));
    EXPECT_TRUE(allWhite(picture, QRect(66, 0, 144, 54)));
}

TEST_F(ShapeLibraryTest, LongLabelIsCutAtTheEdgeOfItsCell) {
    const QString shape = library(QStringLiteral("Shape"));
    addImage(shape + QStringLiteral("/WWWWWWWWWWWWWWWWWWWWWWWW.bmp"), Qt::red);
    build();
    const QImage picture = sheet(shape);
    EXPECT_FALSE(allWhite(picture, labelCell(0)));
    EXPECT_FALSE(allWhite(picture, QRect(60, 54, 6, 10))); // the text runs up to the edge
    // Starts at the first column right of the cell and spans more than the label's height, so any
    // overflow of the text would be seen.
    EXPECT_TRUE(allWhite(picture, QRect(66, 48, 144, 22)));
}

TEST_F(ShapeLibraryTest, UndecodableImageKeepsItsNameAndLeavesItsCellWhite) {
    const QString shape = library(QStringLiteral("Shape"));
    addImage(shape + QStringLiteral("/a.jpg"), Qt::red);
    dir.write(shape + QStringLiteral("/b.jpg"), "this is no JPEG");
    addImage(shape + QStringLiteral("/c.bmp"), Qt::blue);
    build();
    EXPECT_EQ(index(shape), "a.jpg b.jpg c.bmp");
    const QImage picture = sheet(shape);
    EXPECT_TRUE(near(cellColour(picture, 0), Qt::red));
    // The failed picture still uses up its place: its cell is blank but labelled, and c.bmp stays
    // in the third cell instead of moving up.
    EXPECT_TRUE(allWhite(picture, thumbnailCell(1)));
    EXPECT_FALSE(allWhite(picture, labelCell(1)));
    EXPECT_TRUE(near(cellColour(picture, 2), Qt::blue));
}

// A few damaged bytes that claim a picture larger than the image reader's allocation limit are
// refused on their header, instead of costing gigabytes or seconds at every start.
TEST_F(ShapeLibraryTest, PictureClaimingMoreThanTheAllocationLimitKeepsItsNameAndAWhiteCell) {
    const QString shape = library(QStringLiteral("Shape"));
    addImage(shape + QStringLiteral("/a.jpg"), Qt::red);
    // Covers a progressive JPEG, a JPEG of the other kind and a BMP, since the refusal has to hold
    // for both formats.
    dir.write(shape + QStringLiteral("/b.jpg"), testing::jpegClaiming({48153, 64250}, true));
    dir.write(shape + QStringLiteral("/c.jpg"), testing::jpegClaiming({63607, 65407}, false));
    dir.write(shape + QStringLiteral("/d.bmp"), testing::bmpClaiming({48153, 64250}));
    addImage(shape + QStringLiteral("/e.bmp"), Qt::blue);
    build();
    EXPECT_EQ(index(shape), "a.jpg b.jpg c.jpg d.bmp e.bmp");
    const QImage picture = sheet(shape);
    EXPECT_TRUE(near(cellColour(picture, 0), Qt::red));
    for (int i = 1; i <= 3; ++i) {
        EXPECT_TRUE(allWhite(picture, thumbnailCell(i))) << i;
        EXPECT_FALSE(allWhite(picture, labelCell(i))) << i;
    }
    // The last picture stands in the middle of the second row, which shows that three refusals in
    // a row do not stop the build.
    EXPECT_TRUE(near(cellColour(picture, 4), Qt::blue));
}

TEST_F(ShapeLibraryTest, MissingIndexRebuildsBothWithoutTheOldSheet) {
    const QString shape = library(QStringLiteral("Shape"));
    addImage(shape + QStringLiteral("/a.jpg"), Qt::red);
    build();
    addImage(shape + QStringLiteral("/b.bmp"), Qt::green);
    // Only the index is removed; the old sheet is still there when the second build starts. The
    // index expected below does not name it, so it has to be gone before the folder's pictures are
    // listed.
    QFile::remove(dir.host(shape + QStringLiteral("/index.txt")));
    build();
    EXPECT_EQ(index(shape), "a.jpg b.bmp");
    EXPECT_TRUE(near(cellColour(sheet(shape), 1), Qt::green));
}

TEST_F(ShapeLibraryTest, ReadOnlySheetSurvivesARebuild) {
    const QString shape = library(QStringLiteral("Shape"));
    addImage(shape + QStringLiteral("/a.jpg"), Qt::red);
    build();
    const QString sheetFile = shape + QStringLiteral("/thumb.bmp");
    const QByteArray sheetBefore = dir.read(sheetFile);
    // On POSIX, deleting a file depends on its folder's permissions, not its own. The test
    // therefore expects the sheet's missing write permission to be respected in its own right.
    QFile::setPermissions(dir.host(sheetFile), QFile::ReadOwner | QFile::ReadOther);
    addImage(shape + QStringLiteral("/b.jpg"), Qt::green);
    QFile::remove(dir.host(shape + QStringLiteral("/index.txt")));
    build();
    EXPECT_EQ(dir.read(sheetFile), sheetBefore) << "a teacher's write-protected sheet stays";
    // As on Windows, the sheet that could not be deleted is one of the folder's pictures.
    EXPECT_EQ(index(shape), "a.jpg b.jpg thumb.bmp");
}

TEST_F(ShapeLibraryTest, BothFilesPresentLeavesTheLibraryAlone) {
    const QString shape = library(QStringLiteral("Shape"));
    addImage(shape + QStringLiteral("/a.jpg"), Qt::red);
    build();
    const QByteArray sheetBefore = dir.read(shape + QStringLiteral("/thumb.bmp"));
    addImage(shape + QStringLiteral("/b.jpg"), Qt::green);
    // The first build has already counted rounds, so the check below compares with this value: a
    // folder that is skipped must not call back at all.
    const int roundsBefore = eventRounds;
    build();
    EXPECT_EQ(index(shape), "a.jpg");
    EXPECT_EQ(dir.read(shape + QStringLiteral("/thumb.bmp")), sheetBefore);
    // The new b.jpg goes unnoticed because changes to the pictures are not looked for; deleting
    // either output file is what brings about a rebuild.
    EXPECT_EQ(eventRounds, roundsBefore);
}

TEST_F(ShapeLibraryTest, LibrariesAreBuiltOnlyBehindTheirGateFolders) {
    // Landscape1 is skipped when Landscape is missing, and both numbered folders are built when it
    // is there. Landscape itself only opens the way and gets no files, and a folder of another
    // name is ignored.
    const struct {
        QStringList folders;
        QStringList built;
    } cases[] = {
        {{"Button", "Illustrations", "Landscape", "Landscape1", "Landscape2", "Shape"},
         {"Button", "Illustrations", "Landscape1", "Landscape2", "Shape"}},
        {{"Landscape1", "Shape"}, {"Shape"}},
        {{"Landscape", "Landscape2", "Shape"}, {"Landscape2", "Shape"}},
        {{"Other", "Landscape"}, {}},
    };
    for (const auto& c : cases) {
        // A new tree for each case keeps the gate folders of one case from affecting the next.
        TempDir fresh;
        for (const QString& folder : c.folders)
            fresh.mkdir(QStringLiteral("VUNO/Graphics/") + folder);
        // No callback is passed here, so a build must also work without one.
        ShapeLibrary(test.files, text).VNSHAPE(fresh.win(QStringLiteral("VUNO")));
        for (const QString& folder : c.folders)
            EXPECT_EQ(fresh.exists(QStringLiteral("VUNO/Graphics/%1/thumb.bmp").arg(folder)),
                      c.built.contains(folder))
                << folder.toStdString();
        EXPECT_FALSE(fresh.exists(QStringLiteral("VUNO/Graphics/Landscape/index.txt")));
    }
}

TEST_F(ShapeLibraryTest, IndexIsWrittenInTheEncodingOfTheLastRead) {
    const QString shape = library(QStringLiteral("Shape"));
    addImage(shape + QStringLiteral("/ねこ.jpg"), Qt::red);
    addImage(shape + QStringLiteral("/a b.jpg"), Qt::red);
    build();
    // Nothing has been read through text so far, so the first index comes out in the ANSI code
    // page.
    EXPECT_EQ(index(shape), test.ansi.encode(QStringLiteral("a b.jpg ねこ.jpg")));

    dir.write(QStringLiteral("utf8.txt"), "\xEF\xBB\xBFx");
    // The content does not matter; this read only switches the remembered encoding to UTF-8 with a
    // mark.
    text.BLOAD(dir.win(QStringLiteral("utf8.txt")));
    // Here the sheet is removed and the index kept, the reverse of the earlier rebuild test, and
    // both are written again.
    QFile::remove(dir.host(shape + QStringLiteral("/thumb.bmp")));
    build();
    EXPECT_EQ(index(shape), "\xEF\xBB\xBF" + QStringLiteral("a b.jpg ねこ.jpg").toUtf8());
}

TEST(ShapeLibraryGeometry, SheetHeightGrowsOneRowPerThreeImages) {
    // The heights fit one 70-pixel row for each started group of three plus one more, and never
    // less than 140: 7 images need 3 rows, so 4 x 70 = 280, and 60 images need 20 rows, so 21 x 70
    // = 1470.
    const std::pair<int, int> cases[] = {{0, 140}, {1, 140}, {3, 140},  {4, 210},
                                         {6, 210}, {7, 280}, {60, 1470}};
    for (const auto& [count, height] : cases)
        EXPECT_EQ(ShapeLibrary::sheetHeight(count), height) << count;
}

} // namespace
} // namespace zepa
