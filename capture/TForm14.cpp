/*
 * Shows the frozen screen and turns mouse events into calls on the region rules. captureScreen
 * takes the grab, hands it to capture and blocks in exec until a right press, Escape or a finished
 * drag accepts the dialog. During a drag, capture draws the rubber band into its own image and
 * collects the changed pixels; refresh passes that area on, and Picture paints it from the same
 * image. The picture on the screen is therefore right only if a refresh or repaint follows each
 * change.
 */
#include "capture/TForm14.h"

#include "capture/RegionRules.h"
#include "capture/ScreenGrab.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

namespace zepa {
namespace {

// The readouts set their own Window and WindowText colours, so the red or blue given to Panel1
// later does not come through to them.
void setUpReadout(QLabel& readout, const QRect& where) {
    readout.setGeometry(where);
    readout.setAlignment(Qt::AlignCenter);
    readout.setAutoFillBackground(true);
    QPalette white = readout.palette();
    white.setColor(QPalette::Window, Qt::white);
    white.setColor(QPalette::WindowText, Qt::black);
    readout.setPalette(white);
}

void setUpCaption(QLabel& label, QPoint where, const QString& text) {
    label.setText(text);
    QPalette yellow = label.palette();
    yellow.setColor(QPalette::WindowText, Qt::yellow);
    label.setPalette(yellow);
    label.adjustSize();
    label.move(where);
}

} // namespace

TForm14::Picture::Picture(const RegionCapture& capture, QWidget* parent)
    : MouseForwarding(parent), capture_(capture) {
    // Qt skips clearing the background first, which avoids flicker; paintEvent has to cover the
    // area itself, and does so as long as the widget is no larger than the grab.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setCursor(Qt::CrossCursor);
}

void TForm14::Picture::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    // The same rectangle serves as source and target, so the picture is never scaled or shifted.
    const QRect area = event->rect() & capture_.Image1.rect();
    if (!area.isEmpty()) painter.drawImage(area, capture_.Image1, area);
}

TForm14::TForm14(Platform& platform, QWidget* parent)
    : QDialog(parent),
      capture(platform.files, platform.clipboard, platform.dialogs, platform.feedback),
      Image1(capture, this), Panel1(this), Label1(&Panel1), Panel2(&Panel1), Label2(&Panel1),
      Panel3(&Panel1), platform_(platform) {
    setObjectName(QStringLiteral("Form14"));
    Image1.setObjectName(QStringLiteral("Image1"));
    Panel1.setObjectName(QStringLiteral("Panel1"));
    Label1.setObjectName(QStringLiteral("Label1"));
    Panel2.setObjectName(QStringLiteral("Panel2"));
    Label2.setObjectName(QStringLiteral("Label2"));
    Panel3.setObjectName(QStringLiteral("Panel3"));
    setWindowTitle(RegionCapture::kCaption);
    // Borderless and above every other window, with or without a window manager.
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(11);
    setFont(font);

    Panel1.resize(129, 25);
    Panel1.setAutoFillBackground(true);
    setReadoutColour(ReadoutRed);
    setUpCaption(Label1, {4, 8}, QStringLiteral("幅"));
    setUpReadout(Panel2, {18, 4, 45, 18});
    setUpCaption(Label2, {68, 8}, QStringLiteral("高"));
    setUpReadout(Panel3, {80, 4, 45, 18});

    Image1.pressed = [this](QMouseEvent* e) { Image1MouseDown(e); };
    Image1.moved = [this](QMouseEvent* e) { Image1MouseMove(e); };
    Image1.released = [this](QMouseEvent* e) { Image1MouseUp(e); };
    // repaint draws at once, while refresh only schedules; the rubber band has to be off the
    // screen before the save dialog opens.
    capture.beforeSave = [this] { Image1.repaint(capture.takeDirty()); };
}

void TForm14::captureScreen() {
    // A 0 x 0 image is null and reports no format, so CaptureRect settles on RGB32, which
    // drawFocusRect can invert without converting.
    QImage grab(0, 0, QImage::Format_RGB32);
    CaptureRect(platform_.screen, primaryScreenRect(platform_.screen), grab);
    capture.begin(grab);
    // The whole screen goes to the clipboard before any rubber band is drawn into it. It stays
    // there if the pupil leaves without a region; otherwise HCOPY replaces it.
    platform_.clipboard.putImage(capture.Image1);
    // Over exactly the primary screen, rather than maximised: a maximised window leaves out
    // the desktop's panels, and the picture would no longer lie on what it shows.
    const QRect screen(QPoint(0, 0), capture.Image1.size());
    setGeometry(screen);
    Image1.setGeometry(rect());
    Panel1.move(screen.width() - Panel1.width(), 0);
    Panel1.raise();
    Image1.update();
    exec();
}

void TForm14::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FormShow();
}

void TForm14::FormShow() {
    platform_.feedback.informationSound();
    // The window is used again for later captures, so the colour left by the last drag is reset.
    setReadoutColour(ReadoutRed);
    raise();
    activateWindow();
}

void TForm14::keyPressEvent(QKeyEvent* event) {
    // Escape does what the right button does; the dialog's own Escape would only reject.
    if (event->key() == Qt::Key_Escape)
        accept();
    else
        QDialog::keyPressEvent(event);
}

void TForm14::Image1MouseDown(QMouseEvent* event) {
    if (capture.Image1MouseDown(event->position().toPoint(), event->button() == Qt::RightButton)) {
        accept();
        return;
    }
    refresh();
}

void TForm14::Image1MouseMove(QMouseEvent* event) {
    // Without this check a move outside a drag would put the reset rectangle's 0 x 0 into the
    // readout.
    if (!capture.FDrag) return;
    capture.Image1MouseMove(event->position().toPoint());
    Panel2.setText(QString::number(capture.R.width()));
    Panel3.setText(QString::number(capture.R.height()));
    setReadoutColour(readoutColour(capture.R.width(), capture.R.height()));
    refresh();
}

void TForm14::Image1MouseUp(QMouseEvent*) {
    // The save dialog and its messages run inside this call, so the window stays up behind them
    // and is accepted only afterwards. A release without a press returns false and leaves the
    // window open.
    const bool ended = capture.Image1MouseUp(this);
    refresh();
    if (ended) accept();
}

void TForm14::setReadoutColour(const QColor& colour) {
    QPalette readout = Panel1.palette();
    readout.setColor(QPalette::Window, colour);
    Panel1.setPalette(readout);
}

void TForm14::refresh() {
    Image1.update(capture.takeDirty());
}

} // namespace zepa
