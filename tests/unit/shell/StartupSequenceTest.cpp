/*
 * Runs the program's start sequence against a temporary folder tree, fake platform services and a
 * window that records its calls, then checks the outcome, the files left behind and the values in
 * the shared state. A test first writes the program, settings and material, sets
 * state.programFile, and then calls run(), which hands state, text, platform and window to a new
 * StartupSequence. Results stay in state and window, so a test that starts the program again
 * normally resets them in between. The table of read-only cases stops at decideLayout() and runs
 * some of its cases in a child process with its own mounts.
 */
#include "shell/StartupSequence.h"
#include "fakes/FakePlatform.h"
#include "fakes/TempDir.h"
#include "kernel/Errors.h"
#include "shell/UsageLog.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace zepa;
using namespace zepa::testing;

namespace {
// TATE ends up as the window height and YOKO as its width, so 700 and 900 are what the tests
// expect back. NAME becomes the last folder of the save path. There is no SAVE or LOAD tag here;
// tests that need one append it.
const QString kSettings = QString::fromUtf8("<TATE>700</TATE><YOKO>900</YOKO>"
                                            "<OPEN1>index.html</OPEN1><NAME>作品</NAME>");
}

// Paths come in two forms: dir.win() gives the backslash form that state holds, dir.host() the
// form that Qt and system calls take. The names given to dir.write() and dir.mkdir() are relative
// to the temp folder.
class StartupTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The current folder belongs to the whole process and the start sequence creates things in
        // it, so it is moved into the temp folder here and put back in TearDown(), while `dir`
        // still exists.
        savedCwd = QDir::currentPath();
        dir.mkdir("cwd");
        dir.mkdir("Desktop");
        QDir::setCurrent(dir.host("cwd"));
        test.desktop.desktop = dir.win("Desktop");
    }
    void TearDown() override { QDir::setCurrent(savedCwd); }

    // The material and VUNO's folder in `base` (relative to the temp folder).
    void material(const QString& base, const QString& settings = kSettings) {
        dir.write(base + "/VUNO/vuno.exe", "stand-in");
        // The settings text starts with a UTF-8 byte order mark, so the reader has to skip three
        // bytes before the first tag.
        dir.write(base + QString::fromUtf8("/VUNO/ZEPAの設定.txt"),
                  settings.toUtf8().prepend("\xEF\xBB\xBF"));
        dir.write(base + "/VUNO/Vuno.ini", "Hiragana");
        dir.write(base + "/index.html", "<html></html>");
    }
    // Puts program and VUNO folder side by side in P. It sets programFile to the name without an
    // underscore, so a test for classroom mode must overwrite programFile after this call. Calling
    // it again rewrites these files but leaves others in P alone.
    void flat(const QString& settings = kSettings) {
        material("P", settings);
        dir.write("P/zepa", "program");
        state.programFile = dir.win("P\\zepa");
    }
    // Each call builds a new sequence but keeps the fixture's state and window. Without a reset,
    // values and recorded calls of an earlier run would mix with those of the next.
    StartupOutcome run() {
        StartupSequence sequence(state, text, test.platform(), window);
        return sequence.run();
    }

    TempDir dir;
    TestPlatform test;
    // Built from members of `test`, so it must stay declared below it: members are initialised in
    // the order of declaration.
    TextFiles text{test.files, test.ansi};
    RecordingWindow window;
    MainState state;
    QString savedCwd;
};

