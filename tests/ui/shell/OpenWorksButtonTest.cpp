#include "fakes/FakePlatform.h"
#include "fakes/Widgets.h"
#include "shell/TForm1.h"

#include <QMouseEvent>
#include <QTest>
#include <gtest/gtest.h>

using namespace zepa;
using namespace zepa::testing;

namespace {

void press(QWidget& button, Qt::MouseButton which, QEvent::Type type) {
    const QPointF at(5, 5);
    QMouseEvent event(type, at, button.mapToGlobal(at), which,
                      type == QEvent::MouseButtonPress ? Qt::MouseButtons(which) : Qt::NoButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(&button, &event);
}

// A right press opens the dialog in the start page's folder, a left one in the save folder;
// the dialog opens on release.
TEST(OpenWorksButton, RightPressChoosesTheStartPageFolderAndReleaseOpensTheDialog) {
    TestPlatform test;
    MainState state;
    state.ZEPAHOZON = QStringLiteral("Z:\\save\\");
    state.KIJUNDIR = QStringLiteral("Z:\\material\\");
    TextFiles text(test.files, test.ansi);
    TForm1 form(state, text, test.platform());
    QWidget& button = child<QToolButton>(form, "SpeedButton7");
    EXPECT_TRUE(form.openDialogFolder().isEmpty());

    struct Case {
        Qt::MouseButton button;
        bool RFLG;
        QString folder;
    };
    const Case cases[] = {{Qt::RightButton, true, state.KIJUNDIR},
                          {Qt::LeftButton, false, state.ZEPAHOZON}};
    for (const Case& c : cases) {
        test.dialogs.openFolders.clear();
        press(button, c.button, QEvent::MouseButtonPress);
        EXPECT_EQ(state.RFLG, c.RFLG);
        QTest::qWait(20);
        EXPECT_TRUE(test.dialogs.openFolders.isEmpty()) << "not before the release";
        press(button, c.button, QEvent::MouseButtonRelease);
        QTest::qWait(20);
        EXPECT_EQ(test.dialogs.openFolders, QStringList{c.folder});
        EXPECT_EQ(form.openDialogFolder(), c.folder);
    }
}

} // namespace
