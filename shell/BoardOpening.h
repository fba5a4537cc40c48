#pragma once

#include <QObject>
#include <QTimer>
#include <functional>

namespace zepa {

// How the side bar's line-drawing button opens the drawing board: a click at once (10 ms),
// a rest of one second on the button too. `CFLG` is 1 from a click until the pointer next
// leaves the button, so that leaving right after a click does not cancel it. Installed as
// the button's event filter, it sees the pointer come and go.
class BoardOpening : public QObject {
public:
    // `open` grabs the screen and shows the board, returning when it has closed;
    // `pointerOverButton` tells where the pointer is then.
    BoardOpening(QObject* button, int& CFLG, QTimer& Timer1, std::function<void()> open,
                 std::function<bool()> pointerOverButton);

    void SpeedButton8Click();
    void SpeedButton8MouseEnter();
    void SpeedButton8MouseLeave();
    void Timer1Timer();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int& CFLG_;
    QTimer& Timer1_;
    std::function<void()> open_;
    std::function<bool()> pointerOverButton_;
    // The board closed with the pointer on the button: the enter that follows is not a rest
    // on the button, and would open the board again a second later.
    bool hoverBlocked_ = false;
};

} // namespace zepa
