#include "BoardFixture.h"
#include "ClipboardManager.h"
#include "SambaShare.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPainter>

#include <cmath>
#include <cstdlib>

using namespace zepa::e2e;

namespace {

// Where the region window's size readout lies: at the screen's top-right corner.
const QRect kReadout(kScreen.width() - 129, 0, 129, 25);

class RegionE2E : public BoardE2E {
protected:
    QByteArray run(const QString& program, const QStringList& args) {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), display.display());
        process.setProcessEnvironment(env);
        process.start(program, args);
        process.waitForFinished(20000);
        return process.readAllStandardOutput();
    }
    QImage clipboard() {
        return QImage::fromData(run(QStringLiteral("xclip"),
                                    {"-selection", "clipboard", "-t", "image/png", "-o"}))
            .convertToFormat(QImage::Format_RGB32);
    }
    // The display once it has not changed for a second outside `blinking`: a page that has
    // just loaded may still swap a font or two, and the caret of an address line that has the
    // keyboard blinks for ever.
    QImage steady(const QRect& blinking) {
        const auto masked = [&blinking](QImage picture) {
            QPainter(&picture).fillRect(blinking, Qt::black);
            return picture;
        };
        QImage last = grabDisplay(display.display());
        int still = 0;
        for (int i = 0; i < 100 && still < 5; ++i) {
            QThread::msleep(200);
            QImage now = grabDisplay(display.display());
            still = masked(now) == masked(last) ? still + 1 : 0;
            last = now;
        }
        return last;
    }
    // zepa up on its page with the pointer away from it: its main window, the line-drawing
    // button, and the display as it then stays.
    struct Started {
        quint32 window = 0;
        QPoint button;
        QImage mainOnly;
    };
    Started start(ProgramRun& zepa, const QString& beacon, const QString& saveBase = {}) {
        Started started;
        started.window = startOnGradientPage(zepa, beacon, saveBase);
        program = zepa.pid();
        if (started.window == 0) return started;
        const QRect main = placeOnScreen(display.display(), started.window);
        started.button = lineDrawingButton(main);
        moveTo(QPoint(300, 300));
        started.mainOnly = steady(QRect(main.left(), main.top(), main.width(), 24));
        return started;
    }
    // The process of the zepa that start() started.
    qint64 program = 0;
    bool readoutShown() {
        const QImage now = grabDisplay(display.display());
        return now.pixel(kReadout.topLeft() + QPoint(1, 1)) == qRgb(255, 0, 0);
    }
    bool boardShown(const QImage& mainOnly) {
        return grabDisplay(display.display()).pixel(strip(25, 700)) !=
               mainOnly.pixel(strip(25, 700));
    }
    // Opens the board from the side bar and chooses "キャプチャー" in its capture menu;
    // returns the display as it was when the menu item was chosen.
    void captureFromBoard(QPoint button, const QImage& mainOnly) {
        click(button);
        ASSERT_TRUE(waitFor([&] { return boardShown(mainOnly); }, 10000)) << "no board";
        ASSERT_TRUE(menuOpens(program, [&] { click(strip(25, 538)); })) << "no capture menu";
        xdotool({"key", "Down", "Return"});
    }
    // Drags the region and saves it under `name` in the save dialog that follows.
    void saveRegion(QPoint from, QPoint to, const QString& name) {
        const QString title = QStringLiteral("名前を付けて保存");
        const QList<quint32> region = screen.windowsNamed(title);
        drag(from, to);
        ASSERT_NE(typedInto(title, region), 0u) << "no save dialog over the region window";
        xdotool({"type", name});
        xdotool({"key", "Return"});
    }
};

// Mean and largest difference of one channel between two pictures of one size.
void compare(const QImage& a, const QImage& b, double* mean, int* largest) {
    // Both pictures must have the same size, as b is read at a's coordinates. The mean is taken
    // over channels, not pixels: a 200 x 100 picture has 60000 samples, so a mean below 2.0 is a
    // sum below 120000.
    qint64 sum = 0;
    *largest = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            for (const int d : {qRed(p) - qRed(q), qGreen(p) - qGreen(q), qBlue(p) - qBlue(q)}) {
                sum += std::abs(d);
                *largest = std::max(*largest, std::abs(d));
            }
        }
    *mean = double(sum) / (3.0 * a.width() * a.height());
}

