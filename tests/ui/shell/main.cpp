/*
 * Runs the tests under a GuardedApplication, after setting the platform, sandbox and OpenGL
 * sharing options that must precede the application object.
 */
#include "shell/GuardedApplication.h"

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    zepa::GuardedApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
