/*
 * Copies a folder of 300 files through the main window's desktop export and checks that the
 * progress window is seen during the copy and hidden after it. DTPCOPY returns only when the files
 * are there, so a timer has to do the watching from the event loop that runs meanwhile.
 */
#include "fakes/FakePlatform.h"
#include "fakes/TempDir.h"
#include "fakes/TestMainWindow.h"
#include "shell/TForm1.h"

#include <QProgressDialog>
#include <QTest>
#include <gtest/gtest.h>

using namespace zepa;
using namespace zepa::testing;

// The export through the main window: the progress window stands over it while the files
// go, and is gone when the copy is done.
TEST(DesktopExportWindowTest, TheCopyShowsItsProgressOverTheMainWindow) {
    TempDir dir;
    for (int i = 0; i < 300; ++i)
        dir.write(QStringLiteral("教材/page%1.html").arg(i), QByteArray(4000, 'p'));
    dir.mkdir(QStringLiteral("Desktop"));
    TestPlatform test;
    test.desktop.desktop = dir.win(QStringLiteral("Desktop"));
    MainState state;
    TextFiles text(test.files, test.ansi);
    TestMainWindow mainWindow(state, text, test.platform());
    TForm1& form = mainWindow.form;
    form.show();

    bool seen = false;
    // Lets the fake dialogs agree to the question that comes before the copy.
    test.dialogs.answerYes = true;
    QTimer watch;
    // Searches by name at every tick, as the window need not exist yet, and keeps a single
    // sighting for good.
    QObject::connect(&watch, &QTimer::timeout, [&] {
        const auto* progress = form.findChild<QProgressDialog*>(QStringLiteral("CopyProgress"));
        seen = seen || (progress && progress->isVisible());
    });
    watch.start(0); // looks at every pass of the event loop
    mainWindow.desktop.DTPCOPY(dir.win(QStringLiteral("教材")), QStringLiteral("教材"),
                               QStringLiteral("みんな"), QString());
    watch.stop();
    EXPECT_EQ(test.dialogs.questions,
              QStringList{QString::fromUtf8("教材 を\rデスクトップ上の みんな にコピーします。")});
    EXPECT_TRUE(seen) << "no progress window while copying";
    const auto* progress = form.findChild<QProgressDialog*>(QStringLiteral("CopyProgress"));
    // The window must still exist as the form's child, merely hidden.
    ASSERT_NE(progress, nullptr);
    EXPECT_FALSE(progress->isVisible());
    EXPECT_EQ(listTree(dir.host(QString::fromUtf8("Desktop/みんな/教材"))).size(), 300);
}
