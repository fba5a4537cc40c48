#include "shell/TForm2.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QShowEvent>
#include <QStyle>
#include <QWindow>

namespace zepa {

TForm2::TForm2(Feedback& feedback, QWidget* parent)
    // A tool window of its owner: it stays above the main window and has no taskbar entry.
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), Image1(this),
      Label1(this), Label2(this), feedback_(feedback) {
    setObjectName(QStringLiteral("Form2"));
    resize(329, 84);
    setAutoFillBackground(true);
    QPalette background = palette();
    background.setColor(QPalette::Window, palette().color(QPalette::Active, QPalette::Highlight));
    setPalette(background);

    Image1.setObjectName(QStringLiteral("Image1"));
    Label1.setObjectName(QStringLiteral("Label1"));
    Label2.setObjectName(QStringLiteral("Label2"));
    Timer1.setObjectName(QStringLiteral("Timer1"));
    Timer1.setParent(this);
    Image1.setGeometry(32, 24, 32, 32);
    Image1.setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(32, 32));
    Image1.setAttribute(Qt::WA_TranslucentBackground);

    QFont big(QStringLiteral("ＭＳ ゴシック"));
    big.setPixelSize(24);
    Label1.setFont(big);
    Label1.setStyleSheet(QStringLiteral("color: yellow;"));
    Label1.move(80, 24);
    Label1.setText(QStringLiteral("起動してます・・・"));
    Label1.adjustSize();

    QFont small(QStringLiteral("Tahoma"));
    small.setPixelSize(11);
    Label2.setFont(small);
    Label2.move(80, 63);
    Label2.setText(QStringLiteral("Label2"));
    Label2.adjustSize();

    Timer1.setInterval(2500);
    Timer1.setTimerType(Qt::PreciseTimer);
    Timer1.setSingleShot(false);
    connect(&Timer1, &QTimer::timeout, this, &TForm2::Timer1Timer);
}

void TForm2::setLines(const QString& line1, const QString& line2) {
    Label1.setText(line1);
    Label1.adjustSize();
    Label2.setText(line2);
    Label2.adjustSize();
    resize(Label1.width() + 200, height());
}

void TForm2::showNow() {
    show();
    QApplication::processEvents();
    // The caller may block for seconds next (a program's start, a window search): the
    // notice must be on the screen before that, so wait for the window system to expose it
    // and paint it at once.
    QElapsedTimer waited;
    waited.start();
    while (windowHandle() && !windowHandle()->isExposed() && waited.elapsed() < 500)
        QApplication::processEvents(
            QEventLoop::ExcludeUserInputEvents | QEventLoop::WaitForMoreEvents, 20);
    repaint();
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TForm2::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The window system shows it again when the main window comes back from the taskbar;
    // only our own show hides the pointer and starts the count.
    if (event->spontaneous()) return;
    const QWidget* owner = parentWidget() ? parentWidget()->window() : QApplication::activeWindow();
    if (owner && owner != this) move(owner->frameGeometry().center() - rect().center());
    feedback_.hidePointer();
    Timer1.start();
}

void TForm2::Timer1Timer() {
    Timer1.stop();
    feedback_.showPointer();
    hide();
}

} // namespace zepa
