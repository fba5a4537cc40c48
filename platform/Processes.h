#pragma once

#include <QRect>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

namespace zepa {

struct TopLevelWindow {
    std::uint32_t id = 0;
    qint64 processId = 0;
    std::uint32_t owner = 0; // 0: no owner
    bool visible = false;
};

enum class ReadyState { Ready, Timeout, Failed };

// Starting programs and finding and placing their windows.
class Processes {
public:
    virtual ~Processes() = default;
    // Starts `program` with one argument in `folder` (empty: inherit). Returns the process
    // id, 0 when it could not be started. The process and whatever it starts make up the
    // started program.
    virtual qint64 start(const QString& program, const QString& argument,
                         const QString& folder) = 0;
    // Waits up to `ms` for the process to take input. On X11 there is no such notion:
    // a running program is ready, an ended one has failed.
    virtual ReadyState waitReady(qint64 pid, int ms) = 0;
    virtual bool running(qint64 pid) const = 0;
    // The running processes of the program started as `pid`: the started process, its
    // descendants, and those it left behind when it ended (a wrapper script's program).
    virtual std::vector<qint64> programProcesses(qint64 pid) const = 0;
    // The started process's exit status once it has ended by itself; empty while it runs,
    // after a signal ended it, or when it was not started here.
    virtual std::optional<int> exitStatus(qint64 pid) const = 0;
    // Ends the started program: the process and every process of its program; false when
    // something could not be ended.
    virtual bool terminate(qint64 pid) = 0;
    // Whether every window a started program can open is among topLevelWindows(). Not on a
    // Wayland desktop, where a program may open its windows on the compositor itself.
    virtual bool seesEveryWindow() const = 0;
    // Whether this platform can list, place and raise other programs' windows. Where it
    // cannot, topLevelWindows() is always empty and placeWindow and bringToFront fail.
    virtual bool canPlaceWindows() const = 0;
    // Top-level windows, topmost first.
    virtual std::vector<TopLevelWindow> topLevelWindows() const = 0;
    // Restores the window to normal state at the rectangle; false when it is gone.
    virtual bool placeWindow(std::uint32_t window, const QRect& rect) = 0;
    virtual bool bringToFront(std::uint32_t window) = 0;
};

} // namespace zepa
