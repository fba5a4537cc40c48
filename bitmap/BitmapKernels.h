#pragma once

#include <QImage>
#include <cstdint>
#include <vector>

// The pixel loops behind the transforms, in a plain version for every x86-64 and a faster
// one chosen at run time where the processor has AVX2. Both give the same bytes.
namespace zepa::kernels {

enum class SimdLevel { Plain, Avx2 };

// The fastest level this processor runs.
SimdLevel bestSimdLevel();
// Every level this processor runs, the plain one first.
std::vector<SimdLevel> supportedSimdLevels();

// The bilinear resize; `source` is a 24-bit bitmap or a 32-bit RGB picture, at least 1 x 1,
// and `width`, `height` are at least 1. Returns a new 24-bit bitmap. The kernels that make a
// new bitmap throw ZepaError when its memory cannot be had.
QImage resizeBilinear(const QImage& source, int width, int height, SimdLevel level);

// A source picture given row by row, as a decoder hands it over: only the rows the resize
// samples need to be there. All rows lie in one block of memory that ends at `end`.
struct SourceRows {
    std::vector<const std::uint8_t*> rows; // one per source row; null where never sampled
    int width = 0, height = 0;
    int bytesPerPixel = 3; // 3: blue, green, red; 4: blue, green, red, unused
    const std::uint8_t* end = nullptr;
};
QImage resizeBilinear(const SourceRows& source, int width, int height, SimdLevel level);
// The source rows that a resize from `sourceHeight` rows to `height` rows samples, in order.
std::vector<int> rowsSampled(int sourceHeight, int height);

// Where the corners of a `width` x `height` picture land when it is turned by `angle` degrees:
// the box that holds them, relative to the turned top-left corner.
struct TurnedBox {
    int left = 0, top = 0, width = 0, height = 0;
};
TurnedBox turnedBox(int width, int height, double angle); // a NaN or infinite angle: no turn

// The nearest-neighbour turn of a 24-bit bitmap; returns the new 24-bit bitmap. A NaN or
// infinite angle turns by nothing.
QImage rotateNearest(const QImage& source, double angle, SimdLevel level);

// Mirrors a 24-bit bitmap in place, left to right or top to bottom.
void mirrorLeftRight(QImage& bitmap, SimdLevel level);
void mirrorTopBottom(QImage& bitmap, SimdLevel level);

} // namespace zepa::kernels
