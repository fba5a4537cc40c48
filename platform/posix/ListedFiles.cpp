/*
 * Turns questions about paths into lookups in folder listings held in memory. hostPath finds the
 * spelling on disk through those listings, entryAt looks the last name up in the listing of its
 * parent, and the public questions test the kind found there. listing fills the cache through
 * readFolder and remembers a folder that could not be read as well. Nothing here drops a listing,
 * so later changes to a listed folder go unseen. Const methods fill the cache without a lock, so
 * one object must not serve several threads at once.
 */
#include "platform/posix/ListedFiles.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace zepa {

namespace {

// The root keeps its slash; "/a//" becomes "/a", so that one folder has one key in the cache.
QString withoutTrailingSlash(QString host) {
    while (host.size() > 1 && host.endsWith(u'/'))
        host.chop(1);
    return host;
}

bool isWithin(const QString& folder, const QString& path) {
    if (folder.isEmpty() || path.isEmpty()) return false;
    // The added slash keeps "/m/ab" from counting as inside "/m/a". The root ends in a slash
    // already, and a doubled one would match nothing.
    return path == folder || path.startsWith(folder == u'/' ? folder : folder + u'/');
}

} // namespace

std::optional<std::vector<ListedFiles::FolderEntry>>
ListedFiles::readFolder(const QString& hostFolder) {
    DIR* dir = ::opendir(QFile::encodeName(hostFolder).constData());
    if (!dir) return std::nullopt;
    std::vector<FolderEntry> entries;
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray raw(entry->d_name);
        if (raw == "." || raw == "..") continue;
        FolderEntry e{QFile::decodeName(raw), false, false, false};
        unsigned char type = entry->d_type;
        struct stat st = {};
        // Some file systems do not fill in d_type, which costs one more call here. Whatever is
        // neither link nor folder passes for a file, and so does an entry whose kind cannot be
        // found out.
        if (type == DT_UNKNOWN &&
            ::fstatat(::dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0)
            type = S_ISLNK(st.st_mode) ? DT_LNK : S_ISDIR(st.st_mode) ? DT_DIR : DT_REG;
        if (type == DT_LNK) {
            e.link = true;
            // Without AT_SYMLINK_NOFOLLOW this looks at the link's target. A failure marks the
            // link as missing.
            if (::fstatat(::dirfd(dir), entry->d_name, &st, 0) == 0)
                e.folder = S_ISDIR(st.st_mode);
            else
                e.missing = true;
        } else {
            e.folder = type == DT_DIR;
        }
        entries.push_back(std::move(e));
    }
    ::closedir(dir);
    return entries;
}

// The pointer belongs to listings_ and stays valid as long as this object, since a std::map does
// not move its nodes. Null stands for a folder that could not be read.
const ListedFiles::Listing* ListedFiles::listing(const QString& hostFolder) const {
    const QString folder = withoutTrailingSlash(hostFolder);
    if (const auto known = listings_.find(folder); known != listings_.end())
        return known->second.has_value() ? &known->second.value() : nullptr;
    // The empty slot goes in before the disk is asked. If reading fails it stays empty, and the
    // next question about this folder gets null without another call.
    std::optional<Listing>& slot = listings_[folder];
    const std::optional<std::vector<FolderEntry>> entries = readFolder(folder);
    if (!entries) return nullptr;
    Listing found;
    QStringList names;
    for (const FolderEntry& e : *entries) {
        const Kind kind = e.missing ? Kind::Missing : e.folder ? Kind::Folder : Kind::File;
        found.entries.insert(e.name, Entry{kind, e.link});
        names << e.name;
    }
    // The same choice as the mapper's own, which takes the first in its listing's order.
    std::ranges::sort(names, [](const QString& a, const QString& b) {
        return QString::compare(a, b, Qt::CaseInsensitive) < 0;
    });
    for (const QString& name : names) {
        const QString folded = name.toCaseFolded();
        // With "A.txt" and "a.txt" in one folder, the one sorted first answers for other spellings
        // such as "A.TXT". Both stay in `entries`, so an exact spelling still reaches either.
        if (!found.byFoldedName.contains(folded)) found.byFoldedName.insert(folded, name);
    }
    slot = std::move(found);
    return &slot.value();
}

