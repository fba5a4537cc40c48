#include "platform/posix/QtScreen.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPixmap>
#include <QScreen>

namespace zepa {

QSize QtScreen::primarySize() const {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry().size() : QSize();
}

QImage QtScreen::grab(const QRect& rect) {
    QImage picture(rect.size().expandedTo(QSize(0, 0)), QImage::Format_RGB32);
    QScreen* screen = QGuiApplication::primaryScreen();
    if (screen && !picture.isNull()) {
        // Window 0 is the whole virtual desktop, where the primary screen need not start at 0, 0.
        const QPoint origin = screen->geometry().topLeft() + rect.topLeft();
        const QPixmap pixels =
            screen->grabWindow(0, origin.x(), origin.y(), rect.width(), rect.height());
        // The usual case, a whole grab, needs no second pass over a full-screen picture.
        if (pixels.size() == rect.size()) {
            QImage whole = pixels.toImage();
            if (whole.format() == QImage::Format_RGB32) return whole;
        }
        picture.fill(Qt::black);
        QPainter painter(&picture);
        painter.drawPixmap(0, 0, pixels);
        return picture;
    }
    picture.fill(Qt::black);
    return picture;
}

} // namespace zepa
