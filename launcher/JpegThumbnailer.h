#pragma once

#include "bitmap/BitmapKernels.h"

#include <QImage>
#include <QString>
#include <cstdint>
#include <vector>

namespace zepa {

// Thumbnails of JPEG photographs straight from the decoder. Only the rows the resize samples
// are decoded, each at full size and exactly as an image reader would decode it, and the
// memory for them is reused from one picture to the next: a 12-megapixel photograph never
// lands in memory whole.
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

    std::vector<int> sampled_;
    std::vector<std::uint8_t> kept_; // the sampled rows, one after another
    kernels::SourceRows source_;
};

} // namespace zepa