TEST_F(StartupTest, FlatLayoutOpensTheStartPage) {
    flat();
    EXPECT_EQ(run(), StartupOutcome::FirstPageOpened);
    EXPECT_FALSE(state.DL);
    EXPECT_FALSE(state.DVD);
    EXPECT_EQ(state.VUNOEDIR, dir.win("P\\VUNO"));
    EXPECT_EQ(state.RULEDIR, state.VUNOEDIR);
    EXPECT_EQ(state.VUNOEXE, dir.win("P\\VUNO\\vuno.exe"));
    EXPECT_EQ(state.KANA, dir.win("P\\VUNO\\Vuno.ini"));
    EXPECT_EQ(state.ZEPAHOZON, dir.win(QString::fromUtf8("P\\作品\\")));
    EXPECT_EQ(state.ZEPACLIP, state.ZEPAHOZON + "clip.txt");
    EXPECT_TRUE(dir.exists(QString::fromUtf8("P/作品")));
    EXPECT_EQ(state.SYOKIURL, "file://" + dir.win("P\\index.html"));
    // Comparing the whole list also proves that no second page was opened.
    EXPECT_EQ(window.navigations, QStringList{state.SYOKIURL});
    EXPECT_EQ(window.height, 700);
    EXPECT_EQ(window.width, 900);
    EXPECT_EQ(window.caption, state.ZEPAHOZON);
    EXPECT_EQ(window.captureFolder, state.ZEPAHOZON);
    EXPECT_EQ(window.hints[Button::SpeedButton7],
              QString::fromUtf8("左：作品フォルダ／右：今のフォルダ"));
    EXPECT_EQ(window.shapeBuilds, QStringList{state.VUNOEDIR});
    // The hour has no leading zero, and the line ends in a bare carriage return; it is kept in
    // memory at this point, not yet in a file.
    EXPECT_EQ(state.CSVDATA, QString::fromUtf8("開始時刻=,2026/12/15,9:05:07\r"));
    // The read-only test leaves an empty folder named after the program in the current folder.
    EXPECT_TRUE(QFileInfo(dir.host("cwd/zepa")).isDir());
}

// The name S is taken from the program path by dropping the leading underscore and the extension:
// P\_教材.exe gives 教材, and so the folder P\教材\. The program file is not written here, only its path
// is set.
TEST_F(StartupTest, SubFolderLayoutAndClassroomModeFromTheProgramName) {
    material(QString::fromUtf8("P/教材"));
    material("P"); // both layouts fit: the sub-folder wins
    state.programFile = dir.win(QString::fromUtf8("P\\_教材.exe"));
    EXPECT_EQ(run(), StartupOutcome::FirstPageOpened);
    EXPECT_TRUE(state.DL);
    EXPECT_EQ(state.KIJUN2, dir.win(QString::fromUtf8("P\\教材\\")));
    EXPECT_EQ(state.VUNOEDIR, dir.win(QString::fromUtf8("P\\教材\\VUNO")));
    // The start page is looked for below P\S\ first.
    EXPECT_EQ(state.KIJUNDIR, dir.win(QString::fromUtf8("P\\教材\\")));
    EXPECT_TRUE(QFileInfo(dir.host(QString::fromUtf8("cwd/教材"))).isDir());
}

// The program exists but there is no VUNO folder beside it. The sequence must stop before it
// composes a save folder or a log line, which the empty fields show.
TEST_F(StartupTest, VunoMissingClosesTheWindowAndDoesNothingElse) {
    dir.write("P/zepa", "program");
    state.programFile = dir.win("P\\zepa");
    EXPECT_EQ(run(), StartupOutcome::VunoMissing);
    EXPECT_EQ(window.closes, 1);
    EXPECT_TRUE(window.navigations.isEmpty());
    EXPECT_TRUE(state.ZEPAHOZON.isEmpty());
    EXPECT_TRUE(state.CSVDATA.isEmpty());
}

TEST_F(StartupTest, ReadOnlyTest) {
    // The program file itself (no extension) already holds the name: not a read-only medium.
    flat();
    // The current folder now holds a file called zepa, the very name the test folder would get.
    // Creating that folder is impossible here although the medium is writable, so a failed
    // creation alone must not set DVD.
    QDir::setCurrent(dir.host("P"));
    run();
    EXPECT_FALSE(state.DVD);
    EXPECT_TRUE(QFileInfo(dir.host("P/zepa")).isFile());

    // A current folder where nothing can be created means a read-only medium.
    MainState fresh;
    fresh.programFile = state.programFile;
    // Only programFile is carried over. A DVD flag, save path or shape build left from the first
    // run would make the checks below meaningless.
    state = fresh;
    window = RecordingWindow();
    dir.write("P/作品/ZEPADATE.csv", "old");
    // The kernel refuses new entries in /proc even to root, so the outcome does not depend on the
    // user running the tests.
    QDir::setCurrent("/proc");
    EXPECT_EQ(run(), StartupOutcome::FirstPageOpened);
    EXPECT_TRUE(state.DVD);
    EXPECT_TRUE(dir.exists(QString::fromUtf8("P/作品/ZEPADATE.csv"))) << "no old log removed";
    EXPECT_TRUE(window.shapeBuilds.isEmpty()) << "no shape libraries built";
    // at() throws when the button was never touched, whereas operator[] would insert false and let
    // the check pass.
    EXPECT_FALSE(window.enabled.at(Button::SpeedButton13));
    EXPECT_FALSE(window.enabled.at(Button::SpeedButton14));
    EXPECT_EQ(window.hints[Button::SpeedButton13],
              QString::fromUtf8("VUNO→漢字メニュー(DVD以外で可能)"));
    EXPECT_EQ(window.hints[Button::SpeedButton14],
              QString::fromUtf8("VUNO→ひらがなメニュー(DVD以外で可能)"));
    // On a writable medium the same settings would give the program's own folder, P\, as the base.
    EXPECT_EQ(state.ZEPAHOZONDIR, test.desktop.desktop + "\\") << "an empty SAVE means the desktop";
}

