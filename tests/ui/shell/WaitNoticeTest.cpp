/*
 * Shows the notice TForm2 and the message window TForm5 against a FakeFeedback that counts beeps
 * and hidden and shown pointers. TForm2 ends by its own Timer1, so its tests let real time pass
 * with qWait, which also runs the events the timer needs. TForm5 holds its caller inside
 * showMessage() until BitBtn1 is clicked, so there the click is queued beforehand. Both windows
 * are also sent a return from the taskbar, which must not count as a new appearance.
 */
#include "fakes/FakePlatform.h"
#include "fakes/Widgets.h"
#include "roster/TForm5.h"
#include "shell/TForm2.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace zepa;
using namespace zepa::testing;

TEST(WaitNotice, ClosesItselfCountedFromTheFirstShowAndGivesThePointerBack) {
    FakeFeedback feedback;
    TForm2 notice(feedback);
    QElapsedTimer clock;
    clock.start();
    notice.setLines(QString::fromUtf8("はじめます・・・"), "NEW1.vnx");
    notice.show();
    // The count is a balance: a hide takes one off and a show gives it back, so 0 at the end means
    // that the pointer is the user's again.
    EXPECT_EQ(feedback.pointerCount, -1);

    QTest::qWait(1000);
    // A second message while it is shown only changes the text.
    notice.setLines(QString::fromUtf8("おわります"), QString::fromUtf8("--- おまちください ---"));
    notice.show();
    EXPECT_EQ(child<QLabel>(notice, "Label1").text(), QString::fromUtf8("おわります"));
    EXPECT_EQ(feedback.hides, 1);
    // About 1000 ms of the count are gone by now. Had the second show() started it again, nearly
    // the whole interval would be left, which is more than 2000.
    EXPECT_LE(child<QTimer>(notice, "Timer1").remainingTime(), 2000) << "the first count goes on";

    // The limit turns a notice that stays open into a failed check instead of an endless loop.
    while (notice.isVisible() && clock.elapsed() < 6000)
        QTest::qWait(10);
    EXPECT_FALSE(notice.isVisible());
    EXPECT_GE(clock.elapsed(), 2400);
    EXPECT_EQ(feedback.pointerCount, 0);
    EXPECT_EQ(feedback.shows, 1);

    // The next appearance hides the pointer again, once.
    notice.show();
    EXPECT_EQ(feedback.hides, 2);
    EXPECT_EQ(feedback.pointerCount, -1);
    child<QTimer>(notice, "Timer1").stop();
}

TEST(WaitNotice, WidthFollowsTheFirstLine) {
    FakeFeedback feedback;
    TForm2 notice(feedback);
    notice.setLines("short", "");
    const int narrow = notice.width();
    // The window is as wide as its first label plus a fixed 200, so the longer text below must
    // widen it.
    EXPECT_EQ(narrow, child<QLabel>(notice, "Label1").width() + 200);
    notice.setLines(QString::fromUtf8("とても ながい おしらせの ぶんしょうです"), "");
    EXPECT_GT(notice.width(), narrow);
    const int height = notice.height();
    notice.setLines(QString::fromUtf8("とても ながい おしらせの ぶんしょうです"), "x");
    EXPECT_EQ(notice.height(), height);
    EXPECT_TRUE(child<QLabel>(notice, "Label2").text().size() == 1);
}

TEST(MessageWindow, BeepsOnShowAndReturnsOnOk) {
    FakeFeedback feedback;
    TForm5 window(feedback);
    // Queued before showMessage(), because that call returns only after the click. The timer fires
    // in the event loop that runs meanwhile.
    QTimer::singleShot(50, &window, [&] {
        EXPECT_TRUE(window.isVisible());
        QTest::mouseClick(&child<QPushButton>(window, "BitBtn1"), Qt::LeftButton);
    });
    window.showMessage(QString::fromUtf8("ボタンをえらんでください。"));
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(child<QLabel>(window, "Label1").text(),
              QString::fromUtf8("ボタンをえらんでください。"));
    EXPECT_EQ(feedback.beeps, 1);
}

// Restoring a minimised window makes Qt send its widgets a spontaneous show: the state
// change from minimised is what the window system reports on the way back.
void comeBackFromTheTaskbar(QWidget& window) {
    // The event carries the state the window had before. As the window is not minimised now, Qt
    // takes it for a restore.
    QWindowStateChangeEvent restored(Qt::WindowMinimized);
    QApplication::sendEvent(&window, &restored);
}

TEST(WaitNotice, ComingBackFromTheTaskbarIsNoNewNotice) {
    FakeFeedback feedback;
    TForm2 notice(feedback);
    notice.setLines("x", "");
    notice.show();
    ASSERT_EQ(feedback.hides, 1);
    QTest::qWait(500);
    // Read before the restore: a count begun again would leave more time than this.
    const int left = child<QTimer>(notice, "Timer1").remainingTime();
    comeBackFromTheTaskbar(notice);
    EXPECT_EQ(feedback.hides, 1) << "the pointer is hidden once";
    EXPECT_LE(child<QTimer>(notice, "Timer1").remainingTime(), left) << "the count goes on";
    child<QTimer>(notice, "Timer1").stop();
}

TEST(WaitNotice, CentredOverItsOwnerAndPaintedWhenShown) {
    FakeFeedback feedback;
    QWidget owner;
    owner.setGeometry(100, 80, 800, 600);
    owner.show();
    QWidget elsewhere; // another window is active: the notice still belongs over its owner
    elsewhere.setGeometry(900, 700, 100, 100);
    elsewhere.show();
    elsewhere.activateWindow();

    TForm2 notice(feedback, &owner);
    EXPECT_TRUE(notice.isWindow());
    EXPECT_TRUE(notice.windowFlags().testFlag(Qt::Tool)) << "no taskbar entry of its own";
    int paints = 0;
    struct PaintCounter : QObject {
        int& paints;
        explicit PaintCounter(int& p) : paints(p) {}
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::Paint) ++paints;
            // Returning false passes the event on, so the notice still paints itself.
            return false;
        }
    } counter(paints);
    notice.installEventFilter(&counter);
    notice.setLines(QString::fromUtf8("はじめます・・・"), "1.vnx");
    // No event loop runs between this call and the check, so the paint has to happen inside
    // showNow().
    notice.showNow();
    EXPECT_GT(paints, 0) << "painted before the caller goes on";
    EXPECT_EQ(notice.frameGeometry().center(), owner.frameGeometry().center());
    child<QTimer>(notice, "Timer1").stop();
}

TEST(MessageWindow, ComingBackFromTheTaskbarDoesNotBeepAgain) {
    FakeFeedback feedback;
    TForm5 window(feedback);
    QTimer::singleShot(50, &window, [&] {
        comeBackFromTheTaskbar(window);
        QTest::mouseClick(&child<QPushButton>(window, "BitBtn1"), Qt::LeftButton);
    });
    // The one beep expected belongs to this first showing.
    window.showMessage("OK?");
    EXPECT_EQ(feedback.beeps, 1);
}
