#include "fakes/TempDir.h"
#include "platform/posix/PosixFiles.h"
#include "platform/posix/QtShell.h"

#include <gtest/gtest.h>

using namespace zepa;
using namespace zepa::testing;

// What the address bar's open-outside button refuses: whatever the shell would start rather
// than show.
TEST(ProgramRefusal, TheShellNamesWhatItWouldStartAsAProgram) {
    TempDir dir;
    dir.write("tool", "#!/bin/sh\n");
    QFile::setPermissions(dir.host("tool"), QFile::ReadOwner | QFile::ExeOwner);
    dir.write("setup.dat", "MZ\x90");
    dir.write("page.html", "<html></html>");
    dir.mkdir("folder");
    const PosixFiles files{PathMapper()};
    const QtShell shell(files);
    struct Case {
        QString path;
        bool program;
    };
    const Case cases[] = {
        {dir.win("tool"), true},      // executable on this host
        {dir.win("setup.dat"), true}, // a Windows program runs through wine, whatever its name
        {dir.win("page.html"), false},
        {dir.win("folder"), false}, // a folder's search bit makes no program
        {dir.win("missing"), false},
        {"https://example.org/", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(shell.isProgram(c.path), c.program) << c.path.toStdString();
}
