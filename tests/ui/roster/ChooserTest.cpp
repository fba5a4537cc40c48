/*
 * Drives the chooser window form4 by clicking its buttons, then checks which panel shows, what its
 * captions say and what the chooser has written into the MainState it shares with the tests. A
 * test normally writes roster files into a temporary directory first, opens the window second and
 * then walks through grades, classes and names. Later tests leave out lists, files or sections to
 * see which step the chooser skips or refuses. Message boxes, beeps and read errors go through a
 * real form5 and platform fakes, so they can be answered or counted without a user. The last two
 * tests measure layout and text widths instead of the flow.
 */
#include "fakes/FakePlatform.h"
#include "fakes/TempDir.h"
#include "fakes/TextMatchers.h"
#include "fakes/Widgets.h"
#include "roster/ChooserLayout.h"
#include "roster/TForm4.h"
#include "roster/TForm5.h"

#include <QApplication>
#include <QStyleOptionButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace zepa {
namespace {

using testing::child;
using testing::ContainsText;
using testing::TempDir;
using testing::TestPlatform;

// Reads fail for one file name while the file still exists: a roster the pupil may not open.
class FilesWithUnreadable : public PosixFiles {
public:
    FilesWithUnreadable() : PosixFiles(PathMapper()) {}
    std::optional<QByteArray> readAll(const QString& path) const override {
        // The isEmpty check matters because endsWith is true for an empty suffix: without it,
        // reads would fail in the tests that leave the field unset.
        if (!unreadable.isEmpty() && path.endsWith(unreadable)) return std::nullopt;
        return PosixFiles::readAll(path);
    }
    // Compared with the end of the path, so a bare file name is enough. Set it before the read
    // that is meant to fail.
    QString unreadable;
};

// Grade 1 has two classes with names, grade 2 none but names under class 1; the third grade
// position is left out, and the fourth has no file unless a test writes one.
const QString kGradeList = QStringLiteral("名簿\n<学年名>\n１年\n２年\n-\n４年\n");
// Class 3 has a caption but no section of its own, which gives the tests a class without names.
// The header of class 2 carries text after its number and its names must still be found.
const QString kGradeOne =
    QStringLiteral("<学級名>\n１組\n２組\n３組\n<1>\nあおい\nいつき\n<2 ２組>\nうみ\nえま\nおと\n");
// No line stands between the class header and <1>, so this grade has no class to choose and its
// names are reached directly.
const QString kGradeTwo = QStringLiteral("<学級名>\n<1>\nかい\nきら\n");

// Holds a fresh directory, state and pair of windows for one test. The bars' buttons are addressed
// by number throughout: OK is BitBtn59, 60 and 62 on grades, classes and names; redo is 58, 61 and
// 63; back or quit is 64, 65 and 66. OK and redo show with a choice made, back and quit without
// one.
class Chooser : public ::testing::Test {
protected:
    Chooser() {
        // form4 already exists when the directory is set here, and the tests write their files
        // later still, so the chooser has to look for rosters when it is shown, not when it is
        // built.
        state.RULEDIR = dir.win(QStringLiteral("VUNO"));
        dir.mkdir(QStringLiteral("VUNO"));
        form4.setMessageWindow(&form5);
    }
    // Takes both windows off the screen before the members are destroyed, also when a failed
    // assertion ended the test halfway.
    ~Chooser() override {
        form4.hide();
        form5.hide();
    }

    // Takes text with bare \n and writes CRLF line ends behind a UTF-8 byte order mark. Text that
    // already had \r\n would come out as \r\r\n. The parameter is a copy because it is changed in
    // place.
    void roster(const QString& name, QString text) {
        text.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
        dir.write(QStringLiteral("VUNO/") + name, QByteArray("\xEF\xBB\xBF") + text.toUtf8());
    }
    // Grade 4 is listed here but gets no file, which the test of a missing grade file relies on.
    void school() {
        roster(QStringLiteral("学年名.txt"), kGradeList);
        roster(QStringLiteral("学年1.txt"), kGradeOne);
        roster(QStringLiteral("学年2.txt"), kGradeTwo);
    }
    void open() {
        form4.show();
        // A failed ASSERT leaves this helper but not the test that called it, so the test runs on
        // and reports further failures. The same holds for click.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form4));
    }

