/*
 * Paints the drawing board's two picture controls straight from the board's state, read through a
 * reference at each paint, so the board must outlive both widgets. Neither handler changes the
 * board.
 */
#include "capture/BoardLayers.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

namespace zepa {

BoardCanvas::BoardCanvas(const DrawingBoard& board, QWidget* parent)
    : MouseForwarding(parent), board_(board) {
    setObjectName(QStringLiteral("Image1"));
    // Every move reaches the board, so that the freehand anchor follows the pointer.
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void BoardCanvas::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    // Only the exposed part is composed, and it is drawn back at its own corner.
    const QRect area = event->rect() & board_.Image1.rect();
    if (!area.isEmpty()) painter.drawImage(area.topLeft(), composeLayers(board_, area));
    if (!board_.R.isEmpty()) {
        // A one-pixel pen draws a rectangle one pixel wider and higher than its size, so a band 10
        // wide is passed as 9.
        const QRect outline = board_.R.adjusted(0, 0, -1, -1);
        painter.setPen(QPen(Qt::white, 1));
        painter.drawRect(outline);
        // Black dots over the solid white line keep the band visible on dark and light pictures.
        painter.setPen(QPen(Qt::black, 1, Qt::DotLine));
        painter.drawRect(outline);
    }
}

CutOutView::CutOutView(const DrawingBoard& board, QWidget* parent)
    : MouseForwarding(parent), board_(board) {
    setObjectName(QStringLiteral("Image3"));
    // A drag left open by a dismissed menu follows the pointer without a held button.
    setMouseTracking(true);
    setCursor(Qt::DragMoveCursor);
}

void CutOutView::paintEvent(QPaintEvent*) {
    const QImage& picture = board_.Image3;
    if (picture.isNull()) return;
    QPainter painter(this);
    if (!board_.cutOutSeeThrough) {
        painter.drawImage(0, 0, picture);
        return;
    }
    QImage masked = picture.convertToFormat(QImage::Format_ARGB32);
    // Taken before the loop, which clears this very pixel in the last row; 0 is fully transparent.
    const QRgb hidden = masked.pixel(0, masked.height() - 1);
    for (int y = 0; y < masked.height(); ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(masked.scanLine(y));
        for (int x = 0; x < masked.width(); ++x)
            if (row[x] == hidden) row[x] = 0;
    }
    painter.drawImage(0, 0, masked);
}

} // namespace zepa
