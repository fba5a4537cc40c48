/*
 * Builds the full-screen board window and ties its controls to `board`, which holds the drawing
 * rules and their state. Mouse events, strip buttons and cut-out commands go through act(), which
 * runs a rule and then lets refresh() copy the board's state into the widgets. showOverScreen()
 * takes the picture first and then enters the modal loop, whose show event leads to FormShow() for
 * the layout. The delayed capture keeps the dialog open but out of sight until Timer1Timer() hands
 * over to the region window. Closing ends in done(), which stops the timer and removes the mask.
 */
#include "capture/TForm25.h"

#include "capture/TForm14.h"

#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <utility>

namespace zepa {
namespace {

// Small pictures for the tool strip, drawn like the side bar's: one plain figure each.
QPixmap blankPicture() {
    // The size matches the icon size set in place(). A new pixmap's content is undefined until it
    // is filled, so it is cleared to transparent and the button's face shows through.
    QPixmap picture(28, 22);
    picture.fill(Qt::transparent);
    return picture;
}

// A stick of chalk, or the eraser's block.
QIcon stickPicture(const QColor& colour, const QRectF& stick, qreal angle) {
    QPixmap picture = blankPicture();
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    // The origin moves to the middle of the 28 x 22 picture, so callers give `stick` around (0, 0)
    // and the rotation turns it on the spot.
    p.translate(14, 11);
    p.rotate(angle);
    p.setPen(QPen(QColor(80, 80, 80), 1));
    p.setBrush(colour);
    p.drawRoundedRect(stick, 3, 3);
    return {picture};
}

// The rectangle is centred on the origin: -11 + 22 / 2 = 0 and -4 + 8 / 2 = 0. A negative angle
// turns counter-clockwise, which lifts the right end.
QIcon chalkPicture(const QColor& colour) {
    return stickPicture(colour, QRectF(-11, -4, 22, 8), -25);
}

QIcon strokePicture(bool straight) {
    QPixmap picture = blankPicture();
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, 2, Qt::SolidLine, Qt::RoundCap));
    if (straight) {
        p.drawLine(3, 19, 25, 3);
    } else {
        QPainterPath curve(QPointF(3, 17));
        // The control points lie above and below the picture's 22 rows, but the curve only bends
        // towards them: halfway it passes y = (17 - 3 * 4 + 3 * 26 + 5) / 8 = 11.
        curve.cubicTo(QPointF(10, -4), QPointF(16, 26), QPointF(25, 5));
        p.drawPath(curve);
    }
    return {picture};
}

QIcon seeThroughPicture() {
    QPixmap picture = blankPicture();
    QPainter p(&picture);
    // Six by four squares of 4 pixels cover x 2 to 25 and y 3 to 18. The frame below is given as
    // 23 x 15 because a one-pixel outline reaches one pixel further, onto the outermost squares.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x)
            p.fillRect(2 + x * 4, 3 + y * 4, 4, 4, (x + y) % 2 ? Qt::white : Qt::lightGray);
    p.setPen(Qt::darkGray);
    p.drawRect(2, 3, 23, 15);
    return {picture};
}

// A dotted frame, crossed out for the two buttons that undo a cut.
QIcon framePicture(const QColor& cross) {
    QPixmap picture = blankPicture();
    QPainter p(&picture);
    p.setPen(QPen(Qt::black, 1, Qt::DotLine));
    p.drawRect(3, 3, 21, 15);
    // An invalid colour, as `framePicture({})` passes, leaves the frame uncrossed. Antialiasing is
    // switched on only for the slanted lines, so the dots of the frame stay sharp.
    if (cross.isValid()) {
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(cross, 2));
        p.drawLine(8, 6, 20, 16);
        p.drawLine(20, 6, 8, 16);
    }
    return {picture};
}

