/*
 * Replaces the desktop-facing services of the program with in-memory recorders, so tests can run
 * its logic without starting programs, opening dialogs or touching the screen. Calls leave their
 * arguments or a count in public members, and answers come from fixed values or from members a
 * test sets beforehand. TestPlatform owns one set of these fakes beside real file access and a
 * real codec, and hands them out through platform(). RecordingWindow does the same for the main
 * window and is created separately. Callbacks kept here run only when a test invokes them or the
 * logic reaches the matching call.
 */
#pragma once

#include "kernel/MainWindowPort.h"
#include "platform/Platform.h"
#include "platform/posix/IconvCodec.h"
#include "platform/posix/PosixFiles.h"

#include <QImage>
#include <QStringList>
#include <functional>
#include <map>
#include <vector>

namespace zepa::testing {

class FakeShell : public Shell {
public:
    bool open(const QString& target, const QString& parameters, const QString& folder) override {
        opened.push_back({target, parameters, folder});
        return true;
    }
    // Exact, case-sensitive match against the list; with the list left empty the answer is false
    // for every target.
    bool isProgram(const QString& target) const override { return programs.contains(target); }
    bool run(const QString& program, const QStringList& arguments, const QString& folder) override {
        runs.push_back({program, arguments, folder});
        return true;
    }
    struct Call {
        QString target, parameters, folder;
    };
    struct Run {
        QString program;
        QStringList arguments;
        QString folder;
    };
    std::vector<Call> opened;
    std::vector<Run> runs;
    QStringList programs; ///< what isProgram() answers true for
};

class FakeProcesses : public Processes {
public:
    // Program and argument are joined into one entry, so "a" started with "b" is recorded as
    // "a|b". The third parameter is dropped, and the result is 0 whatever was asked.
    qint64 start(const QString& program, const QString& argument, const QString&) override {
        started << program + QLatin1Char('|') + argument;
        return 0;
    }
    // Answers at once without waiting, so the logic under test takes its failure path.
    ReadyState waitReady(qint64, int) override { return ReadyState::Failed; }
    bool running(qint64) const override { return false; }
    std::vector<qint64> programProcesses(qint64) const override { return {}; }
    std::optional<int> exitStatus(qint64) const override { return std::nullopt; }
    bool terminate(qint64) override { return false; }
    bool seesEveryWindow() const override { return true; }
    bool canPlaceWindows() const override { return false; }
    std::vector<TopLevelWindow> topLevelWindows() const override { return {}; }
    bool placeWindow(std::uint32_t, const QRect&) override { return false; }
    bool bringToFront(std::uint32_t) override { return false; }
    QStringList started;
};

// Records each fetch; a test settles it through its `done`.
class FakeTransfers : public Transfers {
public:
    // Nothing is transferred and the progress callback is not kept. The completion callback is
    // stored by value, so a test can call it after this returns.
    void fetch(const QString& address, const QString& file, const QByteArray& userAgent,
               const Progress&, const Done& done) override {
        fetches.push_back({address, file, userAgent, done});
    }
    // Drops the pending fetches without calling their callbacks. A test whose callback may lead
    // back here or to another fetch should call a copy of it, since clearing or growing the vector
    // destroys the stored one.
    void abortAll() override {
        ++aborts;
        fetches.clear();
    }
    struct Fetch {
        QString address, file;
        QByteArray userAgent;
        Done done;
    };
    std::vector<Fetch> fetches;
    int aborts = 0;
};

class FakeScreen : public Screen {
public:
    QSize primarySize() const override { return picture.size(); }
    QImage grab(const QRect& rect) override { return picture.copy(rect); }
    // The constructor leaves the pixels uninitialised, so a test that compares colours has to fill
    // the picture first.
    QImage picture{QSize(64, 48), QImage::Format_RGB32};
};

class FakeClipboard : public Clipboard {
public:
    void putImage(const QImage& image) override { last = image; }
    QImage last;
};

class FakeDialogs : public Dialogs {
public:
    bool askYesNo(const QString& text) override {
        questions << text;
        // The question is already in the list when the callback runs, so the callback can count or
        // inspect it.
        return onQuestion ? onQuestion(text) : answerYes;
    }
    void message(const QString& text) override { messages << text; }
    void error(const QString& text) override { errors << text; }
    QStringList openFiles(const QString& title, const QString& filter,
                          const QString& folder) override {
        // Folders accumulate over calls, while title and filter hold only the latest call's
        // values.
        openFolders << folder;
        openTitle = title;
        openFilter = filter;
        return filesToOpen;
    }
    // Answers with the name as typed: no extension is added.
    SaveAnswer saveFile(const SaveRequest& request) override {
        saveRequests.push_back(request);
        // An empty name yields a default-constructed answer; the request has been recorded by then
        // either way.
        if (saveAs.isEmpty()) return {};
        return {saveAs, saveFilterIndex};
    }
    bool answerYes = true;
    // Answers in place of answerYes, for a test that acts while the question is open.
    std::function<bool(const QString&)> onQuestion;
    std::vector<SaveRequest> saveRequests;
    QStringList questions, messages, errors, openFolders, filesToOpen;
    QString saveAs;
    QString openTitle, openFilter;
    int saveFilterIndex = 1;
};

class FakeFeedback : public Feedback {
public:
    void beep() override { ++beeps; }
    void informationSound() override { ++informationSounds; }
    void hidePointer() override {
        // Calls nest: two hides and one show leave the count at -1, still hidden, while the
        // separate totals read 2 and 1.
        --pointerCount;
        ++hides;
    }
    void showPointer() override {
        ++pointerCount;
        ++shows;
    }
    int beeps = 0, informationSounds = 0;
    int pointerCount = 0; // 0: visible, below 0: hidden
    int hides = 0, shows = 0;
};

class FakeDesktop : public Desktop {
public:
    QString desktopFolder() const override { return desktop; }
    QString nowText() const override { return now; }
    QString programFile() const override { return program; }
    QString desktop;
    QString now = QStringLiteral("2026/12/15 9:05:07");
    QString program;
};

// The real files and code page with fakes for everything that would reach the desktop.
class TestPlatform {
public:
    TestPlatform();
    Platform& platform() { return platform_; }

