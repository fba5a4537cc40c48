#pragma once

#include "capture/BoardLayers.h"
#include "capture/DrawingBoard.h"
#include "platform/Feedback.h"
#include "platform/Screen.h"

#include <QAction>
#include <QDialog>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>
#include <functional>

namespace zepa {

class TForm14;

// The drawing board: a full-screen blackboard over a frozen picture of the screen, with its
// tool strip at the right edge. The rules live in DrawingBoard; this window wires controls.
class TForm25 : public QDialog, private BoardBoxes {
    Q_OBJECT
public:
    TForm25(Screen& screen, Feedback& feedback, QWidget* parent = nullptr);

    // Grabs the screen into both layers and shows the board modally until it closes.
    void showOverScreen();
    // The region window that the delayed capture shows.
    void setRegionWindow(TForm14* window) { regionWindow_ = window; }
    // Said once a run, the first time the board opens over a picture of the program's own
    // windows alone, because the desktop gave none of its screen.
    static const QString kNoScreenPicture;
    // Shows a message to the pupil; unset, nothing is said.
    std::function<void(const QString&)> tell;

    // The board's rules and its two pictures; the program body and the benchmark drive it.
    DrawingBoard board;

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void done(int result) override;

private:
    // The controls, reached from outside by their object names.
    BoardCanvas Image1;
    CutOutView Image3;
    QFrame Panel1;
    QToolButton SpeedButton15, SpeedButton14, SpeedButton2, SpeedButton3, SpeedButton4,
        SpeedButton5, SpeedButton6;
    QFrame Panel2;
    QToolButton SpeedButton9;
    QLabel Label3;
    QSpinBox SpinEdit3;
    QToolButton SpeedButton8, SpeedButton7;
    QLabel Label1;
    QSpinBox SpinEdit1;
    QLabel Label2;
    QSpinBox SpinEdit2;
    QToolButton SpeedButton10, SpeedButton11, SpeedButton12, SpeedButton13, SpeedButton1;
    QLineEdit Edit1;
    QMenu PopupMenu1; // the cut-out menu
    QAction *N1, *N2, *N3, *N6, *N4, *N5;
    QMenu PopupMenu4; // the capture menu
    QAction *N14, *N51, *N101, *N301;
    QTimer Timer1; // the delayed capture

    void FormShow();
    // The capture menu's items: the board steps aside for `delayMs`, still modal.
    void startDelayedCapture(int delayMs);
    void Timer1Timer();
    void SpeedButton1Click();
    void SpeedButton13Click();
    void SpinEdit1Change(int value);
    void Image3MouseDown(QMouseEvent* event);
    // Runs a rule of the board, then shows what it changed.
    void act(const std::function<void()>& rule);
    void refresh();
    void place(QToolButton& button, const QRect& where, const QString& hint, const QIcon& icon,
               const std::function<void()>& rule);

    // BoardBoxes
    int lineWidth() const override { return SpinEdit3.value(); }
    QString zoomText() const override { return SpinEdit1.cleanText(); }
    void setZoomText(const QString& text) override { SpinEdit1.setValue(text.toInt()); }
    QString angleText() const override { return SpinEdit2.cleanText(); }
    void setAngleText(const QString& text) override { SpinEdit2.setValue(text.toInt()); }

    Screen& screen_;
    Feedback& feedback_;
    bool toldNoScreenPicture_ = false;
    TForm14* regionWindow_ = nullptr;
};

} // namespace zepa
