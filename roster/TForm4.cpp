/*
 * Builds the chooser window and keeps it in step with ChooserFlow, which holds the state and makes
 * the decisions. A click goes through guarded() to the flow, and render() then copies the flow's
 * whole ChooserScreen into the widgets. Positions and font sizes are kept as design values in
 * tables filled by the constructor; layoutPanels() turns them into window pixels at each resize,
 * and fitTexts() shrinks the captions to the room this gives. The flow calls back through
 * showMessage() and closeChooser(), possibly in the middle of a handler.
 */
#include "roster/TForm4.h"

#include "kernel/Handlers.h"
#include "platform/Logging.h"
#include "roster/ChooserLayout.h"
#include "roster/TForm5.h"

#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QShowEvent>
#include <QTimer>

namespace zepa {
namespace {

// In design pixels: the bar's buttons are 58 high and start 8 below its top, which leaves 8 under
// them.
constexpr int kBarHeight = 74;
const QColor kMoneyGreen(192, 220, 192);

QFont tahoma(int pixels, bool bold = false) {
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

// The button belongs to its parent widget, which deletes it; the arrays in the form only point to
// it.
QPushButton* makeButton(QWidget* parent, const QString& name, const QString& caption = {}) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

// Black is set as explicitly as red, so that a button marked earlier loses its red at the next
// render.
void setCaptionColour(QPushButton& button, bool red) {
    QPalette palette = button.palette();
    palette.setColor(QPalette::ButtonText, red ? Qt::red : Qt::black);
    button.setPalette(palette);
}

// `red` counts slots from 1, so 0 marks none. The row must have at least N entries, since it is
// indexed without a check.
template <std::size_t N>
void showRow(const std::array<QPushButton*, N>& buttons, const RosterRow& row, int red) {
    for (std::size_t i = 0; i < N; ++i) {
        buttons[i]->setText(row[i].caption);
        // A hidden slot keeps its place in the panel; the buttons after it do not move up.
        buttons[i]->setVisible(row[i].shown);
        setCaptionColour(*buttons[i], int(i) + 1 == red);
    }
}

void showLabel(QLabel& label, const QString& text) {
    label.setText(text);
    label.adjustSize();
}

void setUpBars(QFrame& promptBar, QPushButton& promptButton, const QString& caption,
               QFrame& confirmBar, QPushButton& ok, QPushButton& redo) {
    // The bars keep the ordinary face colour so that they stand apart from the green panel.
    const QColor face = QApplication::palette().color(QPalette::Window);
    for (QFrame* bar : {&promptBar, &confirmBar}) {
        QPalette palette = bar->palette();
        palette.setColor(QPalette::Window, face);
        bar->setPalette(palette);
        // Without this the bar would not paint its own colour and the panel's green would show
        // through.
        bar->setAutoFillBackground(true);
    }
    promptButton.setText(caption);
    ok.setText(QStringLiteral("OK"));
    redo.setText(QStringLiteral("やりなおし"));
    for (QPushButton* button : {&promptButton, &ok, &redo})
        button->setCursor(Qt::PointingHandCursor);
}

// The largest font, up to the design's size at the window's scale, that shows all of `text`
// in `room` pixels: a long name shrinks instead of being cut at both ends.
QFont fittedFont(const QString& text, int wanted, int room, bool bold) {
    // The text is measured in the same weight it will be drawn in; bold is usually wider, so
    // measuring the plain face could let a caption overflow.
    return tahoma(
        fittingPixels(
            wanted, room,
            [&](int pixels) { return QFontMetrics(tahoma(pixels, bold)).horizontalAdvance(text); }),
        bold);
}

// The slots of the name row fill the panel column by column; their buttons were numbered
// in the order they were placed, not in slot order.
QString nameButtonName(int slot) {
    // Slot 1 gives 17, slots 2 and 3 give 1 and 2, and slots 4 to 42 give 18 to 56. The numbers
    // left out, 3 to 16 and 57 upwards, belong to the grade, class and bar buttons, so each object
    // name stays unique.
    const int number = slot == 1 ? 17 : slot <= 3 ? slot - 1 : slot + 14;
    return QStringLiteral("BitBtn%1").arg(number);
}

} // namespace

// The bars are children of their panels, so hiding a panel hides its bars and their buttons too.
// The flow is handed this form as its port while the form is still being built; its constructor
// only stores the reference and calls nothing on it.
TForm4::TForm4(MainState& state, TextFiles& text, Platform& platform, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint),
      Panel2(this), Panel3(this), Panel4(this), Panel1(&Panel2), Panel6(&Panel2), Panel7(&Panel3),
      Panel5(&Panel3), Panel9(&Panel4), Panel8(&Panel4), Label1(&Panel6), Label2(&Panel1),
      Label3(&Panel5), Label4(&Panel7), Label5(&Panel8), Label6(&Panel9), BitBtn64(&Panel1),
      BitBtn59(&Panel6), BitBtn58(&Panel6), BitBtn65(&Panel7), BitBtn60(&Panel5), BitBtn61(&Panel5),
      BitBtn66(&Panel9), BitBtn62(&Panel8), BitBtn63(&Panel8), platform_(platform),
      flow_(state, text, platform.files, static_cast<ChooserPort&>(*this)) {
    setObjectName(QStringLiteral("Form4"));
    setWindowTitle(QStringLiteral("名前フォルダの設定"));
    setFont(tahoma(11));
    resize(1113, 660);

    const std::pair<QFrame*, const char*> panels[] = {
        {&Panel2, "Panel2"}, {&Panel3, "Panel3"}, {&Panel4, "Panel4"}};
    for (const auto& [panel, name] : panels) {
        panel->setObjectName(QString::fromLatin1(name));
        QPalette palette = panel->palette();
        palette.setColor(QPalette::Window, kMoneyGreen);
        panel->setPalette(palette);
        panel->setAutoFillBackground(true);
    }

    // The steps are 65 or 66 pixels, hence a table and no formula. The last button ends at 478,
    // clear of the bar, which begins at 660 - 74 = 586.
    const int gradeTops[kGradeSlots] = {24, 89, 155, 221, 286, 352, 418};
    for (int tag = 1; tag <= kGradeSlots; ++tag) {
        const QString name =
            tag == 7 ? QStringLiteral("BitBtn57") : QStringLiteral("BitBtn%1").arg(tag + 2);
        gradeButtons_[tag - 1] = makeButton(&Panel2, name);
        panelPlaces_.push_back(
            {gradeButtons_[tag - 1], {442, gradeTops[tag - 1], 200, 60}, 27, false});
        // The tag is captured by value, because the loop variable is gone by the time a click
        // arrives.
        connect(gradeButtons_[tag - 1], &QPushButton::clicked, this,
                [this, tag] { BitBtn3Click(tag); });
    }
    for (int tag = 1; tag <= kClassSlots; ++tag) {
        classButtons_[tag - 1] = makeButton(&Panel3, QStringLiteral("BitBtn%1").arg(tag + 8));
        panelPlaces_.push_back(
            {classButtons_[tag - 1], {411, 13 + 61 * (tag - 1), 240, 55}, 27, false});
        connect(classButtons_[tag - 1], &QPushButton::clicked, this,
                [this, tag] { BitBtn9Click(tag); });
    }
    // Six columns of seven make the 42 slots. The last step is 183 where the others are 182.
    const int columnLefts[6] = {16, 198, 380, 562, 744, 927};
    for (int slot = 1; slot <= kNameSlots; ++slot) {
        // Slot 9 gives column 8 / 7 = 1 and row 8 % 7 = 1, so its button stands at left 198, top 7
        // + 71 = 78.
        const int column = (slot - 1) / 7;
        const int row = (slot - 1) % 7;
        nameButtons_[slot - 1] = makeButton(&Panel4, nameButtonName(slot));
        panelPlaces_.push_back({nameButtons_[slot - 1],
                                {QPoint(columnLefts[column], 7 + 71 * row), kNameButtonSize},
                                kNamePixels,
                                true});
        connect(nameButtons_[slot - 1], &QPushButton::clicked, this,
                [this, slot] { BitBtn18Click(slot); });
    }

    const QString quit = QStringLiteral("やめる");
    const QString back = QStringLiteral("もどる");
    // This has to follow the colouring of the panels only in effect, not in order: each bar gets a
    // palette of its own, which wins over the green inherited from its panel.
    setUpBars(Panel1, BitBtn64, quit, Panel6, BitBtn59, BitBtn58);
    setUpBars(Panel7, BitBtn65, back, Panel5, BitBtn60, BitBtn61);
    setUpBars(Panel9, BitBtn66, back, Panel8, BitBtn62, BitBtn63);
    // These places are relative to the bar, not the window. The prompt button and the redo button
    // share one place, as the two bars of a panel lie on top of each other.
    for (QPushButton* button : {&BitBtn64, &BitBtn58, &BitBtn65, &BitBtn61, &BitBtn66, &BitBtn63})
        barPlaces_.push_back({button, {821, 8, 152, 58}, 21, true});
    for (QPushButton* ok : {&BitBtn59, &BitBtn60, &BitBtn62})
        barPlaces_.push_back({ok, {621, 8, 152, 58}, 21, false});
    // Prompts run up to the button on their right, confirmations up to OK.
    for (QLabel* prompt : {&Label2, &Label4, &Label6})
        labelPlaces_.push_back({prompt, 200, 821});
    for (QLabel* confirm : {&Label1, &Label3, &Label5})
        labelPlaces_.push_back({confirm, 100, 621});
    const std::pair<QObject*, const char*> named[] = {
        {&Panel1, "Panel1"},     {&Panel6, "Panel6"},     {&Panel7, "Panel7"},
        {&Panel5, "Panel5"},     {&Panel9, "Panel9"},     {&Panel8, "Panel8"},
        {&Label1, "Label1"},     {&Label2, "Label2"},     {&Label3, "Label3"},
        {&Label4, "Label4"},     {&Label5, "Label5"},     {&Label6, "Label6"},
        {&BitBtn64, "BitBtn64"}, {&BitBtn59, "BitBtn59"}, {&BitBtn58, "BitBtn58"},
        {&BitBtn65, "BitBtn65"}, {&BitBtn60, "BitBtn60"}, {&BitBtn61, "BitBtn61"},
        {&BitBtn66, "BitBtn66"}, {&BitBtn62, "BitBtn62"}, {&BitBtn63, "BitBtn63"}};
    for (const auto& [object, name] : named)
        object->setObjectName(QString::fromLatin1(name));
    // The prompt bar's button quits on the grade panel, but on the class and name panels the same
    // place means going back.
    connect(&BitBtn64, &QPushButton::clicked, this, [this] { BitBtn64Click(); });
    connect(&BitBtn59, &QPushButton::clicked, this, [this] { BitBtn59Click(); });
    connect(&BitBtn58, &QPushButton::clicked, this, [this] { BitBtn58Click(); });
    connect(&BitBtn65, &QPushButton::clicked, this, [this] { BitBtn65Click(); });
    connect(&BitBtn60, &QPushButton::clicked, this, [this] { BitBtn60Click(); });
    connect(&BitBtn61, &QPushButton::clicked, this, [this] { BitBtn61Click(); });
    connect(&BitBtn66, &QPushButton::clicked, this, [this] { BitBtn66Click(); });
    connect(&BitBtn62, &QPushButton::clicked, this, [this] { BitBtn62Click(); });
    connect(&BitBtn63, &QPushButton::clicked, this, [this] { BitBtn63Click(); });

    // The first layout is made by hand, since a window not yet shown gets its resize event only
    // when it is shown. It comes before render(), which fits the texts to the button widths set
    // here.
    layoutPanels();
    render();
}

void TForm4::layoutPanels() {
    const ChooserScale scale = chooserScale(size());
    // The panels cover the whole window, not just the scaled design, so the margins are green as
    // well and window coordinates hold inside each panel.
    for (QFrame* panel : {&Panel2, &Panel3, &Panel4})
        panel->setGeometry(rect());
    const int barHeight = scale.length(kBarHeight);
    // The bar sticks to the window's bottom edge whatever the design's height comes to. At 800 x
    // 600 the factor is 0.719, the bar is 53 high and starts at 547, although the scaled design
    // ends at 474.
    const QRect bar(0, height() - barHeight, width(), barHeight);
    for (QFrame* each : {&Panel1, &Panel6, &Panel7, &Panel5, &Panel9, &Panel8})
        each->setGeometry(bar);
    for (const Placed& p : panelPlaces_)
        p.widget->setGeometry(scale.place(p.design));
    for (const Placed& p : barPlaces_)
        p.widget->setGeometry(scale.place(p.design));
    fitTexts();
}

void TForm4::fitTexts() {
    const ChooserScale scale = chooserScale(size());
    for (const std::vector<Placed>* places : {&panelPlaces_, &barPlaces_})
        for (const Placed& p : *places) {
            // Both tables must hold push buttons only, as the cast is not checked; labels have a
            // table of their own.
            auto* button = static_cast<QPushButton*>(p.widget);
            // At scale 1 a name button leaves 170 - 12 = 158 pixels. Eight characters of one em
            // each need 168 at 21 pixels and 160 at 20, so the name is drawn at 19.
            button->setFont(fittedFont(button->text(), scale.length(p.pixels),
                                       button->width() - kCaptionMargin, p.bold));
        }
    const int gap = scale.length(8);
    for (const LabelPlace& p : labelPlaces_) {
        const int wanted = scale.length(27);
        // At scale 1 a prompt ends at 821 - 8 = 813 and has 613 pixels from its usual left of 200,
        // or 797 once it starts at 16.
        const int right = scale.place({p.right, 0, 1, 1}).x() - gap;
        int left = scale.place({p.left, 0, 1, 1}).x();
        const QString text = p.label->text();
        // A long sentence first takes the room on its left, then a smaller font.
        if (QFontMetrics(tahoma(wanted)).horizontalAdvance(text) > right - left)
            left = scale.place({16, 0, 1, 1}).x();
        p.label->setFont(fittedFont(text, wanted, right - left, false));
        p.label->adjustSize();
        p.label->move(left, scale.length(20));
    }
}

// Everything is set afresh from the flow's screen, so a handler need not report what it changed.
// fitTexts() comes last because the fonts depend on the new captions.
void TForm4::render() {
    const ChooserScreen& s = flow_.screen();
    showRow(gradeButtons_, s.grades, s.redGrade);
    showRow(classButtons_, s.classes, s.redClass);
    showRow(nameButtons_, s.names, s.redName);
    const std::pair<QFrame*, bool> shown[] = {
        {&Panel2, s.Panel2}, {&Panel3, s.Panel3}, {&Panel4, s.Panel4},
        {&Panel1, s.Panel1}, {&Panel6, s.Panel6}, {&Panel7, s.Panel7},
        {&Panel5, s.Panel5}, {&Panel9, s.Panel9}, {&Panel8, s.Panel8}};
    for (const auto& [frame, visible] : shown)
        frame->setVisible(visible);
    showLabel(Label1, s.Label1);
    showLabel(Label2, s.Label2);
    showLabel(Label3, s.Label3);
    showLabel(Label4, s.Label4);
    showLabel(Label5, s.Label5);
    showLabel(Label6, s.Label6);
    fitTexts();
}

void TForm4::guarded(const std::function<void()>& handler) {
    // The qualification is needed: inside the class the plain name means this member and hides the
    // free function.
    zepa::guarded(
        [&] {
            handler();
            // Runs even when the handler has closed the window. An exception leaving the handler
            // skips it, which is why a second render is passed along as the last argument.
            render();
        },
        platform_.dialogs, lcRoster, "Handler stopped:", [this] { render(); });
}

void TForm4::showMessage(const QString& text) {
    // A message sent in the middle of a handler comes before guarded() renders, so the panels are
    // brought up to date first.
    render();
    if (Form5) Form5->showMessage(text);
}

// Both branches end in accept(), so the dialog's result code says nothing about the choice itself;
// that is left in the shared state.
void TForm4::closeChooser() {
    // From the show handler the modal loop has not started yet; closing must wait for it.
    if (inFormShow_)
        QTimer::singleShot(0, this, &QDialog::accept);
    else
        accept();
}

void TForm4::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Coming back from the taskbar is no new start of the chooser.
    if (event->spontaneous()) return;
    // Every show made by the program starts the flow again, not just the first.
    guarded([this] { FormShow(); });
}

void TForm4::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    // A new size changes no caption or visibility, so a layout is enough and no render is needed.
    layoutPanels();
}

