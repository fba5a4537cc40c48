/*
 * Cuts tagged values out of the settings text and turns them into whole numbers or a start
 * address. tagValue yields raw text, which the converters take as it is, so a stray space makes a
 * number fail.
 */
#include "kernel/Settings.h"

#include "kernel/Errors.h"

#include <limits>

namespace zepa {

QString tagValue(const QString& text, const QString& openTag, const QString& closeTag) {
    // Positions count from 1, 0 meaning "not found", as the settings format was defined.
    const qsizetype open = text.indexOf(openTag) + 1;
    const qsizetype close = text.indexOf(closeTag) + 1;
    const qsizetype length = openTag.size();
    // For "<PEN>0</PEN>" open is 1, close 7 and length 5, so count is 1 and start 6: the value is
    // "0".
    const qsizetype count = close - open - length;
    if (count <= 0) return {};
    qsizetype start = open + length; // 1-based
    if (start < 1) start = 1;
    return text.mid(start - 1, count);
}

int toInteger(const QString& value) {
    qsizetype i = 0;
    bool negative = false;
    if (i < value.size() && (value.at(i) == u'+' || value.at(i) == u'-')) {
        negative = value.at(i) == u'-';
        ++i;
    }
    // Catches an empty value and a lone sign, which the digit loop would let through as 0.
    if (i == value.size()) throw ConversionError(value);
    qint64 number = 0;
    for (; i < value.size(); ++i) {
        const QChar c = value.at(i);
        if (c < u'0' || c > u'9') throw ConversionError(value);
        number = number * 10 + (c.unicode() - '0');
        // The bound is one above the int maximum so that the digits of -2147483648 pass. Testing
        // after each digit also keeps the 64-bit number from overflowing on long input.
        if (number > qint64(std::numeric_limits<int>::max()) + 1) throw ConversionError(value);
    }
    number = negative ? -number : number;
    // Refuses 2147483648 without a minus sign, which the loop's wider bound lets by.
    if (number > std::numeric_limits<int>::max() || number < std::numeric_limits<int>::min())
        throw ConversionError(value);
    return int(number);
}

int toIntegerOrZero(const QString& value) {
    return value.isEmpty() ? 0 : toInteger(value);
}

const QStringList& knownSettingsTags() {
    static const QStringList tags = {
        QStringLiteral("TATE"),      QStringLiteral("VNYY"),      QStringLiteral("YOKO"),
        QStringLiteral("VNXX"),      QStringLiteral("HOME"),      QStringLiteral("OPEN1"),
        QStringLiteral("OPEN2"),     QStringLiteral("OPEN3"),     QStringLiteral("OPEN4"),
        QStringLiteral("OPEN5"),     QStringLiteral("PEN"),       QStringLiteral("CLIP"),
        QStringLiteral("LOAD"),      QStringLiteral("NAME"),      QStringLiteral("SAVE"),
        QStringLiteral("LOGOSITE"),  QStringLiteral("LOGOSITE2"), QStringLiteral("VIDEOSITE"),
        QStringLiteral("VIDEOSITE2")};
    return tags;
}

QString homeAddress(const QString& value) {
    if (value.isEmpty() || value.endsWith(u'/')) return value + QStringLiteral("index.html");
    return value;
}

} // namespace zepa