TEST_P(RegionE2E, ARegionOfTheFrozenScreenGoesToTheClipboardAndIntoAFile) {
    ProgramRun zepa(display, layout, &opener);
    const Started started = start(zepa, QStringLiteral("/beacon/region"));
    const quint32 window = started.window;
    const QPoint button = started.button;
    const QImage& mainOnly = started.mainOnly;
    ASSERT_NE(window, 0u) << zepa.output().toStdString();
    const QString shots = QString::fromLatin1(GetParam() ? "openbox-region-" : "none-region-");
    const QRect addressLine(0, 0, kScreen.width(), 60);
    // The square reaches from 25 pixels left of and above the button to 24 right of and below it.
    // Together with the top 60 rows it is left out when a grab is compared with mainOnly.
    const QRect buttonSquare(button - QPoint(25, 25), QSize(50, 50));
    QPoint at;

    // The 800 ms capture: the board is out of sight at once, the region window comes after
    // the delay, over exactly the screen, frozen, with the whole grab on the clipboard.
    captureFromBoard(button, mainOnly);
    // Started once xdotool has returned, so slightly after the menu item was chosen. That is why
    // the region window may appear from 700 ms on this clock although the delay is 800.
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(waitFor([&] { return !boardShown(mainOnly); }, 2000)) << "the board stayed";
    const qint64 boardGone = clock.elapsed();
    const QImage aside = grabDisplay(display.display());
    keep(aside, shots + QStringLiteral("1-board-aside"));
    EXPECT_TRUE(sameOutside(aside, mainOnly, {addressLine, buttonSquare, kReadout}, &at))
        << "the board shows at " << at.x() << "," << at.y();
    ASSERT_TRUE(waitFor([&] { return readoutShown(); }, 5000)) << "no region window";
    const qint64 shown = clock.elapsed();
    EXPECT_LT(boardGone, 400);
    EXPECT_GE(shown, 700);
    EXPECT_LT(shown, 2500);
    const quint32 region = screen.waitForWindow(QStringLiteral("名前を付けて保存"), 5000);
    ASSERT_NE(region, 0u);
    // Measured on the window's inside, so with a window manager this also shows that no frame
    // pushes the picture away from the origin.
    EXPECT_EQ(placeOnScreen(display.display(), region), QRect(QPoint(0, 0), kScreen));
    moveTo(QPoint(600, 400));
    const QImage frozen = settled();
    keep(frozen, shots + QStringLiteral("2-region-window"));
    const QImage whole = clipboard();
    // sameOutside() walks the first picture's size and reads the second at the same places, so a
    // wrong size has to stop the test here.
    ASSERT_EQ(whole.size(), kScreen);
    // The readout is painted by the region window and is not part of the grab on the clipboard, so
    // its rectangle is left out.
    EXPECT_TRUE(sameOutside(whole, frozen, {kReadout}, &at))
        << "the clipboard differs at " << at.x() << "," << at.y();

    // A JPEG of quality 100, close to the screen's crop; the clipboard holds the region.
    saveRegion(QPoint(100, 100), QPoint(300, 200), QStringLiteral("cap1.JPG"));
    const QString jpeg = layout.host(QString::fromUtf8("P/作品/cap1.JPG"));
    ASSERT_TRUE(waitFor([&] { return QFile::exists(jpeg); }, 10000)) << "nothing saved";
    ASSERT_TRUE(waitFor([&] { return !boardShown(mainOnly) && !readoutShown(); }, 10000));
    EXPECT_EQ(run(QStringLiteral("identify"), {"-format", "%Q", jpeg}), QByteArray("100"));
    // The drag's end point is outside the region: from (100, 100) to (300, 200) it takes columns
    // 100 to 299 and rows 100 to 199, which is 200 x 100.
    const QImage crop = frozen.copy(100, 100, 200, 100);
    const QImage saved = QImage(jpeg).convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(saved.size(), QSize(200, 100));
    double mean = 0;
    int largest = 0;
    compare(saved, crop, &mean, &largest);
    // JPEG loses a little even at quality 100, so the file gets tolerances; the clipboard below
    // must match to the pixel.
    EXPECT_LT(mean, 2.0);
    EXPECT_LT(largest, 48);
    EXPECT_EQ(clipboard(), crop);

    // The board opens at the screen's origin again; a BMP is 24-bit and exact.
    captureFromBoard(button, mainOnly);
    ASSERT_TRUE(waitFor([&] { return readoutShown(); }, 5000)) << "no region window";
    const QImage frozenAgain = settled();
    // 321 x 211 pixels, with a width that is no multiple of four: a 24-bit row takes 963 bytes and
    // is padded to 964, so a mistake in the padding would show in the comparison below.
    saveRegion(QPoint(40, 300), QPoint(361, 511), QStringLiteral("cap2.bmp"));
    const QString bmp = layout.host(QString::fromUtf8("P/作品/cap2.bmp"));
    ASSERT_TRUE(waitFor([&] { return QFile::exists(bmp); }, 10000)) << "nothing saved";
    ASSERT_TRUE(waitFor([&] { return !readoutShown(); }, 10000));
    QFile file(bmp);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray header = file.read(30);
    EXPECT_EQ(header.left(2), QByteArray("BM"));
    // The bit count lies 14 bytes into the info header, which follows the 14-byte file header; 24
    // fits in its low byte.
    EXPECT_EQ(int(header[28]), 24) << "bits a pixel";
    EXPECT_EQ(QImage(bmp).convertToFormat(QImage::Format_RGB32),
              frozenAgain.copy(40, 300, 321, 211));

    // After a capture the board covers the screen from its origin and draws.
    click(button);
    ASSERT_TRUE(waitFor([&] { return boardShown(mainOnly); }, 10000)) << "no board";
    const QImage board = settled();
    // The last rectangle starts at the strip's left edge, x = 974, and runs past the screen's
    // right side, so it covers the strip's full height. Everything left of it must still show the
    // main window's pixels in place; a board that is shifted would differ.
    EXPECT_TRUE(
        sameOutside(board, mainOnly, {addressLine, buttonSquare, QRect(strip(0, 0), kScreen)}, &at))
        << "the board is not at the origin: differs at " << at.x() << "," << at.y();
    drag(QPoint(100, 400), QPoint(400, 420));
    const QImage drawn = settled();
    keep(drawn, shots + QStringLiteral("3-drawn-after"));
    // The middle of the stroke from (100, 400) to (400, 420), and exactly where drag() stops at
    // its fourth of eight steps.
    EXPECT_EQ(drawn.pixel(250, 410), qRgb(255, 0, 0));
    xdotool({"key", "Escape"});
    ASSERT_TRUE(waitFor([&] { return !boardShown(mainOnly); }, 10000));
    ASSERT_TRUE(screen.closeWindow(window));
    ASSERT_TRUE(zepa.waitForExit(20000)) << zepa.output().toStdString();
}

