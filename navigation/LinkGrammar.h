#pragma once

#include <QString>
#include <QStringList>

namespace zepa {

// A link of the material as the browser reports it:
//   target [ "&&&" entry { "&&&" entry } ] [ "###" folder ]
// The list must come before the folder: after a leading "###" the "&&&" part is the folder's.
struct LinkParts {
    QString target;
    QStringList entries; ///< empty when the link names no list
    QString folder;      ///< empty when the link names no folder
    bool hasFolder = false;
};
LinkParts splitLink(const QString& link);

// One entry of a link's list, ready to be fetched: an entry written with a leading ".." is
// stored at the top of the save folder instead of in the list's folder.
struct ListEntry {
    QString name;
    bool atTop = false;
};
// The entries that may be fetched, in order; a name that would leave the save folder, once
// "/" counts as "\" and "%20", "%22" are decoded, is skipped.
std::vector<ListEntry> fetchableEntries(const QStringList& entries);
// Whether a list folder may be made under the save folder.
bool isSafeListFolder(const QString& folder);

// The terms by which the filter reads a target.
namespace link {
// Names something on this computer or the school's network (see isLocalTarget).
bool isLocal(const QString& target);
// The Windows path behind a local target: a file address converted, a path written with "/"
// turned to "\".
QString localPath(const QString& target);
// From the last "." to the end; empty when a "\" or ":" follows that ".".
QString extension(const QString& target);
// After the last "\" or ":".
QString fileNamePart(const QString& target);
// The file-name part after its last separator ("/" when the target holds one, else "\").
QString lastSegment(const QString& target);
// The target through its last separator.
QString sourceFolder(const QString& target);
} // namespace link

} // namespace zepa
