#pragma once

#include <cstddef>
#include <cstdint>

// AVX2 loops over raw rows. Each function carries its own target attribute, so nothing else
// in the program is compiled for AVX2 and the plain build still runs on any x86-64.
namespace zepa::kernels::avx2 {

// Horizontal pass of the resize: for each chunk of 16 output samples, two 16-byte windows of
// the source row picked apart by byte shuffles, then weighted in double precision.
struct ResizeChunks {
    int count;
    const std::int32_t* position; // first output sample of each chunk
    const std::int32_t* base0;    // window of the left neighbours, in bytes from the row start
    const std::int32_t* base1;    // window of the right neighbours
    const std::uint8_t* mask0;    // 16 bytes per chunk
    const std::uint8_t* mask1;
};
void resizeRowHorizontal(const std::uint8_t* sourceRow, const ResizeChunks& chunks,
                         const double* weight0, const double* weight1, double* out);
// Horizontal pass where the neighbours lie too far apart for the windows: one eight-byte read
// per output pixel holds both neighbours, which must be adjacent. Writes one double past each
// pixel's three, and reads eight bytes from every offset, which must stay inside the picture.
void resizeRowPixels(const std::uint8_t* sourceRow, const std::int32_t* nearOffset,
                     const double* nearWeight, const double* farWeight, int pixels,
                     int bytesPerPixel, double* out);
// Vertical pass: out[j] = clamp(round-half-even(upper[j] * ratio0 + lower[j] * ratio1)).
void resizeRowVertical(const double* upper, const double* lower, double ratio0, double ratio1,
                       std::uint8_t* out, int count);

// One output row of the turn; returns the first column it left to the caller.
int rotateRow(std::uint8_t* out, int width, int left, double ySin, double yCos, double cosine,
              double sine, const std::uint8_t* source, std::ptrdiff_t sourceStride, int sourceWidth,
              int sourceHeight, std::ptrdiff_t sourceBytes);

// Reverses the order of the pixels of a 24-bit row in place; returns how many pixels at each
// end it handled, leaving the middle to the caller.
int mirrorRow(std::uint8_t* row, int width);
// Exchanges two rows of `bytes` bytes.
void swapRows(std::uint8_t* a, std::uint8_t* b, std::size_t bytes);

} // namespace zepa::kernels::avx2
