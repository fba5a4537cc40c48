/*
 * Starts desktops for the end-to-end tests, lays out folders with the built programs in them, runs
 * a program there, and looks at its windows from outside. A Desktop (Xvfb or WaylandSession) keeps
 * the addresses of its displays and bus, and addTo() hands them to ProgramRun and Screen, so that
 * both reach the same session. An empty display_ is the sign that a desktop did not start. Layout
 * gives the run its home, runtime folder and material, while HttpServer and StubOpener record what
 * the program asks of the outside. Nearly all waiting goes through waitFor(), which keeps the Qt
 * event loop turning in between.
 */
#include "Harness.h"

#include "OwnProcess.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMultiMap>
#include <QRandomGenerator>
#include <QRect>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QThread>
#include <QUrl>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>

#ifndef ZEPA_BIN_DIR
#error "ZEPA_BIN_DIR must name the folder of the built programs"
#endif

namespace zepa::e2e {

// The folder is fixed when the tests are built, and whether the program exists there is not
// checked here.
QString builtProgram(const QString& name) {
    return QStringLiteral(ZEPA_BIN_DIR) + QLatin1Char('/') + name;
}

// Asks fontconfig for the files of its Japanese fonts and reduces them to their folders. A line
// such as "/usr/share/fonts/a/x.ttc: " gives "/usr/share/fonts/a". The folders are joined with
// blanks, the form in which startWithoutSystemQt() takes its `hidden` list. Without fc-list or
// without such a font the result is empty.
QString japaneseFontFolders() {
    QProcess list;
    list.start(QStringLiteral("fc-list"), {QStringLiteral(":lang=ja"), QStringLiteral("file")});
    list.waitForFinished(30000);
    QStringList folders;
    for (const QString& line : QString::fromLocal8Bit(list.readAll()).split(u'\n')) {
        const QString file = line.section(u':', 0, 0).trimmed();
        if (!file.isEmpty()) folders << QFileInfo(file).path();
    }
    folders.removeDuplicates();
    return folders.join(u' ');
}

// The process and every process below it.
QList<qint64> processTree(qint64 root) {
    // One pass over /proc notes each process under its parent, and the tree is read from that
    // afterwards. It is a snapshot: a process that ends between the listing and the reading of its
    // file is left out, and one started later is missed.
    QMultiMap<qint64, qint64> children;
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        if (!number) continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly)) continue;
        // The parent is the second field after the command's closing parenthesis.
        const QByteArray text = stat.readAll();
        // The command may itself hold blanks and parentheses, so the search is for the last ')'.
        // The 2 skips it and the blank after it: "12 (a b) S 7 ..." leaves "S 7 ...", where
        // fields[1] is the parent 7.
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1) children.insert(fields[1].toLongLong(), pid);
    }
    QList<qint64> tree{root};
    // The list grows while it is walked: each process appends its children, which are visited in
    // their turn, until none are added. The index and the size read anew each round are needed, as
    // appending may move the elements and would invalidate iterators. Parents come before their
    // children.
    for (int i = 0; i < tree.size(); ++i)
        tree << children.values(tree[i]);
    return tree;
}

// The condition is tested before the clock, so it runs at least once and a state already reached
// costs no wait. It is also not interrupted: one that blocks for long makes the whole wait longer
// than `timeoutMs`.
bool waitFor(const std::function<bool()>& condition, int timeoutMs) {
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > timeoutMs) return false;
        // Sockets and processes of this thread make progress only while events are handled.
        // Without this call a QProcess::state() read in a condition would stay at its old value,
        // and a server living in this thread would not answer the program that is being waited
        // for.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(20);
    }
    return true;
}

// --- Desktop ----------------------------------------------------------------------------

void Desktop::addTo(QProcessEnvironment& env) const {
    env.insert(QStringLiteral("DISPLAY"), display_);
    // The environment usually starts as a copy of the tester's own. An address that this desktop
    // lacks must therefore be taken out, not just left unset, or the program would reach the
    // tester's own Wayland display or session bus.
    const auto setOrRemove = [&env](const QString& name, const QString& value) {
        if (value.isEmpty())
            env.remove(name);
        else
            env.insert(name, value);
    };
    setOrRemove(QStringLiteral("WAYLAND_DISPLAY"), waylandDisplay_);
    setOrRemove(QStringLiteral("XAUTHORITY"), xauthority_);
    setOrRemove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), busAddress_);
    setOrRemove(QStringLiteral("XDG_CURRENT_DESKTOP"), currentDesktop_);
    setOrRemove(QStringLiteral("XDG_SESSION_TYPE"),
                waylandDisplay_.isEmpty() ? QString() : QStringLiteral("wayland"));
    // Unlike the others this one is not removed when empty: ProgramRun::environment() has by then
    // set the layout's runtime folder, which stays in force under a desktop that has none of its
    // own.
    if (!runtimeDir_.isEmpty()) env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeDir_);
}

// --- Xvfb -------------------------------------------------------------------------------

