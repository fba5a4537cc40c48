#pragma once

// A small tmpfs mounted on a folder for one test and unmounted by it again: a save folder
// that can be filled to its last block. Needs the right to mount (the tests run as root).

#include <QByteArray>
#include <QFile>
#include <QString>
#include <sys/mount.h>
#include <sys/statvfs.h>

namespace zepa::testing {

class SmallDisk {
public:
    SmallDisk(const QString& folder, qint64 bytes) : folder_(QFile::encodeName(folder)) {
        const QByteArray options = "size=" + QByteArray::number(bytes) + ",mode=0777";
        mounted_ = ::mount("zepa-small-disk", folder_.constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                           options.constData()) == 0;
    }
    ~SmallDisk() {
        if (mounted_) ::umount2(folder_.constData(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool mounted() const { return mounted_; }
    qint64 freeBytes() const {
        struct statvfs disk {};
        if (::statvfs(folder_.constData(), &disk) != 0) return -1;
        return qint64(disk.f_bavail) * qint64(disk.f_frsize);
    }
    // Writes `name` until the disk has no block left, or until only `leave` bytes are free.
    void fill(const QString& name, qint64 leave = 0) const {
        QFile file(QFile::decodeName(folder_) + QLatin1Char('/') + name);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) return;
        const QByteArray block(4096, 'f');
        while (freeBytes() > leave) {
            const qint64 piece = std::min<qint64>(block.size(), freeBytes() - leave);
            if (file.write(block.constData(), piece) <= 0) break;
        }
    }

private:
    QByteArray folder_;
    bool mounted_ = false;
};

} // namespace zepa::testing
