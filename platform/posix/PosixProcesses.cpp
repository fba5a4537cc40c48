#include "platform/posix/PosixProcesses.h"

#include "platform/posix/ProgramCommand.h"

#include <QProcess>
#include <QThread>
#include <algorithm>

namespace zepa {

namespace {

// A Windows program on wine's first run in a new prefix needs far longer than ten seconds.
constexpr std::chrono::seconds slowStartLimit{60};
// How long a program may take to end after SIGTERM before it is killed.
constexpr int terminateGraceMs = 500;

} // namespace

qint64 PosixProcesses::start(const QString& program, const QString& argument,
                             const QString& folder) {
    const auto command = programCommand(files_, files_.hostPath(program), {argument});
    if (!command) return 0;
    const QString workDir = folder.isEmpty() ? QString() : files_.hostPath(folder);
    QProcess process;
    process.setProgram(command->program);
    process.setArguments(command->arguments);
    process.setWorkingDirectory(workDir);
    process.setProcessEnvironment(command->environment);
    qint64 pid = 0;
    if (!process.startDetached(&pid)) return 0;
    handles_.adopt(pid, command->windowsProgram);
    return pid;
}

bool PosixProcesses::hasWindow(qint64 pid) const {
    const auto windows = windows_.topLevelWindows();
    return std::any_of(windows.begin(), windows.end(),
                       [pid](const TopLevelWindow& w) { return w.processId == pid; });
}

// X11 has no input-idle notion: a running process is ready, an ended one has failed. A
// Windows program under wine is not ready before its first top-level window (or the limit).
ReadyState PosixProcesses::waitReady(qint64 pid, int ms) {
    if (!running(pid)) return ReadyState::Failed;
    const bool slow = handles_.windowsProgram(pid) && handles_.age(pid) < slowStartLimit;
    if (slow && hasWindow(pid)) return ReadyState::Ready;
    QThread::msleep(ulong(std::max(0, ms)));
    if (!running(pid)) return ReadyState::Failed;
    if (slow && !hasWindow(pid) && handles_.age(pid) < slowStartLimit) return ReadyState::Timeout;
    return ReadyState::Ready;
}

bool PosixProcesses::running(qint64 pid) const {
    return handles_.running(pid);
}

bool PosixProcesses::terminate(qint64 pid) {
    return handles_.terminate(pid, terminateGraceMs);
}

// Without an X display (a Wayland session without XWayland, a console) an empty window list
// would read as "nothing there"; this says that nothing can be found at all.
bool PosixProcesses::canPlaceWindows() const {
    return windows_.available();
}

std::vector<TopLevelWindow> PosixProcesses::topLevelWindows() const {
    return windows_.topLevelWindows();
}

bool PosixProcesses::placeWindow(std::uint32_t window, const QRect& rect) {
    return windows_.place(window, rect);
}

bool PosixProcesses::bringToFront(std::uint32_t window) {
    return windows_.bringToFront(window);
}

} // namespace zepa