namespace {

// Ways to present the current folder: freely writable, with its write permission bits removed, or
// behind a mount that refuses writes whatever the bits say.
enum class Folder { Writable, ModeBits, ReadOnlyMount };

// Runs `probe` in a child process that sees `hostFolder` through a read-only mount, the
// way a DVD or a write-protected share looks; its answer comes back as the exit status.
bool onReadOnlyMount(const QString& hostFolder, const std::function<bool()>& probe) {
    // Mount changes are made in a child so that they vanish with it. Memory is not shared after
    // fork(), so what the probe writes to state is lost to the parent; only the exit status
    // carries the answer.
    const pid_t child = fork();
    if (child == 0) {
        // Mounting needs administrator rights. Root has them already; another user gets them
        // inside a new user namespace, which is therefore requested as well.
        const int flags = CLONE_NEWNS | (geteuid() == 0 ? 0 : CLONE_NEWUSER);
        const QByteArray folder = hostFolder.toLocal8Bit();
        // The order matters. The tree is made private first so that nothing spreads to the
        // parent's mounts, then the folder is bound onto itself, and only then remounted
        // read-only, because a plain bind ignores the read-only flag.
        if (unshare(flags) != 0 || mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount(folder.constData(), folder.constData(), nullptr, MS_BIND, nullptr) != 0 ||
            mount(nullptr, folder.constData(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY,
                  nullptr) != 0)
            _exit(3);
        // Status 1 means true, 0 false, and 3 above means that the mounts could not be set up.
        // _exit() skips exit handlers and the flushing of inherited output buffers, so the
        // parent's test output is not printed twice.
        _exit(probe() ? 1 : 0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    // Status 3 or a crash of the child is reported here as a failure of the setup; the function
    // then returns false.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) <= 1) << "the read-only mount failed";
    return WIFEXITED(status) && WEXITSTATUS(status) == 1;
}

} // namespace

// Crosses program name, current folder and kind of folder. Expected is simply that DVD is set
// unless the folder is writable, also where a file already bears the name to be created.
TEST_F(StartupTest, ReadOnlyMediumIsACurrentFolderWhereNothingCanBeCreated) {
    struct Case {
        const char* program;
        bool fromOwnFolder;
        Folder folder;
    } cases[] = {
        {"zepa", true, Folder::Writable},           {"zepa", true, Folder::ModeBits},
        {"zepa", true, Folder::ReadOnlyMount},      {"zepa", false, Folder::Writable},
        {"zepa", false, Folder::ModeBits},          {"zepa", false, Folder::ReadOnlyMount},
        {"zepa.exe", true, Folder::Writable},       {"zepa.exe", true, Folder::ModeBits},
        {"zepa.exe", true, Folder::ReadOnlyMount},  {"_zepa", true, Folder::ReadOnlyMount},
        {"zepa.exe", false, Folder::Writable},      {"zepa.exe", false, Folder::ModeBits},
        {"zepa.exe", false, Folder::ReadOnlyMount},
    };
    int n = 0;
    for (const Case& c : cases) {
        // Each case gets its own folders, case1, case2 and so on, so a folder created by one case
        // cannot take the name needed by the next.
        const QString base = QString("case%1").arg(++n);
        // The last number is the position in Folder: "zepa from elsewhere, 2" is the case with the
        // read-only mount.
        const QString why = QString("%1 from %2, %3")
                                .arg(c.program, c.fromOwnFolder ? "its own folder" : "elsewhere")
                                .arg(int(c.folder));
        material(base);
        dir.write(base + "/" + c.program, "program");
        dir.mkdir(base + "-cwd");
        const QString current = dir.host(c.fromOwnFolder ? base : base + "-cwd");
        // Hidden entries are listed too, so a leftover probe file with a leading dot would be
        // noticed in the comparison below.
        const QStringList before =
            QDir(current).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        state = MainState();
        state.programFile = dir.win(base + "\\" + c.program);
        QDir::setCurrent(current);
        // Returns DVD as part of the result instead of leaving it to be read from state, because
        // in the mount case this runs in the child. A layout that is not found also gives false.
        const auto decide = [this] {
            StartupSequence sequence(state, text, test.platform(), window);
            return sequence.decideLayout() && state.DVD;
        };
        bool dvd = false;
        switch (c.folder) {
        case Folder::Writable:
            dvd = decide();
            break;
        case Folder::ModeBits:
            QFile::setPermissions(current, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther |
                                               QFile::ExeOther);
            dvd = decide();
            // Write permission is given back at once; without it an ordinary user could no longer
            // delete what lies in this folder.
            QFile::setPermissions(current, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            break;
        case Folder::ReadOnlyMount:
            dvd = onReadOnlyMount(current, decide);
            break;
        }
        EXPECT_EQ(dvd, c.folder != Folder::Writable) << why.toStdString();

        QStringList after =
            QDir(current).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        // The folder S is left where it could be made; nothing else is.
        const bool nameFree = !before.contains("zepa");
        if (c.folder == Folder::Writable && nameFree) {
            EXPECT_TRUE(QFileInfo(current + "/zepa").isDir()) << why.toStdString();
            // Taking the expected folder out of the new listing lets one comparison serve all
            // cases: any other addition or loss still shows.
            after.removeOne("zepa");
        }
        EXPECT_EQ(after, before) << why.toStdString();
    }
}

TEST_F(StartupTest, ReadOnlyFilesInTheSaveFolderStayAsTheyAre) {
    flat(kSettings + QString::fromUtf8("<LOAD>課題</LOAD>"));
    // Leaves out the owner's write bit, which plays the part of the Windows read-only attribute.
    // POSIX lets a file be deleted if its folder is writable, so the file's own bit has to be
    // looked at for it to survive.
    const auto readOnly = [this](const QString& relative) {
        QFile::setPermissions(dir.host(relative), QFile::ReadOwner | QFile::ReadOther);
    };
    dir.write(QString::fromUtf8("P/作品/ZEPADATE.csv"), "old log");
    readOnly(QString::fromUtf8("P/作品/ZEPADATE.csv"));
    dir.write(QString::fromUtf8("P/VUNO/課題1.vnx"), "starter");
    dir.write(QString::fromUtf8("P/作品/課題1.vnx"), "the pupil's own");
    readOnly(QString::fromUtf8("P/作品/課題1.vnx"));
    // The underscore selects classroom mode. In normal mode closing writes no log, and the check
    // that the old one is not overwritten would prove nothing.
    state.programFile = dir.win("P\\_zepa");
    dir.write("P/_zepa", "program");

    run();
    FormClose(state, text, test.platform(), window);

    EXPECT_EQ(dir.read(QString::fromUtf8("P/作品/ZEPADATE.csv")), "old log")
        << "neither removed at start nor overwritten at close";
    EXPECT_EQ(dir.read(QString::fromUtf8("P/作品/課題1.vnx")), "the pupil's own");
    EXPECT_FALSE(QFile::permissions(dir.host(QString::fromUtf8("P/作品/課題1.vnx"))) &
                 QFile::WriteOwner)
        << "a starter work already there keeps its attribute";
}

// The folder part of LOAD applies on both sides: sub\課題 with number 2 is read from
// VUNO\sub\課題2.vnx and written to 作品\sub\課題2.vnx. A file of the same name directly in VUNO is not
// considered.
TEST_F(StartupTest, StarterWorksMayLieInAFolderOfVunos) {
    flat(kSettings + QString::fromUtf8("<LOAD>sub\\課題</LOAD>"));
    dir.write(QString::fromUtf8("P/VUNO/sub/課題2.vnx"), "in sub");
    dir.write(QString::fromUtf8("P/VUNO/sub/課題3.vnx"), "not copied: no such folder yet");
    dir.mkdir(QString::fromUtf8("P/作品/sub"));
    dir.write(QString::fromUtf8("P/VUNO/課題1.vnx"), "flat: not named");
    run();
    EXPECT_EQ(dir.read(QString::fromUtf8("P/作品/sub/課題2.vnx")), "in sub");
    EXPECT_FALSE(dir.exists(QString::fromUtf8("P/作品/課題1.vnx")));

    // Only a folder that exists in the save folder receives them, as with any copy.
    QDir(dir.host(QString::fromUtf8("P/作品/sub"))).removeRecursively();
    // The new state has no program path, so it must be set again before the next run.
    state = MainState();
    state.programFile = dir.win("P\\zepa");
    run();
    EXPECT_FALSE(dir.exists(QString::fromUtf8("P/作品/sub")));
}

TEST_F(StartupTest, NamesFollowWindowsRulesAndSharesCanHoldTheWorks) {
    dir.mkdir("share");
    // Maps the share \\school\works to a folder in the temp tree; shares that are not mapped stay
    // unreachable.
    test.files = PosixFiles(PathMapper::fromSetting("\\\\school\\works=" + dir.host("share")));
    flat(QString::fromUtf8("<TATE>700</TATE><YOKO>900</YOKO><NAME>作品. </NAME>"
                           "<SAVE>\\\\school\\works\\3年 </SAVE>"));
    run();
    // The state keeps the text as written, with the blank after 3年, while the folder on disk loses
    // it. In the same way the NAME "作品. " becomes the folder 作品, since Windows drops trailing dots
    // and blanks.
    EXPECT_EQ(state.ZEPAHOZONDIR, QString::fromUtf8("\\\\school\\works\\3年 \\"));
    EXPECT_TRUE(QFileInfo(dir.host(QString::fromUtf8("share/3年/作品"))).isDir());
    EXPECT_FALSE(test.desktop.desktop.isEmpty());

    // An unmapped share is unreachable: the desktop takes its place.
    state = MainState();
    window = RecordingWindow();
    flat(QString::fromUtf8("<TATE>700</TATE><YOKO>900</YOKO><NAME>作品</NAME>"
                           "<SAVE>\\\\other\\works</SAVE>"));
    run();
    EXPECT_EQ(state.ZEPAHOZONDIR, test.desktop.desktop + "\\");
}

TEST_F(StartupTest, OldUsageLogIsRemovedAtStartInEveryMode) {
    flat();
    dir.write(QString::fromUtf8("P/作品/ZEPADATE.csv"), "old");
    run();
    EXPECT_FALSE(dir.exists(QString::fromUtf8("P/作品/ZEPADATE.csv")));
}

// Height and width show how far the sequence came before the error: -1 is a size that was never
// set. A bad VNYY leaves the height at 700 and the width unset, a bad VNXX comes after both.
TEST_F(StartupTest, SettingsFileProblemsStopTheSequence) {
    struct Case {
        const char* why;
        QString settings;
        int height;
        int width;
    } cases[] = {
        {"TATE missing", "<YOKO>900</YOKO>", -1, -1},
        {"TATE not a number", "<TATE>tall</TATE><YOKO>900</YOKO>", -1, -1},
        {"YOKO not a number", "<TATE>700</TATE><YOKO>9OO</YOKO>", 700, -1},
        {"VNXX not a number", "<TATE>700</TATE><YOKO>900</YOKO><VNXX>x</VNXX>", 700, 900},
        {"VNYY not a number", "<TATE>700</TATE><VNYY>y</VNYY><YOKO>900</YOKO>", 700, -1},
    };
    int n = 0;
    for (const Case& c : cases) {
        const QString base = QString("case%1").arg(++n);
        state = MainState();
        window = RecordingWindow();
        material(base, c.settings);
        dir.write(base + "/zepa", "program");
        state.programFile = dir.win(base + "\\zepa");
        EXPECT_THROW(run(), ConversionError) << c.why;
        EXPECT_EQ(window.height, c.height) << c.why;
        EXPECT_EQ(window.width, c.width) << c.why;
        EXPECT_TRUE(window.navigations.isEmpty()) << c.why;
    }
}

TEST_F(StartupTest, MissingOrEmptySettings) {
    dir.write("P/VUNO/vuno.exe", "x");
    dir.write("P/zepa", "x");
    state.programFile = dir.win("P\\zepa");
    // A missing settings file raises an error, while an existing but empty one, written below, is
    // an ordinary outcome of its own. In both cases no page may open.
    EXPECT_THROW(run(), FileError);
    EXPECT_TRUE(window.navigations.isEmpty());

    dir.write(QString::fromUtf8("P/VUNO/ZEPAの設定.txt"), "");
    EXPECT_EQ(run(), StartupOutcome::EmptySettings);
    EXPECT_TRUE(window.navigations.isEmpty());
}

TEST_F(StartupTest, MissingVunoIniStopsBeforeTheMenuButtonsAndThePage) {
    flat();
    QFile::remove(dir.host("P/VUNO/Vuno.ini"));
    EXPECT_THROW(run(), FileError);
    // count() tells "never set" from "set to false": the sequence must have stopped before it
    // decided about this button.
    EXPECT_EQ(window.visible.count(Button::SpeedButton13), 0u);
    EXPECT_TRUE(window.navigations.isEmpty());
    EXPECT_FALSE(state.ZEPAHOZON.isEmpty()) << "what came before stays";
}

// SpeedButton13 and SpeedButton14 exclude each other: the text Kanji in Vuno.ini shows 14,
// otherwise 13 is shown. It counts inside a longer word too, as in KanjiScript=1, but not in lower
// case.
TEST_F(StartupTest, ButtonVisibilityFromTheSettings) {
    struct Case {
        const char* extra;
        const char* ini;
        bool pen, clip, kanjiShown;
    } cases[] = {
        {"", "Hiragana", true, true, true},
        {"<PEN>0</PEN>", "Hiragana", false, true, true},
        {"<PEN>1</PEN><CLIP>0</CLIP>", "[Menu]\r\nKanjiScript=1", true, false, false},
        {"<CLIP>00</CLIP>", "kanji", true, true,
         true}, // only an exact "0" hides, only "Kanji" counts
    };
    for (const Case& c : cases) {
        state = MainState();
        window = RecordingWindow();
        flat(kSettings + QString::fromUtf8(c.extra));
        dir.write("P/VUNO/Vuno.ini", c.ini);
        run();
        EXPECT_EQ(window.visible[Button::SpeedButton8], c.pen) << c.extra;
        EXPECT_EQ(window.visible[Button::SpeedButton9], c.clip) << c.extra;
        EXPECT_FALSE(window.visible[Button::SpeedButton10]) << c.extra << ": no clip stored";
        EXPECT_EQ(window.visible[Button::SpeedButton13], c.kanjiShown) << c.ini;
        EXPECT_EQ(window.visible[Button::SpeedButton14], !c.kanjiShown) << c.ini;
    }
}

TEST_F(StartupTest, StoredClipOpensFirstUnlessClipIsOff) {
    flat();
    dir.write(QString::fromUtf8("P/作品/clip.txt"), "http://127.0.0.1:1/clipped.html");
    run();
    EXPECT_EQ(window.navigations, QStringList{"http://127.0.0.1:1/clipped.html"});
    EXPECT_EQ(state.CLIPURL, "http://127.0.0.1:1/clipped.html");
    EXPECT_TRUE(window.visible[Button::SpeedButton10]);
    EXPECT_EQ(window.hints[Button::SpeedButton10], QString::fromUtf8("クリップしたページを表示"));
    EXPECT_EQ(window.hints[Button::SpeedButton9],
              QString::fromUtf8("左：URLをクリップ／右：クリップをクリア"));

    // clip.txt from the first run is still in the save folder, so it is the setting, not a missing
    // file, that makes the start page open here.
    state = MainState();
    window = RecordingWindow();
    flat(kSettings + "<CLIP>0</CLIP>");
    run();
    EXPECT_EQ(window.navigations, QStringList{state.SYOKIURL});
    EXPECT_FALSE(window.visible[Button::SpeedButton9]);
    EXPECT_FALSE(window.visible[Button::SpeedButton10]);
    EXPECT_EQ(window.hints[Button::SpeedButton10], QString::fromUtf8("最初のページを開きます"));
    EXPECT_EQ(window.hints[Button::SpeedButton9], QString::fromUtf8("URLのクリップ"));

    // An empty clip file is no clip: it would open a blank page.
    state = MainState();
    window = RecordingWindow();
    flat();
    dir.write(QString::fromUtf8("P/作品/clip.txt"), "");
    run();
    EXPECT_EQ(window.navigations, QStringList{state.SYOKIURL});
    EXPECT_TRUE(window.visible[Button::SpeedButton9]);
    EXPECT_FALSE(window.visible[Button::SpeedButton10]);
    EXPECT_EQ(window.hints[Button::SpeedButton9], QString::fromUtf8("URLのクリップ"));
}

// Covers the forms SAVE can take: empty, the word for the desktop, absolute, a host path, relative
// and unreachable. A relative path is joined to the program's folder: みんな\作品 gives P\みんな\作品\, and
// NAME is then added below it.
TEST_F(StartupTest, SaveBaseForms) {
    const QString absolute = dir.win(QString::fromUtf8("abs\\作品"));
    struct Case {
        QString save;
        QString base; // expected ZEPAHOZONDIR
    } cases[] = {
        {"", dir.win("P\\")},
        {QString::fromUtf8("デスクトップ"), dir.win("Desktop\\")},
        {absolute, absolute + "\\"},
        {dir.host("host/works"), dir.win("host\\works\\")},
        {QString::fromUtf8("みんな\\作品"), dir.win(QString::fromUtf8("P\\みんな\\作品\\"))},
        // A network folder is absolute, and none exists here: the desktop takes its place.
        {"\\\\server\\share\\works", dir.win("Desktop\\")},
        // A drive that does not exist cannot be created: the desktop again.
        {"Q:\\works", dir.win("Desktop\\")},
    };
    for (const Case& c : cases) {
        state = MainState();
        window = RecordingWindow();
        flat(kSettings + "<SAVE>" + c.save + "</SAVE>");
        run();
        EXPECT_EQ(state.ZEPAHOZONDIR, c.base) << c.save.toStdString();
        EXPECT_EQ(state.ZEPAHOZON, c.base + QString::fromUtf8("作品\\"));
        EXPECT_TRUE(test.files.folderExists(state.ZEPAHOZON)) << c.save.toStdString();
    }
}

TEST_F(StartupTest, EmptyNameMakesTheSaveBaseTheSaveFolder) {
    flat("<TATE>1</TATE><YOKO>1</YOKO>");
    run();
    EXPECT_EQ(state.ZEPAHOZON, dir.win("P\\\\"));
    EXPECT_EQ(state.ZEPACLIP, dir.win("P\\\\clip.txt"));
    EXPECT_FALSE(test.files.fileExists(state.ZEPACLIP));
}

TEST_F(StartupTest, ChooserLevelsBecomeFolders) {
    flat();
    dir.write(QString::fromUtf8("P/VUNO/学年1.txt"), "roster");
    state.DL = true;
    state.programFile = dir.win("P\\_zepa");
    dir.write("P/_zepa", "x");
    // Answers the chooser by filling the state fields, which the sequence then reads when it
    // builds the path. Each level becomes one folder below NAME: 作品\３年\２組\さくら\.
    window.onChooser = [this] {
        state.GAKUNEN = QString::fromUtf8("３年");
        state.KUMI = QString::fromUtf8("２組");
        state.SHIMEI = QString::fromUtf8("さくら");
    };
    EXPECT_EQ(run(), StartupOutcome::FirstPageOpened);
    EXPECT_EQ(window.choosers, 1);
    EXPECT_EQ(state.ZEPAHOZON, dir.win(QString::fromUtf8("P\\作品\\３年\\２組\\さくら\\")));
    EXPECT_TRUE(dir.exists(QString::fromUtf8("P/作品/３年/２組/さくら")));

    // "無名" (no roster entries at all) adds no level.
    state = MainState();
    state.programFile = dir.win("P\\_zepa");
    window = RecordingWindow();
    window.onChooser = [this] { state.SHIMEI = QString::fromUtf8("無名"); };
    run();
    EXPECT_EQ(state.ZEPAHOZON, dir.win(QString::fromUtf8("P\\作品\\")));
    // The placeholder name is cleared from the state as well, not just left out of the path.
    EXPECT_TRUE(state.SHIMEI.isEmpty());
}

TEST_F(StartupTest, NoNameChosenEndsTheProgram) {
    flat();
    dir.write(QString::fromUtf8("P/VUNO/学年1.txt"), "roster");
    dir.write("P/_zepa", "x");
    state.programFile = dir.win("P\\_zepa");
    // A year is chosen but no name. That counts as no choice: the year is cleared again and no
    // save folder is composed.
    window.onChooser = [this] { state.GAKUNEN = QString::fromUtf8("３年"); };
    EXPECT_EQ(run(), StartupOutcome::NoNameChosen);
    EXPECT_EQ(test.feedback.beeps, 1);
    EXPECT_EQ(window.notices, QStringList{QString::fromUtf8("おわりにします|")});
    EXPECT_EQ(window.owari, 1);
    EXPECT_TRUE(state.GAKUNEN.isEmpty());
    EXPECT_TRUE(state.ZEPAHOZON.isEmpty());
    EXPECT_TRUE(window.navigations.isEmpty());
}

// The chooser needs both conditions, so each run leaves out one: first a roster in normal mode,
// then classroom mode with the roster removed.
TEST_F(StartupTest, ChooserOnlyInClassroomModeWithARoster) {
    flat();
    dir.write(QString::fromUtf8("P/VUNO/学年1.txt"), "roster");
    run(); // normal mode
    EXPECT_EQ(window.choosers, 0);

    state = MainState();
    window = RecordingWindow();
    QFile::remove(dir.host(QString::fromUtf8("P/VUNO/学年1.txt")));
    dir.write("P/_zepa", "x");
    state.programFile = dir.win("P\\_zepa");
    run(); // classroom mode without a roster
    EXPECT_EQ(window.choosers, 0);
    EXPECT_EQ(state.ZEPAHOZON, dir.win(QString::fromUtf8("P\\作品\\")));
}

// Numbers run up to 100: 課題3 and 課題100 are copied, 課題101 is not. Gaps in the numbering do not end
// the search, as 1 and 2 are missing here.
TEST_F(StartupTest, StarterWorksAreCopiedOnceAndNeverReplaced) {
    flat(kSettings + QString::fromUtf8("<LOAD>課題</LOAD>"));
    dir.write(QString::fromUtf8("P/VUNO/課題3.vnx"), "starter");
    dir.write(QString::fromUtf8("P/VUNO/課題100.vnx"), "last");
    dir.write(QString::fromUtf8("P/VUNO/課題101.vnx"), "beyond");
    // The source is made read-only because a copy that kept this could not be edited; the checks
    // below want the owner's write bit back and the other bits unchanged.
    QFile::setPermissions(dir.host(QString::fromUtf8("P/VUNO/課題3.vnx")),
                          QFile::ReadOwner | QFile::ReadOther);
    run();
    const QString copied = dir.host(QString::fromUtf8("P/作品/課題3.vnx"));
    EXPECT_EQ(dir.read(QString::fromUtf8("P/作品/課題3.vnx")), "starter");
    EXPECT_TRUE(QFile::permissions(copied) & QFile::WriteOwner) << "read-only bit cleared";
    EXPECT_TRUE(QFile::permissions(copied) & QFile::ReadOther) << "other bits kept";
    EXPECT_TRUE(dir.exists(QString::fromUtf8("P/作品/課題100.vnx")));
    EXPECT_FALSE(dir.exists(QString::fromUtf8("P/作品/課題101.vnx")));

    dir.write(QString::fromUtf8("P/作品/課題3.vnx"), "edited by a pupil");
    state = MainState();
    state.programFile = dir.win("P\\zepa");
    run();
    EXPECT_EQ(dir.read(QString::fromUtf8("P/作品/課題3.vnx")), "edited by a pupil");
}

// An empty LOAD leaves just the number and the extension, so number 1 is looked up as 1.vnx.
TEST_F(StartupTest, WithoutLoadTheStarterWorksAreNumbersOnly) {
    flat();
    dir.write("P/VUNO/1.vnx", "one");
    run();
    EXPECT_EQ(dir.read(QString::fromUtf8("P/作品/1.vnx")), "one");
}

TEST_F(StartupTest, StartAddress) {
    struct Case {
        const char* settings;
        QString address;
    } cases[] = {
        {"", "index.html"},
        {"<HOME>http://127.0.0.1/教材/</HOME>",
         QString::fromUtf8("http://127.0.0.1/教材/index.html")},
        {"<HOME>.\\教材\\top.html</HOME>",
         "file://" + dir.win("P\\") + QString::fromUtf8("教材\\top.html")},
        {"<OPEN1></OPEN1><OPEN2>missing.html</OPEN2><OPEN3>sub\\page.html</OPEN3>",
         "file://" + dir.win("P\\sub\\page.html")},
    };
    for (const Case& c : cases) {
        state = MainState();
        window = RecordingWindow();
        material("P",
                 QString::fromUtf8("<TATE>1</TATE><YOKO>1</YOKO>") + QString::fromUtf8(c.settings));
        // material() writes index.html anew in each round, so it has to be removed after that
        // call. The first case needs it gone to reach the bare index.html used when no page is
        // found.
        QFile::remove(dir.host("P/index.html"));
        dir.write("P/sub/page.html", "x");
        dir.write("P/zepa", "x");
        state.programFile = dir.win("P\\zepa");
        run();
        EXPECT_EQ(state.SYOKIURL, c.address) << c.settings;
    }
}
