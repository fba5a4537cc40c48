#pragma once

#include "kernel/MainState.h"
#include "kernel/TextFiles.h"
#include "launcher/WorkOpeners.h"
#include "navigation/DesktopExport.h"
#include "navigation/Downloads.h"
#include "navigation/NavigationFilter.h"
#include "platform/Platform.h"
#include "shell/CopyProgressWindow.h"
#include "shell/MainWindowLogic.h"
#include "shell/SideBar.h"
#include "shell/TForm1.h"

#include <memory>
#include <optional>

namespace zepa {

struct OtherWindows;

// The main window and, built once over it, the logic behind its controls and the other
// windows it leads to.
class MainComposition final : public MainWindowSurroundings {
public:
    MainComposition(MainState& state, TextFiles& text, Platform& platform);
    ~MainComposition() override;
    MainComposition(const MainComposition&) = delete;
    MainComposition& operator=(const MainComposition&) = delete;

    TForm1& window() { return Form1; }

    // MainWindowSurroundings
    TForm2* waitNotice() override;
    void showChooser() override;
    void buildShapeLibraries(const QString& vunoFolder) override;
    void setCaptureSaveFolder(const QString& folder) override;
    void showDrawingBoard() override;
    void firstPageLoaded() override;

private:
    // Only the main window is built before the first page. The others are built together as
    // soon as that page has loaded, or when one of them is needed sooner.
    OtherWindows& windows();

    MainState& state_;
    TextFiles& text_;
    Platform& platform_;
    TForm1 Form1;
    CopyProgressWindow copyProgress_{&Form1};
    WorkOpeners openers_;
    Downloads downloads_;
    DesktopExporter desktop_;
    NavigationFilter filter_;
    SideBar sideBar_;
    std::unique_ptr<OtherWindows> others_;
    std::optional<QString> captureFolder_;
};

} // namespace zepa
