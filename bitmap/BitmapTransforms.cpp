#include "bitmap/BitmapTransforms.h"

#include "bitmap/BitmapKernels.h"
#include "kernel/Errors.h"

#include <cmath>

namespace zepa {

std::uint8_t SetByte(long double aValue) {
    const long double rounded = std::nearbyint(aValue);
    if (rounded > 255) return 255;
    if (!(rounded >= 0)) return 0;
    return std::uint8_t(rounded);
}

QImage BitmapResize_Bilinear(const QImage& Bitmap, int Width, int Height) {
    if (Width < 1 || Height < 1)
        throw ZepaError(QStringLiteral("Invalid bitmap size %1 x %2").arg(Width).arg(Height));
    if (Bitmap.isNull()) throw ZepaError(QStringLiteral("There is no picture to resize"));
    return kernels::resizeBilinear(Bitmap, Width, Height, kernels::bestSimdLevel());
}

void Rotate(QImage& Source, double Angle) {
    if (Source.isNull()) return;
    Source = kernels::rotateNearest(toBitmap24(Source), Angle, kernels::bestSimdLevel());
}

void KAKUDAI(QImage& picture, long double K) {
    const int rWidth = int(std::trunc(picture.width() * K));
    const int rHeight = int(std::trunc(picture.height() * K));
    picture = BitmapResize_Bilinear(picture, rWidth, rHeight);
}

void KAITEN(QImage& picture, long double K) {
    Rotate(picture, double(K));
}

void SAYU(QImage& picture) {
    picture = toBitmap24(picture);
    kernels::mirrorLeftRight(picture, kernels::bestSimdLevel());
}

void JOUGE(QImage& picture) {
    picture = toBitmap24(picture);
    kernels::mirrorTopBottom(picture, kernels::bestSimdLevel());
}

} // namespace zepa
