/*
 * Splits a manifest's text into name and folder pairs, rejecting nothing, and tests single entries
 * on their CutNN2 form while the entry itself keeps the text as written.
 */
#include "navigation/Manifest.h"

#include "kernel/WindowsPath.h"
#include "navigation/LinkForms.h"

namespace zepa {

std::vector<ManifestEntry> manifestEntries(const QString& text) {
    std::vector<ManifestEntry> entries;
    QString rest = text;
    // "a#x&b&c" gives (a, x), then an empty name with folder b, and drops "c"; "a&b#c" gives the
    // single name "a&b" with no folder.
    while (rest.contains(QLatin1Char('&'))) {
        ManifestEntry entry;
        // Without "#" the name is empty and the cut removes nothing.
        const qsizetype hash = rest.indexOf(QLatin1Char('#'));
        entry.name = hash < 0 ? QString() : rest.left(hash);
        rest = rest.mid(hash + 1);
        // When the name swallowed the last "&", the entry has no folder and the walk ends.
        const qsizetype amp = rest.indexOf(QLatin1Char('&'));
        entry.folder = amp < 0 ? QString() : rest.left(amp);
        rest = rest.mid(amp + 1);
        entries.push_back(entry);
    }
    return entries;
}

bool isInstallable(const ManifestEntry& entry) {
    if (!isSafeName(CutNN2(entry.name))) return false;
    const QString folder = CutNN2(entry.folder);
    return folder.isEmpty() || isSafeName(folder);
}

bool namesProgram(const ManifestEntry& entry, const QString& program) {
    QString name = lastPart(CutNN2(entry.name));
    while (name.endsWith(QLatin1Char('.')) || name.endsWith(QLatin1Char(' ')))
        name.chop(1);
    const QString programName = lastPart(CutNN2(program));
    // Without the empty test, a blank program path would match an entry whose name is empty or
    // only dots and blanks.
    return !programName.isEmpty() && name.compare(programName, Qt::CaseInsensitive) == 0;
}

bool looksLikeManifest(const QString& text) {
    return text.contains(QLatin1Char('#')) && text.contains(QLatin1Char('&'));
}

} // namespace zepa
