/*
 * Clicks the side bar's buttons against real files in a temporary folder and checks what lands on
 * disk, in the shared state, on the recorded window and in the recorded program starts. The
 * fixture fills the state by hand; the test of the menu word's encoding lets the start-up sequence
 * fill it instead. A new work is claimed on a worker thread when the file layer provides one, so
 * those tests must run the event loop before they look at the result. The other clicks have done
 * their work when the call returns. Failures are staged with read-only files, a read-only medium
 * flag and file classes that replace the platform's own.
 */
#include "shell/SideBar.h"
#include "fakes/FakePlatform.h"
#include "fakes/TempDir.h"
#include "kernel/Errors.h"
#include "shell/StartupSequence.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <functional>
#include <gtest/gtest.h>
#include <optional>

using namespace zepa;
using namespace zepa::testing;

namespace {

// Both arguments of a call are joined with a bar into one string, so one comparison of the list
// checks the program, the file and the number of starts together.
class RecordingOpeners : public Openers {
public:
    void SHELLVUNOE(const QString& F1, const QString& F2) override { started << F1 + '|' + F2; }
    void EXE123(const QString& FF, const QString& F2) override { programs << FF + '|' + F2; }
    void HIRAKU() override { ++dialogs; }
    QStringList started, programs;
    int dialogs = 0;
};

// The file alone loses its write permission; the folder stays writable. On POSIX that would not
// stop a rename over the file or its deletion, so the tests that expect a refusal rely on the
// program's file code respecting the file's own permission.
void makeReadOnly(const QString& host) {
    QFile::setPermissions(host, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
}

// Writes the byte order mark, then two bytes for each UTF-16 unit. "H" (0x0048) becomes 48 00 in
// little endian and 00 48 in big endian; a surrogate pair needs no special case, being two units
// already.
QByteArray utf16(const QString& text, bool little) {
    QByteArray bytes(little ? "\xFF\xFE" : "\xFE\xFF", 2);
    for (const QChar c : text) {
        const char lo = char(c.unicode() & 0xFF), hi = char(c.unicode() >> 8);
        bytes.append(little ? lo : hi).append(little ? hi : lo);
    }
    return bytes;
}

// The first two are the hints of SpeedButton9 with and without a clip set, the last two those of
// SpeedButton10 with and without a page to open.
const QString kClipSetHint = QString::fromUtf8("左：URLをクリップ／右：クリップをクリア");
const QString kNoClipHint = QString::fromUtf8("URLのクリップ");
const QString kOpenClipHint = QString::fromUtf8("クリップしたページを表示");
const QString kStartPageHint = QString::fromUtf8("最初のページを開きます");

} // namespace

// Tests get an empty save folder and an empty VUNO folder. The template, the clip file and
// Vuno.ini do not exist until a test writes them, and VUNOEXE names a program that is never made.
class SideBarTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir.mkdir("save");
        dir.mkdir("VUNO");
        // This path ends in a backslash because file names are appended to it directly; VUNOEDIR
        // has none.
        state.ZEPAHOZON = dir.win("save\\");
        state.ZEPACLIP = state.ZEPAHOZON + "clip.txt";
        state.VUNOEDIR = dir.win("VUNO");
        state.VUNOEXE = dir.win("VUNO\\vuno.exe");
        state.KANA = dir.win("VUNO\\Vuno.ini");
        state.SYOKIURL = "file://" + dir.win("index.html");
    }

    // The order of these members matters: the later ones are built from the earlier ones. The side
    // bar exists before SetUp fills the state, and tests assign whole new values to the state and
    // the window, so it has to see both by reference.
    TempDir dir;
    TestPlatform test;
    MainState state;
    TextFiles text{test.files, test.ansi};
    RecordingWindow window;
    RecordingOpeners openers;
    SideBar bar{state, text, test.platform(), window, openers};

    // The test's platform with `files` in place of its own.
    Platform with(Files& files) {
        // The other services are still those of the fixture, so messages and beeps are recorded in
        // the same place. The given files must outlive the returned platform. The fixture's text
        // object is not switched over and keeps using test.files.
        const Platform own = test.platform();
        return {files,      own.ansi,      own.shell,   own.processes, own.transfers,
                own.screen, own.clipboard, own.dialogs, own.feedback,  own.desktop};
    }
};

