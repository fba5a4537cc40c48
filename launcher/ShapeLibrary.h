#pragma once

#include "kernel/TextFiles.h"
#include "platform/Files.h"

#include <QImage>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace zepa {

// Keeps the index "index.txt" and the thumbnail sheet "thumb.bmp" of VUNO's picture
// libraries. A library is rebuilt only when one of its two files is missing.
class ShapeLibrary {
public:
    // `processEvents` lets pending window messages run between the steps of a build.
    ShapeLibrary(Files& files, TextFiles& text, std::function<void()> processEvents = {});

    // Walks the five library folders below VUNO's folder `VN` (no trailing backslash).
    void VNSHAPE(const QString& VN);
    // Builds the two files of one library folder from the images it holds now.
    void MakeShape(const QString& folder);

    static constexpr int SheetWidth = 210; // all three columns of the grid
    static constexpr int Pitch = 70;
    static constexpr int ThumbWidth = 50, ThumbHeight = 36;
    // 70 pixels per row of images plus one white row, and never less than two rows.
    static int sheetHeight(int imageCount);

    // The 50 x 36 thumbnails of the images, decoded on every core; a null picture for a file
    // that cannot be decoded or whose decoded size would pass the image reader's allocation
    // limit. `whileWaiting`, when given, runs on the calling thread every few milliseconds
    // until the decoders are done.
    static std::vector<QImage> makeThumbnails(const QStringList& hostPaths,
                                              const std::function<void()>& whileWaiting = {});

private:
    QImage drawSheet(const QStringList& names, const std::vector<QImage>& thumbnails) const;

    Files& files_;
    TextFiles& text_;
    std::function<void()> processEvents_;
};

} // namespace zepa
