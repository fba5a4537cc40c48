#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageWriter>
#include <QSize>
#include <QtEndian>

namespace zepa::testing {

// A small real JPEG whose frame header is then made to claim `claimed` pixels: the few
// damaged bytes a library folder can hold that ask a decoder for gigabytes.
inline QByteArray jpegClaiming(QSize claimed, bool progressive) {
    QImage picture(16, 16, QImage::Format_RGB32);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            picture.setPixel(x, y, qRgb(x * 16, y * 16, 128));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setProgressiveScanWrite(progressive);
    writer.write(picture);
    // Start of frame: FF C0 (baseline) or FF C2 (progressive), length, precision, height, width.
    const qsizetype frame = bytes.indexOf(progressive ? "\xFF\xC2" : "\xFF\xC0");
    if (frame < 0) return {};
    qToBigEndian(quint16(claimed.height()), bytes.data() + frame + 5);
    qToBigEndian(quint16(claimed.width()), bytes.data() + frame + 7);
    return bytes;
}

// A Windows bitmap header claiming `claimed` pixels at 24 bits, followed by one row's bytes.
inline QByteArray bmpClaiming(QSize claimed) {
    QByteArray bytes(54, '\0');
    char* b = bytes.data();
    b[0] = 'B';
    b[1] = 'M';
    const qint64 rowBytes = (qint64(claimed.width()) * 3 + 3) & ~qint64(3);
    qToLittleEndian(quint32(54 + rowBytes * claimed.height()), b + 2);
    qToLittleEndian(quint32(54), b + 10);
    qToLittleEndian(quint32(40), b + 14);
    qToLittleEndian(qint32(claimed.width()), b + 18);
    qToLittleEndian(qint32(claimed.height()), b + 22);
    qToLittleEndian(quint16(1), b + 26);
    qToLittleEndian(quint16(24), b + 28);
    bytes.append(QByteArray(64, '\x7F'));
    return bytes;
}

} // namespace zepa::testing