// The claim runs on a worker thread; its answer reaches the side bar through the event loop.
void serveUntil(const std::function<bool()>& done) {
    // QCoreApplication keeps references to argc and argv, so these must live as long as the
    // application object, which is made once and never deleted.
    static int argc = 1;
    static char name[] = "unit_shell";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* const app =
        QCoreApplication::instance() ? nullptr : new QCoreApplication(argc, argv);
    (void)app;
    // Running out of time is not reported here: the loop just ends after ten seconds, and the
    // caller's next expectation fails.
    const QDeadlineTimer deadline(10000);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// Returns at once if a start is already recorded, so the list must be empty before the click.
void serveUntilStarted(const RecordingOpeners& openers) {
    serveUntil([&] { return !openers.started.isEmpty(); });
}

TEST_F(SideBarTest, NewWorkTakesTheFirstFreeNameAndStartsVunoWithIt) {
    dir.write("VUNO/NEW.vnx", "template");
    struct Case {
        QStringList present;
        QString expected;
    };
    // The lowest free number wins: with NEW1 and NEW3 present the answer is NEW2, not NEW4. Names
    // are compared without regard to case, as Windows does, even where the disk itself would keep
    // new1.vnx and NEW1.vnx apart.
    const Case cases[] = {
        {{}, "NEW1.vnx"},
        {{"NEW1.vnx", "NEW2.vnx", "NEW3.vnx"}, "NEW4.vnx"},
        {{"NEW1.vnx", "NEW3.vnx"}, "NEW2.vnx"}, // a gap is filled first
        {{"new1.vnx"}, "NEW2.vnx"},             // another case names the same work
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected.toStdString());
        // Works left by the previous case would take up numbers in this one.
        QDir(dir.host("save")).removeRecursively();
        dir.mkdir("save");
        for (const QString& name : c.present)
            dir.write("save/" + name, "pupil's work");
        // Without this, the wait below would end on the start recorded by the previous case,
        // before the new claim has answered.
        openers.started.clear();

        bar.newWork();
        serveUntilStarted(openers);
        EXPECT_EQ(dir.read("save/" + c.expected), "template");
        EXPECT_EQ(openers.started, QStringList{state.VUNOEXE + '|' + state.ZEPAHOZON + c.expected});
        for (const QString& name : c.present)
            EXPECT_EQ(dir.read("save/" + name), "pupil's work");
        // Exactly one file more than before: no temporary file and no second claim may stay
        // behind.
        EXPECT_EQ(listTree(dir.host("save")).size(), c.present.size() + 1);
    }
}

// Another pupil's "new work" lands between this pupil's look at the folder and their claim.
class FilesWithAPupilAhead : public PosixFiles {
public:
    FilesWithAPupilAhead() : PosixFiles(PathMapper()) {}
    NewFile createNewFile(const QString& path, const QByteArray& bytes) override {
        // The rival's file is made just before the caller's claim for the same name, so that claim
        // finds the name taken. The counter goes down with each claim, and from zero on claims go
        // through undisturbed.
        if (ahead-- > 0) PosixFiles::createNewFile(path, "another pupil's work");
        return PosixFiles::createNewFile(path, bytes);
    }
    // The race is staged on this instance: the claim stays on the caller's thread.
    std::unique_ptr<Files> forWorkerThread() const override { return nullptr; }
    int ahead = 0;
};

TEST_F(SideBarTest, ANameAnotherPupilClaimsMeanwhileIsPassedOver) {
    dir.write("VUNO/NEW.vnx", "template");
    dir.write("save/NEW1.vnx", "pupil's work");
    FilesWithAPupilAhead files;
    // NEW1 is seen in the folder and skipped without a claim. The claims for NEW2 and NEW3 each
    // meet a rival, taking the counter from 2 to 0, and the claim for NEW4 succeeds.
    files.ahead = 2;
    Platform withPupilsAhead = with(files);
    SideBar raced{state, text, withPupilsAhead, window, openers};
    // With no worker files the claim is finished when this returns, so no event loop is needed.
    raced.newWork();
    EXPECT_EQ(openers.started, QStringList{state.VUNOEXE + '|' + state.ZEPAHOZON + "NEW4.vnx"});
    EXPECT_EQ(dir.read("save/NEW2.vnx"), "another pupil's work");
    EXPECT_EQ(dir.read("save/NEW3.vnx"), "another pupil's work");
    EXPECT_EQ(dir.read("save/NEW4.vnx"), "template");
}

