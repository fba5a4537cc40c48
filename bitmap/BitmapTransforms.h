#pragma once

#include "bitmap/Bitmap24.h"

#include <QImage>
#include <cstdint>

namespace zepa {

// The nearest byte to `aValue`, halves to the even neighbour, clamped to 0..255.
std::uint8_t SetByte(long double aValue);

// A new 24-bit bitmap of `Width` x `Height` sampled bilinearly from `Bitmap`, which is left
// as it was. Throws ZepaError for a size below 1 x 1 or an empty source.
QImage BitmapResize_Bilinear(const QImage& Bitmap, int Width, int Height);

// Turns the 24-bit bitmap `Source` by `Angle` degrees, clockwise on the screen, into the
// bounding box of its turned corners; the corners no source pixel reaches are cream.
void Rotate(QImage& Source, double Angle);

// The drawing board's cut-out transforms: each replaces `picture` by a 24-bit bitmap. The
// board sets its pen-width multiplier back to 1 after a zoom or a turn.
void KAKUDAI(QImage& picture, long double K); // zoom by K
void KAITEN(QImage& picture, long double K);  // turn by K degrees
void SAYU(QImage& picture);                   // mirror left to right
void JOUGE(QImage& picture);                  // mirror top to bottom

} // namespace zepa
