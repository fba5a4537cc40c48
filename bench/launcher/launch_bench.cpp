// How long the launcher itself takes to start VUNO and place its window: from the call of
// SHELLVUNOE to the stand-in's window being configured at the requested rectangle, minus the
// stand-in's own time from the start of its process to the mapping of its window (both from
// its log; the start is the kernel's, before Qt's libraries are loaded, to 10 ms).
// Averaged over 20 starts, with and without a window manager.

#include "Harness.h"
#include "LauncherDesktop.h"
#include "OwnProcess.h"
#include "RealLauncher.h"

#include <QCoreApplication>
#include <QFile>
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <numeric>

using namespace zepa;
using namespace zepa::e2e;

namespace {

constexpr int runs = 20;

qint64 monotonicNs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}

struct Sample {
    double overheadMs, launchMs, mapMs, placeMs;
};

void fail(const char* why) {
    std::fprintf(stderr, "a start was not measured: %s\n", why);
}

// One start: empty when the window was not placed.
std::optional<Sample> measure(LauncherDesktop& desktop, RealLauncher& launcher,
                              const QString& project, const QString& log) {
    QFile::remove(log);
    const qint64 called = monotonicNs();
    launcher.openers.SHELLVUNOE(launcher.state.VUNOEXE, project);
    const QStringList pids = logLines(log, QStringLiteral("pid"));
    if (pids.size() != 1) {
        fail("the stand-in did not start once");
        return std::nullopt;
    }
    const qint64 pid = pids.first().toLongLong();
    std::uint32_t window = 0;
    for (const TopLevelWindow& w : launcher.processes.topLevelWindows())
        if (w.processId == pid && w.visible) window = w.id;
    const QRect rect(0, 0, launcher.state.XX, launcher.state.YY);
    const bool placed = window && desktop.waitPlaced(window, rect);
    const qint64 started = logLines(log, QStringLiteral("exec")).value(0).toLongLong();
    const qint64 mapped =
        logLines(log, QStringLiteral("map")).value(0).section(' ', 0, 0).toLongLong();
    // The placement is the first configure that gives the window its final size; the
    // stand-in may log it a little after the display shows it.
    const QSize size = desktop.clientSize(window);
    qint64 placedAt = 0;
    waitFor(
        [&] {
            for (const QString& line : logLines(log, QStringLiteral("configure"))) {
                const QStringList f = line.split(' ');
                if (f.size() == 6 && f[1].toUInt() == window &&
                    QSize(f[4].toInt(), f[5].toInt()) == size) {
                    placedAt = f[0].toLongLong();
                    return true;
                }
            }
            return false;
        },
        2000);
    signalOwn(pid, SIGKILL, log);
    if (!placed || !started || !mapped || !placedAt) {
        fail(!placed ? "not placed" : "no start, map or placement in the log");
        return std::nullopt;
    }
    Sample s;
    s.launchMs = double(started - called) / 1e6;
    s.mapMs = double(mapped - started) / 1e6;
    s.placeMs = double(placedAt - mapped) / 1e6;
    s.overheadMs = double(placedAt - called - (mapped - started)) / 1e6;
    return s;
}

void report(const char* name, std::vector<Sample> samples) {
    if (samples.empty()) {
        std::printf("%-18s no start was placed\n", name);
        return;
    }
    const auto mean = [&](double Sample::*field) {
        return std::accumulate(samples.begin(), samples.end(), 0.0,
                               [&](double sum, const Sample& s) { return sum + s.*field; }) /
               double(samples.size());
    };
    std::vector<double> overheads;
    for (const Sample& s : samples)
        overheads.push_back(s.overheadMs);
    std::sort(overheads.begin(), overheads.end());
    std::printf("%-18s %2zu starts  overhead mean %6.1f ms  median %6.1f  min %6.1f  max %6.1f"
                "   (to the stand-in's process %5.1f, its own map %6.1f, map to placed %5.1f)\n",
                name, samples.size(), mean(&Sample::overheadMs), overheads[overheads.size() / 2],
                overheads.front(), overheads.back(), mean(&Sample::launchMs), mean(&Sample::mapMs),
                mean(&Sample::placeMs));
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    std::printf("SHELLVUNOE to the stand-in's window placed, minus the stand-in's own time to "
                "map, %d starts each (target: at most 150 ms)\n",
                runs);
    for (const WindowManager manager : {WindowManager::None, WindowManager::Openbox}) {
        const char* name = manager == WindowManager::None ? "no window manager" : "openbox";
        LauncherDesktop desktop(manager);
        if (!desktop.ok()) {
            std::printf("%-18s the display or the window manager did not start\n", name);
            return 1;
        }
        Layout layout;
        layout.vuno(QString(), QString());
        layout.write(QStringLiteral("works/作品.vnx"), "forward 10\r\n");
        const QString log = layout.host(QStringLiteral("vuno.log"));
        qputenv("VUNO_TEST_LOG", log.toUtf8());
        qputenv("XDG_RUNTIME_DIR", layout.host(QStringLiteral("runtime")).toUtf8());
        RealLauncher launcher;
        launcher.state.VUNOEXE = layout.win(QStringLiteral("VUNO/vuno.exe"));
        launcher.state.XX = 700;
        launcher.state.YY = 500;
        std::vector<Sample> samples;
        for (int i = 0; i < runs; ++i)
            if (auto s =
                    measure(desktop, launcher, layout.win(QStringLiteral("works/作品.vnx")), log))
                samples.push_back(*s);
        report(name, samples);
    }
    return 0;
}
