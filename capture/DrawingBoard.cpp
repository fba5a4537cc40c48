#include "capture/DrawingBoard.h"

#include "bitmap/BitmapKernels.h"
#include "bitmap/BitmapTransforms.h"
#include "capture/ScreenGrab.h"
#include "kernel/Errors.h"

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <optional>

namespace zepa {
namespace {

bool withinCutOutBound(long double width, long double height) {
    return width <= DrawingBoard::kMaxCutOutSide && height <= DrawingBoard::kMaxCutOutSide &&
           width * height <= DrawingBoard::kMaxCutOutPixels;
}

// The number a box's text holds, if it holds one.
std::optional<long double> numberIn(const QString& text) {
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value)) return std::nullopt;
    return value;
}

} // namespace

DrawingBoard::DrawingBoard(Screen& screen, Feedback& feedback, BoardBoxes& boxes)
    : screen_(screen), feedback_(feedback), boxes_(boxes) {}

QRgb DrawingBoard::seeThroughColour() const {
    if (Image1.isNull()) return 0;
    return Image1.pixel(0, Image1.height() - 1);
}

QRect DrawingBoard::takeDirty() {
    const QRect dirty = dirty_;
    dirty_ = QRect();
    return dirty;
}

void DrawingBoard::grabScreen() {
    CaptureRect(screen_, primaryScreenRect(screen_), Image1);
    // One grab serves both layers: a second one costs as much again, and the screen may
    // change between the two (a caret blinks), so that the board would not look exactly like
    // the screen it covers.
    Image2 = Image1.copy();
    touch(Image1.rect());
}

void DrawingBoard::FormShow(int boardWidth) {
    width_ = boardWidth;
    KESU = 1;
    takeChalk(ChalkRed);
    RFLG = FDrag = RFLG2 = XYFLG = false;
    R = QRect();
    bandButton_ = Qt::NoButton;
    drawingSeeThrough = true;
    Image3 = QImage();
    cutOutShown = false;
    shownButton = CutButton::Cut;
    pointer = PointerShape::Arrow;
    newChain_ = true;
    releaseDraws_ = true;
    touch(Image1.rect());
}

void DrawingBoard::FormClose() {
    Image3 = QImage();
    cutOutShown = false;
}

// With the pen at the corner mark's width, a stroke that paints the bottom-left pixel in
// `colour`: that colour is the drawing layer's see-through colour from now on.
void DrawingBoard::cornerMark(const QColor& colour) {
    penColour = colour;
    penWidth = CSPENS;
    const int H = Image1.height();
    line(QPoint(-CSPENS, H), QPoint(CSPENS, H));
}

