#pragma once

#include <QChar>
#include <QMap>
#include <QString>

namespace zepa {

// Maps Windows paths onto the host the way Wine does: drive Z: is the root, other drives
// only where ZEPA_DRIVES names them ("D=/media/dvd;E=/mnt/usb"). A component whose case
// differs from the disk's is found when the exact name is missing.
class PathMapper {
public:
    explicit PathMapper(const QMap<QChar, QString>& drives = {});
    // The drives from ZEPA_DRIVES, with Z: as the root unless it is mapped there.
    static PathMapper fromEnvironment();
    static QMap<QChar, QString> parseDrives(const QString& setting);

    // The host path, or empty when the path names nothing on this host (an unmapped drive,
    // a network share). A relative path is taken from the process's current folder.
    QString toHost(const QString& windowsPath) const;
    // The Windows form of an absolute host path ("/srv/a" -> "Z:\srv\a").
    QString toWindows(const QString& hostPath) const;

    static bool isWindowsAbsolute(const QString& path);

private:
    QMap<QChar, QString> drives_;
};

} // namespace zepa
