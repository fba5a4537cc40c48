#include "Harness.h"

#include <QCloseEvent>
#include <QElapsedTimer>
#include <QTest>
#include <QWidget>
#include <QWindow>
#include <gtest/gtest.h>

namespace zepa::testing {
extern const e2e::Xvfb* virtualDisplay;
}

namespace {

class RecordingWindow : public QWidget {
public:
    bool closeAsked = false;

protected:
    void closeEvent(QCloseEvent* event) override {
        closeAsked = true;
        event->accept();
    }
};

} // namespace

// The wait notice keeps the pupil's input back while it comes up, and now and then the loop's
// wake-up for an event that has just arrived is used up by other work. Either way the close
// request that came meanwhile is served once the program is idle, not at the pupil's next click.
TEST(HeldInput, ACloseRequestWhoseWakeUpWasUsedUpStillClosesTheWindow) {
    RecordingWindow window;
    window.resize(320, 240);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, 5000));

    ASSERT_TRUE(
        zepa::e2e::Screen(*zepa::testing::virtualDisplay).requestClose(quint32(window.winId())));
    QElapsedTimer kept;
    kept.start();
    while (kept.elapsed() < 300)
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 20);
    ASSERT_FALSE(window.closeAsked);

    EXPECT_TRUE(QTest::qWaitFor([&] { return window.closeAsked; }, 2000))
        << "the close request waits for the next click";
}
