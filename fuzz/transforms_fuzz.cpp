// The drawing board's transforms over any size, zoom factor and angle, at every SIMD level
// this processor runs. Results are kept to a million pixels so that a fault, not a large zoom, is
// what the run reports; a factor with no size still reaches KAKUDAI.
#include "FuzzSupport.h"
#include "bitmap/BitmapKernels.h"
#include "bitmap/BitmapTransforms.h"
#include "kernel/Errors.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

constexpr long double kMostPixels = 1'000'000;

bool fitsMemory(const QImage& picture, long double factor) {
    if (!std::isfinite(factor)) return true; // refused before any memory is asked for
    const long double w = std::fabs(std::trunc(picture.width() * factor));
    const long double h = std::fabs(std::trunc(picture.height() * factor));
    return w * h <= kMostPixels;
}

// Any eight bytes as a double: NaN and the infinities included, which the provider's own
// floating-point values never are.
double anyDouble(FuzzedDataProvider& input) {
    double value = 0;
    const std::vector<std::uint8_t> bytes = input.ConsumeBytes<std::uint8_t>(sizeof value);
    if (!bytes.empty()) std::memcpy(&value, bytes.data(), bytes.size());
    return value;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    const int width = input.ConsumeIntegralInRange(1, 120);
    const int height = input.ConsumeIntegralInRange(1, 120);
    const bool rgb32 = input.ConsumeBool();
    const long double factor = anyDouble(input);
    const double angle = anyDouble(input);
    const int resizeWidth = input.ConsumeIntegralInRange(-2, 400);
    const int resizeHeight = input.ConsumeIntegralInRange(-2, 400);

    QImage picture(width, height, rgb32 ? QImage::Format_RGB32 : zepa::Bitmap24Format);
    const std::string pixels = input.ConsumeRemainingBytesAsString();
    for (int y = 0; y < height; ++y) {
        uchar* row = picture.scanLine(y);
        const qsizetype bytes = picture.bytesPerLine();
        for (qsizetype i = 0; i < bytes; ++i)
            row[i] = pixels.empty() ? uchar(i)
                                    : uchar(pixels[std::size_t(y * bytes + i) % pixels.size()]);
    }

    for (const zepa::kernels::SimdLevel level : zepa::kernels::supportedSimdLevels()) {
        const QImage bitmap = zepa::toBitmap24(picture);
        (void)zepa::kernels::rotateNearest(bitmap, angle, level);
        QImage mirrored = bitmap.copy();
        zepa::kernels::mirrorLeftRight(mirrored, level);
        zepa::kernels::mirrorTopBottom(mirrored, level);
        if (resizeWidth >= 1 && resizeHeight >= 1)
            (void)zepa::kernels::resizeBilinear(picture, resizeWidth, resizeHeight, level);
    }
    try {
        QImage zoomed = picture;
        if (fitsMemory(zoomed, factor)) zepa::KAKUDAI(zoomed, factor);
    } catch (const zepa::ZepaError&) {
    }
    QImage turned = picture;
    zepa::KAITEN(turned, angle);
    zepa::SAYU(turned);
    zepa::JOUGE(turned);
    return 0;
}
