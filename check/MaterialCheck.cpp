#include "check/MaterialCheck.h"

#include "check/ChooserFitCheck.h"
#include "check/InertPlatform.h"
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

#include <algorithm>
#include <deque>

namespace zepa {

namespace {

const QString kDesktopWord = QStringLiteral("デスクトップ");

// The rows by the names the filter's code gives them, in the rows' order.
constexpr const char* kRowNames[] = {
    "AtSign",  "OutsideSite", "DesktopCopy", "DesktopExport", "MissingFile", "Folder", "Manifest",
    "Project", "Material",    "WebArchive",  "Archive",       "Program",     "Page"};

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
constexpr FixedOutcome kFixedOutcomes[] = {
    {NavigationRow::OutsideSite, CheckMark::Notice, u"外部のサイト: ふだんのブラウザーで開きます",
     "link-outside"},
    {NavigationRow::WebArchive, CheckMark::Notice,
     u"保存フォルダーにダウンロードして、展開をたのみます", "link-archive"},
    {NavigationRow::Archive, CheckMark::Fine, u"圧縮ファイルをシステムで開きます", "link-archive"},
};

bool isHtml(const QString& extension) {
    return extension.contains(QLatin1String(".htm"), Qt::CaseInsensitive) ||
           extension.contains(QLatin1String(".xht"), Qt::CaseInsensitive);
}

QString withoutTrailingBackslash(QString folder) {
    while (folder.endsWith(u'\\'))
        folder.chop(1);
    return folder;
}

// One run of the check over one start.
class CheckRun {
public:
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
        CheckSection settings{CheckSection::Kind::Settings, state_.RULE, {}, false};
        const bool pagesKnown = checkSettings(settings, vuno);
        report_.sections.push_back(settings);
        report_.sections.push_back(vuno);

        // The rosters lie in VUNO's folder whatever the settings say.
        std::vector<CheckSection> rosters = checkRosters(text_, files_, state_.RULEDIR);
        if (pagesKnown) addChooserFitNotices(rosters, chooserWindowSize(text_.BLOAD(state_.RULE)));
        for (CheckSection& roster : rosters)
            report_.sections.push_back(std::move(roster));
        if (pagesKnown) crawl();
        return report_;
    }

private:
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
        const QString pagesUnknown = QStringLiteral("ページ: %1ので、最初のページが決まりません");
        const std::optional<QByteArray> bytes = files_.readAll(state_.RULE);
        if (!bytes) {
            settings.lines.push_back(checkLine(
                CheckMark::Problem, 0, QString(),
                QStringLiteral("設定ファイルがありません。ZEPA ははじまりません"), guide));
            report_.notChecked << pagesUnknown.arg(QStringLiteral("設定ファイルがない"));
            return false;
        }
        const bool marked = bytes->startsWith("\xEF\xBB\xBF") || bytes->startsWith("\xFF\xFE") ||
                            bytes->startsWith("\xFE\xFF");
        if (!marked)
            for (const int at : undecodableLines(*bytes, ansi_))
                settings.lines.push_back(
                    checkLine(CheckMark::Problem, at, QString(),
                              QStringLiteral("Shift_JIS (ANSI) で読めない文字があります"), guide));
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
        startup_.composeSaveFolder();
        startup_.resolveStartAddress();
        report_.saveFolder = state_.ZEPAHOZON;
        report_.startAddress = state_.SYOKIURL;

