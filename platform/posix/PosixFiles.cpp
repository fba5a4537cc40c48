/*
 * Carries out file operations on the host's disk for paths in Windows form. Each path goes through
 * the mapper first; then come the checks for read-only bits, for links leading out of their folder
 * and for names in use, so that a refusal comes before the target is touched. New files go through
 * the exclusive helpers, while overwriting writes a temporary beside the target and renames it
 * over the old file. Failures leave their reason in error_ and diskFull_, which no lock guards, so
 * forWorkerThread makes a separate object.
 */
#include "platform/posix/PosixFiles.h"

#include "platform/Logging.h"
#include "platform/posix/ExclusiveFiles.h"

#include <QCollator>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUuid>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace zepa {
namespace {

// WriteUser is left out: Qt answers it from access(), which says yes to root for anything.
constexpr auto kAnyWrite = QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther;

// Windows' read-only attribute, read from the permission bits alone: root would otherwise
// write through anything.
bool hostReadOnly(const QString& host) {
    // 0444 has no write bit and is read-only; 0644 is not. A path where nothing exists is not
    // read-only, so callers ask mayCreate about it instead.
    return QFileInfo::exists(host) && (QFile::permissions(host) & kAnyWrite) == 0;
}

// Whether a new entry may be made at `host`: its nearest existing folder must not be
// read-only by its bits either.
bool mayCreate(const QString& host) {
    // For "/m/new/sub/a.txt" with only "/m" there, this climbs to "/m" and tests its bits. If the
    // nearest thing found is a file, isDir refuses.
    QFileInfo above(QFileInfo(host).absolutePath());
    while (!above.exists() && !above.isRoot())
        above.setFile(above.absolutePath());
    return above.isDir() && !hostReadOnly(above.absoluteFilePath());
}

// Where `host` lies once each link on its way is followed, as far as the disk has it: the
// deepest existing folder is taken canonically, and a dangling link counts as its target,
// since writing through it creates that. Empty for a loop of links.
QString resolvedHost(const QString& host) {
    // Missing names are moved from `path` to `rest` until something exists. With "/m" a link to
    // "/d", "/m/new/a.txt" collects "/a.txt", then "/new/a.txt", and ends as "/d/new/a.txt".
    QString path = QDir::cleanPath(host);
    QString rest;
    // Only followed links count towards the limit. Climbing ends at the root by itself, whereas
    // links may lead round in a circle.
    for (int hops = 0; hops < 40;) {
        const QFileInfo info(path);
        if (info.exists()) return info.canonicalFilePath() + rest;
        if (info.isSymLink()) {
            // symLinkTarget gives an absolute path, so a relative link needs no joining. `rest`
            // stays as it is and now hangs below the target.
            path = QDir::cleanPath(info.symLinkTarget());
            ++hops;
            continue;
        }
        if (info.isRoot() || path.isEmpty()) return {};
        rest.prepend(u'/' + info.fileName());
        path = info.absolutePath();
    }
    return {};
}

bool isWithin(const QString& folder, const QString& path) {
    // resolvedHost returns an empty path for a loop of links, which therefore counts as lying
    // outside.
    if (folder.isEmpty() || path.isEmpty()) return false;
    return path == folder || path.startsWith(folder == u'/' ? folder : folder + u'/');
}

const QString kNoHostPath = QStringLiteral("The path names nothing on this computer");
const QString kExists = QStringLiteral("Something of that name exists already");
const QString kReadOnly = QStringLiteral("The file is read-only");
const QString kReadOnlyFolder = QStringLiteral("The folder is read-only");
const QString kLinkOut = QStringLiteral("It is a link to a place outside its folder");

} // namespace

bool leadsOutOfItsFolder(const QString& host) {
    // cleanPath takes off a trailing slash, with which the system would look at the link's target
    // instead of the link. Just the last name is examined: a link further up the path does not
    // make this true, because the parent is resolved as well.
    const QFileInfo info(QDir::cleanPath(host));
    return info.isSymLink() &&
           !isWithin(resolvedHost(info.absolutePath()), resolvedHost(info.absoluteFilePath()));
}

