#include "shell/TForm1.h"

#include "kernel/Errors.h"
#include "kernel/Handlers.h"
#include "navigation/Downloads.h"
#include "platform/BrowserAddress.h"
#include "platform/LocalTarget.h"
#include "platform/Logging.h"
#include "shell/BoardOpening.h"
#include "shell/SideBar.h"
#include "shell/StartupSequence.h"
#include "shell/TForm2.h"
#include "shell/UsageLog.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QMouseEvent>
#include <QScopeGuard>
#include <QShowEvent>
#include <QWebEngineHistory>
#include <QWebEngineNewWindowRequest>
#include <QWebEngineSettings>
#include <QWebEngineView>

namespace zepa {
namespace {

// The loaded page's first picture comes within a few frames of the load's end.
constexpr int kFirstPageWorkDelayMs = 300;

QString buttonName(Button which) {
    static const char* const names[] = {
        "SpeedButton1",  "SpeedButton2",  "SpeedButton3", "SpeedButton4", "SpeedButton5",
        "SpeedButton6",  "SpeedButton7",  "SpeedButton8", "SpeedButton9", "SpeedButton10",
        "SpeedButton11", "SpeedButton13", "SpeedButton14"};
    return QString::fromLatin1(names[int(which)]);
}

} // namespace

TForm1::TForm1(MainState& state, TextFiles& text, Platform& platform)
    : Panel1(this), Panel2(this), Panel3(this), Panel4(&Panel3), Edit2(&Panel4),
      WebBrowser1(new WebBrowser(&Panel1)), state_(state), platform_(platform), text_(text) {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("ZEPA"));
    resize(714, 644);
    move(0, 0);

    Panel3.setObjectName(QStringLiteral("Panel3"));
    Panel2.setObjectName(QStringLiteral("Panel2"));
    Panel1.setObjectName(QStringLiteral("Panel1"));
    // The page area is white like a page, also before the first page and between pages.
    Panel1.setAutoFillBackground(true);
    QPalette white = Panel1.palette();
    white.setColor(QPalette::Window, Qt::white);
    Panel1.setPalette(white);
    WebBrowser1->setObjectName(QStringLiteral("WebBrowser1"));
    Panel4.setObjectName(QStringLiteral("Panel4"));
    Edit2.setObjectName(QStringLiteral("Edit2"));
    Timer1.setObjectName(QStringLiteral("Timer1"));
    Timer1.setParent(this);
    Timer2.setObjectName(QStringLiteral("Timer2"));
    Timer2.setParent(this);

    const int left = 0;
    makeButton(Button::SpeedButton1, &Panel2, {left, 6, 40, 40}, QStringLiteral("最初のページ"),
               QStringLiteral("first-page"));
    makeButton(Button::SpeedButton2, &Panel2, {left, 71, 40, 40}, QStringLiteral("前のページ"),
               QStringLiteral("back"));
    makeButton(Button::SpeedButton3, &Panel2, {left, 136, 40, 40},
               QStringLiteral("ページの読み直し"), QStringLiteral("reload"));
    makeButton(Button::SpeedButton4, &Panel2, {left, 201, 40, 40}, QStringLiteral("次のページ"),
               QStringLiteral("forward"));
    makeButton(Button::SpeedButton6, &Panel2, {left, 266, 40, 40},
               QStringLiteral("新しい作品を作る"), QStringLiteral("new-work"));
    makeButton(Button::SpeedButton7, &Panel2, {left, 331, 40, 40},
               QStringLiteral("【DOWNLOAD】フォルダを開く"), QStringLiteral("open-works"));
    makeButton(Button::SpeedButton13, &Panel2, {left, 395, 40, 40},
               QStringLiteral("VUNO→漢字メニュー"), QStringLiteral("kanji-menu"));
    makeButton(Button::SpeedButton14, &Panel2, {left, 395, 40, 40},
               QStringLiteral("VUNO→ひらがなメニュー"), QStringLiteral("hiragana-menu"));
    makeButton(Button::SpeedButton8, &Panel2, {left, 577, 40, 40}, QStringLiteral("線画"),
               QStringLiteral("drawing-board"))
        ->setCursor(Qt::WaitCursor);
    makeButton(Button::SpeedButton5, &Panel4, {0, 1, 23, 22}, QStringLiteral("URLを別に開く"),
               QStringLiteral("open-outside"));
    makeButton(Button::SpeedButton11, &Panel3, {0, 1, 23, 22}, QStringLiteral("URLを開く"),
               QStringLiteral("go"));
    makeButton(Button::SpeedButton9, &Panel3, {0, 1, 23, 22},
               QStringLiteral("左：URLをクリップ／右：クリップをクリア"), QStringLiteral("clip"));
    makeButton(Button::SpeedButton10, &Panel3, {0, 1, 23, 22},
               QStringLiteral("クリップしたURLを開く"), QStringLiteral("open-clip"));

