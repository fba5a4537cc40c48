#include "platform/posix/PosixDesktop.h"

#include <QCoreApplication>
#include <QStandardPaths>

#include <ctime>

namespace zepa {

QString PosixDesktop::desktopFolder() const {
    return files_.windowsPath(QStandardPaths::writableLocation(QStandardPaths::DesktopLocation));
}

// The Japanese system's own formats: a ten-character short date, so that the usage log's
// fields hold exactly the date and the time whatever the host's locale writes.
QString PosixDesktop::nowText() const {
    // From the C library rather than QDateTime: the usage log is also written while the
    // process exits after the display's loss, when Qt's time-zone data may be gone already.
    const std::time_t now = std::time(nullptr);
    std::tm local = {};
    if (!localtime_r(&now, &local)) return {};
    return QString::asprintf("%04d/%02d/%02d %d:%02d:%02d", local.tm_year + 1900, local.tm_mon + 1,
                             local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
}

QString PosixDesktop::programFile() const {
    return files_.windowsPath(QCoreApplication::applicationFilePath());
}

} // namespace zepa
