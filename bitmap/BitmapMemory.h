#pragma once

#include <QImage>

namespace zepa {

// A new 24-bit bitmap whose pixels the caller overwrites. A large one reuses the memory of a
// large bitmap freed before: fresh memory is first touched page by page, and zooming and
// turning a screen-sized picture again and again would pay that on every step.
// Throws ZepaError when the memory cannot be had, or for a size below 1 x 1.
QImage newBitmap24(int width, int height);

} // namespace zepa