TEST_P(RegionE2E, TheRegionOutlivesZepaInTheClipboardManager) {
    // In place before zepa starts, so that a manager already owns the selection when zepa comes to
    // end.
    ClipboardManager manager(display.display());
    ASSERT_TRUE(manager.ok());
    ProgramRun zepa(display, layout, &opener);
    const Started started = start(zepa, QStringLiteral("/beacon/manager"));
    const quint32 window = started.window;
    const QPoint button = started.button;
    const QImage& mainOnly = started.mainOnly;
    ASSERT_NE(window, 0u) << zepa.output().toStdString();
    captureFromBoard(button, mainOnly);
    ASSERT_TRUE(waitFor([&] { return readoutShown(); }, 5000)) << "no region window";
    moveTo(QPoint(600, 400));
    const QImage frozen = settled();
    drag(QPoint(120, 140), QPoint(250, 230));
    ASSERT_TRUE(
        waitFor([&] { return screen.windowsNamed(QStringLiteral("名前を付けて保存")).size() >= 2; },
                10000));
    // Cancels the save dialog, so no file is written and the clipboard is the region's sole way
    // out of this capture.
    xdotool({"key", "Escape"});
    ASSERT_TRUE(waitFor([&] { return !readoutShown() && !boardShown(mainOnly); }, 10000));
    const QImage region = frozen.copy(120, 140, 130, 90);
    EXPECT_EQ(clipboard(), region) << "the clipboard keeps the region after the windows close";
    // Nothing may have been handed over while zepa still runs; otherwise the check after the exit
    // could pass on an early copy.
    EXPECT_TRUE(manager.saved().isEmpty());

    ASSERT_TRUE(screen.closeWindow(window));
    // The hand-over belongs to zepa's ending, so saved() is read after the exit. It is read
    // directly because this manager keeps the picture without taking over the clipboard itself.
    ASSERT_TRUE(zepa.waitForExit(20000)) << zepa.output().toStdString();
    EXPECT_EQ(QImage::fromData(manager.saved()).convertToFormat(QImage::Format_RGB32), region)
        << "the manager was not handed the region at exit";
}

