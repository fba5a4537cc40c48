// The folder-tree copy of PosixFiles, in POSIX calls: it runs over thousands of small files,
// where a library call per step would cost more than the copy itself.

#include "platform/posix/PosixFiles.h"

#include "platform/posix/ExclusiveFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>
#include <condition_variable>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace zepa {

namespace {

struct Entry {
    QByteArray relative; // below the source folder, "/"-separated, local 8-bit
    bool folder;
};

// Everything below `root`, folders before what they hold. Folder links are left out;
// what is neither a folder nor a plain file (after following a file link) too.
void walk(const QByteArray& root, const QByteArray& relative, std::vector<Entry>& entries) {
    const QByteArray path = relative.isEmpty() ? root : root + '/' + relative;
    DIR* dir = opendir(path.constData());
    if (!dir) return;
    std::vector<Entry> here;
    while (const dirent* d = readdir(dir)) {
        const QByteArray name(d->d_name);
        if (name == "." || name == "..") continue;
        const QByteArray child = relative.isEmpty() ? name : relative + '/' + name;
        struct stat info {};
        if (d->d_type == DT_DIR) {
            here.push_back({child, true});
        } else if (d->d_type == DT_REG) {
            here.push_back({child, false});
        } else if (fstatat(dirfd(dir), d->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0) {
            // The entry itself decides, not what a link points at: only a link to a plain
            // file counts as that file.
            const mode_t own = info.st_mode;
            const bool fileLink = S_ISLNK(own) && fstatat(dirfd(dir), d->d_name, &info, 0) == 0 &&
                                  S_ISREG(info.st_mode);
            if (S_ISDIR(own))
                here.push_back({child, true});
            else if (S_ISREG(own) || fileLink)
                here.push_back({child, false});
        }
    }
    closedir(dir);
    for (const Entry& entry : here) {
        entries.push_back(entry);
        if (entry.folder) walk(root, entry.relative, entries);
    }
}

enum class FileOutcome { Staged, Same, Failed };

// The names of one tree copy's temporaries: one random part for the whole copy and a count,
// as a name for each of thousands of files is worth no random draw of its own.
class TemporaryNames {
public:
    TemporaryNames()
        : stem_(".zepa-copy-" + QUuid::createUuid().toByteArray(QUuid::WithoutBraces) + '-'),
          mask_(fileCreationMask()) {}
    QByteArray next(const QByteArray& target) { return target + stem_ + QByteArray::number(++n_); }
    // Whether a file made with `mode` gets `mode` itself; unknown counts as no.
    bool keeps(mode_t mode) const { return mask_ >= 0 && (mode & mode_t(mask_)) == 0; }

private:
    // Read, not set and set back: umask() would give every thread's files no mask meanwhile.
    static int fileCreationMask() {
        QFile status(QStringLiteral("/proc/self/status"));
        if (!status.open(QIODevice::ReadOnly)) return -1;
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("Umask:")) {
                bool ok = false;
                const int mask = line.mid(6).trimmed().toInt(&ok, 8);
                return ok ? mask : -1;
            }
        return -1;
    }

    QByteArray stem_;
    int mask_;
    qint64 n_ = 0;
};

// Stages a copy of `source` for `target` under a temporary name beside it; it replaces `target`
// (or takes its free name) once it is whole on the disk, so that a kill, a power cut or a full
// disk keeps the old file and leaves no half one. A target without write bits is read-only and
// stays as it is.
FileOutcome stageOne(const QByteArray& source, const QByteArray& target, TemporaryNames& names,
                     QByteArray& temporary) {
    struct stat to {};
    bool present = lstat(target.constData(), &to) == 0;
    if (present && S_ISLNK(to.st_mode)) {
        if (leadsOutOfItsFolder(QFile::decodeName(target))) return FileOutcome::Failed;
        // A link inside the folder is replaced by the copy; what it points at decides the rest.
        present = stat(target.constData(), &to) == 0;
    }
    if (present && (S_ISDIR(to.st_mode) || (to.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0))
        return FileOutcome::Failed;
    const int in = open(source.constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return FileOutcome::Failed;
    struct stat from {};
    if (fstat(in, &from) != 0 || !S_ISREG(from.st_mode)) {
        close(in);
        return FileOutcome::Failed;
    }
    if (present && to.st_dev == from.st_dev && to.st_ino == from.st_ino) {
        close(in);
        return FileOutcome::Same;
    }
    // Writable while it is written; the source's own permissions once the bytes are in.
    const mode_t wanted = from.st_mode & 07777;
    const mode_t writing = (wanted & 0777) | S_IWUSR;
    int out = -1;
    for (int attempt = 0; attempt < 8 && out < 0; ++attempt) {
        temporary = names.next(target);
        out = open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, writing);
        if (out < 0 && errno != EEXIST) break;
    }
    if (out < 0) {
        close(in);
        return FileOutcome::Failed;
    }
    bool copied = exclusive::copyContent(in, out, from.st_size);
    close(in);
    if (copied && (writing != wanted || !names.keeps(writing))) copied = fchmod(out, wanted) == 0;
    if (close(out) != 0) copied = false;
    if (copied) return FileOutcome::Staged;
    unlink(temporary.constData());
    return FileOutcome::Failed;
}

// Copies staged but not yet in place. A helper thread flushes the disk for all that are staged
// so far and then moves them into place, while the next ones are written: one flush of the
// whole disk costs what one flush per file would cost for each, and the copying does not wait
// for it but at the end.
class Staged {
public:
    struct Copy {
        QByteArray temporary, target, relative;
    };
    explicit Staged(const QByteArray& root)
        : root_(open(root.constData(), O_RDONLY | O_CLOEXEC)), flusher_([this] { run(); }) {}
    ~Staged() {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            ending_ = true;
        }
        wake_.notify_all();
        flusher_.join();
        if (root_ >= 0) close(root_);
    }
    Staged(const Staged&) = delete;
    Staged& operator=(const Staged&) = delete;

    void add(Copy copy) {
        bool round = false;
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            waiting_.push_back(std::move(copy));
            round = waiting_.size() >= kRound;
        }
        // The flusher sleeps until a round is full: a wake for each file costs more than its copy.
        if (round) wake_.notify_all();
    }
    // Waits until every copy added so far is in place; those that failed are named. Returns
    // how many were placed since the last call.
    template <class Failed> int place(const Failed& failed) {
        std::unique_lock<std::mutex> lock(mutex_);
        draining_ = true;
        wake_.notify_all();
        done_.wait(lock, [this] { return waiting_.empty() && !busy_; });
        draining_ = false;
        for (const QByteArray& relative : failedRelatives_)
            failed(relative);
        failedRelatives_.clear();
        return std::exchange(placed_, 0);
    }

private:
    // A flush costs some time of its own whatever it holds: a few files each would make the
    // copying wait for the disk's journal again and again.
    static constexpr std::size_t kRound = 512;