    Edit2.setFrame(false);
    QFont addressFont = Edit2.font();
    addressFont.setPixelSize(17);
    Edit2.setFont(addressFont);
    Edit2.setStyleSheet(QStringLiteral("color: grey;"));

    Timer1.setSingleShot(false);
    Timer2.setInterval(1500);
    Timer2.setTimerType(Qt::PreciseTimer);
    connect(&Timer2, &QTimer::timeout, this, &TForm1::Timer2Timer);

    connect(&button(Button::SpeedButton1), &QToolButton::clicked, this, &TForm1::SpeedButton1Click);
    connect(&button(Button::SpeedButton2), &QToolButton::clicked, this, &TForm1::SpeedButton2Click);
    connect(&button(Button::SpeedButton3), &QToolButton::clicked, this, &TForm1::SpeedButton3Click);
    connect(&button(Button::SpeedButton4), &QToolButton::clicked, this, &TForm1::SpeedButton4Click);
    connect(&button(Button::SpeedButton11), &QToolButton::clicked, this,
            &TForm1::SpeedButton11Click);
    // A pupil who types an address ends it with Enter, and expects it to go.
    connect(&Edit2, &QLineEdit::returnPressed, this, &TForm1::SpeedButton11Click);
    // Only the pupil's own typing makes the address bar's text "typed".
    connect(&Edit2, &QLineEdit::textEdited, this, [this] {
        addressWriter_.reset();
        addressShown_ = false;
    });
    // A tool button reacts to the left button only; the open-works button also tells right
    // from left, so it is watched before the button sees the press.
    button(Button::SpeedButton7).installEventFilter(this);
    wireBrowserEvents();
    layoutPanels();
    wireDrawingBoardButton();
    wireSideBar();
}

TForm1::~TForm1() {
    // The page outlives this object's members: its last signals must not reach them.
    WebBrowser1->page()->disconnect(this);
    // The buttons go with the panels after this object's own members are gone.
    button(Button::SpeedButton7).removeEventFilter(this);
    button(Button::SpeedButton9).removeEventFilter(this);
}

void TForm1::attach(const MainWindowLogic& logic, MainWindowSurroundings& surroundings) {
    logic_.emplace(logic);
    surroundings_ = &surroundings;
}

void TForm1::wireSideBar() {
    const auto wire = [this](Button which, void (TForm1::*handler)()) {
        connect(&button(which), &QToolButton::clicked, this,
                [this, handler] { guarded([this, handler] { (this->*handler)(); }); });
    };
    wire(Button::SpeedButton5, &TForm1::SpeedButton5Click);
    wire(Button::SpeedButton6, &TForm1::SpeedButton6Click);
    wire(Button::SpeedButton10, &TForm1::SpeedButton10Click);
    wire(Button::SpeedButton13, &TForm1::SpeedButton13Click);
    wire(Button::SpeedButton14, &TForm1::SpeedButton14Click);
    // Like the open-works button, the clip button tells right from left.
    button(Button::SpeedButton9).installEventFilter(this);
}