bool put(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// QFile::copy() does not overwrite, so this returns false when `to` already exists;
// Layout::program() removes the old file first, this function does not. The execute rights are
// added to those the copy already has.
bool copyProgram(const QString& from, const QString& to) {
    QDir().mkpath(QFileInfo(to).path());
    return QFile::copy(from, to) &&
           QFile::setPermissions(to, QFile::permissions(to) | QFile::ExeOwner | QFile::ExeUser);
}

// The steps are chained, so the first one that fails ends the work and the files made until then
// stay. `moreSettings` is appended as it is after the fixed settings. The settings file starts
// with the three bytes of the UTF-8 byte order mark, which is why the text is joined as bytes and
// not as a QString.
bool layOutClassroomCopy(const QString& P, const QString& moreSettings) {
    const QString settings =
        QString::fromUtf8("<TATE>600</TATE><YOKO>800</YOKO><OPEN1>index.html</OPEN1>"
                          "<NAME>作品</NAME>") +
        moreSettings;
    return copyProgram(builtProgram(QStringLiteral("zepa")), P + QStringLiteral("/_zepa")) &&
           copyProgram(builtProgram(QStringLiteral("vuno")),
                       P + QStringLiteral("/VUNO/vuno.exe")) &&
           put(P + QString::fromUtf8("/VUNO/ZEPAの設定.txt"), "\xEF\xBB\xBF" + settings.toUtf8()) &&
           put(P + QStringLiteral("/VUNO/Vuno.ini"), "Hiragana") &&
           put(P + QStringLiteral("/VUNO/NEW.vnx"), "; new work\r\n");
}

// Tries up to 20 display numbers and sets display_ only once a server of ours runs and takes
// connections. A caller must look at that before using the desktop, as the constructor reports
// nothing else.
Xvfb::Xvfb(const QString& screen) {
    // A display number of our own, away from the low numbers that other servers on this
    // machine reuse at once: a server that is going away removes its socket by name, and
    // would take a newcomer's socket of the same number with it. Without -noreset the server
    // starts over when its last client leaves, and our own readiness probe is such a client.
    const auto connects = [](const QString& display) {
        // xcb_connect() returns an object even when it fails, so the error has to be asked for,
        // and the object has to be released in both cases.
        xcb_connection_t* connection = xcb_connect(display.toLatin1().constData(), nullptr);
        const bool ok = !xcb_connection_has_error(connection);
        xcb_disconnect(connection);
        return ok;
    };
    for (int attempt = 0; attempt < 20 && display_.isEmpty(); ++attempt) {
        // bounded(700) gives 0 to 699, so the number lies between 200 and 899.
        const int number = 200 + int(QRandomGenerator::global()->bounded(700));
        // The lock file only sorts out numbers visibly in use. Another server may still take the
        // number before ours does; Xvfb then ends by itself, and the next round draws a new
        // number.
        if (QFileInfo::exists(QStringLiteral("/tmp/.X%1-lock").arg(number))) continue;
        const QString display = QStringLiteral(":%1").arg(number);
        process_.start(QStringLiteral("Xvfb"),
                       {display, QStringLiteral("-screen"), QStringLiteral("0"), screen,
                        QStringLiteral("-nolisten"), QStringLiteral("tcp"),
                        QStringLiteral("-noreset")});
        // An Xvfb that cannot even be started will not start under another number, so there is no
        // further attempt.
        if (!process_.waitForStarted(10000)) return;
        // The wait also ends when the server has died, so that a lost number does not cost the
        // full 15 seconds. For that reason `ready` alone proves nothing, and the state is read
        // again below.
        const bool ready = waitFor(
            [&] { return process_.state() == QProcess::NotRunning || connects(display); }, 15000);
        if (ready && process_.state() != QProcess::NotRunning)
            display_ = display;
        else if (process_.state() != QProcess::NotRunning) {
            // A server that runs but took no connection in time must be gone before the next
            // round, because a QProcess cannot be started again while it is running.
            process_.kill();
            process_.waitForFinished(2000);
        }
    }
}

Xvfb::~Xvfb() {
    stop();
}

// The polite request comes first, because an X server that ends on SIGTERM removes its socket and
// lock file, which a killed one leaves behind. A second call finds the process not running and
// does nothing.
void Xvfb::stop() {
    if (process_.state() != QProcess::NotRunning) {
        process_.terminate();
        if (!process_.waitForFinished(5000)) process_.kill();
        process_.waitForFinished(2000);
    }
}

// --- WaylandSession ---------------------------------------------------------------------

namespace {

// The first argument of the Xwayland child of `parent` (its display, ":N"); empty while
// there is none.
QString xwaylandDisplayOf(qint64 parent) {
    // Looks for a direct child only, by its parent's number and its name. A child that has been
    // forked but has not yet become Xwayland still bears its parent's name and is passed over; the
    // caller asks again until the display appears.
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool numeric = false;
        entry.toLongLong(&numeric);
        if (!numeric) continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
        if (!stat.open(QIODevice::ReadOnly)) continue;
        // "pid (comm) state ppid ...": the name may hold blanks, the last ')' ends it.
        const QByteArray line = stat.readAll();
        const qsizetype close = line.lastIndexOf(')');
        // After the name, rest[0] is the state and rest[1] the parent, so fewer than two fields
        // mean a line that cannot be used.
        const QList<QByteArray> rest = line.mid(close + 2).split(' ');
        if (rest.size() < 2 || rest[1].toLongLong() != parent) continue;
        if (!line.contains("(Xwayland)")) continue;
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(entry));
        if (!cmdline.open(QIODevice::ReadOnly)) continue;
        // The arguments in cmdline are separated by zero bytes and args[0] is the program itself.
        // The colon makes sure that an option is not taken for the display.
        const QList<QByteArray> args = cmdline.readAll().split('\0');
        if (args.size() > 1 && args[1].startsWith(':')) return QString::fromLatin1(args[1]);
    }
    return {};
}

// The processes whose XDG_RUNTIME_DIR is `folder`: those of one session.
QList<qint64> processesIn(const QString& folder) {
    // The zero byte that ends each entry of environ belongs to the mark: without it the folder
    // "/tmp/a" would also match the processes of "/tmp/ab".
    const QByteArray mark = "XDG_RUNTIME_DIR=" + folder.toLocal8Bit() + '\0';
    QList<qint64> found;
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool numeric = false;
        const qint64 pid = entry.toLongLong(&numeric);
        QFile environ(QStringLiteral("/proc/%1/environ").arg(entry));
        // The test program leaves itself out, since the caller ends every process in this list.
        if (numeric && pid != QCoreApplication::applicationPid() &&
            environ.open(QIODevice::ReadOnly) && environ.readAll().contains(mark))
            found << pid;
    }
    return found;
}

// Returns the whole file without the blanks at its ends, so a file of several lines keeps its
// inner line breaks; startSway() splits such a result. A file that is not there yet gives an empty
// string, which toLongLong() turns into 0, and the waits for a pid read that as "not yet".
QString readLine(const QString& file) {
    QFile in(file);
    return in.open(QIODevice::ReadOnly) ? QString::fromUtf8(in.readAll()).trimmed() : QString();
}

// Asks a process of the session in `runtimeFolder` to end, and kills it when it does not
// within `graceMs`.
void endProcess(qint64 pid, int graceMs, const QString& runtimeFolder) {
    // For processes that are not direct children of the test, such as mutter below
    // dbus-run-session, and for which there is no QProcess to wait on. The wait is a poll of
    // ended(), and a SIGKILL is sent without waiting for its effect.
    const OwnProcess process(pid, runtimeFolder);
    if (!process.signal(SIGTERM)) return;
    if (!waitFor([&] { return process.ended(); }, graceMs)) process.signal(SIGKILL);
}

// The counterpart for a direct child. The last wait lets QProcess notice the end after a kill;
// when the process has already ended it returns at once.
void endQProcess(QProcess& process, int graceMs) {
    if (process.state() == QProcess::NotRunning) return;
    process.terminate();
    if (!process.waitForFinished(graceMs)) process.kill();
    process.waitForFinished(2000);
}

// The unprivileged account sway runs under.
constexpr uid_t kNobody = 65534;
constexpr gid_t kNogroup = 65534;

} // namespace

const char* sessionName(SessionKind kind) {
    switch (kind) {
    case SessionKind::X11:
        return "x11";
    case SessionKind::Mutter:
        return "mutter";
    case SessionKind::Sway:
        return "sway";
    }
    return "?";
}