// Shared by the object and its probe thread through a shared_ptr, as a thread stuck in a silent
// mount may outlive the object. The mutex guards `open`, which is true while a probe is out.
struct PosixFiles::Question {
    std::mutex mutex;
    std::condition_variable answered;
    bool open = false;
};

PosixFiles::PosixFiles(PathMapper mapper)
    : question_(std::make_shared<Question>()), mapper_(std::move(mapper)) {}

// The probe runs in a thread of its own because a stat on a mount whose server is silent can block
// without end and cannot be called off. Any reply counts, even that there is no such file, so
// stat's result is dropped. False means that no reply came within `waitMs` or that an earlier
// probe is still waiting.
bool PosixFiles::answersWithin(const QString& folder, int waitMs) const {
    const QString host = hostPath(folder);
    // A path with no place on this host has no server to wait for.
    if (host.isEmpty()) return true;
    const std::shared_ptr<Question> question = question_;
    std::unique_lock lock(question->mutex);
    // One question at a time: a thread held in the silent mount stays held until it answers.
    if (question->open) return false;
    question->open = true;
    // A name nobody has: neither the client's cache nor its list of the folder can answer for
    // the server.
    const QByteArray probe = QFile::encodeName(host + QStringLiteral("/.zepa-probe-") +
                                               QUuid::createUuid().toString(QUuid::WithoutBraces));
    // The thread captures copies and not `this`, so it may finish after the object is gone.
    std::thread([question, probe] {
        struct stat info {};
        (void)::stat(probe.constData(), &info);
        // The asking thread holds this mutex until wait_for releases it, so the reply cannot slip
        // in before the wait begins.
        const std::lock_guard answered(question->mutex);
        question->open = false;
        question->answered.notify_all();
    }).detach();
    // The predicate is tested again on each wake-up, so one without a reply does not end the wait
    // early.
    return question->answered.wait_for(lock, std::chrono::milliseconds(waitMs),
                                       [&] { return !question->open; });
}

std::unique_ptr<Files> PosixFiles::forWorkerThread() const {
    // The new object shares the mapping but has its own error fields and its own Question, so a
    // probe stuck in one does not block the other.
    return std::make_unique<PosixFiles>(mapper_);
}

bool PosixFiles::failedWithErrno(const QString& operation, const QString& path, int error) {
    // A used-up quota and a file beyond the size limit are treated like a full disk.
    const bool full = error == ENOSPC || error == EDQUOT || error == EFBIG;
    failed(operation, path, QString::fromLocal8Bit(std::strerror(error)));
    // Must come after failed, which sets the flag to false.
    diskFull_ = full;
    return false;
}

// Returns false in all cases, so that a caller can record the reason and leave in one statement.
bool PosixFiles::failed(const QString& operation, const QString& path, const QString& reason) {
    error_ = reason;
    diskFull_ = false;
    qCInfo(lcPlatform).noquote() << operation << path << "failed:" << reason;
    return false;
}

QString PosixFiles::hostPath(const QString& path) const {
    return mapper_.toHost(path);
}

QString PosixFiles::windowsPath(const QString& hostPath) const {
    return mapper_.toWindows(hostPath);
}

bool PosixFiles::fileExists(const QString& path) const {
    const QString host = hostPath(path);
    if (host.isEmpty()) return false;
    const QFileInfo info(host);
    // exists follows links, so one that leads nowhere is no file. Whatever exists and is not a
    // folder counts as a file, devices included.
    return info.exists() && !info.isDir();
}

bool PosixFiles::isEmptyFile(const QString& path) const {
    const QString host = hostPath(path);
    if (host.isEmpty()) return false;
    const QFileInfo info(host);
    return info.exists() && !info.isDir() && info.size() == 0;
}

bool PosixFiles::folderExists(const QString& path) const {
    const QString host = hostPath(path);
    return !host.isEmpty() && QFileInfo(host).isDir();
}

