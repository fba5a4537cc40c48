/*
 * Splits a path after its last backslash; without one, -1 + 1 cuts at 0.
 */
#include "kernel/WindowsPath.h"

namespace zepa {

QString lastPart(const QString& path) {
    return path.mid(path.lastIndexOf(u'\\') + 1);
}

QString folderOf(const QString& path) {
    return path.left(path.lastIndexOf(u'\\') + 1);
}

} // namespace zepa
