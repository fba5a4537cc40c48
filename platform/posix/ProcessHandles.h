#pragma once

#include <QtGlobal>
#include <chrono>
#include <map>

namespace zepa {

// Handles (pidfds) to the processes this program started, taken right after the start, so
// that a signal never reaches another process that later got the same id. Closing a handle
// leaves its process running: programs outlive the launcher.
class ProcessHandles {
public:
    ProcessHandles() = default;
    ProcessHandles(const ProcessHandles&) = delete;
    ProcessHandles& operator=(const ProcessHandles&) = delete;
    ~ProcessHandles();

    void adopt(qint64 pid, bool windowsProgram);
    // False once the process has ended (a zombie has ended too).
    bool running(qint64 pid) const;
    bool windowsProgram(qint64 pid) const;
    // Time since the start, for processes adopted here; zero for others.
    std::chrono::milliseconds age(qint64 pid) const;
    // SIGTERM, then SIGKILL when the process is still there after `graceMs`. False when
    // there is no such process.
    bool terminate(qint64 pid, int graceMs);

private:
    struct Handle {
        int fd = -1; // -1 once the process has ended

        bool windowsProgram = false;
        std::chrono::steady_clock::time_point started;
    };
    std::map<qint64, Handle> handles_;
};

} // namespace zepa
