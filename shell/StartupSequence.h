#pragma once

#include "kernel/MainState.h"
#include "kernel/MainWindowPort.h"
#include "kernel/TextFiles.h"
#include "platform/Platform.h"

namespace zepa {

// What readSettings does with a window size that is no number.
enum class BadNumbers {
    Stop, ///< throws ConversionError, as the program does at start
    Skip, ///< leaves that size unset and reads on: the check wants every other value
};

// How the start-up sequence ended.
enum class StartupOutcome {
    VunoMissing,    // the main window was asked to close
    EmptySettings,  // the window stays without a page
    NoNameChosen,   // the program closes 1.5 s later
    FirstPageOpened // normal start
};

// The main window's start-up, run once when it is first shown: folder layout and modes,
// settings, chooser, save folder, starter works, usage-log start line, shape libraries,
// button states and the first page. A settings file that cannot be read or a bad number
// throws (FileError, ConversionError) and leaves the state reached.
class StartupSequence {
public:
    StartupSequence(MainState& state, TextFiles& text, Platform& platform, MainWindowPort& window)
        : state_(state), text_(text), platform_(platform), window_(window) {}

    StartupOutcome run();

    // The separate rules, in the order the sequence runs them.
    bool decideLayout(); // false when VUNO is missing
    // False when the settings text is empty.
    bool readSettings(BadNumbers badNumbers = BadNumbers::Stop);
    void composeSaveFolder();
    void copyStarterWorks();
    void resolveStartAddress();

    // The program's file name without its extension and without a leading "_".
    static QString stem(const QString& programName);

private:
    void resolveSaveBase();
    void resolveStartPage();
    void applyMenuButtons();
    void openFirstPage();

    MainState& state_;
    TextFiles& text_;
    Platform& platform_;
    MainWindowPort& window_;

    QString TT_;        ///< the settings file's whole text
    QString LDVN_;      ///< file-name stem of the starter works, from <LOAD>
    QString CLIP_;      ///< the <CLIP> value: "0" hides the clip buttons
    QString S_;         ///< the program file's stem, without a leading "_"
    QString startTime_; ///< the clock's text at start, for the usage log
};

} // namespace zepa
