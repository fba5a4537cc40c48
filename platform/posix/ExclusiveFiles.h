#pragma once

#include "platform/Files.h"

#include <QByteArray>
#include <sys/types.h>

// Creations that must never replace anything, on host paths. Each is one claim at the file
// system where it offers one (O_EXCL, renameat2 without replace, link); where a network mount
// refuses that call, a fallback that still never deletes a file someone else made. A lost race
// counts as "a file of that name is there already".
namespace zepa::exclusive {

struct Outcome {
    NewFile result = NewFile::Failed;
    int error = 0; ///< errno of a failure
};

// Creates `path` with `bytes` unless something of that name is there: written whole under a
// temporary name beside it, flushed to the disk and moved into place with moveNew, so that a
// kill or a power cut leaves the whole file or none.
Outcome createNew(const QByteArray& path, const QByteArray& bytes, mode_t mode = 0666);
// Renames `from` to `to` unless `to` exists. `from` stays where it was unless it was moved.
Outcome moveNew(const QByteArray& from, const QByteArray& to);
// moveNew's way on mounts that refuse renameat2 and link (a FUSE SMB mount): the name is
// claimed with an empty file of our own, and the rename replaces only that.
Outcome moveByClaim(const QByteArray& from, const QByteArray& to);
// Copies a plain file to `to` unless `to` exists: written whole under a temporary name beside
// `to`, then moved into place, so no one sees a half copy under the new name.
Outcome copyNew(const QByteArray& from, const QByteArray& to);

// Copies the whole content of an open file from its start; false on a failing read or write.
bool copyContent(int from, int to, off_t size);
// Flushes an open file's bytes to the disk and closes it; false (errno set) when either fails,
// as a full disk or a lost share makes them. The file is closed in any case.
bool syncAndClose(int fd);
// Copies a plain file to a new file at `temporary` (O_EXCL) with the source's permissions and,
// unless the caller flushes the whole disk itself later, flushes it; nothing stays there on
// failure. errno tells why it failed.
bool copyDurably(const QByteArray& from, const QByteArray& temporary, bool flush = true);
// Writes `bytes` to a new file at `temporary` (O_EXCL) and flushes it; nothing stays there on
// failure. errno tells why it failed.
bool writeDurably(const QByteArray& temporary, const QByteArray& bytes, mode_t mode);

} // namespace zepa::exclusive
