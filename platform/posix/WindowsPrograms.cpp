/*
 * Sorts program files by their first bytes, whatever their name or execute bit, and looks up wine
 * on the search path. A file that cannot be opened counts as neither kind.
 */
#include "platform/posix/WindowsPrograms.h"

#include <QFile>
#include <QStandardPaths>

namespace zepa {

bool isWindowsProgram(const QString& hostPath) {
    QFile file(hostPath);
    return file.open(QIODevice::ReadOnly) && file.read(2) == "MZ";
}

bool isNativeProgram(const QString& hostPath) {
    QFile file(hostPath);
    if (!file.open(QIODevice::ReadOnly)) return false;
    const QByteArray head = file.read(4);
    return head == "\x7f"
                   "ELF" ||
           head.startsWith("#!");
}

QString wineLauncher() {
    return QStandardPaths::findExecutable(QStringLiteral("wine"));
}

} // namespace zepa
