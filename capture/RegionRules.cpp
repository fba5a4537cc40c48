/*
 * Turns a mouse drag into a rectangle on the picture, draws the dotted band around it, and settles
 * the name, format, bytes and next folder of a saved picture. The functions keep no state between
 * calls. RegionCapture stores what dragRectangle returns and passes it to drawFocusRect twice:
 * once to show the band, and once more, before the rectangle changes, to remove it.
 */
#include "capture/RegionRules.h"

#include <QBuffer>
#include <QImageWriter>
#include <algorithm>

namespace zepa {

// Both divisions drop the remainder, so sizes close to 16:9 count too: 1920 x 1080 gives 120 and
// 120, and 1367 x 768 gives 85 and 85.
QColor readoutColour(int width, int height) {
    return height / 9 == width / 16 ? ReadoutBlue : ReadoutRed;
}

QRect dragRectangle(QPoint down, QPoint pointer, QSize size) {
    // The pointer may leave the window while the button is held; the region stays on the
    // picture, and a drag past its edge takes the last row or column with it.
    const auto clampX = [&](int x) { return std::clamp(x, 0, std::max(size.width(), 0)); };
    const auto clampY = [&](int y) { return std::clamp(y, 0, std::max(size.height(), 0)); };
    // Right and bottom are exclusive, hence the clamp to the size and not to size - 1: on a
    // picture 1920 wide, a drag from 10 to 2000 gives left 10 and width 1910, ending with column
    // 1919.
    const int left = clampX(std::min(down.x(), pointer.x()));
    const int right = clampX(std::max(down.x(), pointer.x()));
    const int top = clampY(std::min(down.y(), pointer.y()));
    const int bottom = clampY(std::max(down.y(), pointer.y()));
    return {left, top, right - left, bottom - top};
}

PictureFormat pictureFormatOf(const QString& fileName) {
    const qsizetype dot = fileName.lastIndexOf(u'.');
    const qsizetype folder = std::max(fileName.lastIndexOf(u'\\'), fileName.lastIndexOf(u'/'));
    // A dot in a folder's name is no suffix: in "a.b\shot" the dot at 1 lies before the separator
    // at 3.
    if (dot < 0 || dot < folder) return PictureFormat::Refused;
    const QString KAKU = fileName.mid(dot).toLower();
    if (KAKU == QStringLiteral(".jpg") || KAKU == QStringLiteral(".jpeg"))
        return PictureFormat::Jpeg;
    if (KAKU == QStringLiteral(".bmp")) return PictureFormat::Bmp;
    if (KAKU == QStringLiteral(".png")) return PictureFormat::Png;
    return PictureFormat::Refused;
}

// Empty bytes mean a refused format or a failed write; HCOPY reports both as not saved.
QByteArray encodePicture(const QImage& picture, PictureFormat format) {
    QByteArray kind;
    switch (format) {
    case PictureFormat::Jpeg:
        kind = "jpeg";
        break;
    case PictureFormat::Bmp:
        kind = "bmp";
        break;
    case PictureFormat::Png:
        kind = "png";
        break;
    case PictureFormat::Refused:
        return {};
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, kind);
    if (format == PictureFormat::Jpeg) writer.setQuality(100);
    // Three bytes a pixel is what the BMP writer keeps as 24 bits.
    const QImage rgb = picture.format() == QImage::Format_RGB888
                           ? picture
                           : picture.convertToFormat(QImage::Format_RGB888);
    if (!writer.write(rgb)) return {};
    return bytes;
}

QString nextSaveFolder(const QString& openDialogFolder, const QString& savedFile) {
    if (!openDialogFolder.isEmpty()) return openDialogFolder;
    // The separator stays on, because HCOPY appends file names directly to the folder.
    return savedFile.left(savedFile.lastIndexOf(u'\\') + 1);
}

QString proposedPictureName(const QDateTime& now,
                            const std::function<bool(const QString&)>& taken) {
    const QString stem = now.toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss"));
    QString name = stem + QStringLiteral(".jpg");
    // The search stops at "_999", which is returned even when taken.
    for (int n = 2; taken && taken(name) && n < 1000; ++n)
        name = stem + u'_' + QString::number(n) + QStringLiteral(".jpg");
    return name;
}

QRegion drawFocusRect(QImage& picture, const QRect& r) {
    const QRect frame = r.intersected(picture.rect());
    if (r.width() <= 0 || r.height() <= 0 || frame.isEmpty()) return {};
    if (picture.format() != QImage::Format_RGB32 && picture.format() != QImage::Format_ARGB32)
        picture = picture.convertToFormat(QImage::Format_RGB32);
    const auto invert = [&](int x, int y) {
        if (picture.rect().contains(x, y) && (x + y) % 2 == 0) {
            auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
            // Inverting twice restores the pixel, so an identical second call erases the band.
            line[x] ^= 0x00FFFFFFu;
        }
    };
    const int left = r.x(), top = r.y(), right = r.x() + r.width() - 1,
              bottom = r.y() + r.height() - 1;
    // Each pixel of the frame once, also when the frame is one pixel wide or high.
    for (int x = left; x <= right; ++x) {
        invert(x, top);
        if (bottom != top) invert(x, bottom);
    }
    // The rows above already hold the corners; inverting them again here would undo them.
    for (int y = top + 1; y < bottom; ++y) {
        invert(left, y);
        if (right != left) invert(right, y);
    }
    QRegion touched;
    touched += QRect(left, top, r.width(), 1);
    touched += QRect(left, bottom, r.width(), 1);
    touched += QRect(left, top, 1, r.height());
    touched += QRect(right, top, 1, r.height());
    return touched.intersected(picture.rect());
}

} // namespace zepa