    // Which panel and bar the pupil sees: "grade", "class" or "name", then "choose" for the
    // prompt bar or "confirm" for the confirm bar.
    QString where() const {
        if (!form4.isVisible()) return QStringLiteral("closed");
        // Panels are collected rather than returned at the first hit, so two panels showing
        // together give "grade/choose,class/choose" and fail the comparison. Likewise both bars at
        // once would read "grade/choose/confirm".
        QStringList seen;
        const auto panel = [&](const QFrame& p, const char* name, const QFrame& prompt,
                               const QFrame& confirm) {
            if (!p.isVisible()) return;
            QString text = QString::fromLatin1(name);
            if (prompt.isVisible()) text += QStringLiteral("/choose");
            if (confirm.isVisible()) text += QStringLiteral("/confirm");
            seen << text;
        };
        panel(child<QFrame>(form4, "Panel2"), "grade", child<QFrame>(form4, "Panel1"),
              child<QFrame>(form4, "Panel6"));
        panel(child<QFrame>(form4, "Panel3"), "class", child<QFrame>(form4, "Panel7"),
              child<QFrame>(form4, "Panel5"));
        panel(child<QFrame>(form4, "Panel4"), "name", child<QFrame>(form4, "Panel9"),
              child<QFrame>(form4, "Panel8"));
        return seen.join(QLatin1Char(','));
    }

    // The rows' buttons by Tag (grades 1–7, classes 1–8) and by slot (names 1–42), by the
    // names the chooser gives them.
    QPushButton& gradeButton(int tag) {
        // Tags 1 to 6 map to BitBtn3 to BitBtn8; the seventh is out of sequence.
        return child<QPushButton>(form4, tag == 7 ? QStringLiteral("BitBtn57")
                                                  : QStringLiteral("BitBtn%1").arg(tag + 2));
    }
    QPushButton& classButton(int tag) {
        return child<QPushButton>(form4, QStringLiteral("BitBtn%1").arg(tag + 8));
    }
    QPushButton& nameButton(int slot) {
        // Slot 1 is 17, slots 2 and 3 are 1 and 2, and from slot 4 the numbers run on from 18, so
        // slot 42 is 56.
        const int number = slot == 1 ? 17 : slot <= 3 ? slot - 1 : slot + 14;
        return child<QPushButton>(form4, QStringLiteral("BitBtn%1").arg(number));
    }

    // Grade, class and name with bars between them; "||" means nothing was chosen, and "２年||かい" is
    // a name without a class.
    QString result() const {
        return state.GAKUNEN + QLatin1Char('|') + state.KUMI + QLatin1Char('|') + state.SHIMEI;
    }

    // The captions of the visible buttons of a row, and which of them are red.
    static QString row(const std::function<QPushButton&(int)>& button, int count) {
        QStringList seen;
        for (int i = 1; i <= count; ++i) {
            QPushButton& b = button(i);
            // Hidden buttons leave no gap in the result: with grade position 3 vacant the row
            // reads "１年|２年|４年". A row with no visible button gives an empty string.
            if (!b.isVisible()) continue;
            const bool red = b.palette().color(QPalette::ButtonText) == QColor(Qt::red);
            seen << (red ? QStringLiteral("*") : QString()) + b.text();
        }
        return seen.join(QLatin1Char('|'));
    }
    QString grades() {
        // The return type must be spelled out, since a lambda would otherwise deduce QPushButton
        // by value, and widgets cannot be copied.
        return row([this](int i) -> QPushButton& { return gradeButton(i); }, 7);
    }
    QString classes() {
        return row([this](int i) -> QPushButton& { return classButton(i); }, 8);
    }
    QString names() {
        return row([this](int i) -> QPushButton& { return nameButton(i); }, 42);
    }

    void click(QPushButton& button) {
        // Insists that the pupil could see the button. Tests that need to press a hidden one call
        // QPushButton::click() directly instead.
        ASSERT_TRUE(button.isVisible()) << button.objectName().toStdString();
        QTest::mouseClick(&button, Qt::LeftButton);
    }
    void clickGrade(int tag) { click(gradeButton(tag)); }
    void clickClass(int tag) { click(classButton(tag)); }
    void clickName(int slot) { click(nameButton(slot)); }