void TForm1::wireDrawingBoardButton() {
    QToolButton& b = button(Button::SpeedButton8);
    // The button owns it.
    auto* opening = new BoardOpening(
        &b, state_.CFLG, Timer1,
        [this] {
            platform_.feedback.informationSound();
            surroundings_->showDrawingBoard();
        },
        [&b] { return b.isVisible() && b.rect().contains(b.mapFromGlobal(QCursor::pos())); });
    connect(&b, &QToolButton::clicked, opening, &BoardOpening::SpeedButton8Click);
}

QToolButton* TForm1::makeButton(Button which, QWidget* parent, const QRect& place,
                                const QString& hint, const QString& picture) {
    auto* b = new QToolButton(parent);
    b->setAutoRaise(true);
    b->setGeometry(place);
    b->setToolTip(hint);
    b->setCursor(Qt::PointingHandCursor);
    b->setIcon(QIcon(QStringLiteral(":/pictures/%1.svg").arg(picture)));
    // The small address-bar buttons give the picture nearly all their room.
    const int side = std::min(place.width(), place.height()) - (place.width() >= 40 ? 8 : 4);
    b->setIconSize({side, side});
    b->setObjectName(buttonName(which));
    buttons_[which] = b;
    return b;
}

void TForm1::layoutPanels() {
    const int w = width();
    const int h = height();
    Panel3.setGeometry(0, 0, w, 24);
    Panel2.setGeometry(w - 40, 24, 40, h - 24);
    Panel1.setGeometry(0, 24, w - 40, h - 24);
    // The browser stands 2 pixels beyond each edge of its panel to hide its own border.
    // Until the first navigation the browser takes no room: its first drawing sets up its
    // whole renderer, which then runs beside the page's loading instead of before it.
    if (browserPlaced_)
        WebBrowser1->setGeometry(-2, -2, Panel1.width() + 4, Panel1.height() + 4);
    else
        WebBrowser1->setGeometry(-2, -2, 0, 0);
    // Address bar: the open-outside button and the address on the left, three buttons on
    // the right that keep their distance to the right edge.
    const int right = w - 3 * 23 - 4;
    Panel4.setGeometry(0, 0, right, 24);
    button(Button::SpeedButton5).move(0, 1);
    Edit2.setGeometry(25, 1, std::max(0, right - 27), 22);
    button(Button::SpeedButton11).move(right, 1);
    button(Button::SpeedButton9).move(right + 23, 1);
    button(Button::SpeedButton10).move(right + 46, 1);
    // The line-drawing button stays at the bottom edge of the side bar.
    button(Button::SpeedButton8).move(0, Panel2.height() - 43);
}

void TForm1::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutPanels();
}

void TForm1::guarded(const std::function<void()>& handler) {
    zepa::guarded(handler, platform_.dialogs, lcShell, "Handler stopped:");
}

void TForm1::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (shown_ || event->spontaneous()) return;
    shown_ = true;
    // The sequence runs once the window is on the screen, from the event loop.
    QTimer::singleShot(0, this, [this] { guarded([this] { FormShow(); }); });
}

void TForm1::FormShow() {
    // Putting the window on the screen is dear once it holds the browser: every time, the
    // browser's picture and the window's are composed into one. Held until the first page has
    // been asked for and let through, it is done once, beside that page's loading, instead of
    // once before and again after the settings have resized the window.
    setUpdatesEnabled(false);
    // Whatever the sequence's end, the window is on the screen after it, or, once it has asked
    // for the first page, as soon as the filter has had its say.
    const QScopeGuard release([this] {
        if (!firstPageHeld_) releaseScreen();
    });
    StartupSequence sequence(state_, text_, platform_, *this);
    sequence.run();
}

void TForm1::releaseScreen() {
    if (!updatesEnabled()) setUpdatesEnabled(true);
}

