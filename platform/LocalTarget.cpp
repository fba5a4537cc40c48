/*
 * Judges the text alone, without asking the disk: isLocalTarget goes by the scheme addressScheme
 * finds, and looks at slashes only when there is none.
 */
#include "platform/LocalTarget.h"

namespace zepa {

namespace {

bool isAsciiLetter(QChar c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

bool isSchemeChar(QChar c) {
    return isAsciiLetter(c) || (c >= u'0' && c <= u'9') || c == u'+' || c == u'-' || c == u'.';
}

} // namespace

QString addressScheme(const QString& text) {
    // What a URL parser skips or drops before it reads a scheme.
    qsizetype start = 0;
    while (start < text.size() && text.at(start).unicode() <= 0x20)
        ++start;
    QString scheme;
    for (qsizetype i = start; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'\t' || c == u'\n' || c == u'\r') continue;
        if (c == u':') return scheme.toLower();
        // The first character that cannot belong to a scheme ends the search, so the later colon
        // in "a/b:c" does not count.
        if (scheme.isEmpty() ? !isAsciiLetter(c) : !isSchemeChar(c)) return {};
        scheme += c;
    }
    return {};
}

bool isLocalTarget(const QString& text) {
    const QString scheme = addressScheme(text);
    if (scheme.size() == 1) return true;
    if (!scheme.isEmpty()) return scheme == QLatin1String("file");
    // Trimmed so that " /home" still starts with its slash; "a\b" is local, "a/b" is not.
    QString rest = text.trimmed();
    return rest.startsWith(u'/') || rest.contains(u'\\');
}

} // namespace zepa
