#include "launcher/WorkOpeners.h"
#include "ScriptedProcesses.h"
#include "fakes/FakePlatform.h"
#include "fakes/TempDir.h"

#include <gtest/gtest.h>

using namespace zepa;
using namespace zepa::testing;

namespace {

// The text of the message given after the third failed try; it is compared whole, so its
// full-width space at the end counts.
const QString clickAgain = QStringLiteral("もう一度クリックしてください．　");
// First half of the notice shown at each try; in the recorded notice "|" and a file name follow
// it.
const QString starting = QStringLiteral("はじめます・・・");

// A main window whose event rounds can run another handler, as a second click would.
class ReentrantWindow : public RecordingWindow {
public:
    void processEvents() override {
        RecordingWindow::processEvents();
        if (onEvents) {
            // The handler is taken out and cleared before it runs. One that starts another request
            // comes back here through that request's own event rounds and would otherwise call
            // itself again. The explicit nullptr is needed because a moved-from std::function has
            // no specified content.
            auto handler = std::move(onEvents);
            onEvents = nullptr;
            handler();
        }
    }
    // Runs in the next event round only; a test that wants a second run must set it again.
    std::function<void()> onEvents;
};

class WorkOpenersTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The file has to exist: HIRAKU hands a project to the system instead when the program
        // named by VUNOEXE is gone.
        dir.write(QStringLiteral("V/vuno.exe"), "stand-in");
        state.VUNOEXE = dir.win(QStringLiteral("V/vuno.exe"));
        // The folder settings end in a backslash, and the expected start folders are compared with
        // it.
        state.ZEPAHOZON = dir.win(QStringLiteral("save")) + QLatin1Char('\\');
        state.KIJUNDIR = dir.win(QStringLiteral("material")) + QLatin1Char('\\');
        state.programFile = dir.win(QStringLiteral("P/zepa"));
        // Two sizes above zero select the placed start; a zero or negative one selects the plain
        // start through the shell.
        state.XX = 800;
        state.YY = 600;
        // Window 77 of process 4242 is there at every look, so a start that yields this process id
        // finds its window.
        processes.windowsAt = [](int) { return std::vector<TopLevelWindow>{{77, 4242, 0, true}}; };
    }
    // Every start fails at once.
    void startsFail() { processes.startPids = {0}; }

    TempDir dir;
    TestPlatform fakes;
    ScriptedProcesses processes;
    // Members are built in the order they are declared, so the fakes and processes must come
    // before platform, and platform, window and state before openers.
    Platform platform{fakes.files,  fakes.ansi,      fakes.shell,   processes,      fakes.transfers,
                      fakes.screen, fakes.clipboard, fakes.dialogs, fakes.feedback, fakes.desktop};
    ReentrantWindow window;
    MainState state;
    WorkOpeners openers{state, platform, window, [](int) {}};
};

// --- SHELLVUNOE -----------------------------------------------------------------------------

TEST_F(WorkOpenersTest, PlacedStartPutsTheWindowAtTheConfiguredRectangle) {
    // The space in the name shows that the path travels as one argument and that the notice
    // carries only the file name.
    const QString project = dir.win(QStringLiteral("works/a b.vnx"));
    openers.SHELLVUNOE(state.VUNOEXE, project);
    EXPECT_EQ(processes.starts, QStringList{state.VUNOEXE + QLatin1Char('|') + project + '|'});
    ASSERT_EQ(processes.placed.size(), 1U);
    EXPECT_EQ(processes.placed[0].window, 77U);
    EXPECT_EQ(processes.placed[0].rect, QRect(0, 0, 800, 600));
    EXPECT_EQ(processes.fronts, std::vector<std::uint32_t>{77});
    EXPECT_EQ(window.notices, QStringList{starting + QStringLiteral("|a b.vnx")});
    EXPECT_TRUE(fakes.dialogs.messages.isEmpty());
    EXPECT_TRUE(fakes.shell.runs.empty());
}