bool PosixFiles::anyExists(const QString& path) const {
    const QString host = hostPath(path);
    return !host.isEmpty() && QFileInfo::exists(host);
}

bool PosixFiles::createFolder(const QString& path, bool withParents) {
    QString host = hostPath(path);
    // With the slash left on, QFileInfo would take "/m/new/" for a nameless entry inside "/m/new".
    while (host.size() > 1 && host.endsWith(u'/'))
        host.chop(1);
    if (host.isEmpty()) return failed(QStringLiteral("Creating"), path, kNoHostPath);
    // This comes before the test for existence, which does not see a link that leads nowhere.
    if (leadsOutOfItsFolder(host)) return failed(QStringLiteral("Creating"), path, kLinkOut);
    // mkpath reports success for a folder that is there already, but here that is a failure, so it
    // has to be caught first.
    if (QFileInfo::exists(host)) return failed(QStringLiteral("Creating"), path, kExists);
    if (!mayCreate(host)) return failed(QStringLiteral("Creating"), path, kReadOnlyFolder);
    if (withParents ? QDir().mkpath(host) : QDir().mkdir(host)) return true;
    return failed(QStringLiteral("Creating"), path, QStringLiteral("The folder cannot be created"));
}

// Permission bits do not tell what a mount or its server allows, so a folder is really made and
// removed again. Its random name avoids meeting an existing entry, and rmdir would not remove a
// folder that has content. mayCreate still refuses by the bits, which root could otherwise ignore.
bool PosixFiles::canCreateIn(const QString& folder) {
    const QString host = hostPath(folder);
    if (host.isEmpty() || !QFileInfo(host).isDir()) return false;
    const QString probe = QDir(host).filePath(QStringLiteral(".zepa-probe-") +
                                              QUuid::createUuid().toString(QUuid::WithoutBraces));
    if (!mayCreate(probe) || !QDir().mkdir(probe)) return false;
    QDir().rmdir(probe);
    return true;
}

namespace {
const QString kTemporaryMark = QStringLiteral(".zepa-copy-");
// Longer than any pause of a write in flight: a fetch that receives nothing for 30 s fails.
constexpr qint64 kStaleAfterSeconds = 15 * 60;
} // namespace

// The temporary lies in the target's own folder so that the final rename stays within one file
// system. "/m/a.txt" becomes "/m/a.txt.zepa-copy-" and a UUID; removeStaleTemporaries recognises
// exactly this form, so the two must change together.
QString temporaryBeside(const QString& path) {
    return path + kTemporaryMark + QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// Looks for leftovers of this one target, not of its neighbours. What cannot be removed is passed
// over, since the caller's own write does not depend on it.
void removeStaleTemporaries(const QString& path) {
    const QFileInfo target(path);
    const QString prefix = target.fileName() + kTemporaryMark;
    // The limit is 900 seconds: a part last written 14 minutes ago stays, one of 16 minutes goes.
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-kStaleAfterSeconds);
    // Hidden entries are asked for because the temporary of a name that begins with a dot begins
    // with one too.
    const QFileInfoList beside =
        target.absoluteDir().entryInfoList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QFileInfo& part : beside) {
        const QString name = part.fileName();
        if (!name.startsWith(prefix) || part.isSymLink()) continue;
        const QString mark = name.mid(prefix.size());
        // Turning the mark into a UUID and back must give the same text, so other spellings of a
        // UUID do not pass. A file someone named "a.txt.zepa-copy-old" is left alone.
        if (QUuid::fromString(mark).isNull() ||
            mark != QUuid::fromString(mark).toString(QUuid::WithoutBraces))
            continue;
        // A time the file system does not know counts as now: such a part is never taken for
        // an abandoned one.
        const QDateTime written = part.lastModified().toUTC();
        if (!written.isValid() || written.toSecsSinceEpoch() <= 0 || written >= before) continue;
        if (::unlink(QFile::encodeName(part.absoluteFilePath()).constData()) == 0)
            qCInfo(lcPlatform).noquote() << "Removed a stale part:" << part.absoluteFilePath();
    }
}

