/*
 * Checks how QtShell sorts a target into nothing, a web address, a document, a native program or a
 * Windows program. The targets are real files in a temporary folder, named in Windows form and
 * looked up through PosixFiles. The first test crosses names, contents and mode bits; the second
 * goes through the ways of writing a target and the address schemes.
 */
#include "fakes/TempDir.h"
#include "platform/posix/PosixFiles.h"
#include "platform/posix/QtShell.h"

#include <gtest/gtest.h>

using namespace zepa;
using namespace zepa::testing;

namespace {

// Gives the action as a word, so that a failed comparison prints "wine" and not a bare number. The
// last return is reached only by a value outside the listed ones.
const char* actionName(ShellAction action) {
    switch (action) {
    case ShellAction::Nothing:
        return "nothing";
    case ShellAction::WebAddress:
        return "web";
    case ShellAction::Document:
        return "document";
    case ShellAction::NativeProgram:
        return "native";
    case ShellAction::WindowsProgram:
        return "wine";
    }
    return "?";
}

} // namespace

// The shell decides by name, as the Windows shell does: only ".exe" and ".com" start, and
// then by their content; every other file is a document, whatever its bits or its content
// (a DVD or a share gives every file an execute bit).
TEST(ShellByName, NameContentAndModeDecideBetweenProgramWineAndDocument) {
    TempDir dir;
    const PosixFiles files{PathMapper()};
    const QtShell shell(files);
    // The lengths are given because the data holds zero bytes, at which a plain literal would end.
    // The ELF literal is split because E is a hex digit and would otherwise be read as part of the
    // \x7f escape. The order must match contentNames and the indices tested below.
    const QByteArray contents[] = {QByteArray("MZ\x90\x00", 4) + QByteArray(60, '\0'),
                                   QByteArray("\x7f"
                                              "ELF\x02\x01\x01",
                                              7) +
                                       QByteArray(57, '\0'),
                                   "#!/bin/sh\nexit 0\n", "just a text\n"};
    const char* contentNames[] = {"MZ", "ELF", "script", "text"};
    struct Name {
        QString name;
        bool program;
    };
    const Name names[] = {{"tool.exe", true},    {"TOOL.EXE", true},     {"run.com", true},
                          {"readme.txt", false}, {"picture.jpg", false}, {"tool", false},
                          {"tool.sh", false},    {"tool.exe.txt", false}};
    for (int c = 0; c < 4; ++c) {
        for (const bool executable : {false, true}) {
            for (const Name& n : names) {
                // Content and mode go into the folder's name, for instance "script-755/tool.exe",
                // so that no combination overwrites another.
                const QString file = QStringLiteral("%1-%2/%3")
                                         .arg(QLatin1String(contentNames[c]))
                                         .arg(executable ? 755 : 644)
                                         .arg(n.name);
                dir.write(file, contents[c]);
                QFile::setPermissions(
                    dir.host(file),
                    QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther |
                        (executable ? QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther
                                    : QFile::Permissions()));
                ShellAction expected = ShellAction::Document;
                if (n.program) {
                    // Index 0 is the MZ content and 3 the plain text. For tool.exe, MZ gives a
                    // Windows program with either mode, the script gives a native program at 755
                    // and nothing at 644, and the text gives nothing at both.
                    if (c == 0)
                        expected = ShellAction::WindowsProgram; // whatever its bits
                    else if (c == 3 || !executable)
                        expected = ShellAction::Nothing; // Windows: not a valid program
                    else
                        expected = ShellAction::NativeProgram;
                }
                const ShellAction got = shell.actionFor(dir.win(file));
                // One side is a std::string so that the characters are compared and not two
                // pointers.
                EXPECT_EQ(actionName(got), std::string(actionName(expected))) << file.toStdString();
                // isProgram must agree with actionFor: true only where something would really be
                // started.
                EXPECT_EQ(shell.isProgram(dir.win(file)),
                          n.program && expected != ShellAction::Nothing)
                    << file.toStdString();
            }
        }
    }
}

TEST(ShellByName, EveryLocalFormIsMappedAndOnlyWebSchemesLeaveForTheBrowser) {
    TempDir dir;
    dir.write("a b/tool.exe", "#!/bin/sh\n");
    // The script needs its execute bit here, as without it the expected action would be Nothing.
    QFile::setPermissions(dir.host("a b/tool.exe"), QFile::ReadOwner | QFile::ExeOwner);
    dir.write("a b/notes.txt", "x");
    // A folder with a program's ending, which the name alone would take for a program.
    dir.mkdir("folder.exe");
    const PosixFiles files{PathMapper()};
    const QtShell shell(files);
    QString forward = dir.win("a b/tool.exe");
    forward.replace(u'\\', u'/');
    const QString lowerDrive = u'z' + forward.mid(1);
    // The replacement works on a copy because QString::replace changes its object, and forward is
    // still needed with its space in the cases below.
    const QString fileAddress =
        QStringLiteral("file:///") + QString(forward).replace(u' ', QLatin1String("%20"));
    struct Case {
        QString target;
        ShellAction action;
    };
    const Case cases[] = {
        {dir.win("a b/tool.exe"), ShellAction::NativeProgram},
        {forward, ShellAction::NativeProgram},    // "Z:/..."
        {lowerDrive, ShellAction::NativeProgram}, // "z:/..."
        {fileAddress, ShellAction::NativeProgram},
        {dir.host("a b/notes.txt"), ShellAction::Document}, // a host path
        {dir.win("folder.exe"), ShellAction::Document},     // a folder is never started
        {dir.win("missing.exe"), ShellAction::Nothing},
        {QStringLiteral("Q:\\unmapped\\tool.exe"), ShellAction::Nothing},
        {QStringLiteral("https://example.org/"), ShellAction::WebAddress},
        {QStringLiteral("http://127.0.0.1/a"), ShellAction::WebAddress},
        {QStringLiteral("mailto:teacher@example.org"), ShellAction::WebAddress},
        {QStringLiteral("steam://run/1"), ShellAction::Nothing},
        {QStringLiteral("smb://server/share/tool.exe"), ShellAction::Nothing},
    };
    for (const Case& c : cases)
        EXPECT_EQ(actionName(shell.actionFor(c.target)), std::string(actionName(c.action)))
            << c.target.toStdString();
}