void TForm1::closeEvent(QCloseEvent* event) {
    if (!closing_) {
        closing_ = true;
        // Before the goodbye notice serves events: an unfinished transfer must not end as
        // a success, nor start what its caller queued after it.
        logic_->downloads.shutDown();
        // A hover armed just before must not open the drawing board over the screen after it.
        Timer1.stop();
        // The close is answered at once: the window goes before the log, which a save folder
        // on a share whose server stopped answering may hold for long. The notice paints and
        // closes itself meanwhile; a click has nothing left to reach.
        const auto serve = [] {
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        };
        guarded([this, &serve] {
            UsageLogEnd end = UsageLogEnd::Left;
            if (quietClose_) {
                hide();
                end = writeUsageLog(state_, text_, platform_, kUsageLogWait, serve);
            } else {
                end = FormClose(state_, text_, platform_, *this, {[this] { hide(); }, serve});
            }
            if (end == UsageLogEnd::NoAnswer)
                qCInfo(lcShell) << "The save folder did not answer: no usage log";
        });
    }
    event->accept();
    QCoreApplication::quit();
}

void TForm1::endSession() {
    quietClose_ = true;
    close();
}

void TForm1::displayLost() {
    if (closing_) return;
    closing_ = true;
    try {
        writeUsageLog(state_, text_, platform_);
    } catch (const ZepaError& error) {
        qCInfo(lcShell).noquote() << "No usage log at the display's loss:" << error.message();
    }
}

void TForm1::MATE(const QString& line1, const QString& line2) {
    TForm2* Form2 = surroundings_->waitNotice();
    if (!Form2) return;
    releaseScreen();
    Form2->setLines(line1, line2);
    Form2->showNow();
}

void TForm1::offerCancel(const std::function<void()>& cancel) {
    if (closing_) return;
    if (!fetchCancel_) {
        fetchCancel_ = new QProgressDialog(this);
        fetchCancel_->setObjectName(QStringLiteral("FetchCancel"));
        fetchCancel_->setWindowModality(Qt::NonModal);
        fetchCancel_->setLabelText(QStringLiteral("ダウンロードしています・・・"));
        fetchCancel_->setCancelButtonText(QStringLiteral("やめる"));
        fetchCancel_->setRange(0, 0);
        fetchCancel_->setMinimumDuration(0);
        fetchCancel_->setAutoClose(false);
        fetchCancel_->setAutoReset(false);
    }
    fetchCancel_->disconnect(this);
    connect(fetchCancel_, &QProgressDialog::canceled, this, [this, cancel] {
        fetchCancel_->hide();
        cancel();
    });
    fetchCancel_->reset();
    fetchCancel_->show();
}

void TForm1::withdrawCancel() {
    if (fetchCancel_) {
        fetchCancel_->disconnect(this);
        fetchCancel_->hide();
    }
}

void TForm1::OWARI() {
    // A second call while the timer runs changes nothing: the close stays 1.5 s after the
    // first one.
    if (!Timer2.isActive()) Timer2.start(1500);
}

void TForm1::Timer2Timer() {
    Timer2.stop();
    close();
}

void TForm1::closeMainWindow() {
    close();
}

void TForm1::processEvents() {
    QApplication::processEvents();
}

void TForm1::setOuterHeight(int height) {
    const int frame = frameGeometry().height() - this->height();
    resize(width(), std::max(1, height - frame));
}

void TForm1::setOuterWidth(int width) {
    const int frame = frameGeometry().width() - this->width();
    resize(std::max(1, width - frame), height());
}

void TForm1::setCaption(const QString& caption) {
    setWindowTitle(caption);
}

void TForm1::setButtonVisible(Button which, bool visible) {
    button(which).setVisible(visible);
}

void TForm1::setButtonEnabled(Button which, bool enabled) {
    button(which).setEnabled(enabled);
}

void TForm1::setButtonHint(Button which, const QString& hint) {
    button(which).setToolTip(hint);
}

void TForm1::showChooser() {
    releaseScreen();
    surroundings_->showChooser();
}