// With either size at zero or below, the program goes through the shell, with no window placed.
// The start folder is the project's own, or the save folder when there is no project, and the
// notice then names the program.
TEST_F(WorkOpenersTest, PlainStartWhenASizeIsMissing) {
    struct Case {
        int XX, YY;
        QString F2, notice, folder;
    };
    dir.write(QStringLiteral("works/ro.vnx"), "x");
    const QString project = dir.win(QStringLiteral("works/ro.vnx"));
    const Case cases[] = {
        {800, 0, project, QStringLiteral("ro.vnx"), dir.win(QStringLiteral("works")) + '\\'},
        {0, 600, project, QStringLiteral("ro.vnx"), dir.win(QStringLiteral("works")) + '\\'},
        {-5, -5, QString(), QStringLiteral("vuno.exe"), state.ZEPAHOZON},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.notice.toStdString() + " " + std::to_string(c.XX));
        // Set again for each case, because a start clears the read-only mark and the next case
        // would have nothing left to clear.
        QFile::setPermissions(dir.host(QStringLiteral("works/ro.vnx")), QFile::ReadOwner);
        fakes.shell.runs.clear();
        window.notices.clear();
        state.XX = c.XX;
        state.YY = c.YY;
        openers.SHELLVUNOE(state.VUNOEXE, c.F2);
        ASSERT_EQ(fakes.shell.runs.size(), 1U);
        EXPECT_EQ(fakes.shell.runs[0].program, state.VUNOEXE);
        // Without a project the list still holds one argument, an empty string.
        EXPECT_EQ(fakes.shell.runs[0].arguments, QStringList{c.F2});
        EXPECT_EQ(fakes.shell.runs[0].folder, c.folder);
        EXPECT_EQ(window.notices, QStringList{starting + '|' + c.notice});
        if (!c.F2.isEmpty()) {
            EXPECT_FALSE(fakes.files.isReadOnly(c.F2));
        }
    }
    EXPECT_TRUE(processes.starts.isEmpty());
}

TEST_F(WorkOpenersTest, ThreeFailedStartsGiveOneMessage) {
    startsFail();
    openers.SHELLVUNOE(state.VUNOEXE, dir.win(QStringLiteral("w.vnx")));
    // Three tries give three notices but one message, and the failure count in AppFLG is back at 0
    // afterwards.
    EXPECT_EQ(processes.starts.size(), 3);
    EXPECT_EQ(window.notices.size(), 3);
    EXPECT_EQ(fakes.dialogs.messages, QStringList{clickAgain});
    EXPECT_EQ(state.AppFLG, 0);
    // Events are served between the tries.
    EXPECT_EQ(window.eventRounds, 2);
}

TEST_F(WorkOpenersTest, SecondTrySucceedsWithoutMessage) {
    // The first try fails and the second yields process 4242, whose window is then placed; the
    // count of 1 is reset by the success.
    processes.startPids = {0, 4242};
    openers.SHELLVUNOE(state.VUNOEXE, dir.win(QStringLiteral("w.vnx")));
    EXPECT_EQ(processes.starts.size(), 2);
    EXPECT_EQ(processes.placed.size(), 1U);
    EXPECT_TRUE(fakes.dialogs.messages.isEmpty());
    EXPECT_EQ(state.AppFLG, 0);
}

// A program that handed its work to a copy already running, or one that runs where its
// window cannot be seen, is not started again and brings no message.
TEST_F(WorkOpenersTest, StartWithoutWindowFoundThatIsNoFailureIsNotRepeated) {
    struct Case {
        const char* name;
        bool seesAll;
        int endsAfter;
        std::optional<int> exitCode;
        int starts;
        bool message;
    };
    for (const Case& c : {Case{"handed over", true, 1, 0, 1, false},
                          Case{"handed over on Wayland", false, 1, 0, 1, false},
                          Case{"out of sight on Wayland", false, 0, std::nullopt, 1, false},
                          Case{"ended badly", true, 1, 1, 3, true},
                          Case{"ended badly on Wayland", false, 1, 1, 3, true}}) {
        SCOPED_TRACE(c.name);
        processes.starts.clear();
        processes.enumerations = 0;
        processes.terminated.clear();
        fakes.dialogs.messages.clear();
        processes.windowsAt = [](int) { return std::vector<TopLevelWindow>{}; };
        processes.seesAll = c.seesAll;
        processes.endsAfter = c.endsAfter;
        processes.exitCode = c.exitCode;
        // Each start's process ends with its first enumeration.
        processes.onWait = [&](int) { processes.enumerations = 0; };
        openers.SHELLVUNOE(state.VUNOEXE, dir.win(QStringLiteral("w.vnx")));
        EXPECT_EQ(processes.starts.size(), c.starts);
        EXPECT_EQ(fakes.dialogs.messages, c.message ? QStringList{clickAgain} : QStringList{});
        EXPECT_TRUE(processes.placed.empty());
        EXPECT_EQ(state.AppFLG, 0);
        if (!c.message) {
            EXPECT_TRUE(processes.terminated.empty());
        }
    }
}

