#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

namespace zepa {

// What a folder-tree copy did.
struct TreeCopyResult {
    bool refused = false; ///< the target lies inside the source: nothing was copied
    bool cancelled = false;
    int copied = 0;     ///< files written
    QStringList failed; ///< Windows paths of the source files (or folders) that could not be copied
};

// What a creation that must replace nothing came to.
enum class NewFile {
    Created, ///< the name was free and now holds the whole content
    Taken, ///< something of that name was there already, or another process claimed it first; it is
           ///< left as it was
    Failed, ///< nothing was created, for another reason (errorString says which)
};

// Told before each file of a tree copy: files done so far, all files, the file's Windows
// path. Answers false to stop the copy.
using TreeCopyProgress = std::function<bool(int done, int total, const QString& file)>;

// Every path here is a Windows path ("Z:\home\pupil\works\1.vnx"); the implementation
// maps it onto the host. A path that maps to nothing (an unmapped drive, a network
// share) behaves like a path that does not exist.
class Files {
public:
    virtual ~Files() = default;

    // True when a plain file (not a folder) exists at the path.
    virtual bool fileExists(const QString& path) const = 0;
    // True when a folder exists at the path.
    virtual bool folderExists(const QString& path) const = 0;
    // True when anything (file or folder) exists at the path.
    virtual bool anyExists(const QString& path) const = 0;
    // True when a plain file exists at the path and holds no byte. False also where the
    // size cannot be known.
    virtual bool isEmptyFile(const QString& path) const {
        (void)path;
        return false;
    }
    // Creates the folder; with parents, every missing folder above it too.
    // False when it could not be created (also when it already exists).
    virtual bool createFolder(const QString& path, bool withParents) = 0;
    // True when something new can be created in the folder: tried with a folder of a
    // unique name that is removed again.
    virtual bool canCreateIn(const QString& folder) = 0;
    // Copies a file. Without overwrite it is copyNewFile: an existing target, also one that
    // another process creates meanwhile, makes it fail. A read-only target is never replaced.
    // False on failure.
    virtual bool copyFile(const QString& from, const QString& to, bool overwrite) = 0;
    // Each of these three claims the name at the file system in one step, so that of two
    // processes (or two PCs on one share) asking for one name at once, one gets it and the
    // other hears Taken; nothing that is there is ever replaced.
    // Creates the file with the bytes; others may see it growing while they go in.
    virtual NewFile createNewFile(const QString& path, const QByteArray& bytes) = 0;
    // Copies a file to a free name, whole or not at all; the copy is read-only when the source is.
    virtual NewFile copyNewFile(const QString& from, const QString& to) = 0;
    // Renames a file to a free name; the file stays where it was unless it was moved.
    virtual NewFile moveNewFile(const QString& from, const QString& to) = 0;
    // False when the file could not be deleted (also when it was missing or is read-only).
    virtual bool deleteFile(const QString& path) = 0;
    // The read-only attribute: on POSIX, no write permission for anyone. A read-only file
    // cannot be written, replaced or deleted, whoever runs the program; a folder without
    // write permission takes no new entries.
    virtual bool isReadOnly(const QString& path) const = 0;
    // Clears the read-only attribute and keeps the others; false on failure.
    virtual bool clearReadOnly(const QString& path) = 0;
    // Lets the file's owner run it, as a program fetched for the pupil needs; the other
    // permissions stay. False on failure, and where a platform has no such bit.
    virtual bool setOwnerExecutable(const QString& path) {
        (void)path;
        return false;
    }
    // The whole content, or nothing when the file cannot be opened.
    virtual std::optional<QByteArray> readAll(const QString& path) const = 0;
    // Creates or replaces the file with the bytes; false when it cannot be written (also
    // when the file is read-only). The old content stays whole until the new one is
    // complete.
    virtual bool writeAll(const QString& path, const QByteArray& bytes) = 0;
    // Plain, visible files of a folder whose names match one of the masks ("*.jpg"),
    // without regard to case, sorted by name ignoring case. Empty when the folder is missing.
    virtual QStringList listFiles(const QString& folder, const QStringList& masks) const = 0;
    // True when both paths name one existing file (also through links).
    virtual bool sameFile(const QString& a, const QString& b) const = 0;
    // True when `path` lies inside `folder` (or is it) once "..", and each link on the way
    // below it, is followed: a name from outside joined onto a folder must not lead out of it.
    // False when either names nothing.
    virtual bool staysInside(const QString& folder, const QString& path) const = 0;
    // Copies the folder `from` with all it holds into the folder `into` (created when
    // missing), where it arrives under its own name. Existing files are replaced without a
    // question, except read-only ones; files only in the target stay; a file that is its own
    // target is left alone; folder links are not followed. A failing file is recorded and
    // the copy goes on. A target inside the source is refused.
    virtual TreeCopyResult copyTree(const QString& from, const QString& into,
                                    const TreeCopyProgress& progress) = 0;
    // The process's current folder, as a Windows path without a trailing backslash.
    virtual QString currentFolder() const = 0;
    // The host path behind a Windows path, for code that must hand a path to a library
    // (image codecs, the browser). Empty when it maps to nothing.
    virtual QString hostPath(const QString& path) const = 0;
    // The Windows form of a host path.
    virtual QString windowsPath(const QString& hostPath) const = 0;
    // Why the last createFolder, copyFile, deleteFile or writeAll that returned false failed,
    // as the system words it; empty where the implementation cannot tell.
    virtual QString errorString() const { return {}; }
    // An instance of its own for a worker thread, where a call may hang on a share whose server
    // stopped answering; null where calls return at once and may stay on the caller's thread.
    virtual std::unique_ptr<Files> forWorkerThread() const { return nullptr; }
    // True when that failure was a full disk or an exhausted quota.
    virtual bool diskFull() const { return false; }
    // False when the folder's file system gives no answer within `waitMs`, as a share whose
    // server stopped answering does; a call into it would hold the caller until it answers.
    // Asked again while the last question is still unanswered, false at once.
    virtual bool answersWithin(const QString& folder, int waitMs) const {
        (void)folder;
        (void)waitMs;
        return true;
    }
};

} // namespace zepa
