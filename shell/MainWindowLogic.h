#pragma once

#include <QString>

namespace zepa {

class Downloads;
class NavigationFilter;
class SideBar;
class TForm2;

// The logic behind the main window's controls. The program's body builds it over the window,
// which each piece reports to, and then hands the window these references.
struct MainWindowLogic {
    NavigationFilter& filter;
    Downloads& downloads;
    SideBar& sideBar;
};

// What the main window leaves to the program around it: the other subsystems' windows and
// builders.
class MainWindowSurroundings {
public:
    virtual ~MainWindowSurroundings() = default;
    // The wait notice, which may be built at its first use; none leaves the notice unshown.
    virtual TForm2* waitNotice() = 0;
    virtual void showChooser() = 0;
    virtual void buildShapeLibraries(const QString& vunoFolder) = 0;
    virtual void setCaptureSaveFolder(const QString& folder) = 0;
    // Grabs the screen into the drawing board and shows it; returns when it has closed.
    virtual void showDrawingBoard() = 0;
    // Once, a moment after the first page has loaded: work that may wait until the page is
    // on the screen.
    virtual void firstPageLoaded() = 0;
};

} // namespace zepa
