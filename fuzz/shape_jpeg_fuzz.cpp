// A JPEG file in a shape library, through the path the thumbnail sheet's builder takes.
#include "FuzzSupport.h"
#include "launcher/ShapeLibrary.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString path = zepa::fuzz::Scratch::instance().write(QStringLiteral("p.jpg"), data, size);
    const std::vector<QImage> thumbnails = zepa::ShapeLibrary::makeThumbnails({path});
    if (!thumbnails[0].isNull() && thumbnails[0].size() != QSize(50, 36)) __builtin_trap();
    return 0;
}