// The desktop is returned whether or not it came up, so the caller has to check it. For X11 the
// size becomes Xvfb's screen argument with a depth of 24 bits, such as "800x600x24".
std::unique_ptr<Desktop> startSession(SessionKind kind, QSize size) {
    if (kind == SessionKind::X11)
        return std::make_unique<Xvfb>(
            QStringLiteral("%1x%2x24").arg(size.width()).arg(size.height()));
    return std::make_unique<WaylandSession>(kind, size);
}

// Both start functions leave display_ empty when they fail, and this constructor relies on that:
// it then collects the output of the processes and stops whatever is already running. A later step
// that fails must clear display_ again, or the half-started session would pass for a working one.
WaylandSession::WaylandSession(SessionKind kind, QSize size) : kind_(kind) {
    runtime_.setAutoRemove(true);
    QFile::setPermissions(runtime_.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // An XWayland keeps its socket in the shared folder, which must be open to all, as the
    // X servers of the machine leave it; mutter refuses to start its XWayland otherwise.
    QDir().mkpath(QStringLiteral("/tmp/.X11-unix"));
    ::chmod("/tmp/.X11-unix", 01777);
    compositor_.setProcessChannelMode(QProcess::MergedChannels);
    bus_.setProcessChannelMode(QProcess::MergedChannels);
    if (kind == SessionKind::Mutter)
        startMutter(size);
    else
        startSway(size);
    if (display_.isEmpty()) {
        // The reason found by the start function stays at the front, followed by what the
        // compositor and the bus printed. Merged channels, set before the start, bring their error
        // streams in here as well.
        failure_ += QStringLiteral("\n--- compositor:\n") +
                    QString::fromLocal8Bit(compositor_.readAll()) +
                    QStringLiteral("\n--- session bus:\n") + QString::fromLocal8Bit(bus_.readAll());
        stop();
    }
}

WaylandSession::~WaylandSession() {
    stop();
}

void WaylandSession::startMutter(QSize size) {
    runtimeDir_ = runtime_.path();
    currentDesktop_ = QStringLiteral("GNOME");
    // The tester's displays and bus are taken out, so that mutter opens its own instead of finding
    // those of the desktop the tests are started from.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name :
         {"DISPLAY", "WAYLAND_DISPLAY", "XAUTHORITY", "DBUS_SESSION_BUS_ADDRESS"})
        env.remove(QString::fromLatin1(name));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeDir_);
    env.insert(QStringLiteral("XDG_CURRENT_DESKTOP"), currentDesktop_);
    env.insert(QStringLiteral("XDG_SESSION_TYPE"), QStringLiteral("wayland"));
    compositor_.setProcessEnvironment(env);
    compositor_.setWorkingDirectory(runtimeDir_);
    // The shell tells its bus and becomes mutter, so that mutter's pid is known and a
    // SIGTERM lets it take its XWayland and its lock files away.
    compositor_.start(
        QStringLiteral("dbus-run-session"),
        {QStringLiteral("--"), QStringLiteral("/bin/sh"), QStringLiteral("-c"),
         QStringLiteral("printf '%s\\n' \"$DBUS_SESSION_BUS_ADDRESS\" > \"$XDG_RUNTIME_DIR/bus\" "
                        "&& echo $$ > \"$XDG_RUNTIME_DIR/pid\" && exec mutter --wayland "
                        "--headless --virtual-monitor \"$1\""),
         QStringLiteral("sh"), QStringLiteral("%1x%2").arg(size.width()).arg(size.height())});
    // This tells only that dbus-run-session runs. Whether the shell, the bus and mutter came up
    // shows in the files and the child process that are waited for next.
    if (!compositor_.waitForStarted(10000)) {
        failure_ = QStringLiteral("dbus-run-session could not start");
        return;
    }
    const bool started = waitFor(
        [&] {
            // A compositor that has ended will not bring up a display, so the wait stops at once;
            // the check after it tells this case from success.
            if (compositor_.state() == QProcess::NotRunning) return true;
            compositorPid_ = readLine(runtimeDir_ + QStringLiteral("/pid")).toLongLong();
            // The shell writes its own pid, and exec keeps it, so the number is mutter's and also
            // that of the parent of its Xwayland. Until the file is filled it reads as 0.
            if (compositorPid_ == 0) return false;
            display_ = xwaylandDisplayOf(compositorPid_);
            return !display_.isEmpty();
        },
        30000);
    if (!started || compositor_.state() == QProcess::NotRunning || display_.isEmpty()) {
        failure_ = QStringLiteral("mutter did not start its XWayland");
        display_.clear();
        return;
    }
    // The shell writes this file before the one with its pid, so it is complete once the pid has
    // been read.
    busAddress_ = readLine(runtimeDir_ + QStringLiteral("/bus"));
    // The names of the cookie file and of the socket are chosen by mutter and have to be searched
    // for. Sockets are listed only with QDir::System, and the cookie file begins with a dot, hence
    // QDir::Hidden. The lock file beside the socket shares its prefix and is left out.
    for (const QString& name :
         QDir(runtimeDir_).entryList(QDir::Files | QDir::System | QDir::Hidden)) {
        if (name.startsWith(QLatin1String(".mutter-Xwaylandauth.")))
            xauthority_ = runtimeDir_ + QLatin1Char('/') + name;
        if (name.startsWith(QLatin1String("wayland-")) && !name.endsWith(QLatin1String(".lock")))
            waylandDisplay_ = name;
    }
    // This must come after the search above, because waitForX() needs the cookie file in
    // xauthority_ to have root let in.
    if (!waitForX(30000)) {
        failure_ = QStringLiteral("mutter's XWayland %1 took no connection").arg(display_);
        display_.clear();
    }
}

