/*
 * Drives the export of a teaching folder to the desktop over files in a temporary directory, while
 * a fake platform supplies the desktop path, answers the question and records dialogs and beeps.
 * The fixture builds a source tree P beside an empty Desktop; run() turns a link path into
 * arguments and hands them to DTPCOPY together with the fixture's state and progress recorder.
 * Tests then compare the resulting tree, questions, messages and counters. State is read at each
 * run, so a test can point it at an exported copy and export that again.
 */
#include "navigation/DesktopExport.h"
#include "fakes/FakePlatform.h"
#include "fakes/TempDir.h"
#include "fakes/Utf8.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace zepa;
using namespace zepa::testing;

namespace {

class RecordingProgress : public CopyProgress {
public:
    void begin() override { ++begun; }
    // Each step overwrites the last one, so after a run the pair holds the final step. It answers
    // true every time, so no run here is stopped through the progress display.
    bool step(int done, int total, const QString&) override {
        last = {done, total};
        return true;
    }
    void end() override { ++ended; }
    // Counters rather than flags: a second begin or end within one run would show as 2.
    int begun = 0, ended = 0;
    std::pair<int, int> last;
};

class DesktopExportTest : public ::testing::Test {
protected:
    // VUNO and the program lie beside 教材, not in it, so a listing of the desktop shows whether an
    // export brought them along or a copy took the folder alone.
    DesktopExportTest() {
        dir.write(u("P/教材/index.html"), "index");
        dir.write(u("P/教材/作品/a.vnx"), "A");
        dir.write(u("P/VUNO/vuno.exe"), "vuno");
        dir.write(u("P/VUNO/ZEPAの設定.txt"), "settings");
        dir.write(u("P/VUNO/学年1.txt"), "roster");
        dir.write(u("P/_zepa"), "program");
        // The owner's execute bit is set explicitly because the export test expects the exported
        // program to carry it.
        QFile::setPermissions(dir.host(u("P/_zepa")),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        dir.mkdir(u("Desktop"));
        test.desktop.desktop = dir.win(u("Desktop"));
        state.VUNOEDIR = dir.win(u("P/VUNO"));
        state.programFile = dir.win(u("P/_zepa"));
    }
    // Joins both parts into one link path and lets exportArguments split it again, so the
    // splitting is exercised by each run. An empty VUNO path asks for a plain copy, a filled one
    // for an export.
    void run(const QString& F1, const QString& F2, bool withVuno) {
        const ExportArguments link = exportArguments(F1 + QLatin1Char('\\') + F2);
        DTPCOPY(link.F1, link.FF, link.F2, withVuno ? state.VUNOEDIR : QString(), state,
                test.platform(), progress);
    }
    TempDir dir;
    TestPlatform test;
    MainState state;
    RecordingProgress progress;
};

} // namespace

// The last backslash parts source from desktop name, and the last part of the source is the folder
// name: C:\a\b\c gives C:\a\b, b and c. Without a backslash the text serves as both names and the
// source is empty; a trailing backslash leaves an empty desktop name.
TEST_F(DesktopExportTest, LinkPathsSplitIntoFolderFolderNameAndDesktopName) {
    EXPECT_EQ(exportArguments(u("C:\\教材\\みんな")),
              (ExportArguments{u("C:\\教材"), u("教材"), u("みんな")}));
    EXPECT_EQ(exportArguments(u("C:\\a\\b\\c")), (ExportArguments{u("C:\\a\\b"), u("b"), u("c")}));
    EXPECT_EQ(exportArguments(u("name")), (ExportArguments{u(""), u("name"), u("name")}));
    EXPECT_EQ(exportArguments(u("C:\\x\\")), (ExportArguments{u("C:\\x"), u("x"), u("")}));
}

// Both runs use the same names, so the two questions differ in their verb alone: copy without a
// VUNO path, export with one.
TEST_F(DesktopExportTest, TheQuestionNamesFolderAndDesktopFolder) {
    run(dir.win(u("P/教材")), u("みんな"), false);
    run(dir.win(u("P/教材")), u("みんな"), true);
    EXPECT_EQ(test.dialogs.questions,
              (QStringList{u("教材 を\rデスクトップ上の みんな にコピーします。"),
                           u("教材 を\rデスクトップ上の みんな にエクスポートします。")}));
}

TEST_F(DesktopExportTest, NoLeavesTheDesktopUntouched) {
    test.dialogs.answerYes = false;
    run(dir.win(u("P/教材")), u("みんな"), true);
    EXPECT_TRUE(listTree(dir.host(u("Desktop"))).isEmpty());
    // The listings hold files without their folders, so an empty みんな left behind has to be looked
    // for separately.
    EXPECT_FALSE(dir.exists(u("Desktop/みんな")));
    EXPECT_EQ(progress.begun, 0);
}

TEST_F(DesktopExportTest, ACopyPlacesTheFolderOnly) {
    run(dir.win(u("P/教材")), u("みんな"), false);
    EXPECT_EQ(listTree(dir.host(u("Desktop"))),
              (QStringList{u("みんな/教材/index.html"), u("みんな/教材/作品/a.vnx")}));
    EXPECT_EQ(progress.begun, 1);
    EXPECT_EQ(progress.ended, 1);
    // The folder holds two files, index.html and a.vnx, so the last step reads 2 of 2.
    EXPECT_EQ(progress.last, std::make_pair(2, 2));
    EXPECT_TRUE(test.dialogs.messages.isEmpty());
}

// The target already exists: the export merges into it, replacing index.html and leaving 古い.vnx,
// which has no counterpart in the source.
TEST_F(DesktopExportTest, AnExportRunsOnItsOwnInTheSubFolderLayout) {
    dir.write(u("Desktop/みんな/教材/古い.vnx"), "from an earlier export");
    dir.write(u("Desktop/みんな/教材/index.html"), "old index");
    run(dir.win(u("P/教材")), u("みんな"), true);
    // VUNO moves inside the material folder and the program goes beside it. The list is compared
    // in order; "." sorts before "/", which puts 教材.exe ahead of the contents of 教材.
    EXPECT_EQ(listTree(dir.host(u("Desktop"))),
              (QStringList{u("みんな/教材.exe"), u("みんな/教材/VUNO/ZEPAの設定.txt"),
                           u("みんな/教材/VUNO/vuno.exe"), u("みんな/教材/VUNO/学年1.txt"),
                           u("みんな/教材/index.html"), u("みんな/教材/作品/a.vnx"),
                           u("みんな/教材/古い.vnx")}));
    EXPECT_EQ(dir.read(u("Desktop/みんな/教材/index.html")), "index");
    // Named after the folder, without the classroom "_": it starts in normal mode.
    EXPECT_EQ(dir.read(u("Desktop/みんな/教材.exe")), "program");
    EXPECT_TRUE(QFileInfo(dir.host(u("Desktop/みんな/教材.exe"))).isExecutable());
    EXPECT_TRUE(test.dialogs.messages.isEmpty());
}

TEST_F(DesktopExportTest, AnExportOfAProgramWithItsOwnQtTakesTheQtAlong) {
    dir.write(u("P/qt.conf"), "[Paths]\nPrefix=runtime\n");
    dir.write(u("P/runtime/lib/libQt6Core.so.6"), "core");
    dir.write(u("P/runtime/libexec/QtWebEngineProcess"), "helper");
    QFile::setPermissions(dir.host(u("P/runtime/libexec/QtWebEngineProcess")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // The copy has to run before the export: both write to みんな, and after an export the runtime
    // folder would be there anyway.
    run(dir.win(u("P/教材")), u("みんな"), false);
    EXPECT_FALSE(dir.exists(u("Desktop/みんな/runtime"))) << "a copy takes the material only";

    run(dir.win(u("P/教材")), u("みんな"), true);
    EXPECT_EQ(dir.read(u("Desktop/みんな/qt.conf")), "[Paths]\nPrefix=runtime\n");
    EXPECT_EQ(dir.read(u("Desktop/みんな/runtime/lib/libQt6Core.so.6")), "core");
    EXPECT_TRUE(
        QFileInfo(dir.host(u("Desktop/みんな/runtime/libexec/QtWebEngineProcess"))).isExecutable());
    EXPECT_TRUE(test.dialogs.messages.isEmpty());

    // The exported copy exports itself again: its Qt is its own target and stays untouched.
    state.VUNOEDIR = dir.win(u("Desktop/みんな/教材/VUNO"));
    state.programFile = dir.win(u("Desktop/みんな/教材.exe"));
    // Rewriting the library with its own bytes would pass a comparison of contents, so the
    // modification time is compared instead.
    const QDateTime stamp =
        QFileInfo(dir.host(u("Desktop/みんな/runtime/lib/libQt6Core.so.6"))).lastModified();
    run(dir.win(u("Desktop/みんな/教材")), u("みんな"), true);
    EXPECT_EQ(QFileInfo(dir.host(u("Desktop/みんな/runtime/lib/libQt6Core.so.6"))).lastModified(),
              stamp);
    EXPECT_TRUE(test.dialogs.messages.isEmpty());
}

// Source and target are the same folder: Desktop\みんな\教材 sent to みんな lands on itself. Opening a
// file for writing over itself would empty it, hence the checks on time stamp and program
// contents.
TEST_F(DesktopExportTest, AnExportedCopyExportingItselfAgainChangesNoFile) {
    run(dir.win(u("P/教材")), u("みんな"), true);
    state.VUNOEDIR = dir.win(u("Desktop/みんな/教材/VUNO"));
    state.programFile = dir.win(u("Desktop/みんな/教材.exe"));
    const QStringList before = listTree(dir.host(u("Desktop")));
    const QDateTime stamp = QFileInfo(dir.host(u("Desktop/みんな/教材/作品/a.vnx"))).lastModified();
    run(dir.win(u("Desktop/みんな/教材")), u("みんな"), true);
    EXPECT_EQ(listTree(dir.host(u("Desktop"))), before);
    EXPECT_EQ(QFileInfo(dir.host(u("Desktop/みんな/教材/作品/a.vnx"))).lastModified(), stamp);
    EXPECT_EQ(dir.read(u("Desktop/みんな/教材.exe")), "program");
    EXPECT_TRUE(test.dialogs.messages.isEmpty());
    EXPECT_EQ(test.feedback.beeps, 0);
}

// Seven names, one beep each. The last holds U+202E, which turns the display direction, so that
// "exe.txt" after it would be shown as "txt.exe".
TEST_F(DesktopExportTest, RefusedDesktopNamesBeepWithoutAQuestion) {
    for (const char* name : {"", ".", "..", "a:b", "a/b", "C:", "みんな\u202Eexe.txt"}) {
        DTPCOPY(dir.win(u("P/教材")), u("教材"), u(name), QString(), state, test.platform(),
                progress);
    }
    EXPECT_EQ(test.feedback.beeps, 7);
    EXPECT_TRUE(test.dialogs.questions.isEmpty());
    EXPECT_TRUE(listTree(dir.host(u("Desktop"))).isEmpty());
    EXPECT_TRUE(isRefusedDesktopName(u("a\\b")));
    EXPECT_FALSE(isRefusedDesktopName(u("みんなの 作品")));
    // The question shows what the names hold.
    EXPECT_EQ(exportQuestion(u("教\u200Bざい"), u("みんな"), false),
              u("教<U+200B>ざい を\rデスクトップ上の みんな にコピーします。"));
}

TEST_F(DesktopExportTest, FailuresAreNamedAndTheCopyGoesOn) {
    dir.write(u("Desktop/みんな/教材/作品/a.vnx"), "read-only");
    QFile::setPermissions(dir.host(u("Desktop/みんな/教材/作品/a.vnx")), QFile::ReadOwner);
    run(dir.win(u("P/教材")), u("みんな"), true);
    // An assertion that ends the test, because the next check reads the first message.
    ASSERT_EQ(test.dialogs.messages.size(), 1);
    EXPECT_EQ(test.dialogs.messages[0],
              u("次のファイルはコピーできませんでした。\r") + dir.win(u("P/教材/作品/a.vnx")));
    EXPECT_EQ(dir.read(u("Desktop/みんな/教材/index.html")), "index");
    EXPECT_EQ(dir.read(u("Desktop/みんな/教材/VUNO/vuno.exe")), "vuno");
}

// The target would be P/教材/作品/みんな, inside the folder being copied, so the copy would run into its
// own output.
TEST_F(DesktopExportTest, ADesktopInsideTheMaterialIsRefused) {
    test.desktop.desktop = dir.win(u("P/教材/作品"));
    run(dir.win(u("P/教材")), u("みんな"), true);
    EXPECT_EQ(test.feedback.beeps, 1);
    EXPECT_EQ(listTree(dir.host(u("P/教材/作品"))), QStringList{u("a.vnx")});
}

// A folder right under a drive's root ("file:///Z:/教材!") names the root as the folder to
// copy: the whole disk. Such a source, and one that holds the desktop, is refused before the
// question.
TEST_F(DesktopExportTest, ADriveRootOrAFolderHoldingTheDesktopIsNoSource) {
    // Were the question asked, "no" keeps a fault from copying the whole disk.
    test.dialogs.answerYes = false;
    // The first three come down to the drive root, "z:\.." by climbing, and the fourth is the root
    // of a share. The last two both mean the temporary folder, which holds Desktop.
    const QStringList sources = {u("Z:"),   u("Z:\\"),         u("z:\\.."), u("\\\\server\\share"),
                                 dir.win(), dir.win(u("P/.."))};
    for (const QString& F1 : sources) {
        SCOPED_TRACE(F1.toStdString());
        EXPECT_TRUE(isRefusedSource(F1, test.desktop.desktop, test.platform().files));
    }
    for (const QString& F1 : sources)
        DTPCOPY(F1, u("教材"), u("教材"), state.VUNOEDIR, state, test.platform(), progress);
    EXPECT_EQ(test.feedback.beeps, int(sources.size()));
    EXPECT_TRUE(test.dialogs.questions.isEmpty());
    EXPECT_TRUE(listTree(dir.host(u("Desktop"))).isEmpty());
    // The counterpart: 教材 neither is a root nor holds the desktop, so it is accepted.
    EXPECT_FALSE(
        isRefusedSource(dir.win(u("P/教材")), test.desktop.desktop, test.platform().files));
    const ExportArguments link = exportArguments(u("Z:\\教材"));
    EXPECT_EQ(link.F1, u("Z:"));
}
