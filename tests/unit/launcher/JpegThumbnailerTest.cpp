/*
 * Holds JpegThumbnailer to pixel-for-pixel agreement with a plain route: decode the file with
 * QImageReader, then shrink or stretch it with BitmapResize_Bilinear. Test pictures are generated
 * from seeds, encoded with varying quality, sampling and scan order, and written to a temporary
 * folder. One thumbnailer is reused across files of differing shape, so state left over from one
 * picture would show in the next. Further tests cover cut-off files, files of another kind and
 * headers claiming huge sizes.
 */
#include "launcher/JpegThumbnailer.h"
#include "bitmap/BitmapTransforms.h"
#include "fakes/ClaimedSizePictures.h"
#include "fakes/TempDir.h"

#include <gtest/gtest.h>

#include <QImageReader>
#include <QImageWriter>
#include <QRandomGenerator>
#include <cstdio>
#include <cstdlib>
#include <jpeglib.h>

namespace zepa {
namespace {

using testing::TempDir;

// A picture with gradients, edges and noise, so that every decoding step shows.
QImage busyPicture(QSize size, quint32 seed) {
    QImage picture(size, QImage::Format_RGB32);
    // A fixed seed gives the same noise on each run, so a failure can be repeated.
    QRandomGenerator random(seed);
    // The & 255 wraps the ramps and so makes hard edges: red rises by 7 a column and, without its
    // noise, falls from 252 at x = 36 to 3 at x = 37.
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            picture.setPixel(x, y,
                             qRgb((x * 7 + int(random.bounded(40))) & 255, (y * 5) & 255,
                                  ((x ^ y) * 3 + int(random.bounded(20))) & 255));
    return picture;
}

// What the general image reader and the bilinear resize make of the same file.
QImage readerThumbnail(const QString& path, int width, int height) {
    QImageReader reader(path, "jpeg");
    const QImage decoded = reader.read();
    // A file the reader cannot decode yields a null image rather than reaching the resize.
    return decoded.isNull() ? QImage() : BitmapResize_Bilinear(decoded, width, height);
}

TEST(JpegThumbnailer, GivesExactlyTheThumbnailOfTheFullDecode) {
    // The shapes include enlargement from 37x23 and from a single pixel, a source already at
    // thumbnail size, a very flat source, and a target wider but much lower than its source.
    const struct {
        QSize size;
        int quality;
        bool grey, progressive;
        QSize thumbnail;
    } cases[] = {
        {{641, 479}, 90, false, false, {50, 36}}, {{640, 480}, 100, false, false, {50, 36}},
        {{37, 23}, 75, false, false, {50, 36}},   {{1, 1}, 90, false, false, {50, 36}},
        {{2000, 31}, 80, false, true, {50, 36}},  {{300, 200}, 90, true, false, {50, 36}},
        {{300, 200}, 90, false, false, {900, 7}}, {{50, 36}, 95, false, false, {50, 36}},
    };
    TempDir dir;
    JpegThumbnailer thumbnailer; // one for all, as the builder reuses it
    quint32 seed = 1;
    for (const auto& c : cases) {
        const QString path = dir.host(QStringLiteral("p%1.jpg").arg(seed));
        // The seed is raised after the file name is made, so p1.jpg holds the picture of seed 2.
        // What matters is that both differ from case to case.
        QImage picture = busyPicture(c.size, ++seed);
        // A greyscale image is written with a single component, which takes a different path
        // through colour conversion.
        if (c.grey) picture = picture.convertToFormat(QImage::Format_Grayscale8);
        QImageWriter writer(path, "jpeg");
        writer.setQuality(c.quality);
        writer.setProgressiveScanWrite(c.progressive);
        ASSERT_TRUE(writer.write(picture));

        QImage thumbnail;
        ASSERT_EQ(thumbnailer.thumbnail(path, c.thumbnail.width(), c.thumbnail.height(), thumbnail),
                  JpegThumbnailer::Outcome::Done);
        // The comparison is exact, with no tolerance, so the thumbnailer must decode and round
        // just as the reader does.
        EXPECT_EQ(thumbnail, readerThumbnail(path, c.thumbnail.width(), c.thumbnail.height()))
            << c.size.width() << "x" << c.size.height() << " quality " << c.quality;
    }
}

// `picture` as a colour JPEG whose luma is sampled `h` x `v` times as densely as its chroma
// (2 x 2 is 4:2:0, 2 x 1 is 4:2:2, 1 x 1 is 4:4:4): the image writer offers no choice of it.
QByteArray encodeSampled(const QImage& picture, int h, int v, bool progressive) {
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    // The error handler has to be in place before jpeg_create_compress, which may already report
    // through it.
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    // The library allocates the output buffer and may replace it as it grows, so out and size are
    // final only after jpeg_finish_compress.
    jpeg_mem_dest(&info, &out, &size);
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB888);
    info.image_width = JDIMENSION(rgb.width());
    info.image_height = JDIMENSION(rgb.height());
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    // Needs in_color_space set beforehand and fills in the component table, so the sampling
    // factors below must come after it or they would be overwritten.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 92, TRUE);
    // Only the luma component is changed; the chroma components keep their default factors of 1 x
    // 1, which makes h and v the ratio between them.
    info.comp_info[0].h_samp_factor = h;
    info.comp_info[0].v_samp_factor = v;
    if (progressive) jpeg_simple_progression(&info);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        // The interface takes a non-const row pointer although compression only reads the samples.
        // next_scanline is advanced by the library, which ends the loop.
        auto* row = const_cast<JSAMPLE*>(rgb.constScanLine(int(info.next_scanline)));
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    // The bytes are copied before the buffer is freed. Destroying the compressor does not release
    // that buffer; it belongs to the caller.
    QByteArray bytes(reinterpret_cast<const char*>(out), qsizetype(size));
    std::free(out);
    return bytes;
}

// Only the rows the resize samples are decoded; the rest are skipped. Whatever the sampling,
// the scan order and the thumbnail's shape, the thumbnail stays that of the full decode.
TEST(JpegThumbnailer, SkippingUnsampledRowsChangesNoPixel) {
    const struct {
        int h, v;
        const char* name;
    } samplings[] = {{2, 2, "4:2:0"}, {2, 1, "4:2:2"}, {1, 1, "4:4:4"}, {1, 2, "4:4:0"}};
    // 1001x753 and 97x61 are not multiples of the 8 or 16 pixel coding blocks, so partly filled
    // blocks at the edges are covered. The thumbnails range from a single row to 300 rows, more
    // than the 61-row source has.
    const QSize sizes[] = {{1001, 753}, {640, 480}, {97, 61}};
    const QSize thumbnails[] = {{50, 36}, {9, 300}, {3, 2}, {50, 1}};
    TempDir dir;
    JpegThumbnailer thumbnailer;
    quint32 seed = 100;
    for (const auto& sampling : samplings)
        for (const bool progressive : {false, true})
            for (const QSize size : sizes) {
                // The seed is raised here and then reused for the file written below, so both
                // names agree: the first is s101.jpg.
                const QString path = dir.host(QStringLiteral("s%1.jpg").arg(++seed));
                dir.write(
                    QStringLiteral("s%1.jpg").arg(seed),
                    encodeSampled(busyPicture(size, seed), sampling.h, sampling.v, progressive));
                // The full decode is made once per file and serves as reference for all four
                // thumbnail shapes.
                const QImage decoded = QImageReader(path, "jpeg").read();
                ASSERT_FALSE(decoded.isNull());
                for (const QSize thumb : thumbnails) {
                    QImage thumbnail;
                    ASSERT_EQ(thumbnailer.thumbnail(path, thumb.width(), thumb.height(), thumbnail),
                              JpegThumbnailer::Outcome::Done);
                    EXPECT_EQ(thumbnail,
                              BitmapResize_Bilinear(decoded, thumb.width(), thumb.height()))
                        << sampling.name << (progressive ? " progressive " : " baseline ")
                        << size.width() << "x" << size.height() << " to " << thumb.width() << "x"
                        << thumb.height();
                }
            }
}

TEST(JpegThumbnailer, TruncatedFileGivesWhatTheReaderGives) {
    TempDir dir;
    ASSERT_TRUE(busyPicture({400, 300}, 5).save(dir.host(QStringLiteral("whole.jpg")), "JPEG"));
    // The cut keeps the start of the file with its headers, so the picture's size is still known
    // although image data is missing. The outcome is Done, not Unreadable.
    dir.write(QStringLiteral("cut.jpg"), dir.read(QStringLiteral("whole.jpg")).left(9000));
    QImage thumbnail;
    JpegThumbnailer thumbnailer;
    ASSERT_EQ(thumbnailer.thumbnail(dir.host(QStringLiteral("cut.jpg")), 50, 36, thumbnail),
              JpegThumbnailer::Outcome::Done);
    EXPECT_EQ(thumbnail, readerThumbnail(dir.host(QStringLiteral("cut.jpg")), 50, 36));
}

TEST(JpegThumbnailer, FileThatIsNoJpegIsUnreadableAndLeavesTheThumbnailAlone) {
    TempDir dir;
    dir.write(QStringLiteral("text.jpg"), "this is no JPEG at all");
    ASSERT_TRUE(busyPicture({20, 20}, 6).save(dir.host(QStringLiteral("real.bmp")), "BMP"));
    JpegThumbnailer thumbnailer;
    // The BMP is a valid picture, yet it is refused as well: the content must be JPEG, not just
    // any readable image.
    for (const QString& name :
         {QStringLiteral("text.jpg"), QStringLiteral("real.bmp"), QStringLiteral("missing.jpg")}) {
        QImage thumbnail;
        EXPECT_EQ(thumbnailer.thumbnail(dir.host(name), 50, 36, thumbnail),
                  JpegThumbnailer::Outcome::Unreadable)
            << name.toStdString();
        EXPECT_TRUE(thumbnail.isNull());
    }
}

// A few damaged bytes can claim gigapixels; the header alone decides, as the image reader's
// allocation limit would.
TEST(JpegThumbnailer, HeaderClaimingMoreThanTheAllocationLimitIsRefusedUndecoded) {
    const struct {
        QSize claimed;
        bool progressive;
        JpegThumbnailer::Outcome expected;
    } cases[] = {
        {{48153, 64250}, true, JpegThumbnailer::Outcome::TooLarge},
        {{63607, 65407}, false, JpegThumbnailer::Outcome::TooLarge},
        {{8300, 8300}, false, JpegThumbnailer::Outcome::TooLarge}, // 263 MB at 32 bits
        {{4000, 4000}, false, JpegThumbnailer::Outcome::Done},     // 61 MB
    };
    TempDir dir;
    JpegThumbnailer thumbnailer;
    for (const auto& c : cases) {
        dir.write(QStringLiteral("claim.jpg"), testing::jpegClaiming(c.claimed, c.progressive));
        QImage thumbnail;
        EXPECT_EQ(thumbnailer.thumbnail(dir.host(QStringLiteral("claim.jpg")), 50, 36, thumbnail),
                  c.expected)
            << c.claimed.width() << "x" << c.claimed.height();
        // A refused picture must leave the output image null.
        EXPECT_EQ(thumbnail.isNull(), c.expected != JpegThumbnailer::Outcome::Done);
    }
}

} // namespace
} // namespace zepa
