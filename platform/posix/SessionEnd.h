#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <functional>
#include <memory>

namespace zepa {

// The end of a desktop session reaches the program in one of two ways: SIGTERM or SIGHUP
// (logout, shutdown, a closed terminal), or the loss of its display, after which Qt's xcb
// plugin ends the process with exit() from inside the event loop. Either way the program gets
// to finish what a close would: `close` runs on the event loop after the first SIGTERM or
// SIGHUP (a second one ends the program at once, as without this); `lastWords` runs once when
// the process exits while this object lives, so never after main has returned. It runs with
// no display left and must touch no window. SIGKILL leaves no room for either.
class SessionEnd : public QObject {
public:
    SessionEnd(std::function<void()> close, std::function<void()> lastWords);
    ~SessionEnd() override;
    Q_DISABLE_COPY_MOVE(SessionEnd)

private:
    static void atExit();
    void signalled();

    std::function<void()> close_;
    std::function<void()> lastWords_;
    std::unique_ptr<QSocketNotifier> notifier_;
};

} // namespace zepa
