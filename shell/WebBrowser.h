#pragma once

#include <QWebEnginePage>
#include <QWebEngineView>
#include <functional>

namespace zepa {

// The page asks its owner about every navigation before Chromium follows it: the main frame's
// and every sub-frame's, links, scripts, forms, redirects and the program's own.
class WebPage : public QWebEnginePage {
    Q_OBJECT
public:
    // Answers true to let the navigation go on.
    using BeforeNavigate =
        std::function<bool(const QUrl& url, NavigationType type, bool isMainFrame)>;

    WebPage(QWebEngineProfile* profile, QObject* parent);
    void setBeforeNavigate(BeforeNavigate handler) { beforeNavigate_ = std::move(handler); }

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message,
                                  int lineNumber, const QString& sourceID) override;

private:
    BeforeNavigate beforeNavigate_;
};

// The embedded browser of the main window.
class WebBrowser : public QWebEngineView {
    Q_OBJECT
public:
    explicit WebBrowser(QWidget* parent = nullptr);
    WebPage* webPage() const { return page_; }

protected:
    // ZEPA's own menu in place of Chromium's, whose page source and saving a pupil never needs.
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    WebPage* page_;
};

} // namespace zepa
