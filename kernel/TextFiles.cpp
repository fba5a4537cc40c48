/*
 * Reads and writes whole text files through Files, converting between bytes and QString. BLOAD
 * picks the encoding from the leading bytes and stores it in encoding_, which BSAVE without an
 * encoding argument and BSAVEExact use afterwards, so the order of loads and saves matters. BSAVE1
 * stands apart: it writes ANSI lines whatever was loaded.
 */
#include "kernel/TextFiles.h"

#include "kernel/Errors.h"
#include "platform/Logging.h"

#include <QStringDecoder>

namespace zepa {
namespace {

// Pairs bytes into UTF-16 units without checking surrogates; an odd last byte is dropped.
// Little-endian 42 30 gives lo 0x42 and hi 0x30, so U+3042.
QString decodeUtf16(const QByteArray& bytes, bool littleEndian) {
    QString text;
    text.reserve(bytes.size() / 2);
    for (qsizetype i = 0; i + 1 < bytes.size(); i += 2) {
        const auto lo = uchar(bytes[littleEndian ? i : i + 1]);
        const auto hi = uchar(bytes[littleEndian ? i + 1 : i]);
        text.append(QChar(char16_t(lo | (hi << 8))));
    }
    return text;
}

} // namespace

QString TextFiles::normaliseLineBreaks(const QString& text) {
    QString out;
    out.reserve(text.size() + text.size() / 16);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'\r') {
            out += QLatin1String("\r\n");
            // Steps over the LF of a CR LF pair, which would otherwise come out as a second break.
            if (i + 1 < text.size() && text.at(i + 1) == u'\n') ++i;
        } else if (c == u'\n') {
            out += QLatin1String("\r\n");
        } else {
            out += c;
        }
    }
    return out;
}

QStringList TextFiles::splitLines(const QString& text) {
    QStringList lines;
    QString line;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'\r' || c == u'\n') {
            lines << line;
            line.clear();
            if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n') ++i;
        } else {
            line += c;
        }
    }
    // Text after the last break is a line, but a final break adds no empty one: "a\n" gives one
    // line, "a\n\nb" three, empty text none.
    if (!line.isEmpty()) lines << line;
    return lines;
}

QString TextFiles::BLOAD(const QString& path) {
    const auto bytes = files_.readAll(path);
    // Thrown before encoding_ is touched, so a failed read leaves the earlier encoding in force.
    if (!bytes) throw FileError(QStringLiteral("ファイル「%1」を開けません。").arg(path), path);
    QString text;
    if (bytes->startsWith("\xEF\xBB\xBF")) {
        encoding_ = TextEncoding::Utf8;
        // Exactly one mark is the encoding's: a second one is text (fromUtf8 would drop it).
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
        text = utf8.decode(QByteArrayView(*bytes).sliced(3));
    } else if (bytes->startsWith("\xFF\xFE")) {
        encoding_ = TextEncoding::Utf16LE;
        text = decodeUtf16(bytes->mid(2), true);
    } else if (bytes->startsWith("\xFE\xFF")) {
        encoding_ = TextEncoding::Utf16BE;
        text = decodeUtf16(bytes->mid(2), false);
    } else {
        encoding_ = TextEncoding::Ansi;
        text = ansi_.decode(*bytes);
    }
    return normaliseLineBreaks(text);
}

QByteArray TextFiles::encode(const QString& text, TextEncoding encoding) const {
    switch (encoding) {
    case TextEncoding::Utf8:
        return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
    case TextEncoding::Utf16LE:
    case TextEncoding::Utf16BE: {
        const bool little = encoding == TextEncoding::Utf16LE;
        QByteArray bytes(little ? "\xFF\xFE" : "\xFE\xFF", 2);
        bytes.reserve(2 + text.size() * 2);
        for (const QChar c : text) {
            const char lo = char(c.unicode() & 0xFF);
            const char hi = char(c.unicode() >> 8);
            bytes.append(little ? lo : hi);
            bytes.append(little ? hi : lo);
        }
        return bytes;
    }
    case TextEncoding::Ansi:
        break;
    }
    return ansi_.encode(text);
}

void TextFiles::BSAVE(const QString& path, const QString& text) {
    BSAVE(path, text, encoding_);
}

void TextFiles::BSAVEExact(const QString& path, const QString& text) {
    // A round trip through the code page shows whether it can hold the text; the Unicode encodings
    // skip this test. The UTF-8 fallback applies to this write alone, as encoding_ is not changed.
    const bool held = encoding_ != TextEncoding::Ansi || ansi_.decode(ansi_.encode(text)) == text;
    BSAVE(path, text, held ? encoding_ : TextEncoding::Utf8);
}

void TextFiles::BSAVE(const QString& path, const QString& text, TextEncoding encoding) {
    if (!files_.writeAll(path, encode(text, encoding))) {
        qCInfo(lcShell).noquote() << "Cannot create" << path << files_.errorString();
        throw FileError(QStringLiteral("ファイル「%1」に書きこめません。").arg(path), path);
    }
}

bool TextFiles::BSAVE1(const QString& path, const QString& text) {
    return files_.writeAll(path, linesInAnsi(text));
}

QByteArray TextFiles::linesInAnsi(const QString& text) const {
    QString out;
    // Splitting first ends the last line in CR LF whether or not the text ended in a break: "a"
    // and "a\n" both become "a\r\n".
    for (const QString& line : splitLines(text))
        out += line + QLatin1String("\r\n");
    return ansi_.encode(out);
}

} // namespace zepa
