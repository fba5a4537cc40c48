#include "fakes/FakePlatform.h"
#include "fakes/ScriptedHttpServer.h"
#include "fakes/TempDir.h"
#include "fakes/TestMainWindow.h"
#include "platform/posix/QtTransfers.h"
#include "shell/TForm1.h"

#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace zepa;
using namespace zepa::testing;

namespace {

// The main window with the real transfers, over a save folder in a temporary folder, and a
// scripted server on 127.0.0.1.
class TransferCloseTest : public ::testing::Test {
protected:
    TransferCloseTest() {
        clearProxyVariables();
        state.ZEPAHOZON = dir.win(QStringLiteral("save")) + QLatin1Char('\\');
    }

    TempDir dir;
    TestPlatform test;
    QtTransfers transfers{test.files};
    Platform platform{test.files,  test.ansi,      test.shell,   test.processes, transfers,
                      test.screen, test.clipboard, test.dialogs, test.feedback,  test.desktop};
    MainState state;
    ScriptedHttpServer server;
    TextFiles text{test.files, test.ansi};
};

} // namespace

// The close box pressed while a project still arrives: the fault was a half file stored as
// the pupil's project, which the next click would then open as if it were whole.
TEST_F(TransferCloseTest, ClosingTheMainWindowDuringATransferLeavesNothingAndStartsNothing) {
    server.answer(QStringLiteral("/big.vnx"),
                  ScriptedHttpServer::Answer::with(200, QByteArray(20000, 'x')).slow(1000, 50));

    TestMainWindow mainWindow(state, text, platform);
    TForm1& form = mainWindow.form;
    bool followed = false;
    mainWindow.downloads.CopyURL(server.url(QStringLiteral("/big.vnx")),
                                 state.ZEPAHOZON + QStringLiteral("big.vnx"),
                                 [&](bool) { followed = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.busy() == 1; }, 5000))
        << "the answer is still coming";
    form.close();
    mainWindow.downloads.CopyURL(server.url(QStringLiteral("/big.vnx")),
                                 state.ZEPAHOZON + QStringLiteral("again.vnx"),
                                 [&](bool) { followed = true; });
    QTest::qWait(1500);
    EXPECT_FALSE(followed);
    EXPECT_EQ(listTree(dir.host(QStringLiteral("save"))), QStringList());
    EXPECT_EQ(server.requestCount(QStringLiteral("/big.vnx")), 1);
    EXPECT_EQ(state.DLFLG, 0);
}

// A slow fetch offers 「やめる」 beside the main window after a moment; the main window's
// buttons still answer meanwhile, and the click on it ends the fetch with nothing left.
TEST_F(TransferCloseTest, APupilStopsASlowFetchFromItsWindowAndNothingStays) {
    server.answer(QStringLiteral("/big.vnx"),
                  ScriptedHttpServer::Answer::with(200, QByteArray(2000000, 'x')).slow(1000, 20));

    // Not shown: its start-up would find no VUNO here and close it.
    TestMainWindow mainWindow(state, text, platform);
    TForm1& form = mainWindow.form;
    bool followed = false;
    mainWindow.downloads.CopyURL(server.url(QStringLiteral("/big.vnx")),
                                 state.ZEPAHOZON + QStringLiteral("big.vnx"),
                                 [&](bool) { followed = true; });
    QProgressDialog* offer = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            offer = form.findChild<QProgressDialog*>(QStringLiteral("FetchCancel"));
            return offer && offer->isVisible();
        },
        5000));
    // The window is not held by the offer: a side-bar button still does its work.
    auto* back = form.findChild<QToolButton*>(QStringLiteral("SpeedButton2"));
    ASSERT_TRUE(back);
    const int beeps = test.feedback.beeps;
    QTest::mouseClick(back, Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([&] { return test.feedback.beeps > beeps; }, 2000))
        << "the back button gave no answer";
    auto* stop = offer->findChild<QPushButton*>();
    ASSERT_TRUE(stop);
    EXPECT_EQ(stop->text(), QStringLiteral("やめる"));
    QTest::mouseClick(stop, Qt::LeftButton);
    QTest::qWait(300);
    EXPECT_FALSE(offer->isVisible());
    EXPECT_FALSE(followed);
    EXPECT_EQ(state.DLFLG, 0);
    EXPECT_EQ(listTree(dir.host(QStringLiteral("save"))), QStringList());
}
