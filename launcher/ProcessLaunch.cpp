#include "launcher/ProcessLaunch.h"

#include <QThread>
#include <algorithm>

namespace zepa {

namespace {

// After the ready wait: 101 polls, 100 ms apart, about ten seconds.
constexpr int lastPoll = 100;
constexpr int pollPauseMs = 100;
constexpr int readyWaitMs = 50;

} // namespace

Sleep threadSleep() {
    return [](int ms) { QThread::msleep(ulong(ms)); };
}

bool EnumTopWindow(const TopLevelWindow& hTopWnd, SearchCell& dw) {
    const bool searched = std::find(dw.processIds.begin(), dw.processIds.end(),
                                    hTopWnd.processId) != dw.processIds.end();
    if (searched && hTopWnd.owner == 0 && hTopWnd.visible) {
        dw.window = hTopWnd.id;
        return false;
    }
    return true;
}

Launch RunExeFile(Processes& processes, MainWindowPort& window, const QString& AFile,
                  const QString& AParameters, const Sleep& sleep) {
    // The placed start keeps the launcher's own working folder, as the shell call did.
    const qint64 pid = processes.start(AFile, AParameters, QString());
    if (pid == 0) return {};

    ReadyState ready = ReadyState::Timeout;
    while (ready == ReadyState::Timeout) {
        ready = processes.waitReady(pid, readyWaitMs);
        window.processEvents();
        // A closing launcher leaves the program to itself: programs outlive it.
        if (window.closing()) return {};
    }
    if (ready == ReadyState::Ready) {
        SearchCell dw;
        for (int WaitCount = 0; WaitCount <= lastPoll; ++WaitCount) {
            sleep(pollPauseMs);
            // A wrapper script's program is a child of the started process, or outlives it.
            dw.processIds = processes.programProcesses(pid);
            // On X a program counts as ready while it runs, so one that ends soon after its
            // start gets here; no window can come from it any more.
            if (dw.processIds.empty()) break;
            for (const TopLevelWindow& hTopWnd : processes.topLevelWindows())
                if (!EnumTopWindow(hTopWnd, dw)) break;
            if (dw.window) return {LaunchEnd::Window, dw.window};
        }
    }
    const bool stillRuns = !processes.programProcesses(pid).empty();
    // A single-instance program hands the work to its running copy and ends well.
    if (!stillRuns && processes.exitStatus(pid) == 0) return {LaunchEnd::HandedOver, {}};
    // Where windows can open out of sight, a program without a window found may be showing
    // its work all the same: ending it would take the pupil's work away.
    if (stillRuns && !processes.seesEveryWindow()) return {LaunchEnd::LeftRunning, {}};
    processes.terminate(pid);
    return {};
}

void SetPositionSize(Processes& processes, Dialogs& dialogs, std::optional<WindowId> AWnd, int X,
                     int Y, int XSize, int YSize) {
    if (!AWnd) {
        dialogs.message(QStringLiteral("もう一度クリックしてください．　"));
        return;
    }
    processes.placeWindow(*AWnd, QRect(X, Y, XSize - X, YSize - Y));
    processes.bringToFront(*AWnd);
}

} // namespace zepa
