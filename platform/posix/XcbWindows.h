#pragma once

#include "platform/Processes.h"

#include <QRect>
#include <cstdint>
#include <vector>

struct xcb_connection_t;

namespace zepa {

// Other programs' top-level windows on the X display, over a connection of our own so that
// nothing here waits on the toolkit's event queue. Works with a window manager (EWMH) and
// without one. Without a display every list is empty and every request fails.
class XcbWindows {
public:
    // Connects to the display named by DISPLAY at once, so that whether there is one is known
    // from the start and asking it costs nothing.
    XcbWindows();
    XcbWindows(const XcbWindows&) = delete;
    XcbWindows& operator=(const XcbWindows&) = delete;
    ~XcbWindows();

    // Topmost first; override-redirect windows (menus, tool tips) are left out. A minimised
    // window counts as visible, as it does on Windows.
    std::vector<TopLevelWindow> topLevelWindows();
    // Leaves maximised, minimised and full-screen states, then moves and resizes the window
    // so that its outer rectangle, frame included, is `outer`. False when the window is gone.
    bool place(std::uint32_t window, const QRect& outer);
    // Raises and activates the window. False when it is gone.
    bool bringToFront(std::uint32_t window);
    // Whether a window manager that follows EWMH runs on the display.
    bool windowManagerRuns();
    // Whether the X display could be reached, as the last connection found it: without one
    // nothing can be found or placed.
    bool available() const { return !failed_; }

private:
    enum Atom {
        NetClientListStacking,
        NetWmPid,
        WmState,
        NetWmState,
        NetWmStateMaximizedVert,
        NetWmStateMaximizedHorz,
        NetWmStateFullscreen,
        NetWmStateHidden,
        NetFrameExtents,
        NetActiveWindow,
        NetMoveResizeWindow,
        NetSupportingWmCheck,
        AtomCount
    };
    bool connect();
    void drainEvents();
    std::vector<std::uint32_t> stackingBottomUp();
    std::vector<std::uint32_t> windowProperty32(std::uint32_t window, std::uint32_t property,
                                                std::uint32_t type);
    void sendToRoot(std::uint32_t window, std::uint32_t type, const std::uint32_t (&data)[5]);
    bool waitForStateCleared(std::uint32_t window);
    bool clearStates(std::uint32_t window, bool managed);
    std::vector<std::uint32_t> frameExtents(std::uint32_t window);
    // Frame included; null when the window is gone.
    QRect outerRect(std::uint32_t window, const std::vector<std::uint32_t>& frame);
    void moveResizeManaged(std::uint32_t window, const QRect& outer);

    xcb_connection_t* connection_ = nullptr;
    std::uint32_t root_ = 0;
    std::uint32_t atoms_[AtomCount] = {};
    bool failed_ = false;
};

} // namespace zepa
