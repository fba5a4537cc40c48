#pragma once

#include <QColor>
#include <QImage>
#include <cstdint>

namespace zepa {

// One pixel of a 24-bit bitmap row, in the order the bytes lie in memory.
struct TRGBStr {
    std::uint8_t B;
    std::uint8_t G;
    std::uint8_t R;
};
static_assert(sizeof(TRGBStr) == 3, "a 24-bit row is a packed run of pixels");

// Every bitmap the transforms create has this format: rows of TRGBStr, blue first.
inline constexpr QImage::Format Bitmap24Format = QImage::Format_BGR888;

// The background of pictures that a transform enlarges.
inline const QColor Cream = QColor(255, 251, 240);

inline TRGBStr* rowOf(QImage& bitmap, int y) {
    return reinterpret_cast<TRGBStr*>(bitmap.scanLine(y));
}
inline const TRGBStr* rowOf(const QImage& bitmap, int y) {
    return reinterpret_cast<const TRGBStr*>(bitmap.constScanLine(y));
}

// The picture as a 24-bit bitmap; shares the pixels when it already is one.
inline QImage toBitmap24(const QImage& picture) {
    return picture.format() == Bitmap24Format ? picture : picture.convertToFormat(Bitmap24Format);
}

} // namespace zepa