void TForm1::buildShapeLibraries(const QString& vunoFolder) {
    surroundings_->buildShapeLibraries(vunoFolder);
}

void TForm1::setCaptureSaveFolder(const QString& folder) {
    surroundings_->setCaptureSaveFolder(folder);
}

void TForm1::navigate(const QString& address) {
    navigateAs(address, std::nullopt);
}

void TForm1::navigateAs(const QString& address, std::optional<Initiator> writer) {
    if (!browserPlaced_) {
        browserPlaced_ = true;
        layoutPanels();
        // The window is drawn once the filter has had its say on the first page, the address
        // bar shows it and the engine has asked for the page's document: one drawing of the
        // whole window beside the page's loading, instead of one now, in the way of the
        // navigation's start, and a second for the address while the page loads. Should the
        // browser not ask about this address, the window is drawn when the load ends, or after
        // a few seconds all the same.
        firstPageHeld_ = true;
        QTimer::singleShot(3000, this, [this] { endFirstPageHold(); });
    }
    if (writer)
        origins_.nextLoadWrittenBy(*writer);
    else
        origins_.nextLoadOwn();
    WebBrowser1->load(toBrowserUrl(address, platform_.files));
}

void TForm1::endFirstPageHold() {
    if (!firstPageHeld_) return;
    firstPageHeld_ = false;
    releaseScreen();
}

void TForm1::SpeedButton1Click() {
    if (!logic_->filter.foldersAnswer()) return;
    navigate(state_.SYOKIURL);
}

void TForm1::SpeedButton2Click() {
    if (!WebBrowser1->history()->canGoBack()) {
        platform_.feedback.beep();
        return;
    }
    if (!logic_->filter.foldersAnswer()) return;
    origins_.pupilStepsHistory();
    WebBrowser1->back();
}

void TForm1::SpeedButton3Click() {
    if (!logic_->filter.foldersAnswer()) return;
    origins_.pupilStepsHistory();
    WebBrowser1->reload();
}

void TForm1::SpeedButton4Click() {
    if (!WebBrowser1->history()->canGoForward()) {
        platform_.feedback.beep();
        return;
    }
    if (!logic_->filter.foldersAnswer()) return;
    origins_.pupilStepsHistory();
    WebBrowser1->forward();
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
    const bool works = watched == &button(Button::SpeedButton7);
    if (works || watched == &button(Button::SpeedButton9)) {
        // The action runs on the release of any button, the one pressed last deciding.
        if (event->type() == QEvent::MouseButtonPress)
            SpeedButton9MouseDown(static_cast<QMouseEvent*>(event)->buttons());
        else if (event->type() == QEvent::MouseButtonRelease && works)
            SpeedButton7MouseUp();
        else if (event->type() == QEvent::MouseButtonRelease)
            SpeedButton9MouseUp();
    }
    return QWidget::eventFilter(watched, event);
}

void TForm1::afterRelease(const std::function<void()>& handler) {
    QTimer::singleShot(0, this, [this, handler] {
        if (!closing_) guarded(handler);
    });
}

void TForm1::SpeedButton9MouseDown(Qt::MouseButtons buttons) {
    state_.RFLG = buttons.testFlag(Qt::RightButton);
}

void TForm1::SpeedButton7MouseUp() {
    afterRelease([this] {
        if (logic_->filter.foldersAnswer()) logic_->sideBar.openWorks();
    });
}

void TForm1::SpeedButton9MouseUp() {
    afterRelease([this] {
        if (!logic_->filter.foldersAnswer()) return;
        // What a web page wrote would start the next run with no click: it is not clipped.
        if (!state_.RFLG && addressWrittenByTheWeb()) {
            qCInfo(lcNavigation).noquote()
                << "Clip refused, a web page wrote the address:" << Edit2.text();
            platform_.feedback.beep();
            return;
        }
        logic_->sideBar.clipRelease(Edit2.text());
    });
}