void WaylandSession::startSway(QSize size) {
    // sway refuses root: it runs as nobody, in a runtime folder of its own; the programs under
    // test and the portals run as root, in the session's, where a link leads to its socket.
    runtimeDir_ = runtime_.path();
    currentDesktop_ = QStringLiteral("sway");
    compositorRuntime_.setAutoRemove(true);
    const QString own = compositorRuntime_.path();
    // Giving a folder away needs root, so this session starts only when the tests run as root.
    // Without it sway could not create its sockets there.
    if (::chown(own.toLocal8Bit().constData(), kNobody, kNogroup) != 0) {
        failure_ = QStringLiteral("the runtime folder cannot be given to nobody");
        return;
    }
    const QString config = own + QStringLiteral("/config");
    const QString tell = own + QStringLiteral("/tell");
    {
        // The script that sway runs tells the displays it gives its clients: its own socket
        // and its XWayland's, which it starts at once. That XWayland takes only its own
        // user's programs; the script, one of them, lets root in too, as the programs under
        // test run as root.
        QFile script(tell);
        // Both files are closed, and with that fully written, when this block ends, which is
        // before sway is started and reads them.
        QFile file(config);
        if (!script.open(QIODevice::WriteOnly) || !file.open(QIODevice::WriteOnly)) return;
        // The displays are written to another name and then renamed, so that the test never reads
        // a file with only one of the two lines. The loop gives xhost up to 100 tries with 0.1
        // seconds between them, about 10 seconds, and the displays are told even if none
        // succeeded.
        script.write("for i in $(seq 100); do xhost +si:localuser:root >/dev/null 2>&1 && break; "
                     "sleep 0.1; done\n"
                     "printf '%s\\n%s\\n' \"$WAYLAND_DISPLAY\" \"$DISPLAY\" > "
                     "\"$XDG_RUNTIME_DIR/displays.part\"\n"
                     "mv \"$XDG_RUNTIME_DIR/displays.part\" \"$XDG_RUNTIME_DIR/displays\"\n");
        file.write(QStringLiteral("xwayland force\n"
                                  "output HEADLESS-1 resolution %1x%2 position 0 0\n"
                                  "exec /bin/sh %3\n")
                       .arg(size.width())
                       .arg(size.height())
                       .arg(tell)
                       .toUtf8());
    }
    // This environment starts empty and not as a copy of the system's, so root's home, runtime
    // folder and displays do not reach a process that runs under another account.
    QProcessEnvironment env;
    env.insert(QStringLiteral("PATH"), QStringLiteral("/usr/local/bin:/usr/bin:/bin"));
    env.insert(QStringLiteral("HOME"), own);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), own);
    // The headless backend needs no screen and pixman draws without a GPU; the third setting lets
    // wlroots start although there are no input devices.
    env.insert(QStringLiteral("WLR_BACKENDS"), QStringLiteral("headless"));
    env.insert(QStringLiteral("WLR_RENDERER"), QStringLiteral("pixman"));
    env.insert(QStringLiteral("WLR_LIBINPUT_NO_DEVICES"), QStringLiteral("1"));
    compositor_.setProcessEnvironment(env);
    compositor_.setWorkingDirectory(own);
    // setpriv changes the account and then becomes sway in the same process. That is why the pid
    // of compositor_ is sway's own and stop() can end sway through the QProcess. The groups are
    // cleared so that sway does not keep root's.
    compositor_.start(QStringLiteral("setpriv"),
                      {QStringLiteral("--reuid=%1").arg(kNobody),
                       QStringLiteral("--regid=%1").arg(kNogroup), QStringLiteral("--clear-groups"),
                       QStringLiteral("sway"), QStringLiteral("-c"), config});
    if (!compositor_.waitForStarted(10000)) {
        failure_ = QStringLiteral("setpriv could not start");
        return;
    }
    compositorPid_ = compositor_.processId();
    QStringList displays;
    waitFor(
        [&] {
            // A missing file gives an empty string, whose split is a list of one empty entry, so
            // the size stays 1. "wayland-1\n:1" gives the two entries that end the wait.
            displays = readLine(own + QStringLiteral("/displays")).split(u'\n');
            return compositor_.state() == QProcess::NotRunning || displays.size() == 2;
        },
        30000);
    // The result of the wait is not used, as these conditions also cover a timeout. An entry
    // without the leading colon means that sway gave its script no X display.
    if (compositor_.state() == QProcess::NotRunning || displays.size() != 2 ||
        !displays[1].startsWith(u':')) {
        failure_ = QStringLiteral("sway did not start");
        return;
    }
    waylandDisplay_ = displays[0];
    display_ = displays[1];
    // A Wayland client looks for its socket by name in its XDG_RUNTIME_DIR, so the link must bear
    // the very name that is passed on as WAYLAND_DISPLAY.
    QFile::link(own + QLatin1Char('/') + waylandDisplay_,
                runtimeDir_ + QLatin1Char('/') + waylandDisplay_);
    if (!waitForX(30000)) {
        failure_ = QStringLiteral("sway's XWayland %1 took no connection").arg(display_);
        display_.clear();
        return;
    }

    // The portal and its backends start on the bus's demand, in the bus's environment; the
    // shell tells its bus and becomes PipeWire, whose end ends the bus and with it them.
    QProcessEnvironment busEnv = QProcessEnvironment::systemEnvironment();
    busEnv.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    busEnv.remove(QStringLiteral("XAUTHORITY"));
    busEnv.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeDir_);
    busEnv.insert(QStringLiteral("WAYLAND_DISPLAY"), waylandDisplay_);
    busEnv.insert(QStringLiteral("DISPLAY"), display_);
    busEnv.insert(QStringLiteral("XDG_CURRENT_DESKTOP"), currentDesktop_);
    busEnv.insert(QStringLiteral("XDG_SESSION_TYPE"), QStringLiteral("wayland"));
    bus_.setProcessEnvironment(busEnv);
    bus_.setWorkingDirectory(runtimeDir_);
    bus_.start(QStringLiteral("dbus-run-session"),
               {QStringLiteral("--"), QStringLiteral("/bin/sh"), QStringLiteral("-c"),
                QStringLiteral("printf '%s\\n' \"$DBUS_SESSION_BUS_ADDRESS\" > "
                               "\"$XDG_RUNTIME_DIR/bus\" && echo $$ > \"$XDG_RUNTIME_DIR/bus-pid\" "
                               "&& exec pipewire")});
    if (!bus_.waitForStarted(10000)) {
        failure_ = QStringLiteral("dbus-run-session could not start");
        display_.clear();
        return;
    }
    waitFor(
        [&] {
            // As with mutter, the bus's address is written before the pid, so a pid other than 0
            // means that the address can be read below.
            busChildPid_ = readLine(runtimeDir_ + QStringLiteral("/bus-pid")).toLongLong();
            return bus_.state() == QProcess::NotRunning || busChildPid_ != 0;
        },
        10000);
    busAddress_ = readLine(runtimeDir_ + QStringLiteral("/bus"));
    // The portal is up once it offers the Screenshot interface: this starts it and its
    // backends, so that the first screenshot does not pay for them.
    const bool portal = waitFor(
        [&] {
            if (bus_.state() == QProcess::NotRunning) return true;
            QProcess ask;
            QProcessEnvironment askEnv = QProcessEnvironment::systemEnvironment();
            askEnv.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), busAddress_);
            ask.setProcessEnvironment(askEnv);
            // A call to a name nobody owns yet makes the bus start its service. dbus-send ends
            // with 0 only when it got a reply, so an error, for instance because no backend offers
            // the interface, leads to another try with a new process.
            ask.start(QStringLiteral("dbus-send"),
                      {QStringLiteral("--session"), QStringLiteral("--print-reply"),
                       QStringLiteral("--dest=org.freedesktop.portal.Desktop"),
                       QStringLiteral("/org/freedesktop/portal/desktop"),
                       QStringLiteral("org.freedesktop.DBus.Properties.Get"),
                       QStringLiteral("string:org.freedesktop.portal.Screenshot"),
                       QStringLiteral("string:version")});
            return ask.waitForFinished(30000) && ask.exitCode() == 0;
        },
        30000);
    if (!portal || bus_.state() == QProcess::NotRunning) {
        // Clearing the display is what makes the constructor treat the session as failed, though
        // sway itself is still running at this point; stop() then ends it.
        failure_ = QStringLiteral("the desktop portal offers no Screenshot under sway");
        display_.clear();
    }
}

