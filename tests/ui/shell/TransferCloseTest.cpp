/*
 * Closes the main window while a slow local server is still sending a project through the real
 * QtTransfers. The aborted transfer must leave no file and call no follow-up, and a request made
 * after the close must never reach the server.
 */
#include "fakes/FakePlatform.h"
#include "fakes/ScriptedHttpServer.h"
#include "fakes/TempDir.h"
#include "platform/posix/QtTransfers.h"
#include "shell/TForm1.h"

#include <QTest>
#include <gtest/gtest.h>

using namespace zepa;
using namespace zepa::testing;

// The close box pressed while a project still arrives: the fault was a half file stored as
// the pupil's project, which the next click would then open as if it were whole.
TEST(TransferCloseTest, ClosingTheMainWindowDuringATransferLeavesNothingAndStartsNothing) {
    clearProxyVariables();
    TempDir dir;
    TestPlatform test;
    QtTransfers transfers(test.files);
    // The fakes fill the platform except for the transfers, which are the real ones under test.
    Platform platform{test.files,  test.ansi,      test.shell,   test.processes, transfers,
                      test.screen, test.clipboard, test.dialogs, test.feedback,  test.desktop};
    MainState state;
    state.ZEPAHOZON = dir.win(QStringLiteral("save")) + QLatin1Char('\\');
    ScriptedHttpServer server;
    server.answer(QStringLiteral("/big.vnx"),
                  ScriptedHttpServer::Answer::with(200, QByteArray(20000, 'x')).slow(1000, 50));

    TextFiles text(test.files, test.ansi);
    TForm1 form(state, text, platform);
    bool followed = false;
    form.downloads().CopyURL(server.url(QStringLiteral("/big.vnx")),
                             state.ZEPAHOZON + QStringLiteral("big.vnx"),
                             [&](bool) { followed = true; });
    QTest::qWait(300);
    // Without this check, a transfer already finished or not yet begun could let the test pass for
    // the wrong reason.
    ASSERT_EQ(server.busy(), 1) << "the answer is still coming";
    form.close();
    form.downloads().CopyURL(server.url(QStringLiteral("/big.vnx")),
                             state.ZEPAHOZON + QStringLiteral("again.vnx"),
                             [&](bool) { followed = true; });
    // Time for a late answer, file or callback to show itself.
    QTest::qWait(1500);
    EXPECT_FALSE(followed);
    EXPECT_EQ(listTree(dir.host(QStringLiteral("save"))), QStringList());
    // One request only: the download asked for after the close was not sent.
    EXPECT_EQ(server.requestCount(QStringLiteral("/big.vnx")), 1);
    EXPECT_EQ(state.DLFLG, 0);
}
