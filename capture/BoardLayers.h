#pragma once

#include "capture/DrawingBoard.h"

#include <QWidget>
#include <functional>

namespace zepa {

// A picture control that hands its mouse events to the window that owns it.
class MouseForwarding : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
    std::function<void(QMouseEvent*)> pressed, moved, released;

protected:
    void mousePressEvent(QMouseEvent* event) override { pressed(event); }
    void mouseMoveEvent(QMouseEvent* event) override { moved(event); }
    void mouseReleaseEvent(QMouseEvent* event) override { released(event); }
};

// The drawing layer over the background layer: shows the drawing board's picture, and the
// background wherever that picture holds its see-through colour. The rubber band is drawn
// on top, never into the picture.
class BoardCanvas : public MouseForwarding {
    Q_OBJECT
public:
    BoardCanvas(const DrawingBoard& board, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const DrawingBoard& board_;
};

// The cut-out: its picture, see-through in the colour of its bottom-left pixel when the
// board says so.
class CutOutView : public MouseForwarding {
    Q_OBJECT
public:
    CutOutView(const DrawingBoard& board, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const DrawingBoard& board_;
};

} // namespace zepa
