// The launcher against a real X display, with and without a window manager: the stand-in
// VUNO (or another real program) is started, its window found, placed and raised.

#include "Harness.h"
#include "LauncherDesktop.h"
#include "OwnProcess.h"
#include "RealLauncher.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QThread>
#include <algorithm>
#include <csignal>
#include <gtest/gtest.h>

namespace zepa::e2e {
namespace {

const QString clickAgain = QStringLiteral("もう一度クリックしてください．　");

class LauncherOnDisplay : public ::testing::TestWithParam<WindowManager> {
protected:
    void SetUp() override {
        ASSERT_TRUE(desktop->ok()) << "no display or window manager";
        layout.vuno(QString(), QString());
        layout.write(QStringLiteral("教材/作品 その1.vnx"), "forward 10\r\n");
        log = layout.host(QStringLiteral("vuno.log"));
        qputenv("VUNO_TEST_LOG", log.toUtf8());
        qunsetenv("VUNO_TEST");
        qputenv("XDG_RUNTIME_DIR", layout.host(QStringLiteral("runtime")).toUtf8());
        l.state.VUNOEXE = layout.win(QStringLiteral("VUNO/vuno.exe"));
        l.state.ZEPAHOZON = layout.win(QStringLiteral("home")) + QLatin1Char('\\');
        l.state.XX = 700;
        l.state.YY = 500;
    }
    void TearDown() override {
        // Whatever a test left running was started by it: its ids are in the log.
        for (const QString& pid : logLines(log, QStringLiteral("pid")))
            signalOwn(pid.toLongLong(), SIGKILL, log);
        for (qint64 pid : extraPids)
            signalOwn(pid, SIGKILL, layout.host());
        desktop.reset();
        qunsetenv("VUNO_TEST");
        qunsetenv("VUNO_TEST_LOG");
    }
    QString project() const { return layout.win(QStringLiteral("教材/作品 その1.vnx")); }
    // The shown top-level window of a process.
    std::uint32_t windowOf(qint64 pid) const {
        for (const TopLevelWindow& w : l.processes.topLevelWindows())
            if (w.processId == pid && w.visible && w.owner == 0) return w.id;
        return 0;
    }
    qint64 onlyPid() const {
        const QStringList pids = logLines(log, QStringLiteral("pid"));
        return pids.size() == 1 ? pids.first().toLongLong() : 0;
    }
    // Starts the stand-in with the project and finds its one process and its shown window.
    void startStandIn(qint64& pid, std::uint32_t& placed) {
        l.openers.SHELLVUNOE(l.state.VUNOEXE, project());
        pid = onlyPid();
        ASSERT_NE(pid, 0);
        placed = windowOf(pid);
        ASSERT_NE(placed, 0U);
    }