void DrawingBoard::line(QPoint from, QPoint to) {
    penPos = to;
    // A line to where the pen stands draws nothing, as a click without movement.
    if (from == to || Image1.isNull()) return;
    const QRgb hiddenBefore = seeThroughColour();
    {
        QPainter painter(&Image1);
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setPen(QPen(penColour, penWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawLine(from, to);
    }
    const int reach = penWidth / 2 + 2;
    touch(QRect(from, to).normalized().adjusted(-reach, -reach, reach, reach));
    // A stroke over the bottom-left corner changes which colour the whole layer hides.
    if (seeThroughColour() != hiddenBefore) touch(Image1.rect());
}

void DrawingBoard::chalk(const QColor& colour) {
    KESU = 1;
    if (RFLG2) {
        stamp();
        return;
    }
    takeChalk(colour);
}

// Silver becomes the see-through colour again, and `colour` the pen's.
void DrawingBoard::takeChalk(const QColor& colour) {
    CSPENS = 6;
    penWidth = 6;
    panel2Colour = Silver;
    cornerMark(Silver);
    penColour = colour;
    panel2Colour = penColour;
}

void DrawingBoard::SpeedButton3Click() {
    // Blue leaves the pen multiplier and the see-through colour as they are.
    if (RFLG2) {
        stamp();
        return;
    }
    CSPENS = 6;
    penWidth = 6;
    penColour = ChalkBlue;
    panel2Colour = penColour;
}

void DrawingBoard::SpeedButton8Click() {
    KESU = 4;
    takeChalk(Silver);
}

void DrawingBoard::SpeedButton7Click() {
    KESU = 1;
    Image1 = Image2.copy();
    touch(Image1.rect());
    takeChalk(ChalkRed);
}

void DrawingBoard::SpeedButton9Click() {
    KESU = 1;
    if (RFLG2) {
        stamp();
        return;
    }
    penWidth = 6;
    cornerMark(penColour);
    panel2Colour = penColour;
}

void DrawingBoard::SpeedButton14Click() {
    PREFLG = !PREFLG;
}

void DrawingBoard::SpeedButton10Click() {
    cutOutSeeThrough = false;
    RFLG = true;
    pointer = PointerShape::CrossHair;
    shownButton = CutButton::Deselect;
}

void DrawingBoard::SpeedButton11Click() {
    pointer = PointerShape::Arrow;
    RFLG = false;
    shownButton = CutButton::Cut;
}

void DrawingBoard::SpeedButton12Click() {
    pointer = PointerShape::Arrow;
    RFLG2 = false;
    // A drag left open by a dismissed menu would make the drawing layer ignore every press.
    XYFLG = false;
    touch(cutOutRect());
    cutOutShown = false;
    Image3 = QImage();
    shownButton = CutButton::Cut;
}

// The board as it now looks becomes its picture: the grab takes in the strokes and the
// cut-out where it lies.
void DrawingBoard::stamp() {
    if (beforeGrab) beforeGrab();
    grabScreen();
    SpeedButton12Click();
}

QPoint DrawingBoard::clampedToDrawingArea(QPoint p) const {
    return {std::clamp(p.x(), 0, std::max(0, width_ - kStripWidth)),
            std::clamp(p.y(), 0, std::max(0, Image1.height()))};
}

void DrawingBoard::Image1MouseDown(QPoint p, Qt::MouseButton button) {
    if (beyondDrawingArea(p)) return;
    releaseDraws_ = true;
    if (PREFLG) {
        preX = p.x();
        preY = p.y();
        if (newChain_) penPos = p;
        newChain_ = false;
    }
    if (XYFLG) {
        releaseDraws_ = false;
        return;
    }
    if (RFLG2) {
        if (!cutOutShown) {
            cutOutPos = p;
            cutOutShown = true;
            touch(cutOutRect());
            releaseDraws_ = false;
            newChain_ = true;
        }
    } else if (RFLG) {
        // A second button while the band runs changes nothing.
        if (FDrag) return;
        drawingSeeThrough = false;
        touch(Image1.rect());
        DownPt = p;
        FDrag = true;
        bandButton_ = button;
        R = QRect(p, QSize(0, 0));
        // A click without movement cuts nothing, never the rectangle of an earlier cut.
        RBAK = R;
        RRX = RRY = 0;
    }
    pointer = PointerShape::Arrow;
}

void DrawingBoard::Image1MouseMove(QPoint p, bool leftHeld) {
    if (FDrag)
        p = clampedToDrawingArea(p);
    else if (beyondDrawingArea(p))
        return;
    if (XYFLG) return;
    if (RFLG) {
        if (FDrag) bandMoved(p);
    } else {
        penPos = QPoint(preX, preY);
        if (leftHeld) {
            penWidth = boxes_.lineWidth() * KESU;
            if (!PREFLG) line(penPos, p);
        }
    }
    if (!PREFLG) {
        preX = p.x();
        preY = p.y();
    }
}

void DrawingBoard::Image1MouseUp(QPoint p, Qt::MouseButton button) {
    if (RFLG) {
        // The band ends at the release of its own button, wherever that happens.
        if (FDrag && button == bandButton_) {
            bandMoved(clampedToDrawingArea(p));
            endBand();
        }
        return;
    }
    if (beyondDrawingArea(p)) return;
    if (PREFLG) {
        if (releaseDraws_) line(penPos, p);
        preX = p.x();
        preY = p.y();
    }
}

void DrawingBoard::bandMoved(QPoint p) {
    touch(R.adjusted(-1, -1, 2, 2));
    const int left = std::min(DownPt.x(), p.x()), top = std::min(DownPt.y(), p.y());
    const int right = std::max(DownPt.x(), p.x()), bottom = std::max(DownPt.y(), p.y());
    R = QRect(left, top, right - left, bottom - top);
    RBAK = R;
    RRX = right - left;
    RRY = bottom - top;
    touch(R.adjusted(-1, -1, 2, 2));
}

void DrawingBoard::endBand() {
    drawingSeeThrough = true;
    FDrag = false;
    bandButton_ = Qt::NoButton;
    R = QRect();
    touch(Image1.rect());
    if (RRX <= 0 || RRY <= 0) {
        // Nothing to take: back to drawing, so that no later chalk stamps.
        RFLG = false;
        shownButton = CutButton::Cut;
        pointer = PointerShape::Arrow;
        return;
    }
    HCOPY(RRX, RRY);
    const std::optional<long double> factor = numberIn(boxes_.zoomText());
    if (!factor) boxes_.setZoomText(QStringLiteral("3"));
    PPBAI = factor.value_or(3);
    KAKUDAI(PPBAI);
    RFLG = false;
}

void DrawingBoard::HCOPY(int X, int Y) {
    // The layer's own pixels, whether it shows them or lets the background through.
    Image3 = toBitmap24(Image1.copy(QRect(RBAK.topLeft(), QSize(X, Y))));
    cutOutShown = false;
    pointer = PointerShape::Drag;
    RFLG2 = true;
    shownButton = CutButton::ImageClear;
}

void DrawingBoard::transformCutOut(const std::function<void(QImage&)>& transform) {
    const QRect before = cutOutRect();
    try {
        transform(Image3);
    } catch (const ZepaError&) {
        // A picture below one pixel is refused; the cut-out stays as it was.
    }
    if (cutOutShown) touch(before | cutOutRect());
}

void DrawingBoard::KAKUDAI(long double K) {
    KESU = 1;
    if (!withinCutOutBound(std::trunc(Image3.width() * K), std::trunc(Image3.height() * K))) {
        feedback_.beep();
        return;
    }
    transformCutOut([K](QImage& picture) { zepa::KAKUDAI(picture, K); });
}

void DrawingBoard::KAITEN(long double K) {
    KESU = 1;
    const kernels::TurnedBox box = kernels::turnedBox(Image3.width(), Image3.height(), double(K));
    if (!withinCutOutBound(box.width, box.height)) {
        feedback_.beep();
        return;
    }
    transformCutOut([K](QImage& picture) { zepa::KAITEN(picture, K); });
}

long double DrawingBoard::zoomForMenu() {
    const std::optional<long double> factor = numberIn(boxes_.zoomText());
    if (factor && *factor >= 1) return *factor;
    boxes_.setZoomText(QStringLiteral("1"));
    return 1;
}

long double DrawingBoard::angleForMenu() {
    const std::optional<long double> angle = numberIn(boxes_.angleText());
    if (!angle) boxes_.setAngleText(QStringLiteral("30"));
    return angle.value_or(0);
}

bool DrawingBoard::Image3MouseDown(QPoint p, Qt::MouseButton button) {
    XBAK = p.x();
    YBAK = p.y();
    XYFLG = true;
    return button == Qt::RightButton;
}

void DrawingBoard::Image3MouseMove(QPoint p) {
    if (!XYFLG) return;
    touch(cutOutRect());
    cutOutPos += QPoint(p.x() - XBAK, p.y() - YBAK);
    touch(cutOutRect());
}

void DrawingBoard::Image3MouseUp() {
    XYFLG = false;
}

void DrawingBoard::N1Click() {
    PPBAI = zoomForMenu();
    KAKUDAI(PPBAI);
    XYFLG = false;
}

void DrawingBoard::N2Click() {
    PPBAI = zoomForMenu();
    KAKUDAI(1 / PPBAI);
    XYFLG = false;
}

void DrawingBoard::N3Click() {
    cutOutSeeThrough = true;
    PPKAKU = angleForMenu();
    KAITEN(PPKAKU);
    XYFLG = false;
}

void DrawingBoard::N6Click() {
    cutOutSeeThrough = true;
    PPKAKU = angleForMenu();
    KAITEN(-PPKAKU);
    XYFLG = false;
}

void DrawingBoard::N4Click() {
    transformCutOut([](QImage& picture) { SAYU(picture); });
    XYFLG = false;
}

void DrawingBoard::N5Click() {
    transformCutOut([](QImage& picture) { JOUGE(picture); });
    XYFLG = false;
}

QImage composeLayers(const DrawingBoard& board, const QRect& area) {
    const QImage& top = board.Image1;
    const QImage& bottom = board.Image2;
    const QRect r = area & top.rect();
    if (!board.drawingSeeThrough || bottom.size() != top.size() ||
        top.format() != QImage::Format_RGB32 || bottom.format() != QImage::Format_RGB32)
        return top.copy(r);
    QImage shown(r.size(), QImage::Format_RGB32);
    const QRgb hidden = board.seeThroughColour();
    for (int y = 0; y < r.height(); ++y) {
        const QRgb* drawn =
            reinterpret_cast<const QRgb*>(top.constScanLine(r.top() + y)) + r.left();
        const QRgb* grab =
            reinterpret_cast<const QRgb*>(bottom.constScanLine(r.top() + y)) + r.left();
        QRgb* out = reinterpret_cast<QRgb*>(shown.scanLine(y));
        for (int x = 0; x < r.width(); ++x)
            out[x] = drawn[x] == hidden ? grab[x] : drawn[x];
    }
    return shown;
}

} // namespace zepa
