/*
 * Decides whether the browser may follow a link, and carries out the links it takes over. decide()
 * classifies the request and either answers at once or cancels it and queues a job. runRow() then
 * starts the handler for the job's row, and a handler that cannot serve the link hands it to a
 * later row through runFrom(). Transfers continue in callbacks that hold the job, and each step
 * that served events or waited checks for closing before it goes on. A link left to the browser
 * ends in pass(), which sets passMark_ so that decide() lets that one request through.
 */
#include "navigation/NavigationFilter.h"

#include "kernel/Errors.h"
#include "kernel/Handlers.h"
#include "kernel/InvisibleCharacters.h"
#include "kernel/WindowsPath.h"
#include "navigation/LinkForms.h"
#include "platform/Logging.h"

#include <utility>

namespace zepa {

namespace {

// Matches anywhere in the target, so "blank.ht" covers both "blank.htm" and "blank.html". For such
// pages the address bar keeps its earlier text.
bool leavesAddressBar(const QString& target) {
    return target.contains(QLatin1String("about:blank")) ||
           target.contains(QLatin1String("blank.ht")) ||
           target.contains(QLatin1String("_background_"));
}

} // namespace

// One link's request and decision, shared by the queued steps and transfer callbacks that outlive
// the decide() call. The settings in state_ are not part of it: handlers read them when they run.
struct NavigationFilter::Job {
    NavigationRequest request;
    LinkDecision decision;
    const QString& target() const { return decision.link.target; }
    bool local() const { return decision.link.local; }
    const QString& path() const { return decision.link.path; }
    const QString& listFolder() const { return decision.listFolder; }
    const std::vector<ListEntry>& entries() const { return decision.entries; }
};

NavigationFilter::NavigationFilter(MainState& state, Platform& platform, MainWindowPort& window,
                                   NavigationWindow& browser, Openers& openers,
                                   Downloads& downloads, DesktopCopier& desktop)
    : state_(state), platform_(platform), window_(window), browser_(browser), openers_(openers),
      downloads_(downloads), desktop_(desktop) {}

QString NavigationFilter::startQuestion(const QString& programName, bool alreadyPresent) {
    if (alreadyPresent)
        return QStringLiteral("「%1」は保存フォルダーにあります。\rはじめてもよいですか？")
            .arg(shownName(programName));
    return QStringLiteral("「%1」をダウンロードしました。\rはじめてもよいですか？")
        .arg(shownName(programName));
}

// Looks only at the last part of the path, not at the folders above it. Callers return on true
// without trying another row, so a refused name ends the whole job.
bool NavigationFilter::hidesCharacters(const QString& destination) {
    if (!holdsInvisibleCharacter(lastPart(destination))) return false;
    qCInfo(lcNavigation).noquote()
        << "Name refused, it hides characters:" << shownName(destination);
    platform_.feedback.beep();
    return true;
}

// By the time the work runs, decide() has returned and cannot catch what it throws, hence the
// guarded() wrapper.
void NavigationFilter::later(std::function<void()> work) {
    zepa::later(
        this, [this] { return window_.closing(); },
        [this, work = std::move(work)] { guarded(work); });
}

void NavigationFilter::guarded(const std::function<void()>& step) {
    zepa::guarded(step, platform_.dialogs, lcNavigation, "Link stopped:");
}

// Other handlers can run inside processEvents(), so settings and files may differ afterwards.
// Callers that get false stop at once and touch no window, dialog or program.
bool NavigationFilter::serve() {
    window_.processEvents();
    return !window_.closing();
}

NavigationFilter::JobPtr NavigationFilter::prepare(const NavigationRequest& request) {
    auto job = std::make_shared<Job>();
    job->request = request;
    job->decision = classifyNavigation(request, state_, platform_.files);
    return job;
}

const QString NavigationFilter::kSilentFolder =
    QStringLiteral("保存する場所が応答しません。しばらく待ってから、もう一度おしてください。");

bool NavigationFilter::foldersAnswer() {
    // The folders are asked one after the other, so two slow ones can hold the click for about two
    // seconds. An empty setting counts as answering, and the first silent folder ends the check
    // with one notice.
    for (const QString& folder : {state_.ZEPAHOZON, state_.KIJUNDIR}) {
        if (folder.isEmpty() || platform_.files.answersWithin(folder, kAnswerWaitMs)) continue;
        qCInfo(lcNavigation).noquote() << "No answer from" << folder;
        window_.MATE(kSilentFolder, QString());
        return false;
    }
    return true;
}

bool NavigationFilter::decide(const NavigationRequest& request) {
    if (request.mainFrame && request.kind == NavigationKind::Typed && !passMark_.isEmpty()) {
        // Only the navigation this filter sent off itself goes through unasked: the main frame's,
        // to the same address. A frame's or a script's navigation meanwhile leaves the mark alone.
        const bool ours = request.URL == passMark_;
        // Cleared even when the address differs: a mark left by a navigation that never came must
        // not let a later request through unasked.
        passMark_.clear();
        // Going on to the classification would pick the same row again, and a link that ends in
        // pass() would circle forever.
        if (ours) return true;
    }
    // Has to come before prepare(), whose classification is given the file system and could hang
    // on a silent share.
    if (!foldersAnswer()) return false;
    const JobPtr job = prepare(request);
    const LinkDecision& decision = job->decision;
    if (decision.webPageToLocal) {
        qCInfo(lcNavigation).noquote()
            << "Only ZEPA and local pages reach local targets:" << request.URL << "kind"
            << int(request.kind) << "from" << int(request.initiator);
        platform_.feedback.beep();
        return false;
    }

    // A frame whose link the filter took keeps that address in the history; stepping back there
    // restores the frame, it does not open the project or start the program again.
    const bool historyStep =
        request.kind == NavigationKind::BackForward || request.kind == NavigationKind::Reload;
    if (!request.mainFrame && historyStep && decision.row != NavigationRow::Page) {
        qCInfo(lcNavigation).noquote() << "Frame's history step left unopened:" << request.URL;
        return false;
    }

    // The save folder comes first because the list's folder is created beneath it. Both exist
    // before any queued transfer writes into them.
    if (!state_.ZEPAHOZON.isEmpty() && !platform_.files.folderExists(state_.ZEPAHOZON))
        platform_.files.createFolder(state_.ZEPAHOZON, true);
    if (decision.listFolderRefused)
        qCInfo(lcNavigation).noquote()
            << "List refused, its folder leaves the save folder:" << decision.link.parts.folder;
    if (!decision.listFolder.isEmpty())
        platform_.files.createFolder(state_.ZEPAHOZON + decision.listFolder, true);
    // A list takes precedence over the decided row, even over Page: its files are fetched first
    // and the row is worked out afterwards.
    if (!job->entries().empty()) {
        later([this, job] { fetchList(job, 0); });
        return false;
    }
    const NavigationRow row = decision.row;
    if (row == NavigationRow::MissingFile) {
        platform_.feedback.beep();
        return false;
    }
    if (row == NavigationRow::Page) {
        if (!leavesAddressBar(job->target())) browser_.setAddressText(job->target());
        return true;
    }
    // The closure holds its own reference to the job, which keeps the decision alive after this
    // call returns false and the browser drops the navigation.
    later([this, job, row] { runRow(job, row); });
    return false;
}

// Asks firstRow again, starting at `row`, with the settings and files as they are now. A handler
// that gives up names the row after its own, as manifest() does with Project, so the link moves
// forward through the rows and does not come back to the same handler.
void NavigationFilter::runFrom(const JobPtr& job, NavigationRow row) {
    if (window_.closing()) return;
    runRow(job, firstRow(job->decision.link, row, state_, platform_.files));
}

void NavigationFilter::runRow(const JobPtr& job, NavigationRow row) {
    const Job& j = *job;
    Shell& shell = platform_.shell;
    using enum NavigationRow;
    switch (row) {
    // The link's last character is cut off before the shell gets it.
    case AtSign:
        shell.open((j.local() ? j.path() : j.target()).chopped(1));
        serve();
        return;
    case OutsideSite:
        shell.open(j.target());
        serve();
        return;
    case DesktopCopy:
        desktopCopy(j, QString());
        return;
    case DesktopExport:
        desktopCopy(j, state_.VUNOEDIR);
        return;
    case MissingFile:
        platform_.feedback.beep();
        return;
    case Folder:
        shell.open(j.path());
        return;
    case Manifest:
        manifest(job);
        return;
    case Project:
        project(job);
        return;
    case Material:
        material(job);
        return;
    case WebArchive:
        archive(job);
        return;
    case Archive:
        window_.MATE(state_.HOZON + QStringLiteral("ではじめます・・・"), lastPart(j.path()));
        shell.open(j.path());
        serve();
        return;
    case Program:
        program(job);
        return;
    // Reached only from queued work, when the browser's own navigation has been cancelled already.
    // Returning true is no longer possible, so pass() has to send the browser off again.
    case Page:
        if (!leavesAddressBar(j.target())) browser_.setAddressText(j.target());
        pass(j);
        return;
    }
}

// Fetches the list one file at a time; each callback starts the next. With two entries it runs for
// 0, 1 and 2, and 2 equals the size, so the link itself is taken up from AtSign. The callback
// ignores its result: one failed file does not stop the rest.
void NavigationFilter::fetchList(const JobPtr& job, size_t next) {
    if (next == job->entries().size()) {
        runFrom(job, NavigationRow::AtSign);
        return;
    }
    const ListEntry& entry = job->entries()[next];
    // Entries marked atTop land directly in the save folder, the others in the list's own folder.
    const QString place = entry.atTop ? QString() : job->listFolder();
    window_.MATE(state_.HOZON + QStringLiteral("にダウンロードします。"), QString());
    if (!serve()) return;
    downloads_.CopyURL(link::sourceFolder(job->target()) + entry.name,
                       state_.ZEPAHOZON + place + entry.name, [this, job, next](bool) {
                           if (!serve()) return;
                           guarded([&] { fetchList(job, next + 1); });
                       });
}

// Serves two rows that differ only in VN: empty for DesktopCopy, VUNOEDIR for DesktopExport.
void NavigationFilter::desktopCopy(const Job& job, const QString& VN) {
    const ExportArguments link = exportArguments(job.path().chopped(1));
    desktop_.DTPCOPY(link.F1, link.FF, link.F2, VN);
}

void NavigationFilter::manifest(const JobPtr& job) {
    // A manifest that cannot be read or installed is no manifest: the next rows decide.
    try {
        if (job->local()) {
            // False means the file was not used as a manifest, and control drops to the Project
            // row below.
            if (downloads_.installLocalManifest(job->path())) return;
        } else if (!state_.ZEPAHOZON.isEmpty()) {
            if (!serve()) return;
            downloads_.installWebManifest(job->target(), [this, job](bool used) {
                if (!serve()) return;
                if (!used) guarded([&] { runFrom(job, NavigationRow::Project); });
            });
            // The callback now decides what follows. Without this return the Project row would
            // also run at once, beside the download.
            return;
        }
    } catch (const ZepaError& error) {
        qCInfo(lcNavigation).noquote() << "Manifest not used:" << error.message();
    }
    runFrom(job, NavigationRow::Project);
}

// A local file keeps its name exactly; a name from a web address goes through CutNN2 first. No
// separator is added, so ZEPAHOZON has to end with one.
QString NavigationFilter::saveFolderFile(const Job& job, const QString& source) const {
    const QString name = link::lastSegment(source);
    return state_.ZEPAHOZON + (job.local() ? name : CutNN2(name));
}

// At most one of the two steps runs. An error thrown in `stored` goes to guarded() and does not
// lead to `failed`. Both are copied into the callback and run after the caller has returned, so
// they must capture by value.
void NavigationFilter::fetchThen(const QString& source, const QString& destination,
                                 const std::function<void()>& stored,
                                 const std::function<void()>& failed) {
    if (!serve()) return;
    downloads_.CopyURL(source, destination, [this, stored, failed](bool ok) {
        if (serve()) guarded(ok ? stored : failed);
    });
}

void NavigationFilter::project(const JobPtr& job) {
    try {
        if (job->local()) {
            const QString path = job->path();
            // Only with DL set and a save folder known is a local project copied first; otherwise
            // it is opened where it lies.
            if (state_.DL && !state_.ZEPAHOZON.isEmpty()) {
                const QString copy = state_.ZEPAHOZON + lastPart(path);
                if (hidesCharacters(copy)) return;
                // The copy may meet a share whose server stopped answering: off this thread.
                downloads_.copyThen(path, copy, [this, job, path, copy](bool copied) {
                    if (!serve()) return;
                    // The outer try has been left when this callback runs, so it needs its own to
                    // reach the Material row.
                    try {
                        // A failed copy is no reason to give up: the original is opened instead.
                        openers_.SHELLVUNOE(state_.VUNOEXE, copied ? copy : path);
                    } catch (const ZepaError& error) {
                        qCInfo(lcNavigation).noquote() << "Project not opened:" << error.message();
                        runFrom(job, NavigationRow::Material);
                    }
                });
                return;
            }
            openers_.SHELLVUNOE(state_.VUNOEXE, path);
            return;
        }
        if (!state_.ZEPAHOZON.isEmpty()) {
            const QString destination = saveFolderFile(*job, job->target());
            if (hidesCharacters(destination)) return;
            fetchThen(
                job->target(), destination,
                [this, destination] {
                    openers_.SHELLVUNOE(state_.VUNOEXE, destination);
                    serve();
                },
                [this, job] { runFrom(job, NavigationRow::Material); });
            return;
        }
    } catch (const ZepaError& error) {
        qCInfo(lcNavigation).noquote() << "Project not opened:" << error.message();
    }
    // Reached when opening or starting the transfer threw, or when a web project has no save
    // folder to go to.
    runFrom(job, NavigationRow::Material);
}

// DL matters only for local files: without it they open in place. Web material is fetched whatever
// DL says, and with no save folder the browser gets the link instead.
void NavigationFilter::material(const JobPtr& job) {
    if (job->local() && !state_.DL) {
        platform_.shell.open(job->path());
        return;
    }
    if (state_.ZEPAHOZON.isEmpty()) {
        pass(*job);
        return;
    }
    const QString destination = saveFolderFile(*job, job->path());
    if (hidesCharacters(destination)) return;
    fetchThen(
        job->path(), destination,
        [this, destination] {
            window_.MATE(state_.HOZON + QStringLiteral("にダウンロードして、はじめます。"),
                         QString());
            // Gives the notice a chance to be drawn, and keeps the file from being opened once the
            // window is closing.
            if (!serve()) return;
            platform_.shell.open(destination);
            serve();
        },
        [this, job] { pass(*job, true); });
}

// Nothing is unpacked here: after the download the save folder is opened and the notice asks the
// pupil to extract. Without a save folder, or when the fetch fails, the Archive row hands the link
// to the shell.
void NavigationFilter::archive(const JobPtr& job) {
    if (state_.ZEPAHOZON.isEmpty()) {
        runFrom(job, NavigationRow::Archive);
        return;
    }
    const QString destination = saveFolderFile(*job, job->target());
    if (hidesCharacters(destination)) return;
    fetchThen(
        job->target(), destination,
        [this] {
            window_.MATE(state_.HOZON + QStringLiteral("をすべて展開してください。"), QString());
            if (!serve()) return;
            platform_.shell.open(state_.ZEPAHOZON);
            serve();
        },
        [this, job] { runFrom(job, NavigationRow::Archive); });
}

// Local programs start in place unless DL is set. All others are stored in the save folder first,
// and those from the web start only after a yes.
void NavigationFilter::program(const JobPtr& job) {
    if (job->local() && !state_.DL) {
        const QString& path = job->path();
        window_.MATE(state_.HOZON + QStringLiteral("をはじめます・・・"), lastPart(path));
        openers_.EXE123(path, QString());
        if (!serve()) return;
        // A program named with "_" takes over from ZEPA.
        if (lastPart(path).contains(u'_')) window_.OWARI();
        return;
    }
    if (state_.ZEPAHOZON.isEmpty()) {
        pass(*job);
        return;
    }
    QString address = job->path();
    QString argument;
    // The first "+" separates the program from its argument: "a.exe+x+y" becomes "a.exe" with
    // "x+y". The cut must precede saveFolderFile(), or the argument would end up in the stored
    // file's name.
    if (const qsizetype plus = address.indexOf(u'+'); plus >= 0) {
        argument = address.mid(plus + 1);
        address.truncate(plus);
    }
    const QString destination = saveFolderFile(*job, address);
    if (hidesCharacters(destination)) return;
    const bool fromWeb = !job->local();
    // A program the save folder holds already is not fetched: the question must not claim it was.
    const bool present = platform_.files.fileExists(destination);
    fetchThen(
        address, destination,
        [this, fromWeb, present, destination, argument] {
            if (fromWeb) {
                // After a no, the file stays in the save folder but is neither made executable nor
                // started.
                if (!platform_.dialogs.askYesNo(startQuestion(lastPart(destination), present)))
                    return;
                // The window may have started closing while the question was open.
                if (window_.closing()) return;
                // Fetched bytes carry no execute bit; only the pupil's yes gives one.
                platform_.files.setOwnerExecutable(destination);
            }
            window_.MATE(state_.HOZON + QStringLiteral("にダウンロードして、はじめます。"),
                         QString());
            if (!serve()) return;
            openers_.EXE123(destination, CutNN2(argument));
        },
        [this, job] { pass(*job, true); });
}

// The last resort of material() and program(), and the end of the Page row. Only the main frame
// can be sent on. A local link may still pass when no fetch was tried, as when there is no save
// folder.
void NavigationFilter::pass(const Job& job, bool afterFailedFetch) {
    if (window_.closing()) return;
    if (!job.request.mainFrame) {
        // The browser cannot be sent back into one frame of a page; the frame stays as it was.
        qCInfo(lcNavigation).noquote() << "Frame's link left unopened:" << job.request.URL;
        return;
    }
    // Sent off again after a failed fetch, a local target would load as ZEPA's own navigation
    // in place of the file the pupil was to get: it stays unopened.
    if (afterFailedFetch && (link::isLocal(job.target()) || link::isLocal(job.request.URL))) {
        qCInfo(lcNavigation).noquote() << "Local link left unopened:" << job.request.URL;
        platform_.feedback.beep();
        return;
    }
    // Set before navigate(), since the browser may ask decide() within that call. It holds the
    // requested address rather than the decision's target, because decide() compares it with the
    // request's URL.
    passMark_ = job.request.URL;
    window_.navigate(job.request.URL);
}

} // namespace zepa