    // Runs the action and answers the message window it opens; the text it showed, or nothing.
    QString messageDuring(const std::function<void()>& action) {
        QString shown;
        QTimer answer;
        // The timer repeats because the message may not be up at the first tick. It ticks inside
        // the event loop that the open message runs, while action() is still waiting for an
        // answer.
        answer.setInterval(5);
        QObject::connect(&answer, &QTimer::timeout, [&] {
            // Both conditions are needed so that the button is pressed once the message really is
            // the modal window in front.
            if (form5.isVisible() && QApplication::activeModalWidget() == &form5) {
                shown = child<QLabel>(form5, "Label1").text();
                child<QPushButton>(form5, "BitBtn1").click();
            }
        });
        // Has to start before the action, which does not return until the message has been
        // answered. If no message opens, the result stays empty and the caller's comparison fails.
        answer.start();
        action();
        return shown;
    }

    // Members are built in this order and destroyed in reverse. text is given textSource and
    // platform, and form4 is given state, text and platform, so each must stay below what it is
    // given.
    TempDir dir;
    TestPlatform platform;
    MainState state;
    FilesWithUnreadable textSource;
    TextFiles text{textSource, platform.ansi};
    TForm5 form5{platform.feedback};
    TForm4 form4{state, text, platform.platform()};
};

TEST_F(Chooser, GradeBarChoosesRedoesAndQuits) {
    school();
    open();
    EXPECT_EQ(where(), "grade/choose");
    EXPECT_EQ(grades(), "１年|２年|４年");
    EXPECT_EQ(child<QLabel>(form4, "Label2").text(), "ボタンをえらびましょう。");

    clickGrade(1);
    EXPECT_EQ(where(), "grade/confirm");
    EXPECT_EQ(child<QLabel>(form4, "Label1").text(), "１年 でよければ、OK します。");
    // A second choice without redo replaces the first: the red mark, the sentence and the state
    // must all move to grade 2.
    clickGrade(2);
    EXPECT_EQ(grades(), "１年|*２年|４年");
    EXPECT_EQ(child<QLabel>(form4, "Label1").text(), "２年 でよければ、OK します。");
    EXPECT_EQ(state.GAKUNEN, "２年");

    click(child<QPushButton>(form4, "BitBtn58"));
    EXPECT_EQ(where(), "grade/choose");
    EXPECT_EQ(grades(), "１年|２年|４年");
    EXPECT_EQ(state.GAKUNEN, "");

    // Quit sits on the prompt bar, so it can be clicked here only because redo has just brought
    // that bar back.
    click(child<QPushButton>(form4, "BitBtn64"));
    EXPECT_EQ(where(), "closed");
    EXPECT_EQ(result(), "||");
}

TEST_F(Chooser, ComingBackFromTheTaskbarKeepsThePupilsPlace) {
    school();
    open();
    clickGrade(1);
    click(child<QPushButton>(form4, "BitBtn59"));
    clickClass(2);
    ASSERT_EQ(where(), "class/confirm");
    // Restoring a minimised window: Qt sends a spontaneous show on the way back.
    QWindowStateChangeEvent restored(Qt::WindowMinimized);
    // sendEvent delivers the event before it returns, so the checks can follow directly. A chooser
    // that reloaded its lists on it would be back at "grade/choose" with the class mark gone.
    QApplication::sendEvent(&form4, &restored);
    EXPECT_EQ(where(), "class/confirm");
    EXPECT_EQ(classes(), "１組|*２組|３組");
    EXPECT_EQ(result(), "１年|２組|");
}

TEST_F(Chooser, ClassBarChoosesRedoesAndGoesBack) {
    school();
    open();
    clickGrade(1);
    click(child<QPushButton>(form4, "BitBtn59"));
    EXPECT_EQ(where(), "class/choose");
    EXPECT_EQ(child<QLabel>(form4, "Label4").text(), "１年 のボタンをえらんでください。");
    EXPECT_EQ(classes(), "１組|２組|３組");

    clickClass(1);
    clickClass(2);
    EXPECT_EQ(where(), "class/confirm");
    EXPECT_EQ(classes(), "１組|*２組|３組");
    EXPECT_EQ(child<QLabel>(form4, "Label3").text(), "１年 ２組 でよければ、OK します。");

    // Redo drops the class and keeps the grade; going back, further down, drops the grade as well.
    click(child<QPushButton>(form4, "BitBtn61"));
    EXPECT_EQ(where(), "class/choose");
    EXPECT_EQ(classes(), "１組|２組|３組");
    EXPECT_EQ(state.KUMI, "");

    click(child<QPushButton>(form4, "BitBtn65"));
    EXPECT_EQ(where(), "grade/choose");
    EXPECT_EQ(result(), "||");
}

TEST_F(Chooser, NameBarChoosesRedoesGoesBackAndAccepts) {
    school();
    open();
    clickGrade(1);
    click(child<QPushButton>(form4, "BitBtn59"));
    clickClass(2);
    click(child<QPushButton>(form4, "BitBtn60"));
    EXPECT_EQ(where(), "name/choose");
    EXPECT_EQ(child<QLabel>(form4, "Label6").text(), "１年 ２組 のボタンをえらんでください。");
    EXPECT_EQ(names(), "うみ|えま|おと");
    // The flow keeps positions as text, not captions: "1" for the first grade and "2" for the
    // second class.
    EXPECT_EQ(form4.flow().M12, "1");
    EXPECT_EQ(form4.flow().M22, "2");

    clickName(1);
    clickName(3);
    EXPECT_EQ(where(), "name/confirm");
    EXPECT_EQ(names(), "うみ|えま|*おと");
    EXPECT_EQ(child<QLabel>(form4, "Label5").text(), "１年 ２組 おと でよければ、OK します。");
    EXPECT_EQ(state.SHIMEI, "おと");

    click(child<QPushButton>(form4, "BitBtn63"));
    EXPECT_EQ(where(), "name/choose");
    EXPECT_EQ(names(), "うみ|えま|おと");
    EXPECT_EQ(state.SHIMEI, "");

    // Back from the names clears the class but keeps the grade, which is why the final result
    // still has １年 without choosing it again.
    click(child<QPushButton>(form4, "BitBtn66"));
    EXPECT_EQ(where(), "class/choose");
    EXPECT_EQ(state.KUMI, "");

    clickClass(1);
    click(child<QPushButton>(form4, "BitBtn60"));
    // Class 1 has two names where class 2 had three, so the third button must be hidden again and
    // no old caption may remain.
    EXPECT_EQ(names(), "あおい|いつき");
    clickName(2);
    click(child<QPushButton>(form4, "BitBtn62"));
    EXPECT_EQ(where(), "closed");
    EXPECT_EQ(result(), "１年|１組|いつき");
}

TEST_F(Chooser, GradeWithoutClassesGoesStraightToItsNames) {
    school();
    open();
    // An earlier pass through a class of another grade leaves its prompt behind.
    clickGrade(1);
    click(child<QPushButton>(form4, "BitBtn59"));
    clickClass(1);
    click(child<QPushButton>(form4, "BitBtn60"));
    click(child<QPushButton>(form4, "BitBtn66"));
    click(child<QPushButton>(form4, "BitBtn65"));

    clickGrade(2);
    click(child<QPushButton>(form4, "BitBtn59"));
    EXPECT_EQ(where(), "name/choose");
    // The class １組 from the earlier pass must not turn up in this prompt.
    EXPECT_EQ(child<QLabel>(form4, "Label6").text(), "２年 のボタンをえらんでください。");
    EXPECT_EQ(names(), "かい|きら");
    EXPECT_EQ(form4.flow().M12, "2");

    clickName(2);
    // The two spaces enclose the empty class: grade, space, nothing, space, name.
    EXPECT_EQ(child<QLabel>(form4, "Label5").text(), "２年  きら でよければ、OK します。");
    click(child<QPushButton>(form4, "BitBtn63"));
    // With no classes to return to, back leads from the names straight to the grades.
    click(child<QPushButton>(form4, "BitBtn66"));
    EXPECT_EQ(where(), "grade/choose");

    clickGrade(2);
    click(child<QPushButton>(form4, "BitBtn59"));
    clickName(1);
    click(child<QPushButton>(form4, "BitBtn62"));
    EXPECT_EQ(result(), "２年||かい");
}

TEST_F(Chooser, VacantGradePositionKeepsTheFileNumbers) {
    school();
    roster(QStringLiteral("学年4.txt"), QStringLiteral("<学級名>\n４年１組\n<1>\nさくら\n"));
    open();
    clickGrade(4);
    EXPECT_EQ(state.GAKUNEN, "４年");
    click(child<QPushButton>(form4, "BitBtn59"));
    // The position in the list picks the file. If the vacant third line were dropped from the
    // count, ４年 would become 3 and 学年4.txt would not be found.
    EXPECT_EQ(form4.flow().M12, "4");
    EXPECT_EQ(classes(), "４年１組");
}

TEST_F(Chooser, GradeWithoutFileAsksForAnotherGrade) {
    school();
    open();
    clickGrade(4);
    // Counted after the grade was clicked, so the difference covers the OK press alone.
    const int beeps = platform.feedback.beeps;
    EXPECT_EQ(messageDuring([&] { click(child<QPushButton>(form4, "BitBtn59")); }),
              "ボタンをえらんでください。");
    EXPECT_EQ(platform.feedback.beeps, beeps + 1);
    EXPECT_EQ(where(), "grade/choose");
    EXPECT_EQ(grades(), "１年|２年|４年");
    // The refused grade is withdrawn, not just reported; choosing grade 1 afterwards shows that
    // the chooser still works.
    EXPECT_EQ(state.GAKUNEN, "");

    clickGrade(1);
    click(child<QPushButton>(form4, "BitBtn59"));
    EXPECT_EQ(where(), "class/choose");
}

TEST_F(Chooser, ClassWithoutNameListShowsNoNamesAndLeadsBack) {
    school();
    open();
    clickGrade(1);
    click(child<QPushButton>(form4, "BitBtn59"));
    clickClass(3);
    click(child<QPushButton>(form4, "BitBtn60"));
    EXPECT_EQ(where(), "name/choose");
    // The third class has no section in kGradeOne. That is not an error: the name panel opens
    // empty and back still works.
    EXPECT_EQ(names(), "");
    click(child<QPushButton>(form4, "BitBtn66"));
    EXPECT_EQ(where(), "class/choose");
}

TEST_F(Chooser, WithoutGradeListOpensOnClassesOfGradeOne) {
    roster(QStringLiteral("学年1.txt"), kGradeOne);
    open();
    EXPECT_EQ(where(), "class/choose");
    clickClass(2);
    click(child<QPushButton>(form4, "BitBtn60"));
    EXPECT_EQ(where(), "name/choose");
    // Without a grade list the grade's position is 1 although its caption stays empty, so the
    // prompt below begins with a space and the result with a bar.
    EXPECT_EQ(form4.flow().M12, "1");
    EXPECT_EQ(names(), "うみ|えま|おと");
    EXPECT_EQ(child<QLabel>(form4, "Label6").text(), " ２組 のボタンをえらんでください。");
    clickName(1);
    click(child<QPushButton>(form4, "BitBtn62"));
    EXPECT_EQ(result(), "|２組|うみ");
}

TEST_F(Chooser, WithoutGradeListBackFromClassesQuits) {
    roster(QStringLiteral("学年1.txt"), kGradeOne);
    open();
    clickClass(1);
    // Redo comes first because back is on the prompt bar, which is hidden while a class is chosen.
    click(child<QPushButton>(form4, "BitBtn61"));
    click(child<QPushButton>(form4, "BitBtn65"));
    EXPECT_EQ(where(), "closed");
    EXPECT_EQ(result(), "||");
}

TEST_F(Chooser, NamesOnlyOpensOnNamesAndBackQuits) {
    roster(QStringLiteral("学年1.txt"), QStringLiteral("<学級名>\n<1>\nあおい\nいつき\n"));
    open();
    EXPECT_EQ(where(), "name/choose");
    clickName(1);
    // Grade and class are both empty here, and their two separating spaces remain in front of the
    // name.
    EXPECT_EQ(child<QLabel>(form4, "Label5").text(), "  あおい でよければ、OK します。");
    click(child<QPushButton>(form4, "BitBtn63"));
    click(child<QPushButton>(form4, "BitBtn66"));
    EXPECT_EQ(where(), "closed");
    EXPECT_EQ(result(), "||");
}

TEST_F(Chooser, RosterWithoutEntriesClosesAtOnceAsNameless) {
    roster(QStringLiteral("学年1.txt"), QStringLiteral("<学級名>\n"));
    // Does not use open(), because this window closes by itself and waiting for it to be exposed
    // could fail.
    form4.show();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !form4.isVisible(); }));
    EXPECT_EQ(result(), "||無名");
}