void TForm4::keyPressEvent(QKeyEvent* event) {
    // Escape would close the chooser without a name and so end the program; only the close
    // box may do that.
    if (event->key() == Qt::Key_Escape) {
        // This accepts the key event, marking it as handled; it is not the dialog's accept().
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TForm4::FormShow() {
    // Tells closeChooser(), if the flow calls it during this call, to put off the closing.
    inFormShow_ = true;
    const bool open = flow_.FormShow();
    inFormShow_ = false;
    // False means the window has already been asked to close, so the focus is left alone.
    if (open) focusPreviousChild();
}

void TForm4::BitBtn3Click(int tag) {
    guarded([this, tag] { flow_.chooseGrade(tag); });
}
void TForm4::BitBtn9Click(int tag) {
    guarded([this, tag] { flow_.chooseClass(tag); });
}
// Serves all 42 name buttons; `slot` is the position in the name row, not the number in the
// button's object name.
void TForm4::BitBtn18Click(int slot) {
    guarded([this, slot] { flow_.chooseName(slot); });
}
// The numbering differs between panels: here 58 is redo and 59 is OK, while on the class and name
// panels OK has the lower number, 60 and 62, and redo the higher, 61 and 63.
void TForm4::BitBtn58Click() {
    guarded([this] { flow_.redoGrade(); });
}
void TForm4::BitBtn59Click() {
    guarded([this] { flow_.confirmGrade(); });
}
void TForm4::BitBtn64Click() {
    guarded([this] { flow_.quit(); });
}
void TForm4::BitBtn60Click() {
    guarded([this] { flow_.confirmClass(); });
}
void TForm4::BitBtn61Click() {
    guarded([this] { flow_.redoClass(); });
}
void TForm4::BitBtn65Click() {
    guarded([this] { flow_.backFromClasses(); });
}
void TForm4::BitBtn62Click() {
    guarded([this] { flow_.confirmName(); });
}
void TForm4::BitBtn63Click() {
    guarded([this] { flow_.redoName(); });
}
// BitBtn66 is on the name panel's prompt bar, where BitBtn65 is on the class panel's; each needs
// its own flow call because the level being left differs.
void TForm4::BitBtn66Click() {
    guarded([this] { flow_.backFromNames(); });
}

} // namespace zepa