// A box titled exactly "ZEPA": the program's own question (the main window bears the save
// folder's path by then).
quint32 questionBox(const Screen& screen) {
    // The search can also return windows whose title merely contains the name, hence the exact
    // comparison. The result 0, no window, lets callers use this as a condition to wait on.
    for (const quint32 window : screen.windowsNamed(QStringLiteral("ZEPA")))
        if (screen.title(window) == QStringLiteral("ZEPA")) return window;
    return 0;
}

TEST_P(RegionE2E, SavingAsShotOverShotJpgAsksFirstAndANoKeepsThePupilsFile) {
    // Bytes that do not decode as an image, so a picture of 200 x 100 read from the same file
    // later proves that it was replaced.
    const QByteArray old = QByteArrayLiteral("not a picture: the pupil's own file");
    const QString folder = QString::fromUtf8("P/作品/");
    layout.write(folder + QStringLiteral("SHOT.JPG"), old);
    const QString shot = layout.host(folder + QStringLiteral("SHOT.JPG"));
    const QString lower = layout.host(folder + QStringLiteral("shot.jpg"));
    ProgramRun zepa(display, layout, &opener);
    const Started started = start(zepa, QStringLiteral("/beacon/overwrite"));
    ASSERT_NE(started.window, 0u) << zepa.output().toStdString();
    quint32 box = 0;

    // Yes: the existing SHOT.JPG takes the region, and no shot.jpg appears beside it.
    captureFromBoard(started.button, started.mainOnly);
    ASSERT_TRUE(waitFor([&] { return readoutShown(); }, 5000)) << "no region window";
    // Typed without an extension and in lower case, the name still has to be recognised as the
    // existing SHOT.JPG, whatever the file system thinks of case.
    saveRegion(QPoint(100, 100), QPoint(300, 200), QStringLiteral("shot"));
    ASSERT_TRUE(waitFor([&] { return (box = questionBox(screen)) != 0; }, 10000))
        << "no question before SHOT.JPG is replaced";
    EXPECT_EQ(layout.read(folder + QStringLiteral("SHOT.JPG")), old) << "replaced before the Yes";
    keep(grabDisplay(display.display()),
         QString::fromLatin1(GetParam() ? "openbox" : "none") + QStringLiteral("-question"));
    // Return answers Yes here; Escape answers No in the second half.
    screen.pressKey(box, QStringLiteral("Return"));
    ASSERT_TRUE(
        waitFor([&] { return layout.read(folder + QStringLiteral("SHOT.JPG")) != old; }, 10000))
        << "SHOT.JPG was not replaced after the Yes";
    // The wait before this proves that the bytes have changed, not that writing has ended, so the
    // file is read again after the region window has closed.
    ASSERT_TRUE(waitFor([&] { return !readoutShown(); }, 10000));
    const QByteArray replaced = layout.read(folder + QStringLiteral("SHOT.JPG"));
    EXPECT_EQ(QImage::fromData(replaced).size(), QSize(200, 100));
    EXPECT_FALSE(QFile::exists(lower));

    // No: the dialog comes back with the name still in it (Return there asks again); a
    // second No and a cancel change nothing.
    captureFromBoard(started.button, started.mainOnly);
    ASSERT_TRUE(waitFor([&] { return readoutShown(); }, 5000)) << "no region window";
    // Taken before the drag, while no save dialog exists: both bear the same title, and saveDialog
    // tells them apart by this id.
    const quint32 region = screen.waitForWindow(QStringLiteral("名前を付けて保存"), 5000);
    // Gives 0 as long as the question is open, so a wait on it ends when the question has gone and
    // the dialog is there to take keys.
    const auto saveDialog = [&]() -> quint32 {
        if (questionBox(screen) != 0) return 0;
        for (const quint32 window : screen.windowsNamed(QStringLiteral("名前を付けて保存")))
            if (window != region) return window;
        return 0;
    };
    saveRegion(QPoint(50, 50), QPoint(90, 80), QStringLiteral("shot"));
    // The first round answers No and presses Return in the dialog, which brings the question that
    // the second round waits for; that round answers No and leaves the dialog with Escape.
    for (const char* inTheDialog : {"Return", "Escape"}) {
        ASSERT_TRUE(waitFor([&] { return (box = questionBox(screen)) != 0; }, 10000))
            << "no question before SHOT.JPG is replaced";
        screen.pressKey(box, QStringLiteral("Escape"));
        quint32 dialog = 0;
        ASSERT_TRUE(waitFor([&] { return (dialog = saveDialog()) != 0; }, 10000))
            << "the save dialog did not come back after the No";
        screen.pressKey(dialog, QString::fromLatin1(inTheDialog));
    }
    ASSERT_TRUE(waitFor([&] { return !readoutShown(); }, 10000));
    EXPECT_EQ(layout.read(folder + QStringLiteral("SHOT.JPG")), replaced);
    EXPECT_FALSE(QFile::exists(lower));
    // QDir matches name filters without regard to case by default, so this would also list a
    // shot.jpg or shot.jpeg written beside the old file.
    EXPECT_EQ(QFileInfo(shot).dir().entryList({QStringLiteral("*.jp*g")}, QDir::Files),
              QStringList{QStringLiteral("SHOT.JPG")});

    ASSERT_TRUE(waitFor([&] { return !boardShown(started.mainOnly); }, 10000));
    ASSERT_TRUE(screen.closeWindow(started.window));
    ASSERT_TRUE(zepa.waitForExit(20000)) << zepa.output().toStdString();
}