QIcon cameraPicture() {
    QPixmap picture = blankPicture();
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(QColor(90, 90, 90));
    p.drawRoundedRect(QRectF(3, 6, 22, 13), 2, 2);
    // Drawn after the body, the block covers the part of the outline it overlaps, so the two read
    // as one shape.
    p.fillRect(QRectF(9, 3, 8, 4), QColor(90, 90, 90));
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(14, 12.5), 4, 4);
    return {picture};
}

// Arrow leaves the switch for the common return, which also serves a value outside the
// enumeration. Without a default label, compilers can warn when a new shape has no case.
Qt::CursorShape cursorOf(PointerShape shape) {
    switch (shape) {
    case PointerShape::CrossHair:
        return Qt::CrossCursor;
    case PointerShape::Drag:
        return Qt::DragMoveCursor;
    case PointerShape::Arrow:
        break;
    }
    return Qt::ArrowCursor;
}

void setUpBox(QSpinBox& box, const QRect& where, int minimum, int maximum, int step, int value) {
    box.setGeometry(where);
    // The range comes before the value, because setValue() clamps to the range in force. The boxes
    // are set up before valueChanged is connected, so no slot runs here.
    box.setRange(minimum, maximum);
    box.setSingleStep(step);
    box.setValue(value);
    QFont font(QStringLiteral("Tahoma"));
    font.setPointSize(10);
    box.setFont(font);
}

void setUpLabel(QLabel& label, QPoint where, const QString& caption) {
    label.setText(caption);
    label.move(where);
    // No layout sizes these labels, so the label is fitted to its caption once the text is in.
    label.adjustSize();
}

} // namespace

