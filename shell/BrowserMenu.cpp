/*
 * Builds a menu whose back, forward and reload entries call the web view's own slots.
 */
#include "shell/BrowserMenu.h"

#include <QMenu>
#include <QWebEngineHistory>
#include <QWebEngineView>

namespace zepa {

QMenu* pupilMenu(QWebEngineView& view) {
    auto* menu = new QMenu(&view);
    menu->setObjectName(QStringLiteral("pupilMenu"));
    // Closing frees the menu, so it serves one opening; the view, as parent, frees one never
    // shown.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QFont large = menu->font();
    large.setPixelSize(18);
    menu->setFont(large);
    QAction* back = menu->addAction(QStringLiteral("前のページ"), &view, &QWebEngineView::back);
    // Read once, so the menu should be built just before it opens.
    back->setEnabled(view.history()->canGoBack());
    QAction* forward =
        menu->addAction(QStringLiteral("次のページ"), &view, &QWebEngineView::forward);
    forward->setEnabled(view.history()->canGoForward());
    menu->addAction(QStringLiteral("ページの読み直し"), &view, &QWebEngineView::reload);
    return menu;
}

} // namespace zepa
