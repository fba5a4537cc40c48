#pragma once

#include <QByteArray>
#include <QString>

namespace zepa {

// The system's ANSI code page: what a text file without a byte-order mark is written in.
class AnsiCodec {
public:
    virtual ~AnsiCodec() = default;
    // Bytes that are not valid in the code page become U+FFFD.
    virtual QString decode(const QByteArray& bytes) const = 0;
    // Characters the code page cannot hold become "?".
    virtual QByteArray encode(const QString& text) const = 0;
};

} // namespace zepa