bool TForm1::addressWrittenByTheWeb() const {
    return addressWriter_ && !addressShown_ && *addressWriter_ != Initiator::LocalPage;
}

void TForm1::SpeedButton5Click() {
    // A local path that a web page wrote is not handed to the desktop's opener either.
    if (addressWrittenByTheWeb() && isLocalTarget(Edit2.text())) {
        qCInfo(lcNavigation).noquote()
            << "Not opened outside, a web page wrote the address:" << Edit2.text();
        platform_.feedback.beep();
        return;
    }
    logic_->sideBar.openOutside(Edit2.text());
}

void TForm1::SpeedButton6Click() {
    logic_->sideBar.newWork();
}

void TForm1::SpeedButton10Click() {
    const QString target = logic_->sideBar.clipTarget();
    if (target.isEmpty())
        platform_.feedback.beep();
    else if (logic_->filter.foldersAnswer())
        navigate(target);
}

void TForm1::SpeedButton13Click() {
    if (logic_->filter.foldersAnswer()) logic_->sideBar.switchVunoMenu(true);
}

void TForm1::SpeedButton14Click() {
    if (logic_->filter.foldersAnswer()) logic_->sideBar.switchVunoMenu(false);
}

QString TForm1::addressText() const {
    return Edit2.text();
}

void TForm1::SpeedButton11Click() {
    if (!logic_->filter.foldersAnswer()) return;
    // Text a page wrote goes where that page itself could go, and no further.
    navigateAs(Edit2.text(), addressWriter_);
}

void TForm1::wireBrowserEvents() {
    WebPage* page = WebBrowser1->webPage();
    page->setBeforeNavigate(
        [this](const QUrl& url, QWebEnginePage::NavigationType type, bool isMainFrame) {
            return WebBrowser1BeforeNavigate2(url, type, isMainFrame);
        });
    WebBrowser1->frameRequests()->setHandler(
        [this](QWebEngineUrlRequestInfo& info) { frameRequest(info); });
    // The page's own actions know the history first; the page buttons start enabled and
    // follow them from the first navigation on.
    connect(page->action(QWebEnginePage::Back), &QAction::changed, this, [this, page] {
        WebBrowser1CommandStateChange(2, page->action(QWebEnginePage::Back)->isEnabled());
    });
    connect(page->action(QWebEnginePage::Forward), &QAction::changed, this, [this, page] {
        WebBrowser1CommandStateChange(1, page->action(QWebEnginePage::Forward)->isEnabled());
    });
    // The history is known as soon as a navigation starts, as the first one does before the
    // window is first drawn: the buttons' change is drawn with it, not as a drawing of its own
    // in the way of the loaded page's first picture.
    connect(page, &QWebEnginePage::loadStarted, this, [this] { followHistory(); });
    connect(page, &QWebEnginePage::loadFinished, this, [this] { WebBrowser1DocumentComplete(); });
    connect(page, &QWebEnginePage::newWindowRequested, this,
            [this](QWebEngineNewWindowRequest& request) { WebBrowser1NewWindow3(request); });
    connect(page, &QWebEnginePage::renderProcessTerminated, this,
            &TForm1::WebBrowser1RenderProcessTerminated);
    revivalTimer_.setSingleShot(true);
    revivalClock_.start();
}

namespace {

NavigationKind kindOf(QWebEnginePage::NavigationType type) {
    switch (type) {
    case QWebEnginePage::NavigationTypeLinkClicked:
        return NavigationKind::Link;
    case QWebEnginePage::NavigationTypeTyped:
        return NavigationKind::Typed;
    case QWebEnginePage::NavigationTypeFormSubmitted:
        return NavigationKind::Form;
    case QWebEnginePage::NavigationTypeBackForward:
        return NavigationKind::BackForward;
    case QWebEnginePage::NavigationTypeReload:
        return NavigationKind::Reload;
    case QWebEnginePage::NavigationTypeRedirect:
        return NavigationKind::Redirect;
    case QWebEnginePage::NavigationTypeOther:
        break;
    }
    return NavigationKind::Script;
}

} // namespace

