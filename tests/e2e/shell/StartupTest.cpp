/*
 * Runs the built programs as real processes over a prepared folder tree and judges them from
 * outside: by window titles and sizes, requests that reach a web server, files left on disk and
 * exit codes. The fuller tests lay out the folders, start the program, wait for its window and its
 * page request, close the window, wait for the exit and then read what was written. The layout has
 * to be complete before the start, and files written at close can be checked only after the exit.
 * Steps whose result the later ones need are ASSERTs, the rest EXPECTs.
 */
#include "Harness.h"
#include "ProgramFixture.h"

#include "platform/posix/IconvCodec.h"
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <gtest/gtest.h>

using namespace zepa::e2e;

namespace {

const int kStartTimeout = 60000;

// Every line ends in CR LF, and `extra` lands after the last one, so it starts a line of its own.
// The tests below lean on these values: NAME is the save folder they expect, and LOAD with a 1
// added is the starter project.
QString settings(const QString& extra = {}) {
    return QString::fromUtf8("せってい\r\n<TATE>600</TATE><YOKO>800</YOKO>\r\n"
                             "<OPEN1>index.html</OPEN1><NAME>作品</NAME><LOAD>課題</LOAD>\r\n") +
           extra;
}

// Sorted by name, with hidden entries included, so that two listings can be compared as lists. It
// looks one level deep and at names only: a change inside a subfolder or in a file's content does
// not show.
QStringList entries(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                                  QDir::Name);
}

using StartupE2E = ProgramFixture;

} // namespace

// The program, VUNO and the page share the folder P here, and the program is called `_zepa`.
// Unlike the sub-folder run below, this one must leave a usage log.
TEST_F(StartupE2E, FlatLayoutShowsTheStartPageAndWritesTheUsageLogAtClose) {
    layout.vuno("P", settings());
    layout.write(QString::fromUtf8("P/VUNO/課題1.vnx"), "starter");
    layout.page("P/index.html", server.url("/beacon/flat"));
    const QString program = layout.program("P/_zepa");

    ProgramRun run(display, layout, &opener);
    run.start(program, layout.host("P"));
    const QString saveFolder = layout.win(QString::fromUtf8("P/作品/"));
    const quint32 window = screen.waitForWindow(saveFolder, kStartTimeout);
    ASSERT_NE(window, 0u) << run.output().toStdString();
    EXPECT_EQ(screen.title(window), saveFolder);
    ASSERT_TRUE(waitFor([&] { return server.requested("/beacon/flat"); }, kStartTimeout))
        << "the start page did not load";
    // QSize takes the width first, so YOKO 800 is the width and TATE 600 the height.
    EXPECT_EQ(screen.geometry(window).size(), QSize(800, 600));
    // The layout put this file only under VUNO, so finding it here shows that the program copied
    // it into the save folder.
    EXPECT_EQ(layout.read(QString::fromUtf8("P/作品/課題1.vnx")), "starter");
    EXPECT_TRUE(QFileInfo(layout.host("P/zepa")).isDir()) << "the read-only test's folder";

    ASSERT_TRUE(screen.closeWindow(window));
    ASSERT_TRUE(run.waitForExit(20000)) << run.output().toStdString();
    EXPECT_EQ(run.exitCode(), 0);
    const QByteArray log = layout.read(QString::fromUtf8("P/作品/ZEPADATE.csv"));
    // The log is CP932, so it is decoded before its Japanese labels are compared; the raw bytes
    // are kept for the line-end check.
    const QString text = zepa::IconvCodec("CP932").decode(log);
    const QStringList lines = text.split(QStringLiteral("\r\n"));
    // Four lines that each end in CR LF split into five pieces, the last one empty. This is an
    // ASSERT because the checks below index up to lines[4].
    ASSERT_EQ(lines.size(), 5) << text.toStdString();
    EXPECT_EQ(lines[0], QStringLiteral("ZEPA=,") + layout.win("P/_zepa"));
    EXPECT_EQ(lines[1], QString::fromUtf8("VUNOフォルダ=,") + layout.win("P/VUNO/"));
    EXPECT_TRUE(lines[2].startsWith(QString::fromUtf8("開始時刻=,")));
    EXPECT_TRUE(lines[3].startsWith(QString::fromUtf8("終了時刻=,")));
    EXPECT_EQ(lines[4], QString());
    EXPECT_FALSE(log.contains('\n' + QByteArray("\n"))) << "CR LF only";
}

