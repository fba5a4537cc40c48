#pragma once

#include "platform/Files.h"

#include <utility>

namespace zepa {

// The file system as the check sees it: every question is answered by the real one, and
// nothing is ever changed. A folder the program would create counts as created when its
// nearest existing parent takes new entries, so that the start-up rules come to the folders
// the program would use; every other write fails as on a write-protected medium. The current
// folder is the one the check pretends to start in.
class ReadOnlyFiles : public Files {
public:
    ReadOnlyFiles(const Files& real, QString currentFolder)
        : real_(real), currentFolder_(std::move(currentFolder)) {}

    bool fileExists(const QString& path) const override { return real_.fileExists(path); }
    bool folderExists(const QString& path) const override { return real_.folderExists(path); }
    bool anyExists(const QString& path) const override { return real_.anyExists(path); }
    bool createFolder(const QString& path, bool withParents) override;
    bool canCreateIn(const QString& folder) override;
    bool copyFile(const QString&, const QString&, bool) override { return false; }
    NewFile createNewFile(const QString&, const QByteArray&) override { return NewFile::Failed; }
    NewFile copyNewFile(const QString&, const QString&) override { return NewFile::Failed; }
    NewFile moveNewFile(const QString&, const QString&) override { return NewFile::Failed; }
    bool deleteFile(const QString&) override { return false; }
    bool isReadOnly(const QString& path) const override { return real_.isReadOnly(path); }
    bool clearReadOnly(const QString&) override { return false; }
    std::optional<QByteArray> readAll(const QString& path) const override {
        return real_.readAll(path);
    }
    bool writeAll(const QString&, const QByteArray&) override { return false; }
    QStringList listFiles(const QString& folder, const QStringList& masks) const override {
        return real_.listFiles(folder, masks);
    }
    bool sameFile(const QString& a, const QString& b) const override {
        return real_.sameFile(a, b);
    }
    bool staysInside(const QString& folder, const QString& path) const override {
        return real_.staysInside(folder, path);
    }
    TreeCopyResult copyTree(const QString&, const QString&, const TreeCopyProgress&) override {
        return {.refused = true, .cancelled = false, .copied = 0, .failed = {}};
    }
    QString currentFolder() const override { return currentFolder_; }
    QString hostPath(const QString& path) const override { return real_.hostPath(path); }
    QString windowsPath(const QString& hostPath) const override {
        return real_.windowsPath(hostPath);
    }

private:
    const Files& real_;
    QString currentFolder_;
};

} // namespace zepa
