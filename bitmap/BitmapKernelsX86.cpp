/*
 * Inner loops of the bitmap kernels in AVX2, each working on one row or a pair of rows, with
 * bounds and processor support left to the caller. For a resize, resizeRowHorizontal or
 * resizeRowPixels turns source bytes into weighted doubles, and resizeRowVertical mixes two such
 * rows into bytes. Several loops store more than they need and count on a later store, or on the
 * caller, to overwrite the surplus, so the ascending order matters. rotateRow and mirrorRow return
 * how many pixels they finished and leave the remainder to the caller. The calculations follow the
 * plain kernels step by step so that the bytes agree.
 */
#include "bitmap/BitmapKernelsX86.h"

#include <array>
#include <immintrin.h>

// Turns AVX2 on for single functions, so the rest of the program still runs on processors without
// it. It does not switch on fused multiply-add, which would round differently from a separate
// multiply and add.
#define ZEPA_AVX2 __attribute__((target("avx2")))

namespace zepa::kernels::avx2 {
namespace {

// Shuffle masks that reverse 16 pixels of 3 bytes held in three 16-byte registers: output
// register k takes from input register r through kReverse[k][r] (0x80 zeroes a byte).
using Mask16 = std::array<std::uint8_t, 16>;
constexpr std::array<std::array<Mask16, 3>, 3> makeReverseMasks() {
    std::array<std::array<Mask16, 3>, 3> masks{};
    for (int j = 0; j < 48; ++j) {
        // The source byte for output byte j: pixels run backwards, while the channels inside a
        // pixel keep their order. Output byte 4, green of pixel 1, comes from 3 * 14 + 1 = 43,
        // which is byte 11 of register 2.
        const int from = 3 * (15 - j / 3) + j % 3;
        for (int r = 0; r < 3; ++r)
            masks[j / 16][r][j % 16] = from / 16 == r ? std::uint8_t(from % 16) : 0x80;
    }
    return masks;
}
constexpr auto kReverse = makeReverseMasks();

ZEPA_AVX2 inline __m128i loadMask(const Mask16& mask) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(mask.data()));
}

// Uses only the lowest four bytes of the register, so callers shift the bytes they want down
// first.
ZEPA_AVX2 inline __m256d widen(__m128i bytes) {
    return _mm256_cvtepi32_pd(_mm_cvtepu8_epi32(bytes));
}

ZEPA_AVX2 inline __m128i blendRound(const double* upper, const double* lower, __m256d ratio0,
                                    __m256d ratio1) {
    const __m256d value = _mm256_add_pd(_mm256_mul_pd(_mm256_loadu_pd(upper), ratio0),
                                        _mm256_mul_pd(_mm256_loadu_pd(lower), ratio1));
    // Rounds to nearest, halves to even, under the default rounding mode.
    return _mm256_cvtpd_epi32(value);
}

ZEPA_AVX2 inline void reverse(const __m128i in[3], __m128i out[3]) {
    // Each output byte is picked by exactly one of the three masks and zeroed by the other two, so
    // OR joins the parts. `out` must not be `in`, since all inputs are needed again for every k.
    for (int k = 0; k < 3; ++k)
        out[k] = _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(in[0], loadMask(kReverse[k][0])),
                                           _mm_shuffle_epi8(in[1], loadMask(kReverse[k][1]))),
                              _mm_shuffle_epi8(in[2], loadMask(kReverse[k][2])));
}

} // namespace

ZEPA_AVX2 void resizeRowHorizontal(const std::uint8_t* sourceRow, const ResizeChunks& chunks,
                                   const double* weight0, const double* weight1, double* out) {
    for (int k = 0; k < chunks.count; ++k) {
        // The last chunk may overlap the one before it; the shared samples are stored twice with
        // equal values.
        const int at = chunks.position[k];
        // Loads one window of the row and shuffles the near bytes into output order; the far bytes
        // get the same treatment from their own window.
        const __m128i left = _mm_shuffle_epi8(
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(sourceRow + chunks.base0[k])),
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(chunks.mask0 + 16 * k)));
        const __m128i right = _mm_shuffle_epi8(
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(sourceRow + chunks.base1[k])),
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(chunks.mask1 + 16 * k)));
        // Each shift brings the next four samples down to the place where widen reads them.
        const __m128i parts0[4] = {left, _mm_srli_si128(left, 4), _mm_srli_si128(left, 8),
                                   _mm_srli_si128(left, 12)};
        const __m128i parts1[4] = {right, _mm_srli_si128(right, 4), _mm_srli_si128(right, 8),
                                   _mm_srli_si128(right, 12)};
        for (int q = 0; q < 4; ++q) {
            const int j = at + 4 * q;
            const __m256d sum =
                _mm256_add_pd(_mm256_mul_pd(_mm256_loadu_pd(weight0 + j), widen(parts0[q])),
                              _mm256_mul_pd(_mm256_loadu_pd(weight1 + j), widen(parts1[q])));
            _mm256_storeu_pd(out + j, sum);
        }
    }
}

