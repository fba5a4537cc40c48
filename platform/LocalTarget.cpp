#include "platform/LocalTarget.h"

namespace zepa {

bool isLocalTarget(const QString& text) {
    if (text.contains(u'\\') || text.contains(QLatin1String("file://"))) return true;
    if (text.startsWith(QLatin1String("file:"), Qt::CaseInsensitive)) return true;
    // One letter before the colon is a drive, never a web scheme: Chromium reads "z:/a" as an
    // address of the scheme "z", the shell as the drive Z:.
    if (text.size() >= 2 && text.at(1) == u':' && text.at(0).unicode() < 128 &&
        text.at(0).isLetter())
        return true;
    return text.startsWith(u'/');
}

} // namespace zepa
