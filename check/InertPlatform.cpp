/*
 * Lets the start-up rules run without touching the machine. Requests that would start, fetch, show
 * or play something throw CheckEffect, while a few harmless questions get fixed or empty answers
 * and most window settings are dropped. InertPlatform first creates the parts, then builds a
 * Platform from them and from the caller's files and code page; the main window is handed out
 * separately.
 */
#include "check/InertPlatform.h"

#include <QImage>
#include <QSize>

namespace zepa {

namespace {

// Being noreturn, it lets the functions below that promise a value end without a return statement.
// The word passed in becomes the exception's text and tells which part was reached.
[[noreturn]] void refuse(const char* what) {
    throw CheckEffect(what);
}

// Even the question isProgram throws, so that no rule carries on with an invented answer.
class InertShell : public Shell {
public:
    bool open(const QString&, const QString&, const QString&) override { refuse("shell open"); }
    bool isProgram(const QString&) const override { refuse("shell"); }
    bool run(const QString&, const QStringList&, const QString&) override { refuse("shell run"); }
};

// Nothing is ever started here, so questions about processes and windows have no true answer and
// throw like the actions do.
class InertProcesses : public Processes {
public:
    qint64 start(const QString&, const QString&, const QString&) override { refuse("start"); }
    ReadyState waitReady(qint64, int) override { refuse("wait"); }
    bool running(qint64) const override { refuse("processes"); }
    std::vector<qint64> programProcesses(qint64) const override { refuse("processes"); }
    std::optional<int> exitStatus(qint64) const override { refuse("processes"); }
    bool terminate(qint64) override { refuse("terminate"); }
    bool seesEveryWindow() const override { refuse("windows"); }
    bool canPlaceWindows() const override { refuse("windows"); }
    std::vector<TopLevelWindow> topLevelWindows() const override { refuse("windows"); }
    bool placeWindow(std::uint32_t, const QRect&) override { refuse("windows"); }
    bool bringToFront(std::uint32_t) override { refuse("windows"); }
};

class InertTransfers : public Transfers {
public:
    // Throws before either callback is used, so the caller hears of the refusal only through the
    // exception.
    void fetch(const QString&, const QString&, const QByteArray&, const Progress&,
               const Done&) override {
        refuse("fetch");
    }
    // May be called freely: fetch always throws, so there is never a transfer to stop.
    void abortAll() override {}
};

class InertScreen : public Screen {
public:
    // A default QSize is invalid, with both sides -1, rather than 0×0. Code that calculates with
    // it has to allow for that.
    QSize primarySize() const override { return {}; }
    QImage grab(const QRect&) override { refuse("screen"); }
};

class InertClipboard : public Clipboard {
public:
    void putImage(const QImage&) override { refuse("clipboard"); }
};

// No question gets a default answer; a rule that needs the teacher's reply ends the run.
class InertDialogs : public Dialogs {
public:
    bool askYesNo(const QString&) override { refuse("dialog"); }
    void message(const QString&) override { refuse("dialog"); }
    void error(const QString&) override { refuse("dialog"); }
    QStringList openFiles(const QString&, const QString&, const QString&) override {
        refuse("dialog");
    }
    SaveAnswer saveFile(const SaveRequest&) override { refuse("dialog"); }
};

class InertFeedback : public Feedback {
public:
    void beep() override { refuse("sound"); }
    void informationSound() override { refuse("sound"); }
    void hidePointer() override { refuse("pointer"); }
    void showPointer() override { refuse("pointer"); }
};

// Answers with the two paths it was given, so the result does not depend on the desktop of the
// machine that runs the check. The time is left empty.
class FixedDesktop : public Desktop {
public:
    FixedDesktop(QString folder, QString program)
        : folder_(std::move(folder)), program_(std::move(program)) {}
    QString desktopFolder() const override { return folder_; }
    QString nowText() const override { return {}; }
    QString programFile() const override { return program_; }

private:
    QString folder_, program_;
};

// Sizes, captions and buttons are accepted and forgotten, as start-up code may set them. Showing
// the chooser, building shape libraries and navigating would have a real effect and throw.
class UnseenWindow : public MainWindowPort {
public:
    void MATE(const QString&, const QString&) override {}
    void OWARI() override {}
    void closeMainWindow() override {}
    void processEvents() override {}
    void setOuterHeight(int) override {}
    void setOuterWidth(int) override {}
    void setCaption(const QString&) override {}
    void setButtonVisible(Button, bool) override {}
    void setButtonEnabled(Button, bool) override {}
    void setButtonHint(Button, const QString&) override {}
    void showChooser() override { refuse("chooser"); }
    void buildShapeLibraries(const QString&) override { refuse("shape libraries"); }
    void setCaptureSaveFolder(const QString&) override {}
    void navigate(const QString&) override { refuse("navigate"); }
    QString addressText() const override { return {}; }
    // Stays false even after closeMainWindow, since nothing records that call.
    bool closing() const override { return false; }
};

} // namespace

// Holds the parts by value, so they keep their addresses for as long as the InertPlatform lives.
// Only the desktop needs arguments.
struct InertPlatform::Parts {
    Parts(QString desktopFolder, QString programFile)
        : desktop(std::move(desktopFolder), std::move(programFile)) {}
    InertShell shell;
    InertProcesses processes;
    InertTransfers transfers;
    InertScreen screen;
    InertClipboard clipboard;
    InertDialogs dialogs;
    InertFeedback feedback;
    FixedDesktop desktop;
    UnseenWindow window;
};

// parts_ must be initialised before platform_, which reads from it. The order of the members in
// the class decides this, not the order of this list.
InertPlatform::InertPlatform(Files& files, AnsiCodec& ansi, QString desktopFolder,
                             QString programFile)
    : parts_(std::make_unique<Parts>(std::move(desktopFolder), std::move(programFile))),
      platform_(std::make_unique<Platform>(
          Platform{files, ansi, parts_->shell, parts_->processes, parts_->transfers, parts_->screen,
                   parts_->clipboard, parts_->dialogs, parts_->feedback, parts_->desktop})) {}

// Defined here because destroying the unique_ptr needs the full type of Parts, which the header
// only declares.
InertPlatform::~InertPlatform() = default;

// The reference is valid only as long as this InertPlatform.
MainWindowPort& InertPlatform::window() {
    return parts_->window;
}

} // namespace zepa