    Layout layout;
    // Up before the launcher, whose window list connects to the display when it is built.
    std::unique_ptr<LauncherDesktop> desktop = std::make_unique<LauncherDesktop>(GetParam());
    RealLauncher l;
    QString log;
    std::vector<qint64> extraPids;
};

TEST_P(LauncherOnDisplay, StandInIsPlacedAtTheOuterRectangleWithItsProject) {
    qint64 pid = 0;
    std::uint32_t placed = 0;
    ASSERT_NO_FATAL_FAILURE(startStandIn(pid, placed));
    EXPECT_TRUE(desktop->waitPlaced(placed, QRect(0, 0, 700, 500)))
        << "outer rectangle "
        << "outer rectangle " << describe(desktop->outerGeometry(placed));
    // One argument, the project as a host path, and no working folder of its own.
    EXPECT_EQ(logLines(log, QStringLiteral("arg")),
              QStringList({layout.host(QStringLiteral("VUNO/vuno.exe")),
                           layout.host(QStringLiteral("教材/作品 その1.vnx"))}));
    EXPECT_EQ(logLines(log, QStringLiteral("cwd")), QStringList{QDir::currentPath()});
    EXPECT_EQ(l.window.notices, QStringList{QStringLiteral("はじめます・・・|作品 その1.vnx")});
    EXPECT_TRUE(l.fakes.dialogs.messages.isEmpty());
    EXPECT_EQ(l.state.AppFLG, 0);
}

TEST_P(LauncherOnDisplay, MaximisedAndMinimisedStandInsComeBackAtTheRectangle) {
    for (const char* start : {"maximized", "minimized"}) {
        SCOPED_TRACE(start);
        QFile::remove(log);
        qputenv("VUNO_TEST", start);
        qint64 pid = 0;
        std::uint32_t placed = 0;
        ASSERT_NO_FATAL_FAILURE(startStandIn(pid, placed));
        EXPECT_TRUE(desktop->waitPlaced(placed, QRect(0, 0, 700, 500)))
            << "outer rectangle " << describe(desktop->outerGeometry(placed))
            << (desktop->shown(placed) ? " shown" : " not shown");
        EXPECT_TRUE(l.fakes.dialogs.messages.isEmpty());
        signalOwn(pid, SIGKILL, log);
    }
}

TEST_P(LauncherOnDisplay, OfTwoWindowsOneIsPlaced) {
    qputenv("VUNO_TEST", "two");
    l.openers.SHELLVUNOE(l.state.VUNOEXE, project());
    const qint64 pid = onlyPid();
    ASSERT_NE(pid, 0);
    // Which one depends on which the window manager had taken on at the first poll; the
    // order among those listed is the unit tests' matter.
    std::vector<std::uint32_t> own;
    ASSERT_TRUE(waitFor(
        [&] {
            own.clear();
            for (const TopLevelWindow& w : l.processes.topLevelWindows())
                if (w.processId == pid && w.visible) own.push_back(w.id);
            return own.size() == 2;
        },
        5000));
    const QRect rect(0, 0, 700, 500);
    EXPECT_TRUE(waitFor(
        [&] {
            return std::count_if(own.begin(), own.end(), [&](std::uint32_t w) {
                       return desktop->outerGeometry(w) == rect;
                   }) == 1;
        },
        5000));
}

TEST_P(LauncherOnDisplay, NeverMappingStandInIsStartedThreeTimesThenOneMessage) {
    qputenv("VUNO_TEST", "never");
    l.openers.SHELLVUNOE(l.state.VUNOEXE, project());

    const QStringList pids = logLines(log, QStringLiteral("pid"));
    const QStringList starts = logLines(log, QStringLiteral("start"));
    ASSERT_EQ(pids.size(), 3);
    ASSERT_EQ(starts.size(), 3);
    // Each start follows the end of the one before, which came about ten seconds after it.
    for (int i = 0; i + 1 < starts.size(); ++i) {
        const double gap = double(starts[i + 1].toLongLong() - starts[i].toLongLong()) / 1e9;
        EXPECT_GT(gap, 10.0);
        EXPECT_LT(gap, 13.0);
    }
    ProcessHandles check;
    for (const QString& pid : pids)
        EXPECT_FALSE(check.running(pid.toLongLong())) << qPrintable(pid);
    EXPECT_EQ(l.fakes.dialogs.messages, QStringList{clickAgain});
    EXPECT_EQ(l.window.notices.size(), 3);
    EXPECT_EQ(l.state.AppFLG, 0);
}

TEST_P(LauncherOnDisplay, StandInThatEndsAtOnceIsTriedThreeTimes) {
    qputenv("VUNO_TEST", "exit");
    l.openers.SHELLVUNOE(l.state.VUNOEXE, project());
    const QStringList starts = logLines(log, QStringLiteral("start"));
    ASSERT_EQ(starts.size(), 3);
    // An ended program is not searched for ten seconds.
    EXPECT_LT(double(starts[2].toLongLong() - starts[0].toLongLong()) / 1e9, 5.0);
    EXPECT_EQ(l.fakes.dialogs.messages, QStringList{clickAgain});
    EXPECT_EQ(l.state.AppFLG, 0);
}

// Owner and visibility as X tells them: WM_TRANSIENT_FOR is the owner, a window that was
// never shown is not visible, a minimised one is.
TEST_P(LauncherOnDisplay, OwnerAndVisibilityOfRealWindows) {
    struct Case {
        const char* start;
        bool owned, visible;
    };
    for (const Case& c : {Case{"owned", true, true}, Case{"hidden", false, false},
                          Case{"minimized", false, true}, Case{"", false, true}}) {
        SCOPED_TRACE(c.start);
        QFile::remove(log);
        qputenv("VUNO_TEST", c.start);
        const qint64 pid = l.processes.start(l.state.VUNOEXE, project(), QString());
        ASSERT_NE(pid, 0);
        // The switches take effect before the window is created; give the hidden one the time
        // a shown one needs to be listed.
        std::vector<TopLevelWindow> own;
        const bool listed = waitFor(
            [&] {
                own.clear();
                for (const TopLevelWindow& w : l.processes.topLevelWindows())
                    if (w.processId == pid && (w.visible || !c.visible)) own.push_back(w);
                return !own.empty() && (c.visible || !own.front().visible);
            },
            c.visible ? 10000 : 3000);
        if (c.visible) {
            ASSERT_TRUE(listed);
            EXPECT_TRUE(own.front().visible);
            EXPECT_EQ(own.front().owner != 0, c.owned);
        } else {
            for (const TopLevelWindow& w : own)
                EXPECT_FALSE(w.visible);
        }
        EXPECT_TRUE(l.processes.terminate(pid));
    }
}

// ZEPA's end does not take the programs it started with it.
TEST_P(LauncherOnDisplay, StartedProgramOutlivesTheLauncher) {
    qint64 pid = 0;
    {
        PosixProcesses processes(l.fakes.files);
        pid = processes.start(l.state.VUNOEXE, project(), QString());
        ASSERT_NE(pid, 0);
    }
    ProcessHandles check;
    QThread::msleep(300);
    EXPECT_TRUE(check.running(pid));
}

// The launcher is the started program's parent: once it ends, it is collected while events
// are served, without waiting for the next start.
TEST_P(LauncherOnDisplay, AnEndedProgramLeavesNoZombie) {
    qputenv("VUNO_TEST", "exit");
    const qint64 pid = l.processes.start(l.state.VUNOEXE, QString(), QString());
    ASSERT_NE(pid, 0);
    EXPECT_TRUE(
        waitFor([&] { return !QFileInfo::exists(QStringLiteral("/proc/%1").arg(pid)); }, 5000))
        << "the ended program is still a zombie";
    EXPECT_EQ(l.processes.exitStatus(pid), 3);
}

TEST_P(LauncherOnDisplay, StandInThatIgnoresTermIsEndedAllTheSame) {
    qputenv("VUNO_TEST", "never,ignoreterm");
    const qint64 pid = l.processes.start(l.state.VUNOEXE, QString(), QString());
    ASSERT_NE(pid, 0);
    ASSERT_TRUE(waitFor([&] { return !logLines(log, QStringLiteral("cwd")).isEmpty(); }, 10000));
    EXPECT_TRUE(l.processes.terminate(pid));
    EXPECT_FALSE(l.processes.running(pid));
}

TEST_P(LauncherOnDisplay, WindowWithoutPidPropertyIsFoundThroughTheServer) {
    // xmessage sets no _NET_WM_PID.
    const qint64 pid = l.processes.start(QStringLiteral("Z:\\usr\\bin\\xmessage"),
                                         QStringLiteral("こんにちは"), QString());
    ASSERT_NE(pid, 0);
    extraPids.push_back(pid);
    std::uint32_t found = 0;
    ASSERT_TRUE(waitFor([&] { return (found = windowOf(pid)) != 0; }, 10000));
    EXPECT_FALSE(desktop->hasProperty(found, "_NET_WM_PID"));
    SetPositionSize(l.processes, l.fakes.dialogs, found, 0, 0, 300, 200);
    EXPECT_TRUE(desktop->waitPlaced(found, QRect(0, 0, 300, 200)));
    EXPECT_TRUE(l.processes.terminate(pid));
}

// Schools install a LOGO environment as a small script in VUNO's place; the stand-in lies
// beside it as "realvuno".
void wrapVuno(const Layout& layout, const QByteArray& body) {
    const QString exe = layout.host(QStringLiteral("VUNO/vuno.exe"));
    const QString real = layout.host(QStringLiteral("VUNO/realvuno"));
    QFile::remove(real);
    ASSERT_TRUE(QFile::rename(exe, real));
    layout.write(QStringLiteral("VUNO/vuno.exe"), "#!/bin/sh\nhere=\"$(dirname \"$0\")\"\n" + body);
    QFile::setPermissions(exe, QFile::permissions(real));
}

struct Wrapper {
    const char* name;
    QByteArray body;
};

const Wrapper wrappers[] = {
    {"without exec", "\"$here/realvuno\" \"$1\"\n"},
    {"in the background", "\"$here/realvuno\" \"$1\" &\n"},
};

// The window of the program the script starts is found and placed, once; ending the start
// ends the script and its program, leaving nothing behind.
TEST_P(LauncherOnDisplay, ProgramOfAWrapperScriptIsPlacedOnceAndEndedWithIt) {
    for (const Wrapper& wrapper : wrappers) {
        SCOPED_TRACE(wrapper.name);
        layout.vuno(QString(), QString());
        ASSERT_NO_FATAL_FAILURE(wrapVuno(layout, wrapper.body));
        QFile::remove(log);
        qint64 pid = 0;
        std::uint32_t placed = 0;
        ASSERT_NO_FATAL_FAILURE(startStandIn(pid, placed));
        EXPECT_TRUE(desktop->waitPlaced(placed, QRect(0, 0, 700, 500)))
            << "outer rectangle " << describe(desktop->outerGeometry(placed));
        EXPECT_EQ(logLines(log, QStringLiteral("start")).size(), 1);
        EXPECT_TRUE(l.fakes.dialogs.messages.isEmpty());
        signalOwn(pid, SIGKILL, log);

        QFile::remove(log);
        qputenv("VUNO_TEST", "never");
        const qint64 script = l.processes.start(l.state.VUNOEXE, project(), QString());
        ASSERT_NE(script, 0);
        ASSERT_TRUE(
            waitFor([&] { return !logLines(log, QStringLiteral("cwd")).isEmpty(); }, 10000));
        const std::vector<qint64> before = processesNaming(layout.host(QStringLiteral("VUNO")));
        EXPECT_FALSE(before.empty());
        EXPECT_TRUE(l.processes.terminate(script));
        EXPECT_EQ(processesNaming(layout.host(QStringLiteral("VUNO"))), std::vector<qint64>{});
        qunsetenv("VUNO_TEST");
    }
}

// A single-instance program hands the work to its running copy and ends well: the second
// click starts nothing more and asks nothing.
TEST_P(LauncherOnDisplay, SingleInstanceProgramsSecondClickBringsNoMessage) {
    ASSERT_NO_FATAL_FAILURE(wrapVuno(layout, "if [ -e \"$here/running\" ]; then\n"
                                             "  echo \"$1\" >> \"$here/handed\"; exit 0\n"
                                             "fi\n"
                                             ": > \"$here/running\"\n"
                                             "exec \"$here/realvuno\" \"$1\"\n"));
    qint64 pid = 0;
    std::uint32_t placed = 0;
    ASSERT_NO_FATAL_FAILURE(startStandIn(pid, placed));
    QElapsedTimer clock;
    clock.start();
    l.openers.SHELLVUNOE(l.state.VUNOEXE, project());
    EXPECT_LT(clock.elapsed(), 3000);
    EXPECT_EQ(logLines(log, QStringLiteral("start")).size(), 1);
    EXPECT_EQ(layout.read(QStringLiteral("VUNO/handed")),
              layout.host(QStringLiteral("教材/作品 その1.vnx")).toUtf8() + '\n');
    EXPECT_TRUE(l.fakes.dialogs.messages.isEmpty());
    EXPECT_EQ(l.window.notices.size(), 2);
    EXPECT_EQ(l.state.AppFLG, 0);
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, LauncherOnDisplay,
                         ::testing::Values(WindowManager::None, WindowManager::Openbox),
                         windowManagerName);

} // namespace
} // namespace zepa::e2e

