/*
 * Checks arguments, then hands the pixel work to the kernels at the fastest level the processor
 * runs. Zoom passes through the bilinear resize and KAITEN through Rotate, both inside a wrapper
 * that reports exhausted memory as ZepaError. Either assigns the picture only once a result
 * exists, so a throw leaves the caller's as it was.
 */
#include "bitmap/BitmapTransforms.h"

#include "bitmap/BitmapKernels.h"
#include "kernel/Errors.h"

#include <cmath>
#include <limits>
#include <new>

namespace zepa {
namespace {

// The working memory of a transform that runs out is reported like the bitmap's own.
template <typename Transform> QImage outOfMemoryAsError(int width, int height, Transform&& run) {
    try {
        return run();
    } catch (const std::bad_alloc&) {
        throw ZepaError(
            QStringLiteral("Not enough memory for a picture of %1 x %2").arg(width).arg(height));
    }
}

// The truncated product as a whole number; beyond the range of int it stops at the limit,
// which no bitmap can have.
int truncatedSize(int length, long double K) {
    // A width of 101 at 0.5 gives 50. The limits are tested before the cast because converting an
    // out-of-range value to int is undefined.
    const long double size = std::trunc(length * K);
    if (size > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
    if (size < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
    return int(size);
}

} // namespace

std::uint8_t SetByte(long double aValue) {
    const long double rounded = std::nearbyint(aValue);
    if (rounded > 255) return 255;
    // Negated so that NaN, which fails every comparison, also ends as 0.
    if (!(rounded >= 0)) return 0;
    return std::uint8_t(rounded);
}

QImage BitmapResize_Bilinear(const QImage& Bitmap, int Width, int Height) {
    if (Width < 1 || Height < 1)
        throw ZepaError(QStringLiteral("Invalid bitmap size %1 x %2").arg(Width).arg(Height));
    if (Bitmap.isNull()) throw ZepaError(QStringLiteral("There is no picture to resize"));
    return outOfMemoryAsError(Width, Height, [&] {
        return kernels::resizeBilinear(Bitmap, Width, Height, kernels::bestSimdLevel());
    });
}

void Rotate(QImage& Source, double Angle) {
    if (Source.isNull()) return;
    // The conversion runs inside the wrapper too, so its std::bad_alloc is also translated; the
    // message names the size before the turn.
    Source = outOfMemoryAsError(Source.width(), Source.height(), [&] {
        return kernels::rotateNearest(toBitmap24(Source), Angle, kernels::bestSimdLevel());
    });
}

void KAKUDAI(QImage& picture, long double K) {
    // NaN would slip past both limit tests in truncatedSize and reach its cast.
    if (!std::isfinite(K)) throw ZepaError(QStringLiteral("Invalid zoom factor %1").arg(double(K)));
    const int rWidth = truncatedSize(picture.width(), K);
    const int rHeight = truncatedSize(picture.height(), K);
    picture = BitmapResize_Bilinear(picture, rWidth, rHeight);
}

void KAITEN(QImage& picture, long double K) {
    Rotate(picture, double(K));
}

void SAYU(QImage& picture) {
    // The mirror kernels take only 24-bit bitmaps and work in place.
    picture = toBitmap24(picture);
    kernels::mirrorLeftRight(picture, kernels::bestSimdLevel());
}

void JOUGE(QImage& picture) {
    picture = toBitmap24(picture);
    kernels::mirrorTopBottom(picture, kernels::bestSimdLevel());
}

} // namespace zepa
