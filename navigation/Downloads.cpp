#include "navigation/Downloads.h"

#include "kernel/Errors.h"
#include "kernel/Handlers.h"
#include "kernel/WindowsPath.h"
#include "navigation/LinkForms.h"
#include "navigation/Manifest.h"
#include "platform/LocalTarget.h"

#include <QRandomGenerator>
#include <QTimer>
#include <thread>

namespace zepa {

namespace {

const QByteArray kAgent = QByteArrayLiteral("MyApp");

// How long an empty destination is watched for a classmate's bytes: 30 looks, 3 s in all.
constexpr int kEmptyChecks = 30;
constexpr int kEmptyCheckMs = 100;

bool isLocalSource(const QString& source) {
    return isLocalTarget(source);
}

} // namespace

const QString Downloads::kFullDiskFetch =
    QStringLiteral("保存する場所がいっぱいなので、ダウンロードをやめました。");
const QString Downloads::kTooLarge =
    QStringLiteral("ファイルが大きすぎるので、ダウンロードをやめました。");
const QString Downloads::kFullDiskCopy =
    QStringLiteral("保存する場所がいっぱいなので、コピーできませんでした。");
const QString Downloads::kCancelled = QStringLiteral("ダウンロードをやめました。");

namespace {
// How long a fetch runs before the pupil is offered to stop it.
const int kCancelOfferMs = 1000;
} // namespace

Downloads::Downloads(MainState& state, Platform& platform, MainWindowPort& window, TextFiles& text)
    : state_(state), platform_(platform), window_(window), text_(text),
      reply_(std::make_shared<WorkerReply>()) {
    platform_.transfers.setProblemReport([this](const QString&, FetchProblem problem) {
        if (!closing_)
            window_.MATE(problem == FetchProblem::DiskFull ? kFullDiskFetch : kTooLarge, QString());
    });
    cancelOffer_.setSingleShot(true);
    connect(&cancelOffer_, &QTimer::timeout, this, [this] {
        if (fetching_ == 0 || closing_) return;
        cancelOffered_ = true;
        window_.offerCancel([this] { cancelFetches(); });
    });
}

Downloads::~Downloads() {
    platform_.transfers.setProblemReport({});
    reply_->cut();
}

void Downloads::fetchStarted() {
    if (fetching_++ == 0) cancelOffer_.start(kCancelOfferMs);
}

void Downloads::fetchEnded() {
    if (fetching_ > 0 && --fetching_ > 0) return;
    cancelOffer_.stop();
    if (cancelOffered_) window_.withdrawCancel();
    cancelOffered_ = false;
}

void Downloads::cancelFetches() {
    if (fetching_ == 0) return;
    // Their temporary files go with them; what waited for them never hears of them.
    platform_.transfers.abortAll();
    fetching_ = 1;
    fetchEnded();
    state_.DLFLG = 0;
    window_.MATE(kCancelled, QString());
}

void Downloads::awaitBytes(const QString& dest, const std::function<void()>& whole,
                           const std::function<void()>& gone, int checksLeft) {
    // A share that can neither rename without replacing nor link claims a name with an empty
    // file and then renames the bytes over it; a pupil who comes in between would open nothing.
    if (checksLeft == 0 || !platform_.files.isEmptyFile(dest)) {
        later(platform_.files.fileExists(dest) ? whole : gone);
        return;
    }
    QTimer::singleShot(kEmptyCheckMs, this, [this, dest, whole, gone, checksLeft] {
        if (!closing_) awaitBytes(dest, whole, gone, checksLeft - 1);
    });
}

void Downloads::later(std::function<void()> work) {
    zepa::later(
        this, [this] { return closing_; }, std::move(work));
}

void Downloads::shutDown() {
    // Set before the abort, so that a continuation reached during it already finds the flag.
    closing_ = true;
    platform_.transfers.abortAll();
}

void Downloads::CopyURL(const QString& SourceFile, const QString& DestFile, const Done& done) {
    if (closing_) return;
    // A name taken from an address ("a%20b.txt", a file address's too) is stored decoded.
    const QString dest = SourceFile.contains(QLatin1Char('\\')) ? DestFile : CutNN2(DestFile);
    const auto settle = [this, done](bool stored) {
        state_.DLFLG = stored ? 1 : 0;
        if (done && !closing_) done(stored);
    };
    if (!landsInItsFolder(dest)) {
        later([settle] { settle(false); });
        return;
    }
    if (platform_.files.fileExists(dest)) {
        awaitBytes(
            dest, [settle] { settle(true); },
            [this, SourceFile, DestFile, done] { CopyURL(SourceFile, DestFile, done); },
            kEmptyChecks);
        return;
    }
    window_.MATE(state_.HOZON + QStringLiteral("にダウンロードします。"), QString());
    // The folder is named without its last "\\".
    QString folder = folderOf(dest);
    folder.chop(1);
    if (!folder.isEmpty() && !platform_.files.folderExists(folder)) {
        platform_.files.createFolder(folder, true);
        window_.processEvents();
    }
    if (closing_) return;
    if (isLocalSource(SourceFile)) {
        copyThen(CutNN(SourceFile), dest, settle);
        return;
    }
    fetchStarted();
    // The source is the address, the destination the file.
    // NOLINTNEXTLINE(readability-suspicious-call-argument)
    platform_.transfers.fetch(SourceFile, dest, kAgent, {}, [this, settle](bool stored) {
        fetchEnded();
        settle(stored);
    });
}

bool Downloads::landsInItsFolder(const QString& dest) const {
    // The deeper of the two folders a transfer writes into decides: VUNO's folder may lie in
    // the save folder when the save folder is the base folder.
    QString root;
    // The size test skips a folder that is not set, since an empty VUNOEDIR still yields "\". The
    // added backslash keeps "Z:\VUNO2\a" from matching "Z:\VUNO". With "Z:\" and "Z:\VUNO\" both
    // matching, the longer one becomes the root.
    for (const QString& folder : {state_.ZEPAHOZON, state_.VUNOEDIR + QLatin1Char('\\')})
        if (folder.size() > 1 && folder.size() > root.size() &&
            dest.startsWith(folder, Qt::CaseInsensitive))
            root = folder;
    return root.isEmpty() || platform_.files.staysInside(root, dest);
}

namespace {

struct CopyOutcome {
    bool stored = false;
    bool diskFull = false;
};

CopyOutcome copyOnce(Files& files, const QString& FromF, const QString& ToF) {
    if (files.fileExists(ToF)) return {true};
    switch (files.copyNewFile(FromF, ToF)) {
    case NewFile::Created:
        if (files.isReadOnly(ToF)) files.clearReadOnly(ToF);
        return {true};
    case NewFile::Taken: // another pupil's copy came first: it is the same file
        return {files.fileExists(ToF)};
    case NewFile::Failed:
        break;
    }
    return {false, files.diskFull()};
}

} // namespace

bool Downloads::FFCOPY(const QString& FromF, const QString& ToF) {
    const CopyOutcome outcome = copyOnce(platform_.files, FromF, ToF);
    if (outcome.diskFull) window_.MATE(kFullDiskCopy, QString());
    return outcome.stored;
}

void Downloads::copyThen(const QString& FromF, const QString& ToF, const Done& done) {
    if (closing_) return;
    std::unique_ptr<Files> worker = platform_.files.forWorkerThread();
    if (!worker) {
        const bool stored = FFCOPY(FromF, ToF);
        later([done, stored] { done(stored); });
        return;
    }
    // Detached: a copy hung in a share whose server stopped answering must not hold the
    // window, nor its close.
    std::thread([files = std::move(worker), reply = reply_, FromF, ToF, done, this] {
        const CopyOutcome outcome = copyOnce(*files, FromF, ToF);
        reply->post([this, outcome, done] {
            if (closing_) return;
            if (outcome.diskFull) window_.MATE(kFullDiskCopy, QString());
            done(outcome.stored);
        });
    }).detach();
}

void Downloads::VUNODL(const QString& S1, const QString& S2, const std::function<void()>& done) {
    // The list is parsed once and shared, because the continuations need it after this call has
    // returned.
    fetchEntries(S1, std::make_shared<const std::vector<ManifestEntry>>(manifestEntries(S2)), 0,
                 done);
}

void Downloads::fetchEntries(const QString& S1, const Entries& entries, size_t next,
                             const std::function<void()>& done) {
    while (next < entries->size() && !isInstallable((*entries)[next]))
        ++next;
    if (next == entries->size()) {
        if (done) later(done);
        return;
    }
    const ManifestEntry& entry = (*entries)[next];
    const QString source = URLF(S1, entry.name);
    const QString dest = manifestTarget(entry);
    if (isVunoProgram(entry, dest)) {
        fetchEntries(S1, entries, next + 1, done);
        return;
    }
    CopyURL(source, dest,
            [this, S1, entries, next, done](bool) { fetchEntries(S1, entries, next + 1, done); });
}

QString Downloads::manifestTarget(const ManifestEntry& entry) const {
    return state_.VUNOEDIR + QLatin1Char('\\') + entry.folder + QLatin1Char('\\') + entry.name;
}

bool Downloads::isVunoProgram(const ManifestEntry& entry, const QString& dest) const {
    return namesProgram(entry, state_.VUNOEXE) || platform_.files.sameFile(dest, state_.VUNOEXE);
}

bool Downloads::inSaveFolder(const QString& path) const {
    return !state_.ZEPAHOZON.isEmpty() && platform_.files.staysInside(state_.ZEPAHOZON, path);
}

bool Downloads::installInVunoFolder(const QString& from, const QString& to) {
    // What lies in the save folder may have come from the web: it adds to VUNO's folder but
    // never replaces what VUNO has.
    if (inSaveFolder(from)) return platform_.files.copyFile(from, to, false);
    return platform_.files.copyFile(from, to, true);
}

void Downloads::VUNOCOPY(const QString& S1, const QString& S2) {
    for (const ManifestEntry& entry : manifestEntries(S2)) {
        if (!isInstallable(entry)) continue;
        const QString dest = manifestTarget(entry);
        if (!landsInItsFolder(dest) || isVunoProgram(entry, dest)) continue;
        const QString from = FILF(S1, entry.name);
        // What VUNO has stays when the file comes from the save folder: no copy, no failure.
        if (inSaveFolder(from) && platform_.files.anyExists(dest)) continue;
        if (!installInVunoFolder(from, dest) && platform_.files.diskFull()) {
            window_.MATE(kFullDiskCopy, QString());
            return;
        }
    }
}

bool Downloads::installLocalManifest(const QString& path) {
    // In classroom mode the manifest goes into VUNO's folder too; its files are still the
    // ones beside the original, which is also the one read.
    if (state_.DL) installInVunoFolder(path, state_.VUNOEDIR + QLatin1Char('\\') + lastPart(path));
    const QString text = text_.BLOAD(path);
    if (!looksLikeManifest(text)) return false;
    VUNOCOPY(path, text);
    return true;
}

// The name must be unused, because CopyURL takes an existing destination as already stored and
// would fetch nothing. The number is padded to eight hexadecimal digits: 255 gives
// "~manifest-000000ff.tmp".
QString Downloads::freshManifestName() const {
    QString name;
    do {
        name = state_.VUNOEDIR +
               QStringLiteral("\\~manifest-%1.tmp")
                   .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
    } while (platform_.files.anyExists(name));
    return name;
}

void Downloads::installWebManifest(const QString& address, const Done& done) {
    if (closing_) return;
    const QString temporary = freshManifestName();
    CopyURL(address, temporary, [this, address, temporary, done](bool stored) {
        // Stays empty when the fetch or the read fails, and is then judged like any other text
        // below.
        QString text;
        if (stored) {
            try {
                text = text_.BLOAD(temporary);
            } catch (const FileError&) {
                // An unreadable manifest is no manifest; the filter goes on with its rows.
            }
            // Removed before any entry is fetched, whether or not it could be read.
            platform_.files.deleteFile(temporary);
        }
        if (!looksLikeManifest(text)) {
            if (done) done(false);
            return;
        }
        // The manifest's own address is the base for its entries. `done` reports true once the
        // list is worked through, even if single files failed.
        VUNODL(address, text, [done] {
            if (done) done(true);
        });
    });
}

} // namespace zepa
