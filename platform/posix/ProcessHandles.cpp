/*
 * Watches and ends processes through pidfds kept by process id. adopt opens the handle that
 * running and terminate use later; an id that was never adopted gets a handle for the length of
 * one call. An entry outlives its handle: once fd is -1, running and terminate answer from the
 * entry without asking the kernel about the id.
 */
#include "platform/posix/ProcessHandles.h"

#include <csignal>
#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace zepa {

namespace {

int openHandle(qint64 pid) {
    return pid > 0 ? int(::syscall(SYS_pidfd_open, pid_t(pid), 0U)) : -1;
}

bool signal(int fd, int sig) {
    return ::syscall(SYS_pidfd_send_signal, fd, sig, nullptr, 0U) == 0;
}

// A pidfd becomes readable when its process has ended.
bool ended(int fd, int waitMs) {
    pollfd entry{fd, POLLIN, 0};
    // poll gives 0 on a timeout, so a waitMs of 0 only looks and returns at once.
    return ::poll(&entry, 1, waitMs) > 0;
}

} // namespace

ProcessHandles::~ProcessHandles() {
    for (const auto& [pid, handle] : handles_)
        if (handle.fd >= 0) ::close(handle.fd);
}

void ProcessHandles::adopt(qint64 pid, bool windowsProgram) {
    // Programs that have ended since keep their entry, so that their id is never asked
    // about again, but give their handle back.
    for (auto& [id, handle] : handles_)
        if (handle.fd >= 0 && ended(handle.fd, 0)) {
            ::close(handle.fd);
            handle.fd = -1;
        }
    const int fd = openHandle(pid);
    if (fd < 0) return;
    // When the same id is adopted twice, the old descriptor has to be closed here, as the
    // assignment below would lose it.
    if (auto old = handles_.find(pid); old != handles_.end() && old->second.fd >= 0)
        ::close(old->second.fd);
    handles_[pid] = Handle{fd, windowsProgram, std::chrono::steady_clock::now()};
}

bool ProcessHandles::running(qint64 pid) const {
    const auto it = handles_.find(pid);
    if (it != handles_.end()) return it->second.fd >= 0 && !ended(it->second.fd, 0);
    const int fd = openHandle(pid);
    if (fd < 0) return false;
    const bool alive = !ended(fd, 0);
    ::close(fd);
    return alive;
}

bool ProcessHandles::windowsProgram(qint64 pid) const {
    const auto it = handles_.find(pid);
    return it != handles_.end() && it->second.windowsProgram;
}

std::chrono::milliseconds ProcessHandles::age(qint64 pid) const {
    const auto it = handles_.find(pid);
    if (it == handles_.end()) return {};
    // Goes on counting after the program has ended, since the entry keeps its start time.
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 it->second.started);
}

bool ProcessHandles::terminate(qint64 pid, int graceMs) {
    int fd = -1;
    if (auto it = handles_.find(pid); it != handles_.end()) {
        fd = it->second.fd;
        // The handle leaves the map here, so that the close at the end is the only one and the
        // destructor does not repeat it.
        it->second.fd = -1;
        if (fd < 0) return true;
    } else {
        fd = openHandle(pid);
    }
    if (fd < 0) return false;
    bool done = true;
    if (!ended(fd, 0)) {
        // TerminateProcess does not ask: a program that ignores the polite signal is killed.
        done = signal(fd, SIGTERM);
        // With a graceMs of 500 the waits add up to 2.5 seconds at most: 500 ms after SIGTERM,
        // then 2000 ms after SIGKILL.
        if (done && !ended(fd, graceMs)) done = signal(fd, SIGKILL) && ended(fd, 2000);
    }
    ::close(fd);
    return done;
}

} // namespace zepa
