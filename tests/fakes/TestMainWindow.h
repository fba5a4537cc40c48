#pragma once

// The main window with the logic behind it over a test's platform, wired as the program wires
// them; the other windows are whatever the test sets.

#include "launcher/WorkOpeners.h"
#include "navigation/DesktopExport.h"
#include "navigation/Downloads.h"
#include "navigation/NavigationFilter.h"
#include "shell/CopyProgressWindow.h"
#include "shell/MainWindowLogic.h"
#include "shell/SideBar.h"
#include "shell/TForm1.h"

#include <functional>

namespace zepa::testing {

class TestMainWindow final : public MainWindowSurroundings {
public:
    TestMainWindow(MainState& state, TextFiles& text, Platform& platform)
        : form(state, text, platform), openers(state, platform, form),
          downloads(state, platform, form, text), desktop(state, platform, copyProgress),
          filter(state, platform, form, form, openers, downloads, desktop),
          sideBar(state, text, platform, form, openers) {
        form.attach({filter, downloads, sideBar}, *this);
    }
    TestMainWindow(const TestMainWindow&) = delete;
    TestMainWindow& operator=(const TestMainWindow&) = delete;

    TForm2* waitNotice() override { return notice; }
    void showChooser() override {
        if (chooser) chooser();
    }
    void buildShapeLibraries(const QString&) override {}
    void setCaptureSaveFolder(const QString&) override {}
    void showDrawingBoard() override {
        if (drawingBoard) drawingBoard();
    }
    void firstPageLoaded() override {
        if (firstPage) firstPage();
    }

    TForm1 form;
    CopyProgressWindow copyProgress{&form};
    WorkOpeners openers;
    Downloads downloads;
    DesktopExporter desktop;
    NavigationFilter filter;
    SideBar sideBar;
    // The other windows; those left empty do nothing.
    TForm2* notice = nullptr;
    std::function<void()> chooser;
    std::function<void()> drawingBoard;
    std::function<void()> firstPage;
};

} // namespace zepa::testing
