#include "platform/posix/QtShell.h"

#include "platform/PathMapper.h"
#include "platform/posix/ProgramCommand.h"
#include "platform/posix/WindowsPrograms.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>

namespace zepa {

namespace {

bool isLocalPath(const QString& target) {
    return PathMapper::isWindowsAbsolute(target) || target.startsWith(QLatin1Char('\\'));
}

bool startsAsProgram(const QString& host) {
    const QFileInfo info(host);
    return info.isFile() && (isWindowsProgram(host) || info.isExecutable());
}

} // namespace

bool QtShell::isProgram(const QString& target) const {
    return isLocalPath(target) && startsAsProgram(files_.hostPath(target));
}

bool QtShell::open(const QString& target, const QString& parameters, const QString& folder) {
    if (isLocalPath(target)) {
        const QString host = files_.hostPath(target);
        if (host.isEmpty() || !QFileInfo::exists(host)) return false;
        if (startsAsProgram(host)) return run(target, QProcess::splitCommand(parameters), folder);
        return QDesktopServices::openUrl(QUrl::fromLocalFile(host));
    }
    return QDesktopServices::openUrl(QUrl::fromUserInput(target));
}

bool QtShell::run(const QString& program, const QStringList& arguments, const QString& folder) {
    const auto command = programCommand(files_, files_.hostPath(program), arguments);
    if (!command) return false;
    const QString workDir = folder.isEmpty() ? QString() : files_.hostPath(folder);
    return QProcess::startDetached(command->program, command->arguments, workDir);
}

} // namespace zepa