// The program stands one level above its data: P/教材.exe has to find VUNO, the page and the save
// folder inside P/教材, the folder that bears its name without the extension.
TEST_F(StartupE2E, SubFolderLayoutFromAProgramNamedAfterTheFolder) {
    layout.vuno(QString::fromUtf8("P/教材"), settings());
    layout.page(QString::fromUtf8("P/教材/index.html"), server.url("/beacon/sub"));
    const QString program = layout.program(QString::fromUtf8("P/教材.exe"));

    ProgramRun run(display, layout, &opener);
    run.start(program, layout.host("P"));
    const QString saveFolder = layout.win(QString::fromUtf8("P/教材/作品/"));
    const quint32 window = screen.waitForWindow(saveFolder, kStartTimeout);
    ASSERT_NE(window, 0u) << run.output().toStdString();
    ASSERT_TRUE(waitFor([&] { return server.requested("/beacon/sub"); }, kStartTimeout));

    ASSERT_TRUE(screen.closeWindow(window));
    ASSERT_TRUE(run.waitForExit(20000)) << run.output().toStdString();
    EXPECT_FALSE(layout.exists(QString::fromUtf8("P/教材/作品/ZEPADATE.csv")))
        << "normal mode leaves no usage log";
}

// The demo burned on a DVD (or laid out on a read-only mount) and started from its own
// folder: with or without an extension, the program name says nothing about the medium.
TEST_F(StartupE2E, ReadOnlyMediumSavesOnTheDesktopAndWritesNothingWhereItRuns) {
    for (const char* name : {"_zepa.exe", "zepa"}) {
        SCOPED_TRACE(name);
        // Each round gets its own folder and page address, so the second round cannot be satisfied
        // by the first one's page request.
        const QString folder = QStringLiteral("DVD-") + QString::fromLatin1(name);
        layout.vuno(folder, settings());
        layout.write(folder + QString::fromUtf8("/VUNO/課題1.vnx"), "starter");
        layout.page(folder + "/index.html", server.url("/beacon/" + folder));
        const QString program = layout.program(folder + '/' + QString::fromLatin1(name));
        // Taken after the layout is complete and before the start, so any difference after the
        // exit comes from the run itself.
        const QStringList before = entries(layout.host(folder));

        ProgramRun run(display, layout, &opener);
        run.startReadOnly(program, layout.host(folder), layout.host(folder));
        const QString saveFolder = layout.win(QString::fromUtf8("home/Desktop/作品/"));
        const quint32 window = screen.waitForWindow(saveFolder, kStartTimeout);
        ASSERT_NE(window, 0u) << run.output().toStdString();
        ASSERT_TRUE(waitFor([&] { return server.requested("/beacon/" + folder); }, kStartTimeout));
        EXPECT_EQ(layout.read(QString::fromUtf8("home/Desktop/作品/課題1.vnx")), "starter");

        ASSERT_TRUE(screen.closeWindow(window));
        ASSERT_TRUE(run.waitForExit(20000)) << run.output().toStdString();
        EXPECT_EQ(entries(layout.host(folder)), before);
        EXPECT_FALSE(layout.exists(QString::fromUtf8("home/Desktop/作品/ZEPADATE.csv")))
            << "no usage log from a read-only medium, even in classroom mode";
        // Both rounds save into the same desktop folder. Left in place, this file would let the
        // second round's starter check pass without any copying.
        QFile::remove(layout.host(QString::fromUtf8("home/Desktop/作品/課題1.vnx")));
    }
}

