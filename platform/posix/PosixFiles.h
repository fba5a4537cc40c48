#pragma once

#include "platform/Files.h"
#include "platform/PathMapper.h"

#include <memory>

namespace zepa {

// A name beside `path` that no file has: a replacement is written there in full, then renamed
// over `path`, so that a failed copy keeps the old file and no other file, nor another copy to
// the same place, is touched.
QString temporaryBeside(const QString& path);
// Removes what earlier writes of `path` (a host path) left beside it when they were killed or
// their share went away: files named as temporaryBeside names them for this very path, and
// untouched for a quarter of an hour. A write in flight, on this PC or another PC at the same
// share, touches its part all the time; nothing else bears the name.
void removeStaleTemporaries(const QString& path);

// Whether `host` is a link that leads (over any further links) out of the folder holding it.
// Writes refuse such a link: the save folder is the pupil's, and a link planted there must
// not carry a picture or a download into someone else's files.
bool leadsOutOfItsFolder(const QString& host);

class PosixFiles : public Files {
public:
    explicit PosixFiles(PathMapper mapper);

    bool fileExists(const QString& path) const override;
    bool folderExists(const QString& path) const override;
    bool anyExists(const QString& path) const override;
    bool isEmptyFile(const QString& path) const override;
    bool createFolder(const QString& path, bool withParents) override;
    bool canCreateIn(const QString& folder) override;
    bool copyFile(const QString& from, const QString& to, bool overwrite) override;
    NewFile createNewFile(const QString& path, const QByteArray& bytes) override;
    NewFile copyNewFile(const QString& from, const QString& to) override;
    NewFile moveNewFile(const QString& from, const QString& to) override;
    bool deleteFile(const QString& path) override;
    bool isReadOnly(const QString& path) const override;
    bool clearReadOnly(const QString& path) override;
    bool setOwnerExecutable(const QString& path) override;
    std::optional<QByteArray> readAll(const QString& path) const override;
    bool writeAll(const QString& path, const QByteArray& bytes) override;
    QStringList listFiles(const QString& folder, const QStringList& masks) const override;
    bool sameFile(const QString& a, const QString& b) const override;
    bool staysInside(const QString& folder, const QString& path) const override;
    TreeCopyResult copyTree(const QString& from, const QString& into,
                            const TreeCopyProgress& progress) override;
    QString currentFolder() const override;
    QString hostPath(const QString& path) const override;
    QString windowsPath(const QString& hostPath) const override;
    QString errorString() const override { return error_; }
    bool diskFull() const override { return diskFull_; }
    std::unique_ptr<Files> forWorkerThread() const override;
    bool answersWithin(const QString& folder, int waitMs) const override;

private:
    struct Question;
    std::shared_ptr<Question> question_;

    // Keeps and logs the reason; returns false for the caller to pass on.
    bool failed(const QString& operation, const QString& path, const QString& reason);
    // The same for a failing system call.
    bool failedWithErrno(const QString& operation, const QString& path, int error);
    // Where a new file may not go (unmapped, a read-only folder), the outcome; else nothing.
    std::optional<NewFile> refuseNew(const QString& operation, const QString& path,
                                     const QString& host);
    NewFile newFileOutcome(const QString& operation, const QString& path, NewFile result,
                           int error);

    PathMapper mapper_;
    QString error_;
    bool diskFull_ = false;
};

} // namespace zepa
