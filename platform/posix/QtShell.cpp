#include "platform/posix/QtShell.h"

#include "platform/PathMapper.h"
#include "platform/posix/WindowsPrograms.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>

namespace zepa {

bool QtShell::open(const QString& target, const QString& parameters, const QString& folder) {
    if (PathMapper::isWindowsAbsolute(target) || target.startsWith('\\')) {
        const QString host = files_.hostPath(target);
        if (host.isEmpty() || !QFileInfo::exists(host)) return false;
        const QFileInfo info(host);
        const QString workDir = folder.isEmpty() ? QString() : files_.hostPath(folder);
        if (info.isFile() && info.isExecutable()) {
            if (isWindowsProgram(host)) {
                const QString wine = wineLauncher();
                if (wine.isEmpty()) return false;
                return QProcess::startDetached(
                    wine, QStringList{host} + QProcess::splitCommand(parameters), workDir);
            }
            return QProcess::startDetached(host, QProcess::splitCommand(parameters), workDir);
        }
        return QDesktopServices::openUrl(QUrl::fromLocalFile(host));
    }
    return QDesktopServices::openUrl(QUrl::fromUserInput(target));
}

} // namespace zepa
