#pragma once

#include <QString>

namespace zepa {

// Whether a link or address names something on this computer or the school's network rather
// than on the web: a drive letter with either slash in any case ("C:\", "z:/", "c:x"), a
// network path ("\\server", "//server"), any "file:" address, a host absolute path, or any
// text holding a backslash. The navigation filter, the browser's address conversion and the
// shell all ask here, so that a web page cannot slip a local target past one of them in a
// form another reads as a path.
bool isLocalTarget(const QString& text);

} // namespace zepa
