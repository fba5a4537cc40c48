/*
 * Resizes, turns and mirrors pictures, with the caller's SimdLevel choosing between the plain
 * loops here and the avx2 functions. For a resize, sampleAxis finds the two neighbours and weights
 * along both axes, planRow expands the columns to one entry per output byte, the horizontal pass
 * turns a source row into doubles held by RowCache, and the vertical pass mixes two such rows into
 * bytes. A turn takes its size from turnedBox and then looks up a source pixel for each
 * destination pixel. The avx2 loops for turning and mirroring may stop early and return how far
 * they came; the plain loops finish from there. The level is not checked against the processor, so
 * it has to come from bestSimdLevel or supportedSimdLevels.
 */
#include "bitmap/BitmapKernels.h"

#include "bitmap/Bitmap24.h"
#include "bitmap/BitmapKernelsX86.h"
#include "bitmap/BitmapMemory.h"

#include <QSysInfo>
#include <algorithm>
#include <cmath>
#include <cstring>

namespace zepa::kernels {
namespace {

constexpr double kRadiansPerDegree = 0.017453292519943295769;

// The init call makes the query valid even when this runs during static initialisation, before the
// runtime has filled in the processor data.
bool processorHasAvx2() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
}

// Under the default rounding mode halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
// This has to agree with the conversion in the AVX2 path, or the two levels would differ by one in
// some bytes.
std::uint8_t roundToByte(double value) {
    const double rounded = std::nearbyint(value);
    if (rounded > 255) return 255;
    // Written as a negated comparison so that a NaN, which fails every comparison, also ends up as
    // 0 and never reaches the cast.
    if (!(rounded >= 0)) return 0;
    return std::uint8_t(rounded);
}

// Where one output row or column samples the source: its two neighbours and their weights.
struct Axis {
    // Parallel arrays with one entry per output position; the two weights of an entry add up to 1.
    std::vector<int> near, far;
    std::vector<double> nearWeight, farWeight;
};

// Both lengths must be at least 1. Enlarging 2 pixels to 4 gives factor 0.5 and positions 0, 0.5,
// 1, 1.5; near becomes 0, 0, 1, 1, far becomes 1, 1, 1, 1, and the far weights are 0, 0.5, 0, 0.5.
Axis sampleAxis(int outLength, int sourceLength) {
    Axis axis;
    axis.near.resize(outLength);
    axis.far.resize(outLength);
    axis.nearWeight.resize(outLength);
    axis.farWeight.resize(outLength);
    const double factor = double(sourceLength) / double(outLength);
    for (int i = 0; i < outLength; ++i) {
        // The output pixel's top-left corner maps onto the source: no half-pixel offset.
        const double position = i * factor;
        int near = int(position);
        if (near < 0) near = 0;
        // At the last source pixel there is no next one, so far repeats near. The weights then
        // both fall on that pixel and the edge colour is kept, without a read past the end.
        const int far = near + 1 > sourceLength - 1 ? near : near + 1;
        const double farWeight = position - near;
        axis.near[i] = near;
        axis.far[i] = far;
        axis.farWeight[i] = farWeight;
        axis.nearWeight[i] = 1 - farWeight;
    }
    return axis;
}

// The horizontal half of the resize, expanded to one entry per output byte of a row.
struct RowPlan {
    std::vector<std::int32_t> offset0, offset1; // source bytes from the row start
    std::vector<double> weight0, weight1;
    // Shuffle chunks; empty when a chunk's neighbours are too far apart for one window.
    std::vector<std::int32_t> position, base0, base1;
    // Sixteen entries per chunk, each the place of a wanted source byte inside the window that
    // starts at base0 or base1.
    std::vector<std::uint8_t> mask0, mask1;
};

// Fits each run of 16 offsets into one 16-byte window of the row; false when one cannot.
bool planWindows(const std::vector<std::int32_t>& offsets, int rowBytes,
                 const std::vector<std::int32_t>& position, std::vector<std::int32_t>& base,
                 std::vector<std::uint8_t>& mask) {
    base.resize(position.size());
    mask.resize(16 * position.size());
    for (std::size_t k = 0; k < position.size(); ++k) {
        const auto first = offsets.begin() + position[k];
        const auto [low, high] = std::minmax_element(first, first + 16);
        // A byte shuffle reaches only 16 source bytes. At equal width, 16 packed samples have
        // offsets 0 to 15 and just fit; at half width they reach offset 30 and the plan is given
        // up.
        if (*high - *low >= 16) return false;
        // Pulls the window back so that a 16-byte load ends inside the row. In a 30-byte row with
        // a lowest offset of 20 the base becomes 14, and the last byte, 29, still gets index 15.
        // Needs rowBytes of at least 16, which planRow checks.
        base[k] = std::min(*low, rowBytes - 16);
        for (int j = 0; j < 16; ++j)
            mask[16 * k + j] = std::uint8_t(first[j] - base[k]);
    }
    return true;
}

RowPlan planRow(const Axis& columns, int sourceWidth, int bytesPerPixel, bool chunked) {
    RowPlan plan;
    const int samples = 3 * int(columns.near.size());
    plan.offset0.resize(samples);
    plan.offset1.resize(samples);
    plan.weight0.resize(samples);
    plan.weight1.resize(samples);
    for (int j = 0; j < samples; ++j) {
        // Sample 7 is channel 1 of output pixel 2. If that pixel's near column is 5 in a 4-byte
        // source, the offset is 5 * 4 + 1 = 21. The fourth byte of a pixel is never addressed, as
        // channel stops at 2.
        const int x = j / 3, channel = j % 3;
        plan.offset0[j] = columns.near[x] * bytesPerPixel + channel;
        plan.offset1[j] = columns.far[x] * bytesPerPixel + channel;
        plan.weight0[j] = columns.nearWeight[x];
        plan.weight1[j] = columns.farWeight[x];
    }
    const int rowBytes = sourceWidth * bytesPerPixel;
    // An empty `position` tells resizeBilinear that there are no chunks. Below 16 samples or 16
    // row bytes a full vector would run outside the buffers.
    if (!chunked || samples < 16 || rowBytes < 16) return plan;
    // The last chunk is moved back to end exactly at the row's end. With 36 samples the chunks
    // start at 0, 16 and 20; samples 20 to 31 are computed twice with the same result.
    for (int k = 0; k < (samples + 15) / 16; ++k)
        plan.position.push_back(std::min(16 * k, samples - 16));
    // Both neighbours need a window for every chunk. If one fails, the positions are cleared, and
    // whatever bases and masks were filled by then stay unused.
    if (!planWindows(plan.offset0, rowBytes, plan.position, plan.base0, plan.mask0) ||
        !planWindows(plan.offset1, rowBytes, plan.position, plan.base1, plan.mask1))
        plan.position.clear();
    return plan;
}

// `from` counts samples, not pixels, so this can finish a row whose first part was done by the
// vector code.
void horizontalPlain(const std::uint8_t* row, const RowPlan& plan, std::size_t from, double* out) {
    const std::size_t samples = plan.offset0.size();
    for (std::size_t j = from; j < samples; ++j)
        out[j] = plan.weight0[j] * row[plan.offset0[j]] + plan.weight1[j] * row[plan.offset1[j]];
}

void verticalPlain(const double* upper, const double* lower, double ratio0, double ratio1,
                   std::uint8_t* out, int count) {
    for (int j = 0; j < count; ++j)
        out[j] = roundToByte(upper[j] * ratio0 + lower[j] * ratio1);
}

// Two horizontally resized source rows, kept while consecutive output rows need them.
class RowCache {
public:
    explicit RowCache(std::size_t samples)
        : rows_{std::vector<double>(samples), std::vector<double>(samples)} {}

