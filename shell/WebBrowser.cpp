#include "shell/WebBrowser.h"

#include "platform/Logging.h"
#include "shell/BrowserMenu.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QWebEngineProfile>
#include <QWebEngineSettings>

namespace zepa {

WebPage::WebPage(QWebEngineProfile* profile, QObject* parent) : QWebEnginePage(profile, parent) {
    // The material is local and links to the web; without this Chromium drops such a
    // navigation silently after we have let it pass.
    settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, true);
    // An address of a scheme Chromium does not know ("z:/...", "ms-settings:") would otherwise go
    // to the desktop's handler for it once the filter has let it pass; what leaves ZEPA is the
    // filter's decision alone.
    settings()->setUnknownUrlSchemePolicy(QWebEngineSettings::DisallowUnknownUrlSchemes);
}

bool WebPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) {
    if (!beforeNavigate_) return true;
    return beforeNavigate_(url, type, isMainFrame);
}

void WebPage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message,
                                       int lineNumber, const QString& sourceID) {
    // What a page of the material says about itself (Chromium's refusal of a web page's link to
    // a local file among it) is the page's matter, not a fault of the program.
    qCInfo(lcNavigation).noquote() << "Page" << sourceID << lineNumber << int(level) << message;
}

void FrameRequests::interceptRequest(QWebEngineUrlRequestInfo& info) {
    const auto type = info.resourceType();
    if (type != QWebEngineUrlRequestInfo::ResourceTypeMainFrame &&
        type != QWebEngineUrlRequestInfo::ResourceTypeSubFrame)
        return;
    if (handler_) handler_(info);
}

WebBrowser::WebBrowser(QWidget* parent)
    : QWebEngineView(parent), page_(new WebPage(QWebEngineProfile::defaultProfile(), this)),
      requests_(new FrameRequests(this)) {
    // On this page alone: the record is of its frames, not of the windows its pages open.
    page_->setUrlRequestInterceptor(requests_);
    setPage(page_);
    page_->setBackgroundColor(Qt::white);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    white.setColor(QPalette::Base, Qt::white);
    setPalette(white);
    setAutoFillBackground(true);
}

void WebBrowser::contextMenuEvent(QContextMenuEvent* event) {
    pupilMenu(*this)->popup(event->globalPos());
}

WebBrowser::~WebBrowser() {
    page_->setUrlRequestInterceptor(nullptr);
}

} // namespace zepa
