/*
 * Turns the filter's decision about one link into a report line that tells a teacher what a click
 * will do. describe() fills in the link and its row, then lets the row choose the mark, sentence
 * and guide section, asking the files whether a local target exists where that matters. Programs
 * may also be put to a probe, whose answers are kept for later links. Last, the entries of a
 * download list are added as details, which leave the mark as it is.
 */
#include "check/LinkDescription.h"

#include "navigation/LinkForms.h"

#include <QUrl>
#include <algorithm>

namespace zepa {

namespace {

// The rows by the names the filter's code gives them, in the rows' order.
constexpr const char* kRowNames[] = {
    "AtSign",  "OutsideSite", "DesktopCopy", "DesktopExport", "MissingFile", "Folder", "Manifest",
    "Project", "Material",    "WebArchive",  "Archive",       "Program",     "Page"};

// Counts from AtSign, which gives index 0. The rows must follow each other without gaps in the
// order of kRowNames, and a row ahead of AtSign must not be passed in.
QString rowName(NavigationRow row) {
    return QString::fromLatin1(kRowNames[int(row) - int(NavigationRow::AtSign)]);
}

// The rows whose outcome needs nothing looked up.
struct FixedOutcome {
    NavigationRow row;
    CheckMark mark;
    const char16_t* what;
    const char* guide;
};
// Each row here needs its case label in describe(), and each of those labels its row here, because
// the search there takes a match for granted.
constexpr FixedOutcome kFixedOutcomes[] = {
    {NavigationRow::OutsideSite, CheckMark::Notice, u"外部のサイト: ふだんのブラウザーで開きます",
     "link-outside"},
    {NavigationRow::WebArchive, CheckMark::Notice,
     u"保存フォルダーにダウンロードして、展開をたのみます", "link-archive"},
    {NavigationRow::Archive, CheckMark::Fine, u"圧縮ファイルをシステムで開きます", "link-archive"},
};

} // namespace

LinkDescription::LinkDescription(const Files& files, const MainState& state,
                                 const ProgramProbe& probe)
    : files_(files), state_(state), probe_(probe) {}

CheckLine LinkDescription::describe(const LinkDecision& d, int at, const QString& label,
                                    const QString& link) {
    // Starts as Fine without a sentence; a row that needs another mark sets it before calling
    // needs.
    CheckLine l = checkLine(CheckMark::Fine, at, label, QString());
    l.link = link;
    l.row = rowName(d.row);
    const LinkReading& r = d.link;
    using enum CheckMark;
    const QString missing = QStringLiteral("check-missing");
    // What the row does to a file or a folder that must be there.
    const auto needs = [&](bool there, const QString& what, const QString& guide,
                           const QString& path) {
        // A target that is there keeps the mark set so far. One that is not there becomes a
        // Problem, and its guide section gives way to the one on missing files.
        if (there)
            l.setOutcome(l.mark, what + path, guide);
        else
            l.setOutcome(Problem, QStringLiteral("見つかりません: ") + path, missing);
    };
    // Comes before the rows because it overrules them: the link fails whatever its target is, so
    // nothing is looked up and no list is described. The row name is still set, so the link is
    // counted.
    if (d.webPageToLocal) {
        l.row = QStringLiteral("WebPageToLocal");
        l.setOutcome(Problem,
                     QStringLiteral("ウェブのページからは、この PC のファイルは開けません"),
                     QStringLiteral("link-web"));
        return l;
    }
    switch (d.row) {
    case NavigationRow::AtSign: {
        // Drops the sign at the end: "a/b.txt@" opens "a/b.txt".
        const QString opened = (r.local ? r.path : r.target).chopped(1);
        l.mark = Notice;
        // A web target cannot be looked up here, so it is taken as there; only a local one can be
        // reported missing.
        needs(!r.local || files_.anyExists(opened), QStringLiteral("システムで開きます: "),
              QStringLiteral("link-at"), opened);
        break;
    }
    case NavigationRow::DesktopCopy:
    case NavigationRow::DesktopExport: {
        // Both rows need the same folder to exist and differ only in wording and guide section.
        const bool copy = d.row == NavigationRow::DesktopCopy;
        // The folder copied is the one before the desktop folder's name: "a/b!" copies a.
        const QString folder = exportArguments(r.path.chopped(1)).F1;
        l.mark = Notice;
        needs(files_.folderExists(folder),
              copy ? QStringLiteral("デスクトップにコピーします: ")
                   : QStringLiteral("デスクトップに書き出します: "),
              copy ? QStringLiteral("link-copy") : QStringLiteral("link-export"), folder);
        break;
    }
    case NavigationRow::MissingFile:
        // The row already says that the file is missing, so this goes straight to the Problem
        // outcome; the empty sentence is not used.
        needs(false, QString(), missing, existingFileCandidate(r));
        break;
    case NavigationRow::Folder:
        needs(files_.folderExists(r.path), QStringLiteral("フォルダーを開きます: "),
              QStringLiteral("link-folder"), r.path);
        break;
    case NavigationRow::Manifest:
        // A local manifest is Fine. The contents of one on the web are read only at the click, so
        // the teacher gets a notice.
        if (r.local)
            l.setOutcome(Fine,
                         QStringLiteral("マニフェスト: VUNO のフォルダーにファイルを入れます"),
                         QStringLiteral("link-manifest"));
        else
            l.setOutcome(Notice,
                         QStringLiteral("ウェブのマニフェスト: 中身はクリックしたときに読まれます"),
                         QStringLiteral("link-manifest"));
        break;
    case NavigationRow::Project:
        // The web case is tested first, so DL matters only for local files: with it the project is
        // copied to the save folder, without it VUNO opens it where it is.
        l.setOutcome(
            Fine,
            !r.local ? QStringLiteral("保存フォルダーにダウンロードして、VUNO で作品を開きます")
            : state_.DL ? QStringLiteral("保存フォルダーにコピーして、VUNO で作品を開きます")
                        : QStringLiteral("VUNO で作品を開きます"),
            QStringLiteral("link-project"));
        break;
    case NavigationRow::Material:
        // Web files and local files under DL share a sentence, as both pass through the save
        // folder.
        l.setOutcome(Fine,
                     !r.local || state_.DL
                         ? QStringLiteral("保存フォルダーに入れて、システムで開きます")
                         : QStringLiteral("システムで開きます"),
                     QStringLiteral("link-material"));
        break;
    case NavigationRow::OutsideSite:
    case NavigationRow::WebArchive:
    case NavigationRow::Archive: {
        const FixedOutcome& fixed = *std::ranges::find(kFixedOutcomes, d.row, &FixedOutcome::row);
        l.setOutcome(fixed.mark, QString::fromUtf16(fixed.what), QString::fromLatin1(fixed.guide));
        break;
    }
    case NavigationRow::Program:
        describeProgram(r, l);
        break;
    case NavigationRow::Page:
        describePage(r, l);
        break;
    }
    // Runs after the switch because it only adds details, whatever the outcome was.
    describeList(d, l);
    return l;
}

void LinkDescription::describePage(const LinkReading& r, CheckLine& l) {
    const QString guide = QStringLiteral("link-page");
    // Existence is not tested here; a missing file has a row of its own. QUrl gives the scheme in
    // lower case, so "HTTP:" also counts as the web, while "mailto:" ends in the notice.
    if (r.local)
        l.setOutcome(CheckMark::Fine, QStringLiteral("ページを表示します"), guide);
    else if (const QString scheme = QUrl(r.target).scheme();
             scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        l.setOutcome(CheckMark::Fine, QStringLiteral("ウェブのページを ZEPA で表示します"),
                     QStringLiteral("link-web"));
    else
        l.setOutcome(CheckMark::Notice,
                     QStringLiteral("ZEPA のブラウザーに渡します (表示できないかもしれません)"),
                     guide);
}

void LinkDescription::describeProgram(const LinkReading& r, CheckLine& l) {
    // A program is at least a notice, as it starts something outside the page. The sentence is
    // filled in below and the probe may still turn it into a problem.
    l.setOutcome(CheckMark::Notice, QString(), QStringLiteral("link-program"));
    // Prefers the file that was found over the path as written, so the name tested below is that
    // of the program that would run.
    const QString name =
        link::fileNamePart(existingFileCandidate(r).isEmpty() ? r.path : existingFileCandidate(r));
    if (!r.local)
        l.what = QStringLiteral("ダウンロードして、たずねてから起動するプログラム");
    else if (state_.DL)
        l.what = QStringLiteral("保存フォルダーにコピーして、たずねずに起動するプログラム");
    else
        l.what = QStringLiteral("たずねずに起動するプログラム");
    // Looks at the file name alone: "start_app.exe" gets the addition, an underscore in a folder's
    // name does not.
    if (r.local && name.contains(u'_')) l.what += QStringLiteral(" (ZEPA はそのあと終わります)");
    // A program on the web is not here to be probed, and without a probe the notice stands.
    if (!r.local || !probe_) return;
    const QString program = existingFileCandidate(r);
    // An empty answer means the program can start. A reason replaces the whole sentence, including
    // the addition about ZEPA ending.
    if (const QString why = probed(program); !why.isEmpty()) {
        l.setOutcome(CheckMark::Problem, QStringLiteral("プログラムを起動できません: ") + why,
                     QStringLiteral("link-program"));
    }
}

void LinkDescription::describeList(const LinkDecision& d, CheckLine& l) const {
    const LinkParts& parts = d.link.parts;
    // A link that names neither entries nor a folder has no list, so it gets no detail.
    if (parts.entries.isEmpty() && !parts.hasFolder) return;
    // The link has a list, but this decision does not fetch it; one detail says so in place of the
    // entries.
    if (!d.fetchesList) {
        l.details << QStringLiteral("一覧 (&&&, ###) はウェブのリンクと教室モードでだけ使われます");
        return;
    }
    // The target is joined without adding separators, so the folders must bring their own: with
    // "S/" and "A/", x.vnx goes to "S/A/x.vnx", or to "S/x.vnx" when the entry is at the top.
    for (const ListEntry& entry : d.entries)
        l.details << QStringLiteral("一覧: %1 → %2")
                         .arg(entry.name, state_.ZEPAHOZON +
                                              (entry.atTop ? QString() : d.listFolder) +
                                              entry.name);
}

// Asks the probe once for each path and keeps the answer, empty ones included, so a program linked
// from many pages is not examined again. The path is compared as text: another spelling of the
// same file is probed anew.
QString LinkDescription::probed(const QString& program) {
    const auto known = probes_.constFind(program);
    if (known != probes_.cend()) return *known;
    return *probes_.insert(program, probe_(program));
}

} // namespace zepa
