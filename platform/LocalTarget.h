#pragma once

#include <QString>

namespace zepa {

// Whether a link or address names something on this computer or the school's network rather
// than on the web, decided by the address's scheme as a URL parser reads it and never by what
// its path, query or fragment holds:
// - a "file:" address (any case) is local;
// - a one-letter scheme is a drive ("C:\", "z:/", "c:x"): Chromium reads "z:/a" as an address
//   of the scheme "z", the shell as the drive Z:;
// - any other scheme ("http:", "about:", "data:", "blob:", "view-source:" ...) is the web;
// - text with no scheme is local when it is a share or host path ("\\server", "//server",
//   "/home") or holds a backslash (a Windows path the material names).
// The navigation filter, the browser's address conversion, the shell, the check and the
// address bar all ask here, so that no two of them can read one address two ways.
bool isLocalTarget(const QString& text);

// The scheme of `text` in lower case, as a URL parser reads it (tabs and line breaks dropped,
// leading blanks and controls skipped); empty when it has none.
QString addressScheme(const QString& text);

} // namespace zepa