bool PosixFiles::copyFile(const QString& from, const QString& to, bool overwrite) {
    const QString source = hostPath(from);
    const QString target = hostPath(to);
    // Without overwriting, copyNewFile makes its own checks and claims the name in one step, so
    // nothing below applies.
    if (!overwrite) return copyNewFile(from, to) == NewFile::Created;
    const QString copying = QStringLiteral("Copying %1 to").arg(from);
    if (source.isEmpty() || target.isEmpty()) return failed(copying, to, kNoHostPath);
    if (leadsOutOfItsFolder(target)) return failed(copying, to, kLinkOut);
    if (!QFileInfo(source).isFile())
        return failed(copying, to, QStringLiteral("The source is not a file"));
    if (!QFileInfo::exists(target)) {
        if (!mayCreate(target)) return failed(copying, to, kReadOnlyFolder);
        // One that another process places meanwhile is replaced below, as it would have been
        // a moment later.
        const NewFile made = copyNewFile(from, to);
        // Created and Failed are final. Taken means that a file appeared since the test above, and
        // the code goes on to replace it.
        if (made != NewFile::Taken) return made == NewFile::Created;
    }
    if (QFileInfo(target).isDir()) return failed(copying, to, kExists);
    // rename asks for write permission on the folder, not on the file it replaces, so without this
    // test a read-only file would be overwritten.
    if (hostReadOnly(target)) return failed(copying, to, kReadOnly);
    // The old file stays whole until the new one is complete on the disk.
    removeStaleTemporaries(target);
    const QByteArray temporary = QFile::encodeName(temporaryBeside(target));
    if (!exclusive::copyDurably(QFile::encodeName(source), temporary))
        return failedWithErrno(copying, to, errno);
    const QString temporaryName = QFile::decodeName(temporary);
    // copyDurably gave the temporary the source's permissions. A read-only source of 0444 would
    // make the replaced file read-only too, so the owner's write bit is added, giving 0644.
    QFile::setPermissions(temporaryName, QFile::permissions(temporaryName) | QFile::WriteOwner);
    if (std::rename(temporary.constData(), QFile::encodeName(target).constData()) != 0) {
        // The unlink below may change errno, so rename's error is saved first.
        const int error = errno;
        ::unlink(temporary.constData());
        return failedWithErrno(copying, to, error);
    }
    return true;
}

bool PosixFiles::deleteFile(const QString& path) {
    const QString host = hostPath(path);
    if (host.isEmpty()) return failed(QStringLiteral("Deleting"), path, kNoHostPath);
    if (QFileInfo(host).isDir())
        return failed(QStringLiteral("Deleting"), path, QStringLiteral("It is a folder"));
    // Removing a file needs write permission on its folder and not on the file, so the read-only
    // attribute has to be enforced here.
    if (hostReadOnly(host)) return failed(QStringLiteral("Deleting"), path, kReadOnly);
    QFile file(host);
    if (!file.exists()) { // asked for often, to be sure something is gone: not worth a log line
        error_ = QStringLiteral("No such file");
        return false;
    }
    return file.remove() || failed(QStringLiteral("Deleting"), path, file.errorString());
}

bool PosixFiles::staysInside(const QString& folder, const QString& path) const {
    const QString root = hostPath(folder);
    const QString host = hostPath(path);
    // Both sides are resolved, so a link in either is followed before they are compared. Names
    // that do not exist yet are kept as text, which lets this answer for a file still to be made.
    return !root.isEmpty() && !host.isEmpty() && isWithin(resolvedHost(root), resolvedHost(host));
}

bool PosixFiles::isReadOnly(const QString& path) const {
    const QString host = hostPath(path);
    return !host.isEmpty() && hostReadOnly(host);
}

