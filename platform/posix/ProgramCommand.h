#pragma once

#include "platform/Files.h"

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <optional>

namespace zepa {

// The host command line that starts a program with arguments in the system's form. A Windows
// program (an "MZ" executable) runs through wine and keeps its arguments as they are; a native
// program gets the host path of every Windows-absolute argument and every other argument as
// text. The shell and the process starter both build their commands here.
struct ProgramCommand {
    QString program;
    QStringList arguments;
    bool windowsProgram = false;
    QProcessEnvironment environment;
};

// Whether the desktop is a Wayland session (on whose XWayland this program runs).
bool waylandSession();

// The environment of a program started from here: this program's own, and in a Wayland
// session the X11 choice of the common toolkits, so that its windows open where they can be
// found and placed.
QProcessEnvironment programEnvironment();

// Empty when `hostProgram` is neither a Windows program (or wine is missing) nor executable.
std::optional<ProgramCommand> programCommand(const Files& files, const QString& hostProgram,
                                             const QStringList& arguments);

} // namespace zepa