QByteArray WaylandSession::swaymsg(const QStringList& args) const {
    if (kind_ != SessionKind::Sway) return {};
    // The socket's name holds numbers that differ from run to run, so it is found by pattern, and
    // with QDir::System because it is a socket. It lies in the folder given to sway as its runtime
    // folder, not in the session's. Outside sway, or before the socket exists, the answer is
    // empty.
    const QStringList sockets =
        QDir(compositorRuntime_.path())
            .entryList({QStringLiteral("sway-ipc.*.sock")}, QDir::System | QDir::Files);
    if (sockets.isEmpty()) return {};
    QProcess ask;
    ask.start(QStringLiteral("swaymsg"),
              QStringList{QStringLiteral("-s"),
                          compositorRuntime_.path() + QLatin1Char('/') + sockets.first()} +
                  args);
    ask.waitForFinished(10000);
    return ask.readAllStandardOutput();
}

// Returns true only when a plain client could connect and the compositor is still running. Inside
// the loop a dead compositor also gives true, just to end the wait, and the last condition turns
// that into false. Under sway xauthority_ is empty and the step with xhost is left out.
bool WaylandSession::waitForX(int timeoutMs) {
    // The programs under test run as root: mutter's XWayland lets them in without its cookie
    // once asked with it, as a desktop lets its own user's programs in, so that every X client
    // of the tests connects.
    return waitFor(
               [&] {
                   if (compositor_.state() == QProcess::NotRunning) return true;
                   if (!xauthority_.isEmpty()) {
                       QProcess xhost;
                       QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
                       env.insert(QStringLiteral("DISPLAY"), display_);
                       env.insert(QStringLiteral("XAUTHORITY"), xauthority_);
                       xhost.setProcessEnvironment(env);
                       xhost.start(QStringLiteral("xhost"), {QStringLiteral("+si:localuser:root")});
                       // The X server may not be listening yet, so a failed xhost is no final
                       // answer; the next round tries again.
                       if (!xhost.waitForFinished(10000) || xhost.exitCode() != 0) return false;
                   }
                   // This connection uses the test's own environment, without the session's
                   // cookie, and so tries exactly what the later X clients will do.
                   xcb_connection_t* connection =
                       xcb_connect(display_.toLatin1().constData(), nullptr);
                   const bool ok = !xcb_connection_has_error(connection);
                   xcb_disconnect(connection);
                   return ok;
               },
               timeoutMs) &&
           compositor_.state() != QProcess::NotRunning;
}

// Runs from the destructor and from a constructor that failed halfway, so each part has to cope
// with processes that were not started. The pids are set back to 0 once used, because the system
// may give the numbers to other processes later.
void WaylandSession::stop() {
    // The portals first, while their compositor is there to see them go; then the compositor,
    // which takes its XWayland with it.
    endProcess(busChildPid_, 5000, runtimeDir_);
    busChildPid_ = 0;
    endQProcess(bus_, 5000);
    // For mutter, compositor_ is dbus-run-session, so mutter is asked to end by its own pid first
    // and dbus-run-session follows. For sway, compositor_ is sway itself, and the next call is
    // enough.
    if (kind_ == SessionKind::Mutter) endProcess(compositorPid_, 10000, runtimeDir_);
    endQProcess(compositor_, 10000);
    compositorPid_ = 0;
    display_.clear();
    // What the bus started on a program's demand (the portals a program under test asked
    // for) ends with the bus, though not at once; the document portal's file system is in the
    // runtime folder.
    if (runtime_.isValid()) {
        // This sweep finds processes by their runtime folder and not by their parent, so it also
        // reaches those whose parent has already ended.
        const QList<qint64> left = processesIn(runtime_.path());
        for (qint64 pid : left)
            endProcess(pid, 5000, runtime_.path());
        // A file system still mounted here would keep the temporary folder from being removed.
        // With -z it is detached even while something uses it, and -q keeps fusermount3 quiet when
        // nothing is mounted.
        const QString documents = runtime_.path() + QStringLiteral("/doc");
        if (QFileInfo(documents).isDir())
            QProcess::execute(
                QStringLiteral("fusermount3"),
                {QStringLiteral("-u"), QStringLiteral("-q"), QStringLiteral("-z"), documents});
    }
}

// --- Layout -----------------------------------------------------------------------------

