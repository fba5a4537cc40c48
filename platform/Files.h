#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

namespace zepa {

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
    // Creates the folder; with parents, every missing folder above it too.
    // False when it could not be created (also when it already exists).
    virtual bool createFolder(const QString& path, bool withParents) = 0;
    // Copies a file. Without overwrite an existing target makes it fail. False on failure.
    virtual bool copyFile(const QString& from, const QString& to, bool overwrite) = 0;
    // False when the file could not be deleted (also when it was missing).
    virtual bool deleteFile(const QString& path) = 0;
    // The read-only attribute: on POSIX, no write permission for anyone.
    virtual bool isReadOnly(const QString& path) const = 0;
    // Clears the read-only attribute and keeps the others; false on failure.
    virtual bool clearReadOnly(const QString& path) = 0;
    // The whole content, or nothing when the file cannot be opened.
    virtual std::optional<QByteArray> readAll(const QString& path) const = 0;
    // Creates or replaces the file with the bytes; false when it cannot be written.
    // The old content stays whole until the new one is complete.
    virtual bool writeAll(const QString& path, const QByteArray& bytes) = 0;
    // Plain, visible files of a folder whose names match one of the masks ("*.jpg"),
    // without regard to case, sorted by name ignoring case. Empty when the folder is missing.
    virtual QStringList listFiles(const QString& folder, const QStringList& masks) const = 0;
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
};

} // namespace zepa