    void run() {
        std::unique_lock<std::mutex> lock(mutex_);
        while (true) {
            wake_.wait(lock, [this] { return ending_ || draining_ || waiting_.size() >= kRound; });
            if (waiting_.empty()) return;
            std::vector<Copy> batch;
            batch.swap(waiting_);
            busy_ = true;
            lock.unlock();
            // Every copy of the batch was closed before: the flush holds all of their bytes.
            if (root_ >= 0) syncfs(root_);
            int placed = 0;
            std::vector<QByteArray> failed;
            for (const Copy& copy : batch) {
                if (rename(copy.temporary.constData(), copy.target.constData()) == 0) {
                    ++placed;
                } else {
                    unlink(copy.temporary.constData());
                    failed.push_back(copy.relative);
                }
            }
            lock.lock();
            placed_ += placed;
            for (QByteArray& relative : failed)
                failedRelatives_.push_back(std::move(relative));
            busy_ = false;
            done_.notify_all();
        }
    }

    int root_;
    std::mutex mutex_;
    std::condition_variable wake_, done_;
    std::vector<Copy> waiting_;
    std::vector<QByteArray> failedRelatives_;
    int placed_ = 0;
    bool busy_ = false, ending_ = false, draining_ = false;
    std::thread flusher_; // last: it starts once everything it uses is there
};

