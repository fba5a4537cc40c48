/*
 * Completes a save dialog's file name from the text alone, without looking at the disk.
 */
#include "platform/Dialogs.h"

namespace zepa {

qsizetype fileNameStart(const QString& path) {
    // Without a separator both searches give -1, so the name starts at 0.
    return std::max(path.lastIndexOf(u'\\'), path.lastIndexOf(u'/')) + 1;
}

QString fileNameWithSuffix(const QString& path, const QString& filter, int filterIndex,
                           const QString& defaultSuffix) {
    const qsizetype nameStart = fileNameStart(path);
    QString name = path.mid(nameStart);
    while (name.endsWith(u'.'))
        name.chop(1);
    // A dot left inside the name counts as an extension; the path then returns unchanged, trailing
    // dots included.
    if (name.isEmpty() || name.contains(u'.')) return path;
    QString suffix = defaultSuffix;
    const QStringList parts = filter.split(u'|');
    // Names and patterns alternate: index 2 in "A|*.a|B|*.b;*.c" reads parts[3], giving "b".
    const qsizetype patterns = 2 * qsizetype(filterIndex) - 1;
    if (filterIndex > 0 && patterns < parts.size()) {
        const QString first = parts[patterns].section(u';', 0, 0).trimmed();
        const QString extension = first.section(u'.', 1);
        if (first.startsWith(QStringLiteral("*.")) && !extension.isEmpty() &&
            !extension.contains(u'*') && !extension.contains(u'?'))
            suffix = extension;
    }
    return suffix.isEmpty() ? path.left(nameStart) + name
                            : path.left(nameStart) + name + u'.' + suffix;
}

} // namespace zepa