    // Returns the horizontally resized row `y`, calling `fill` only when neither slot holds it.
    // `keep` is the other row the caller needs now and is not evicted. With rows 2 and 3 cached,
    // asking for 3 is a hit, and asking for 4 while keeping 3 replaces row 2. The pointer stays
    // good only until its slot is refilled.
    template <typename Fill> const double* get(int y, int keep, Fill&& fill) {
        for (int s = 0; s < 2; ++s)
            if (tag_[s] == y) return rows_[s].data();
        const int victim = tag_[0] == keep ? 1 : 0;
        fill(y, rows_[victim].data());
        tag_[victim] = y;
        return rows_[victim].data();
    }

private:
    std::vector<double> rows_[2];
    // Row numbers start at 0, so -1 matches no request and both slots begin empty.
    int tag_[2] = {-1, -1};
};

} // namespace

SimdLevel bestSimdLevel() {
    // A function-local static: the processor is asked once, and the initialisation is safe when
    // several threads arrive together.
    static const SimdLevel best = processorHasAvx2() ? SimdLevel::Avx2 : SimdLevel::Plain;
    return best;
}

std::vector<SimdLevel> supportedSimdLevels() {
    if (bestSimdLevel() == SimdLevel::Avx2) return {SimdLevel::Plain, SimdLevel::Avx2};
    return {SimdLevel::Plain};
}

