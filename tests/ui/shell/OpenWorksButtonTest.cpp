/*
 * Sends raw press and release events to the open button and checks which folder the dialog gets.
 * The press stores the mouse button in the shared RFLG, and the release opens the dialog in the
 * folder that belongs to it.
 */
#include "MainWindowFixture.h"
#include "fakes/Widgets.h"

#include <QTest>
#include <gtest/gtest.h>

using namespace zepa;
using namespace zepa::testing;

namespace {

using OpenWorksButton = MainWindowFixture;

// A right press opens the dialog in the start page's folder, a left one in the save folder;
// the dialog opens on release.
TEST_F(OpenWorksButton, RightPressChoosesTheStartPageFolderAndReleaseOpensTheDialog) {
    state.ZEPAHOZON = QStringLiteral("Z:\\save\\");
    state.KIJUNDIR = QStringLiteral("Z:\\material\\");
    QWidget& button = child<QToolButton>(form, "SpeedButton7");
    EXPECT_TRUE(mainWindow.openers.openDialogFolder().isEmpty());

    struct Case {
        Qt::MouseButton button;
        bool RFLG;
        QString folder;
    };
    // The right button comes first, so the left press must also set RFLG back to false.
    const Case cases[] = {{Qt::RightButton, true, state.KIJUNDIR},
                          {Qt::LeftButton, false, state.ZEPAHOZON}};
    for (const Case& c : cases) {
        test.dialogs.openFolders.clear();
        mouse(button, QEvent::MouseButtonPress, c.button, c.button);
        EXPECT_EQ(state.RFLG, c.RFLG);
        // Lets queued work run, so that a dialog opened by the press would be noticed.
        QTest::qWait(20);
        EXPECT_TRUE(test.dialogs.openFolders.isEmpty()) << "not before the release";
        mouse(button, QEvent::MouseButtonRelease, c.button, Qt::NoButton);
        QTest::qWait(20);
        EXPECT_EQ(test.dialogs.openFolders, QStringList{c.folder});
        EXPECT_EQ(mainWindow.openers.openDialogFolder(), c.folder);
    }
}

} // namespace
