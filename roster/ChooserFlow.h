#pragma once

#include "kernel/MainState.h"
#include "kernel/TextFiles.h"
#include "platform/Files.h"
#include "roster/RosterFiles.h"

#include <optional>

namespace zepa {

// What the chooser asks of its window.
class ChooserPort {
public:
    virtual ~ChooserPort() = default;
    // Shows the text in the message window and returns once the pupil has pressed OK.
    virtual void showMessage(const QString& text) = 0;
    virtual void closeChooser() = 0;
};

// Everything the chooser window shows. Panel2, Panel3 and Panel4 are the grade, class and name
// panels; each has a prompt bar (Panel1, Panel7, Panel9) and a confirm bar (Panel6, Panel5,
// Panel8). Label1, Label3 and Label5 sit on the confirm bars, the others on the prompt bars.
struct ChooserScreen {
    ChooserScreen();

    RosterRow grades;
    RosterRow classes;
    RosterRow names;
    // The slot (from 1) whose caption is drawn in red on each panel; 0 when none is.
    int redGrade = 0;
    int redClass = 0;
    int redName = 0;

    bool Panel2 = true, Panel3 = true, Panel4 = true;
    bool Panel1 = true, Panel6 = true;
    bool Panel7 = true, Panel5 = true;
    bool Panel9 = true, Panel8 = true;

    QString Label1, Label2, Label3, Label4, Label5, Label6;
};

// The pupil's way from grade over class to name, and the roster readers that fill the rows.
// The result is left in GAKUNEN, KUMI and SHIMEI of the shared state.
class ChooserFlow {
public:
    ChooserFlow(MainState& state, TextFiles& text, const Files& files, ChooserPort& port)
        : state_(state), text_(text), files_(files), port_(port) {}

    // Readers of the roster files in RULEDIR. A missing file or tag leaves the row as it was.
    void GAKUNENLOAD(const QString& F);
    void KUMILOAD(const QString& F);
    void SHIMEILOAD(const QString& F, const QString& K);

    void SYOKIGAKUNEN();
    void SYOKIKUMI();
    void SYOKINAMAE();

    // Opens on the first level the roster has entries for. False when it has none at all:
    // SHIMEI is then "無名" and the window has been asked to close.
    bool FormShow();

    void chooseGrade(int tag);
    void chooseClass(int tag);
    void chooseName(int slot);

    void redoGrade();
    void quit();
    void confirmGrade();
    void redoClass();
    void backFromClasses();
    void confirmClass();
    void redoName();
    void backFromNames();
    void confirmName();

    const ChooserScreen& screen() const { return screen_; }

    int M1 = 0;  ///< grade buttons shown by the last grade-list read
    int M2 = 0;  ///< class buttons shown by the last class-list read
    int M3 = 0;  ///< name buttons shown by the last name-list read
    QString M12; ///< the chosen grade's number, "1" to "7"; empty until one is chosen
    QString M22; ///< the chosen class's number, "1" to "8"

private:
    std::optional<QString> readRosterFile(const QString& F);
    void showGradeChoice();
    void showClassChoice();
    void showNameChoice();
    void hideAllPanels();

    MainState& state_;
    TextFiles& text_;
    const Files& files_;
    ChooserPort& port_;
    ChooserScreen screen_;
};

} // namespace zepa
