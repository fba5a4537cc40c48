/*
 * Puts files under names that nothing else may hold yet, using plain system calls and errno.
 * createNew and copyNew take the same road: look whether the name is free, clear abandoned
 * temporaries, write and flush a temporary beside the target, then hand it to moveNew. moveNew
 * goes from renameat2 to a hard link to moveByClaim, stepping on when the file system refuses the
 * call as such. Between the helpers a failure travels in errno, so cleanup must not overwrite it
 * before it is put into an Outcome.
 */
#include "platform/posix/ExclusiveFiles.h"

#include "platform/posix/PosixFiles.h"

#include <QFile>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zepa::exclusive {
namespace {

// The file system knows no such call (renameat2 flags, hard links): try the next way.
bool unsupported(int error) {
    // EPERM belongs here because link reports it where hard links do not exist. A real lack of
    // permission also moves on to the next way, whose own error is then the one returned.
    return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP || error == EPERM;
}

Outcome made() {
    return {NewFile::Created, 0};
}

Outcome taken() {
    return {NewFile::Taken, EEXIST};
}

Outcome failedWith(int error) {
    return {NewFile::Failed, error};
}

// A write may take less than it was given: of 10 bytes with 4 accepted, `data` moves on by 4 and 6
// remain. No bytes at all is a success.
bool writeWhole(int fd, const char* data, qint64 size) {
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size_t(size));
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        data += written;
        size -= written;
    }
    return true;
}

} // namespace

// Such mounts rename over a file by deleting it first; should another claim slip into that gap,
// the server refuses the rename and their file stays.
Outcome moveByClaim(const QByteArray& from, const QByteArray& to) {
    // O_EXCL makes the look and the creation one step, so of two programs claiming the name one
    // gets it and the other sees EEXIST.
    const int claim = ::open(to.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (claim < 0) return errno == EEXIST ? taken() : failedWith(errno);
    struct stat own {};
    // Device and inode identify the claim later, when the name alone no longer proves whose file
    // it is.
    const bool known = ::fstat(claim, &own) == 0;
    ::close(claim);
    if (::rename(from.constData(), to.constData()) == 0) return made();
    const int error = errno;
    struct stat now {};
    if (::lstat(to.constData(), &now) != 0) return failedWith(error);
    // After a failed rename, the name is cleared if it still holds our own empty claim. Anything
    // else there belongs to someone else and is reported as taken.
    if (known && now.st_dev == own.st_dev && now.st_ino == own.st_ino && now.st_size == 0) {
        ::unlink(to.constData());
        return failedWith(error);
    }
    return taken();
}

bool copyContent(int from, int to, off_t size) {
    // sendfile moves `offset` on by what it sent, so the loop adds nothing itself, and it leaves
    // the read position of `from` alone.
    off_t offset = 0;
    while (offset < size) {
        const ssize_t sent = ::sendfile(to, from, &offset, size_t(size - offset));
        if (sent < 0 && errno == EINTR) continue;
        if (sent < 0) return false;
        // The source ended before `size`, so it shrank meanwhile; without this exit the loop would
        // not end.
        if (sent == 0) break;
    }
    return true;
}

bool syncAndClose(int fd) {
    // A mount that cannot sync (some FUSE clients) has nothing more to flush from here.
    const bool synced = ::fsync(fd) == 0 || errno == EINVAL || errno == ENOSYS;
    // close may overwrite errno, so the sync's error is kept. When the sync went well and close
    // fails, close's own errno is left for the caller.
    const int syncError = errno;
    if (::close(fd) != 0 && synced) return false;
    errno = syncError;
    return synced;
}

bool writeDurably(const QByteArray& temporary, const QByteArray& bytes, mode_t mode) {
    // Plain O_WRONLY: O_WRONLY|O_APPEND fails with EIO on a FUSE SMB mount.
    const int fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0) return false;
    const bool written = writeWhole(fd, bytes.constData(), bytes.size());
    int error = errno;
    const bool kept = syncAndClose(fd);
    if (written && kept) return true;
    // The first failure counts: a failed write keeps the errno taken before the flush, otherwise
    // it is that of the flush or the close.
    error = written ? errno : error;
    ::unlink(temporary.constData());
    errno = error;
    return false;
}

Outcome createNew(const QByteArray& path, const QByteArray& bytes, mode_t mode) {
    // A name that is taken already costs no write.
    struct stat present {};
    // lstat does not follow links, so a link that leads nowhere occupies the name too.
    if (::lstat(path.constData(), &present) == 0) return taken();
    removeStaleTemporaries(QFile::decodeName(path));
    const QByteArray temporary = QFile::encodeName(temporaryBeside(QFile::decodeName(path)));
    if (!writeDurably(temporary, bytes, mode)) return failedWith(errno);
    const Outcome moved = moveNew(temporary, path);
    if (moved.result != NewFile::Created) ::unlink(temporary.constData());
    return moved;
}

Outcome moveNew(const QByteArray& from, const QByteArray& to) {
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return made();
    if (errno == EEXIST) return taken();
    if (!unsupported(errno)) return failedWith(errno);
    // link fails with EEXIST on a name in use, which gives the same guarantee as renameat2. A kill
    // before the unlink leaves the file under both names.
    if (::link(from.constData(), to.constData()) == 0) {
        ::unlink(from.constData());
        return made();
    }
    if (errno == EEXIST) return taken();
    if (!unsupported(errno)) return failedWith(errno);
    return moveByClaim(from, to);
}

bool copyDurably(const QByteArray& from, const QByteArray& temporary, bool flush) {
    const int in = ::open(from.constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return false;
    struct stat source {};
    if (::fstat(in, &source) != 0 || !S_ISREG(source.st_mode)) {
        ::close(in);
        errno = EINVAL;
        return false;
    }
    const mode_t mode = source.st_mode & 0777;
    // The owner's write bit is added for the time of the copy: a source of 0444 is created as 0644
    // and set back to 0444 below.
    const int out =
        ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode | S_IWUSR);
    if (out < 0) {
        const int error = errno;
        ::close(in);
        errno = error;
        return false;
    }
    const bool copied = copyContent(in, out, source.st_size);
    int error = copied ? 0 : errno;
    ::close(in);
    // The read-only attribute travels with the copy, set once the bytes are in.
    const bool closed = (flush ? syncAndClose(out) : ::close(out) == 0) &&
                        ((mode & S_IWUSR) != 0 || ::chmod(temporary.constData(), mode) == 0);
    if (copied && closed) return true;
    error = error ? error : errno;
    ::unlink(temporary.constData());
    errno = error;
    return false;
}

Outcome copyNew(const QByteArray& from, const QByteArray& to) {
    // stat follows a link, so a link to a plain file is copied as the file it leads to.
    struct stat source {};
    if (::stat(from.constData(), &source) != 0) return failedWith(errno);
    if (!S_ISREG(source.st_mode)) return failedWith(EINVAL);
    // A name that is taken already costs no copy.
    struct stat present {};
    if (::lstat(to.constData(), &present) == 0) return taken();
    removeStaleTemporaries(QFile::decodeName(to));
    const QByteArray temporary = QFile::encodeName(temporaryBeside(QFile::decodeName(to)));
    if (!copyDurably(from, temporary)) return failedWith(errno);
    const Outcome moved = moveNew(temporary, to);
    if (moved.result != NewFile::Created) ::unlink(temporary.constData());
    return moved;
}

} // namespace zepa::exclusive
