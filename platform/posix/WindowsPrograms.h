#pragma once

#include <QString>

namespace zepa {

// A Windows program (an "MZ" executable) runs through wine on this host.
bool isWindowsProgram(const QString& hostPath);
// A Linux executable by its content: an ELF file or a script with "#!".
bool isNativeProgram(const QString& hostPath);
// The wine launcher, empty when it is not installed.
QString wineLauncher();

} // namespace zepa