namespace zepa::e2e {
namespace {

// A Wayland session, as a GNOME desktop announces it, over an X display with a window manager.
class LauncherInWaylandSession : public LauncherOnDisplay {
protected:
    void SetUp() override {
        LauncherOnDisplay::SetUp();
        qputenv("XDG_SESSION_TYPE", "wayland");
        qputenv("WAYLAND_DISPLAY", "wayland-zepa-test");
    }
    void TearDown() override {
        qunsetenv("XDG_SESSION_TYPE");
        qunsetenv("WAYLAND_DISPLAY");
        LauncherOnDisplay::TearDown();
    }
};

// The program may have opened on the compositor, out of sight: it is neither ended nor
// started again. It was given the X11 choice of its toolkit.
TEST_P(LauncherInWaylandSession, ProgramWithoutAWindowFoundIsLeftRunningWithTheX11Choice) {
    qputenv("VUNO_TEST", "never");
    l.openers.SHELLVUNOE(l.state.VUNOEXE, project());
    const qint64 pid = onlyPid();
    ASSERT_NE(pid, 0);
    EXPECT_TRUE(ProcessHandles().running(pid));
    EXPECT_TRUE(l.fakes.dialogs.messages.isEmpty());
    EXPECT_EQ(l.state.AppFLG, 0);
    QFile environ(QStringLiteral("/proc/%1/environ").arg(pid));
    ASSERT_TRUE(environ.open(QIODevice::ReadOnly));
    const QList<QByteArray> variables = environ.readAll().split('\0');
    for (const char* expected : {"GDK_BACKEND=x11", "QT_QPA_PLATFORM=xcb", "SDL_VIDEODRIVER=x11"})
        EXPECT_TRUE(variables.contains(expected)) << expected;
    EXPECT_FALSE(std::any_of(variables.begin(), variables.end(),
                             [](const QByteArray& v) { return v.startsWith("WAYLAND_DISPLAY="); }));
}

INSTANTIATE_TEST_SUITE_P(ManagingWindowManager, LauncherInWaylandSession,
                         ::testing::Values(WindowManager::Openbox), windowManagerName);

} // namespace
} // namespace zepa::e2e