// `board` receives the window as its BoardBoxes while the spin boxes are not yet constructed, so
// its constructor must not read them. Panel1 and Panel2 are declared before the controls they
// hold: members are destroyed in reverse order, so those controls are gone before their parent
// could delete them.
TForm25::TForm25(Screen& screen, Feedback& feedback, QWidget* parent)
    : QDialog(parent), board(screen, feedback, *this), Image1(board, this), Image3(board, this),
      Panel1(this), SpeedButton15(&Panel1), SpeedButton14(&Panel1), SpeedButton2(&Panel1),
      SpeedButton3(&Panel1), SpeedButton4(&Panel1), SpeedButton5(&Panel1), SpeedButton6(&Panel1),
      Panel2(&Panel1), SpeedButton9(&Panel2), Label3(&Panel1), SpinEdit3(&Panel1),
      SpeedButton8(&Panel1), SpeedButton7(&Panel1), Label1(&Panel1), SpinEdit1(&Panel1),
      Label2(&Panel1), SpinEdit2(&Panel1), SpeedButton10(&Panel1), SpeedButton11(&Panel1),
      SpeedButton12(&Panel1), SpeedButton13(&Panel1), SpeedButton1(&Panel1), Edit1(&Panel1),
      PopupMenu1(this), PopupMenu4(this), Timer1(this), screen_(screen), feedback_(feedback) {
    setObjectName(QStringLiteral("Form25"));
    const std::pair<QObject*, const char*> names[] = {
        {&Image1, "Image1"},
        {&Image3, "Image3"},
        {&SpeedButton15, "SpeedButton15"},
        {&SpeedButton14, "SpeedButton14"},
        {&SpeedButton2, "SpeedButton2"},
        {&SpeedButton3, "SpeedButton3"},
        {&SpeedButton4, "SpeedButton4"},
        {&SpeedButton5, "SpeedButton5"},
        {&SpeedButton6, "SpeedButton6"},
        {&SpeedButton9, "SpeedButton9"},
        {&Label3, "Label3"},
        {&SpinEdit3, "SpinEdit3"},
        {&SpeedButton8, "SpeedButton8"},
        {&SpeedButton7, "SpeedButton7"},
        {&Label1, "Label1"},
        {&SpinEdit1, "SpinEdit1"},
        {&Label2, "Label2"},
        {&SpinEdit2, "SpinEdit2"},
        {&SpeedButton10, "SpeedButton10"},
        {&SpeedButton11, "SpeedButton11"},
        {&SpeedButton12, "SpeedButton12"},
        {&SpeedButton13, "SpeedButton13"},
        {&SpeedButton1, "SpeedButton1"},
        {&Edit1, "Edit1"},
        {&PopupMenu1, "PopupMenu1"},
        {&PopupMenu4, "PopupMenu4"},
        {&Timer1, "Timer1"},
    };
    for (const auto& [control, name] : names)
        control->setObjectName(QString::fromLatin1(name));
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    QFont font(QStringLiteral("Tahoma"));
    font.setPointSize(8);
    setFont(font);
    QPalette cream = palette();
    cream.setColor(QPalette::Window, QColor(255, 251, 240));
    setPalette(cream);
    setAutoFillBackground(true);

    Image1.pressed = [this](QMouseEvent* e) {
        act([&] { board.Image1MouseDown(e->position().toPoint(), e->button()); });
    };
    // A move event carries no button of its own, so the held buttons are tested here, where press
    // and release pass the one that changed.
    Image1.moved = [this](QMouseEvent* e) {
        act([&] {
            board.Image1MouseMove(e->position().toPoint(), e->buttons().testFlag(Qt::LeftButton));
        });
    };
    Image1.released = [this](QMouseEvent* e) {
        act([&] { board.Image1MouseUp(e->position().toPoint(), e->button()); });
    };
    // A press on the cut-out may also open a menu, so it has its own method instead of a bare
    // act().
    Image3.pressed = [this](QMouseEvent* e) { Image3MouseDown(e); };
    Image3.moved = [this](QMouseEvent* e) {
        act([&] { board.Image3MouseMove(e->position().toPoint()); });
    };
    Image3.released = [this](QMouseEvent*) { act([&] { board.Image3MouseUp(); }); };
    Image3.hide();
    // The stamp grabs the board as the pupil sees it.
    board.beforeGrab = [this] { repaint(); };

    Panel1.setObjectName(QStringLiteral("Panel1"));
    Panel1.setFrameShape(QFrame::NoFrame);
    Panel1.setAutoFillBackground(true);
    QPalette face = Panel1.palette();
    // The strip would otherwise inherit the cream window colour set above; it takes the colour of
    // buttons instead.
    face.setColor(QPalette::Window, face.color(QPalette::Button));
    Panel1.setPalette(face);

    QStyle* s = style();
    const QString straightCurve = QString::fromUtf8("直線/曲線");
    // SpeedButton15 and SpeedButton14 share one spot and one rule. PREFLG decides which is
    // visible: the straight line while it is set, the curve while it is not.
    place(SpeedButton15, {0, 0, 46, 30}, straightCurve, strokePicture(false),
          [this] { board.SpeedButton14Click(); });
    place(SpeedButton14, {1, 0, 46, 30}, straightCurve, strokePicture(true),
          [this] { board.SpeedButton14Click(); });
    place(SpeedButton2, {1, 34, 46, 30}, QString::fromUtf8("赤"), chalkPicture(ChalkRed),
          [this] { board.chalk(ChalkRed); });
    place(SpeedButton3, {1, 68, 46, 30}, QString::fromUtf8("青"), chalkPicture(ChalkBlue),
          [this] { board.SpeedButton3Click(); });
    place(SpeedButton4, {1, 103, 46, 30}, QString::fromUtf8("黄"), chalkPicture(ChalkYellow),
          [this] { board.chalk(ChalkYellow); });
    place(SpeedButton5, {1, 137, 46, 30}, QString::fromUtf8("白"), chalkPicture(ChalkWhite),
          [this] { board.chalk(ChalkWhite); });
    place(SpeedButton6, {1, 171, 46, 30}, QString::fromUtf8("黒"), chalkPicture(ChalkBlack),
          [this] { board.chalk(ChalkBlack); });
    Panel2.setObjectName(QStringLiteral("Panel2"));
    Panel2.setGeometry(1, 206, 52, 30);
    Panel2.setFrameShape(QFrame::NoFrame);
    // refresh() paints this background in the board's current chalk colour, which shows around the
    // flat button placed on it.
    Panel2.setAutoFillBackground(true);
    Panel2.setToolTip(QString::fromUtf8("今のチョーク色"));
    place(SpeedButton9, {2, 0, 46, 30}, QString::fromUtf8("透明化"), seeThroughPicture(),
          [this] { board.SpeedButton9Click(); });
    setUpLabel(Label3, {2, 248}, QString::fromUtf8("線の太さ"));
    // No change signal is needed for the line width: the board reads the box through lineWidth()
    // when it wants the value.
    setUpBox(SpinEdit3, {2, 267, 47, 26}, 1, 100, 1, 5);
    place(SpeedButton8, {2, 299, 46, 36}, QString::fromUtf8("グレーの透明色で消す"),
          stickPicture(Silver, QRectF(-10, -6, 20, 11), 0), [this] { board.SpeedButton8Click(); });
    place(SpeedButton7, {2, 337, 46, 36}, QString::fromUtf8("再表示"),
          s->standardIcon(QStyle::SP_BrowserReload), [this] { board.SpeedButton7Click(); });
    setUpLabel(Label1, {2, 379}, QString::fromUtf8("拡大倍率"));
    // The range admits 0, but SpinEdit1Change() turns it into 1 at once.
    setUpBox(SpinEdit1, {2, 398, 47, 26}, 0, 10, 1, 1);
    setUpLabel(Label2, {2, 430}, QString::fromUtf8("回転角度"));
    setUpBox(SpinEdit2, {2, 449, 47, 26}, -360, 360, 5, 30);
    // The next three buttons occupy the same place. refresh() shows the one named by
    // board.shownButton, and none of them for another value.
    place(SpeedButton10, {2, 481, 46, 38}, QString::fromUtf8("切り取り"), framePicture({}),
          [this] { board.SpeedButton10Click(); });
    place(SpeedButton11, {2, 481, 46, 36}, QString::fromUtf8("選択解除"),
          framePicture(Qt::darkGray), [this] { board.SpeedButton11Click(); });
    place(SpeedButton12, {2, 481, 46, 36}, QString::fromUtf8("イメージクリア"),
          framePicture(Qt::red), [this] { board.SpeedButton12Click(); });
    // The rule does nothing, yet it must be callable, since act() runs it without a test. The real
    // work is connected separately below; as slots run in the order of connection, the refresh
    // comes first.
    place(SpeedButton13, {2, 520, 46, 36}, QString::fromUtf8("キャプチャー"), cameraPicture(),
          [] {});
    place(SpeedButton1, {2, 582, 46, 41}, QString::fromUtf8("戻る"),
          s->standardIcon(QStyle::SP_ArrowBack), [] {});
    // This must follow place(), which makes the button flat.
    SpeedButton1.setAutoRaise(false);
    SpeedButton1.setText(QString::fromUtf8("戻る"));
    SpeedButton1.setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    SpeedButton11.hide();
    SpeedButton12.hide();
    // The box ends at x = -88 + 84 = -4, left of the window and out of sight. It exists to take
    // the focus in FormShow(), so that typing does not land in a spin box.
    Edit1.setGeometry(-88, 488, 84, 21);
    Edit1.setText(QStringLiteral("Edit1"));

    connect(&SpeedButton13, &QToolButton::clicked, this, &TForm25::SpeedButton13Click);
    connect(&SpeedButton1, &QToolButton::clicked, this, &TForm25::SpeedButton1Click);
    connect(&SpinEdit1, &QSpinBox::valueChanged, this, &TForm25::SpinEdit1Change);

    // The menu owns the action it creates. The connection keeps its own copy of `rule`, so the
    // temporary passed in may go, and an empty rule is left unconnected.
    const auto item = [](QMenu& menu, const char* name, const char* caption,
                         const std::function<void()>& rule) {
        QAction* action = menu.addAction(QString::fromUtf8(caption));
        action->setObjectName(QString::fromLatin1(name));
        if (rule) QObject::connect(action, &QAction::triggered, &menu, rule);
        return action;
    };
    N1 = item(PopupMenu1, "N1", "拡大", [this] { act([this] { board.N1Click(); }); });
    N2 = item(PopupMenu1, "N2", "縮小", [this] { act([this] { board.N2Click(); }); });
    N3 = item(PopupMenu1, "N3", "右回転", [this] { act([this] { board.N3Click(); }); });
    N6 = item(PopupMenu1, "N6", "左回転", [this] { act([this] { board.N6Click(); }); });
    N4 = item(PopupMenu1, "N4", "左右反転", [this] { act([this] { board.N4Click(); }); });
    N5 = item(PopupMenu1, "N5", "上下反転", [this] { act([this] { board.N5Click(); }); });
    // The capture items skip act() because they change the window and not the board. Even the item
    // without a delay in its caption waits 800 ms.
    N14 = item(PopupMenu4, "N14", "キャプチャー", [this] { startDelayedCapture(800); });
    N51 = item(PopupMenu4, "N51", "5秒後にキャプチャー", [this] { startDelayedCapture(5000); });
    N101 = item(PopupMenu4, "N101", "15秒後にキャプチャー", [this] { startDelayedCapture(15000); });
    N301 = item(PopupMenu4, "N301", "30秒後にキャプチャー", [this] { startDelayedCapture(30000); });
    Timer1.setSingleShot(true);
    // The default coarse timer may be off by about 5 percent, which is 1.5 seconds in a wait of
    // 30.
    Timer1.setTimerType(Qt::PreciseTimer);
    connect(&Timer1, &QTimer::timeout, this, &TForm25::Timer1Timer);
}