TEST(StartupE2ECodePage, AnUnknownCodePageStopsWithOneClearLine) {
    QProcess zepa;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("ZEPA_ANSI_CODEPAGE", "CP9999");
    // With no display to reach, the complaint must still be about the code page, so the program
    // has to check that before it needs a window.
    env.remove("DISPLAY");
    zepa.setProcessEnvironment(env);
    zepa.start(builtProgram("zepa"), {});
    ASSERT_TRUE(zepa.waitForFinished(20000));
    // A crash would also give a code other than 0; only a normal exit makes the next check mean a
    // deliberate refusal.
    EXPECT_EQ(zepa.exitStatus(), QProcess::NormalExit);
    EXPECT_NE(zepa.exitCode(), 0);
    // Trimming drops the final line break, so a line feed that remains means a second line of
    // output.
    const QString said = QString::fromUtf8(zepa.readAllStandardError()).trimmed();
    EXPECT_FALSE(said.contains('\n')) << said.toStdString();
    EXPECT_TRUE(said.contains("ZEPA_ANSI_CODEPAGE=CP9999")) << said.toStdString();
    EXPECT_TRUE(said.contains("CP932")) << said.toStdString();
}

TEST_F(StartupE2E, MissingVunoEndsTheProgram) {
    layout.page("P/index.html", server.url("/beacon/none"));
    const QString program = layout.program("P/_zepa");

    ProgramRun run(display, layout, &opener);
    run.start(program, layout.host("P"));
    // Nobody closes a window here: the program has to end by itself, and the limit covers its
    // whole run.
    ASSERT_TRUE(run.waitForExit(kStartTimeout)) << "the program kept running";
    EXPECT_EQ(run.exitCode(), 0);
    EXPECT_FALSE(server.requested("/beacon/none"));
    EXPECT_FALSE(layout.exists("P/ZEPADATE.csv"));
    // The `zepa` entry is the read-only test's folder, the same one the flat layout test expects;
    // beyond it the run may add nothing to P.
    EXPECT_EQ(entries(layout.host("P")), (QStringList{"_zepa", "index.html", "zepa"}));
}

TEST_F(StartupE2E, StandInVunoOpensTheProjectInAWindowNamedAfterIt) {
    layout.vuno("P", settings(), "Kanji");
    layout.write(QString::fromUtf8("P/作品/しかく.vnx"), "REPEAT 4 [FD 100 RT 90]");
    ProgramRun run(display, layout, &opener);
    run.start(layout.host("P/VUNO/vuno.exe"), layout.host("P"),
              {layout.win(QString::fromUtf8("P/作品/しかく.vnx"))});
    const quint32 window = screen.waitForWindow(QString::fromUtf8("しかく.vnx"), kStartTimeout);
    ASSERT_NE(window, 0u) << run.output().toStdString();
    // The project is passed with its full path, but the title must be the bare file name.
    EXPECT_EQ(screen.title(window), QString::fromUtf8("しかく.vnx"));
}

// A program link starts it with ZEPA's file, the page and the words after "+": it opens no
// project (ZEPA's own file would show as text) and shows what it was given.
TEST_F(StartupE2E, StandInVunoStartedByAProgramLinkOpensNoProject) {
    layout.vuno("P", settings(), "Kanji");
    ProgramRun run(display, layout, &opener);
    run.start(layout.host("P/VUNO/vuno.exe"), layout.host("P"),
              {layout.win("P/zepa"), QStringLiteral("file:///Z:/P/index.html"),
               QString::fromUtf8("ほし")});
    // A title of plain VUNO, in place of a file name as in the test above, is the sign that no
    // project was opened.
    const quint32 window = screen.waitForWindowTitled(QStringLiteral("VUNO"), kStartTimeout);
    ASSERT_NE(window, 0u) << run.output().toStdString();
}
