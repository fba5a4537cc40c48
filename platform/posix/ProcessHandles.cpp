/*
 * Starts a program as leader of its own process group and then follows it through a pidfd kept in
 * a map under its process id. Adopting a process opens its handle. Later questions about it, or a
 * socket notifier on the main thread, pass through settle(), which collects an ended child and
 * closes the handle while the map entry stays. Finding a program's processes combines that map
 * with a fresh reading of /proc, and terminating repeats the search until nothing is left. A start
 * must be adopted before its exit status can be asked for.
 */
#include "platform/posix/ProcessHandles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSocketNotifier>
#include <QThread>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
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
    // A wait of 0 only looks. A failed poll returns -1 and so counts as not ended.
    pollfd entry{fd, POLLIN, 0};
    return ::poll(&entry, 1, waitMs) > 0;
}

struct ProcessEntry {
    qint64 pid = 0, parent = 0, group = 0;
};

// Every process that has not ended, from /proc.
std::vector<ProcessEntry> livingProcesses() {
    std::vector<ProcessEntry> entries;
    // The listing also holds names such as "." and "sys"; the number test below drops them.
    const QStringList names = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    entries.reserve(std::size_t(names.size()));
    for (const QString& name : names) {
        bool number = false;
        const qint64 pid = name.toLongLong(&number);
        if (!number) continue;
        const QByteArray path = "/proc/" + name.toLatin1() + "/stat";
        const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
        // A process can end between the listing and this open, so a failure just skips it.
        if (fd < 0) continue;
        char text[512];
        const ssize_t length = ::read(fd, text, sizeof text - 1);
        ::close(fd);
        if (length <= 0) continue;
        text[length] = '\0';
        // "pid (name) state parent group ...": the name may hold blanks and parentheses.
        const char* afterName = std::strrchr(text, ')');
        // The tests run left to right, so none reads past the terminating zero. With "41 (a) b) S
        // 7 41" the last parenthesis is the one before " S": the state is S, and the two numbers
        // after it give parent 7 and group 41.
        if (!afterName || afterName[1] != ' ' || afterName[2] == '\0') continue;
        const char state = afterName[2];
        // A zombie still has its /proc entry; counting it would keep terminate() waiting for a
        // process that has already ended.
        if (state == 'Z' || state == 'X') continue;
        char* end = nullptr;
        const long long parent = std::strtoll(afterName + 3, &end, 10);
        const long long group = std::strtoll(end, &end, 10);
        entries.push_back({pid, parent, group});
    }
    return entries;
}

std::vector<QByteArray> localTexts(const QStringList& texts) {
    std::vector<QByteArray> bytes;
    bytes.reserve(std::size_t(texts.size()));
    for (const QString& text : texts)
        bytes.push_back(text.toLocal8Bit());
    return bytes;
}

// The list points into the given byte arrays and ends with the null that posix_spawn expects. The
// arrays must outlive it and stay unchanged, which is why the program name is inserted before this
// is called.
std::vector<char*> pointers(std::vector<QByteArray>& texts) {
    std::vector<char*> list;
    list.reserve(texts.size() + 1);
    for (QByteArray& text : texts)
        list.push_back(text.data());
    list.push_back(nullptr);
    return list;
}

} // namespace

qint64 startInOwnGroup(const QString& program, const QStringList& arguments,
                       const QProcessEnvironment& environment, const QString& workDir) {
    std::vector<QByteArray> argumentTexts = localTexts(arguments);
    argumentTexts.insert(argumentTexts.begin(), QFile::encodeName(program));
    std::vector<QByteArray> environmentTexts = localTexts(environment.toStringList());
    std::vector<char*> argv = pointers(argumentTexts);
    std::vector<char*> envp = pointers(environmentTexts);

    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // A group of its own; the program starts with no signal blocked or ignored, whatever
    // the browser engine did to this process's.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK |
                                              POSIX_SPAWN_SETSIGDEF);
    // Group 0 makes the child's own id its group id; programProcesses() relies on this when it
    // compares an entry's group with the pid.
    posix_spawnattr_setpgroup(&attributes, 0);
    sigset_t mask;
    sigemptyset(&mask);
    posix_spawnattr_setsigmask(&attributes, &mask);
    sigfillset(&mask);
    posix_spawnattr_setsigdefault(&attributes, &mask);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const QByteArray folder = QFile::encodeName(workDir);
    // Without a folder the program inherits this process's current directory.
    if (!workDir.isEmpty()) posix_spawn_file_actions_addchdir_np(&actions, folder.constData());

    pid_t pid = 0;
    const int failed =
        ::posix_spawn(&pid, argv.front(), &actions, &attributes, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    // posix_spawn returns the error number itself, so anything but 0 means no child to report.
    return failed ? 0 : qint64(pid);
}

ProcessHandles::ProcessHandles() = default;

ProcessHandles::~ProcessHandles() {
    for (auto& [pid, handle] : handles_) {
        // The notifier goes before the descriptor it watches, so it never watches a closed or
        // reused number.
        handle.endWatch.reset();
        if (handle.fd >= 0) ::close(handle.fd);
    }
}

