#include "platform/PathMapper.h"

#include <QDir>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <optional>

namespace zepa {
namespace {

QString joinHost(const QString& base, const QString& name) {
    return base.endsWith(u'/') ? base + name : base + u'/' + name;
}

// The entry of `folder` that is `name` apart from case; nothing when there is none.
std::optional<QString> findEntry(const QString& folder, const QString& name) {
    const QString exact = joinHost(folder, name);
    if (QFileInfo::exists(exact) || QFileInfo(exact).isSymLink()) return name;
    const QStringList entries = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden |
                                                       QDir::System | QDir::NoDotAndDotDot);
    for (const QString& entry : entries)
        if (entry.compare(name, Qt::CaseInsensitive) == 0) return entry;
    return std::nullopt;
}

} // namespace

PathMapper::PathMapper(const QMap<QChar, QString>& drives) : drives_(drives) {
    if (!drives_.contains(u'Z')) drives_.insert(u'Z', QStringLiteral("/"));
}

QMap<QChar, QString> PathMapper::parseDrives(const QString& setting) {
    QMap<QChar, QString> drives;
    for (const QString& item : setting.split(u';', Qt::SkipEmptyParts)) {
        const int eq = item.indexOf(u'=');
        if (eq != 1 || !item.at(0).isLetter()) continue;
        QString root = item.mid(eq + 1).trimmed();
        if (!root.startsWith(u'/')) continue;
        while (root.size() > 1 && root.endsWith(u'/'))
            root.chop(1);
        drives.insert(item.at(0).toUpper(), root);
    }
    return drives;
}

PathMapper PathMapper::fromEnvironment() {
    return PathMapper(
        parseDrives(QProcessEnvironment::systemEnvironment().value(QStringLiteral("ZEPA_DRIVES"))));
}

bool PathMapper::isWindowsAbsolute(const QString& path) {
    return path.size() >= 2 && path.at(1) == u':' && path.at(0).isLetter() &&
           path.at(0).unicode() < 128;
}

QString PathMapper::toHost(const QString& windowsPath) const {
    QString path = windowsPath;
    path.replace(u'/', u'\\');
    if (path.isEmpty() || path.startsWith(QLatin1String("\\\\"))) return {};
    if (path.contains(QChar(0))) return {};

    QString root;
    QString rest;
    if (isWindowsAbsolute(path)) {
        const QChar drive = path.at(0).toUpper();
        if (!drives_.contains(drive)) return {};
        root = drives_.value(drive);
        rest = path.mid(2);
    } else if (path.startsWith(u'\\')) {
        root = drives_.value(u'Z');
        rest = path;
    } else {
        root = QDir::currentPath();
        rest = path;
    }

    QStringList parts;
    for (const QString& part : rest.split(u'\\', Qt::SkipEmptyParts)) {
        if (part == QLatin1String(".")) continue;
        if (part == QLatin1String("..")) {
            if (!parts.isEmpty()) parts.removeLast();
            continue;
        }
        parts << part;
    }

    QString host = root;
    bool onDisk = true;
    for (const QString& part : parts) {
        // Below the first missing component nothing can be found, so no folder is listed.
        const std::optional<QString> found = onDisk ? findEntry(host, part) : std::nullopt;
        onDisk = found.has_value();
        host = joinHost(host, found.value_or(part));
    }
    // "a\b\" names a folder: a file b must not answer for it.
    if ((rest.endsWith(u'\\') || rest.isEmpty()) && !host.endsWith(u'/')) host += u'/';
    return host;
}

QString PathMapper::toWindows(const QString& hostPath) const {
    const QString clean = QDir::cleanPath(QDir(QDir::currentPath()).absoluteFilePath(hostPath));
    QChar bestDrive = u'Z';
    QString bestRoot = drives_.value(u'Z');
    for (auto it = drives_.cbegin(); it != drives_.cend(); ++it) {
        const QString& root = it.value();
        const bool inside =
            root == QLatin1String("/") || clean == root || clean.startsWith(root + u'/');
        if (inside && root.size() > bestRoot.size()) {
            bestDrive = it.key();
            bestRoot = root;
        }
    }
    if (!(bestRoot == QLatin1String("/") || clean == bestRoot || clean.startsWith(bestRoot + u'/')))
        return {};
    QString rest = bestRoot == QLatin1String("/") ? clean.mid(1) : clean.mid(bestRoot.size() + 1);
    rest.replace(u'/', u'\\');
    return QString(bestDrive) + QStringLiteral(":\\") + rest;
}

} // namespace zepa
