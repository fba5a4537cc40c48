/*
 * Leads the pupil from grade over class to name without touching a widget: the methods change a
 * ChooserScreen and the shared state, and the window draws the result afterwards. A choice swaps a
 * panel's prompt bar for its confirm bar, redoing swaps it back, and a confirmed grade or class
 * reads the next roster list before the panel changes. The counts of the last reads decide which
 * level opens first and where the way back leads, so FormShow has to run before the other steps.
 */
#include "roster/ChooserFlow.h"

namespace zepa {
namespace {

const QString kNoName = QStringLiteral("無名");
const QString kPrompt = QStringLiteral("ボタンをえらびましょう。");
const QString kConfirm = QStringLiteral("よければ、OK します。");
const QString kConfirmAfter = QStringLiteral(" でよければ、OK します。");
const QString kChooseAfter = QStringLiteral(" のボタンをえらんでください。");
const QString kChooseAbove = QStringLiteral("うえにある ボタンをえらんでください。");
const QString kChooseAny = QStringLiteral("ボタンをえらんでください。");

// Slots beyond the captions stay blank but keep RosterEntry's default of being shown, so the names
// start as 42 shown, empty entries until a list is read.
RosterRow designRow(const QStringList& captions, int slotCount) {
    RosterRow row(slotCount);
    for (int i = 0; i < captions.size() && i < slotCount; ++i)
        row[i].caption = captions[i];
    return row;
}

} // namespace

ChooserScreen::ChooserScreen()
    : grades(designRow({QStringLiteral("１年"), QStringLiteral("２年"), QStringLiteral("３年"),
                        QStringLiteral("４年"), QStringLiteral("５年"), QStringLiteral("６年"),
                        QStringLiteral("A")},
                       kGradeSlots)),
      classes(designRow({QStringLiteral("１組"), QStringLiteral("２組"), QStringLiteral("３組"),
                         QStringLiteral("４組"), QStringLiteral("５組"), QStringLiteral("６組"),
                         QStringLiteral("７組"), QStringLiteral("８組")},
                        kClassSlots)),
      names(designRow({}, kNameSlots)), Label1(kConfirm), Label2(kPrompt), Label3(kConfirm),
      Label4(kPrompt), Label5(kConfirm), Label6(kPrompt) {}

std::optional<QString> ChooserFlow::readRosterFile(const QString& F) {
    const QString path = state_.RULEDIR + QLatin1Char('\\') + F;
    if (!files_.fileExists(path)) return std::nullopt;
    return text_.BLOAD(path);
}

void ChooserFlow::GAKUNENLOAD(const QString& F) {
    // Zeroed before the read, so a missing file or tag gives M1 = 0 even though the old captions
    // stay in the row. FormShow and the back methods go by the count, not by the row.
    M1 = 0;
    const auto text = readRosterFile(F);
    if (!text) return;
    if (auto row = parseGradeList(*text)) {
        screen_.grades = std::move(*row);
        M1 = shownCount(screen_.grades);
    }
}

void ChooserFlow::KUMILOAD(const QString& F) {
    M2 = 0;
    const auto text = readRosterFile(F);
    if (!text) return;
    if (auto row = parseClassList(*text)) {
        screen_.classes = std::move(*row);
        M2 = shownCount(screen_.classes);
    }
}

void ChooserFlow::SHIMEILOAD(const QString& F, const QString& K) {
    M3 = 0;
    const auto text = readRosterFile(F);
    if (!text) return;
    // Unlike the other two lists, this row is replaced whenever the file could be read: without a
    // matching header it becomes 42 hidden slots and M3 is 0.
    screen_.names = parseNameList(*text, K);
    M3 = shownCount(screen_.names);
}

void ChooserFlow::SYOKIGAKUNEN() {
    screen_.Panel1 = true;
    screen_.Panel6 = false;
    state_.GAKUNEN.clear();
    screen_.redGrade = 0;
}

void ChooserFlow::SYOKIKUMI() {
    screen_.Panel7 = true;
    screen_.Panel5 = false;
    state_.KUMI.clear();
    screen_.redClass = 0;
}

void ChooserFlow::SYOKINAMAE() {
    screen_.Panel9 = true;
    screen_.Panel8 = false;
    state_.SHIMEI.clear();
    screen_.redName = 0;
}

void ChooserFlow::showGradeChoice() {
    screen_.Panel2 = true;
    screen_.Panel1 = true;
    screen_.Panel6 = false;
}

void ChooserFlow::showClassChoice() {
    screen_.Panel3 = true;
    screen_.Panel7 = true;
    screen_.Panel5 = false;
}

void ChooserFlow::showNameChoice() {
    screen_.Panel4 = true;
    screen_.Panel9 = true;
    screen_.Panel8 = false;
}

void ChooserFlow::hideAllPanels() {
    screen_.Panel2 = false;
    screen_.Panel3 = false;
    screen_.Panel4 = false;
}

bool ChooserFlow::FormShow() {
    hideAllPanels();
    GAKUNENLOAD(gradeListFile());
    if (M1 > 0) {
        showGradeChoice();
        return true;
    }
    // Without a grade list, grade file 1 holds the only grade.
    KUMILOAD(gradeFile(QStringLiteral("1")));
    if (M2 > 0) {
        showClassChoice();
        return true;
    }
    // The same file is tried again, now for names: without classes they are looked for under the
    // header that begins with "<1".
    SHIMEILOAD(gradeFile(QStringLiteral("1")), QStringLiteral("1"));
    if (M3 > 0) {
        showNameChoice();
        return true;
    }
    state_.SHIMEI = kNoName;
    port_.closeChooser();
    return false;
}

// For tag 3 with the design captions, M12 becomes "3", GAKUNEN "３年" and the confirm bar reads "３年
// でよければ、OK します。". Tags count from 1, hence the - 1 below; at() throws for a tag outside the row.
void ChooserFlow::chooseGrade(int tag) {
    SYOKIGAKUNEN();
    M12 = QString::number(tag);
    screen_.redGrade = tag;
    state_.GAKUNEN = screen_.grades.at(tag - 1).caption;
    screen_.Panel1 = false;
    screen_.Label1 = state_.GAKUNEN + kConfirmAfter;
    screen_.Panel6 = true;
}

void ChooserFlow::chooseClass(int tag) {
    SYOKIKUMI();
    M22 = QString::number(tag);
    screen_.redClass = tag;
    state_.KUMI = screen_.classes.at(tag - 1).caption;
    screen_.Panel7 = false;
    screen_.Label3 = state_.GAKUNEN + QLatin1Char(' ') + state_.KUMI + kConfirmAfter;
    screen_.Panel5 = true;
}

void ChooserFlow::chooseName(int slot) {
    screen_.redName = slot;
    state_.SHIMEI = screen_.names.at(slot - 1).caption;
    screen_.Panel9 = false;
    screen_.Label5 = state_.GAKUNEN + QLatin1Char(' ') + state_.KUMI + QLatin1Char(' ') +
                     state_.SHIMEI + kConfirmAfter;
    screen_.Panel8 = true;
}

void ChooserFlow::redoGrade() {
    SYOKIGAKUNEN();
}

void ChooserFlow::quit() {
    state_.GAKUNEN.clear();
    state_.KUMI.clear();
    state_.SHIMEI.clear();
    port_.closeChooser();
}

void ChooserFlow::confirmGrade() {
    if (state_.GAKUNEN.isEmpty()) {
        port_.showMessage(kChooseAbove);
        return;
    }
    // A grade listed without its file has nothing behind it; the pupil picks again rather than
    // facing a name panel of leftovers.
    if (!files_.fileExists(state_.RULEDIR + QLatin1Char('\\') + gradeFile(M12))) {
        SYOKIGAKUNEN();
        port_.showMessage(kChooseAny);
        return;
    }
    // Both reads come before the panel changes, so that a file that cannot be read leaves the
    // pupil on the grades.
    KUMILOAD(gradeFile(M12));
    if (M2 <= 0) SHIMEILOAD(gradeFile(M12), QStringLiteral("1"));
    screen_.Label4 = state_.GAKUNEN + kChooseAfter;
    screen_.Panel2 = false;
    if (M2 > 0) {
        // Clears a class chosen under an earlier grade, which would otherwise still be red and
        // held in KUMI.
        SYOKIKUMI();
        showClassChoice();
        return;
    }
    SYOKINAMAE();
    screen_.Label6 = state_.GAKUNEN + kChooseAfter;
    showNameChoice();
}

void ChooserFlow::redoClass() {
    SYOKIKUMI();
}

void ChooserFlow::backFromClasses() {
    SYOKIGAKUNEN();
    // Without a grade list there is no level above the classes, so going back means leaving.
    if (M1 <= 0) {
        quit();
        return;
    }
    screen_.Panel3 = false;
    showGradeChoice();
}

void ChooserFlow::confirmClass() {
    if (state_.KUMI.isEmpty()) {
        port_.showMessage(kChooseAny);
        return;
    }
    // M12 is still empty when the chooser opened on the classes; those came from grade file 1, so
    // the names must too. The read comes before Panel3 goes, so a failure leaves the classes up.
    if (M12.isEmpty()) M12 = QStringLiteral("1");
    SHIMEILOAD(gradeFile(M12), M22);
    screen_.Label6 = state_.GAKUNEN + QLatin1Char(' ') + state_.KUMI + kChooseAfter;
    screen_.Panel3 = false;
    showNameChoice();
}

void ChooserFlow::redoName() {
    SYOKINAMAE();
}

void ChooserFlow::backFromNames() {
    // The way back mirrors the way in: M2 above 0 means the names were reached through the
    // classes, both counts at 0 mean the names were the first level, and otherwise a grade without
    // classes led here.
    if (M2 > 0) {
        SYOKIKUMI();
        screen_.Panel4 = false;
        showClassChoice();
    } else if (M1 <= 0) {
        port_.closeChooser();
    } else {
        SYOKIGAKUNEN();
        screen_.Panel4 = false;
        showGradeChoice();
    }
}

void ChooserFlow::confirmName() {
    if (state_.SHIMEI.isEmpty())
        port_.showMessage(kChooseAbove);
    else
        port_.closeChooser();
}

} // namespace zepa