TEST_F(Chooser, ModalChooserWithoutEntriesReturns) {
    roster(QStringLiteral("学年1.txt"), QStringLiteral("<学級名>\n"));
    QTimer guard;
    guard.setSingleShot(true);
    // Ends exec() after five seconds if the chooser stays open, so a failure is reported instead
    // of hanging the run.
    QObject::connect(&guard, &QTimer::timeout, &form4, &QDialog::reject);
    guard.start(5000);
    form4.exec();
    // A single-shot timer turns inactive when it fires, so an active guard proves that the window
    // closed without its help.
    EXPECT_TRUE(guard.isActive()) << "the chooser did not close by itself";
    EXPECT_EQ(state.SHIMEI, "無名");
}

TEST_F(Chooser, OkWithoutChoiceTellsThePupilAndChangesNothing) {
    school();
    open();
    // The OK buttons sit on the hidden confirm bars here; the keyboard can still reach them.
    EXPECT_EQ(messageDuring([&] { child<QPushButton>(form4, "BitBtn59").click(); }),
              "うえにある ボタンをえらんでください。");
    EXPECT_EQ(where(), "grade/choose");

    clickGrade(1);
    click(child<QPushButton>(form4, "BitBtn59"));
    EXPECT_EQ(messageDuring([&] { child<QPushButton>(form4, "BitBtn60").click(); }),
              "ボタンをえらんでください。");
    EXPECT_EQ(where(), "class/choose");

    clickClass(1);
    click(child<QPushButton>(form4, "BitBtn60"));
    EXPECT_EQ(messageDuring([&] { child<QPushButton>(form4, "BitBtn62").click(); }),
              "うえにある ボタンをえらんでください。");
    EXPECT_EQ(where(), "name/choose");
    // The refused OK leaves the earlier grade and class in place and the name empty.
    EXPECT_EQ(result(), "１年|１組|");
}

