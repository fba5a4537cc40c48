#pragma once

#include <QString>

namespace zepa {

// The last part of a Windows path: what follows its last "\"; all of it when it has none.
QString lastPart(const QString& path);

// A Windows path through its last "\", which it keeps; empty when it has none. A path that
// ends in "\" is its own folder.
QString folderOf(const QString& path);

} // namespace zepa
