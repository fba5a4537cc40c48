#include "fakes/ScriptedHttpServer.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

// Transfers need an event loop; their server is on this machine, never behind a proxy.
int main(int argc, char** argv) {
    zepa::testing::clearProxyVariables();
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
