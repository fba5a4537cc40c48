#include <QGuiApplication>
#include <gtest/gtest.h>

// For tests that paint text or grab the screen: a running GUI application, offscreen unless
// the caller chose another platform.
int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