QImage resizeBilinear(const QImage& sourcePicture, int width, int height, SimdLevel level) {
    // A 32-bit RGB picture is read in place (blue, green, red, unused on little-endian hosts):
    // converting a decoded photograph first would cost more than the resize.
    const bool readInPlace = sourcePicture.format() == QImage::Format_RGB32 &&
                             QSysInfo::ByteOrder == QSysInfo::LittleEndian;
    // Has to live until the resize returns, because the row pointers collected below lead into its
    // pixels.
    const QImage source = readInPlace ? sourcePicture : toBitmap24(sourcePicture);
    SourceRows rows;
    rows.width = source.width();
    rows.height = source.height();
    rows.bytesPerPixel = readInPlace ? 4 : 3;
    const std::uint8_t* first = source.constBits();
    const qsizetype stride = source.bytesPerLine();
    rows.end = first + source.sizeInBytes();
    rows.rows.resize(rows.height);
    for (int y = 0; y < rows.height; ++y)
        rows.rows[y] = first + y * stride;
    return resizeBilinear(rows, width, height, level);
}

// Uses the same sampleAxis as the resize, so the list holds just the rows that the resize will
// read. Reducing 8 rows to 2 samples near rows 0 and 4 and far rows 1 and 5, giving 0, 1, 4, 5.
std::vector<int> rowsSampled(int sourceHeight, int height) {
    const Axis rows = sampleAxis(height, sourceHeight);
    std::vector<int> needed(rows.near);
    needed.insert(needed.end(), rows.far.begin(), rows.far.end());
    std::sort(needed.begin(), needed.end());
    needed.erase(std::unique(needed.begin(), needed.end()), needed.end());
    return needed;
}