bool PosixFiles::clearReadOnly(const QString& path) {
    const QString host = hostPath(path);
    // Changing permissions through a link changes its target, so a link leading out of its folder
    // is refused.
    if (host.isEmpty() || !QFileInfo::exists(host) || leadsOutOfItsFolder(host)) return false;
    return QFile::setPermissions(host,
                                 QFile::permissions(host) | QFile::WriteOwner | QFile::WriteUser);
}

bool PosixFiles::setOwnerExecutable(const QString& path) {
    const QString host = hostPath(path);
    if (host.isEmpty() || !QFileInfo(host).isFile() || leadsOutOfItsFolder(host)) return false;
    // Adds to the existing bits: 0644 becomes 0744, and group and others gain nothing.
    return QFile::setPermissions(host, QFile::permissions(host) | QFile::ExeOwner);
}

std::optional<QByteArray> PosixFiles::readAll(const QString& path) const {
    const QString host = hostPath(path);
    if (host.isEmpty() || QFileInfo(host).isDir()) return std::nullopt;
    QFile file(host);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    // An empty file gives an empty array, which differs from the missing value returned above for
    // a failure.
    return file.readAll();
}

bool PosixFiles::writeAll(const QString& path, const QByteArray& bytes) {
    const QString host = hostPath(path);
    if (host.isEmpty()) return failed(QStringLiteral("Writing"), path, kNoHostPath);
    if (leadsOutOfItsFolder(host)) return failed(QStringLiteral("Writing"), path, kLinkOut);
    if (QFileInfo(host).isDir())
        return failed(QStringLiteral("Writing"), path, QStringLiteral("It is a folder"));
    const bool existed = QFileInfo::exists(host);
    // An existing file is judged by its own bits, because the rename would replace it even when
    // read-only. For a new one the nearest existing folder decides.
    if (existed ? hostReadOnly(host) : !mayCreate(host))
        return failed(QStringLiteral("Writing"), path, existed ? kReadOnly : kReadOnlyFolder);
    // Written whole beside the file and flushed before it replaces the old one: a kill, a
    // power cut or a full disk leaves the old content or the new, never a mix.
    struct stat old {};
    // A link that stays in its folder is written through, as before, not replaced by a file.
    const QString through = QFileInfo(host).isSymLink() ? resolvedHost(host) : host;
    // For a link the temporary goes beside the file it leads to, so that the rename replaces that
    // file and the link stays.
    const QByteArray target = QFile::encodeName(through.isEmpty() ? host : through);
    // An old file passes on its permissions with the special bits, hence 07777. A new one asks for
    // 0666, from which the system takes the umask.
    const mode_t mode =
        existed && ::stat(target.constData(), &old) == 0 ? old.st_mode & 07777 : 0666;
    removeStaleTemporaries(QFile::decodeName(target));
    const QByteArray temporary = QFile::encodeName(temporaryBeside(QFile::decodeName(target)));
    if (!exclusive::writeDurably(temporary, bytes, mode))
        return failedWithErrno(QStringLiteral("Writing"), path, errno);
    // With a umask of 022, an old file of 0666 would otherwise come back as 0644.
    if (existed) ::chmod(temporary.constData(), mode); // past the umask, as the old file was
    if (std::rename(temporary.constData(), target.constData()) != 0) {
        const int error = errno;
        ::unlink(temporary.constData());
        return failedWithErrno(QStringLiteral("Writing"), path, error);
    }
    return true;
}

QStringList PosixFiles::listFiles(const QString& folder, const QStringList& masks) const {
    const QString host = hostPath(folder);
    if (host.isEmpty()) return {};
    QDir dir(host);
    // A missing folder gives an empty list, the same answer as a folder in which nothing matches.
    if (!dir.exists()) return {};
    QList<QRegularExpression> patterns;
    // The converted pattern has to match the whole name, so "*.txt" takes "A.TXT" but not
    // "a.txt.bak". Without masks nothing is listed.
    for (const QString& mask : masks)
        patterns << QRegularExpression(QRegularExpression::wildcardToRegularExpression(mask),
                                       QRegularExpression::CaseInsensitiveOption);
    QStringList names;
    const QStringList entries = dir.entryList(QDir::Files | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        if (entry.startsWith(u'.')) continue;
        for (const QRegularExpression& pattern : patterns)
            if (pattern.match(entry).hasMatch()) {
                names << entry;
                // A name that fits several masks is listed once.
                break;
            }
    }
    // Names that differ only in case are put in order by their characters, "A.txt" before "a.txt",
    // so the result does not depend on the order the disk gives.
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        const int order = a.compare(b, Qt::CaseInsensitive);
        return order != 0 ? order < 0 : a < b;
    });
    return names;
}

