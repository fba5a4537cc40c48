#include "platform/posix/PosixProcesses.h"

#include "platform/posix/ProgramCommand.h"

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
    const qint64 pid =
        startInOwnGroup(command->program, command->arguments, command->environment, workDir);
    if (pid != 0) handles_.adopt(pid, command->windowsProgram, true);
    return pid;
}

bool PosixProcesses::hasWindow(qint64 pid) const {
    const std::vector<qint64> program = handles_.programProcesses(pid);
    const auto windows = windows_.topLevelWindows();
    return std::any_of(windows.begin(), windows.end(), [&program](const TopLevelWindow& w) {
        return std::find(program.begin(), program.end(), w.processId) != program.end();
    });
}

// X11 has no input-idle notion: a running program is ready, an ended one has failed. A
// Windows program under wine is not ready before its first top-level window (or the limit).
ReadyState PosixProcesses::waitReady(qint64 pid, int ms) {
    const auto programRuns = [&] { return running(pid) || !programProcesses(pid).empty(); };
    if (!programRuns()) return ReadyState::Failed;
    const bool slow = handles_.windowsProgram(pid) && handles_.age(pid) < slowStartLimit;
    if (slow && hasWindow(pid)) return ReadyState::Ready;
    QThread::msleep(ulong(std::max(0, ms)));
    if (!programRuns()) return ReadyState::Failed;
    if (slow && !hasWindow(pid) && handles_.age(pid) < slowStartLimit) return ReadyState::Timeout;
    return ReadyState::Ready;
}

bool PosixProcesses::running(qint64 pid) const {
    return handles_.running(pid);
}

std::vector<qint64> PosixProcesses::programProcesses(qint64 pid) const {
    return handles_.programProcesses(pid);
}

std::optional<int> PosixProcesses::exitStatus(qint64 pid) const {
    return handles_.exitStatus(pid);
}

bool PosixProcesses::terminate(qint64 pid) {
    return handles_.terminate(pid, terminateGraceMs);
}

// A program may ignore the X11 choice it was given and open on the compositor itself.
bool PosixProcesses::seesEveryWindow() const {
    return !waylandSession();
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
