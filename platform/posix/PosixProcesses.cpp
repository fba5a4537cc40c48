#include "platform/posix/PosixProcesses.h"

#include "platform/PathMapper.h"
#include "platform/posix/WindowsPrograms.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>
#include <csignal>
#include <sys/types.h>

namespace zepa {

qint64 PosixProcesses::start(const QString& program, const QString& argument,
                             const QString& folder) {
    const QString host = files_.hostPath(program);
    if (host.isEmpty() || !QFileInfo(host).isFile()) return 0;
    const QString workDir = folder.isEmpty() ? QString() : files_.hostPath(folder);
    qint64 pid = 0;
    if (isWindowsProgram(host)) {
        const QString wine = wineLauncher();
        if (wine.isEmpty() || !QProcess::startDetached(wine, {host, argument}, workDir, &pid))
            return 0;
        return pid;
    }
    // A native program understands host paths, not drive letters.
    const QString hostArgument =
        PathMapper::isWindowsAbsolute(argument) ? files_.hostPath(argument) : argument;
    if (!QProcess::startDetached(host, {hostArgument}, workDir, &pid)) return 0;
    return pid;
}

ReadyState PosixProcesses::waitReady(qint64 pid, int ms) {
    if (!running(pid)) return ReadyState::Failed;
    QThread::msleep(ulong(std::max(0, ms)));
    return running(pid) ? ReadyState::Ready : ReadyState::Failed;
}

bool PosixProcesses::running(qint64 pid) const {
    if (pid <= 0 || ::kill(pid_t(pid), 0) != 0) return false;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) return true;
    const QByteArray line = stat.readAll();
    const int close = line.lastIndexOf(')');
    return close < 0 || line.mid(close + 2, 1) != "Z";
}

bool PosixProcesses::terminate(qint64 pid) {
    return pid > 0 && ::kill(pid_t(pid), SIGTERM) == 0;
}

// Finding and placing other programs' windows comes with the launcher's X11 part; until then
// this platform says it cannot, rather than answering "no windows".
bool PosixProcesses::canPlaceWindows() const {
    return false;
}

std::vector<TopLevelWindow> PosixProcesses::topLevelWindows() const {
    return {};
}

bool PosixProcesses::placeWindow(std::uint32_t, const QRect&) {
    return false;
}

bool PosixProcesses::bringToFront(std::uint32_t) {
    return false;
}

} // namespace zepa
