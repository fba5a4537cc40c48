#include "platform/posix/PosixDesktop.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QStandardPaths>

namespace zepa {

QString PosixDesktop::desktopFolder() const {
    return files_.windowsPath(QStandardPaths::writableLocation(QStandardPaths::DesktopLocation));
}

// The Japanese system's own formats: a ten-character short date, so that the usage log's
// fields hold exactly the date and the time whatever the host's locale writes.
QString PosixDesktop::nowText() const {
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy/MM/dd H:mm:ss"));
}

QString PosixDesktop::programFile() const {
    return files_.windowsPath(QCoreApplication::applicationFilePath());
}

} // namespace zepa
