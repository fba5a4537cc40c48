#include "launcher/ProcessLaunch.h"

#include <QThread>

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
    if (hTopWnd.processId == dw.processId && hTopWnd.owner == 0 && hTopWnd.visible) {
        dw.window = hTopWnd.id;
        return false;
    }
    return true;
}

std::optional<WindowId> RunExeFile(Processes& processes, MainWindowPort& window,
                                   const QString& AFile, const QString& AParameters,
                                   const Sleep& sleep) {
    // The placed start keeps the launcher's own working folder, as the shell call did.
    const qint64 pid = processes.start(AFile, AParameters, QString());
    if (pid == 0) return std::nullopt;

    ReadyState ready = ReadyState::Timeout;
    while (ready == ReadyState::Timeout) {
        ready = processes.waitReady(pid, readyWaitMs);
        window.processEvents();
        // A closing launcher leaves the program to itself: programs outlive it.
        if (window.closing()) return std::nullopt;
    }
    if (ready == ReadyState::Ready) {
        SearchCell dw{pid, std::nullopt};
        for (int WaitCount = 0; WaitCount <= lastPoll; ++WaitCount) {
            sleep(pollPauseMs);
            for (const TopLevelWindow& hTopWnd : processes.topLevelWindows())
                if (!EnumTopWindow(hTopWnd, dw)) break;
            if (dw.window) return dw.window;
            // On X a program counts as ready while it runs, so one that ends soon after its
            // start gets here; no window can come from it any more.
            if (!processes.running(pid)) break;
        }
    }
    processes.terminate(pid);
    return std::nullopt;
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