QImage resizeBilinear(const SourceRows& source, int width, int height, SimdLevel level) {
    const int bytesPerPixel = source.bytesPerPixel;
    const int sourceWidth = source.width, sourceHeight = source.height;

    // The result first: a size too large to hold fails here, before any plan is made for it.
    QImage result = newBitmap24(width, height);
    const Axis columns = sampleAxis(width, sourceWidth);
    const Axis rows = sampleAxis(height, sourceHeight);
    const bool avx2 = level == SimdLevel::Avx2;
    const RowPlan plan = planRow(columns, sourceWidth, bytesPerPixel, avx2);
    // Only borrows the vectors of `plan`, which must therefore stay alive and unchanged while rows
    // are filled.
    const avx2::ResizeChunks chunks{int(plan.position.size()), plan.position.data(),
                                    plan.base0.data(),         plan.base1.data(),
                                    plan.mask0.data(),         plan.mask1.data()};
    const int samples = 3 * width;

    // Pixels whose right neighbour is the next pixel (all but the clamped ones at the right
    // edge), read eight bytes at a time wherever the picture's memory goes on that far.
    int adjacent = 0;
    // Near columns never decrease, so the clamped pixels all sit at the right end and the first
    // one ends the count. For 2 pixels enlarged to 4 the count is 2.
    while (adjacent < width && columns.far[adjacent] == columns.near[adjacent] + 1)
        ++adjacent;
    std::vector<std::int32_t> nearOffset(adjacent);
    for (int ix = 0; ix < adjacent; ++ix)
        nearOffset[ix] = columns.near[ix] * bytesPerPixel;
    const std::uint8_t* pictureEnd = source.end;
    // The end of the furthest eight-byte read, counted from the row start. Offsets never decrease,
    // so the last one decides.
    const std::int32_t furthest = adjacent > 0 ? nearOffset[adjacent - 1] + 8 : 0;

    auto fill = [&](int y, double* out) {
        const std::uint8_t* row = source.rows[y];
        // Chunks handle 16 samples at a time and are preferred. They are missing for the plain
        // level, for tiny rows and for stronger reductions.
        if (chunks.count > 0) {
            avx2::resizeRowHorizontal(row, chunks, plan.weight0.data(), plan.weight1.data(), out);
        } else if (avx2 && row + furthest <= pictureEnd) {
            // Chosen per row, since reading beyond a row is harmless while the picture's memory
            // goes on. In a packed picture 4 pixels wide the last pair is read up to byte 14 of a
            // 12-byte row, so the bottom row takes the plain path.
            avx2::resizeRowPixels(row, nearOffset.data(), columns.nearWeight.data(),
                                  columns.farWeight.data(), adjacent, bytesPerPixel, out);
            // Adds the clamped pixels and also overwrites the surplus double that the pixel pass
            // left just after its last pixel.
            horizontalPlain(row, plan, 3 * adjacent, out);
        } else {
            horizontalPlain(row, plan, 0, out);
        }
    };
    RowCache cache(samples + 1); // the pixel-wise pass writes one double past the row

    for (int iy = 0; iy < height; ++iy) {
        const int y0 = rows.near[iy], y1 = rows.far[iy];
        // Each call names the other row as the one to keep; otherwise fetching the lower row could
        // refill the buffer that `upper` points to. At the bottom edge both are the same row and
        // the second call is a hit.
        const double* upper = cache.get(y0, y1, fill);
        const double* lower = cache.get(y1, y0, fill);
        std::uint8_t* out = result.scanLine(iy);
        if (avx2)
            avx2::resizeRowVertical(upper, lower, rows.nearWeight[iy], rows.farWeight[iy], out,
                                    samples);
        else
            verticalPlain(upper, lower, rows.nearWeight[iy], rows.farWeight[iy], out, samples);
    }
    return result;
}

TurnedBox turnedBox(int width, int height, double angle) {
    // An angle without a direction turns by nothing, rather than into undefined corners.
    if (!std::isfinite(angle)) angle = 0;
    const double ra = angle * kRadiansPerDegree;
    const double sine = std::sin(ra), cosine = std::cos(ra);
    int px[4] = {0, width - 1, width - 1, 0};
    int py[4] = {0, 0, height - 1, height - 1};
    for (int i = 0; i < 4; ++i) {
        // Copies, because px[i] is overwritten before the new py[i] is worked out from the old
        // values.
        const double sx = px[i], sy = py[i];
        px[i] = int(std::trunc(cosine * sx - sine * sy + 0.5));
        py[i] = int(std::trunc(sine * sx + cosine * sy + 0.5));
    }
    TurnedBox box;
    box.left = *std::min_element(px, px + 4);
    box.top = *std::min_element(py, py + 4);
    // Corners are pixel positions, so the extent includes both ends: at angle 0 the corners 0 and
    // width - 1 give back the full width.
    box.width = *std::max_element(px, px + 4) - box.left + 1;
    box.height = *std::max_element(py, py + 4) - box.top + 1;
    return box;
}