std::optional<ListedFiles::Entry> ListedFiles::entryAt(const QString& host) const {
    // cleanPath resolves ".." in the text alone, without looking at links.
    const QString path = withoutTrailingSlash(QDir::cleanPath(host));
    if (path == u'/') return Entry{Kind::Folder, false};
    const qsizetype slash = path.lastIndexOf(u'/');
    if (slash < 0) return std::nullopt;
    // "/m/a.txt" is looked up as "a.txt" in "/m". For "/a.txt" the part before the slash is empty,
    // so the root is named outright.
    const Listing* above = listing(slash == 0 ? QStringLiteral("/") : path.left(slash));
    if (!above) return std::nullopt;
    const auto entry = above->entries.constFind(path.mid(slash + 1));
    if (entry == above->entries.cend()) return std::nullopt;
    // "a.txt/" names a folder: a file of that name is not there for it.
    if (host.endsWith(u'/') && entry->kind != Kind::Folder)
        return Entry{Kind::Missing, entry->link};
    return *entry;
}

bool ListedFiles::linkOnTheWay(const QString& host) const {
    const QString path = withoutTrailingSlash(QDir::cleanPath(host));
    // For "/a/b/c" this asks about "/a", "/a/b" and then the whole path, for which `slash` is -1.
    // The search starts at 1 to pass over the root's slash.
    for (qsizetype slash = path.indexOf(u'/', 1);; slash = path.indexOf(u'/', slash + 1)) {
        const std::optional<Entry> entry = entryAt(slash < 0 ? path : path.left(slash));
        if (!entry) return false; // below a missing name nothing is a link
        if (entry->link) return true;
        if (slash < 0) return false;
    }
}

QString ListedFiles::hostPath(const QString& path) const {
    return mapper_.toHost(
        path, [this](const QString& folder, const QString& name) -> std::optional<QString> {
            const Listing* inside = listing(folder);
            if (!inside) return std::nullopt;
            // An exact spelling goes before one that differs in case, so two names apart only in
            // case can both be reached.
            if (inside->entries.contains(name)) return name;
            const auto found = inside->byFoldedName.constFind(name.toCaseFolded());
            return found == inside->byFoldedName.cend() ? std::nullopt : std::optional(*found);
        });
}

bool ListedFiles::fileExists(const QString& path) const {
    const QString host = hostPath(path);
    if (host.isEmpty() || host.endsWith(u'/')) return false;
    const std::optional<Entry> entry = entryAt(host);
    return entry && entry->kind == Kind::File;
}

bool ListedFiles::folderExists(const QString& path) const {
    const QString host = hostPath(path);
    const std::optional<Entry> entry = host.isEmpty() ? std::nullopt : entryAt(host);
    return entry && entry->kind == Kind::Folder;
}

bool ListedFiles::anyExists(const QString& path) const {
    const QString host = hostPath(path);
    const std::optional<Entry> entry = host.isEmpty() ? std::nullopt : entryAt(host);
    // A link that leads nowhere counts as absent, as it does in PosixFiles::anyExists.
    return entry && entry->kind != Kind::Missing;
}

std::optional<QByteArray> ListedFiles::readAll(const QString& path) const {
    const QString host = hostPath(path);
    const std::optional<Entry> entry = host.isEmpty() ? std::nullopt : entryAt(host);
    if (!entry || entry->kind != Kind::File) return std::nullopt;
    QFile file(host);
    // The listing spares the disk a question about a missing file, but the bytes are read now. A
    // file deleted since the listing fails here and gives nothing.
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    return file.readAll();
}

bool ListedFiles::staysInside(const QString& folder, const QString& path) const {
    const QString root = hostPath(folder);
    const QString host = hostPath(path);
    if (root.isEmpty() || host.isEmpty()) return false;
    // Where a link lies on either way, only the disk can tell where it leads.
    if (linkOnTheWay(root) || linkOnTheWay(host)) return real_.staysInside(folder, path);
    // With no link on either way, comparing the cleaned text is enough. The folder itself counts
    // as inside.
    return isWithin(withoutTrailingSlash(QDir::cleanPath(root)),
                    withoutTrailingSlash(QDir::cleanPath(host)));
}

} // namespace zepa