// The pixel size is a template argument because the byte shift below needs a compile-time
// constant.
template <int BytesPerPixel>
ZEPA_AVX2 inline void pixelsHorizontal(const std::uint8_t* sourceRow,
                                       const std::int32_t* nearOffset, const double* nearWeight,
                                       const double* farWeight, int pixels, double* out) {
    // Must run upwards: every store writes four doubles for three channels, and the fourth is
    // replaced by the next pixel. After the last pixel it lands one past the end, so `out` needs
    // room for 3 * pixels + 1 values.
    for (int ix = 0; ix < pixels; ++ix) {
        // Eight bytes hold a pixel and its right neighbour at either pixel size. This is right
        // only where far is near + 1, and the caller makes sure that all eight bytes are readable.
        const __m128i both =
            _mm_loadl_epi64(reinterpret_cast<const __m128i*>(sourceRow + nearOffset[ix]));
        const __m256d near = widen(both);
        const __m256d far = widen(_mm_srli_si128(both, BytesPerPixel));
        const __m256d sum = _mm256_add_pd(_mm256_mul_pd(_mm256_set1_pd(nearWeight[ix]), near),
                                          _mm256_mul_pd(_mm256_set1_pd(farWeight[ix]), far));
        _mm256_storeu_pd(out + 3 * ix, sum);
    }
}

ZEPA_AVX2 void resizeRowPixels(const std::uint8_t* sourceRow, const std::int32_t* nearOffset,
                               const double* nearWeight, const double* farWeight, int pixels,
                               int bytesPerPixel, double* out) {
    if (bytesPerPixel == 4)
        pixelsHorizontal<4>(sourceRow, nearOffset, nearWeight, farWeight, pixels, out);
    else
        pixelsHorizontal<3>(sourceRow, nearOffset, nearWeight, farWeight, pixels, out);
}

ZEPA_AVX2 void resizeRowVertical(const double* upper, const double* lower, double ratio0,
                                 double ratio1, std::uint8_t* out, int count) {
    const __m256d r0 = _mm256_set1_pd(ratio0);
    const __m256d r1 = _mm256_set1_pd(ratio1);
    int j = 0;
    for (; j + 16 <= count; j += 16) {
        // Four groups of four integers. The 128-bit packs that follow keep them in the order a, b,
        // c, d, so no reordering is needed afterwards.
        const __m128i a = blendRound(upper + j, lower + j, r0, r1);
        const __m128i b = blendRound(upper + j + 4, lower + j + 4, r0, r1);
        const __m128i c = blendRound(upper + j + 8, lower + j + 8, r0, r1);
        const __m128i d = blendRound(upper + j + 12, lower + j + 12, r0, r1);
        // Saturating packs clamp to 0..255 exactly as the byte clamp does.
        const __m128i bytes = _mm_packus_epi16(_mm_packus_epi32(a, b), _mm_packus_epi32(c, d));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + j), bytes);
    }
    // Finishes the last 0 to 15 samples; a row of 300 leaves 12 after 18 full blocks. The scalar
    // conversion uses the same rounding mode as the vector one, and the clamp stands in for the
    // saturating packs.
    for (; j < count; ++j) {
        const __m128d value = _mm_add_sd(_mm_mul_sd(_mm_set_sd(upper[j]), _mm_set_sd(ratio0)),
                                         _mm_mul_sd(_mm_set_sd(lower[j]), _mm_set_sd(ratio1)));
        const int rounded = _mm_cvtsd_si32(value);
        out[j] = std::uint8_t(rounded < 0 ? 0 : rounded > 255 ? 255 : rounded);
    }
}

