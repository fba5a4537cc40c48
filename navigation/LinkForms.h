#pragma once

#include <QString>

namespace zepa {

// The text forms in which the browser reports links, and the neighbours of a file. All four
// are pure: they touch no file.

// The local path behind a file address ("file:///C:/a%20b/c.vnx" -> "C:\a b\c.vnx",
// "file://server/share/a" -> "\\server\share\a"); text without "file://", and any web address
// (see isLocalTarget), comes back unchanged.
QString CutNN(const QString& S);
// "/" -> "\", "%20" -> " ", "%22" -> "\"", in that order; no other escape is decoded.
QString CutNN2(const QString& S);
// The web address's folder part (through its last "/") followed by S2.
QString URLF(const QString& S1, const QString& S2);
// The local path's folder part (through its last "\") followed by S2.
QString FILF(const QString& S1, const QString& S2);

// Why a name taken from a link or a manifest may not be used below a folder; None when it
// may. Both "\" and "/" separate components.
enum class NameRefusal {
    None,
    Empty,      ///< nothing, or only separators
    Rooted,     ///< begins with "\" or "/" (also every UNC form)
    Drive,      ///< holds ":" (a drive, a stream or an address)
    ParentStep, ///< a ".." component
    Control,    ///< a control or format character, which nobody sees (see isInvisibleCharacter)
};
NameRefusal refuseName(const QString& name);
inline bool isSafeName(const QString& name) {
    return refuseName(name) == NameRefusal::None;
}

// What a desktop copy or export link names: the folder to copy (F1), that folder's own name
// (FF) and the name of the folder to make on the desktop (F2).
struct ExportArguments {
    QString F1, FF, F2;
    bool operator==(const ExportArguments&) const = default;
};
// The link's path without its closing "!" or "$", split at "\" only.
ExportArguments exportArguments(const QString& path);

} // namespace zepa