// A save folder on a share whose server went away: every write fails there.
class GoneShareFiles : public PosixFiles {
public:
    GoneShareFiles() : PosixFiles(PathMapper()) {}
    // Failed differs from a name being taken: the search must stop here. Going on to the next
    // number would never end, as no name can be claimed on this share.
    NewFile createNewFile(const QString&, const QByteArray&) override { return NewFile::Failed; }
    bool fileExists(const QString&) const override { return false; }
};
// The caller's own files keep working; just the instance handed to the worker thread fails, so the
// error has to travel back from there to the dialog.
class FilesWithAGoneShare : public PosixFiles {
public:
    FilesWithAGoneShare() : PosixFiles(PathMapper()) {}
    std::unique_ptr<Files> forWorkerThread() const override {
        return std::make_unique<GoneShareFiles>();
    }
};

TEST_F(SideBarTest, ANewWorkTheShareRefusesSaysSoAndStartsNoVuno) {
    dir.write("VUNO/NEW.vnx", "template");
    FilesWithAGoneShare files;
    Platform gone = with(files);
    SideBar onGoneShare{state, text, gone, window, openers};
    onGoneShare.newWork();
    // Waits for the message, since no start is expected that could end the wait.
    serveUntil([&] { return !test.dialogs.messages.isEmpty(); });
    EXPECT_EQ(test.dialogs.messages, QStringList{"保存フォルダに新しい作品を作れませんでした。"});
    EXPECT_EQ(openers.started, QStringList());
    EXPECT_EQ(listTree(dir.host("save")), QStringList());

    // The share back: the next click makes the work.
    bar.newWork();
    serveUntilStarted(openers);
    // The refused attempt has used up no number, so the work is NEW1 again.
    EXPECT_EQ(openers.started, QStringList{state.VUNOEXE + '|' + state.ZEPAHOZON + "NEW1.vnx"});
}

// VUNO is handed the path of a file that does not exist. The empty folder shows that not even an
// empty file is left to hold the name.
TEST_F(SideBarTest, MissingTemplateCreatesNoFileAndStartsVunoWithTheNameAnyway) {
    bar.newWork();
    serveUntilStarted(openers);
    EXPECT_EQ(listTree(dir.host("save")), QStringList());
    EXPECT_EQ(openers.started, QStringList{state.VUNOEXE + '|' + state.ZEPAHOZON + "NEW1.vnx"});
}

// The start-up stopped before it composed the save folder.
TEST_F(SideBarTest, WithoutASaveFolderNewWorkOpenWorksAndTheClipOnlyBeep) {
    dir.write("VUNO/NEW.vnx", "template");
    state.ZEPAHOZON.clear();
    state.ZEPACLIP.clear();
    bar.newWork();
    bar.openWorks();
    for (const bool right : {false, true}) {
        state.RFLG = right;
        bar.clipRelease("http://127.0.0.1/page.html");
    }
    // One beep for the new work, one for opening works, and one each for the left and the right
    // click on the clip.
    EXPECT_EQ(test.feedback.beeps, 4);
    EXPECT_TRUE(openers.started.isEmpty());
    EXPECT_EQ(openers.dialogs, 0);
    EXPECT_TRUE(state.CLIPURL.isEmpty());
    EXPECT_TRUE(window.hints.empty());
    EXPECT_TRUE(window.visible.empty());
    EXPECT_EQ(listTree(dir.host()), QStringList{"VUNO/NEW.vnx"});

    // The clip path stays empty: opening works depends on the save folder alone.
    state.ZEPAHOZON = dir.win("save\\");
    bar.openWorks();
    EXPECT_EQ(openers.dialogs, 1);
}

