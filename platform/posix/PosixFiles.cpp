#include "platform/posix/PosixFiles.h"

#include <QCollator>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QUuid>
#include <algorithm>

namespace zepa {
namespace {

// WriteUser is left out: Qt answers it from access(), which says yes to root for anything.
constexpr auto kAnyWrite = QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther;

// Windows' read-only attribute, read from the permission bits alone: root would otherwise
// write through anything.
bool hostReadOnly(const QString& host) {
    return QFileInfo::exists(host) && (QFile::permissions(host) & kAnyWrite) == 0;
}

// Whether a new entry may be made at `host`: its nearest existing folder must not be
// read-only by its bits either.
bool mayCreate(const QString& host) {
    QFileInfo above(QFileInfo(host).absolutePath());
    while (!above.exists() && !above.isRoot())
        above.setFile(above.absolutePath());
    return above.isDir() && !hostReadOnly(above.absoluteFilePath());
}

} // namespace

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
    QString host = hostPath(path);
    while (host.size() > 1 && host.endsWith('/'))
        host.chop(1);
    if (host.isEmpty() || QFileInfo::exists(host) || !mayCreate(host)) return false;
    return withParents ? QDir().mkpath(host) : QDir().mkdir(host);
}

bool PosixFiles::canCreateIn(const QString& folder) {
    const QString host = hostPath(folder);
    if (host.isEmpty() || !QFileInfo(host).isDir()) return false;
    const QString probe = QDir(host).filePath(
        QStringLiteral(".zepa-probe-") + QUuid::createUuid().toString(QUuid::WithoutBraces));
    if (!mayCreate(probe) || !QDir().mkdir(probe)) return false;
    QDir().rmdir(probe);
    return true;
}

bool PosixFiles::copyFile(const QString& from, const QString& to, bool overwrite) {
    const QString source = hostPath(from);
    const QString target = hostPath(to);
    if (source.isEmpty() || target.isEmpty() || !QFileInfo(source).isFile()) return false;
    if (QFileInfo::exists(target)) {
        if (!overwrite || QFileInfo(target).isDir() || hostReadOnly(target)) return false;
        // Replace through a temporary name so that a failed copy keeps the old file.
        const QString temporary = target + QStringLiteral(".zepa-copy");
        QFile::remove(temporary);
        if (!QFile::copy(source, temporary)) return false;
        QFile::setPermissions(temporary, QFile::permissions(temporary) | QFile::WriteOwner);
        QFile::remove(target);
        return QFile::rename(temporary, target);
    }
    return mayCreate(target) && QFile::copy(source, target);
}

bool PosixFiles::deleteFile(const QString& path) {
    const QString host = hostPath(path);
    if (host.isEmpty() || QFileInfo(host).isDir() || hostReadOnly(host)) return false;
    return QFile::remove(host);
}

bool PosixFiles::isReadOnly(const QString& path) const {
    const QString host = hostPath(path);
    return !host.isEmpty() && hostReadOnly(host);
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
    if (QFileInfo::exists(host) ? hostReadOnly(host) : !mayCreate(host)) return false;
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
        if (entry.startsWith('.')) continue;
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
