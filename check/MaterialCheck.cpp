/*
 * Runs one check of a start folder and returns its findings as a report of sections and lines. The
 * start-up code first settles the folders and the settings in a shared state, which the later
 * steps read, so the layout has to be decided before the settings and the settings before the
 * pages. From the start pages a queue then leads through the local HTML pages: the links of a page
 * are resolved, judged by the navigation filter's decision, described as report lines and, where
 * they lead to another local page, queued in turn. When the layout or the settings fail, the
 * report ends early and names what was not checked.
 */
#include "check/MaterialCheck.h"

#include "check/ChooserFitCheck.h"
#include "check/InertPlatform.h"
#include "check/LinkDescription.h"
#include "check/PageLinks.h"
#include "check/ReadOnlyFiles.h"
#include "check/RosterCheck.h"
#include "check/SettingsCheck.h"
#include "kernel/Errors.h"
#include "kernel/InvisibleCharacters.h"
#include "kernel/Settings.h"
#include "kernel/TextFiles.h"
#include "navigation/LinkDecision.h"
#include "navigation/LinkForms.h"
#include "navigation/Manifest.h"
#include "platform/BrowserAddress.h"
#include "platform/Dialogs.h"
#include "platform/LocalTarget.h"
#include "platform/PathMapper.h"
#include "shell/StartupSequence.h"

#include <QHash>
#include <QSet>
#include <QUrl>

#include <deque>

namespace zepa {

namespace {

// The value of <SAVE> that asks for the desktop by name. checkSettings needs it to tell a desktop
// that was asked for from one the program fell back to.
const QString kDesktopWord = QStringLiteral("デスクトップ");

// Takes the extension with its dot. A part of it is enough, in either case: ".html" holds ".htm"
// and ".XHTML" holds ".xht".
bool isHtml(const QString& extension) {
    return extension.contains(QLatin1String(".htm"), Qt::CaseInsensitive) ||
           extension.contains(QLatin1String(".xht"), Qt::CaseInsensitive);
}

// Callers put their own "\" between folder and name, so one left here would be doubled. The loop
// takes off a whole run of them, and a drive root loses its own too: "C:\" becomes "C:".
QString withoutTrailingBackslash(QString folder) {
    while (folder.endsWith(u'\\'))
        folder.chop(1);
    return folder;
}

// One run of the check over one start.
class CheckRun {
public:
    // The helpers receive references to members, and these are built in the order of their
    // declaration, not of this list. The program's path enters the state in the body, before run()
    // asks for the layout.
    CheckRun(const Files& files, AnsiCodec& ansi, const ProgramProbe& probe,
             const CheckStart& start)
        : files_(files, start.folder), ansi_(ansi), text_(files_, ansi), probe_(probe),
          inert_(files_, ansi, start.desktopFolder,
                 start.folder + QLatin1Char('\\') + start.programName),
          startup_(state_, text_, inert_.platform(), inert_.window()) {
        state_.programFile = start.folder + QLatin1Char('\\') + start.programName;
        report_.folder = start.folder;
        report_.classroom = start.programName.startsWith(u'_');
    }

