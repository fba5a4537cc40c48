// The folder-tree copy of PosixFiles, in POSIX calls: it runs over thousands of small files,
// where a library call per step would cost more than the copy itself.

#include "platform/posix/PosixFiles.h"

#include "platform/posix/ExclusiveFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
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

// Stages a copy of `source` for `target` under a temporary name beside it; it replaces `target`
// (or takes its free name) once it is whole on the disk, so that a kill, a power cut or a full
// disk keeps the old file and leaves no half one. A target without write bits is read-only and
// stays as it is.
FileOutcome stageOne(const QByteArray& source, const QByteArray& target, QByteArray& temporary) {
    if (leadsOutOfItsFolder(QFile::decodeName(target))) return FileOutcome::Failed;
    struct stat from {};
    struct stat to {};
    if (stat(source.constData(), &from) != 0 || !S_ISREG(from.st_mode)) return FileOutcome::Failed;
    const bool present = stat(target.constData(), &to) == 0;
    if (present && to.st_dev == from.st_dev && to.st_ino == from.st_ino) return FileOutcome::Same;
    if (present && (S_ISDIR(to.st_mode) || (to.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0))
        return FileOutcome::Failed;
    temporary = QFile::encodeName(temporaryBeside(QFile::decodeName(target)));
    if (!exclusive::copyDurably(source, temporary, false)) return FileOutcome::Failed;
    chmod(temporary.constData(), from.st_mode & 07777);
    return FileOutcome::Staged;
}

// Copies staged but not yet in place. One flush of the whole disk for a batch costs what one
// flush per file would cost for each: thousands of small files stay a matter of a second.
class Staged {
public:
    struct Copy {
        QByteArray temporary, target, relative;
    };
    explicit Staged(const QByteArray& root) : root_(open(root.constData(), O_RDONLY | O_CLOEXEC)) {}
    ~Staged() {
        if (root_ >= 0) close(root_);
    }
    Staged(const Staged&) = delete;
    Staged& operator=(const Staged&) = delete;

    bool full() const { return copies_.size() >= 4096; }
    void add(Copy copy) { copies_.push_back(std::move(copy)); }
    // Flushes the disk, then moves every staged copy into place; those that fail are named.
    template <class Failed> int place(const Failed& failed) {
        if (copies_.empty()) return 0;
        if (root_ >= 0) syncfs(root_);
        int placed = 0;
        for (const Copy& copy : copies_) {
            if (rename(copy.temporary.constData(), copy.target.constData()) == 0) {
                ++placed;
            } else {
                unlink(copy.temporary.constData());
                failed(copy.relative);
            }
        }
        copies_.clear();
        return placed;
    }

private:
    int root_;
    std::vector<Copy> copies_;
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
        switch (stageOne(sourcePath, targetPath, temporary)) {
        case FileOutcome::Staged:
            staged.add({temporary, targetPath, entry.relative});
            if (staged.full()) result.copied += staged.place(failedFile);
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
