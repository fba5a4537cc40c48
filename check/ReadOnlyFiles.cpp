/*
 * Answers whether a folder could be created by reading the real file system only; createFolder
 * settles on one parent folder and leaves the writability test to canCreateIn.
 */
#include "check/ReadOnlyFiles.h"

#include <QFileInfo>

namespace zepa {

namespace {

QString parentOf(const QString& path) {
    QString trimmed = path;
    while (trimmed.endsWith(u'\\'))
        trimmed.chop(1);
    const qsizetype cut = trimmed.lastIndexOf(u'\\');
    return cut < 0 ? QString() : trimmed.left(cut);
}

} // namespace

bool ReadOnlyFiles::canCreateIn(const QString& folder) {
    const QString host = real_.hostPath(folder);
    if (host.isEmpty()) return false;
    const QFileInfo info(host);
    return info.isDir() && info.isWritable();
}

bool ReadOnlyFiles::createFolder(const QString& path, bool withParents) {
    if (real_.anyExists(path)) return false;
    QString parent = parentOf(path);
    if (!withParents) return !parent.isEmpty() && canCreateIn(parent);
    // Climbs to the nearest existing ancestor: for Z:\a\b\c with only Z:\a present it stops at
    // Z:\a.
    while (!parent.isEmpty() && !real_.anyExists(parent))
        parent = parentOf(parent);
    return !parent.isEmpty() && canCreateIn(parent);
}

} // namespace zepa