    CheckReport run() {
        CheckSection vuno{CheckSection::Kind::Vuno, QString(), {}, false};
        // Without a layout there is no VUNO folder and hence no settings file, roster or page to
        // look for, so the report holds this one problem and the list of what was left out. KIJUN
        // already ends in "\", which is why the name is appended bare.
        if (!startup_.decideLayout()) {
            vuno.file = state_.KIJUN + QStringLiteral("VUNO");
            vuno.lines.push_back(
                checkLine(CheckMark::Problem, 0, QStringLiteral("vuno.exe"),
                          QStringLiteral("VUNO が見つかりません。ZEPA ははじまりません"),
                          QStringLiteral("vuno")));
            report_.sections.push_back(vuno);
            report_.notChecked << QStringLiteral("設定、名簿、ページ: VUNO のフォルダー (vuno.exe) "
                                                 "がないので、教材の場所が決まりません");
            return report_;
        }
        vuno.file = state_.VUNOEDIR;
        checkVuno(vuno);
        // Both sections stay open until checkSettings returns, because it may still add the line
        // on starter works to VUNO's section. Pushing VUNO's section earlier would store a copy
        // without that line.
        CheckSection settings{CheckSection::Kind::Settings, state_.RULE, {}, false};
        const bool pagesKnown = checkSettings(settings, vuno);
        report_.sections.push_back(settings);
        report_.sections.push_back(vuno);

        // The rosters lie in VUNO's folder whatever the settings say.
        std::vector<CheckSection> rosters = checkRosters(text_, files_, state_.RULEDIR);
        // The chooser's size comes from the settings file, and pagesKnown is true only when that
        // file was there and not empty.
        if (pagesKnown) addChooserFitNotices(rosters, chooserWindowSize(text_.BLOAD(state_.RULE)));
        for (CheckSection& roster : rosters)
            report_.sections.push_back(std::move(roster));
        // Comes last: it puts the start section in front of the sections gathered so far and
        // appends the pages behind them, giving start, settings, VUNO, rosters, pages.
        if (pagesKnown) crawl();
        return report_;
    }

private:
    // An empty answer from the probe means that the program starts. When no probe was given the
    // answer is empty as well, and the line reads as fine.
    void checkVuno(CheckSection& vuno) {
        const QString why = probe_ ? probe_(state_.VUNOEXE) : QString();
        vuno.lines.push_back(why.isEmpty()
                                 ? checkLine(CheckMark::Fine, 0, QStringLiteral("vuno.exe"),
                                             QStringLiteral("VUNO を起動できます"))
                                 : checkLine(CheckMark::Problem, 0, QStringLiteral("vuno.exe"),
                                             QStringLiteral("VUNO を起動できません: ") + why,
                                             QStringLiteral("vuno")));
        const QString newWork = state_.VUNOEDIR + QStringLiteral("\\NEW.vnx");
        vuno.lines.push_back(files_.fileExists(newWork)
                                 ? checkLine(CheckMark::Fine, 0, QStringLiteral("NEW.vnx"),
                                             QStringLiteral("新しい作品のひな形があります"))
                                 : checkLine(CheckMark::Problem, 0, QStringLiteral("NEW.vnx"),
                                             QStringLiteral("新しい作品のひな形がありません"),
                                             QStringLiteral("vuno")));
    }

