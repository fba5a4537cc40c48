#include "platform/posix/QtTranslation.h"
#include "shell/WebBrowser.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTest>
#include <QTranslator>
#include <gtest/gtest.h>

namespace zepa {
namespace {

// The menu the browser opens on a right click, with the Qt texts the program installs for the
// locale it runs under; null when none opened.
QMenu* rightClick(WebBrowser& browser) {
    // Chromium decides that a menu is wanted and asks the view for it.
    QWidget* page = browser.focusProxy() ? browser.focusProxy() : &browser;
    QTest::mousePress(page, Qt::RightButton, {}, QPoint(40, 40));
    QTest::mouseRelease(page, Qt::RightButton, {}, QPoint(40, 40));
    QMenu* shown = nullptr;
    (void)QTest::qWaitFor(
        [&] {
            for (QWidget* window : QApplication::topLevelWidgets())
                if (auto* menu = qobject_cast<QMenu*>(window); menu && menu->isVisible())
                    shown = menu;
            return shown != nullptr;
        },
        5000);
    return shown;
}

// Run under LANG=C and under ja_JP.UTF-8 (see the CMake file): the same three items, in
// Japanese, and no page source or saving under either.
TEST(BrowserMenu, TheRightClickMenuIsZepasOwnWithBackForwardAndReloadOnly) {
    QTranslator qtTexts;
    if (loadQtTranslation(qtTexts, QLocale::system()))
        QCoreApplication::installTranslator(&qtTexts);
    WebBrowser browser;
    browser.resize(400, 300);
    bool loaded = false;
    QObject::connect(&browser, &QWebEngineView::loadFinished, [&] { loaded = true; });
    browser.setHtml(QStringLiteral("<html><body style='height:300px'><p>ページ</p></body></html>"));
    browser.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&browser));
    ASSERT_TRUE(QTest::qWaitFor([&] { return loaded; }, 20000)) << "the page did not load";
    QMenu* menu = rightClick(browser);
    ASSERT_NE(menu, nullptr) << "no menu";
    QStringList items;
    for (const QAction* action : menu->actions())
        items << action->text() + (action->isEnabled() ? QString() : QStringLiteral(" (off)"));
    // A fresh browser has nowhere to go back or forward to.
    EXPECT_EQ(items,
              (QStringList{QStringLiteral("前のページ (off)"), QStringLiteral("次のページ (off)"),
                           QStringLiteral("ページの読み直し")}));
    menu->close();
    QCoreApplication::removeTranslator(&qtTexts);
}

} // namespace
} // namespace zepa
