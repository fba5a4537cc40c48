#include "shell/BoardOpening.h"

#include <QEvent>

namespace zepa {

BoardOpening::BoardOpening(QObject* button, int& CFLG, QTimer& Timer1, std::function<void()> open,
                           std::function<bool()> pointerOverButton)
    : QObject(button), CFLG_(CFLG), Timer1_(Timer1), open_(std::move(open)),
      pointerOverButton_(std::move(pointerOverButton)) {
    Timer1_.stop();
    // A coarse timer may fire a twentieth early: a rest of 950 ms would open the board.
    Timer1_.setTimerType(Qt::PreciseTimer);
    button->installEventFilter(this);
    connect(&Timer1_, &QTimer::timeout, this, &BoardOpening::Timer1Timer);
}

bool BoardOpening::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Enter)
        SpeedButton8MouseEnter();
    else if (event->type() == QEvent::Leave)
        SpeedButton8MouseLeave();
    return QObject::eventFilter(watched, event);
}

void BoardOpening::SpeedButton8Click() {
    CFLG_ = 1;
    Timer1_.setInterval(10);
    Timer1_.start();
}

void BoardOpening::SpeedButton8MouseEnter() {
    if (hoverBlocked_) return;
    if (CFLG_ == 0) Timer1_.setInterval(1000);
    Timer1_.start();
}

void BoardOpening::SpeedButton8MouseLeave() {
    hoverBlocked_ = false;
    if (CFLG_ <= 0)
        Timer1_.stop();
    else
        CFLG_ = 0;
}

void BoardOpening::Timer1Timer() {
    Timer1_.stop();
    open_();
    // The enter may already have come while the board was closing, and armed the hover.
    hoverBlocked_ = pointerOverButton_();
    if (hoverBlocked_) Timer1_.stop();
}

} // namespace zepa
