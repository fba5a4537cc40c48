#pragma once

#include "platform/Feedback.h"

#include <QLabel>
#include <QTimer>
#include <QWidget>

namespace zepa {

// The wait notice: a borderless two-line banner that hides the pointer and goes away by
// itself 2.5 s after it appeared. Owned by the main window, it is centred over it.
class TForm2 : public QWidget {
    Q_OBJECT
public:
    explicit TForm2(Feedback& feedback, QWidget* parent = nullptr);

    // Texts and width; the caller shows the window.
    void setLines(const QString& line1, const QString& line2);
    // Shows it and returns once it is painted on the screen.
    void showNow();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void Timer1Timer();

    QLabel Image1;
    QLabel Label1;
    QLabel Label2;
    QTimer Timer1;

    Feedback& feedback_;
};

} // namespace zepa