TEST_F(WorkOpenersTest, RequestStartedInsideAnotherCountsItsOwnTries) {
    startsFail();
    int appFlgAfterInner = -1;
    // Runs after the outer request's first failure, so AppFLG is 1 on entry. The inner request
    // makes its three tries to the end, gives its message and puts the 1 back; only then does the
    // outer one go on with its second and third tries.
    window.onEvents = [&] {
        EXPECT_EQ(state.AppFLG, 1);
        openers.SHELLVUNOE(state.VUNOEXE, dir.win(QStringLiteral("second.vnx")));
        appFlgAfterInner = state.AppFLG;
    };
    openers.SHELLVUNOE(state.VUNOEXE, dir.win(QStringLiteral("first.vnx")));

    // Starts are recorded as joined text, so each request's tries are counted by the file name it
    // contains.
    const auto startsOf = [&](const QString& name) { return processes.starts.filter(name).size(); };
    EXPECT_EQ(startsOf(QStringLiteral("first.vnx")), 3);
    EXPECT_EQ(startsOf(QStringLiteral("second.vnx")), 3);
    EXPECT_EQ(fakes.dialogs.messages, QStringList({clickAgain, clickAgain}));
    // The count shown is the running request's own; the outer one had failed once.
    EXPECT_EQ(appFlgAfterInner, 1);
    EXPECT_EQ(state.AppFLG, 0);
}

TEST_F(WorkOpenersTest, ClosingStopsFurtherStartsAndTheMessage) {
    startsFail();
    // The window begins to close in the event round after the first failure, so the second try
    // must not happen.
    window.onEvents = [&] { window.isClosing = true; };
    openers.SHELLVUNOE(state.VUNOEXE, dir.win(QStringLiteral("w.vnx")));
    EXPECT_EQ(processes.starts.size(), 1);
    EXPECT_TRUE(fakes.dialogs.messages.isEmpty());
    EXPECT_EQ(state.AppFLG, 0);

    // A request made when the window is already closing starts nothing at all, by either way.
    processes.starts.clear();
    openers.SHELLVUNOE(state.VUNOEXE, dir.win(QStringLiteral("w.vnx")));
    EXPECT_TRUE(processes.starts.isEmpty());
    EXPECT_TRUE(fakes.shell.runs.empty());
}

// --- EXE123 ---------------------------------------------------------------------------------

TEST_F(WorkOpenersTest, ProgramGetsOwnPathAddressAndArgumentsEachOnItsOwn) {
    struct Case {
        QString FF, F2, program, folder;
        QStringList tail;
    };
    // Arguments are split at spaces, so "a b" gives two. In the last case the first "+" of
    // "Z:\c++\tool.exe" ends the program at "Z:\c"; the remaining "+\tool.exe" becomes the
    // argument, and the folder is what precedes the last backslash of the program, "Z:\".
    const Case cases[] = {
        {QStringLiteral("Z:\\t\\tool.exe"),
         QStringLiteral("a b"),
         QStringLiteral("Z:\\t\\tool.exe"),
         QStringLiteral("Z:\\t\\"),
         {QStringLiteral("a"), QStringLiteral("b")}},
        {QStringLiteral("Z:\\t\\tool.exe"),
         QString(),
         QStringLiteral("Z:\\t\\tool.exe"),
         QStringLiteral("Z:\\t\\"),
         {}},
        // The text after the first "+" replaces the second argument.
        {QStringLiteral("Z:\\t\\tool.exe+x y"),
         QStringLiteral("ignored"),
         QStringLiteral("Z:\\t\\tool.exe"),
         QStringLiteral("Z:\\t\\"),
         {QStringLiteral("x"), QStringLiteral("y")}},
        // Kept as the system splits: at the first "+" of the whole path.
        {QStringLiteral("Z:\\c++\\tool.exe"),
         QString(),
         QStringLiteral("Z:\\c"),
         QStringLiteral("Z:\\"),
         {QStringLiteral("+\\tool.exe")}},
    };
    // Spaces, quotes and "&" in the address must neither split it nor change it: it has to arrive
    // as the second argument, unaltered.
    window.address = QStringLiteral("file:///Z:/m/a \"b\" & c.html");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.FF.toStdString());
        fakes.shell.runs.clear();
        openers.EXE123(c.FF, c.F2);
        ASSERT_EQ(fakes.shell.runs.size(), 1U);
        EXPECT_EQ(fakes.shell.runs[0].program, c.program);
        EXPECT_EQ(fakes.shell.runs[0].arguments,
                  QStringList({state.programFile, window.address}) + c.tail);
        EXPECT_EQ(fakes.shell.runs[0].folder, c.folder);
    }
}

// --- HIRAKU ---------------------------------------------------------------------------------

