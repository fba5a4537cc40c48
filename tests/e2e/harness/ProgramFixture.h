#pragma once

// The end-to-end fixture of a test that runs zepa as a pupil would: a virtual display of its
// own, a laid-out temporary folder, a web server on 127.0.0.1, the stub opener that records
// what the shell was asked to open, and the display's windows as the test sees them.

#include "Harness.h"

#include <gtest/gtest.h>

namespace zepa::e2e {

class ProgramFixture : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(display.ok()) << "Xvfb did not start"; }

    Xvfb display;
    Layout layout;
    HttpServer server;
    StubOpener opener;
    Screen screen{display};
};

} // namespace zepa::e2e