    PosixFiles files;
    IconvCodec ansi;
    FakeShell shell;
    FakeProcesses processes;
    FakeTransfers transfers;
    FakeScreen screen;
    FakeClipboard clipboard;
    FakeDialogs dialogs;
    FakeFeedback feedback;
    FakeDesktop desktop;

private:
    // Declared after the fakes, so it is constructed once they exist and destroyed before them.
    Platform platform_;
};

// Records what the logic asked of the main window.
class RecordingWindow : public MainWindowPort {
public:
    void MATE(const QString& line1, const QString& line2) override {
        notices << line1 + QLatin1Char('|') + line2;
    }
    void OWARI() override { ++owari; }
    void closeMainWindow() override { ++closes; }
    void processEvents() override { ++eventRounds; }
    void setOuterHeight(int h) override { height = h; }
    void setOuterWidth(int w) override { width = w; }
    void setCaption(const QString& c) override { caption = c; }
    void setButtonVisible(Button b, bool v) override { visible[b] = v; }
    void setButtonEnabled(Button b, bool e) override { enabled[b] = e; }
    void setButtonHint(Button b, const QString& h) override { hints[b] = h; }
    void showChooser() override {
        ++choosers;
        if (onChooser) onChooser();
    }
    void buildShapeLibraries(const QString& folder) override { shapeBuilds << folder; }
    void setCaptureSaveFolder(const QString& folder) override { captureFolder = folder; }
    // Only records the request; addressText() keeps returning what the test put into address.
    void navigate(const QString& address) override { navigations << address; }
    QString addressText() const override { return address; }
    bool closing() const override { return isClosing; }
    void offerCancel(const std::function<void()>& cancel) override { cancelOffer = cancel; }
    void withdrawCancel() override {
        // Destroys the stored function, so a test whose cancel action can lead here should invoke
        // a copy.
        cancelOffer = nullptr;
        ++cancelsWithdrawn;
    }

    QStringList notices, shapeBuilds, navigations;
    int owari = 0, closes = 0, eventRounds = 0, choosers = 0;
    // -1 means no size has been set yet.
    int height = -1, width = -1;
    QString caption, captureFolder, address;
    bool isClosing = false;
    // A button without an entry was never set. Reading with [] inserts false, so use find() or
    // count() to tell the two apart.
    std::map<Button, bool> visible, enabled;
    std::map<Button, QString> hints;
    std::function<void()> onChooser;
    std::function<void()> cancelOffer; ///< the pupil's way to stop the fetches, while offered
    int cancelsWithdrawn = 0;
};

} // namespace zepa::testing