void TForm1::frameRequest(QWebEngineUrlRequestInfo& info) {
    const bool mainFrame = info.resourceType() == QWebEngineUrlRequestInfo::ResourceTypeMainFrame;
    // Drawn after this answer, as an event of its own.
    const QScopeGuard asked([this, mainFrame] {
        if (mainFrame) endFirstPageHold();
    });
    const QString address = fromBrowserUrl(info.requestUrl(), platform_.files);
    const QString page = fromBrowserUrl(WebBrowser1->url(), platform_.files);
    const NavigationOrigins::Record record =
        origins_.record(address, mainFrame, info.initiator().toString(), page);
    if (record.deferred) {
        bool go = false;
        if (!closing_)
            guarded([&] {
                decidingFor_ = &*record.deferred;
                const QScopeGuard done([this] { decidingFor_ = nullptr; });
                go = logic_->filter.decide(*record.deferred);
            });
        if (!go) info.block(true);
        return;
    }
    if (record.block) {
        qCInfo(lcNavigation).noquote() << "Blocked, the web asked for a local target:" << address
                                       << "from" << info.initiator().toString();
        info.block(true);
    }
}

bool TForm1::WebBrowser1BeforeNavigate2(const QUrl& URL, QWebEnginePage::NavigationType type,
                                        bool isMainFrame) {
    const NavigationOrigins::Question question =
        origins_.ask(fromBrowserUrl(URL, platform_.files), kindOf(type), isMainFrame,
                     fromBrowserUrl(WebBrowser1->url(), platform_.files));
    const NavigationRequest& request = question.request;
    if (closing_) return false;
    // Only the engine's record, which comes next, knows who asked for this one.
    if (question.deferred) return true;
    bool go = false;
    guarded([&] {
        // A page the filter refuses, or stops at with a message, leaves the window to be drawn
        // now. One that goes on is drawn once the engine has asked for its document (in
        // frameRequest): that question waits for this thread, and the window's first drawing
        // would come first, in the way of the page's loading.
        const QScopeGuard decided([this, isMainFrame, &go] {
            if (isMainFrame && !go) endFirstPageHold();
        });
        // The filter writes a passing link's target into the address bar: that page's doing.
        decidingFor_ = &request;
        const QScopeGuard done([this] { decidingFor_ = nullptr; });
        go = logic_->filter.decide(request);
    });
    return go;
}

void TForm1::WebBrowser1CommandStateChange(int Command, bool Enable) {
    if (Command == 1)
        button(Button::SpeedButton4).setEnabled(Enable);
    else if (Command == 2)
        button(Button::SpeedButton2).setEnabled(Enable);
}

void TForm1::WebBrowser1DocumentComplete() {
    endFirstPageHold();
    if (revived_) {
        revived_ = false;
        // The part of the view that shows the new page process's pictures is drawn only when
        // something asks for it: with another window over ZEPA's and the pointer still, nothing
        // does, and the page stays white once that window goes.
        WebBrowser1->update();
        for (QWidget* part : WebBrowser1->findChildren<QWidget*>())
            part->update();
    }
    // Only the whole page's completion reaches here: frames finish inside it.
    if (!firstPageLoaded_) {
        firstPageLoaded_ = true;
        // Not before the loaded page is on the screen: the page's picture reaches the window
        // through this thread, and the work would hold it back. A window needed sooner is
        // built when it is needed.
        QTimer::singleShot(kFirstPageWorkDelayMs, this, [this] {
            if (!closing_) guarded([this] { surroundings_->firstPageLoaded(); });
        });
    }
    // What the pupil has typed into the address bar since the last navigation stays. The
    // address shown already is not set again either: that would drop their selection in it.
    const QString address = fromBrowserUrl(WebBrowser1->url(), platform_.files);
    if (!Edit2.isModified()) {
        if (Edit2.text() != address) Edit2.setText(address);
        addressWriter_ = NavigationOrigins::ofPage(address);
        addressShown_ = true;
    }
    followHistory();
}