void TForm25::place(QToolButton& button, const QRect& where, const QString& hint, const QIcon& icon,
                    const std::function<void()>& rule) {
    button.setGeometry(where);
    button.setToolTip(hint);
    button.setAutoRaise(true);
    button.setIcon(icon);
    button.setIconSize(QSize(28, 22));
    // `rule` is captured by value: the reference would dangle once the constructor's call has
    // returned, long before a click.
    connect(&button, &QToolButton::clicked, this, [this, rule] { act(rule); });
}

const QString TForm25::kNoScreenPicture =
    QStringLiteral("このデスクトップは画面の写真をくれません．");

// The grab comes before exec(), so this window is not yet on the screen it pictures. The message
// comes before exec() too, and so does not wait behind the board. While `tell` is unset the flag
// stays clear, and a later opening can still give the message.
void TForm25::showOverScreen() {
    board.grabScreen();
    if (!screen_.lastGrabHeldScreen() && !toldNoScreenPicture_ && tell) {
        toldNoScreenPicture_ = true;
        tell(kNoScreenPicture);
    }
    exec();
}

void TForm25::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FormShow();
}

void TForm25::FormShow() {
    // Every showing covers the screen from its origin: a board left elsewhere would be
    // modal and out of sight, and the program would look frozen.
    const QSize size = screen_.primarySize();
    setGeometry(QRect(QPoint(0, 0), size));
    // rect() already has the new size here, so the window's geometry must be set first.
    Image1.setGeometry(rect());
    Panel1.setGeometry(size.width() - DrawingBoard::kStripWidth, 0, DrawingBoard::kStripWidth,
                       size.height());
    // Image1 spans the whole window including the strip's place, so the strip has to lie above it
    // to be seen and clicked.
    Panel1.raise();
    board.FormShow(size.width());
    SpeedButton14.setVisible(board.PREFLG);
    SpeedButton15.setVisible(!board.PREFLG);
    refresh();
    Edit1.setFocus();
}

