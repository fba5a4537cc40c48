#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class QSocketNotifier;

namespace zepa {

// Starts `program` as a child of this process, as the leader of a process group of its own,
// so that whatever it starts can be told apart and ended with it. Returns 0 when it could not
// be started.
qint64 startInOwnGroup(const QString& program, const QStringList& arguments,
                       const QProcessEnvironment& environment, const QString& workDir);

// Handles (pidfds) to the processes this program started, taken right after the start, so
// that a signal never reaches another process that later got the same id. Closing a handle
// leaves its process running: programs outlive the launcher.
class ProcessHandles {
public:
    ProcessHandles();
    ProcessHandles(const ProcessHandles&) = delete;
    ProcessHandles& operator=(const ProcessHandles&) = delete;
    ~ProcessHandles();

    // `child`: started by this process, which collects its exit status once it has ended.
    void adopt(qint64 pid, bool windowsProgram, bool child = false);
    // False once the process has ended (a zombie has ended too).
    bool running(qint64 pid) const;
    bool windowsProgram(qint64 pid) const;
    // Time since the start, for processes adopted here; zero for others.
    std::chrono::milliseconds age(qint64 pid) const;
    // The exit status of an adopted child that ended by itself; empty otherwise.
    std::optional<int> exitStatus(qint64 pid) const;
    // The running processes of the program `pid` started: itself while it runs, its
    // descendants, and the members of its process group, which outlive it when it ends
    // before them.
    std::vector<qint64> programProcesses(qint64 pid) const;
    // SIGTERM to every process of the program, then SIGKILL to those still there after
    // `graceMs`. False when there was no such process or one could not be ended.
    bool terminate(qint64 pid, int graceMs);

private:
    struct Handle {
        int fd = -1; // -1 once the process has ended
        bool windowsProgram = false;
        bool child = false;
        std::optional<int> status;
        std::chrono::steady_clock::time_point started;
        // Collects an ended child while the event loop runs, so no zombie stays behind.
        std::unique_ptr<QSocketNotifier> endWatch;
    };
    // Gives back the handle of an ended process, collecting a child's exit status first.
    static void settle(qint64 pid, Handle& handle);
    void settleAll() const;

    // Asking about a process settles it, which changes no answer.
    mutable std::map<qint64, Handle> handles_;
};

} // namespace zepa