TEST_F(Chooser, CloseBoxAcceptsOnlyAChosenName) {
    // reach brings a freshly opened chooser to the point where it is closed; result is what the
    // caller would then keep.
    struct Case {
        const char* name;
        std::function<void()> reach;
        QString result;
    };
    const std::vector<Case> cases = {
        {"grade chosen", [&] { clickGrade(1); }, "||"},
        {"class chosen",
         [&] {
             clickGrade(1);
             click(child<QPushButton>(form4, "BitBtn59"));
             clickClass(1);
         },
         "||"},
        {"names shown",
         [&] {
             clickGrade(2);
             click(child<QPushButton>(form4, "BitBtn59"));
         },
         "||"},
        {"name chosen",
         [&] {
             clickGrade(1);
             click(child<QPushButton>(form4, "BitBtn59"));
             clickClass(2);
             click(child<QPushButton>(form4, "BitBtn60"));
             clickName(2);
         },
         "１年|２組|えま"},
    };
    school();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The same window and state serve all cases, so the values left by the case before are
        // cleared, and open() must start again on the grades.
        state.GAKUNEN.clear();
        state.KUMI.clear();
        state.SHIMEI.clear();
        open();
        c.reach();
        // close() goes through the window's close event, as the close box does.
        form4.close();
        EXPECT_EQ(where(), "closed");
        // The caller keeps grade and class only with a name; without one it ends the program.
        const QString kept = state.SHIMEI.isEmpty() ? QStringLiteral("||") : result();
        EXPECT_EQ(kept, c.result);
    }
}