TEST_F(WorkOpenersTest, DialogStartsInSaveFolderOrStartPageFolder) {
    // Empty until a dialog has been shown; afterwards it holds the folder the last one started in.
    EXPECT_TRUE(openers.openDialogFolder().isEmpty());
    state.RFLG = false;
    openers.HIRAKU();
    state.RFLG = true;
    openers.HIRAKU();
    // RFLG false starts in the save folder, RFLG true in KIJUNDIR, and the flag is read anew at
    // each call.
    EXPECT_EQ(fakes.dialogs.openFolders, QStringList({state.ZEPAHOZON, state.KIJUNDIR}));
    EXPECT_EQ(openers.openDialogFolder(), state.KIJUNDIR);
    EXPECT_EQ(fakes.dialogs.openTitle, QStringLiteral("VUNOの作品"));
    EXPECT_EQ(fakes.dialogs.openFilter, QStringLiteral("LOGOの作品|*.vnx|ZEPA|*.vna|すべて|*.*"));
    // Cancelled: nothing else happens.
    EXPECT_TRUE(fakes.shell.opened.empty());
    EXPECT_TRUE(processes.starts.isEmpty());
}

TEST_F(WorkOpenersTest, ChosenFilesOpenByKindUntilTheFirstThatIsNotADocument) {
    struct Case {
        const char* name;
        QStringList chosen;
        QStringList shellOpened;
        int vunoStarts;
        QStringList navigations;
        QStringList programs;
        int owari;
    };
    const QString pic = QStringLiteral("Z:\\s\\え.jpg");
    const QString vnx = QStringLiteral("Z:\\s\\a.vnx");
    const QString page = QStringLiteral("Z:\\s\\p.htm");
    // Documents go to the system one after another; the first project, page or program is handled
    // and ends the list, so b.txt stays unopened. Only all-lower or all-upper page endings
    // navigate, which makes "p.Htm" a document. An underscore ends ZEPA only in the program's own
    // name: "go_on.exe" does, "s_x\go.exe" does not.
    const Case cases[] = {
        {"PictureThenProjectThenMore",
         {pic, vnx, QStringLiteral("Z:\\s\\b.txt")},
         {'"' + pic + '"'},
         1,
         {},
         {},
         0},
        {"PageLower", {page, pic}, {}, 0, {page}, {}, 0},
        {"PageUpper",
         {QStringLiteral("Z:\\s\\P.HTML")},
         {},
         0,
         {QStringLiteral("Z:\\s\\P.HTML")},
         {},
         0},
        {"PageMixedCaseIsADocument",
         {QStringLiteral("Z:\\s\\p.Htm")},
         {QStringLiteral("\"Z:\\s\\p.Htm\"")},
         0,
         {},
         {},
         0},
        {"ProgramWithUnderscoreEndsZepa",
         {QStringLiteral("Z:\\s\\go_on.exe"), pic},
         {},
         0,
         {},
         {QStringLiteral("Z:\\s\\go_on.exe")},
         1},
        {"ProgramWithout",
         {QStringLiteral("Z:\\s_x\\go.exe")},
         {},
         0,
         {},
         {QStringLiteral("Z:\\s_x\\go.exe")},
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fakes.shell.opened.clear();
        fakes.shell.runs.clear();
        processes.starts.clear();
        window.navigations.clear();
        window.notices.clear();
        window.owari = 0;
        fakes.dialogs.filesToOpen = c.chosen;
        openers.HIRAKU();
        QStringList opened, programs;
        // The quotes are added here to match the table; the recorded target itself has none.
        for (const auto& call : fakes.shell.opened)
            opened << '"' + call.target + '"';
        for (const auto& run : fakes.shell.runs)
            programs << run.program;
        EXPECT_EQ(opened, c.shellOpened);
        EXPECT_EQ(processes.starts.size(), c.vunoStarts);
        EXPECT_EQ(window.navigations, c.navigations);
        EXPECT_EQ(programs, c.programs);
        EXPECT_EQ(window.owari, c.owari);
        if (!c.programs.isEmpty()) {
            EXPECT_EQ(window.notices.first(),
                      c.programs.first() + QStringLiteral("をはじめます。|"));
        }
    }
}

TEST_F(WorkOpenersTest, ProjectWithoutVunoOpensWithTheSystemAndReadOnlyIsCleared) {
    dir.write(QStringLiteral("s/a.vnx"), "x");
    QFile::setPermissions(dir.host(QStringLiteral("s/a.vnx")), QFile::ReadOwner);
    // VUNOEXE still names the program, so it is the missing file on disk, not an empty setting,
    // that sends the project to the system.
    QFile::remove(dir.host(QStringLiteral("V/vuno.exe")));
    const QString vnx = dir.win(QStringLiteral("s/a.vnx"));
    fakes.dialogs.filesToOpen = {vnx};
    openers.HIRAKU();
    ASSERT_EQ(fakes.shell.opened.size(), 1U);
    EXPECT_EQ(fakes.shell.opened[0].target, vnx);
    EXPECT_TRUE(processes.starts.isEmpty());
    EXPECT_FALSE(fakes.files.isReadOnly(vnx));
}

} // namespace