    // False when no start page can be known, so that no page can be checked. A setting the
    // program stops at is reported by its line, and the check reads on past it.
    bool checkSettings(CheckSection& settings, CheckSection& vuno) {
        const QString guide = QStringLiteral("settings-problems");
        // The reason is set directly before "ので", so it must end in a form that can stand there:
        // "設定ファイルがない" fits as it is, while "設定ファイルが空" needs the added "な".
        const QString pagesUnknown = QStringLiteral("ページ: %1ので、最初のページが決まりません");
        const std::optional<QByteArray> bytes = files_.readAll(state_.RULE);
        if (!bytes) {
            settings.lines.push_back(checkLine(
                CheckMark::Problem, 0, QString(),
                QStringLiteral("設定ファイルがありません。ZEPA ははじまりません"), guide));
            report_.notChecked << pagesUnknown.arg(QStringLiteral("設定ファイルがない"));
            return false;
        }
        // A byte-order mark says that the file is UTF-8 or UTF-16. Testing such bytes against the
        // ANSI code page would report lines that are well written, so the test is left out for
        // them.
        const bool marked = bytes->startsWith("\xEF\xBB\xBF") || bytes->startsWith("\xFF\xFE") ||
                            bytes->startsWith("\xFE\xFF");
        if (!marked)
            for (const int at : undecodableLines(*bytes, ansi_))
                settings.lines.push_back(
                    checkLine(CheckMark::Problem, at, QString(),
                              QStringLiteral("Shift_JIS (ANSI) で読めない文字があります"), guide));
        // The decoded text serves the syntax check here and, further down, finds the line numbers
        // of the tags.
        const QString text = text_.BLOAD(state_.RULE);
        for (CheckLine& problem : checkSettingsText(text))
            settings.lines.push_back(std::move(problem));
        // A window size that is no number has its own line above; nothing else needs it.
        if (!startup_.readSettings(BadNumbers::Skip)) {
            settings.lines.push_back(
                checkLine(CheckMark::Problem, 0, QString(),
                          QStringLiteral("設定ファイルが空です。ページが開きません"), guide));
            report_.notChecked << pagesUnknown.arg(QStringLiteral("設定ファイルが空な"));
            return false;
        }
        // These two steps build on the settings just read, and the report's save folder and start
        // address can be copied only after them. A folder the program would create is merely taken
        // as created, since the check's view of the files changes nothing.
        startup_.composeSaveFolder();
        startup_.resolveStartAddress();
        report_.saveFolder = state_.ZEPAHOZON;
        report_.startAddress = state_.SYOKIURL;

        const QString save = state_.HOZONDIR;
        // The fallback shows only in the result: <SAVE> names some place other than the desktop
        // word, yet the composed folder is the desktop. An empty <SAVE> names no place and is not
        // reported.
        if (!save.isEmpty() && save != kDesktopWord && state_.ZEPAHOZONDIR == state_.DESKTOP)
            settings.lines.push_back(
                checkLine(CheckMark::Problem, lineOfTag(text, QStringLiteral("<SAVE>")),
                          QStringLiteral("<SAVE>") + save,
                          QStringLiteral(
                              "この場所は見つからず、作れません。作品はデスクトップにしまわれます"),
                          guide));
        checkStarterWorks(text, settings, vuno);
        return true;
    }

    static int lineOfTag(const QString& text, const QString& tag) {
        const qsizetype at = text.indexOf(tag);
        return at < 0 ? 0 : int(text.left(at).count(u'\n')) + 1;
    }

    // Looks for the stem followed by 1 to 100, so "abc" gives abc1.vnx to abc100.vnx, and a gap in
    // the numbers does not end the search. Works that are found are listed under VUNO, where they
    // lie; a stem without a single work is a problem of the settings, where <LOAD> stands. An
    // empty stem looks for 1.vnx and so on, and finding none of those is no problem.
    void checkStarterWorks(const QString& text, CheckSection& settings, CheckSection& vuno) {
        const QString stem = tagValue(text, QStringLiteral("<LOAD>"), QStringLiteral("</LOAD>"));
        QStringList found;
        for (int i = 1; i <= 100; ++i) {
            const QString name = stem + QString::number(i) + QStringLiteral(".vnx");
            if (files_.fileExists(state_.VUNOEDIR + QLatin1Char('\\') + name)) found << name;
        }
        if (!found.isEmpty()) {
            CheckLine works =
                checkLine(CheckMark::Fine, 0, stem.isEmpty() ? QStringLiteral("1.vnx") : stem,
                          QStringLiteral("はじめにコピーされる作品 %1 件").arg(found.size()));
            works.details = found;
            vuno.lines.push_back(works);
        } else if (!stem.isEmpty()) {
            settings.lines.push_back(checkLine(
                CheckMark::Problem, lineOfTag(text, QStringLiteral("<LOAD>")),
                QStringLiteral("<LOAD>") + stem,
                QStringLiteral("VUNO のフォルダーに %1.vnx ～ %2.vnx がひとつもありません")
                    .arg(stem + QLatin1Char('1'), stem + QStringLiteral("100")),
                QStringLiteral("vuno")));
        }
    }

