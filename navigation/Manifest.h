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

// A manifest's text is one only when it holds both markers.
bool looksLikeManifest(const QString& text);

} // namespace zepa