void TForm1::followHistory() {
    const QWebEngineHistory* history = WebBrowser1->history();
    WebBrowser1CommandStateChange(2, history->canGoBack());
    WebBrowser1CommandStateChange(1, history->canGoForward());
}

void TForm1::WebBrowser1NewWindow3(QWebEngineNewWindowRequest& request) {
    Edit2.setText(fromBrowserUrl(request.requestedUrl(), platform_.files));
    // The engine does not say which frame asked: a local page that holds a web frame counts as
    // that frame.
    const Initiator opener =
        NavigationOrigins::ofPage(fromBrowserUrl(WebBrowser1->url(), platform_.files));
    addressWriter_ =
        opener == Initiator::LocalPage && origins_.webFrameSeen() ? Initiator::WebFrame : opener;
    addressShown_ = false;
    // A window of the browser's default kind: it knows nothing of the material's links.
    auto* window = new QWebEngineView(this);
    window->setWindowFlag(Qt::Window);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setObjectName(QStringLiteral("NewWindow"));
    auto* page = new QWebEnginePage(WebBrowser1->page()->profile(), window);
    // It knows nothing of the filter either: nothing of an unknown scheme leaves from there.
    page->settings()->setUnknownUrlSchemePolicy(QWebEngineSettings::DisallowUnknownUrlSchemes);
    window->setPage(page);
    connect(window, &QWebEngineView::titleChanged, window, &QWidget::setWindowTitle);
    const QRect geometry = request.requestedGeometry();
    window->resize(geometry.isValid() && !geometry.isEmpty() ? geometry.size() : size());
    request.openIn(window->page());
    window->show();
}

void TForm1::WebBrowser1RenderProcessTerminated(
    QWebEnginePage::RenderProcessTerminationStatus status, int exitCode) {
    if (status == QWebEnginePage::NormalTerminationStatus || closing_) return;
    // The out-of-memory killer of a small pupil PC, or a crash: without a new load the page
    // stays white and no button of the page brings it back.
    const PageRevival::Next next = revival_.died(revivalClock_.elapsed());
    qCInfo(lcShell).noquote() << "The page's process ended (status" << int(status) << "code"
                              << exitCode << "), death" << revival_.deaths() << "in a row";
    revivalTimer_.disconnect();
    revivalTimer_.stop();
    switch (next.step) {
    case PageRevival::Step::ReloadPage:
        connect(&revivalTimer_, &QTimer::timeout, this, [this] {
            if (closing_) return;
            revived_ = true;
            WebBrowser1->reload();
        });
        break;
    case PageRevival::Step::StartPage:
        connect(&revivalTimer_, &QTimer::timeout, this, [this] {
            if (closing_) return;
            qCInfo(lcShell) << "The page keeps dying: back to the start page";
            revived_ = true;
            MATE(QStringLiteral("このページは開けませんでした"),
                 QStringLiteral("最初のページにもどります"));
            navigate(state_.SYOKIURL);
        });
        break;
    case PageRevival::Step::GiveUp:
        qCInfo(lcShell) << "The start page dies too: no more tries";
        MATE(QStringLiteral("ページを表示できません"),
             QStringLiteral("ZEPAをもう一度起動してください"));
        return;
    }
    revivalTimer_.start(next.delayMs);
}

void TForm1::setAddressText(const QString& text) {
    Edit2.setText(text);
    // ZEPA's own navigation leaves the text as typed; a page's link is that page's writing, and
    // a link whose work was queued first is of no known page.
    if (!decidingFor_)
        addressWriter_ = Initiator::None;
    else if (decidingFor_->kind == NavigationKind::Typed)
        addressWriter_.reset();
    else
        addressWriter_ = decidingFor_->initiator;
    addressShown_ = false;
}

} // namespace zepa