    // The start pages: the start address, then every OPEN candidate and HOME that names a
    // local page.
    void crawl() {
        CheckSection start{CheckSection::Kind::Start, state_.RULE, {}, false};
        NavigationRequest first;
        first.URL = state_.SYOKIURL;
        const LinkDecision decision = classifyNavigation(first, state_, files_);
        CheckLine startLine =
            links_.describe(decision, 0, QStringLiteral("最初のページ"), first.URL);
        // An address that is neither local nor has a "://" leads to no page at all, so the
        // filter's description gives way to a plain message. A web address is not local either,
        // but keeps its description.
        if (!decision.link.local && !first.URL.contains(QLatin1String("://"))) {
            startLine.setOutcome(
                CheckMark::Problem,
                QStringLiteral("最初のページが見つかりません (<OPEN1>～<OPEN5> も <HOME> も)"),
                QStringLiteral("settings"));
        }
        start.lines.push_back(startLine);
        // Queued before the candidates, so that the page the program opens first is also the first
        // one reported.
        visit(decision);

        const QString candidates[] = {state_.OPEN1, state_.OPEN2, state_.OPEN3, state_.OPEN4,
                                      state_.OPEN5};
        const QString stem =
            StartupSequence::stem(state_.programFile.mid(fileNameStart(state_.programFile)));
        const QString folders[] = {state_.KIJUN + stem + QLatin1Char('\\'), state_.KIJUN};
        for (int n = 0; n < 5; ++n) {
            if (candidates[n].isEmpty()) continue;
            const QString tag = QStringLiteral("<OPEN%1>").arg(n + 1);
            bool seen = false;
            for (const QString& folder : folders) {
                if (!files_.fileExists(folder + candidates[n])) continue;
                NavigationRequest request;
                request.URL = QStringLiteral("file://") + folder + candidates[n];
                const LinkDecision open = classifyNavigation(request, state_, files_);
                start.lines.push_back(links_.describe(open, 0, tag, candidates[n]));
                visit(open);
                seen = true;
                break;
            }
            // A candidate that is missing is a notice and not a problem. Whether there is a start
            // page at all is judged above, from the start address.
            if (!seen)
                start.lines.push_back(checkLine(
                    CheckMark::Notice, 0, tag,
                    QStringLiteral("%1 が見つかりません (使われません)").arg(candidates[n]),
                    QStringLiteral("settings")));
        }
        // A HOME that is no local target gets no line of its own here and brings no page into the
        // queue.
        if (isLocalTarget(state_.HOME)) {
            NavigationRequest home;
            home.URL = state_.HOME;
            const LinkDecision decisionHome = classifyNavigation(home, state_, files_);
            start.lines.push_back(
                links_.describe(decisionHome, 0, QStringLiteral("<HOME>"), home.URL));
            visit(decisionHome);
        }
        // Inserted once its lines are complete, because the report keeps a copy, and before the
        // loop, whose page sections are appended at the end.
        report_.sections.insert(report_.sections.begin(), start);

        // checkPage queues further pages while this runs, so pages come out in the order in which
        // they were found. The loop ends even when pages link in circles, as visit admits a page
        // once. The path is copied first, since pop_front destroys the element.
        while (!queue_.empty()) {
            const QString page = queue_.front();
            queue_.pop_front();
            checkPage(page);
        }
    }

    // Queues a local page the browser would show, once.
    void visit(const LinkDecision& decision) {
        // Links to programs, manifests, web pages or other kinds of file have their line in the
        // report already, but there is no HTML in them to follow.
        if (decision.row != NavigationRow::Page || !decision.link.local ||
            !isHtml(decision.link.extension))
            return;
        const QString page = existingFileCandidate(decision.link);
        // The host path names each page once: the mapping resolves "..", "." and case.
        const QString key = files_.hostPath(page);
        // An empty host path means that there is no file to read. The page is marked when it is
        // queued and not when it is read, so a second link to it met in the meantime does not
        // queue it again.
        if (key.isEmpty() || seen_.contains(key)) return;
        seen_.insert(key);
        queue_.push_back(page);
    }

