#include "platform/posix/QtShell.h"

#include "platform/BrowserAddress.h"
#include "platform/LocalTarget.h"
#include "platform/posix/ProgramCommand.h"
#include "platform/posix/WindowsPrograms.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>

namespace zepa {

namespace {

// The Windows shell decides by the name alone: only a program's extension starts anything.
// Every other file is a document for its viewer, whatever its content or its execute bit,
// which every file on a DVD, a FAT stick or a share carries.
bool hasProgramName(const QString& host) {
    const QString suffix = QFileInfo(host).suffix();
    return suffix.compare(QLatin1String("exe"), Qt::CaseInsensitive) == 0 ||
           suffix.compare(QLatin1String("com"), Qt::CaseInsensitive) == 0;
}

} // namespace

QString QtShell::hostOf(const QString& target) const {
    if (target.startsWith(QLatin1String("file:"), Qt::CaseInsensitive)) {
        const QUrl url = toBrowserUrl(target, files_);
        return url.isLocalFile() ? url.toLocalFile() : QString();
    }
    return files_.hostPath(target);
}

ShellAction QtShell::actionFor(const QString& target) const {
    if (!isLocalTarget(target)) {
        // Only what the system's browser or mail program shows: another scheme would hand a web
        // page's text to whatever program the desktop registered for it.
        static const QStringList web = {QStringLiteral("http"), QStringLiteral("https"),
                                        QStringLiteral("mailto")};
        return web.contains(QUrl::fromUserInput(target).scheme()) ? ShellAction::WebAddress
                                                                  : ShellAction::Nothing;
    }
    const QString host = hostOf(target);
    const QFileInfo info(host);
    if (host.isEmpty() || !info.exists()) return ShellAction::Nothing;
    if (!info.isFile() || !hasProgramName(host)) return ShellAction::Document;
    if (isWindowsProgram(host)) return ShellAction::WindowsProgram;
    // Windows refuses a ".exe" it cannot run; so does this host.
    if (info.isExecutable() && isNativeProgram(host)) return ShellAction::NativeProgram;
    return ShellAction::Nothing;
}

bool QtShell::isProgram(const QString& target) const {
    const ShellAction action = actionFor(target);
    return action == ShellAction::NativeProgram || action == ShellAction::WindowsProgram;
}

bool QtShell::open(const QString& target, const QString& parameters, const QString& folder) {
    switch (actionFor(target)) {
    case ShellAction::WebAddress:
        return QDesktopServices::openUrl(QUrl::fromUserInput(target));
    case ShellAction::Document:
        return QDesktopServices::openUrl(QUrl::fromLocalFile(hostOf(target)));
    case ShellAction::NativeProgram:
    case ShellAction::WindowsProgram:
        return run(files_.windowsPath(hostOf(target)), QProcess::splitCommand(parameters), folder);
    case ShellAction::Nothing:
        break;
    }
    return false;
}

bool QtShell::run(const QString& program, const QStringList& arguments, const QString& folder) {
    const auto command = programCommand(files_, files_.hostPath(program), arguments);
    if (!command) return false;
    const QString workDir = folder.isEmpty() ? QString() : files_.hostPath(folder);
    QProcess process;
    process.setProgram(command->program);
    process.setArguments(command->arguments);
    process.setWorkingDirectory(workDir);
    process.setProcessEnvironment(command->environment);
    return process.startDetached();
}

} // namespace zepa