        const QString save = state_.HOZONDIR;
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
        CheckLine startLine = describe(decision, 0, QStringLiteral("最初のページ"), first.URL);
        if (!decision.link.local && !first.URL.contains(QLatin1String("://"))) {
            startLine.setOutcome(
                CheckMark::Problem,
                QStringLiteral("最初のページが見つかりません (<OPEN1>～<OPEN5> も <HOME> も)"),
                QStringLiteral("settings"));
        }
        start.lines.push_back(startLine);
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
                start.lines.push_back(describe(open, 0, tag, candidates[n]));
                visit(open);
                seen = true;
                break;
            }
            if (!seen)
                start.lines.push_back(checkLine(
                    CheckMark::Notice, 0, tag,
                    QStringLiteral("%1 が見つかりません (使われません)").arg(candidates[n]),
                    QStringLiteral("settings")));
        }
        if (isLocalTarget(state_.HOME)) {
            NavigationRequest home;
            home.URL = state_.HOME;
            const LinkDecision decisionHome = classifyNavigation(home, state_, files_);
            start.lines.push_back(describe(decisionHome, 0, QStringLiteral("<HOME>"), home.URL));
            visit(decisionHome);
        }
        report_.sections.insert(report_.sections.begin(), start);

        while (!queue_.empty()) {
            const QString page = queue_.front();
            queue_.pop_front();
            checkPage(page);
        }
    }

    // Queues a local page the browser would show, once.
    void visit(const LinkDecision& decision) {
        if (decision.row != NavigationRow::Page || !decision.link.local ||
            !isHtml(decision.link.extension))
            return;
        const QString page = existingFileCandidate(decision.link);
        // The host path names each page once: the mapping resolves "..", "." and case.
        const QString key = files_.hostPath(page);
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
            request.initiator = Initiator::LocalPage;
            request.kind = link.frame() ? NavigationKind::Script : NavigationKind::Link;
            request.mainFrame = !link.frame();
            const LinkDecision decision = classifyNavigation(request, state_, files_);
            CheckLine main = describe(decision, link.line, link.text, link.address);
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
        QString written = address;
        // The browser reads "\" as "/" in the addresses of pages and files.
        if (!written.contains(QLatin1String("://")) || written.startsWith(QLatin1String("file:")))
            written.replace(u'\\', u'/');
        return fromBrowserUrl(base.resolved(QUrl(written, QUrl::TolerantMode)), files_);
    }

    CheckLine describe(const LinkDecision& d, int at, const QString& label, const QString& link) {
        CheckLine l = checkLine(CheckMark::Fine, at, label, QString());
        l.link = link;
        l.row = rowName(d.row);
        const LinkReading& r = d.link;
        using enum CheckMark;
        const QString missing = QStringLiteral("check-missing");
        // What the row does to a file or a folder that must be there.
        const auto needs = [&](bool there, const QString& what, const QString& guide,
                               const QString& path) {
            if (there)
                l.setOutcome(l.mark, what + path, guide);
            else
                l.setOutcome(Problem, QStringLiteral("見つかりません: ") + path, missing);
        };
        if (d.webPageToLocal) {
            l.row = QStringLiteral("WebPageToLocal");
            l.setOutcome(Problem,
                         QStringLiteral("ウェブのページからは、この PC のファイルは開けません"),
                         QStringLiteral("link-web"));
            return l;
        }
        switch (d.row) {
        case NavigationRow::AtSign: {
            const QString opened = (r.local ? r.path : r.target).chopped(1);
            l.mark = Notice;
            needs(!r.local || files_.anyExists(opened), QStringLiteral("システムで開きます: "),
                  QStringLiteral("link-at"), opened);
            break;
        }
        case NavigationRow::DesktopCopy:
        case NavigationRow::DesktopExport: {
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
            needs(false, QString(), missing, existingFileCandidate(r));
            break;
        case NavigationRow::Folder:
            needs(files_.folderExists(r.path), QStringLiteral("フォルダーを開きます: "),
                  QStringLiteral("link-folder"), r.path);
            break;
        case NavigationRow::Manifest:
            if (r.local)
                l.setOutcome(Fine,
                             QStringLiteral("マニフェスト: VUNO のフォルダーにファイルを入れます"),
                             QStringLiteral("link-manifest"));
            else
                l.setOutcome(
                    Notice,
                    QStringLiteral("ウェブのマニフェスト: 中身はクリックしたときに読まれます"),
                    QStringLiteral("link-manifest"));
            break;
        case NavigationRow::Project:
            l.setOutcome(
                Fine,
                !r.local ? QStringLiteral("保存フォルダーにダウンロードして、VUNO で作品を開きます")
                : state_.DL ? QStringLiteral("保存フォルダーにコピーして、VUNO で作品を開きます")
                            : QStringLiteral("VUNO で作品を開きます"),
                QStringLiteral("link-project"));
            break;
        case NavigationRow::Material:
            l.setOutcome(Fine,
                         !r.local || state_.DL
                             ? QStringLiteral("保存フォルダーに入れて、システムで開きます")
                             : QStringLiteral("システムで開きます"),
                         QStringLiteral("link-material"));
            break;
        case NavigationRow::OutsideSite:
        case NavigationRow::WebArchive:
        case NavigationRow::Archive: {
            const FixedOutcome& fixed =
                *std::ranges::find(kFixedOutcomes, d.row, &FixedOutcome::row);
            l.setOutcome(fixed.mark, QString::fromUtf16(fixed.what),
                         QString::fromLatin1(fixed.guide));
            break;
        }
        case NavigationRow::Program:
            describeProgram(r, l);
            break;
        case NavigationRow::Page:
            describePage(r, l);
            break;
        }
        describeList(d, l);
        return l;
    }

    static void describePage(const LinkReading& r, CheckLine& l) {
        const QString guide = QStringLiteral("link-page");
        if (r.local)
            l.setOutcome(CheckMark::Fine, QStringLiteral("ページを表示します"), guide);
        else if (r.target.startsWith(QLatin1String("http://")) ||
                 r.target.startsWith(QLatin1String("https://")))
            l.setOutcome(CheckMark::Fine, QStringLiteral("ウェブのページを ZEPA で表示します"),
                         QStringLiteral("link-web"));
        else
            l.setOutcome(CheckMark::Notice,
                         QStringLiteral("ZEPA のブラウザーに渡します (表示できないかもしれません)"),
                         guide);
    }

    void describeProgram(const LinkReading& r, CheckLine& l) {
        l.setOutcome(CheckMark::Notice, QString(), QStringLiteral("link-program"));
        const QString name = link::fileNamePart(
            existingFileCandidate(r).isEmpty() ? r.path : existingFileCandidate(r));
        if (!r.local)
            l.what = QStringLiteral("ダウンロードして、たずねてから起動するプログラム");
        else if (state_.DL)
            l.what = QStringLiteral("保存フォルダーにコピーして、たずねずに起動するプログラム");
        else
            l.what = QStringLiteral("たずねずに起動するプログラム");
        if (r.local && name.contains(u'_'))
            l.what += QStringLiteral(" (ZEPA はそのあと終わります)");
        if (!r.local || !probe_) return;
        const QString program = existingFileCandidate(r);
        if (const QString why = probed(program); !why.isEmpty()) {
            l.setOutcome(CheckMark::Problem, QStringLiteral("プログラムを起動できません: ") + why,
                         QStringLiteral("link-program"));
        }
    }

    void describeList(const LinkDecision& d, CheckLine& l) const {
        const LinkParts& parts = d.link.parts;
        if (parts.entries.isEmpty() && !parts.hasFolder) return;
        if (!d.fetchesList) {
            l.details << QStringLiteral(
                "一覧 (&&&, ###) はウェブのリンクと教室モードでだけ使われます");
            return;
        }
        for (const ListEntry& entry : d.entries)
            l.details << QStringLiteral("一覧: %1 → %2")
                             .arg(entry.name, state_.ZEPAHOZON +
                                                  (entry.atTop ? QString() : d.listFolder) +
                                                  entry.name);
    }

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

    // What is wrong with a program as the shell would start it, asked once for each: material
    // links to the same tool from many pages.
    QString probed(const QString& program) {
        const auto known = probes_.constFind(program);
        if (known != probes_.cend()) return *known;
        return *probes_.insert(program, probe_(program));
    }

    // Each manifest is read once: many pages link to the same one.
    template <typename Add> void manifestProblems(const LinkDecision& d, const Add& add) {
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
            const QString written =
                shownName(entry.name + QLatin1Char('#') + entry.folder + QLatin1Char('&'));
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

    ReadOnlyFiles files_;
    AnsiCodec& ansi_;
    TextFiles text_;
    const ProgramProbe& probe_;
    InertPlatform inert_;
    MainState state_;
    StartupSequence startup_;
    CheckReport report_;
    std::deque<QString> queue_;
    QSet<QString> seen_;
    QHash<QString, QString> probes_;
    QHash<QString, QList<std::pair<QString, QString>>> manifests_;
};

} // namespace

CheckReport MaterialCheck::run(const CheckStart& start) {
    CheckStart where = start;
    where.folder = withoutTrailingBackslash(start.folder);
    return CheckRun(files_, ansi_, probe_, where).run();
}

} // namespace zepa