    void checkPage(const QString& page) {
        CheckSection section{CheckSection::Kind::Page, page, {}, false};
        const std::optional<QByteArray> bytes = files_.readAll(page);
        if (!bytes) {
            section.lines.push_back(checkLine(CheckMark::Problem, 0, QString(),
                                              QStringLiteral("ページが読めません"),
                                              QStringLiteral("check-missing")));
            report_.sections.push_back(section);
            return;
        }
        const PageContent content = readPage(decodePage(*bytes, ansi_));
        section.scriptsNavigate = content.scriptsNavigate;
        const QUrl pageUrl = QUrl::fromLocalFile(files_.hostPath(page));
        const QUrl base = content.baseAddress.isEmpty()
                              ? pageUrl
                              : pageUrl.resolved(QUrl(content.baseAddress, QUrl::TolerantMode));
        for (const PageLink& link : content.links) {
            NavigationRequest request;
            request.URL = resolved(base, link.address);
            // The request is set up as the filter would meet it from a page: a frame loads by
            // itself and outside the main frame, while a link is followed in the main frame.
            request.initiator = Initiator::LocalPage;
            request.kind = link.frame() ? NavigationKind::Script : NavigationKind::Link;
            request.mainFrame = !link.frame();
            const LinkDecision decision = classifyNavigation(request, state_, files_);
            CheckLine main = links_.describe(decision, link.line, link.text, link.address);
            // Must run before main is moved into the section, because the extra lines take their
            // line number, label and link from it.
            std::vector<CheckLine> extra = extraProblems(decision, main);
            section.lines.push_back(std::move(main));
            for (CheckLine& problem : extra)
                section.lines.push_back(std::move(problem));
            visit(decision);
        }
        report_.sections.push_back(section);
    }

    // The address as the browser reports it to the filter once it has resolved the link
    // against the page.
    QString resolved(const QUrl& base, const QString& address) const {
        // A path written out with a drive or a share is no address to resolve.
        if (PathMapper::isWindowsAbsolute(address) || address.startsWith(QLatin1String("\\\\")))
            return address;
        // Thus "..\b\x.htm" becomes "../b/x.htm" and climbs a folder when resolved, while a web
        // address that holds a "\" is passed on as written.
        QString written = address;
        // The browser reads "\" as "/" in the addresses of pages and files.
        if (!written.contains(QLatin1String("://")) || written.startsWith(QLatin1String("file:")))
            written.replace(u'\\', u'/');
        return fromBrowserUrl(base.resolved(QUrl(written, QUrl::TolerantMode)), files_);
    }

    // Returns the problems that do not fit into the link's main line. They repeat its line number,
    // label and link, so that a reader of the report can tell which link they belong to.
    std::vector<CheckLine> extraProblems(const LinkDecision& d, const CheckLine& main) {
        std::vector<CheckLine> problems;
        const auto add = [&](const QString& what, const QString& guide) {
            CheckLine p = checkLine(CheckMark::Problem, main.line, main.label, what, guide);
            p.link = main.link;
            problems.push_back(p);
        };
        if (d.listFolderRefused)
            add(QStringLiteral(
                    "一覧のフォルダー「%1」は保存フォルダーの外に出るので、一覧は使われません")
                    .arg(d.link.parts.folder),
                QStringLiteral("check-refused"));
        for (const QString& entry : d.refusedEntries)
            add(QStringLiteral("一覧の「%1」は保存フォルダーの外に出るので、使われません")
                    .arg(entry),
                QStringLiteral("check-refused"));
        // The files of a list can be looked for only when the link is local. Their place is worked
        // out from the link's target, as the list names them without it.
        if (d.fetchesList && d.link.local)
            for (const ListEntry& entry : d.entries) {
                const QString source =
                    link::localPath(link::sourceFolder(d.link.target) + entry.name);
                if (!files_.fileExists(source))
                    add(QStringLiteral("一覧のファイルがありません: ") + source,
                        QStringLiteral("check-missing"));
            }
        if (d.row == NavigationRow::Manifest && d.link.local) manifestProblems(d, add);
        return problems;
    }

    // Each manifest is read once: many pages link to the same one.
    template <typename Add> void manifestProblems(const LinkDecision& d, const Add& add) {
        // What is kept are the bare messages, not report lines, because the line number and label
        // differ with the linking page; add supplies those for the link at hand. A manifest
        // without problems is kept as an empty list and is not read again either.
        auto known = manifests_.constFind(d.link.path);
        if (known == manifests_.cend()) {
            QList<std::pair<QString, QString>> found;
            readManifest(d, [&found](const QString& what, const QString& guide) {
                found.append({what, guide});
            });
            known = manifests_.insert(d.link.path, found);
        }
        for (const auto& [what, guide] : *known)
            add(what, guide);
    }

