/*
 * Checks how a program is started: which command a file becomes, in what form its arguments
 * arrive, what environment it gets and how its end is learned. programCommand sorts a file into
 * Windows program, native program or neither, and turns Windows paths into host paths for native
 * ones. QtShell and PosixProcesses are then run with a real script to show that both pass on the
 * same arguments. The environment test changes this process's own variables and has to put the
 * session's values back.
 */
#include "platform/posix/ProgramCommand.h"
#include "fakes/TempDir.h"
#include "platform/posix/PosixFiles.h"
#include "platform/posix/PosixProcesses.h"
#include "platform/posix/QtShell.h"
#include "platform/posix/WindowsPrograms.h"

#include <QElapsedTimer>
#include <QThread>
#include <gtest/gtest.h>

using namespace zepa;
using namespace zepa::testing;

namespace {

class ProgramCommandTest : public ::testing::Test {
protected:
    // "MZ" is the signature a Windows executable begins with, and the length is given because the
    // bytes contain zeros. The script writes its arguments one to a line into "out" beside itself,
    // so a split argument would show as an extra line. "notes.txt" has neither signature nor
    // execute bit.
    void SetUp() override {
        dir.write(QStringLiteral("win.exe"), QByteArray("MZ\x90\x00", 4) + QByteArray(60, '\0'));
        dir.write(QStringLiteral("tool"),
                  "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$(dirname \"$0\")/out\"\n");
        QFile::setPermissions(dir.host(QStringLiteral("tool")),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        dir.write(QStringLiteral("notes.txt"), "text");
    }
    TempDir dir;
    PosixFiles files{PathMapper()};
};

// Arguments as a program started from the material gets them.
QStringList mixedArguments(const TempDir& dir) {
    // Only the first of these is a Windows path with a place on the host. The URL, the plain text,
    // the unmapped drive Q: and the empty argument must come through unchanged, and the empty one
    // must not be dropped.
    return {dir.win(QStringLiteral("a b\\作品.vnx")), QStringLiteral("file:///Z:/m/index.html"),
            QStringLiteral("plain text"), QStringLiteral("Q:\\unmapped\\x.vnx"), QString()};
}

TEST_F(ProgramCommandTest, WindowsProgramRunsThroughWineEvenWithoutExecuteBitAndKeepsArguments) {
    // An empty launcher has to stop the test here, as the comparison of the command's program with
    // it would say little.
    ASSERT_FALSE(wineLauncher().isEmpty()) << "wine is part of the test dependencies";
    // Files on a share or a disc often carry no execute bit, so the content has to decide: the
    // command must be the same with and without it.
    for (const bool executable : {false, true}) {
        QFile::setPermissions(dir.host(QStringLiteral("win.exe")),
                              QFile::ReadOwner | QFile::WriteOwner |
                                  (executable ? QFile::ExeOwner : QFile::Permissions()));
        const auto command =
            programCommand(files, dir.host(QStringLiteral("win.exe")), mixedArguments(dir));
        ASSERT_TRUE(command);
        EXPECT_TRUE(command->windowsProgram);
        EXPECT_EQ(command->program, wineLauncher());
        // Wine itself is a host program and gets the host path of the executable first. The
        // arguments after it are for the Windows program and keep their Windows form.
        EXPECT_EQ(command->arguments,
                  QStringList{dir.host(QStringLiteral("win.exe"))} + mixedArguments(dir));
    }
}

TEST_F(ProgramCommandTest, NativeProgramGetsHostPathsForWindowsAbsoluteArgumentsOnly) {
    const auto command =
        programCommand(files, dir.host(QStringLiteral("tool")), mixedArguments(dir));
    ASSERT_TRUE(command);
    EXPECT_FALSE(command->windowsProgram);
    EXPECT_EQ(command->program, dir.host(QStringLiteral("tool")));
    QStringList expected = mixedArguments(dir);
    // The one argument that changes: drive and backslashes give way to the host path, and the
    // space stays within the same argument.
    expected[0] = dir.host(QStringLiteral("a b/作品.vnx"));
    EXPECT_EQ(command->arguments, expected);
}

// A work on the school's share reaches a native program where the share is mounted.
TEST_F(ProgramCommandTest, ASharePathReachesANativeProgramAsItsHostPath) {
    // "mnt" is never created, so the translation rests on the mapping and not on the file being
    // there. The share \\other has no mapping and stays as written.
    const PosixFiles shared{PathMapper::fromSetting(QStringLiteral("\\\\school\\works=") +
                                                    dir.host(QStringLiteral("mnt")))};
    const auto command = programCommand(
        shared, dir.host(QStringLiteral("tool")),
        {QStringLiteral("\\\\school\\works\\a.vnx"), QStringLiteral("\\\\other\\x\\b.vnx")});
    ASSERT_TRUE(command);
    EXPECT_EQ(command->arguments, (QStringList{dir.host(QStringLiteral("mnt/a.vnx")),
                                               QStringLiteral("\\\\other\\x\\b.vnx")}));
}

TEST_F(ProgramCommandTest, NeitherProgramNorWindowsProgramIsNotStarted) {
    EXPECT_FALSE(programCommand(files, dir.host(QStringLiteral("notes.txt")), {}));
    // Folders normally have execute bits, so the bit alone must not make a program of one.
    EXPECT_FALSE(programCommand(files, dir.host(), {}));
    EXPECT_FALSE(programCommand(files, dir.host(QStringLiteral("missing")), {}));
    EXPECT_FALSE(programCommand(files, QString(), {}));
}

// The shell and the process starter hand a native program the same arguments.
TEST_F(ProgramCommandTest, ShellAndProcessStarterApplyTheSameRule) {
    const QString project = dir.win(QStringLiteral("a b\\作品.vnx"));
    const QString out = QStringLiteral("out");
    // The shell creates "out" before printf fills it, hence the short wait after the file appears.
    // Removing it afterwards lets the second start be told from the first. After ten seconds the
    // wait gives up and the comparison below fails.
    const auto waitForOutput = [&] {
        QElapsedTimer clock;
        clock.start();
        while (!dir.exists(out) && clock.elapsed() < 10000)
            QThread::msleep(10);
        QThread::msleep(50);
        const QString text = QString::fromUtf8(dir.read(out));
        QFile::remove(dir.host(out));
        return text;
    };
    QtShell shell(files);
    // The shell takes a list of arguments, the process starter one string. The space in "a b" must
    // not split that string in two.
    ASSERT_TRUE(shell.run(dir.win(QStringLiteral("tool")), {project}, QString()));
    const QString byShell = waitForOutput();
    PosixProcesses processes(files);
    // The starter returns the process id, with 0 for a start that failed.
    ASSERT_NE(processes.start(dir.win(QStringLiteral("tool")), project, QString()), 0);
    const QString byProcesses = waitForOutput();
    // Exactly one line: one argument arrived, already as a host path.
    EXPECT_EQ(byShell, dir.host(QStringLiteral("a b/作品.vnx")) + QLatin1Char('\n'));
    EXPECT_EQ(byProcesses, byShell);
}

// A program started on a Wayland desktop opens through XWayland, where its windows can be
// found; elsewhere it gets the environment as it is.
TEST(ProgramEnvironment, WaylandSessionGivesTheX11ChoiceOfTheToolkits) {
    // Either variable is enough to make a Wayland session; with both absent, or the type "x11", it
    // is none.
    struct Case {
        const char* name;
        const char* waylandDisplay; // null: unset
        const char* sessionType;
        bool wayland;
    };
    const Case cases[] = {
        {"X11 session", nullptr, "x11", false},
        {"no session type", nullptr, nullptr, false},
        {"compositor named", "wayland-0", nullptr, true},
        {"session type only", nullptr, "wayland", true},
        {"both", "wayland-1", "wayland", true},
    };
    // A null QByteArray means the variable was unset, which differs from set but empty. The
    // restoring at the end relies on that.
    const QByteArray savedDisplay = qgetenv("WAYLAND_DISPLAY");
    const QByteArray savedType = qgetenv("XDG_SESSION_TYPE");
    // A value that must show both outcomes: it is overridden with "x11" in a Wayland session and
    // passed on untouched elsewhere.
    qputenv("GDK_BACKEND", "wayland");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.waylandDisplay ? qputenv("WAYLAND_DISPLAY", c.waylandDisplay)
                         : qunsetenv("WAYLAND_DISPLAY");
        c.sessionType ? qputenv("XDG_SESSION_TYPE", c.sessionType) : qunsetenv("XDG_SESSION_TYPE");
        EXPECT_EQ(waylandSession(), c.wayland);
        const QProcessEnvironment environment = programEnvironment();
        EXPECT_EQ(environment.value(QStringLiteral("GDK_BACKEND")),
                  c.wayland ? QStringLiteral("x11") : QStringLiteral("wayland"));
        // Outside Wayland the expected value is whatever this process has, so the test holds
        // whether or not the variable is set where it runs.
        EXPECT_EQ(environment.value(QStringLiteral("QT_QPA_PLATFORM")),
                  c.wayland ? QStringLiteral("xcb") : qEnvironmentVariable("QT_QPA_PLATFORM"));
        EXPECT_EQ(environment.value(QStringLiteral("SDL_VIDEODRIVER")) == QLatin1String("x11"),
                  c.wayland);
        // Only a Wayland session names a compositor, and the program is not told of it.
        EXPECT_FALSE(environment.contains(QStringLiteral("WAYLAND_DISPLAY")));
        EXPECT_EQ(environment.value(QStringLiteral("PATH")), qEnvironmentVariable("PATH"));
    }
    qunsetenv("GDK_BACKEND");
    // Later tests share this process and its environment, so the session's values are put back, or
    // unset where there were none.
    savedDisplay.isNull() ? qunsetenv("WAYLAND_DISPLAY") : qputenv("WAYLAND_DISPLAY", savedDisplay);
    savedType.isNull() ? qunsetenv("XDG_SESSION_TYPE") : qputenv("XDG_SESSION_TYPE", savedType);
}

// The process starter is the started program's parent and learns how it ended.
TEST_F(ProgramCommandTest, StartedProgramsExitStatusIsKnownOnceItEnded) {
    PosixProcesses processes(files);
    // A status other than zero is needed as well, since 0 could also be the answer of a starter
    // that never learned it.
    for (const int status : {0, 3}) {
        SCOPED_TRACE(status);
        dir.write(QStringLiteral("ends"),
                  QByteArray("#!/bin/sh\nexit ") + QByteArray::number(status));
        QFile::setPermissions(dir.host(QStringLiteral("ends")),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        const qint64 pid = processes.start(dir.win(QStringLiteral("ends")), QString(), QString());
        ASSERT_NE(pid, 0);
        QElapsedTimer clock;
        clock.start();
        // The status is asked for once running() says no; the limit keeps a program that hangs
        // from hanging the test. The script can be rewritten in the next round because the
        // previous one has ended.
        while (processes.running(pid) && clock.elapsed() < 10000)
            QThread::msleep(5);
        EXPECT_EQ(processes.exitStatus(pid), status);
        // An ended program has no processes left to report, though its exit status could still be
        // read just before.
        EXPECT_TRUE(processes.programProcesses(pid).empty());
    }
}

} // namespace