TEST_F(Chooser, EscapeDoesNotClose) {
    school();
    open();
    // QDialog rejects on Escape by default, so this holds only as long as the chooser handles the
    // key itself.
    QTest::keyClick(&form4, Qt::Key_Escape);
    EXPECT_EQ(where(), "grade/choose");
}

TEST_F(Chooser, UnreadableGradeFileStopsWithErrorBoxOnTheGrades) {
    school();
    // The file exists on disk and only its reading fails. Unlike a missing file, which brings the
    // message window and withdraws the grade, this gives an error box and leaves the choice and
    // the confirm bar standing.
    textSource.unreadable = QStringLiteral("学年1.txt");
    open();
    clickGrade(1);
    click(child<QPushButton>(form4, "BitBtn59"));
    // Must be an ASSERT, since the next line reads the first element.
    ASSERT_EQ(platform.dialogs.errors.size(), 1);
    EXPECT_THAT(platform.dialogs.errors[0], ContainsText(QStringLiteral("学年1.txt")));
    EXPECT_EQ(where(), "grade/confirm");
}

TEST_F(Chooser, WindowLayout) {
    EXPECT_EQ(form4.windowTitle(), "名前フォルダの設定");
    EXPECT_FALSE(form4.windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(form4.windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(form4.windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_EQ(child<QFrame>(form4, "Panel2").palette().color(QPalette::Window),
              QColor(192, 220, 192));
    // The window has not been shown yet, so isVisible would be false for each button; isHidden
    // tells whether one was hidden on its own account.
    for (int tag = 1; tag <= 7; ++tag)
        EXPECT_FALSE(gradeButton(tag).isHidden());
    EXPECT_EQ(gradeButton(7).text(), "A");

    struct Place {
        QPushButton& button;
        const char* objectName;
        QRect geometry;
        int pixels;
        bool bold;
    };
    // Measured at the design size, before any resize, relative to each button's parent. Names run
    // down in columns of seven, so slot 8 starts the second column at the top and slot 42 ends the
    // sixth.
    const Place places[] = {
        {gradeButton(1), "BitBtn3", {442, 24, 200, 60}, 27, false},
        {gradeButton(7), "BitBtn57", {442, 418, 200, 60}, 27, false},
        {classButton(1), "BitBtn9", {411, 13, 240, 55}, 27, false},
        {classButton(8), "BitBtn16", {411, 440, 240, 55}, 27, false},
        {nameButton(1), "BitBtn17", {16, 7, 170, 65}, 21, true},
        {nameButton(2), "BitBtn1", {16, 78, 170, 65}, 21, true},
        {nameButton(3), "BitBtn2", {16, 149, 170, 65}, 21, true},
        {nameButton(4), "BitBtn18", {16, 220, 170, 65}, 21, true},
        {nameButton(8), "BitBtn22", {198, 7, 170, 65}, 21, true},
        {nameButton(42), "BitBtn56", {927, 433, 170, 65}, 21, true},
        {child<QPushButton>(form4, "BitBtn59"), "BitBtn59", {621, 8, 152, 58}, 21, false},
        {child<QPushButton>(form4, "BitBtn58"), "BitBtn58", {821, 8, 152, 58}, 21, true},
        {child<QPushButton>(form4, "BitBtn64"), "BitBtn64", {821, 8, 152, 58}, 21, true},
    };
    for (const Place& p : places) {
        SCOPED_TRACE(p.objectName);
        EXPECT_EQ(p.button.objectName(), p.objectName);
        EXPECT_EQ(p.button.geometry(), p.geometry);
        EXPECT_EQ(p.button.font().pixelSize(), p.pixels);
        EXPECT_EQ(p.button.font().bold(), p.bold);
        EXPECT_EQ(p.button.cursor().shape(), Qt::PointingHandCursor);
    }

    // The bars stay at the bottom edge; the rest is drawn at the scale that fits the window,
    // centred across it.
    school();
    // Opened before resizing, because Qt puts off the resize event of a hidden widget until it is
    // shown, and the geometry would be read too early.
    open();
    form4.resize(1024, 700);
    EXPECT_EQ(child<QFrame>(form4, "Panel2").geometry(), QRect(0, 0, 1024, 700));
    EXPECT_EQ(child<QFrame>(form4, "Panel1").geometry(), QRect(0, 700 - 68, 1024, 68));
    // Width is the limit here and the scale is about 0.92: x 442 becomes 407, the height 60
    // becomes 55, the 27 pixel font 25 and the bar's 74 become 68.
    EXPECT_EQ(gradeButton(1).geometry(), QRect(407, 22, 184, 55));
    EXPECT_EQ(gradeButton(1).font().pixelSize(), 25);
    form4.resize(1600, 660);
    EXPECT_EQ(child<QFrame>(form4, "Panel1").geometry(), QRect(0, 660 - 74, 1600, 74));
    // Here the scale is 1 and the spare width is split, which moves the content 243 to the right.
    // The bar itself spans the full 1600, but its buttons move by the same 243.
    EXPECT_EQ(gradeButton(1).geometry(), QRect(243 + 442, 24, 200, 60));
    EXPECT_EQ(child<QPushButton>(form4, "BitBtn64").geometry(), QRect(243 + 821, 8, 152, 58));
}

// A class of 42, short and long names, kanji, kana and Latin letters, on the smallest screen
// the chooser is made for and on the demo's window: every button lies in the window above
// the bar, every caption and the confirmation sentence are drawn whole.
TEST_F(Chooser, FortyTwoNamesFitTheWindowWholeFromEightHundredBySixHundredUp) {
    const QStringList kinds = {
        QStringLiteral("林"),
        QStringLiteral("佐藤花子"),
        QStringLiteral("さいとう　はなこ"),
        QStringLiteral("わたなべ　ゆうたろう"),
        QStringLiteral("勅使河原　左衛門三郎"),
        QStringLiteral("Alexander Maximilian"),
        QStringLiteral("マリア・フェルナンダ・ロドリゲス"),
    };
    QString list = QStringLiteral("<学級名>\n<1>\n");
    QStringList names;
    for (int i = 0; i < 42; ++i) {
        // The first seven names are bare and later rounds get a number, so index 8 is "佐藤花子1". All
        // 42 differ, and a name in the wrong slot is noticed.
        names << kinds[i % kinds.size()] +
                     (i >= kinds.size() ? QString::number(i / kinds.size()) : QString());
        list += names.back() + u'\n';
    }
    // With no grade list and no classes, the chooser opens directly on the names.
    roster(QStringLiteral("学年1.txt"), list);
    for (const QSize size : {QSize(800, 600), QSize(1024, 720)}) {
        SCOPED_TRACE(size.width());
        form4.resize(size);
        open();
        ASSERT_EQ(where(), QStringLiteral("name/choose"));
        const QRect bar = child<QFrame>(form4, "Panel9").geometry();
        const auto drawnWhole = [](const QWidget& widget, const QString& text, int room) {
            return QFontMetrics(widget.font()).horizontalAdvance(text) <= room;
        };
        for (int slot = 1; slot <= 42; ++slot) {
            SCOPED_TRACE(slot);
            QPushButton& button = nameButton(slot);
            ASSERT_TRUE(button.isVisible());
            EXPECT_EQ(button.text(), names[slot - 1]);
            // A button's own position is relative to its parent, so it is mapped to the window
            // before being compared with the window's rectangle.
            const QRect place(button.mapTo(&form4, QPoint(0, 0)), button.size());
            EXPECT_TRUE(form4.rect().contains(place)) << place.x() << "," << place.y();
            EXPECT_LE(place.bottom(), bar.top());
            QStyleOptionButton option;
            option.initFrom(&button);
            option.text = button.text();
            // The room the style leaves for the caption inside the button's frame; the full button
            // width would let text pass that is cut at the edges.
            const QRect contents =
                button.style()->subElementRect(QStyle::SE_PushButtonContents, &option, &button);
            EXPECT_TRUE(drawnWhole(button, button.text(), contents.width()))
                << button.font().pixelSize() << " px in " << contents.width();
        }
        // Slot 7 holds the long katakana name, names[6] because slots count from 1.
        clickName(7);
        const QLabel& sentence = child<QLabel>(form4, "Label5");
        const QPushButton& ok = child<QPushButton>(form4, "BitBtn62");
        EXPECT_THAT(sentence.text(),
                    ContainsText(names[6] + QStringLiteral(" でよければ、OK します。")));
        EXPECT_TRUE(drawnWhole(sentence, sentence.text(), sentence.width()));
        EXPECT_GE(sentence.x(), 0);
        EXPECT_LE(sentence.geometry().right(), ok.x());
        // Shrinking the font is an accepted way to fit the sentence, but not below this size.
        EXPECT_GE(sentence.font().pixelSize(), kSmallestNamePixels);
        // The next size then starts with a new show, which must return to the prompt bar although
        // this pass ended on the confirm bar.
        form4.hide();
    }
}

} // namespace
} // namespace zepa