// RFLG tells the buttons apart: a left click stores the address, a right click clears it. The DVD
// flag holds back the write of the clip file but not the address in memory, and a right click
// still deletes the file.
TEST_F(SideBarTest, ClipAndClear) {
    const QString A = "http://127.0.0.1/edited.html?q=1";
    const QByteArray old = "http://127.0.0.1/old.html";
    // The first address fits the code page and is written in it. The second holds an emoji that
    // does not, so the whole file becomes UTF-8 with a byte order mark.
    const QString held = QString::fromUtf8("http://例え.jp/かな");
    const QString notHeld = QString::fromUtf8("http://例え.jp/😀");
    const QByteArray utf8Bom = "\xEF\xBB\xBF";
    struct Case {
        const char* what;
        bool dvd;
        std::optional<QByteArray> before; ///< the clip file, none: missing
        bool readOnly;                    ///< the clip file can be neither replaced nor deleted
        bool right;
        QString address;
        // What follows:
        QString clipUrl;
        std::optional<QByteArray> after;
        bool clipSetHint;
        // Follows the file on disk and not CLIPURL: a left click on a read-only medium without a
        // clip file sets the address but shows no button, while a failed delete empties the
        // address and leaves the button shown.
        bool openShown;
        bool beeps;
        // A failed write leaves clipRelease as a FileError, with the address and the buttons
        // already updated. A failed delete throws nothing.
        bool fails;
    };
    const Case cases[] = {
        {"left, no clip yet",
         false,
         {},
         false,
         false,
         A,
         A,
         A.toLatin1(),
         true,
         true,
         false,
         false},
        {"left replaces a clip", false, old, false, false, A, A, A.toLatin1(), true, true, false,
         false},
        {"left on a read-only medium", true, {}, false, false, A, A, {}, true, false, false, false},
        {"left on a read-only medium keeps the file", true, old, false, false, A, A, old, true,
         true, false, false},
        {"right deletes the clip", false, old, false, true, A, "", {}, false, false, false, false},
        {"right with no clip", false, {}, false, true, A, "", {}, false, false, false, false},
        {"right on a read-only medium",
         true,
         old,
         false,
         true,
         A,
         "",
         {},
         false,
         false,
         false,
         false},
        {"left with an empty address", false, old, false, false, "", "http://before/", old, false,
         false, true, false},
        {"left, text of the code page",
         false,
         {},
         false,
         false,
         held,
         held,
         test.ansi.encode(held),
         true,
         true,
         false,
         false},
        {"left, text beyond the code page",
         false,
         {},
         false,
         false,
         notHeld,
         notHeld,
         utf8Bom + notHeld.toUtf8(),
         true,
         true,
         false,
         false},
        {"left, the write fails", false, old, true, false, A, A, old, true, true, false, true},
        {"right, the delete fails", false, old, true, true, A, "", old, false, true, false, false},
    };
    const QString clipFile = dir.host("save/clip.txt");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // An earlier case may have left the file read-only, so it is made writable before it is
        // removed. If there is no file, both calls fail harmlessly.
        QFile::setPermissions(clipFile, QFile::ReadOwner | QFile::WriteOwner);
        QFile::remove(clipFile);
        if (c.before) dir.write("save/clip.txt", *c.before);
        if (c.readOnly) makeReadOnly(clipFile);
        window = RecordingWindow();
        test.feedback.beeps = 0;
        state.DVD = c.dvd;
        // A value no click would store, so that a click that must change nothing can be told from
        // one that clears or sets the address.
        state.CLIPURL = "http://before/";
        state.RFLG = c.right;

        bool failed = false;
        try {
            bar.clipRelease(c.address);
        } catch (const FileError& error) {
            failed = true;
            EXPECT_EQ(error.path(), state.ZEPACLIP);
        }
        EXPECT_EQ(failed, c.fails);
        EXPECT_EQ(state.CLIPURL, c.clipUrl);
        EXPECT_EQ(test.feedback.beeps, c.beeps ? 1 : 0);
        EXPECT_EQ(dir.exists("save/clip.txt"), c.after.has_value());
        if (c.after) {
            EXPECT_EQ(dir.read("save/clip.txt"), *c.after);
        }
        if (c.beeps) {
            EXPECT_TRUE(window.hints.empty()) << "nothing changes";
            EXPECT_TRUE(window.visible.empty());
            continue;
        }
        EXPECT_EQ(window.hints[Button::SpeedButton9], c.clipSetHint ? kClipSetHint : kNoClipHint);
        EXPECT_EQ(window.visible[Button::SpeedButton10], c.openShown);
        EXPECT_EQ(window.hints[Button::SpeedButton10],
                  c.openShown ? kOpenClipHint : kStartPageHint);
        // Reading back makes sense just where this click wrote the file; otherwise it is gone or
        // still has its old content.
        if (!c.right && !c.dvd && !c.fails) {
            EXPECT_EQ(text.BLOAD(state.ZEPACLIP), c.address) << "reads back exactly";
        }
    }
}