// Nothing returned means that the caller may go on, not that the name is free. In a writable
// folder that is left to the exclusive call, which tests and claims together; a test here could be
// out of date by then.
std::optional<NewFile> PosixFiles::refuseNew(const QString& operation, const QString& path,
                                             const QString& host) {
    if (host.isEmpty()) {
        failed(operation, path, kNoHostPath);
        return NewFile::Failed;
    }
    if (mayCreate(host)) return std::nullopt;
    // In a folder that refuses new entries, a name in use is still reported as taken rather than
    // as a failure. isSymLink adds the links that lead nowhere, which exists does not see.
    if (QFileInfo(host).isSymLink() || QFileInfo::exists(host)) {
        error_ = kExists;
        return NewFile::Taken;
    }
    failed(operation, path, kReadOnlyFolder);
    return NewFile::Failed;
}

// Passes `result` through and records the reason on the way. `error` matters for Failed alone.
NewFile PosixFiles::newFileOutcome(const QString& operation, const QString& path, NewFile result,
                                   int error) {
    if (result == NewFile::Taken)
        error_ = kExists; // a name that is taken is an answer, not worth a log line
    else if (result == NewFile::Failed)
        failedWithErrno(operation, path, error);
    return result;
}

NewFile PosixFiles::createNewFile(const QString& path, const QByteArray& bytes) {
    const QString creating = QStringLiteral("Creating");
    const QString host = hostPath(path);
    if (const auto refused = refuseNew(creating, path, host)) return *refused;
    // No mode is given, so the file gets the default 0666 less the umask.
    const exclusive::Outcome made = exclusive::createNew(QFile::encodeName(host), bytes);
    return newFileOutcome(creating, path, made.result, made.error);
}

NewFile PosixFiles::copyNewFile(const QString& from, const QString& to) {
    const QString copying = QStringLiteral("Copying %1 to").arg(from);
    const QString source = hostPath(from);
    const QString target = hostPath(to);
    // copyNew would refuse a folder as well, but with a bare EINVAL; testing here gives a reason
    // that can be read.
    if (source.isEmpty() || !QFileInfo(source).isFile()) {
        failed(copying, to, QStringLiteral("The source is not a file"));
        return NewFile::Failed;
    }
    if (const auto refused = refuseNew(copying, to, target)) return *refused;
    const exclusive::Outcome copied =
        exclusive::copyNew(QFile::encodeName(source), QFile::encodeName(target));
    return newFileOutcome(copying, to, copied.result, copied.error);
}

NewFile PosixFiles::moveNewFile(const QString& from, const QString& to) {
    const QString moving = QStringLiteral("Moving %1 to").arg(from);
    const QString source = hostPath(from);
    const QString target = hostPath(to);
    // Whether the source exists is not asked here: for a missing one the rename fails with ENOENT,
    // which ends up in error_.
    if (source.isEmpty()) {
        failed(moving, to, kNoHostPath);
        return NewFile::Failed;
    }
    if (const auto refused = refuseNew(moving, to, target)) return *refused;
    // A move to another file system fails with EXDEV. moveNew does not count that as an
    // unsupported call, so no copy is tried in its place and the source stays where it was.
    const exclusive::Outcome moved =
        exclusive::moveNew(QFile::encodeName(source), QFile::encodeName(target));
    return newFileOutcome(moving, to, moved.result, moved.error);
}

QString PosixFiles::currentFolder() const {
    return mapper_.toWindows(QDir::currentPath());
}

} // namespace zepa
