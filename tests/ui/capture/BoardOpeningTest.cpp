/*
 * Checks how the drawing board is opened from its button: at once by a click, or by resting the
 * pointer on it for a second. Most tests send enter, leave and click to the real button of a main
 * window that is never shown, and watch Timer1, CFLG and a callback that counts openings. The last
 * one drives BoardOpening alone with a bare object as the button, so that it can send pointer
 * events from inside the opening callback.
 */
#include "shell/BoardOpening.h"
#include "fakes/FakePlatform.h"
#include "fakes/TestMainWindow.h"
#include "fakes/Widgets.h"
#include "shell/TForm1.h"

#include <QElapsedTimer>
#include <QEnterEvent>
#include <QTest>
#include <gtest/gtest.h>

using namespace zepa;
using namespace zepa::testing;

namespace {

// The members are declared in the order they need each other: the window is built over the
// platform, the state and the texts, and form refers into the window.
class BoardOpeningTest : public ::testing::Test {
protected:
    BoardOpeningTest() {
        mainWindow.drawingBoard = [this] {
            ++opened;
            // Takes the sound count at the moment of opening, which shows whether the sound came
            // before the board; -1 means that it never opened.
            boardSounds = test.feedback.informationSounds;
        };
    }
    QToolButton& button() { return child<QToolButton>(form, "SpeedButton8"); }
    void enter() {
        QEnterEvent event(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QCoreApplication::sendEvent(&button(), &event);
    }
    void leave() {
        QEvent event(QEvent::Leave);
        QCoreApplication::sendEvent(&button(), &event);
    }
    // Runs the event loop while it waits, without which the timer could not fire, and returns as
    // soon as the board has opened.
    bool openedWithin(int ms) {
        return QTest::qWaitFor([&] { return opened > 0; }, ms);
    }

    TestPlatform test;
    MainState state;
    TextFiles text{test.files, test.ansi};
    TestMainWindow mainWindow{state, text, test.platform()}; // not shown, so that no start-up runs
    TForm1& form = mainWindow.form;
    int opened = 0;
    int boardSounds = -1;
};

TEST_F(BoardOpeningTest, AClickOpensAtOnceWithTheInformationSound) {
    enter();
    button().click();
    EXPECT_EQ(state.CFLG, 1);
    // A click uses the same timer as a hover, only with 10 ms in place of 1000.
    EXPECT_EQ(child<QTimer>(form, "Timer1").interval(), 10);
    ASSERT_TRUE(openedWithin(500));
    EXPECT_EQ(boardSounds, 1) << "the sound comes before the board";
    EXPECT_FALSE(child<QTimer>(form, "Timer1").isActive());
}

TEST_F(BoardOpeningTest, AHoverUnderOneSecondOpensNothing) {
    enter();
    EXPECT_EQ(child<QTimer>(form, "Timer1").interval(), 1000);
    QTest::qWait(300);
    leave();
    EXPECT_FALSE(child<QTimer>(form, "Timer1").isActive());
    // Waits well past the moment when the hover, 300 ms old at the leave, would have completed its
    // second.
    EXPECT_FALSE(openedWithin(1500));
}

TEST_F(BoardOpeningTest, AHoverOfOneSecondOpens) {
    QElapsedTimer clock;
    clock.start();
    enter();
    ASSERT_TRUE(openedWithin(3000));
    // Leaves 10 ms of room for a timer that fires slightly early.
    EXPECT_GE(clock.elapsed(), 990);
}

TEST_F(BoardOpeningTest, LeavingRightAfterAClickKeepsTheClick) {
    enter();
    button().click();
    // The leave clears the click flag but must not stop the timer the click has started, as it
    // does for a hover.
    leave();
    EXPECT_EQ(state.CFLG, 0) << "1 only until the pointer leaves";
    ASSERT_TRUE(openedWithin(500));
    EXPECT_EQ(opened, 1);
}

TEST(BoardOpening, ClosingOverTheButtonDoesNotOpenAgainByHover) {
    QObject button;
    QTimer timer;
    int CFLG = 0, opened = 0;
    bool pointerOver = true;
    QEvent enter(QEvent::Enter);
    QEvent leave(QEvent::Leave);
    BoardOpening opening(
        &button, CFLG, timer,
        [&] {
            ++opened;
            // The board closes over the button: the pointer leaves the board and enters it.
            QCoreApplication::sendEvent(&button, &leave);
            QCoreApplication::sendEvent(&button, &enter);
        },
        [&] { return pointerOver; });
    opening.SpeedButton8Click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return opened == 1; }, 500));
    EXPECT_FALSE(timer.isActive()) << "an enter while closing is no rest on the button";
    // A second enter without a leave between them is still ignored.
    QCoreApplication::sendEvent(&button, &enter);
    EXPECT_FALSE(timer.isActive());
    QCoreApplication::sendEvent(&button, &leave);
    QCoreApplication::sendEvent(&button, &enter);
    EXPECT_TRUE(timer.isActive()) << "armed again once the pointer has left";
    EXPECT_EQ(timer.interval(), 1000);

    // Closed elsewhere: the next enter is a hover as any.
    timer.stop();
    // With the pointer reported away from the button, the leave and enter sent during closing must
    // not hold back the next hover.
    pointerOver = false;
    opening.SpeedButton8Click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return opened == 2; }, 500));
    QCoreApplication::sendEvent(&button, &leave);
    QCoreApplication::sendEvent(&button, &enter);
    EXPECT_TRUE(timer.isActive());
}

} // namespace