// No clip file exists here: the choice rests on CLIPURL alone, and an empty one means the start
// address.
TEST_F(SideBarTest, OpenClipGoesToTheClipElseToTheStartAddress) {
    EXPECT_EQ(bar.clipTarget(), state.SYOKIURL);
    state.CLIPURL = "http://127.0.0.1/clipped.html";
    EXPECT_EQ(bar.clipTarget(), state.CLIPURL);
}

// The menu word goes back to VUNO in the encoding its file had at start, whatever was read
// since.
TEST_F(SideBarTest, MenuSwitchWritesTheWordInTheEncodingVunoIniHadAtStart) {
    // The current folder belongs to the whole process, so it is put back at the end for the tests
    // that follow.
    const QString savedCwd = QDir::currentPath();
    dir.mkdir("cwd");
    QDir::setCurrent(dir.host("cwd"));
    struct Case {
        const char* what;
        QByteArray vunoIni;
        // Its encoding differs from that of Vuno.ini in each case. Code that wrote in the encoding
        // last read, rather than the one found at start, would fail.
        QByteArray readSince; ///< a roster file read after the start
        // A plain function pointer is enough because the lambdas capture nothing.
        QByteArray (*encode)(const QString&);
    };
    const Case cases[] = {
        {"code page", "Hiragana", utf16(QString::fromUtf8("1年"), true),
         [](const QString& s) { return s.toLatin1(); }},
        {"UTF-8", "\xEF\xBB\xBFHiragana", utf16(QString::fromUtf8("1年"), false),
         [](const QString& s) { return QByteArray("\xEF\xBB\xBF") + s.toUtf8(); }},
        {"UTF-16 LE", utf16("Hiragana", true), "\xEF\xBB\xBF" + QString::fromUtf8("1年").toUtf8(),
         [](const QString& s) { return utf16(s, true); }},
        {"UTF-16 BE", utf16("Kanji", false), "1\x94\x4e", // "1年" in CP932
         [](const QString& s) { return utf16(s, false); }},
    };
    dir.write("P/VUNO/vuno.exe", "stand-in");
    dir.write(QString::fromUtf8("P/VUNO/ZEPAの設定.txt"),
              QString::fromUtf8("<TATE>700</TATE><YOKO>900</YOKO><NAME>作品</NAME>").toUtf8());
    dir.write("P/zepa", "program");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dir.write("P/VUNO/Vuno.ini", c.vunoIni);
        dir.write(QString::fromUtf8("P/VUNO/学年1.txt"), c.readSince);
        // Drops the paths from SetUp, so the start-up has to find Vuno.ini and the rule folder
        // from the program's place. The text object is kept from case to case, and each start must
        // replace the encoding remembered in the last one.
        state = MainState();
        state.programFile = dir.win("P\\zepa");
        window = RecordingWindow();
        StartupSequence(state, text, test.platform(), window).run();
        // The result is not used; the read is there to make another encoding the latest one seen.
        text.BLOAD(state.RULEDIR + QString::fromUtf8("\\学年1.txt"));

        bar.switchVunoMenu(true);
        EXPECT_EQ(dir.read("P/VUNO/Vuno.ini"), c.encode("Kanji"));
        EXPECT_TRUE(window.visible[Button::SpeedButton14]);
        EXPECT_FALSE(window.visible[Button::SpeedButton13]);
        // Switching back shows that the encoding also outlasts the side bar's own first write.
        bar.switchVunoMenu(false);
        EXPECT_EQ(dir.read("P/VUNO/Vuno.ini"), c.encode("Hiragana"));
        EXPECT_TRUE(window.visible[Button::SpeedButton13]);
        EXPECT_FALSE(window.visible[Button::SpeedButton14]);
    }
    QDir::setCurrent(savedCwd);
}

