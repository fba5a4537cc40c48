#include "platform/posix/ProgramCommand.h"

#include "platform/PathMapper.h"
#include "platform/posix/WindowsPrograms.h"

#include <QFileInfo>

namespace zepa {

std::optional<ProgramCommand> programCommand(const Files& files, const QString& hostProgram,
                                             const QStringList& arguments) {
    const QFileInfo info(hostProgram);
    if (hostProgram.isEmpty() || !info.isFile()) return std::nullopt;
    // The header comes first: a Windows program copied from a DVD or a FAT stick has no
    // execute bit.
    if (isWindowsProgram(hostProgram)) {
        const QString wine = wineLauncher();
        if (wine.isEmpty()) return std::nullopt;
        return ProgramCommand{wine, QStringList{hostProgram} + arguments, true};
    }
    // A native program is a Linux executable with its execute bit: a text that merely carries
    // the bit, as every file on a DVD or a share does, is no program.
    if (!info.isExecutable() || !isNativeProgram(hostProgram)) return std::nullopt;
    QStringList hostArguments;
    for (const QString& argument : arguments) {
        // A drive path or a share ("\\server\share\a.vnx") names a file the program must find.
        const bool windowsAbsolute =
            PathMapper::isWindowsAbsolute(argument) || argument.startsWith(QLatin1String("\\\\"));
        const QString host = windowsAbsolute ? files.hostPath(argument) : QString();
        hostArguments << (host.isEmpty() ? argument : host);
    }
    return ProgramCommand{hostProgram, hostArguments, false};
}

} // namespace zepa
