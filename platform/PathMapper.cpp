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

// Characters Windows refuses in a file or folder name.
bool isForbiddenInName(QChar c) {
    return c.unicode() < 0x20 || QStringView(u"<>:\"|?*").contains(c);
}

// The names Windows keeps for devices, whatever the extension and case: "nul.txt" is the
// null device there, so a file of that name can never be made or read.
bool isDeviceName(const QString& part) {
    QString stem = part.section(u'.', 0, 0);
    while (stem.endsWith(u' '))
        stem.chop(1);
    for (const char* device : {"CON", "PRN", "AUX", "NUL"})
        if (stem.compare(QLatin1String(device), Qt::CaseInsensitive) == 0) return true;
    // COM1 to COM9 and LPT1 to LPT9; Windows counts the superscript digits 1 to 3 too.
    const QStringView digits = u"123456789\u00b9\u00b2\u00b3";
    return stem.size() == 4 && digits.contains(stem.at(3)) &&
           (stem.startsWith(QLatin1String("COM"), Qt::CaseInsensitive) ||
            stem.startsWith(QLatin1String("LPT"), Qt::CaseInsensitive));
}

QString withoutTrailingDotsAndSpaces(QString part) {
    while (!part.isEmpty() && (part.endsWith(u'.') || part.endsWith(u' ')))
        part.chop(1);
    return part;
}

// A host folder as the setting gave it, or empty when it is not absolute.
QString hostRoot(QString root) {
    root = root.trimmed();
    if (!root.startsWith(u'/')) return {};
    while (root.size() > 1 && root.endsWith(u'/'))
        root.chop(1);
    return root;
}

bool isInside(const QString& clean, const QString& root) {
    return root == QLatin1String("/") || clean == root || clean.startsWith(root + u'/');
}

} // namespace

PathMapper::PathMapper(const QMap<QChar, QString>& drives, const QList<Share>& shares)
    : drives_(drives), shares_(shares) {
    if (!drives_.contains(u'Z')) drives_.insert(u'Z', QStringLiteral("/"));
}

QMap<QChar, QString> PathMapper::parseDrives(const QString& setting) {
    QMap<QChar, QString> drives;
    for (const QString& item : setting.split(u';', Qt::SkipEmptyParts)) {
        const int eq = item.indexOf(u'=');
        if (eq != 1 || !item.at(0).isLetter() || item.at(0).unicode() >= 128) continue;
        const QString root = hostRoot(item.mid(eq + 1));
        if (!root.isEmpty()) drives.insert(item.at(0).toUpper(), root);
    }
    return drives;
}

QList<PathMapper::Share> PathMapper::parseShares(const QString& setting) {
    QList<Share> shares;
    for (const QString& item : setting.split(u';', Qt::SkipEmptyParts)) {
        const int eq = item.indexOf(u'=');
        if (eq < 0) continue;
        QString name = item.left(eq).trimmed();
        name.replace(u'/', u'\\');
        if (!name.startsWith(QLatin1String("\\\\"))) continue;
        const QStringList parts = name.mid(2).split(u'\\');
        // Exactly a server and a share, both named.
        if (parts.size() != 2 || parts[0].isEmpty() || parts[1].isEmpty()) continue;
        const QString root = hostRoot(item.mid(eq + 1));
        if (!root.isEmpty()) shares.append({name, root});
    }
    return shares;
}

PathMapper PathMapper::fromSetting(const QString& setting) {
    return PathMapper(parseDrives(setting), parseShares(setting));
}

PathMapper PathMapper::fromEnvironment() {
    return fromSetting(
        QProcessEnvironment::systemEnvironment().value(QStringLiteral("ZEPA_DRIVES")));
}

bool PathMapper::isWindowsAbsolute(const QString& path) {
    return path.size() >= 2 && path.at(1) == u':' && path.at(0).isLetter() &&
           path.at(0).unicode() < 128;
}

QString PathMapper::toHost(const QString& windowsPath) const {
    return toHost(windowsPath, findEntry);
}

QString PathMapper::toHost(const QString& windowsPath, const EntryFinder& find) const {
    QString path = windowsPath;
    path.replace(u'/', u'\\');
    if (path.isEmpty() || path.contains(QChar(0))) return {};

    QString root;
    QString rest;
    if (path.startsWith(QLatin1String("\\\\"))) {
        // "\\server\share\rest"; the device forms "\\?\" and "\\.\" name nothing here.
        const QStringList parts = path.mid(2).split(u'\\');
        if (parts.size() < 2 || parts[0].isEmpty() || parts[1].isEmpty()) return {};
        const QString name = QStringLiteral("\\\\") + parts[0] + u'\\' + parts[1];
        for (const Share& share : shares_)
            if (share.name.compare(name, Qt::CaseInsensitive) == 0) root = share.root;
        if (root.isEmpty()) return {};
        rest = QStringList(parts.mid(2)).join(u'\\');
        if (parts.size() == 2) rest = QStringLiteral("\\");
    } else if (isWindowsAbsolute(path)) {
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
    for (const QString& written : rest.split(u'\\', Qt::SkipEmptyParts)) {
        if (written == QLatin1String("..")) {
            if (!parts.isEmpty()) parts.removeLast();
            continue;
        }
        const QString part = withoutTrailingDotsAndSpaces(written);
        if (!part.isEmpty()) parts << part; // "." and names of dots and blanks name nothing
    }
    for (const QString& part : parts) {
        if (isDeviceName(part)) return {};
        for (const QChar c : part)
            if (isForbiddenInName(c)) return {};
    }

    QString host = root;
    bool onDisk = true;
    for (const QString& part : parts) {
        // Below the first missing component nothing can be found, so no folder is listed.
        const std::optional<QString> found = onDisk ? find(host, part) : std::nullopt;
        onDisk = found.has_value();
        host = joinHost(host, found.value_or(part));
    }
    // "a\b\" names a folder: a file b must not answer for it.
    if ((rest.endsWith(u'\\') || rest.isEmpty()) && !host.endsWith(u'/')) host += u'/';
    return host;
}

QString PathMapper::toWindows(const QString& hostPath) const {
    const QString clean = QDir::cleanPath(QDir(QDir::currentPath()).absoluteFilePath(hostPath));
    // The deepest root that holds the path names it: a share or drive mounted inside Z:
    // wins over Z: itself.
    QString prefix = QStringLiteral("Z:");
    QString bestRoot = drives_.value(u'Z');
    if (!isInside(clean, bestRoot)) bestRoot.clear();
    for (auto it = drives_.cbegin(); it != drives_.cend(); ++it)
        if (isInside(clean, it.value()) && it.value().size() > bestRoot.size()) {
            prefix = QString(it.key()) + u':';
            bestRoot = it.value();
        }
    for (const Share& share : shares_)
        if (isInside(clean, share.root) && share.root.size() > bestRoot.size()) {
            prefix = share.name;
            bestRoot = share.root;
        }
    if (bestRoot.isEmpty()) return {};
    QString rest = bestRoot == QLatin1String("/") ? clean.mid(1) : clean.mid(bestRoot.size() + 1);
    // A host name may hold "\\", which would turn into separators (and "..") on the way back.
    if (rest.contains(u'\\')) return {};
    rest.replace(u'/', u'\\');
    return prefix + u'\\' + rest;
}

} // namespace zepa