    // Here add merely collects messages for manifestProblems. An unreadable or malformed manifest
    // yields one message and ends the reading, as there are no entries to judge.
    template <typename Add> void readManifest(const LinkDecision& d, const Add& add) {
        QString manifest;
        try {
            manifest = text_.BLOAD(d.link.path);
        } catch (const FileError&) {
            add(QStringLiteral("マニフェストが読めません"), QStringLiteral("check-missing"));
            return;
        }
        if (!looksLikeManifest(manifest)) {
            add(QStringLiteral("マニフェストの書き方 (名前#フォルダー&) になっていません"),
                QStringLiteral("link-manifest"));
            return;
        }
        for (const ManifestEntry& entry : manifestEntries(manifest)) {
            // Puts the entry back into the manifest's notation, name#folder&, so that it can be
            // found in the file.
            const QString written =
                shownName(entry.name + QLatin1Char('#') + entry.folder + QLatin1Char('&'));
            // The three refusals exclude one another: the first that applies is reported and the
            // entry is left, since a file that will not be used need not exist.
            if (holdsInvisibleCharacter(entry.name) || holdsInvisibleCharacter(entry.folder)) {
                add(QStringLiteral("マニフェストの「%1」には見えない文字があるので、使われません")
                        .arg(written),
                    QStringLiteral("check-refused"));
                continue;
            }
            if (namesProgram(entry, state_.VUNOEXE)) {
                add(QStringLiteral("マニフェストの「%1」は VUNO のプログラムなので、入れられません")
                        .arg(written),
                    QStringLiteral("check-refused"));
                continue;
            }
            if (!isInstallable(entry)) {
                add(QStringLiteral(
                        "マニフェストの「%1」は VUNO のフォルダーの外に出るので、使われません")
                        .arg(written),
                    QStringLiteral("check-refused"));
                continue;
            }
            // An accepted entry needs both its source file and its target folder. The two are
            // tested independently, so one entry can give two messages.
            const QString source = FILF(d.link.path, entry.name);
            if (!files_.fileExists(source))
                add(QStringLiteral("マニフェストのファイルがありません: ") + source,
                    QStringLiteral("check-missing"));
            const QString folder = state_.VUNOEDIR + QLatin1Char('\\') + CutNN2(entry.folder);
            if (!files_.folderExists(folder))
                add(QStringLiteral("VUNO のフォルダーに「%1」がないので、コピーされません")
                        .arg(entry.folder),
                    QStringLiteral("link-manifest"));
        }
    }

    // The order of these members matters: text_ and inert_ are built from files_, links_ refers to
    // files_, state_ and probe_, and startup_ is given state_, text_ and the platform of inert_. A
    // member has to stay below those it is built from.
    ReadOnlyFiles files_;
    AnsiCodec& ansi_;
    TextFiles text_;
    const ProgramProbe& probe_;
    InertPlatform inert_;
    MainState state_;
    LinkDescription links_{files_, state_, probe_};
    StartupSequence startup_;
    CheckReport report_;
    std::deque<QString> queue_;
    // Host paths of the pages queued so far, while queue_ holds the pages' Windows paths.
    QSet<QString> seen_;
    QHash<QString, QList<std::pair<QString, QString>>> manifests_;
};

} // namespace

// A new CheckRun serves each call, so neither the pages seen nor the manifests read carry over,
// and files changed between two calls are read afresh. The run borrows this object's members,
// which is enough because it lives for this one statement and the report is returned by value.
CheckReport MaterialCheck::run(const CheckStart& start) {
    CheckStart where = start;
    where.folder = withoutTrailingBackslash(start.folder);
    return CheckRun(files_, ansi_, probe_, where).run();
}

} // namespace zepa