// Does nothing while the process runs, and nothing again once the descriptor is -1, so it may be
// called at any time. The entry itself survives with its status and start time.
void ProcessHandles::settle(qint64 pid, Handle& handle) {
    if (handle.fd < 0 || !ended(handle.fd, 0)) return;
    if (handle.child) {
        int status = 0;
        const pid_t collected = ::waitpid(pid_t(pid), &status, WNOHANG);
        // Not collectable yet: the handle stays open so that a later call tries again.
        if (collected == 0) return;
        // A child ended by a signal, or already collected elsewhere, leaves the status empty; one
        // that called exit(3) leaves 3.
        if (collected == pid && WIFEXITED(status)) handle.status = WEXITSTATUS(status);
    }
    if (handle.endWatch) {
        // This may run inside the watch's own signal.
        handle.endWatch->setEnabled(false);
        handle.endWatch.release()->deleteLater();
    }
    ::close(handle.fd);
    handle.fd = -1;
}

void ProcessHandles::settleAll() const {
    for (auto& [pid, handle] : handles_)
        settle(pid, handle);
}

void ProcessHandles::adopt(qint64 pid, bool windowsProgram, bool child) {
    // Programs that have ended since keep their entry, so that their id is never asked
    // about again, but give their handle back.
    settleAll();
    const int fd = openHandle(pid);
    if (fd < 0) return;
    // The same id adopted again names a new process, so the old handle is closed before its entry
    // is overwritten.
    if (auto old = handles_.find(pid); old != handles_.end()) {
        old->second.endWatch.reset();
        if (old->second.fd >= 0) ::close(old->second.fd);
    }
    Handle& handle = handles_[pid];
    handle = Handle{fd, windowsProgram, child, std::nullopt, std::chrono::steady_clock::now(), {}};
    // The notifier needs this thread's event loop. Adopted from another thread, a child is
    // collected at the next call that settles it.
    if (child && QCoreApplication::instance() &&
        QThread::currentThread() == QCoreApplication::instance()->thread()) {
        handle.endWatch = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
        QObject::connect(handle.endWatch.get(), &QSocketNotifier::activated, handle.endWatch.get(),
                         [this, pid] {
                             if (auto it = handles_.find(pid); it != handles_.end())
                                 settle(pid, it->second);
                         });
    }
}

bool ProcessHandles::running(qint64 pid) const {
    const auto it = handles_.find(pid);
    if (it != handles_.end()) {
        settle(pid, it->second);
        return it->second.fd >= 0;
    }
    const int fd = openHandle(pid);
    if (fd < 0) return false;
    // A pidfd can still be opened for a zombie, so opening it does not prove that the process
    // runs.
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
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 it->second.started);
}

std::optional<int> ProcessHandles::exitStatus(qint64 pid) const {
    const auto it = handles_.find(pid);
    if (it == handles_.end()) return std::nullopt;
    settle(pid, it->second);
    return it->second.status;
}

std::vector<qint64> ProcessHandles::programProcesses(qint64 pid) const {
    // Once the started process has ended its id may be given again, but not while a group
    // of that id has members: only the group is asked after then.
    const bool leaderRuns = running(pid);
    const std::vector<ProcessEntry> all = livingProcesses();
    std::vector<qint64> program;
    if (leaderRuns) program.push_back(pid);
    // The list grows while it is walked, hence the index instead of an iterator. From 10, with 11
    // started by 10 and 12 by 11, the rounds add 11, then 12.
    for (std::size_t next = 0; leaderRuns && next < program.size(); ++next)
        for (const ProcessEntry& entry : all)
            if (entry.parent == program[next]) program.push_back(entry.pid);
    for (const ProcessEntry& entry : all)
        if (entry.group == pid) program.push_back(entry.pid);
    std::sort(program.begin(), program.end());
    // A descendant that stayed in the group was added twice; unique() drops only neighbours, so
    // the sort must come first.
    program.erase(std::unique(program.begin(), program.end()), program.end());
    return program;
}

bool ProcessHandles::terminate(qint64 pid, int graceMs) {
    const bool known = handles_.contains(pid);
    // With nothing left to end, an adopted process counts as ended, while an unknown id gives
    // false.
    if (programProcesses(pid).empty()) return known;
    const auto signalAll = [&](int sig) {
        // The list is read anew for each signal, so processes started since the last one are
        // reached too.
        for (qint64 process : programProcesses(pid)) {
            const auto own = handles_.find(process);
            const bool held = own != handles_.end() && own->second.fd >= 0;
            // A held handle is borrowed and stays open; one opened here is closed after the
            // signal.
            const int fd = held ? own->second.fd : openHandle(process);
            if (fd < 0) continue; // ended meanwhile
            signal(fd, sig);
            if (!held) ::close(fd);
        }
    };
    const auto endedWithin = [&](int ms) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        // The search comes before the clock, so even a grace of 0 looks once. It also settles the
        // adopted process, which collects a child.
        while (!programProcesses(pid).empty()) {
            if (std::chrono::steady_clock::now() >= until) return false;
            QThread::msleep(5);
        }
        return true;
    };
    // TerminateProcess does not ask: a program that ignores the polite signal is killed,
    // and so is what it started.
    signalAll(SIGTERM);
    if (endedWithin(graceMs)) return true;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    // SIGKILL is sent at least once and repeated about every 20 ms for two seconds, to catch
    // children started between the search and the signal.
    do {
        signalAll(SIGKILL);
        if (endedWithin(20)) return true;
    } while (std::chrono::steady_clock::now() < until);
    return false;
}

} // namespace zepa
