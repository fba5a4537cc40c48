#pragma once

#include "kernel/MainWindowPort.h"
#include "platform/Dialogs.h"
#include "platform/Processes.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <optional>

namespace zepa {

using WindowId = std::uint32_t;

// Pauses the user-interface thread for some milliseconds; tests pass one that does not wait.
using Sleep = std::function<void(int ms)>;
// The real pause.
Sleep threadSleep();

// The search of the window enumeration: the process whose window is wanted, and the window
// once one qualified. A window id can equal a process id on X, so the two never share a cell.
struct SearchCell {
    qint64 processId = 0;
    std::optional<WindowId> window;
};

// Visits one top-level window: a visible window without owner of the searched process ends
// the search. Returns whether to go on.
bool EnumTopWindow(const TopLevelWindow& hTopWnd, SearchCell& dw);

// Starts `AFile` with the one argument `AParameters`, waits until it is ready (serving
// window events meanwhile) and looks for its main window for about ten seconds. The process
// is ended when no window turns up. Empty when the start failed or no window was found.
std::optional<WindowId> RunExeFile(Processes& processes, MainWindowPort& window,
                                   const QString& AFile, const QString& AParameters,
                                   const Sleep& sleep);

// Restores the window to normal state with its outer rectangle from (X, Y) to the right and
// bottom edges (XSize, YSize) and brings it to the front. Without a window it asks the pupil
// to click again.
void SetPositionSize(Processes& processes, Dialogs& dialogs, std::optional<WindowId> AWnd, int X,
                     int Y, int XSize, int YSize);

} // namespace zepa
