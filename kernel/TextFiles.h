#pragma once

#include "kernel/TextEncoding.h"
#include "platform/AnsiCodec.h"
#include "platform/Files.h"

#include <QString>

namespace zepa {

// Whole-text reads and writes for every text file of the program. Remembers the encoding
// of the last read, which the next BSAVE writes in.
class TextFiles {
public:
    TextFiles(Files& files, const AnsiCodec& ansi) : files_(files), ansi_(ansi) {}

    // The whole text; a byte-order mark selects UTF-8 or UTF-16, otherwise the ANSI code
    // page. Every line break becomes CR LF. Throws FileError when the file cannot be read.
    QString BLOAD(const QString& path);
    // Creates or replaces the file with exactly `text`, in the encoding of the last read
    // (with its byte-order mark for Unicode). Throws FileError when it cannot be written.
    void BSAVE(const QString& path, const QString& text);
    // BSAVE in `encoding` instead of the remembered one.
    void BSAVE(const QString& path, const QString& text, TextEncoding encoding);
    // BSAVE, except that a text the remembered encoding cannot hold exactly is written as
    // UTF-8 with its byte-order mark, so that BLOAD gives it back as it was.
    void BSAVEExact(const QString& path, const QString& text);
    // Each line of `text` followed by CR LF, in the ANSI code page. Failures are ignored.
    // False when the file could not be written (the files' errorString says why).
    bool BSAVE1(const QString& path, const QString& text);
    // The bytes BSAVE1 writes for `text`.
    QByteArray linesInAnsi(const QString& text) const;

    TextEncoding encoding() const { return encoding_; }

    static QString normaliseLineBreaks(const QString& text);
    static QStringList splitLines(const QString& text);

private:
    QByteArray encode(const QString& text, TextEncoding encoding) const;

    Files& files_;
    const AnsiCodec& ansi_;
    TextEncoding encoding_ = TextEncoding::Ansi;
};

} // namespace zepa
