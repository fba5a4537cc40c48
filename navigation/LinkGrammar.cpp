/*
 * Takes a link's text apart and answers questions about its target by searching for separators,
 * without touching a file. splitLink separates target, list and folder; the name checks then
 * decode a copy of each name with CutNN2 before judging it, and the helpers in the inner namespace
 * cut paths, extensions and names out of the target.
 */
#include "navigation/LinkGrammar.h"

#include "navigation/LinkForms.h"
#include "platform/LocalTarget.h"

#include <vector>

namespace zepa {

namespace {

const QString kListMarker = QStringLiteral("&&&");
const QString kFolderMarker = QStringLiteral("###");

// A single "/" anywhere decides for "/", even when the target also holds "\".
QChar separatorOf(const QString& target) {
    if (target.contains(u'/')) return u'/';
    return u'\\';
}

} // namespace

LinkParts splitLink(const QString& link) {
    LinkParts parts;
    QString rest = link;
    // The folder is cut off first, so "a.htm&&&b.zip&&&c.zip###kurs" leaves
    // "a.htm&&&b.zip&&&c.zip" for the list step, which yields the entries "b.zip" and "c.zip".
    if (const qsizetype folder = rest.indexOf(kFolderMarker); folder >= 0) {
        parts.folder = rest.mid(folder + kFolderMarker.size());
        parts.hasFolder = true;
        rest.truncate(folder);
    }
    if (const qsizetype list = rest.indexOf(kListMarker); list >= 0) {
        parts.entries = rest.mid(list + kListMarker.size()).split(kListMarker);
        rest.truncate(list);
    }
    parts.target = rest;
    return parts;
}

std::vector<ListEntry> fetchableEntries(const QStringList& entries) {
    std::vector<ListEntry> fetchable;
    for (const QString& entry : entries) {
        ListEntry e;
        e.atTop = entry.startsWith(QLatin1String(".."));
        e.name = e.atTop ? entry.mid(2) : entry;
        // Only the check sees the decoded name; the entry keeps its original spelling, because it
        // also becomes part of the address to fetch. "..b.zip" passes as "b.zip" at the top, but
        // "..\b.zip" leaves "\b.zip" and is skipped as rooted.
        if (isSafeName(CutNN2(e.name))) fetchable.push_back(e);
    }
    return fetchable;
}

bool isSafeListFolder(const QString& folder) {
    return isSafeName(CutNN2(folder));
}

namespace link {

bool isLocal(const QString& target) {
    return isLocalTarget(target);
}

QString localPath(const QString& target) {
    if (target.contains(QLatin1String("file://"))) return CutNN(target);
    if (target.contains(u'\\') || target.contains(QLatin1String("file:"), Qt::CaseInsensitive))
        return target;
    // "z:/a/b.vnx" and "//server/share/a" are paths written with the other slash; a program's
    // argument behind "+" keeps its own.
    QString path = target;
    const qsizetype plus = path.indexOf(u'+');
    const qsizetype end = plus < 0 ? path.size() : plus;
    for (qsizetype i = 0; i < end; ++i)
        if (path.at(i) == u'/') path[i] = u'\\';
    return path;
}

QString extension(const QString& target) {
    const qsizetype dot = target.lastIndexOf(u'.');
    if (dot < 0) return {};
    const QString ext = target.mid(dot);
    // The last "." of "C:\a.b\c" belongs to a folder, so the file has no extension.
    if (ext.contains(u'\\') || ext.contains(u':')) return {};
    return ext;
}

QString fileNamePart(const QString& target) {
    const qsizetype cut = std::max(target.lastIndexOf(u'\\'), target.lastIndexOf(u':'));
    return target.mid(cut + 1);
}

QString lastSegment(const QString& target) {
    const QString name = fileNamePart(target);
    return name.mid(name.lastIndexOf(separatorOf(target)) + 1);
}

QString sourceFolder(const QString& target) {
    return target.left(target.lastIndexOf(separatorOf(target)) + 1);
}

} // namespace link

} // namespace zepa
