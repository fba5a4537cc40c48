/*
 * Finds control and format characters in a name and spells them out for display. Both string
 * functions walk the text through forEachCodePoint, so a character stored as a surrogate pair is
 * judged whole, not by its halves.
 */
#include "kernel/InvisibleCharacters.h"

#include <QChar>

namespace zepa {

namespace {

// Calls `each` with every code point of `text` and the number of UTF-16 units it took; a
// lone surrogate counts as itself.
template <typename Each> void forEachCodePoint(const QString& text, Each each) {
    for (qsizetype i = 0; i < text.size();) {
        const QChar c = text.at(i);
        // The length is tested before looking ahead, so a high surrogate ending the text goes out
        // as one unit.
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            each(QChar::surrogateToUcs4(c, text.at(i + 1)), i, 2);
            i += 2;
        } else {
            each(char32_t(c.unicode()), i, 1);
            ++i;
        }
    }
}

} // namespace

bool isInvisibleCharacter(char32_t c) {
    const QChar::Category category = QChar::category(c);
    return category == QChar::Other_Control || category == QChar::Other_Format;
}

bool holdsInvisibleCharacter(const QString& text) {
    bool found = false;
    forEachCodePoint(text, [&](char32_t c, qsizetype, qsizetype) {
        if (isInvisibleCharacter(c)) found = true;
    });
    return found;
}

QString shownName(const QString& name) {
    QString shown;
    shown.reserve(name.size());
    forEachCodePoint(name, [&](char32_t c, qsizetype at, qsizetype units) {
        // At least four hex digits, zero-padded: U+00AD becomes "<U+00AD>", while U+E0001 keeps
        // its five.
        if (isInvisibleCharacter(c))
            shown += QStringLiteral("<U+%1>").arg(uint(c), 4, 16, QLatin1Char('0')).toUpper();
        else
            shown += name.mid(at, units);
    });
    return shown;
}

} // namespace zepa
