#pragma once

#include "platform/Files.h"
#include "platform/PathMapper.h"

#include <QHash>
#include <map>
#include <optional>
#include <vector>

namespace zepa {

// The files as one look sees them: each folder is listed once, at its first question, and
// every later question of existence, kind or case below it is answered from that listing.
// On a network share each call is a round trip to the server; a run that asks thousands of
// questions of a tree that does not change meanwhile (the check of the material) asks the
// server once per folder instead. Reading a file and everything that changes the disk go to
// `real`, which must map paths with the same `mapper`.
class ListedFiles : public Files {
public:
    ListedFiles(Files& real, PathMapper mapper) : real_(real), mapper_(std::move(mapper)) {}

    bool fileExists(const QString& path) const override;
    bool folderExists(const QString& path) const override;
    bool anyExists(const QString& path) const override;
    QString hostPath(const QString& path) const override;
    std::optional<QByteArray> readAll(const QString& path) const override;
    bool staysInside(const QString& folder, const QString& path) const override;

    bool createFolder(const QString& path, bool withParents) override {
        return real_.createFolder(path, withParents);
    }
    bool canCreateIn(const QString& folder) override { return real_.canCreateIn(folder); }
    bool copyFile(const QString& from, const QString& to, bool overwrite) override {
        return real_.copyFile(from, to, overwrite);
    }
    NewFile createNewFile(const QString& path, const QByteArray& bytes) override {
        return real_.createNewFile(path, bytes);
    }
    NewFile copyNewFile(const QString& from, const QString& to) override {
        return real_.copyNewFile(from, to);
    }
    NewFile moveNewFile(const QString& from, const QString& to) override {
        return real_.moveNewFile(from, to);
    }
    bool deleteFile(const QString& path) override { return real_.deleteFile(path); }
    bool isReadOnly(const QString& path) const override { return real_.isReadOnly(path); }
    bool clearReadOnly(const QString& path) override { return real_.clearReadOnly(path); }
    bool writeAll(const QString& path, const QByteArray& bytes) override {
        return real_.writeAll(path, bytes);
    }
    QStringList listFiles(const QString& folder, const QStringList& masks) const override {
        return real_.listFiles(folder, masks);
    }
    bool sameFile(const QString& a, const QString& b) const override {
        return real_.sameFile(a, b);
    }
    TreeCopyResult copyTree(const QString& from, const QString& into,
                            const TreeCopyProgress& progress) override {
        return real_.copyTree(from, into, progress);
    }
    QString currentFolder() const override { return real_.currentFolder(); }
    QString windowsPath(const QString& hostPath) const override {
        return real_.windowsPath(hostPath);
    }

    // How many folders were listed: each is one look at the disk.
    int listings() const { return int(listings_.size()); }

    // One entry of a folder as its listing gives it: the kind from the listing itself, a
    // link's kind from its target (one more call, for links only).
    struct FolderEntry {
        QString name;
        bool folder = false; ///< a folder, or a link to one
        bool link = false;
        bool missing = false; ///< a link that leads nowhere
    };
    // The entries of a host folder, in no order; nothing when it is no folder.
    static std::optional<std::vector<FolderEntry>> readFolder(const QString& hostFolder);

private:
    enum class Kind { Missing, File, Folder };
    struct Entry {
        Kind kind = Kind::Missing; ///< what it is once links are followed
        bool link = false;
    };
    struct Listing {
        QHash<QString, Entry> entries;
        QHash<QString, QString> byFoldedName; ///< the first name of each spelling apart from case
    };
    const Listing* listing(const QString& hostFolder) const;
    // The entry at a host path, from its folder's listing; the root is a folder.
    std::optional<Entry> entryAt(const QString& host) const;
    // Whether a link lies on the way to `host`.
    bool linkOnTheWay(const QString& host) const;

    Files& real_;
    PathMapper mapper_;
    mutable std::map<QString, std::optional<Listing>> listings_; ///< nodes stay where they are
};

} // namespace zepa