Layout::Layout() {
    mkdir(QStringLiteral("home/Desktop"));
    mkdir(QStringLiteral("runtime"));
    // Qt warns about a runtime folder that is open to others, and ProgramRun would count that line
    // as an unexpected message.
    QFile::setPermissions(host(QStringLiteral("runtime")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

QString Layout::host(const QString& relative) const {
    return relative.isEmpty() ? dir_.path() : dir_.path() + QLatin1Char('/') + relative;
}

// With the layout in /tmp/x, "a/b" becomes "Z:\tmp\x\a\b".
QString Layout::win(const QString& relative) const {
    QString path = QStringLiteral("Z:") + host(relative);
    path.replace(QLatin1Char('/'), QLatin1Char('\\'));
    return path;
}

// Replaces an earlier file and makes the folders on the way. A failure is not reported; it shows
// when the test reads the file or checks it with exists().
void Layout::write(const QString& relative, const QByteArray& bytes) const {
    QDir().mkpath(QFileInfo(host(relative)).path());
    QFile file(host(relative));
    if (file.open(QIODevice::WriteOnly)) file.write(bytes);
}

// A missing file and an empty one both give an empty result; exists() tells them apart.
QByteArray Layout::read(const QString& relative) const {
    QFile file(host(relative));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool Layout::exists(const QString& relative) const {
    return QFileInfo::exists(host(relative));
}

void Layout::mkdir(const QString& relative) const {
    QDir().mkpath(host(relative));
}

// Any earlier copy is removed first, as QFile::copy() would leave it in place and the test would
// run the old program. The path returned is where the copy belongs, whether or not the copying
// worked.
QString Layout::program(const QString& relative, const QString& source) const {
    const QString target = host(relative);
    QDir().mkpath(QFileInfo(target).path());
    QFile::remove(target);
    QFile::copy(source.isEmpty() ? builtProgram(QStringLiteral("zepa")) : source, target);
    QFile::setPermissions(target, QFile::permissions(target) | QFile::ExeOwner | QFile::ExeUser);
    return target;
}

// An empty `base` puts the folder directly into the layout. The program is replaced as in
// program(), so that a test can call this again with other settings.
void Layout::vuno(const QString& base, const QString& settings, const QByteArray& vunoIni) const {
    const QString folder = base.isEmpty() ? QStringLiteral("VUNO") : base + QStringLiteral("/VUNO");
    mkdir(folder);
    const QString exe = host(folder + QStringLiteral("/vuno.exe"));
    QFile::remove(exe);
    QFile::copy(builtProgram(QStringLiteral("vuno")), exe);
    QFile::setPermissions(exe, QFile::permissions(exe) | QFile::ExeOwner | QFile::ExeUser);
    write(folder + QStringLiteral("/ZEPAの設定.txt"), "\xEF\xBB\xBF" + settings.toUtf8());
    write(folder + QStringLiteral("/Vuno.ini"), vunoIni);
    write(folder + QStringLiteral("/NEW.vnx"), "; new work\r\n");
}

// Both values are filled in by one arg() call, so a "%2" within `relative` or `body` stays as it
// is; chained calls could replace it. The beacon is an image of one pixel: if its address is on an
// HttpServer, the request noted there shows that a browser has loaded the page.
void Layout::page(const QString& relative, const QString& beaconUrl, const QString& body) const {
    QString html =
        QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>page</title>"
                       "</head><body><h1>%1</h1>%2")
            .arg(relative, body);
    if (!beaconUrl.isEmpty())
        html += QStringLiteral("<img src=\"%1\" width=\"1\" height=\"1\">").arg(beaconUrl);
    html += QStringLiteral("</body></html>");
    write(relative, html.toUtf8());
}

// --- HttpServer -------------------------------------------------------------------------

HttpServer::HttpServer(const QString& root) : root_(root) {
    // Port 0 lets the system choose a free one, so several tests can run side by side. Binding to
    // the loopback address keeps the server off the network.
    server_.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] {
        // One signal may stand for several waiting connections, hence the loop.
        while (QTcpSocket* socket = server_.nextPendingConnection()) {
            // A request may arrive in pieces, so each connection collects its own bytes. The
            // shared pointer lives as long as the handler that holds it, which goes with the
            // socket.
            auto buffer = std::make_shared<QByteArray>();
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
                *buffer += socket->readAll();
                // Nothing is answered until the blank line that ends the headers has come; the
                // handler runs again with the next bytes.
                const qsizetype end = buffer->indexOf("\r\n\r\n");
                if (end < 0) return;
                // From "GET /a%20b?x=1 HTTP/1.1" the second word is taken, the query is cut off
                // and the escapes are decoded, which leaves "/a b". A malformed line without a
                // second word gives an empty path.
                const QList<QByteArray> words = buffer->left(buffer->indexOf("\r\n")).split(' ');
                const QString target = words.size() > 1 ? QString::fromUtf8(words[1]) : QString();
                const QString path = QUrl::fromPercentEncoding(target.section('?', 0, 0).toUtf8());
                {
                    // Noted before the file is looked for, so requests() also lists paths that get
                    // a 404. The lock lets another thread read the list meanwhile.
                    std::lock_guard lock(mutex_);
                    requests_ << path;
                }
                QByteArray body;
                QByteArray status = "200 OK";
                QFile file(root_ + path);
                // An empty root serves no files at all, and a path with ".." is refused so that it
                // cannot leave the root. Paths below /beacon/ get a 200 with an empty body even
                // without a file, since only the request matters there.
                if (!root_.isEmpty() && !path.contains(QLatin1String("..")) &&
                    QFileInfo(file).isFile() && file.open(QIODevice::ReadOnly))
                    body = file.readAll();
                else if (!path.startsWith(QLatin1String("/beacon/")))
                    status = "404 Not Found";
                // The length counts bytes and is taken from the body itself. no-store makes a
                // browser ask again when it shows the page a second time, so that the repeated
                // visit is noted too.
                socket->write("HTTP/1.0 " + status +
                              "\r\nContent-Length: " + QByteArray::number(body.size()) +
                              "\r\nCache-Control: no-store\r\nConnection: close\r\n\r\n" + body);
                // The socket closes only after the bytes written have been sent; its disconnected
                // signal then deletes it.
                socket->disconnectFromHost();
            });
        }
    });
}

QString HttpServer::url(const QString& path) const {
    return QStringLiteral("http://127.0.0.1:%1%2").arg(port()).arg(path);
}

QStringList HttpServer::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

// --- StubOpener -------------------------------------------------------------------------

