/*
 * Builds a fixed-size modal box with one label and an OK button. showMessage swaps the text and
 * blocks in exec() until the box closes; showEvent places the box and beeps as it opens.
 */
#include "roster/TForm5.h"

#include <QApplication>
#include <QShowEvent>

namespace zepa {

TForm5::TForm5(Feedback& feedback, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint), Label1(this), BitBtn1(this),
      feedback_(feedback) {
    setObjectName(QStringLiteral("Form5"));
    setWindowTitle(QStringLiteral("Form5"));
    setFixedSize(645, 309);
    setModal(true);
    Label1.setObjectName(QStringLiteral("Label1"));
    BitBtn1.setObjectName(QStringLiteral("BitBtn1"));

    QFont labelFont(QStringLiteral("Tahoma"));
    labelFont.setPixelSize(35);
    Label1.setFont(labelFont);
    Label1.move(104, 80);
    Label1.setText(QStringLiteral("Label1"));
    Label1.adjustSize();

    QFont buttonFont(QStringLiteral("Tahoma"));
    buttonFont.setPixelSize(27);
    BitBtn1.setFont(buttonFont);
    BitBtn1.setGeometry(264, 240, 113, 49);
    BitBtn1.setText(QStringLiteral("OK"));
    BitBtn1.setCursor(Qt::PointingHandCursor);
    connect(&BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
}

void TForm5::showMessage(const QString& text) {
    Label1.setText(text);
    // No layout manages the label, so without this a longer text would be cut off at the old
    // width.
    Label1.adjustSize();
    exec();
}

void TForm5::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (event->spontaneous()) return; // shown again by the window system, not by us
    const QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr;
    // Without a parent, the top-level window named Form1 serves as owner; if there is none, the
    // position is left alone.
    if (!owner)
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->objectName() == QLatin1String("Form1")) owner = top;
    // rect().center() is (322, 154) for 645 by 309, so the two centres meet.
    if (owner) move(owner->frameGeometry().center() - rect().center());
    feedback_.beep();
}

} // namespace zepa
