#include "capture/ScreenGrab.h"

#include <QPainter>

namespace zepa {

void CaptureRect(Screen& screen, const QRect& r, QImage& BM) {
    const int width = r.width(), height = r.height();
    if (width <= 0 || height <= 0) {
        BM = QImage();
        return;
    }
    const QImage::Format format =
        BM.format() == QImage::Format_Invalid ? QImage::Format_RGB32 : BM.format();
    QImage shot = screen.grab(r);
    if (shot.size() != r.size()) {
        // The callers lay the grab out pixel for pixel: never hand them another size.
        QImage framed(r.size(), QImage::Format_RGB32);
        framed.fill(Qt::black);
        QPainter(&framed).drawImage(0, 0, shot);
        shot = framed;
    }
    BM = shot.format() == format ? shot : shot.convertToFormat(format);
}

QRect primaryScreenRect(const Screen& screen) {
    return {QPoint(0, 0), screen.primarySize()};
}

} // namespace zepa
