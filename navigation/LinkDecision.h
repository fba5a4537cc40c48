#pragma once

#include "kernel/MainState.h"
#include "navigation/LinkGrammar.h"
#include "platform/Files.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace zepa {

// How a navigation came about.
enum class NavigationKind {
    Link,        ///< a link clicked in the page (Chromium also reports a script's "location" so)
    Script,      ///< the page's own doing: a script, a frame's content
    Form,        ///< a form sent
    Redirect,    ///< a server's answer to an earlier request, or a page replacing its entry
    Reload,      ///< the page loaded again
    BackForward, ///< a step through the history
    Typed,       ///< ZEPA's own: the start page, the side bar, the clip, the pupil's typing
    PageWritten, ///< ZEPA's navigation to a text that a page wrote (the address bar, the clip)
};

// Who started a navigation, by the browser's own record of it (never by an address's text).
enum class Initiator {
    None,      ///< no record
    LocalPage, ///< a page on this computer or the school's network
    WebPage,   ///< a page from the web
    WebFrame,  ///< a web page in a frame of a local page
};

struct NavigationRequest {
    QString URL; ///< in the Windows forms the material's links use
    NavigationKind kind = NavigationKind::Typed;
    Initiator initiator = Initiator::None;
    bool mainFrame = true;
};

// Whether the request may reach anything local: ZEPA's own navigations and a local page's may;
// a web page's, a web frame's and one of unknown origin may not. A redirect's initiator is the
// address it redirects from; text a page wrote counts as that page's.
bool mayReachLocal(const NavigationRequest& request);

// The filter's rows, in the order they are tried: the first whose test holds takes the link.
enum class NavigationRow {
    AtSign = 1,    ///< ends in "@": opened with the system
    OutsideSite,   ///< one of the outside sites: the system's browser
    DesktopCopy,   ///< local, ends in "!"
    DesktopExport, ///< local, ends in "$"
    MissingFile,   ///< local, names a file that is not there: a beep
    Folder,        ///< local, no extension: the folder opens in the shell
    Manifest,      ///< ".css": files installed into VUNO's folder
    Project,       ///< ".vnx", ".vna": VUNO opens it
    Material,      ///< sound, video, pictures, text, spreadsheets
    WebArchive,    ///< ".zip" from the web: fetched into the save folder
    Archive,       ///< ".zip": opened with the system
    Program,       ///< ".exe": started
    Page,          ///< anything else: the browser shows it
};

// How the filter reads one link: its parts, and the target's forms the rows test.
struct LinkReading {
    LinkParts parts;
    QString target;
    bool local = false;
    QString path;      ///< the converted path of a local target; a web target as it is
    QString extension; ///< of `path`, for a local target of its part before any "#"
};
LinkReading readLink(const QString& URL);

// The file whose presence decides the missing-file row: an anchor or a program's argument
// is no part of it. Empty when the row does not look (a web target, no extension).
QString existingFileCandidate(const LinkReading& link);

// The first row, from `from` on, whose test holds. Asks the file system only whether files
// exist; changes nothing.
NavigationRow firstRow(const LinkReading& link, NavigationRow from, const MainState& state,
                       const Files& files);

// What the filter decides about a navigation before it does anything: the same answer that
// decide() acts on, for anyone who wants to know what a link would do without doing it.
// The rows after a manifest, a project, a material file, a web archive or a program from the
// web that cannot be used (a fetch that fails, a file that is no manifest) are decided only
// when that happens; this is the first decision.
struct LinkDecision {
    LinkReading link;
    bool webPageToLocal = false; ///< refused: only ZEPA and local pages reach local targets
    bool fetchesList = false;    ///< the list and its folder are used: web, or classroom mode
    QString listFolder;          ///< "name\" below the save folder, or empty
    bool listFolderRefused = false;
    std::vector<ListEntry> entries; ///< the list's entries that would be fetched
    QStringList refusedEntries;     ///< those the name rules refuse
    NavigationRow row = NavigationRow::Page;
};
LinkDecision classifyNavigation(const NavigationRequest& request, const MainState& state,
                                const Files& files);

} // namespace zepa
