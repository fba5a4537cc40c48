#pragma once

#include "bitmap/Bitmap24.h"

#include <QImage>
#include <cstdint>

namespace zepa {

// The nearest byte to `aValue`, halves to the even neighbour, clamped to 0..255.
std::uint8_t SetByte(long double aValue);

// A new 24-bit bitmap of `Width` x `Height` sampled bilinearly from `Bitmap`, which is left
// as it was. Throws ZepaError for a size below 1 x 1, an empty source, or a result too large
// for the memory.
QImage BitmapResize_Bilinear(const QImage& Bitmap, int Width, int Height);

// Turns the 24-bit bitmap `Source` by `Angle` degrees, clockwise on the screen, into the
// bounding box of its turned corners; the corners no source pixel reaches are cream. A NaN
// or infinite angle turns by nothing. Throws ZepaError when the result does not fit in memory.
void Rotate(QImage& Source, double Angle);

// The drawing board's cut-out transforms: each replaces `picture` by a 24-bit bitmap. The
// board sets its pen-width multiplier back to 1 after a zoom or a turn. KAKUDAI throws
// ZepaError for a NaN or infinite factor and for a result below 1 x 1 or too large.
void KAKUDAI(QImage& picture, long double K); // zoom by K
void KAITEN(QImage& picture, long double K);  // turn by K degrees
void SAYU(QImage& picture);                   // mirror left to right
void JOUGE(QImage& picture);                  // mirror top to bottom

} // namespace zepa
