#pragma once

#include <QImage>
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
// and `width`, `height` are at least 1. Returns a new 24-bit bitmap.
QImage resizeBilinear(const QImage& source, int width, int height, SimdLevel level);

// The nearest-neighbour turn of a 24-bit bitmap; returns the new 24-bit bitmap.
QImage rotateNearest(const QImage& source, double angle, SimdLevel level);

// Mirrors a 24-bit bitmap in place, left to right or top to bottom.
void mirrorLeftRight(QImage& bitmap, SimdLevel level);
void mirrorTopBottom(QImage& bitmap, SimdLevel level);

} // namespace zepa::kernels