// The pupils' folder on the school's share: the region lands on the server, under a name that
// was free, and nothing is left beside it.
TEST_P(RegionE2E, ARegionSavedIntoAFolderOnTheSchoolsShareLandsOnTheServer) {
    zepa::testing::SambaShare share;
    ASSERT_EQ(share.failure(), QString());
    const QString school = QStringLiteral("\\\\school\\material");
    ProgramRun zepa(display, layout, &opener);
    // Maps the share's name to the folder where it is mounted, and is set before start() so that
    // zepa has it from the beginning.
    zepa.setDrives(school + u'=' + share.mounted());
    const Started started =
        start(zepa, QStringLiteral("/beacon/share"), school + QStringLiteral("\\works"));
    ASSERT_NE(started.window, 0u) << zepa.output().toStdString();

    captureFromBoard(started.button, started.mainOnly);
    ASSERT_TRUE(waitFor([&] { return readoutShown(); }, 5000)) << "no region window";
    saveRegion(QPoint(100, 100), QPoint(300, 200), QStringLiteral("board"));
    // The same folder seen from the server's side: \\school\material\works\作品 for zepa is works/作品
    // below the served folder.
    const QString served = share.serverFolder() + QString::fromUtf8("/works/作品");
    // Decodes the file instead of asking whether it exists: a missing or unreadable picture has
    // size 0 x 0, so the wait goes on until a whole header can be read.
    ASSERT_TRUE(waitFor(
        [&] { return QImage(served + QStringLiteral("/board.jpg")).size() == QSize(200, 100); },
        20000))
        << QDir(served).entryList(QDir::Files).join(u' ').toStdString();
    ASSERT_TRUE(waitFor([&] { return !readoutShown(); }, 10000));
    // Compares the full listing, so a temporary file or a second name left in the folder fails the
    // test as well.
    EXPECT_EQ(QDir(served).entryList(QDir::Files), QStringList{QStringLiteral("board.jpg")});

    ASSERT_TRUE(waitFor([&] { return !boardShown(started.mainOnly); }, 10000));
    // The close box answers at once, also after the dialogs and the notice.
    ASSERT_TRUE(screen.closeWindow(started.window, 3000)) << "one request is enough";
}

// The parameter reaches SetUp() through GetParam(): false runs on the bare display, true starts
// openbox first. The names become the suffix of each test, so a failure tells which of the two it
// was.
INSTANTIATE_TEST_SUITE_P(WindowManager, RegionE2E, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "openbox" : "none"; });

} // namespace
