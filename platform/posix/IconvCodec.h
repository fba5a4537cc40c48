#pragma once

#include "platform/AnsiCodec.h"

namespace zepa {

// The ANSI code page through the C library's iconv: CP932 unless ZEPA_ANSI_CODEPAGE names
// another.
class IconvCodec : public AnsiCodec {
public:
    explicit IconvCodec(QByteArray codePage);
    static QByteArray codePageFromEnvironment();
    // Whether iconv can convert between the code page and Unicode.
    static bool isKnown(const QByteArray& codePage);

    QString decode(const QByteArray& bytes) const override;
    QByteArray encode(const QString& text) const override;

private:
    QByteArray codePage_;
};

} // namespace zepa
