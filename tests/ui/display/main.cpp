/*
 * Starts a virtual X display, publishes it through a global for tests that talk to it directly,
 * and runs the suite inside one GuardedApplication; display and application both outlive the run.
 */
#include "Harness.h"
#include "shell/GuardedApplication.h"

#include <gtest/gtest.h>

namespace zepa::testing {
// The display the tests' windows live on.
const e2e::Xvfb* virtualDisplay = nullptr;
} // namespace zepa::testing

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    const zepa::e2e::Xvfb display;
    if (!display.ok()) {
        std::fprintf(stderr, "ui_display: no virtual display could be started\n");
        return 1;
    }
    zepa::testing::virtualDisplay = &display;
    // The application constructor picks its platform plugin and display from these variables, so
    // they are set before it.
    qputenv("DISPLAY", display.display().toLatin1());
    qputenv("QT_QPA_PLATFORM", "xcb");
    zepa::GuardedApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