ZEPA_AVX2 int rotateRow(std::uint8_t* out, int width, int left, double ySin, double yCos,
                        double cosine, double sine, const std::uint8_t* source,
                        std::ptrdiff_t sourceStride, int sourceWidth, int sourceHeight,
                        std::ptrdiff_t sourceBytes) {
    const __m256d cosV = _mm256_set1_pd(cosine);
    const __m256d sinV = _mm256_set1_pd(sine);
    const __m256d ySinV = _mm256_set1_pd(ySin);
    const __m256d yCosV = _mm256_set1_pd(yCos);
    const __m256d half = _mm256_set1_pd(0.5);
    const __m256i widthV = _mm256_set1_epi32(sourceWidth);
    const __m256i heightV = _mm256_set1_epi32(sourceHeight);
    const __m256i minusOne = _mm256_set1_epi32(-1);
    const __m256i strideV = _mm256_set1_epi32(int(sourceStride));
    const __m256i three = _mm256_set1_epi32(3);
    // A four-byte read must end inside the picture; only its very last pixel is too close.
    const __m256i lastSafe = _mm256_set1_epi32(int(sourceBytes - 4));
    // The lowest byte comes first in memory, so this is blue 0xF0, green 0xFB, red 0xFF: the Cream
    // of Bitmap24.h. The plain loop reads Cream itself, so the two have to change together.
    const __m256i cream = _mm256_set1_epi32(0x00FFFBF0);
    // Drops the fourth byte of each gathered pixel, packing four pixels into 12 bytes; the -1
    // entries fill the rest with zeros.
    const __m128i pack = _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
    // The arguments run from the highest lane down, so lane 0 gets 0 and the pixels stay in order.
    const __m256d step = _mm256_set_pd(3, 2, 1, 0);
    const int* base = reinterpret_cast<const int*>(source);

    int ix = 0;
    // Eight pixels are 24 bytes, but the second store reaches byte 28. A row of 10 pixels, 30
    // bytes, allows one round; a row of 9, 27 bytes, allows none.
    for (; 3 * ix + 28 <= 3 * width; ix += 8) {
        const __m256d x0 = _mm256_add_pd(_mm256_set1_pd(double(ix + left)), step);
        const __m256d x1 = _mm256_add_pd(_mm256_set1_pd(double(ix + left + 4)), step);
        // The conversion cuts towards zero like std::trunc, and the terms are combined in the
        // plain loop's order, so both choose the same source pixel.
        const __m256i mx = _mm256_setr_m128i(
            _mm256_cvttpd_epi32(_mm256_add_pd(_mm256_sub_pd(_mm256_mul_pd(x0, cosV), ySinV), half)),
            _mm256_cvttpd_epi32(
                _mm256_add_pd(_mm256_sub_pd(_mm256_mul_pd(x1, cosV), ySinV), half)));
        const __m256i my = _mm256_setr_m128i(
            _mm256_cvttpd_epi32(_mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(x0, sinV), yCosV), half)),
            _mm256_cvttpd_epi32(
                _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(x1, sinV), yCosV), half)));
        // Only a greater-than comparison is used, so "at least 0" is written as greater than -1.
        // Lanes outside the source stay zero in the mask.
        const __m256i inside = _mm256_and_si256(
            _mm256_and_si256(_mm256_cmpgt_epi32(mx, minusOne), _mm256_cmpgt_epi32(widthV, mx)),
            _mm256_and_si256(_mm256_cmpgt_epi32(my, minusOne), _mm256_cmpgt_epi32(heightV, my)));
        const __m256i offset =
            _mm256_add_epi32(_mm256_mullo_epi32(my, strideV), _mm256_mullo_epi32(mx, three));
        // Leaves before anything of this block is stored. The returned count then excludes these
        // eight pixels, and the caller draws them and the rest of the row one by one.
        if (_mm256_movemask_epi8(_mm256_and_si256(inside, _mm256_cmpgt_epi32(offset, lastSafe))))
            break;
        // Lanes masked out read no memory and keep the cream value, so their meaningless offsets
        // do no harm. Scale 1 makes the offsets count bytes.
        const __m256i pixels = _mm256_mask_i32gather_epi32(cream, base, offset, inside, 1);
        std::uint8_t* at = out + 3 * ix;
        // The four zero bytes at the end of this store are overwritten by the store at 12. Those
        // of the second store fall on the following pixels, which the next round or the caller's
        // loop writes later.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(at),
                         _mm_shuffle_epi8(_mm256_castsi256_si128(pixels), pack));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(at + 12),
                         _mm_shuffle_epi8(_mm256_extracti128_si256(pixels, 1), pack));
    }
    return ix;
}

// Exchanges blocks of 16 pixels from both ends inwards and returns how many pixels are done at
// each end. The caller must reverse whatever lies between them.
ZEPA_AVX2 int mirrorRow(std::uint8_t* row, int width) {
    int done = 0;
    // With at least 32 pixels left, the two blocks of 16 cannot overlap.
    while (width - 2 * done >= 32) {
        std::uint8_t* front = row + 3 * done;
        std::uint8_t* back = row + 3 * (width - done - 16);
        __m128i a[3], b[3], ra[3], rb[3];
        // Both blocks are read completely before either is written, since each is stored in the
        // other's place.
        for (int k = 0; k < 3; ++k) {
            a[k] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(front + 16 * k));
            b[k] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(back + 16 * k));
        }
        reverse(a, ra);
        reverse(b, rb);
        for (int k = 0; k < 3; ++k) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(front + 16 * k), rb[k]);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(back + 16 * k), ra[k]);
        }
        done += 16;
    }
    return done;
}

ZEPA_AVX2 void swapRows(std::uint8_t* a, std::uint8_t* b, std::size_t bytes) {
    std::size_t i = 0;
    // Runs only while 32 bytes remain, so padding or memory after the rows is never touched. A row
    // of 11 pixels, 33 bytes, takes one round here and one byte in the loop below.
    for (; i + 32 <= bytes; i += 32) {
        const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + i));
        const __m256i y = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + i));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(a + i), y);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(b + i), x);
    }
    for (; i < bytes; ++i) {
        const std::uint8_t x = a[i];
        a[i] = b[i];
        b[i] = x;
    }
}

} // namespace zepa::kernels::avx2
