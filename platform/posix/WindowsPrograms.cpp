#include "platform/posix/WindowsPrograms.h"

#include <QFile>
#include <QStandardPaths>

namespace zepa {

bool isWindowsProgram(const QString& hostPath) {
    QFile file(hostPath);
    return file.open(QIODevice::ReadOnly) && file.read(2) == "MZ";
}

QString wineLauncher() {
    return QStandardPaths::findExecutable(QStringLiteral("wine"));
}

} // namespace zepa