// The sound answers the click itself, so it is counted even when nothing is written. The buttons
// may change only after the word is on the disk.
TEST_F(SideBarTest, MenuSwitchSoundsFirstAndChangesNothingOnAReadOnlyMediumOrAFailedWrite) {
    dir.write("VUNO/Vuno.ini", "Hiragana");
    state.DVD = true;
    bar.switchVunoMenu(true);
    EXPECT_EQ(test.feedback.informationSounds, 1);
    EXPECT_EQ(dir.read("VUNO/Vuno.ini"), "Hiragana");
    EXPECT_TRUE(window.visible.empty());

    state.DVD = false;
    makeReadOnly(dir.host("VUNO/Vuno.ini"));
    try {
        bar.switchVunoMenu(true);
        ADD_FAILURE() << "the failed write was not reported";
    } catch (const FileError& error) {
        EXPECT_EQ(error.path(), state.KANA);
    }
    // The second click sounded too, although its write threw.
    EXPECT_EQ(test.feedback.informationSounds, 2);
    EXPECT_EQ(dir.read("VUNO/Vuno.ini"), "Hiragana");
    EXPECT_TRUE(window.visible.empty()) << "both buttons stay as they were";
}

TEST_F(SideBarTest, OpenOutsideHandsOverAddressesDocumentsAndFoldersButNoPrograms) {
    dir.write("doc.html", "<html></html>");
    dir.mkdir("folder");
    dir.write("run.exe", "MZ");
    dir.write("RUN.BAT", "echo");
    dir.write("tool", "#!/bin/sh");
    // This file has no telling suffix, so it can be refused only by asking the shell whether the
    // host would run it.
    test.shell.programs << dir.win("tool");
    const auto fileAddress = [&](const QString& relative) {
        // Turns the Windows path into a file address with forward slashes, the form a page link
        // has.
        return "file:///" + dir.win(relative).replace('\\', '/');
    };
    struct Case {
        QString address;
        QString opened; ///< empty: refused with the beep
    };
    // A file address, a Windows path and a host path all reach the shell as the same Windows path,
    // while a web address passes unchanged. Program suffixes are recognised in capitals too.
    const Case cases[] = {
        {"https://example.org/page?q=1", "https://example.org/page?q=1"},
        {fileAddress("doc.html"), dir.win("doc.html")},
        {dir.win("folder"), dir.win("folder")},
        {dir.host("doc.html"), dir.win("doc.html")},
        {dir.win("run.exe"), {}},
        {fileAddress("RUN.BAT"), {}},
        {dir.win("run.exe."), {}}, // Windows drops the trailing dot
        {dir.host("tool"), {}},    // what the host would start as a program
        {{}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address.toStdString());
        test.shell.opened.clear();
        test.feedback.beeps = 0;
        bar.openOutside(c.address);
        if (c.opened.isEmpty()) {
            EXPECT_TRUE(test.shell.opened.empty());
            EXPECT_EQ(test.feedback.beeps, 1);
        } else {
            // Stops the test here if nothing was opened, as the next line reads the first entry.
            ASSERT_EQ(test.shell.opened.size(), 1u);
            EXPECT_EQ(test.shell.opened[0].target, c.opened);
            EXPECT_EQ(test.feedback.beeps, 0);
        }
        // Checked for refused and accepted addresses alike: nothing may be started as a program by
        // the shell's other route.
        EXPECT_TRUE(test.shell.runs.empty());
    }
}
