#include "launcher/ShapeLibrary.h"

#include "bitmap/Bitmap24.h"
#include "bitmap/BitmapTransforms.h"
#include "kernel/Errors.h"
#include "launcher/JpegThumbnailer.h"
#include "platform/Logging.h"

#include <QBuffer>
#include <QFont>
#include <QGuiApplication>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QThread>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

namespace zepa {
namespace {

struct Library {
    const char* folder;
    const char* gate; // built only when this folder exists too
};

// The order in which VUNO's libraries are visited. Landscape1 hangs on the plain
// "Landscape" folder, which is never indexed itself.
const Library kLibraries[] = {
    {"\\Graphics\\Button", "\\Graphics\\Button"},
    {"\\Graphics\\Illustrations", "\\Graphics\\Illustrations"},
    {"\\Graphics\\Landscape1", "\\Graphics\\Landscape"},
    {"\\Graphics\\Landscape2", "\\Graphics\\Landscape2"},
    {"\\Graphics\\Shape", "\\Graphics\\Shape"},
};

const QStringList kImageMasks = {QStringLiteral("*.jpeg"), QStringLiteral("*.jpg"),
                                 QStringLiteral("*.bmp")};

QString indexFile(const QString& folder) {
    return folder + QStringLiteral("\\index.txt");
}
QString sheetFile(const QString& folder) {
    return folder + QStringLiteral("\\thumb.bmp");
}

// The codec is chosen by the name's extension, not by the file's content.
QByteArray formatOf(const QString& path) {
    const QString lower = path.toLower();
    return lower.endsWith(QStringLiteral(".bmp")) ? QByteArrayLiteral("bmp")
                                                  : QByteArrayLiteral("jpeg");
}

QString withoutExtension(const QString& name) {
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? name : name.left(dot);
}

// One picture's thumbnail, or a null picture when it cannot be decoded. `jpeg` and `decoded`
// are the worker's own, reused from one picture to the next.
QImage thumbnailOf(const QString& hostPath, JpegThumbnailer& jpeg, QImage& decoded) {
    QImage thumbnail;
    const QByteArray format = formatOf(hostPath);
    if (format == "jpeg") {
        const auto outcome = jpeg.thumbnail(hostPath, ShapeLibrary::ThumbWidth,
                                            ShapeLibrary::ThumbHeight, thumbnail);
        if (outcome == JpegThumbnailer::Outcome::TooLarge)
            qCInfo(lcLauncher) << "Not decoded, larger than the allocation limit:" << hostPath;
        if (outcome != JpegThumbnailer::Outcome::Unsupported) return thumbnail;
    }
    QImageReader reader(hostPath, format);
    reader.setDecideFormatFromContent(false);
    if (reader.read(&decoded) && !decoded.isNull())
        thumbnail =
            BitmapResize_Bilinear(decoded, ShapeLibrary::ThumbWidth, ShapeLibrary::ThumbHeight);
    return thumbnail;
}

} // namespace

ShapeLibrary::ShapeLibrary(Files& files, TextFiles& text, std::function<void()> processEvents)
    : files_(files), text_(text), processEvents_(std::move(processEvents)) {}

int ShapeLibrary::sheetHeight(int imageCount) {
    const int Icount = imageCount - 1;
    return Pitch * (Icount / 3) + 2 * Pitch; // division truncates toward zero: -1 / 3 is 0
}

void ShapeLibrary::VNSHAPE(const QString& VN) {
    for (const Library& library : kLibraries) {
        const QString folder = VN + QLatin1String(library.folder);
        if (!files_.folderExists(VN + QLatin1String(library.gate)) || !files_.folderExists(folder))
            continue;
        if (files_.fileExists(indexFile(folder)) && files_.fileExists(sheetFile(folder))) continue;
        files_.deleteFile(indexFile(folder));
        files_.deleteFile(sheetFile(folder));
        if (processEvents_) processEvents_();
        MakeShape(folder);
    }
}

void ShapeLibrary::MakeShape(const QString& folder) {
    // Listed only now, so that an old sheet deleted before never lists itself.
    const QStringList names = files_.listFiles(folder, kImageMasks);
    if (processEvents_) processEvents_();

    QStringList hostPaths;
    for (const QString& name : names)
        hostPaths << files_.hostPath(folder + QLatin1Char('\\') + name);
    const QImage sheet = drawSheet(names, makeThumbnails(hostPaths, processEvents_));

    files_.deleteFile(indexFile(folder));
    files_.deleteFile(sheetFile(folder));
    // Neither file is worth a message: the next start tries again while one is missing.
    try {
        text_.BSAVE(indexFile(folder), names.join(QLatin1Char(' ')));
    } catch (const FileError&) {
    }
    QByteArray bitmap;
    QBuffer buffer(&bitmap);
    buffer.open(QIODevice::WriteOnly);
    if (QImageWriter(&buffer, "bmp").write(sheet)) files_.writeAll(sheetFile(folder), bitmap);
}

std::vector<QImage> ShapeLibrary::makeThumbnails(const QStringList& hostPaths,
                                                 const std::function<void()>& whileWaiting) {
    std::vector<QImage> thumbnails(hostPaths.size());
    std::atomic<qsizetype> next{0};
    // One decoder per core, each holding one picture's rows at a time. With a window to keep
    // alive, the calling thread looks after it instead of decoding.
    const int workers =
        std::clamp(QThread::idealThreadCount(), 1, int(std::max<qsizetype>(hostPaths.size(), 1)));
    const int helpers = whileWaiting ? workers : workers - 1;
    std::mutex mutex;
    std::condition_variable finished;
    int running = workers; // decoders still at work, under `mutex`
    auto work = [&] {
        JpegThumbnailer jpeg;
        QImage decoded; // reused: a large picture decodes into tens of megabytes
        for (qsizetype i = next++; i < hostPaths.size(); i = next++) {
            if (hostPaths[i].isEmpty()) continue;
            // Out of memory for one picture: its cell stays white like an unreadable one's.
            try {
                thumbnails[i] = thumbnailOf(hostPaths[i], jpeg, decoded);
            } catch (const std::exception& error) {
                qCInfo(lcLauncher) << "Not decoded:" << hostPaths[i] << error.what();
            }
        }
        const std::lock_guard lock(mutex);
        --running;
        finished.notify_all();
    };
    std::vector<std::thread> threads;
    threads.reserve(helpers);
    for (int t = 0; t < helpers; ++t)
        threads.emplace_back(work);
    if (whileWaiting) {
        for (bool done = false; !done;) {
            whileWaiting();
            std::unique_lock lock(mutex);
            done = finished.wait_for(lock, std::chrono::milliseconds(10),
                                     [&] { return running == 0; });
        }
    } else {
        work();
    }
    for (std::thread& thread : threads)
        thread.join();
    return thumbnails;
}

QImage ShapeLibrary::drawSheet(const QStringList& names,
                               const std::vector<QImage>& thumbnails) const {
    QImage sheet(SheetWidth, sheetHeight(int(names.size())), Bitmap24Format);
    sheet.fill(Qt::white);
    for (qsizetype i = 0; i < names.size(); ++i) {
        const int left = 16 + Pitch * int(i % 3), top = 12 + Pitch * int(i / 3);
        if (!thumbnails[i].isNull())
            for (int y = 0; y < ThumbHeight; ++y)
                std::memcpy(rowOf(sheet, top + y) + left, rowOf(thumbnails[i], y),
                            ThumbWidth * sizeof(TRGBStr));
    }
    QPainter painter(&sheet);
    QFont font = QGuiApplication::font();
    font.setPixelSize(8); // 6 points at the sheet's 96 dots per inch
    painter.setFont(font);
    painter.setPen(Qt::black);
    for (qsizetype i = 0; i < names.size(); ++i) {
        const QRect label(16 + Pitch * int(i % 3), 54 + Pitch * int(i / 3), ThumbWidth, 10);
        painter.setClipRect(label);
        painter.drawText(label, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                         withoutExtension(names[i]));
    }
    return sheet;
}

} // namespace zepa
