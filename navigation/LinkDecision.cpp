/*
 * Reads one navigation's address and decides what should become of it, without acting on the
 * answer. The address is split and converted once into a reading. A gate then stops requests with
 * no standing to reach local targets, the link's list and folder are vetted, and a fixed series of
 * tests on the reading picks a row. The search can also start part way down the rows. Nothing is
 * kept between calls, so the answer depends on the request, the state passed in and which files
 * exist.
 */
#include "navigation/LinkDecision.h"

#include <algorithm>

namespace zepa {

namespace {

// Entries must be lower case, since the link's extension is lowered before the comparison. They
// match as substrings: ".xls" also takes ".xlsx", while ".jpeg" needs its own entry because it
// does not hold ".jpg".
const QString kMaterialExtensions[] = {
    QStringLiteral(".wav"), QStringLiteral(".mid"),  QStringLiteral(".txt"), QStringLiteral(".xls"),
    QStringLiteral(".wma"), QStringLiteral(".mp3"),  QStringLiteral(".mp4"), QStringLiteral(".avi"),
    QStringLiteral(".jpg"), QStringLiteral(".jpeg"), QStringLiteral(".bmp")};

bool isMaterial(const QString& extension) {
    const QString lower = extension.toLower();
    // A web extension runs to the end of the address, so "song.mp3?x=1" gives ".mp3?x=1"; testing
    // for equality would miss it.
    return std::ranges::any_of(kMaterialExtensions,
                               [&](const QString& known) { return lower.contains(known); });
}

// A local link's anchor is no part of its file: "dbm.html#module-dbm.dumb" names the page
// dbm.html, as the browser reads it. A "#" in a file's own name reaches the filter as "%23".
QString withoutAnchor(const QString& path) {
    const qsizetype hash = path.indexOf(u'#');
    return hash < 0 ? path : path.left(hash);
}

bool isArchive(const QString& extension) {
    return extension.contains(QLatin1String(".zip")) || extension.contains(QLatin1String(".ZIP"));
}

} // namespace

LinkReading readLink(const QString& URL) {
    LinkReading link;
    link.parts = splitLink(URL);
    link.target = link.parts.target;
    link.local = link::isLocal(link.target);
    // The browser reports a local file as "file:///Z:/..." with "/": only the converted path
    // splits into extension and name as the rows expect.
    link.path = link.local ? link::localPath(link.target) : link.target;
    // Without the cut, "C:\a\dbm.html#module-dbm.dumb" would give ".dumb" instead of ".html". Only
    // the extension loses the anchor; `path` keeps it.
    link.extension = link::extension(link.local ? withoutAnchor(link.path) : link.path);
    return link;
}

QString existingFileCandidate(const LinkReading& link) {
    if (!link.local || link.extension.isEmpty()) return {};
    QString file = withoutAnchor(link.path);
    // "C:\t\run.exe+5" is looked up as "C:\t\run.exe". A "+" that stands only in a folder's name
    // leaves the path whole.
    if (link::fileNamePart(file).contains(u'+')) file.truncate(file.indexOf(u'+'));
    return file;
}

NavigationRow firstRow(const LinkReading& link, NavigationRow from, const MainState& state,
                       const Files& files) {
    using enum NavigationRow;
    const QString& t = link.target;
    const QString& ext = link.extension;
    const bool local = link.local;
    const bool fetches = !local || state.DL;
    // Walks the enum's numeric order, so a new row must stand in the enum at its priority and get
    // a case here. Page has no test: it is what remains, also when `from` is Page itself.
    for (int row = int(from); row < int(Page); ++row) {
        switch (NavigationRow(row)) {
        case AtSign:
            if (t.endsWith(u'@')) return AtSign;
            break;
        case OutsideSite:
            if (state.outsideSites.matches(t)) return OutsideSite;
            break;
        // This row and the next come before the missing-file row, which would otherwise look for a
        // file whose name includes the closing mark.
        case DesktopCopy:
            if (local && t.endsWith(u'!')) return DesktopCopy;
            break;
        case DesktopExport:
            if (local && t.endsWith(u'$')) return DesktopExport;
            break;
        case MissingFile:
            if (local && !ext.isEmpty() && !files.fileExists(existingFileCandidate(link)))
                return MissingFile;
            break;
        case Folder:
            if (local && ext.isEmpty()) return Folder;
            break;
        case Manifest:
            if (ext.contains(QLatin1String(".css"))) return Manifest;
            break;
        case Project:
            if (ext.contains(QLatin1String(".vnx")) || ext.contains(QLatin1String(".vna")))
                return Project;
            break;
        case Material:
            // A local target outside classroom mode must exist under its full path, anchor
            // included; otherwise the search goes on to the later rows.
            if (isMaterial(ext) && (fetches || files.fileExists(link.path))) return Material;
            break;
        case WebArchive:
            // Takes web archives before the general row below, which a web target reaches only
            // when the search starts after this one.
            if (!local && isArchive(ext)) return WebArchive;
            break;
        case Archive:
            if (isArchive(ext)) return Archive;
            break;
        case Program:
            if (ext.contains(QLatin1String(".exe")) || ext.contains(QLatin1String(".EXE")))
                return Program;
            break;
        case Page:
            break;
        }
    }
    return Page;
}

bool mayReachLocal(const NavigationRequest& request) {
    switch (request.kind) {
    case NavigationKind::Typed:
        return true;
    case NavigationKind::Redirect: // by the address it redirects from
    case NavigationKind::Link:
    case NavigationKind::Script:
    case NavigationKind::Form:
    case NavigationKind::Reload:
    case NavigationKind::BackForward:
    case NavigationKind::PageWritten:
        break;
    }
    // Every kind but Typed is judged by its initiator alone, so a missing record is refused just
    // like a web page.
    return request.initiator == Initiator::LocalPage;
}

LinkDecision classifyNavigation(const NavigationRequest& request, const MainState& state,
                                const Files& files) {
    LinkDecision decision;
    decision.link = readLink(request.URL);
    const LinkReading& link = decision.link;
    // Comes before the list and the row are worked out. A refused decision leaves `row` at its
    // default, Page, so callers must look at `webPageToLocal` first.
    if (link.local && !mayReachLocal(request)) {
        // A step back or forward to a local page returns to a page the browser showed before: no
        // web page can write a local entry into the history, and the pupil's mouse button or key
        // for "back" reaches the engine unmarked.
        const bool shownBefore =
            request.mainFrame && request.kind == NavigationKind::BackForward &&
            firstRow(link, NavigationRow::AtSign, state, files) == NavigationRow::Page;
        // A step back to "C:\m\a.html" passes while that file exists. Once it is gone the row is
        // MissingFile and the step is refused.
        if (!shownBefore) {
            decision.webPageToLocal = true;
            return decision;
        }
    }
    // When this is false, the list and folder are ignored rather than refused, and the refusal
    // fields stay empty.
    decision.fetchesList = !state.ZEPAHOZON.isEmpty() && (!link.local || state.DL);
    if (decision.fetchesList) {
        const LinkParts& parts = link.parts;
        if (parts.hasFolder) {
            if (isSafeListFolder(parts.folder))
                decision.listFolder = parts.folder + QLatin1Char('\\');
            else
                decision.listFolderRefused = true;
        }
        // A refused folder drops the whole list: both `entries` and `refusedEntries` stay empty.
        if (!decision.listFolderRefused) {
            decision.entries = fetchableEntries(parts.entries);
            // Each entry is tried alone, because the joint result leaves out refused names without
            // saying which they were.
            for (const QString& entry : parts.entries)
                if (fetchableEntries({entry}).empty()) decision.refusedEntries << entry;
        }
    }
    decision.row = firstRow(link, NavigationRow::AtSign, state, files);
    return decision;
}

} // namespace zepa
