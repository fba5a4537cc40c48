#pragma once

#include <QString>
#include <vector>

namespace zepa {

// One entry of a manifest: "name#folder&". The folder is relative to VUNO's folder.
struct ManifestEntry {
    QString name;
    QString folder;
    bool operator==(const ManifestEntry&) const = default;
};

// Every entry in order, as written: line breaks are no separators and stay in the names,
// text after the last "&" is ignored. An entry without "#" has an empty name.
std::vector<ManifestEntry> manifestEntries(const QString& text);

// Whether the entry may be installed: a name, and neither name nor folder leaves VUNO's
// folder once "/" counts as "\" and "%20", "%22" are decoded.
bool isInstallable(const ManifestEntry& entry);

// Whether the entry would write a file named as `program` (VUNO's, VUNOEXE), in any folder:
// Windows ignores case and drops trailing dots and blanks, so "VUNO.EXE." is that file too.
// No manifest writes VUNO's program.
bool namesProgram(const ManifestEntry& entry, const QString& program);

// A manifest's text is one only when it holds both markers.
bool looksLikeManifest(const QString& text);

} // namespace zepa
