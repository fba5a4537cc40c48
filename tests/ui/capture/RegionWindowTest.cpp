/*
 * Checks the window that captures a region of the screen, alone and when the board's capture menu
 * starts it after a delay. The region window is modal, so captureScreen() returns only once it has
 * closed; whatever a test does to it has to run from a timer inside that loop. Fakes supply the
 * screen picture and record the clipboard, the save dialogs and the sounds, which the tests read
 * afterwards.
 */
#include "capture/TForm14.h"
#include "capture/TForm25.h"
#include "fakes/FakePlatform.h"
#include "fakes/Widgets.h"

#include <QAction>
#include <QApplication>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>

using namespace zepa;
using namespace zepa::testing;

namespace {

class RegionWindowTest : public ::testing::Test {
protected:
    RegionWindowTest() {
        test.screen.picture = QImage(800, 600, QImage::Format_RGB32);
        // Red and green follow x and y, so a copy taken a few pixels off differs from the expected
        // one; a plain colour would hide that.
        for (int y = 0; y < 600; ++y)
            for (int x = 0; x < 800; ++x)
                test.screen.picture.setPixel(x, y, qRgb(x % 256, y % 256, 90));
        // Done in the body because `region` is declared after `board` and does not exist while the
        // board is built.
        board.setRegionWindow(&region);
    }
    // Runs `whileShown` once the region window is up, inside its modal loop.
    void capture(const std::function<void()>& whileShown) {
        // Queued before the call that blocks, and run by the modal loop. The callback must end by
        // closing the window, or captureScreen() would not return. Holding `whileShown` by
        // reference is fine, as this function is still waiting while it runs.
        QTimer::singleShot(0, &region, [&] {
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&region));
            whileShown();
        });
        region.captureScreen();
    }
    template <class T> T& in(const QObject& window, const char* name) {
        return child<T>(window, QString::fromLatin1(name));
    }
    QWidget& image() { return in<QWidget>(region, "Image1"); }
    QColor readout() { return in<QFrame>(region, "Panel1").palette().color(QPalette::Window); }
    QString widthText() { return in<QLabel>(region, "Panel2").text(); }
    QString heightText() { return in<QLabel>(region, "Panel3").text(); }

    TestPlatform test;
    TForm25 board{test.screen, test.feedback};
    TForm14 region{test.platform()};
};

