#include "platform/posix/ProgramCommand.h"

#include "platform/PathMapper.h"
#include "platform/posix/WindowsPrograms.h"

#include <QFileInfo>

namespace zepa {

bool waylandSession() {
    return !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
           qEnvironmentVariable("XDG_SESSION_TYPE")
                   .compare(QLatin1String("wayland"), Qt::CaseInsensitive) == 0;
}

QProcessEnvironment programEnvironment() {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (!waylandSession()) return environment;
    // GTK, Qt, SDL 2 and 3, Clutter, EFL, Firefox, Electron and older winit each have a word
    // of their own for it.
    static const char* const x11Choices[][2] = {
        {"GDK_BACKEND", "x11"},        {"QT_QPA_PLATFORM", "xcb"},
        {"SDL_VIDEODRIVER", "x11"},    {"SDL_VIDEO_DRIVER", "x11"},
        {"CLUTTER_BACKEND", "x11"},    {"ELM_DISPLAY", "x11"},
        {"MOZ_ENABLE_WAYLAND", "0"},   {"ELECTRON_OZONE_PLATFORM_HINT", "x11"},
        {"WINIT_UNIX_BACKEND", "x11"},
    };
    for (const auto& [name, value] : x11Choices)
        environment.insert(QLatin1String(name), QLatin1String(value));
    // Newer winit, GLFW, Chromium and wine's Wayland driver take the compositor whenever this
    // names one, and nothing else asks them not to; every toolkit among them falls back to X11.
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    return environment;
}

std::optional<ProgramCommand> programCommand(const Files& files, const QString& hostProgram,
                                             const QStringList& arguments) {
    const QFileInfo info(hostProgram);
    if (hostProgram.isEmpty() || !info.isFile()) return std::nullopt;
    // The header comes first: a Windows program copied from a DVD or a FAT stick has no
    // execute bit.
    if (isWindowsProgram(hostProgram)) {
        const QString wine = wineLauncher();
        if (wine.isEmpty()) return std::nullopt;
        return ProgramCommand{wine, QStringList{hostProgram} + arguments, true,
                              programEnvironment()};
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
    return ProgramCommand{hostProgram, hostArguments, false, programEnvironment()};
}

} // namespace zepa