QImage rotateNearest(const QImage& source, double angle, SimdLevel level) {
    if (!std::isfinite(angle)) angle = 0;
    const int sourceWidth = source.width(), sourceHeight = source.height();
    const TurnedBox box = turnedBox(sourceWidth, sourceHeight, angle);
    const int left = box.left, top = box.top, width = box.width, height = box.height;

    // The negated angle leads from the destination back to the source. Walking over the
    // destination gives each of its pixels a value, where walking over the source could leave
    // holes.
    const double ra = -angle * kRadiansPerDegree;
    const double sine = std::sin(ra), cosine = std::cos(ra);

    QImage dest = newBitmap24(width, height);
    const std::uint8_t* pixels = source.constBits();
    const std::ptrdiff_t stride = source.bytesPerLine();
    const TRGBStr cream{std::uint8_t(Cream.blue()), std::uint8_t(Cream.green()),
                        std::uint8_t(Cream.red())};
    for (int iy = 0; iy < height; ++iy) {
        const double y = iy + top;
        // These terms depend only on the row. The AVX2 code receives the same two values, so both
        // levels start from identical numbers.
        const double ySin = y * sine, yCos = y * cosine;
        TRGBStr* out = rowOf(dest, iy);
        int ix = 0;
        // The vector code returns the first pixel it did not finish, and the plain loop goes on
        // there.
        if (level == SimdLevel::Avx2)
            ix = avx2::rotateRow(reinterpret_cast<std::uint8_t*>(out), width, left, ySin, yCos,
                                 cosine, sine, pixels, stride, sourceWidth, sourceHeight,
                                 source.sizeInBytes());
        for (; ix < width; ++ix) {
            const double x = ix + left;
            const int mx = int(std::trunc(x * cosine - ySin + 0.5));
            const int my = int(std::trunc(x * sine + yCos + 0.5));
            if (mx >= 0 && mx < sourceWidth && my >= 0 && my < sourceHeight)
                out[ix] = reinterpret_cast<const TRGBStr*>(pixels + my * stride)[mx];
            else
                out[ix] = cream;
        }
    }
    return dest;
}

void mirrorLeftRight(QImage& bitmap, SimdLevel level) {
    const int width = bitmap.width();
    for (int y = 0; y < bitmap.height(); ++y) {
        // Asking a non-const QImage for a row detaches shared pixels first, so other copies of the
        // picture keep their content.
        TRGBStr* row = rowOf(bitmap, y);
        const int done = level == SimdLevel::Avx2
                             ? avx2::mirrorRow(reinterpret_cast<std::uint8_t*>(row), width)
                             : 0;
        // Only the middle is left to reverse. At width 100 the vector code exchanges 48 pixels at
        // each end, and pixels 48 to 51 are turned here.
        std::reverse(row + done, row + width - done);
    }
}

void mirrorTopBottom(QImage& bitmap, SimdLevel level) {
    // Pixel bytes only; the padding that may follow each row is not swapped.
    const std::size_t bytes = std::size_t(bitmap.width()) * 3;
    // The middle row of an odd height stays in place: with 5 rows, 0 and 4 are swapped, then 1 and
    // 3.
    for (int top = 0, bottom = bitmap.height() - 1; top < bottom; ++top, --bottom) {
        std::uint8_t* a = bitmap.scanLine(top);
        std::uint8_t* b = bitmap.scanLine(bottom);
        if (level == SimdLevel::Avx2)
            avx2::swapRows(a, b, bytes);
        else
            std::swap_ranges(a, a + bytes, b);
    }
}

} // namespace zepa::kernels
