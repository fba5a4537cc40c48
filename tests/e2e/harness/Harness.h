#pragma once

// The end-to-end harness: the real programs in a laid-out temporary folder, on a virtual
// display of their own, with a local HTTP server and a stub of the desktop's opener.

#include <QByteArray>
#include <QPoint>
#include <QProcess>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTcpServer>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <mutex>

namespace zepa::e2e {

// Where the build put `zepa` and `vuno`.
QString builtProgram(const QString& name);

// The folders of the system's fonts that can show Japanese, separated by blanks: what
// ProgramRun::startWithoutSystemQt hides to stand for a PC without a Japanese font.
QString japaneseFontFolders();

// Writes a file at a host path, its folders made first; true when every byte went.
bool put(const QString& path, const QByteArray& bytes);
// Copies a built program to a host path (its folders made first) and lets it run.
bool copyProgram(const QString& from, const QString& to);
// Lays out a classroom copy of ZEPA in the host folder `P` as a school does: `_zepa`, VUNO's
// stand-in, an 800 x 600 window on index.html saving into 作品 (plus `moreSettings`), VUNO's
// menu file and its new-work template. True when every file went.
bool layOutClassroomCopy(const QString& P, const QString& moreSettings = {});
// The process and every process below it, the process first.
QList<qint64> processTree(qint64 root);

// Serves window events (and the HTTP server) until `condition` holds or `timeoutMs` passes.
bool waitFor(const std::function<bool()>& condition, int timeoutMs);

// A desktop the programs under test run on: its X display (a bare X server's or a Wayland
// compositor's XWayland) and what a program of that session finds in its environment.
class Desktop {
public:
    virtual ~Desktop() = default;
    Desktop(const Desktop&) = delete;
    Desktop& operator=(const Desktop&) = delete;
    // The X display, ":N"; empty when the desktop did not come up.
    const QString& display() const { return display_; }
    bool ok() const { return !display_.isEmpty(); }
    // The compositor's socket in runtimeDir() ("wayland-0"); empty on a bare X server.
    const QString& waylandDisplay() const { return waylandDisplay_; }
    const QString& runtimeDir() const { return runtimeDir_; }
    // The session bus; empty where the desktop has none of its own.
    const QString& busAddress() const { return busAddress_; }
    // The X server's cookie file; empty where it asks for none.
    const QString& xauthority() const { return xauthority_; }
    // Why the desktop did not come up, for the test's failure.
    const QString& failure() const { return failure_; }
    // Gives `env` this session: DISPLAY, WAYLAND_DISPLAY, XDG_RUNTIME_DIR (where the session
    // has its own), DBUS_SESSION_BUS_ADDRESS, XAUTHORITY, XDG_SESSION_TYPE and
    // XDG_CURRENT_DESKTOP, and takes away what would lead a program to another desktop.
    void addTo(QProcessEnvironment& env) const;

protected:
    Desktop() = default;
    QString display_;
    QString waylandDisplay_;
    QString runtimeDir_;
    QString busAddress_;
    QString xauthority_;
    QString currentDesktop_;
    QString failure_;
};

// A virtual X display for the test's lifetime.
class Xvfb : public Desktop {
public:
    explicit Xvfb(const QString& screen = QStringLiteral("1280x1024x24"));
    ~Xvfb() override;
    // Ends the server now, as a session's end takes the display from its programs.
    void stop();

private:
    QProcess process_;
};

enum class SessionKind { X11, Mutter, Sway };
const char* sessionName(SessionKind kind);

// A Wayland session of its own for the test's lifetime, with its XWayland:
// - Mutter: GNOME's compositor, headless with one virtual monitor, as root, on a session bus
//   of its own (dbus-run-session), starting its own XWayland.
// - Sway: wlroots' compositor, headless with the pixman renderer, as an unprivileged user
//   (it refuses root), and beside it a session bus with the desktop portal, its wlroots
//   backend (Screenshot), the GTK backend (Access) and PipeWire.
// Everything it started is stopped by pid when it goes, and its private runtime folder is
// removed.
class WaylandSession : public Desktop {
public:
    WaylandSession(SessionKind kind, QSize size = QSize(1280, 1024));
    ~WaylandSession() override;
    SessionKind kind() const { return kind_; }
    // The compositor's process id.
    qint64 compositorPid() const { return compositorPid_; }
    // sway's answer to an IPC message (swaymsg's arguments, "-t get_tree"); empty under
    // mutter.
    QByteArray swaymsg(const QStringList& args) const;
    void stop();

private:
    void startMutter(QSize size);
    void startSway(QSize size);
    bool waitForX(int timeoutMs);
    SessionKind kind_;
    QTemporaryDir runtime_;
    QTemporaryDir compositorRuntime_;
    QProcess compositor_;
    QProcess bus_;
    qint64 compositorPid_ = 0;
    qint64 busChildPid_ = 0;
};

// A session of `kind`: Xvfb for X11, else a WaylandSession. `size` is the screen's.
std::unique_ptr<Desktop> startSession(SessionKind kind, QSize size = QSize(1280, 1024));

// A folder laid out as a school would copy ZEPA: material, VUNO's folder and the program.
class Layout {
public:
    Layout();
    QString host(const QString& relative = {}) const;
    // "Z:\..." form of a host path below the layout.
    QString win(const QString& relative = {}) const;
    void write(const QString& relative, const QByteArray& bytes) const;
    QByteArray read(const QString& relative) const;
    bool exists(const QString& relative) const;
    void mkdir(const QString& relative) const;

