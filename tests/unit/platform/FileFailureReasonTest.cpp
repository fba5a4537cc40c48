/*
 * Runs a table of file changes that must fail and checks after each one that errorString holds a
 * reason. The rows share one TempDir and one PosixFiles, so the reason has to be read before the
 * next change runs.
 */
#include "fakes/TempDir.h"
#include "platform/posix/PosixFiles.h"

#include <gtest/gtest.h>

#include <functional>

using namespace zepa;
using zepa::testing::TempDir;

// A write, copy, delete or folder that fails keeps the system's reason for the caller's log.
TEST(FileFailureReason, EveryFailingChangeKeepsAReason) {
    TempDir dir;
    PosixFiles files{PathMapper()};
    // The rows rely on this setup: a.txt is a target that already exists, folder stands where a
    // file is wanted, and missing is never created.
    dir.write(QStringLiteral("a.txt"), "a");
    dir.mkdir(QStringLiteral("folder"));
    const struct {
        const char* name;
        std::function<bool()> change;
    } cases[] = {
        {"write into a missing folder",
         [&] { return files.writeAll(dir.win(QStringLiteral("missing\\x.txt")), "x"); }},
        {"write over a folder",
         [&] { return files.writeAll(dir.win(QStringLiteral("folder")), "x"); }},
        {"write to an unmapped drive",
         [&] { return files.writeAll(QStringLiteral("Q:\\x.txt"), "x"); }},
        {"copy over an existing file",
         [&] {
             // Source and target are the same file; the final false forbids replacing it.
             return files.copyFile(dir.win(QStringLiteral("a.txt")),
                                   dir.win(QStringLiteral("a.txt")), false);
         }},
        {"copy into a missing folder",
         [&] {
             return files.copyFile(dir.win(QStringLiteral("a.txt")),
                                   dir.win(QStringLiteral("missing\\a.txt")), true);
         }},
        {"delete a folder", [&] { return files.deleteFile(dir.win(QStringLiteral("folder"))); }},
        {"create an existing folder",
         [&] { return files.createFolder(dir.win(QStringLiteral("folder")), true); }},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(c.change()) << c.name;
        // Only the presence of a reason is checked, not its wording.
        EXPECT_FALSE(files.errorString().isEmpty()) << c.name;
    }
}
