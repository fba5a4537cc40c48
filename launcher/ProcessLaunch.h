#pragma once

#include "kernel/MainWindowPort.h"
#include "platform/Dialogs.h"
#include "platform/Processes.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace zepa {

using WindowId = std::uint32_t;

// Pauses the user-interface thread for some milliseconds; tests pass one that does not wait.
using Sleep = std::function<void(int ms)>;
// The real pause.
Sleep threadSleep();

// The search of the window enumeration: the processes whose window is wanted (the started
// program's), and the window once one qualified. A window id can equal a process id on X,
// so the two never share a cell.
struct SearchCell {
    std::vector<qint64> processIds;
    std::optional<WindowId> window;
};

// Visits one top-level window: a visible window without owner of a searched process ends
// the search. Returns whether to go on.
bool EnumTopWindow(const TopLevelWindow& hTopWnd, SearchCell& dw);

// How a start ended. Only a failed start is worth another one.
enum class LaunchEnd {
    Window,      // the program's window was found
    HandedOver,  // the program ended well without a window: a copy already running took the work
    LeftRunning, // the program runs where its window cannot be seen; it is not ended
    Failed,      // it did not start, ended badly, or was ended for showing no window
};

struct Launch {
    LaunchEnd end = LaunchEnd::Failed;
    std::optional<WindowId> window; // with LaunchEnd::Window
};

// Starts `AFile` with the one argument `AParameters`, waits until it is ready (serving
// window events meanwhile) and looks for its main window for about ten seconds. The program
// is ended when no window turns up, unless it ended well by itself or its windows may lie
// where they cannot be seen.
Launch RunExeFile(Processes& processes, MainWindowPort& window, const QString& AFile,
                  const QString& AParameters, const Sleep& sleep);

// Restores the window to normal state with its outer rectangle from (X, Y) to the right and
// bottom edges (XSize, YSize) and brings it to the front. Without a window it asks the pupil
// to click again.
void SetPositionSize(Processes& processes, Dialogs& dialogs, std::optional<WindowId> AWnd, int X,
                     int Y, int XSize, int YSize);

} // namespace zepa
