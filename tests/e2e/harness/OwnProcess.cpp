#include "OwnProcess.h"

#include <QByteArray>
#include <QFile>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace zepa::e2e {

namespace {

QByteArray procFile(qint64 pid, const char* name) {
    QFile file(QStringLiteral("/proc/%1/%2").arg(pid).arg(QLatin1String(name)));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool carries(qint64 pid, const QByteArray& marker) {
    return procFile(pid, "cmdline").contains(marker) || procFile(pid, "environ").contains(marker);
}

// The process group, the third field after the command's closing parenthesis.
qint64 groupOf(qint64 pid) {
    const QByteArray stat = procFile(pid, "stat");
    const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    return fields.size() > 2 ? fields[2].toLongLong() : 0;
}

// A descriptor of the process `pid` names now; it keeps naming that process, never a later
// holder of the id. -1 when the id is free.
int pinned(qint64 pid) {
    return pid > 0 ? int(::syscall(SYS_pidfd_open, pid_t(pid), 0U)) : -1;
}

} // namespace

OwnProcess::OwnProcess(qint64 pid, const QString& marker) {
    if (marker.isEmpty()) return;
    descriptor_ = pinned(pid);
    // Read once the descriptor holds the process: were the id passed on meanwhile, what is
    // read is the newcomer's, and a signal, bound to the descriptor, would find no one.
    if (descriptor_ >= 0 && !carries(pid, marker.toLocal8Bit())) {
        ::close(descriptor_);
        descriptor_ = -1;
    }
}

OwnProcess::~OwnProcess() {
    if (descriptor_ >= 0) ::close(descriptor_);
}

bool OwnProcess::signal(int signal) const {
    return held() && ::syscall(SYS_pidfd_send_signal, descriptor_, signal, nullptr, 0U) == 0;
}

bool OwnProcess::ended() const {
    // The descriptor reads as ready once its process has ended.
    pollfd ready{descriptor_, POLLIN, 0};
    return !held() || ::poll(&ready, 1, 0) != 0;
}

bool signalOwn(qint64 pid, int signal, const QString& marker) {
    return OwnProcess(pid, marker).signal(signal);
}

bool signalOwnGroup(qint64 leader, int signal, const QString& marker) {
    if (marker.isEmpty()) return false;
    const int process = pinned(leader);
    if (process < 0) return false;
    const bool sent = carries(leader, marker.toLocal8Bit()) && groupOf(leader) == leader &&
                      ::kill(pid_t(-leader), signal) == 0;
    ::close(process);
    return sent;
}

} // namespace zepa::e2e
