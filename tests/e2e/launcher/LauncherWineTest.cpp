// The real VUNO is a Windows program: ZEPA's launcher starts a tiny Win32 window program
// through wine as VUNO\vuno.exe and places its window, with and without a window manager.

#include "Harness.h"
#include "LauncherDesktop.h"
#include "RealLauncher.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#ifndef TINY_WINDOW_EXE
#error "TINY_WINDOW_EXE must name the built Win32 test program"
#endif

namespace zepa::e2e {
namespace {

class LauncherUnderWine : public ::testing::TestWithParam<WindowManager> {
protected:
    static void SetUpTestSuite() {
        prefix = new QTemporaryDir();
        qputenv("WINEPREFIX", prefix->path().toUtf8());
        // No installer prompts for .NET or Gecko in a new prefix.
        qputenv("WINEDLLOVERRIDES", "mscoree,mshtml=");
        qputenv("WINEDEBUG", "-all");
    }
    static void TearDownTestSuite() {
        delete prefix;
        prefix = nullptr;
    }
    static bool wineTool(const QString& tool, const QStringList& arguments, int timeoutMs) {
        QProcess process;
        process.setProcessChannelMode(QProcess::ForwardedChannels);
        process.start(tool, arguments);
        return process.waitForFinished(timeoutMs) && process.exitStatus() == QProcess::NormalExit;
    }

    void SetUp() override {
        ASSERT_TRUE(desktop->ok()) << "no display or window manager";
        qputenv("XDG_RUNTIME_DIR", layout.host(QStringLiteral("runtime")).toUtf8());
        if (!prefixReady) {
            // A new prefix takes its time once; that time is not part of the start measured.
            QElapsedTimer clock;
            clock.start();
            ASSERT_TRUE(wineTool(QStringLiteral("wineboot"), {QStringLiteral("--init")}, 180000));
            ASSERT_TRUE(wineTool(QStringLiteral("wineserver"), {QStringLiteral("-w")}, 180000));
            std::printf("wine prefix created in %.1f s\n", double(clock.elapsed()) / 1000);
            prefixReady = true;
        }
        // Copied as from a DVD: a Windows program without an execute bit.
        layout.mkdir(QStringLiteral("VUNO"));
        ASSERT_TRUE(QFile::copy(QStringLiteral(TINY_WINDOW_EXE),
                                layout.host(QStringLiteral("VUNO/vuno.exe"))));
        QFile::setPermissions(layout.host(QStringLiteral("VUNO/vuno.exe")),
                              QFile::ReadOwner | QFile::WriteOwner);
        layout.write(QStringLiteral("教材/さくひん 1.vnx"), "forward 10\r\n");
        l.state.VUNOEXE = layout.win(QStringLiteral("VUNO/vuno.exe"));
        l.state.XX = 640;
        l.state.YY = 480;
    }
    void TearDown() override {
        // Every wine process of the test's own prefix, and its server.
        wineTool(QStringLiteral("wineserver"), {QStringLiteral("-k")}, 30000);
        desktop.reset();
    }

    static inline QTemporaryDir* prefix = nullptr;
    static inline bool prefixReady = false;
    Layout layout;
    // Up before the launcher, whose window list connects to the display when it is built.
    std::unique_ptr<LauncherDesktop> desktop = std::make_unique<LauncherDesktop>(GetParam());
    RealLauncher l;
};

TEST_P(LauncherUnderWine, WindowsVunoGetsItsProjectAndIsPlaced) {
    const QString project = layout.win(QStringLiteral("教材/さくひん 1.vnx"));
    QElapsedTimer clock;
    clock.start();
    l.openers.SHELLVUNOE(l.state.VUNOEXE, project);
    std::printf("started and placed under wine in %.1f s\n", double(clock.elapsed()) / 1000);

    EXPECT_TRUE(l.fakes.dialogs.messages.isEmpty());
    // A Windows program gets the Windows path unchanged.
    EXPECT_EQ(QString::fromUtf8(layout.read(QStringLiteral("VUNO/argument.txt"))), project);
    Screen screen(desktop->xvfb());
    const QList<quint32> windows = screen.windowsNamed(QStringLiteral("VUNO win32"));
    ASSERT_EQ(windows.size(), 1);
    EXPECT_TRUE(desktop->waitPlaced(windows.first(), QRect(0, 0, 640, 480)))
        << "outer rectangle " << describe(desktop->outerGeometry(windows.first()));
}

// Wine's first start in a prefix can take longer than the ten seconds of the window search:
// a Windows program is given up to a minute to show its first window.
TEST_P(LauncherUnderWine, SlowWindowsProgramIsWaitedForBeyondTenSeconds) {
    qputenv("TINY_WINDOW_DELAY_MS", "11000");
    l.openers.SHELLVUNOE(l.state.VUNOEXE, layout.win(QStringLiteral("教材/さくひん 1.vnx")));
    qunsetenv("TINY_WINDOW_DELAY_MS");
    EXPECT_TRUE(l.fakes.dialogs.messages.isEmpty());
    EXPECT_EQ(l.window.notices.size(), 1);
    Screen screen(desktop->xvfb());
    const QList<quint32> windows = screen.windowsNamed(QStringLiteral("VUNO win32"));
    ASSERT_EQ(windows.size(), 1);
    EXPECT_TRUE(desktop->waitPlaced(windows.first(), QRect(0, 0, 640, 480)));
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, LauncherUnderWine,
                         ::testing::Values(WindowManager::None, WindowManager::Openbox),
                         windowManagerName);

} // namespace
} // namespace zepa::e2e