// A link to a folder elsewhere is no folder of the target tree: what would be copied into it
// would land outside.
bool makeFolder(const QByteArray& path, mode_t mode) {
    if (leadsOutOfItsFolder(QFile::decodeName(path))) return false;
    if (mkdir(path.constData(), mode | S_IRWXU) == 0) return true;
    struct stat info {};
    return errno == EEXIST && stat(path.constData(), &info) == 0 && S_ISDIR(info.st_mode);
}

} // namespace

bool PosixFiles::sameFile(const QString& a, const QString& b) const {
    const QString first = hostPath(a), second = hostPath(b);
    struct stat one {};
    struct stat two {};
    return !first.isEmpty() && !second.isEmpty() &&
           stat(QFile::encodeName(first).constData(), &one) == 0 &&
           stat(QFile::encodeName(second).constData(), &two) == 0 && one.st_dev == two.st_dev &&
           one.st_ino == two.st_ino;
}

TreeCopyResult PosixFiles::copyTree(const QString& from, const QString& into,
                                    const TreeCopyProgress& progress) {
    TreeCopyResult result;
    const QString sourceHost = hostPath(from);
    const QString intoHost = hostPath(into);
    const QFileInfo source(sourceHost);
    if (sourceHost.isEmpty() || intoHost.isEmpty() || !source.isDir() || source.isSymLink() ||
        leadsOutOfItsFolder(intoHost)) {
        result.failed << from;
        return result;
    }
    QDir().mkpath(intoHost);
    const QString sourceReal = source.canonicalFilePath();
    const QString intoReal = QFileInfo(intoHost).canonicalFilePath();
    const QString targetReal = intoReal + QLatin1Char('/') + source.fileName();
    // The root holds everything: "/" + "/" would hold nothing.
    const QString sourcePrefix = sourceReal.endsWith(u'/') ? sourceReal : sourceReal + u'/';
    if (intoReal.isEmpty() || targetReal.startsWith(sourcePrefix)) {
        result.refused = true;
        return result;
    }

    const QByteArray root = QFile::encodeName(sourceHost);
    const QByteArray targetRoot = QFile::encodeName(targetReal);
    std::vector<Entry> entries;
    walk(root, {}, entries);
    int total = 0;
    for (const Entry& entry : entries)
        total += entry.folder ? 0 : 1;

    const auto windowsName = [&](const QByteArray& relative) {
        return windowsPath(sourceHost + QLatin1Char('/') + QFile::decodeName(relative));
    };
    struct stat rootInfo {};
    stat(root.constData(), &rootInfo);
    if (!makeFolder(targetRoot, rootInfo.st_mode & 07777)) {
        result.failed << from;
        return result;
    }
    int done = 0;
    QByteArray failedFolder; // what lies below a folder that could not be made fails with it
    Staged staged(targetRoot);
    TemporaryNames names;
    const auto failedFile = [&](const QByteArray& relative) {
        result.failed << windowsName(relative);
    };
    for (const Entry& entry : entries) {
        if (!failedFolder.isEmpty() && entry.relative.startsWith(failedFolder)) {
            if (!entry.folder) ++done;
            continue;
        }
        const QByteArray sourcePath = root + '/' + entry.relative;
        const QByteArray targetPath = targetRoot + '/' + entry.relative;
        if (entry.folder) {
            struct stat info {};
            stat(sourcePath.constData(), &info);
            if (!makeFolder(targetPath, info.st_mode & 07777)) {
                result.failed << windowsName(entry.relative);
                failedFolder = entry.relative + '/';
            }
            continue;
        }
        if (progress && !progress(done, total, windowsName(entry.relative))) {
            result.cancelled = true;
            result.copied += staged.place(failedFile);
            return result;
        }
        ++done;
        QByteArray temporary;
        switch (stageOne(sourcePath, targetPath, names, temporary)) {
        case FileOutcome::Staged:
            staged.add({temporary, targetPath, entry.relative});
            break;
        case FileOutcome::Same:
            break;
        case FileOutcome::Failed:
            result.failed << windowsName(entry.relative);
            break;
        }
    }
    result.copied += staged.place(failedFile);
    if (progress) progress(done, total, QString());
    return result;
}

} // namespace zepa
