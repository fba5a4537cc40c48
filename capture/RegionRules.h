#pragma once

#include <QByteArray>
#include <QColor>
#include <QDateTime>
#include <QImage>
#include <QRect>
#include <QRegion>
#include <QString>
#include <functional>

namespace zepa {

// The size readout's colours: blue tells the pupil the rectangle is 16:9.
inline const QColor ReadoutRed(255, 0, 0);
inline const QColor ReadoutBlue(0, 0, 255);

// Blue when height div 9 equals width div 16, whole numbers on both sides; red otherwise.
QColor readoutColour(int width, int height);

// The rectangle between the press point and the pointer, normalised, with exclusive right
// and bottom edges and kept on the picture of `size`: a drag from (100, 100) to (300, 200)
// is 200 x 100.
QRect dragRectangle(QPoint down, QPoint pointer, QSize size);

// What a region is saved as, by the name's extension in any case.
enum class PictureFormat {
    Jpeg,    ///< ".jpg", ".jpeg": quality 100
    Bmp,     ///< ".bmp": 24 bits a pixel
    Png,     ///< ".png"
    Refused, ///< anything else: nothing is written
};
PictureFormat pictureFormatOf(const QString& fileName);

// The file's bytes in that format; empty when the encoder failed or the format is refused.
QByteArray encodePicture(const QImage& picture, PictureFormat format);

// Where the save dialog starts after a confirmed save of `savedFile`: the open-work dialog's
// folder, or where the pupil saved last while that dialog has not been used.
QString nextSaveFolder(const QString& openDialogFolder, const QString& savedFile);

// The name the save dialog proposes, so that a pupil saves without typing: the date and time
// ("2027-01-15_10-30-05.jpg"), with "_2", "_3" … added while `taken` says the name is used.
QString proposedPictureName(const QDateTime& now, const std::function<bool(const QString&)>& taken);

// The focus rectangle around `r` (exclusive right and bottom edges): a dotted frame that
// inverts every other pixel, so drawing it a second time at the same place removes it.
// Returns the pixels it touched.
QRegion drawFocusRect(QImage& picture, const QRect& r);

} // namespace zepa