    // Copies the built zepa, or another program file, to `relative` (for example "P/zepa" or
    // "P/_教材.exe").
    QString program(const QString& relative, const QString& source = {}) const;
    // VUNO's folder in `base`: the stand-in as vuno.exe, the settings file (UTF-8 with its
    // byte-order mark), Vuno.ini and NEW.vnx.
    void vuno(const QString& base, const QString& settings,
              const QByteArray& vunoIni = "Hiragana") const;
    // A start page that reports its load to `beaconUrl` (empty: no report).
    void page(const QString& relative, const QString& beaconUrl, const QString& body = {}) const;

    // A folder that stands for the user's home (the desktop lies in it as "Desktop").
    QString home() const { return host(QStringLiteral("home")); }

private:
    QTemporaryDir dir_;
};

// A small HTTP/1.0 server on 127.0.0.1 that serves a folder and records every request.
class HttpServer {
public:
    explicit HttpServer(const QString& root = {});
    quint16 port() const { return server_.serverPort(); }
    QString url(const QString& path) const;
    QStringList requests() const;
    bool requested(const QString& path) const { return requests().contains(path); }

private:
    QTcpServer server_;
    QString root_;
    mutable std::mutex mutex_;
    QStringList requests_;
};

// A stub of the desktop's opener on PATH: records what it was asked to open.
class StubOpener {
public:
    StubOpener();
    QString binFolder() const { return dir_.path(); }
    QStringList opened() const;

private:
    QTemporaryDir dir_;
};

// One run of a program under the virtual display.
class ProgramRun {
public:
    ProgramRun(const Desktop& display, const Layout& layout, const StubOpener* opener = nullptr);
    ~ProgramRun();
    // ZEPA_DRIVES for the program ("\\server\share=/mnt/share"); none unless set.
    void setDrives(const QString& drives) { drives_ = drives; }
    // Starts `program` (host path) in the folder `workingFolder`.
    void start(const QString& program, const QString& workingFolder, const QStringList& args = {});
    // Starts it in a private mount namespace where `readOnlyFolder` is mounted read-only.
    void startReadOnly(const QString& program, const QString& workingFolder,
                       const QString& readOnlyFolder);
    // Starts it in a private mount namespace that stands for a PC without Qt: every system
    // Qt library and glvnd's libOpenGL read as empty, Qt's system folders and the `hidden`
    // folders (separated by blanks; a file among them reads as empty) are empty, and
    // `readOnlyFolder`, when given, is mounted read-only.
    void startWithoutSystemQt(const QString& program, const QString& hidden,
                              const QString& readOnlyFolder = {});
    bool waitForExit(int timeoutMs);
    bool running() const { return process_.state() != QProcess::NotRunning; }
    int exitCode() const { return process_.exitCode(); }
    QByteArray output();
    qint64 pid() const { return process_.processId(); }
    // The lines of the output that are a Qt warning, critical or fatal message, an assertion
    // or "terminate called", minus the reviewed ignore list. Checked when the run ends: any
    // such line fails the test.
    QStringList unexpectedMessages();
    // A line the test itself provokes (the display taken away) is no finding in this run.
    void allowMessage(const QString& text) { allowed_ << text; }

private:
    QProcessEnvironment environment() const;
    QStringList allowed_;
    const Desktop& display_;
    const Layout& layout_;
    const StubOpener* opener_;
    QProcess process_;
    QByteArray output_;
    QString drives_;
};

// Windows on the display.
class Screen {
public:
    explicit Screen(const Desktop& desktop) : desktop_(desktop) {}
    // Ids of the visible windows whose title contains `text`.
    QList<quint32> windowsNamed(const QString& text) const;
    // Ids of the visible windows of the process `pid`, titled or not: a menu, a notice.
    QList<quint32> windowsOf(qint64 pid) const;
    // The window that has the keyboard; 0 when none has.
    quint32 focused() const;
    // Waits for a window whose title contains `text`; 0 when none came.
    quint32 waitForWindow(const QString& text, int timeoutMs) const;
    // Waits for a window whose title is exactly `title` (a question box); 0 when none came.
    quint32 waitForWindowTitled(const QString& title, int timeoutMs) const;
    QString title(quint32 window) const;
    QRect geometry(quint32 window) const;
    // Asks the window to close, as its close box would, and waits until it is gone. The
    // request is repeated every 3 s, like a second click on the box, until `timeoutMs` passes:
    // a program may take its time over its goodbye.
    bool closeWindow(quint32 window, int timeoutMs = 20000) const;
    // Sends the close box's request once; false when the display could not be reached.
    bool requestClose(quint32 window) const;
    // Where the pointer is on the screen; (-1, -1) when the display could not be reached.
    QPoint pointer() const;
    void click(int x, int y) const;
    // Moves the pointer there, as a hand on the mouse would, and returns once it is there.
    void move(int x, int y) const;
    // Gives `window` the keyboard and presses `key` ("Return") there.
    void pressKey(quint32 window, const QString& key) const;
    // Gives `window` the keyboard and types `text` there.
    void typeText(quint32 window, const QString& text) const;
    bool screenshot(const QString& path) const;
    // Runs xdotool on the display with `args`; its output.
    QByteArray xdotool(const QStringList& args) const;

private:
    const Desktop& desktop_;
};

} // namespace zepa::e2e