StubOpener::StubOpener() {
    // The script bears the name of the system's own opener and is found before it, because
    // ProgramRun puts this stub's folder at the front of PATH. Each call appends one line with its
    // arguments, joined by blanks, to a log beside the script, and nothing is opened.
    const QString script = dir_.path() + QStringLiteral("/xdg-open");
    QFile file(script);
    if (file.open(QIODevice::WriteOnly))
        file.write("#!/bin/sh\nprintf '%s\\n' \"$*\" >> \"$(dirname \"$0\")/opened.log\"\n");
    // Closing writes out the buffer, and Linux refuses to execute a file that is still open for
    // writing.
    file.close();
    QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

QStringList StubOpener::opened() const {
    QFile file(dir_.path() + QStringLiteral("/opened.log"));
    // The log is made by the first call, so a missing file means that nothing was opened.
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// --- Run --------------------------------------------------------------------------------

ProgramRun::ProgramRun(const Desktop& display, const Layout& layout, const StubOpener* opener)
    : display_(display), layout_(layout), opener_(opener) {
    // Qt's messages go to the error stream; merged, output() holds them along with the program's
    // own text, and unexpectedMessages() has one stream to search.
    process_.setProcessChannelMode(QProcess::MergedChannels);
}

// Every run is checked for warnings here, even when the test did not ask. The program is ended
// first, so that what it prints while closing is part of the check.
ProgramRun::~ProgramRun() {
    if (process_.state() != QProcess::NotRunning) {
        process_.terminate();
        if (!process_.waitForFinished(5000)) process_.kill();
        process_.waitForFinished(2000);
    }
    const QStringList unexpected = unexpectedMessages();
    if (!unexpected.isEmpty())
        ADD_FAILURE() << "the program printed:\n" << unexpected.join(u'\n').toStdString();
}

QStringList ProgramRun::unexpectedMessages() {
    // Reviewed lines that say nothing about the program. Chromium under Xvfb has no GPU and
    // complains in its own format ("[pid:tid:...:ERROR:gl_...]"), which never matches `bad`;
    // should the same complaints come through Qt's handler, as a warning about the GPU, GL or
    // video acceleration, they are just as harmless. Nothing else is: a new line here needs a
    // reason.
    static const QRegularExpression harmless(
        QStringLiteral("^(warning|critical) [\\w.]+: .*(GPU|gpu_|GLES|OpenGL|EGL|GLX|libva)"));
    static const QRegularExpression bad(
        QStringLiteral("^(warning|critical|fatal) |ASSERT|terminate called"));
    // A line is reported when `bad` matches and neither `harmless` nor a text in allowed_ does.
    // "warning default: no file" is reported, "warning qt.qpa.gl: no OpenGL" is not. A fatal
    // message cannot be harmless by that pattern. The whole output is searched on each call, so a
    // line already reported appears again.
    QStringList unexpected;
    for (const QString& line : QString::fromUtf8(output()).split(u'\n'))
        if (bad.match(line).hasMatch() && !harmless.match(line).hasMatch() &&
            std::ranges::none_of(allowed_,
                                 [&line](const QString& text) { return line.contains(text); }))
            unexpected << line;
    return unexpected;
}

QProcessEnvironment ProgramRun::environment() const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // A value from the tester's shell must not reach the program; only the drives this run was
    // given count.
    env.remove(QStringLiteral("ZEPA_DRIVES"));
    if (!drives_.isEmpty()) env.insert(QStringLiteral("ZEPA_DRIVES"), drives_);
    // Stays in force under the Wayland sessions too, where the program then goes through XWayland,
    // so that xdotool can find and drive its windows.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    // Every Qt message starts with its type and category, for unexpectedMessages().
    env.insert(QStringLiteral("QT_MESSAGE_PATTERN"),
               QStringLiteral("%{type} %{category}: %{message}"));
    // The XDG folders are set along with HOME because inherited ones would take precedence over
    // it, and the program would then read and write the tester's own settings.
    env.insert(QStringLiteral("HOME"), layout_.home());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), layout_.home() + QStringLiteral("/.config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), layout_.home() + QStringLiteral("/.local/share"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), layout_.home() + QStringLiteral("/.cache"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), layout_.host(QStringLiteral("runtime")));
    // This comes after the runtime folder is set, since a session with a folder of its own has to
    // replace the layout's: its sockets are there.
    display_.addTo(env);
    if (opener_)
        env.insert(QStringLiteral("PATH"),
                   opener_->binFolder() + QLatin1Char(':') + env.value(QStringLiteral("PATH")));
    return env;
}

// A program that cannot be started is not reported here; the process then simply is not running,
// which waitForExit() takes for an exit.
void ProgramRun::start(const QString& program, const QString& workingFolder,
                       const QStringList& args) {
    process_.setProcessEnvironment(environment());
    process_.setWorkingDirectory(workingFolder);
    process_.start(program, args);
    process_.waitForStarted(10000);
}

void ProgramRun::startReadOnly(const QString& program, const QString& workingFolder,
                               const QString& readOnlyFolder) {
    // Makes the folder read-only for this program alone. unshare gives it a mount namespace of its
    // own, the folder is bound onto itself and that mount is made read-only; this needs root. The
    // `cd` comes after the mounts, as a working folder entered earlier would still lead to the
    // writable one. Each stage replaces the one before by exec, so process_ is the program itself
    // and signals reach it.
    process_.setProcessEnvironment(environment());
    process_.start(QStringLiteral("unshare"),
                   {QStringLiteral("--mount"), QStringLiteral("--propagation"),
                    QStringLiteral("private"), QStringLiteral("/bin/sh"), QStringLiteral("-c"),
                    QStringLiteral("mount --bind \"$1\" \"$1\" && mount -o remount,bind,ro \"$1\" "
                                   "&& cd \"$2\" && exec \"$3\""),
                    QStringLiteral("sh"), readOnlyFolder, workingFolder, program});
    process_.waitForStarted(10000);
}

// Hides the system's Qt within a private mount namespace, so the program has to bring its own.
// `hidden` lists further files or folders with blanks between them, which is why the script leaves
// $1 unquoted. Folders are covered by an empty read-only file system. Because of `set -e` a mount
// that fails ends the script, and the program does not run with the system's Qt still visible. An
// empty `readOnlyFolder` skips that step.
void ProgramRun::startWithoutSystemQt(const QString& program, const QString& hidden,
                                      const QString& readOnlyFolder) {
    // A file of a library is masked with /dev/null, its links follow; the program runs in
    // its own folder. The bundle brings glvnd's dispatcher, which many desktops lack.
    static const char* const script = R"sh(set -e
for f in /usr/lib/*/libQt6*.so* /usr/lib/*/libOpenGL.so*; do
    [ -L "$f" ] || [ ! -e "$f" ] || mount --bind /dev/null "$f"
done
for d in /usr/lib/qt6 /usr/share/qt6 /usr/lib/*/qt6 $1; do
    if [ -d "$d" ]; then mount -t tmpfs -o ro,size=4k zepa-mask "$d"
    elif [ -e "$d" ]; then mount --bind /dev/null "$(readlink -f "$d")"; fi
done
if [ -n "$2" ]; then mount --bind "$2" "$2"; mount -o remount,bind,ro "$2"; fi
cd "$(dirname "$3")"
exec "$3"
)sh";
    const QString folder = QFileInfo(program).path();
    start(QStringLiteral("unshare"), folder,
          {QStringLiteral("--mount"), QStringLiteral("--propagation"), QStringLiteral("private"),
           QStringLiteral("/bin/sh"), QStringLiteral("-c"), QString::fromLatin1(script),
           QStringLiteral("sh"), hidden, readOnlyFolder, program});
}

// Polls through waitFor() instead of QProcess::waitForFinished(), so that an HttpServer in this
// thread can still answer a program that is about to end.
bool ProgramRun::waitForExit(int timeoutMs) {
    return waitFor([this] { return process_.state() == QProcess::NotRunning; }, timeoutMs);
}

QByteArray ProgramRun::output() {
    // Reading empties the buffer of the QProcess, so what came is kept in output_. Other code must
    // ask here and not read process_ itself, or that text would be missing from the check for
    // warnings.
    output_ += process_.readAll();
    return output_;
}

// --- Screen -----------------------------------------------------------------------------

QByteArray Screen::xdotool(const QStringList& args) const {
    // Each call is a process of its own in the desktop's environment. A call that fails or takes
    // longer than 10 seconds is not reported; its output is usually empty, which the callers read
    // as no window or 0.
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    desktop_.addTo(env);
    process.setProcessEnvironment(env);
    process.start(QStringLiteral("xdotool"), args);
    process.waitForFinished(10000);
    return process.readAllStandardOutput();
}

QList<quint32> Screen::windowsNamed(const QString& text) const {
    QList<quint32> found;
    // The pattern "." finds the visible windows that have any name, and the titles are then
    // compared here. In this way `text` is taken literally, whereas xdotool would read it as a
    // regular expression. An empty `text` gives all of these windows, which closeWindow() uses.
    const QList<QByteArray> ids =
        xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                 QStringLiteral("--name"), QStringLiteral(".")})
            .split('\n');
    for (const QByteArray& id : ids) {
        bool ok = false;
        const quint32 window = id.trimmed().toUInt(&ok);
        if (ok && title(window).contains(text)) found << window;
    }
    return found;
}

QList<quint32> Screen::windowsOf(qint64 pid) const {
    QList<quint32> found;
    for (const QByteArray& id : xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                         QStringLiteral("--pid"), QString::number(pid)})
                                    .split('\n')) {
        bool ok = false;
        const quint32 window = id.trimmed().toUInt(&ok);
        // The output ends with a line break, so the last piece of the split is empty and fails to
        // convert; only real numbers are kept.
        if (ok) found << window;
    }
    return found;
}

quint32 Screen::focused() const {
    return xdotool({QStringLiteral("getwindowfocus")}).trimmed().toUInt();
}

// Takes the first window whose title contains `text`, and gives 0 when none appears in time.
// waitForWindowTitled() is the one to use when a longer title could match as well.
quint32 Screen::waitForWindow(const QString& text, int timeoutMs) const {
    quint32 window = 0;
    waitFor(
        [&] {
            const QList<quint32> found = windowsNamed(text);
            window = found.isEmpty() ? 0 : found.first();
            return window != 0;
        },
        timeoutMs);
    return window;
}

quint32 Screen::waitForWindowTitled(const QString& title, int timeoutMs) const {
    quint32 window = 0;
    waitFor(
        [&] {
            // windowsNamed() also gives titles that merely contain the text, so each is compared
            // in full. If several windows bear the title, the last one listed is returned.
            for (quint32 id : windowsNamed(title))
                if (this->title(id) == title) window = id;
            return window != 0;
        },
        timeoutMs);
    return window;
}

QString Screen::title(quint32 window) const {
    return QString::fromUtf8(
        xdotool({QStringLiteral("getwindowname"), QString::number(window)}).trimmed());
}

QRect Screen::geometry(quint32 window) const {
    const QByteArray out = xdotool(
        {QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), QString::number(window)});
    // With --shell xdotool prints lines such as "WIDTH=800", which are gathered by name. A name
    // that is missing counts as 0, so a window that is gone gives an empty rectangle.
    QMap<QByteArray, int> values;
    for (const QByteArray& line : out.split('\n')) {
        const qsizetype eq = line.indexOf('=');
        if (eq > 0) values[line.left(eq)] = line.mid(eq + 1).toInt();
    }
    return QRect(values.value("X"), values.value("Y"), values.value("WIDTH"),
                 values.value("HEIGHT"));
}

bool Screen::closeWindow(quint32 window, int timeoutMs) const {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < timeoutMs) {
        // The request is repeated about every 3 seconds, since a window may not act on the first
        // one, for instance while it is still starting. The window counts as closed once it is no
        // longer among the visible windows with a name. A display that cannot be reached ends the
        // attempt at once.
        if (!requestClose(window)) return false;
        if (waitFor([&] { return !windowsNamed(QString()).contains(window); }, 3000)) return true;
    }
    return false;
}

// Sends the message a window manager sends when the user closes a window, so the program can go
// through its normal closing; none has to be running for this. True means only that the message
// was sent; closeWindow() checks the effect.
bool Screen::requestClose(quint32 window) const {
    xcb_connection_t* connection = xcb_connect(desktop_.display().toLatin1().constData(), nullptr);
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return false;
    }
    const auto atom = [connection](const char* name) {
        // The reply is allocated by xcb and belongs to the caller, so it is freed here. The 0 in
        // the request has the server create the atom if it does not exist yet.
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
            connection, xcb_intern_atom(connection, 0, uint16_t(strlen(name)), name), nullptr);
        const xcb_atom_t value = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        free(reply);
        return value;
    };
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    // The format says that the data is made of 32-bit values, which is why data32 is filled below.
    event.format = 32;
    event.window = window;
    event.type = atom("WM_PROTOCOLS");
    event.data.data32[0] = atom("WM_DELETE_WINDOW");
    event.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(connection, 0, window, XCB_EVENT_MASK_NO_EVENT,
                   reinterpret_cast<const char*>(&event));
    // A round trip before hanging up: a busy server that sees the connection closed before it
    // has read the request drops the request with the connection.
    free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    xcb_disconnect(connection);
    return true;
}

QPoint Screen::pointer() const {
    xcb_connection_t* connection = xcb_connect(desktop_.display().toLatin1().constData(), nullptr);
    // This value is returned when the position cannot be read. It equals no place on the screen,
    // so move() then goes on to xdotool.
    QPoint at(-1, -1);
    if (!xcb_connection_has_error(connection)) {
        const xcb_screen_t* root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
        xcb_query_pointer_reply_t* reply =
            xcb_query_pointer_reply(connection, xcb_query_pointer(connection, root->root), nullptr);
        if (reply) at = QPoint(reply->root_x, reply->root_y);
        free(reply);
    }
    xcb_disconnect(connection);
    return at;
}

void Screen::click(int x, int y) const {
    // xdotool has waited for the pointer to arrive before the button is pressed by a second
    // process, so the click lands on the new place.
    move(x, y);
    xdotool({QStringLiteral("click"), QStringLiteral("1")});
}

void Screen::move(int x, int y) const {
    // xdotool's "--sync" waits for the pointer to leave the place it is at, which a move onto
    // that very place never does: it would give up only after 15 s, and a click chained to it
    // would be lost with the process. The pointer already there has nothing to do.
    if (pointer() == QPoint(x, y)) return;
    xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(x),
             QString::number(y)});
}

void Screen::pressKey(quint32 window, const QString& key) const {
    // Keys go to whatever window has the focus, so the focus is set first and waited for.
    xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), QString::number(window)});
    xdotool({QStringLiteral("key"), QStringLiteral("--clearmodifiers"), key});
}

void Screen::typeText(quint32 window, const QString& text) const {
    xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), QString::number(window)});
    // The 20 milliseconds between the keys give the program time to take them in.
    xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), text});
}

bool Screen::screenshot(const QString& path) const {
    // `import` of ImageMagick reads the root window, that is, the whole screen. Only its exit code
    // 0 counts; a missing program or a crash gives a negative value and so false.
    return QProcess::execute(QStringLiteral("import"),
                             {QStringLiteral("-display"), desktop_.display(),
                              QStringLiteral("-window"), QStringLiteral("root"), path}) == 0;
}

} // namespace zepa::e2e
