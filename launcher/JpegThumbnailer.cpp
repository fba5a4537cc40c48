#include "launcher/JpegThumbnailer.h"

#include <QFile>
#include <QImageReader>
#include <csetjmp>
#include <cstdio>
#include <jpeglib.h>
#include <memory>

namespace zepa {
namespace {

// libjpeg reports a fatal error by calling back and never returning: jump back out of it. Its
// C frames cannot carry an exception, so the jump is the library's own protocol.
struct ErrorManager {
    jpeg_error_mgr base;
    std::jmp_buf jump;
};

[[noreturn]] void leaveDecoder(j_common_ptr info) {
    std::longjmp(reinterpret_cast<ErrorManager*>(info->err)->jump, 1); // NOLINT(cert-err52-cpp)
}

void ignoreMessage(j_common_ptr) {}

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

} // namespace

JpegThumbnailer::Outcome JpegThumbnailer::thumbnail(const QString& hostPath, int width, int height,
                                                    QImage& thumbnail) {
    const std::unique_ptr<std::FILE, FileCloser> file(
        std::fopen(QFile::encodeName(hostPath).constData(), "rb"));
    if (!file) return Outcome::Unreadable;
    const Outcome outcome = decode(file.get(), width, height);
    if (outcome == Outcome::Done)
        thumbnail = kernels::resizeBilinear(source_, width, height, kernels::bestSimdLevel());
    return outcome;
}

bool JpegThumbnailer::passesAllocationLimit(qint64 width, qint64 height, int bytesPerPixel) {
    const qint64 limit = QImageReader::allocationLimit(); // megabytes; 0 is no limit
    if (limit <= 0) return false;
    const qint64 bytesPerLine = (width * bytesPerPixel + 3) & ~qint64(3);
    qint64 bytes = 0;
    if (__builtin_mul_overflow(bytesPerLine, height, &bytes)) return true;
    return (bytes >> 20) > limit;
}

void JpegThumbnailer::prepare(int sourceWidth, int sourceHeight, int height) {
    const std::size_t stride = std::size_t(sourceWidth) * 3;
    sampled_ = kernels::rowsSampled(sourceHeight, height);
    // The resize may read eight bytes from the start of a pixel: room for that past the end.
    kept_.resize(sampled_.size() * stride + 8);
    source_.width = sourceWidth;
    source_.height = sourceHeight;
    source_.bytesPerPixel = 3;
    source_.rows.assign(sourceHeight, nullptr);
    for (std::size_t i = 0; i < sampled_.size(); ++i)
        source_.rows[sampled_[i]] = kept_.data() + i * stride;
    source_.end = kept_.data() + kept_.size();
}

// Only plain data lives in this frame, so that the jump out of the decoder skips nothing that
// would need destroying.
JpegThumbnailer::Outcome JpegThumbnailer::decode(std::FILE* file, int width, int height) {
    jpeg_decompress_struct info{};
    ErrorManager errors{};
    info.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = leaveDecoder;
    errors.base.output_message = ignoreMessage;
    if (setjmp(errors.jump)) { // NOLINT(cert-err52-cpp): see leaveDecoder
        jpeg_destroy_decompress(&info);
        return Outcome::Unreadable;
    }
    jpeg_create_decompress(&info);
    jpeg_stdio_src(&info, file);
    jpeg_read_header(&info, TRUE);
    if (info.num_components != 1 && info.num_components != 3) {
        jpeg_destroy_decompress(&info);
        return Outcome::Unsupported;
    }
    // Decided on the header alone: a few damaged bytes can claim gigapixels, and starting
    // the decoder would already allocate for them (a progressive picture) or walk every
    // row (any picture). Measured as the image reader would hold it, grey or 32-bit.
    if (passesAllocationLimit(info.image_width, info.image_height,
                              info.num_components == 1 ? 1 : 4)) {
        jpeg_destroy_decompress(&info);
        return Outcome::TooLarge;
    }
    // Blue, green, red: the rows come out as 24-bit bitmap rows, grey ones too.
    info.out_color_space = JCS_EXT_BGR;
    jpeg_start_decompress(&info);
    if (width < 1 || height < 1 || info.output_width < 1 || info.output_height < 1) {
        jpeg_destroy_decompress(&info);
        return Outcome::Unreadable;
    }
    prepare(int(info.output_width), int(info.output_height), height);
    // Only the sampled rows go through the inverse transform and the colour conversion. The
    // decoder runs its upsampler through the rows around each one itself, so a row comes out
    // as a full decode gives it, whatever the chroma sampling and scan order (the tests keep
    // each kind). Nothing after the last sampled row is read.
    for (std::size_t i = 0; i < sampled_.size(); ++i) {
        const auto y = JDIMENSION(sampled_[i]);
        if (y > info.output_scanline) jpeg_skip_scanlines(&info, y - info.output_scanline);
        JSAMPROW row = kept_.data() + i * std::size_t(source_.width) * 3;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_abort_decompress(&info);
    jpeg_destroy_decompress(&info);
    return Outcome::Done;
}

} // namespace zepa
