#pragma once

#include <QString>
#include <functional>

namespace zepa {

// The buttons of the main window's side bar and address bar.
enum class Button {
    SpeedButton1,  ///< first page
    SpeedButton2,  ///< back
    SpeedButton3,  ///< reload
    SpeedButton4,  ///< forward
    SpeedButton5,  ///< open the address in the system browser
    SpeedButton6,  ///< new work
    SpeedButton7,  ///< open the works (download) folder
    SpeedButton8,  ///< line drawing; hidden by <PEN>0</PEN>
    SpeedButton9,  ///< left: clip the address, right: clear the clip; hidden by <CLIP>0</CLIP>
    SpeedButton10, ///< open the clipped address; hidden by <CLIP>0</CLIP>
    SpeedButton11, ///< go to the typed address
    SpeedButton13, ///< switch VUNO's menu to kanji
    SpeedButton14, ///< switch VUNO's menu to hiragana
};

// What the logic asks of the main window. TForm1 implements it; tests record the calls.
class MainWindowPort {
public:
    virtual ~MainWindowPort() = default;

    // The wait notice: two lines, closes itself.
    virtual void MATE(const QString& line1, const QString& line2) = 0;
    // Closes the main window 1.5 s later.
    virtual void OWARI() = 0;
    // Asks the main window to close now (its close sequence runs).
    virtual void closeMainWindow() = 0;
    // Serves pending window events once.
    virtual void processEvents() = 0;

    virtual void setOuterHeight(int height) = 0;
    virtual void setOuterWidth(int width) = 0;
    virtual void setCaption(const QString& caption) = 0;
    virtual void setButtonVisible(Button button, bool visible) = 0;
    virtual void setButtonEnabled(Button button, bool enabled) = 0;
    virtual void setButtonHint(Button button, const QString& hint) = 0;

    // Shows the grade, class and name chooser modally over the main window.
    virtual void showChooser() = 0;
    // Brings VUNO's shape libraries up to date.
    virtual void buildShapeLibraries(const QString& vunoFolder) = 0;
    // The folder in which the region-capture window's save dialog starts.
    virtual void setCaptureSaveFolder(const QString& folder) = 0;
    // Lets the embedded browser navigate (through the navigation filter).
    virtual void navigate(const QString& address) = 0;
    // The address bar's text.
    virtual QString addressText() const = 0;
    // True once the main window has started closing: queued work is dropped then.
    virtual bool closing() const = 0;
    // Offers the pupil a way to stop the fetches that are running; `cancel` runs when they
    // take it.
    virtual void offerCancel(const std::function<void()>& cancel) { (void)cancel; }
    // Takes that offer back: the fetches have ended.
    virtual void withdrawCancel() {}
};

} // namespace zepa