// QDialog routes close() and reject() through here, so every way out shares this cleanup. Stopping
// the timer keeps a pending capture from firing after the board has closed. The mask goes last,
// when the dialog is already hidden: cleared earlier, it could let the board flash up, and left
// on, it would cut the next showing down to one pixel.
void TForm25::done(int result) {
    Timer1.stop();
    board.FormClose();
    refresh();
    QDialog::done(result);
    clearMask();
}

// QDialog would close on Escape by itself; taking the key here gives it the same beep as the
// button.
void TForm25::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape)
        SpeedButton1Click();
    else
        QDialog::keyPressEvent(event);
}

void TForm25::startDelayedCapture(int delayMs) {
    // Out of sight but open: hiding a dialog would end its modal loop, and the main window
    // must stay disabled while the pupil arranges the screen. A window manager keeps part of
    // a window on the screen whatever it asks for, so all but its top-left pixel, which goes
    // off the screen's left edge, is masked away as well.
    setMask(QRegion(0, 0, 1, 1));
    // A window 1920 wide moves to x = -1920 and covers columns -1920 to -1, just off a screen that
    // starts at 0. FormShow() sets the position again at the next showing.
    move(-width(), y());
    // Starting a running timer restarts it, so a later choice replaces the earlier wait.
    Timer1.start(delayMs);
}

