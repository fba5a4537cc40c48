#pragma once

#include "kernel/MainState.h"
#include "kernel/MainWindowPort.h"
#include "kernel/TextFiles.h"
#include "navigation/NavigationFilter.h"
#include "navigation/NavigationOrigins.h"
#include "platform/Platform.h"
#include "shell/MainWindowLogic.h"
#include "shell/PageRevival.h"
#include "shell/WebBrowser.h"

#include <QElapsedTimer>
#include <QFrame>
#include <QLineEdit>
#include <QPointer>
#include <QProgressDialog>
#include <QTimer>
#include <QToolButton>
#include <QWidget>
#include <functional>
#include <map>
#include <optional>

namespace zepa {

// The main window: the embedded browser, the address bar at the top and the side bar of
// large buttons on the right.
class TForm1 : public QWidget, public MainWindowPort, public NavigationWindow {
    Q_OBJECT
public:
    TForm1(MainState& state, TextFiles& text, Platform& platform);
    ~TForm1() override;
    Q_DISABLE_COPY_MOVE(TForm1)

    // The logic behind the controls and what the window leaves to the program around it;
    // handed over once, before the window is shown.
    void attach(const MainWindowLogic& logic, MainWindowSurroundings& surroundings);
    // Once the start-up has begun, the window is not put on the screen until the first page
    // has passed the navigation filter, another window shows, or this is called: for work
    // that keeps the pupil waiting.
    void releaseScreen();

    // The session ends (logout, shutdown): closes as the close box does, without the
    // goodbye notice that nobody would see.
    void endSession();
    // The display is gone and the process is ending: the usage log, unless the close already
    // ran. No window is touched.
    void displayLost();

    // MainWindowPort
    void MATE(const QString& line1, const QString& line2) override;
    void OWARI() override;
    void closeMainWindow() override;
    void processEvents() override;
    void setOuterHeight(int height) override;
    void setOuterWidth(int width) override;
    void setCaption(const QString& caption) override;
    void setButtonVisible(Button which, bool visible) override;
    void setButtonEnabled(Button which, bool enabled) override;
    void setButtonHint(Button which, const QString& hint) override;
    void showChooser() override;
    void buildShapeLibraries(const QString& vunoFolder) override;
    void setCaptureSaveFolder(const QString& folder) override;
    void navigate(const QString& address) override;
    QString addressText() const override;
    bool closing() const override { return closing_; }
    void offerCancel(const std::function<void()>& cancel) override;
    void withdrawCancel() override;

    // NavigationWindow
    void setAddressText(const QString& text) override;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormShow();
    void Timer2Timer();
    void SpeedButton1Click();
    void SpeedButton2Click();
    void SpeedButton3Click();
    void SpeedButton4Click();
    void SpeedButton5Click();
    void SpeedButton6Click();
    void SpeedButton9MouseDown(Qt::MouseButtons buttons);
    void SpeedButton7MouseUp();
    void SpeedButton9MouseUp();
    void SpeedButton10Click();
    void SpeedButton13Click();
    void SpeedButton14Click();
    void SpeedButton11Click();
    bool WebBrowser1BeforeNavigate2(const QUrl& URL, QWebEnginePage::NavigationType type,
                                    bool isMainFrame);
    void WebBrowser1CommandStateChange(int Command, bool Enable);
    void WebBrowser1DocumentComplete();
    // The page buttons as the browser's history allows.
    void followHistory();
    void WebBrowser1NewWindow3(QWebEngineNewWindowRequest& request);
    void WebBrowser1RenderProcessTerminated(QWebEnginePage::RenderProcessTerminationStatus status,
                                            int exitCode);
    void wireBrowserEvents();
    // Loads `address`; `writer` is the page that wrote it, empty for ZEPA's own or the pupil's.
    void navigateAs(const QString& address, std::optional<Initiator> writer);
    // The interceptor's record of one of the page's frame requests.
    void frameRequest(QWebEngineUrlRequestInfo& info);
    // Whether the address bar holds text that a web page, or a page of unknown origin, wrote.
    bool addressWrittenByTheWeb() const;
    // Runs an event handler; a failure it reports stops it and shows the error box.
    void guarded(const std::function<void()>& handler);
    QToolButton* makeButton(Button which, QWidget* parent, const QRect& place, const QString& hint,
                            const QString& picture);
    void layoutPanels();
    void wireDrawingBoardButton();
    void wireSideBar();
    // Runs a handler once the button has finished its own release.
    void afterRelease(const std::function<void()>& handler);
    // Ends the hold on drawing that waits for the filter's word on the first page.
    void endFirstPageHold();
    QToolButton& button(Button which) { return *buttons_.at(which); }

    // The controls, reached from outside by their object names.
    QFrame Panel1;
    QFrame Panel2;
    QFrame Panel3;
    QFrame Panel4;
    QLineEdit Edit2;
    WebBrowser* WebBrowser1;
    QTimer Timer1;
    QTimer Timer2;
    // Brings a page back whose process died.
    QTimer revivalTimer_;
    PageRevival revival_;
    bool revived_ = false; ///< the page now loading replaces one whose process died
    QElapsedTimer revivalClock_;

    MainState& state_;
    Platform& platform_;
    TextFiles& text_;
    std::optional<MainWindowLogic> logic_;
    MainWindowSurroundings* surroundings_ = nullptr;
    std::map<Button, QToolButton*> buttons_;
    NavigationOrigins origins_;
    // Who wrote the address bar's text: empty while it is the pupil's typing or ZEPA's own.
    std::optional<Initiator> addressWriter_;
    // The address bar shows the page's address as the browser reported it.
    bool addressShown_ = false;
    // The request the filter is deciding about, while it does.
    const NavigationRequest* decidingFor_ = nullptr;
    // The offer to stop a fetch that takes long; the window stays usable beside it.
    QPointer<QProgressDialog> fetchCancel_;
    bool shown_ = false;
    bool browserPlaced_ = false;
    // The first page is asked for, and the window waits for the filter's word on it.
    bool firstPageHeld_ = false;
    bool firstPageLoaded_ = false;
    bool closing_ = false;
    bool quietClose_ = false; ///< the close shows no goodbye notice
};

} // namespace zepa
