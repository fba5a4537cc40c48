#pragma once

#include "platform/Feedback.h"
#include "platform/Screen.h"

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QString>
#include <functional>

namespace zepa {

// The chalks and the eraser's colour, which is the see-through colour the board starts with.
inline const QColor ChalkRed(255, 0, 0);
inline const QColor ChalkBlue(0, 0, 255);
inline const QColor ChalkYellow(255, 255, 0);
inline const QColor ChalkWhite(255, 255, 255);
inline const QColor ChalkBlack(0, 0, 0);
inline const QColor Silver(192, 192, 192);

enum class PointerShape {
    Arrow,     ///< drawing, placing, dragging
    CrossHair, ///< a cut is armed
    Drag,      ///< a cut-out waits to be placed
};

// The one button of the three that share their place on the tool strip.
enum class CutButton {
    Cut,        ///< "切り取り": arms a cut
    Deselect,   ///< "選択解除": disarms it
    ImageClear, ///< "イメージクリア": discards the cut-out
};

// The three boxes of the tool strip as the board reads and corrects them.
class BoardBoxes {
public:
    virtual ~BoardBoxes() = default;
    virtual int lineWidth() const = 0;
    virtual QString zoomText() const = 0;
    virtual void setZoomText(const QString& text) = 0;
    virtual QString angleText() const = 0;
    virtual void setAngleText(const QString& text) = 0;
};

// The drawing board without its window: the two picture layers, the cut-out, the pen and
// every rule of drawing, erasing, hiding a colour and cutting. The window feeds it the
// events of its controls and shows what it holds; coordinates are the board's, which lies at
// the screen's origin.
class DrawingBoard {
public:
    // A zoom or turn whose picture would be larger than this is refused.
    static constexpr int kMaxCutOutSide = 16384;
    static constexpr qint64 kMaxCutOutPixels = 64'000'000;
    // The tool strip's width: events beyond the drawing area to its left are ignored.
    static constexpr int kStripWidth = 50;

    DrawingBoard(Screen& screen, Feedback& feedback, BoardBoxes& boxes);

    // Called before the stamp grabs the screen, so that the board on it is up to date.
    std::function<void()> beforeGrab;

    // Opening: the grab of the whole screen into both layers, then each showing's reset.
    void grabScreen();
    void FormShow(int boardWidth);
    void FormClose();

    // Tool strip.
    void chalk(const QColor& colour); // red, yellow, white, black
    void SpeedButton3Click();         // blue
    void SpeedButton8Click();         // eraser
    void SpeedButton7Click();         // "再表示"
    void SpeedButton9Click();         // "透明化"
    void SpeedButton14Click();        // straight/curve
    void SpeedButton10Click();        // "切り取り"
    void SpeedButton11Click();        // "選択解除"
    void SpeedButton12Click();        // "イメージクリア"

    // The drawing layer's mouse; `leftHeld` is the left button's live state.
    void Image1MouseDown(QPoint p, Qt::MouseButton button);
    void Image1MouseMove(QPoint p, bool leftHeld);
    void Image1MouseUp(QPoint p, Qt::MouseButton button);

    // The cut-out's mouse, in its own coordinates. A press answers whether the cut-out menu
    // is to open now: the drag has started already, so a command run from the menu ends it.
    bool Image3MouseDown(QPoint p, Qt::MouseButton button);
    void Image3MouseMove(QPoint p);
    void Image3MouseUp();

    // The cut-out menu.
    void N1Click(); // 拡大
    void N2Click(); // 縮小
    void N3Click(); // 右回転
    void N6Click(); // 左回転
    void N4Click(); // 左右反転
    void N5Click(); // 上下反転

    // What the window shows.
    QImage Image1; // the drawing layer's picture
    QImage Image2; // the background layer's picture
    QImage Image3; // the cut-out's picture
    QPoint cutOutPos{112, 164};
    bool cutOutShown = false;
    bool cutOutSeeThrough = true;
    bool drawingSeeThrough = true;
    QColor panel2Colour = ChalkRed;
    PointerShape pointer = PointerShape::Arrow;
    CutButton shownButton = CutButton::Cut;
    // The rubber band, drawn over the picture and never into it; empty when none.
    QRect R;

    // The colour the drawing layer hides: its bottom-left pixel, read whenever it is asked.
    QRgb seeThroughColour() const;
    // The part of the board to show again since the last call.
    QRect takeDirty();

    // Board state, kept between showings where noted.
    bool PREFLG = false;    // straight-line mode; kept
    int preX = 0, preY = 0; // the anchor; kept
    int KESU = 1;
    int CSPENS = 6;
    QColor penColour = ChalkRed;
    int penWidth = 6;
    QPoint penPos;

    // Cut-out state.
    bool RFLG = false;  // a cut is armed
    bool FDrag = false; // the rubber band runs
    QPoint DownPt;
    QRect RBAK;
    int RRX = 0, RRY = 0;
    bool RFLG2 = false; // a cut-out exists
    bool XYFLG = false; // the cut-out is dragged
    int XBAK = 0, YBAK = 0;
    long double PPBAI = 1;
    long double PPKAKU = 30;

private:
    bool beyondDrawingArea(QPoint p) const { return p.x() > width_ - kStripWidth; }
    QPoint clampedToDrawingArea(QPoint p) const;
    void cornerMark(const QColor& colour);
    void takeChalk(const QColor& colour);
    void line(QPoint from, QPoint to);
    void stamp();
    void bandMoved(QPoint p);
    void endBand();
    void HCOPY(int X, int Y);
    void KAKUDAI(long double K);
    void KAITEN(long double K);
    // Replaces the cut-out's picture by `transform`'s result unless it is refused.
    void transformCutOut(const std::function<void(QImage&)>& transform);
    long double zoomForMenu();
    long double angleForMenu();
    QRect cutOutRect() const { return {cutOutPos, Image3.size()}; }
    void touch(const QRect& r) { dirty_ |= r; }

    Screen& screen_;
    Feedback& feedback_;
    BoardBoxes& boxes_;
    int width_ = 0;
    Qt::MouseButton bandButton_ = Qt::NoButton;
    // The straight-line chain starts afresh at the next press: after opening, and after a
    // press that placed the cut-out.
    bool newChain_ = true;
    // The release of a press that drew nothing draws nothing either.
    bool releaseDraws_ = true;
    QRect dirty_;
};

// The drawing layer as shown within `area`: its own pixels, or the background's where it
// holds its see-through colour.
QImage composeLayers(const DrawingBoard& board, const QRect& area);

} // namespace zepa