// The board is still masked and aside while the region window takes its picture, and closes after
// captureScreen() returns. With no region window set, there is just the sound and the close.
void TForm25::Timer1Timer() {
    feedback_.informationSound();
    Timer1.stop();
    if (regionWindow_) regionWindow_->captureScreen();
    close();
}

void TForm25::SpeedButton1Click() {
    feedback_.beep();
    close();
}

void TForm25::SpeedButton13Click() {
    const QPoint pointer = QCursor::pos();
    // popup() returns at once, and the chosen action starts the capture later. The menu opens 120
    // pixels left of the pointer, because the button sits in the strip at the right edge: a click
    // at x = 1900 opens it at 1780.
    PopupMenu4.popup(QPoint(pointer.x() - 120, pointer.y()));
}

void TForm25::SpinEdit1Change(int value) {
    // setValue(1) emits the signal again, but 1 fails this test, so the nesting ends there. Text
    // that is no number reaches the box through setZoomText() as 0 and becomes 1 as well.
    if (value <= 0) SpinEdit1.setValue(1);
}

// A rule returns nothing to act(), so the board's answer comes out through the captured `menu`.
void TForm25::Image3MouseDown(QMouseEvent* event) {
    bool menu = false;
    act([&] { menu = board.Image3MouseDown(event->position().toPoint(), event->button()); });
    // The drag is on before the menu runs, so that a command's end of the drag stands.
    if (menu) PopupMenu1.exec(Image3.mapToGlobal(event->position().toPoint()));
}

// Widgets follow the board's state only in refresh(), so a rule called without this wrapper leaves
// cursor, buttons and pictures as they were until the next refresh.
void TForm25::act(const std::function<void()>& rule) {
    rule();
    refresh();
}

void TForm25::refresh() {
    Image1.setCursor(cursorOf(board.pointer));
    SpeedButton10.setVisible(board.shownButton == CutButton::Cut);
    SpeedButton11.setVisible(board.shownButton == CutButton::Deselect);
    SpeedButton12.setVisible(board.shownButton == CutButton::ImageClear);
    SpeedButton14.setVisible(board.PREFLG);
    SpeedButton15.setVisible(!board.PREFLG);
    QPalette chalk = Panel2.palette();
    chalk.setColor(QPalette::Window, board.panel2Colour);
    Panel2.setPalette(chalk);
    // The flag alone is not enough: a null image has no size to give the view. The geometry is set
    // before the view is made visible, so it appears in its new place.
    const bool cutOut = board.cutOutShown && !board.Image3.isNull();
    if (cutOut) {
        Image3.setGeometry(QRect(board.cutOutPos, board.Image3.size()));
        Image3.update();
    }
    Image3.setVisible(cutOut);
    // Just the region the board reports is repainted, which spares a full-screen repaint on every
    // mouse move.
    Image1.update(board.takeDirty());
}

} // namespace zepa
