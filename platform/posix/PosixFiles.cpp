#include "platform/posix/PosixFiles.h"

#include <QCollator>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <algorithm>

namespace zepa {

PosixFiles::PosixFiles(PathMapper mapper) : mapper_(std::move(mapper)) {}

QString PosixFiles::hostPath(const QString& path) const {
    return mapper_.toHost(path);
}

QString PosixFiles::windowsPath(const QString& hostPath) const {
    return mapper_.toWindows(hostPath);
}

bool PosixFiles::fileExists(const QString& path) const {
    const QString host = hostPath(path);
    if (host.isEmpty()) return false;
    const QFileInfo info(host);
    return info.exists() && !info.isDir();
}

bool PosixFiles::folderExists(const QString& path) const {
    const QString host = hostPath(path);
    return !host.isEmpty() && QFileInfo(host).isDir();
}

bool PosixFiles::anyExists(const QString& path) const {
    const QString host = hostPath(path);
    return !host.isEmpty() && QFileInfo::exists(host);
}

bool PosixFiles::createFolder(const QString& path, bool withParents) {
    const QString host = hostPath(path);
    if (host.isEmpty() || QFileInfo::exists(host)) return false;
    return withParents ? QDir().mkpath(host) : QDir().mkdir(host);
}

bool PosixFiles::copyFile(const QString& from, const QString& to, bool overwrite) {
    const QString source = hostPath(from);
    const QString target = hostPath(to);
    if (source.isEmpty() || target.isEmpty() || !QFileInfo(source).isFile()) return false;
    if (QFileInfo::exists(target)) {
        if (!overwrite || QFileInfo(target).isDir()) return false;
        // Replace through a temporary name so that a failed copy keeps the old file.
        const QString temporary = target + QStringLiteral(".zepa-copy");
        QFile::remove(temporary);
        if (!QFile::copy(source, temporary)) return false;
        QFile::setPermissions(temporary, QFile::permissions(temporary) | QFile::WriteOwner);
        QFile::remove(target);
        return QFile::rename(temporary, target);
    }
    return QFile::copy(source, target);
}

bool PosixFiles::deleteFile(const QString& path) {
    const QString host = hostPath(path);
    if (host.isEmpty() || QFileInfo(host).isDir()) return false;
    return QFile::remove(host);
}

bool PosixFiles::isReadOnly(const QString& path) const {
    const QString host = hostPath(path);
    if (host.isEmpty() || !QFileInfo::exists(host)) return false;
    const auto writable = QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther;
    return (QFile::permissions(host) & writable) == 0;
}

bool PosixFiles::clearReadOnly(const QString& path) {
    const QString host = hostPath(path);
    if (host.isEmpty() || !QFileInfo::exists(host)) return false;
    return QFile::setPermissions(host,
                                 QFile::permissions(host) | QFile::WriteOwner | QFile::WriteUser);
}

std::optional<QByteArray> PosixFiles::readAll(const QString& path) const {
    const QString host = hostPath(path);
    if (host.isEmpty() || QFileInfo(host).isDir()) return std::nullopt;
    QFile file(host);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    return file.readAll();
}

bool PosixFiles::writeAll(const QString& path, const QByteArray& bytes) {
    const QString host = hostPath(path);
    if (host.isEmpty() || QFileInfo(host).isDir()) return false;
    QSaveFile file(host);
    if (!file.open(QIODevice::WriteOnly)) return false;
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

QStringList PosixFiles::listFiles(const QString& folder, const QStringList& masks) const {
    const QString host = hostPath(folder);
    if (host.isEmpty()) return {};
    QDir dir(host);
    if (!dir.exists()) return {};
    QList<QRegularExpression> patterns;
    for (const QString& mask : masks)
        patterns << QRegularExpression(QRegularExpression::wildcardToRegularExpression(mask),
                                       QRegularExpression::CaseInsensitiveOption);
    QStringList names;
    const QStringList entries = dir.entryList(QDir::Files | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        if (entry.startsWith(u'.')) continue;
        for (const QRegularExpression& pattern : patterns)
            if (pattern.match(entry).hasMatch()) {
                names << entry;
                break;
            }
    }
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        const int order = a.compare(b, Qt::CaseInsensitive);
        return order != 0 ? order < 0 : a < b;
    });
    return names;
}

QString PosixFiles::currentFolder() const {
    return mapper_.toWindows(QDir::currentPath());
}

} // namespace zepa
