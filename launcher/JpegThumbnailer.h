#pragma once

#include "bitmap/BitmapKernels.h"

#include <QImage>
#include <QString>
#include <cstdint>
#include <vector>

namespace zepa {

// Thumbnails of JPEG photographs straight from the decoder. Every scanline is decoded at full
// size, exactly as an image reader would, but only the rows the resize samples are kept, and
// the memory for them is reused from one picture to the next: a 12-megapixel photograph
// never lands in memory whole.
class JpegThumbnailer {
public:
    enum class Outcome {
        Done,
        Unreadable,  // not a JPEG file, or damaged beyond decoding
        Unsupported, // a colour model it leaves to the general image reader (CMYK)
        TooLarge,    // its decoded size would pass the image reader's allocation limit
    };

    // Whether a decoded picture of `width` x `height` at `bytesPerPixel` would pass the
    // limit that QImageReader::allocationLimit() sets for every image it reads.
    static bool passesAllocationLimit(qint64 width, qint64 height, int bytesPerPixel);

    // The picture at `hostPath` resized bilinearly to `width` x `height` into `thumbnail`.
    Outcome thumbnail(const QString& hostPath, int width, int height, QImage& thumbnail);

private:
    Outcome decode(std::FILE* file, int width, int height);
    void prepare(int sourceWidth, int sourceHeight, int height);
    std::uint8_t* rowFor(int y);

    std::vector<int> sampled_;
    std::size_t nextSampled_ = 0;
    std::vector<std::uint8_t> kept_;    // the sampled rows, one after another
    std::vector<std::uint8_t> dropped_; // where the rows nobody samples are decoded
    kernels::SourceRows source_;
};

} // namespace zepa
