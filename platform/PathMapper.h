#pragma once

#include <QChar>
#include <QList>
#include <QMap>
#include <QString>
#include <functional>
#include <optional>

namespace zepa {

// Maps Windows paths onto the host the way Wine does: drive Z: is the root, other drives
// and network shares only where ZEPA_DRIVES names them
// ("D=/media/dvd;E=/mnt/usb;\\server\share=/mnt/share"). A component whose case differs
// from the disk's is found when the exact name is missing. Windows' own name rules hold on
// the way: a component loses trailing dots and spaces, a component holding < > : " | ? * or
// a control character names nothing, as does a device name (CON, PRN, AUX, NUL, COM1-9,
// LPT1-9, with any extension), and "." and ".." are resolved before the host sees the path.
class PathMapper {
public:
    // A share "\\server\share" and the host folder it is mounted on.
    struct Share {
        QString name; // "\\server\share" as the setting wrote it
        QString root;
    };

    explicit PathMapper(const QMap<QChar, QString>& drives = {}, const QList<Share>& shares = {});
    // The drives and shares of ZEPA_DRIVES, with Z: as the root unless it is mapped there.
    static PathMapper fromEnvironment();
    static PathMapper fromSetting(const QString& setting);
    static QMap<QChar, QString> parseDrives(const QString& setting);
    static QList<Share> parseShares(const QString& setting);

    // The host path, or empty when the path names nothing on this host (an unmapped drive
    // or share, a name Windows would refuse). A relative path is taken from the process's
    // current folder.
    QString toHost(const QString& windowsPath) const;
    // The same, with the entry of a host folder that is a name apart from case found by
    // `find` (nothing when there is none): a caller that keeps listings asks no disk.
    using EntryFinder =
        std::function<std::optional<QString>(const QString& folder, const QString& name)>;
    QString toHost(const QString& windowsPath, const EntryFinder& find) const;
    // The Windows form of an absolute host path ("/srv/a" -> "Z:\srv\a",
    // "/mnt/share/a" -> "\\server\share\a"); empty when no root holds it or a name in it
    // holds a "\".
    QString toWindows(const QString& hostPath) const;

    static bool isWindowsAbsolute(const QString& path);

private:
    QMap<QChar, QString> drives_;
    QList<Share> shares_;
};

} // namespace zepa