TEST_F(RegionWindowTest, CoversThePrimaryScreenAboveEverythingWithTheReadoutAtTheTopRight) {
    capture([&] {
        EXPECT_EQ(region.geometry(), QRect(0, 0, 800, 600));
        EXPECT_EQ(image().geometry(), QRect(0, 0, 800, 600));
        EXPECT_TRUE(region.windowFlags().testFlag(Qt::FramelessWindowHint));
        EXPECT_TRUE(region.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        EXPECT_EQ(image().cursor().shape(), Qt::CrossCursor);
        // The readout ends at the right edge of the screen: 671 + 129 = 800.
        EXPECT_EQ(in<QFrame>(region, "Panel1").geometry(), QRect(671, 0, 129, 25));
        EXPECT_EQ(readout(), QColor(255, 0, 0));
        EXPECT_EQ(in<QLabel>(region, "Label1").text(), QStringLiteral("幅"));
        EXPECT_EQ(in<QLabel>(region, "Label1").pos(), QPoint(4, 8));
        EXPECT_EQ(in<QLabel>(region, "Label2").text(), QStringLiteral("高"));
        EXPECT_EQ(in<QLabel>(region, "Label2").pos(), QPoint(68, 8));
        EXPECT_EQ(in<QLabel>(region, "Panel2").geometry(), QRect(18, 4, 45, 18));
        EXPECT_EQ(in<QLabel>(region, "Panel3").geometry(), QRect(80, 4, 45, 18));
        EXPECT_EQ(region.windowTitle(), QStringLiteral("名前を付けて保存"));
        // The frozen picture at 1:1, and the whole of it on the clipboard.
        EXPECT_EQ(
            image().grab().toImage().convertToFormat(QImage::Format_RGB32).copy(0, 30, 800, 570),
            test.screen.picture.copy(0, 30, 800, 570));
        EXPECT_EQ(test.clipboard.last, test.screen.picture);
        EXPECT_EQ(test.feedback.informationSounds, 1);
        QTest::mouseClick(&image(), Qt::RightButton, {}, QPoint(5, 5));
    });
    EXPECT_FALSE(region.isVisible());
    EXPECT_EQ(region.result(), QDialog::Accepted);
    // A right click closes the window as accepted but asks for no file name.
    EXPECT_TRUE(test.dialogs.saveRequests.empty());
}

TEST_F(RegionWindowTest, TheReadoutFollowsTheDragAndTheReleaseSavesAndCloses) {
    capture([&] {
        QTest::mousePress(&image(), Qt::LeftButton, {}, QPoint(100, 100));
        QTest::mouseMove(&image(), QPoint(300, 200));
        // Sizes are plain differences from the press at (100, 100): 300 - 100 = 200 and 200 - 100
        // = 100, with no pixel added for the end point.
        EXPECT_EQ(widthText(), QStringLiteral("200"));
        EXPECT_EQ(heightText(), QStringLiteral("100"));
        EXPECT_EQ(readout(), QColor(255, 0, 0));
        // Moves back towards the start, to 260 - 100 = 160 by 190 - 100 = 90. The readout turns
        // blue, and this smaller size is the one that is saved.
        QTest::mouseMove(&image(), QPoint(260, 190));
        EXPECT_EQ(widthText(), QStringLiteral("160"));
        EXPECT_EQ(heightText(), QStringLiteral("90"));
        EXPECT_EQ(readout(), QColor(0, 0, 255));
        QTest::mouseRelease(&image(), Qt::LeftButton, {}, QPoint(260, 190));
    });
    EXPECT_FALSE(region.isVisible());
    ASSERT_EQ(test.dialogs.saveRequests.size(), 1u);
    EXPECT_EQ(test.dialogs.saveRequests[0].owner, &region) << "the dialog stays above the window";
    EXPECT_EQ(test.clipboard.last.convertToFormat(QImage::Format_RGB32),
              test.screen.picture.copy(100, 100, 160, 90));

    // The readouts keep their numbers; the panel is red again at the next showing.
    capture([&] {
        EXPECT_EQ(widthText(), QStringLiteral("160"));
        EXPECT_EQ(readout(), QColor(255, 0, 0));
        QTest::keyClick(&region, Qt::Key_Escape);
    });
    EXPECT_FALSE(region.isVisible());
    EXPECT_EQ(region.result(), QDialog::Accepted);
    // Still the one request from the first showing: Escape saved nothing.
    EXPECT_EQ(test.dialogs.saveRequests.size(), 1u);
}

TEST_F(RegionWindowTest, TheCaptureMenuMovesTheBoardAsideStillModalAndClosesItAfterTheRegion) {
    board.board.grabScreen();
    board.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&board));
    QTimer& timer = in<QTimer>(board, "Timer1");
    struct Item {
        const char* name;
        int delay;
    };
    for (const Item item : {Item{"N51", 5000}, Item{"N101", 15000}, Item{"N301", 30000}}) {
        // Back on the screen first, so that the check for -800 proves this item moved the board
        // and not the one before.
        board.move(0, 0);
        in<QAction>(board, item.name).trigger();
        EXPECT_EQ(board.geometry(), QRect(-800, 0, 800, 600)) << item.name;
        EXPECT_TRUE(board.isVisible());
        EXPECT_TRUE(timer.isActive());
        // The loop does not wait for these delays; each item sets the same timer anew, and the
        // short one below replaces the last.
        EXPECT_EQ(timer.interval(), item.delay);
    }
    // The shortest delay runs to its end: the region window comes up over the screen, and
    // when it has closed, so has the board.
    QElapsedTimer clock;
    // Minus one means the region window has not been seen yet.
    qint64 shownAt = -1;
    bool boardStillOpen = false;
    QTimer watch;
    // The board opens the region window itself here, so capture() cannot be used. This timer looks
    // for the window every 5 ms and goes on firing inside its modal loop.
    watch.setInterval(5);
    QObject::connect(&watch, &QTimer::timeout, &region, [&] {
        // Acts once, at the first sight of the window; later ticks must not overwrite the time or
        // click again.
        if (shownAt >= 0 || !region.isVisible()) return;
        shownAt = clock.elapsed();
        boardStillOpen = board.isVisible() && board.x() == -800;
        QTest::mouseClick(&image(), Qt::RightButton, {}, QPoint(5, 5));
    });
    watch.start();
    board.move(0, 0);
    // Counted from here, since the grab above and the earlier items may already have sounded.
    const int sounds = test.feedback.informationSounds;
    clock.start();
    in<QAction>(board, "N14").trigger();
    EXPECT_EQ(timer.interval(), 800);
    EXPECT_EQ(board.x(), -800);
    // Waits with the event loop running, for ten seconds at most, so a board that never closes
    // fails the test instead of hanging it.
    while (board.isVisible() && clock.elapsed() < 10000)
        QTest::qWait(10);
    EXPECT_FALSE(board.isVisible());
    // The delay is 800 ms; ten less allows for a timer that fires slightly early.
    EXPECT_GE(shownAt, 790) << "the region window waits for the delay";
    EXPECT_TRUE(boardStillOpen) << "the board stays open, out of sight, while the region is up";
    EXPECT_EQ(test.feedback.informationSounds, sounds + 2) << "at the grab and at the showing";
    EXPECT_FALSE(timer.isActive());
}

TEST_F(RegionWindowTest, LeavingTheBoardCancelsAPendingCapture) {
    board.board.grabScreen();
    board.show();
    // Five seconds leave ample time to press Escape while the capture is still pending.
    in<QAction>(board, "N51").trigger();
    QTest::keyClick(&board, Qt::Key_Escape);
    EXPECT_FALSE(board.isVisible());
    // A timer left running would bring up the region window after the board had gone.
    EXPECT_FALSE(in<QTimer>(board, "Timer1").isActive());
}

} // namespace
