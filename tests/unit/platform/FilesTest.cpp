/*
 * Runs PosixFiles on real files in a temporary folder, to show that Windows paths and Windows file
 * rules hold on a POSIX disk. The calls under test get the Windows form of a path from dir.win(),
 * while the set-up and most checks go to the disk directly through dir and Qt, so a mistake in
 * PosixFiles cannot hide itself. Later tests cover what a write must refuse (files without write
 * bits, locked folders, links that lead out) and which leftovers of broken writes it clears away.
 */
#include "fakes/TempDir.h"
#include "platform/posix/PosixFiles.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <functional>
#include <gtest/gtest.h>

using namespace zepa;
using zepa::testing::TempDir;

// GoogleTest builds a new fixture for each test, so no test sees files another one wrote. The
// mapper has no entries, which is why the tests can use C: and \\server as places without a host
// path.
class FilesTest : public ::testing::Test {
protected:
    TempDir dir;
    PosixFiles files{PathMapper()};
};

TEST_F(FilesTest, AFolderPathWithATrailingBackslashIsNeverAFile) {
    dir.write("zepa", "program");
    EXPECT_TRUE(files.fileExists(dir.win("zepa")));
    // The backslash asks for a folder. Dropping it while converting the path would find the file
    // "zepa" and answer wrongly.
    EXPECT_FALSE(files.fileExists(dir.win("zepa\\")));
    // The result has to be no value at all; empty bytes would mean a file that exists and is
    // empty.
    EXPECT_FALSE(files.readAll(dir.win("zepa\\")).has_value());
    EXPECT_TRUE(files.anyExists(dir.win("zepa")));
    EXPECT_FALSE(files.folderExists(dir.win("zepa")));
}

TEST_F(FilesTest, CreatesFoldersWithTheirParents) {
    // The flag says whether missing parents may be made. Without it "a\b\c" fails because "a" and
    // "a\b" do not exist yet; with it the three are made in one call.
    EXPECT_FALSE(files.createFolder(dir.win("a\\b\\c"), false));
    EXPECT_TRUE(files.createFolder(dir.win("a\\b\\c\\"), true));
    EXPECT_TRUE(files.folderExists(dir.win("a\\b\\c")));
    EXPECT_FALSE(files.createFolder(dir.win("a\\b\\c"), true)) << "an existing folder is a failure";
    // An unmapped share has no place on the host, so even permission to make the parents cannot
    // help.
    EXPECT_FALSE(files.createFolder("\\\\server\\share\\x", true));
}

TEST_F(FilesTest, CopyNeverReplacesWithoutBeingAsked) {
    dir.write("from.vnx", "new");
    dir.write("to.vnx", "pupil's work");
    EXPECT_FALSE(files.copyFile(dir.win("from.vnx"), dir.win("to.vnx"), false));
    EXPECT_EQ(dir.read("to.vnx"), "pupil's work");
    EXPECT_TRUE(files.copyFile(dir.win("from.vnx"), dir.win("to.vnx"), true));
    EXPECT_EQ(dir.read("to.vnx"), "new");
    // A missing source has to be noticed before the target is touched, or an empty "x.vnx" would
    // stay behind.
    EXPECT_FALSE(files.copyFile(dir.win("missing.vnx"), dir.win("x.vnx"), true));
    EXPECT_FALSE(dir.exists("x.vnx"));
}

TEST_F(FilesTest, ReplacingCopyLeavesEveryOtherFileAsItWas) {
    dir.write("to.vnx", "pupil's work");
    // This name looks like a copy's temporary file but lacks the unique part at its end. A copy
    // that went through a fixed name such as this would destroy it.
    dir.write("to.vnx.zepa-copy", "another pupil's file");
    dir.write("from.vnx", "new");
    EXPECT_TRUE(files.copyFile(dir.win("from.vnx"), dir.win("to.vnx"), true));
    EXPECT_EQ(dir.read("to.vnx"), "new");
    EXPECT_EQ(dir.read("to.vnx.zepa-copy"), "another pupil's file");
    // Hidden files are listed too, so a temporary with a leading dot would also be found.
    EXPECT_EQ(QDir(dir.host()).entryList(QDir::Files | QDir::Hidden, QDir::Name),
              (QStringList{"from.vnx", "to.vnx", "to.vnx.zepa-copy"}))
        << "no temporary file is left behind";
}

TEST_F(FilesTest, ReadOnlyAttributeIsTheMissingWriteBit) {
    dir.write("w.vnx", "x");
    // Write permission is gone for everyone, while the group's read bit is kept to show below that
    // clearing adds write access and leaves the other bits alone.
    QFile::setPermissions(dir.host("w.vnx"), QFile::ReadOwner | QFile::ReadGroup);
    EXPECT_TRUE(files.isReadOnly(dir.win("w.vnx")));
    EXPECT_TRUE(files.clearReadOnly(dir.win("w.vnx")));
    EXPECT_FALSE(files.isReadOnly(dir.win("w.vnx")));
    EXPECT_TRUE(QFile::permissions(dir.host("w.vnx")) & QFile::ReadGroup) << "other bits stay";
}

TEST_F(FilesTest, ListsVisibleFilesByMaskSortedIgnoringCase) {
    // Three entries must drop out for different reasons: "d.png" matches no mask, ".hidden.jpg" is
    // hidden by its dot, and "folder.jpg" is a folder. "b.JPG" stays, since masks ignore case.
    for (const char* name : {"b.JPG", "A.bmp", "c.jpeg", "d.png", ".hidden.jpg", "thumb.bmp"})
        dir.write(name, "x");
    dir.mkdir("folder.jpg");
    const QStringList listed = files.listFiles(dir.win(), {"*.jpeg", "*.jpg", "*.bmp"});
    EXPECT_EQ(listed, (QStringList{"A.bmp", "b.JPG", "c.jpeg", "thumb.bmp"}));
    EXPECT_TRUE(files.listFiles(dir.win("missing"), {"*"}).isEmpty());
}

TEST_F(FilesTest, WritingReplacesWholeOrNotAtAll) {
    EXPECT_TRUE(files.writeAll(dir.win("t.txt"), "first"));
    EXPECT_TRUE(files.writeAll(dir.win("t.txt"), "second"));
    EXPECT_EQ(dir.read("t.txt"), "second");
    // writeAll does not make missing folders; that is left to createFolder. The next line fails
    // for another reason: C: has no mapping.
    EXPECT_FALSE(files.writeAll(dir.win("missing\\t.txt"), "x"));
    EXPECT_FALSE(files.writeAll("C:\\t.txt", "x"));
}

// As on Windows, a file without write bits is kept from every write, replace and delete,
// whoever runs the program (root included).
TEST_F(FilesTest, ReadOnlyFilesAreNeitherWrittenReplacedNorDeleted) {
    dir.write("work.vnx", "pupil's work");
    dir.write("new.vnx", "new");
    QFile::setPermissions(dir.host("work.vnx"), QFile::ReadOwner | QFile::ReadGroup);

    // POSIX lets anyone who may write in the folder rename over a file or delete it, whatever the
    // file's own bits say. These refusals therefore need a look at the bits before the operation,
    // as the system would not stop it.
    EXPECT_FALSE(files.writeAll(dir.win("work.vnx"), "replaced"));
    EXPECT_FALSE(files.copyFile(dir.win("new.vnx"), dir.win("work.vnx"), true));
    EXPECT_FALSE(files.deleteFile(dir.win("work.vnx")));
    EXPECT_EQ(dir.read("work.vnx"), "pupil's work");

    // It can still be read and copied elsewhere, and once cleared it is an ordinary file.
    EXPECT_EQ(files.readAll(dir.win("work.vnx")), QByteArray("pupil's work"));
    EXPECT_TRUE(files.copyFile(dir.win("work.vnx"), dir.win("copy.vnx"), false));
    EXPECT_TRUE(files.clearReadOnly(dir.win("work.vnx")));
    EXPECT_TRUE(files.writeAll(dir.win("work.vnx"), "replaced"));
    EXPECT_TRUE(files.deleteFile(dir.win("work.vnx")));
}

TEST_F(FilesTest, AFolderWithoutWriteBitsTakesNothingNew) {
    dir.mkdir("locked");
    dir.write("from.vnx", "x");
    // No write bit is left for anyone. Root could still write here, so the refusals below have to
    // come from the bits and not from a failed system call.
    QFile::setPermissions(dir.host("locked"),
                          QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther);
    EXPECT_FALSE(files.canCreateIn(dir.win("locked")));
    EXPECT_FALSE(files.createFolder(dir.win("locked\\S"), false));
    EXPECT_FALSE(files.createFolder(dir.win("locked\\a\\b"), true));
    EXPECT_FALSE(files.writeAll(dir.win("locked\\t.txt"), "x"));
    EXPECT_FALSE(files.copyFile(dir.win("from.vnx"), dir.win("locked\\t.vnx"), false));
    // The folder must be quite empty: a createFolder that stopped halfway would have left "a" in
    // it.
    EXPECT_TRUE(QDir(dir.host("locked")).isEmpty());

    EXPECT_TRUE(files.canCreateIn(dir.win()));
    EXPECT_FALSE(files.canCreateIn(dir.win("missing")));
    EXPECT_EQ(QDir(dir.host()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              (QStringList{"from.vnx", "locked"}))
        << "the probe leaves nothing behind";
    QFile::setPermissions(dir.host("locked"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// A link in a folder that leads out of it: whatever writes there would change a file the
// caller never named. A link that stays in its folder is followed as before.
TEST_F(FilesTest, WritesRefuseALinkThatLeadsOutOfItsFolder) {
    // "out.txt" leads straight out, "dangling.txt" to a file a write would create, "chain.txt" out
    // by way of a link inside the folder, and "outdir" to a folder. "sibling.txt" stays inside and
    // is the counterexample.
    dir.write("outside/secret.txt", "secret");
    dir.write("save/mine.txt", "mine");
    dir.write("save/from.txt", "new");
    const QString secret = dir.host("outside/secret.txt");
    QFile::link(secret, dir.host("save/out.txt"));
    QFile::link(dir.host("outside/new.txt"), dir.host("save/dangling.txt"));
    QFile::link(dir.host("save/out.txt"), dir.host("save/chain.txt"));
    QFile::link(dir.host("outside"), dir.host("save/outdir"));
    QFile::link("mine.txt", dir.host("save/sibling.txt"));
    // With the target read-only, a clearReadOnly that followed the link would change its bits.
    // They are read back for the later comparison because Qt may report more flags than were set.
    QFile::setPermissions(secret, QFile::ReadOwner);
    const QFile::Permissions before = QFile::permissions(secret);

    for (const char* link : {"out.txt", "dangling.txt", "chain.txt", "outdir"}) {
        const QString path = dir.win(QStringLiteral("save\\") + QLatin1String(link));
        EXPECT_FALSE(files.writeAll(path, "written")) << link;
        EXPECT_FALSE(files.copyFile(dir.win("save\\from.txt"), path, true)) << link;
        // Not replacing is no protection by itself: an existence test that follows links finds
        // nothing behind "dangling.txt", and the copy would then create the file outside.
        EXPECT_FALSE(files.copyFile(dir.win("save\\from.txt"), path, false)) << link;
        EXPECT_FALSE(files.clearReadOnly(path)) << link;
        EXPECT_FALSE(files.setOwnerExecutable(path)) << link;
        EXPECT_FALSE(files.createFolder(path + "\\", true)) << link;
        // The link must still be a link. Renaming a new file over it would spare the outside file
        // but lose the link.
        EXPECT_TRUE(QFileInfo(dir.host(QStringLiteral("save/") + QLatin1String(link))).isSymLink())
            << link;
    }
    EXPECT_EQ(dir.read("outside/secret.txt"), "secret");
    EXPECT_EQ(QFile::permissions(secret), before);
    EXPECT_FALSE(dir.exists("outside/new.txt"));

    // The content goes to the link's target, so "mine.txt" changes.
    EXPECT_TRUE(files.writeAll(dir.win("save\\sibling.txt"), "through"));
    EXPECT_EQ(dir.read("save/mine.txt"), "through");
}

TEST_F(FilesTest, APathStaysInsideItsFolderOnlyWithEveryStepAndLinkFollowed) {
    dir.mkdir("save/sub");
    dir.mkdir("outside");
    QFile::link(dir.host("outside"), dir.host("save/outdir"));
    QFile::link(dir.host("save/sub"), dir.host("save/subdir"));
    QFile::link(dir.host("outside/none"), dir.host("save/dangling"));
    const QString save = dir.win("save");
    // Steps are resolved before judging: "sub\..\x.txt" ends in the folder, "sub\..\..\x.txt" one
    // level above it. Missing parts are allowed, as in "sub\new\deeper.txt", so a path can be
    // checked before it is created. "CON" and "a:b" are names Windows does not accept for files,
    // and count as outside.
    struct Case {
        const char* path;
        bool inside;
    } cases[] = {
        {"new.txt", true},        {"sub\\new\\deeper.txt", true},
        {"subdir\\x.txt", true},  {"sub\\..\\x.txt", true},
        {"..\\x.txt", false},     {"sub\\..\\..\\x.txt", false},
        {"outdir\\x.txt", false}, {"outdir\\new\\x.txt", false},
        {"dangling", false},      {"dangling\\x.txt", false},
        {"CON", false},           {"a:b", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(files.staysInside(save, save + "\\" + QLatin1String(c.path)), c.inside) << c.path;
    EXPECT_FALSE(files.staysInside(save, dir.win("outside\\x.txt")));
    // As text the second path lies within the first, but neither has a host path, so nothing can
    // be followed and the answer is no.
    EXPECT_FALSE(files.staysInside("\\\\server\\share", "\\\\server\\share\\x"));
}

// A write killed halfway, or cut off by its share, leaves its part beside the name. The next
// write of that name removes such parts once they have lain untouched for long, and nothing else.
TEST_F(FilesTest, TheNextWriteOfANameRemovesItsOwnStaleParts) {
    const QString uuid = QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e");
    const QString other = QStringLiteral("7c9e6679-7425-40de-944b-e07fc1f90ae7");
    const QDateTime old = QDateTime::currentDateTime().addSecs(-3600);
    // A leftover is removed when three things hold: it begins with exactly the written name, ends
    // in the mark and a UUID with nothing after it, and is old. Each row after the first breaks
    // one of these and has to survive.
    struct Case {
        const char* why;
        QString name;
        bool stale; ///< left untouched for an hour
        bool removed;
    } cases[] = {
        {"a killed write's part", "w.vnx.zepa-copy-" + uuid, true, true},
        {"a write in flight, maybe on another PC", "w.vnx.zepa-copy-" + other, false, false},
        {"another name's part", "x.vnx.zepa-copy-" + uuid, true, false},
        {"a pupil's file of a like name", "w.vnx.zepa-copy-mine", true, false},
        {"a mark that only begins like ours", "w.vnx.zepa-copy-" + uuid + ".bak", true, false},
        {"a name that holds ours", "aw.vnx.zepa-copy-" + uuid, true, false},
    };
    // Four ways to write "w.vnx". The cleaning has to happen in each, since a name may be written
    // again by another way than the one that was broken off.
    const struct Write {
        const char* how;
        std::function<bool()> write;
    } writes[] = {
        {"replaced whole", [&] { return files.writeAll(dir.win("w.vnx"), "new"); }},
        {"created new",
         [&] { return files.createNewFile(dir.win("w.vnx"), "new") == NewFile::Created; }},
        {"copied new",
         [&] {
             return files.copyNewFile(dir.win("from.vnx"), dir.win("w.vnx")) == NewFile::Created;
         }},
        {"copied over",
         [&] { return files.copyFile(dir.win("from.vnx"), dir.win("w.vnx"), true); }},
    };
    for (const Write& w : writes) {
        // Starts from an empty folder each time, or parts removed by one way of writing would make
        // the next one pass.
        QDir(dir.host()).removeRecursively();
        QDir().mkpath(dir.host());
        dir.write("from.vnx", "new");
        // Copying over needs an old file to replace. The two that must report Created need the
        // name to be free.
        if (QByteArray(w.how) == "copied over") dir.write("w.vnx", "old");
        for (const Case& c : cases) {
            dir.write(c.name, "part");
            // The time is set after the content, because writing would make the file new again,
            // and through an open file, as setFileTime requires.
            if (c.stale) {
                QFile part(dir.host(c.name));
                ASSERT_TRUE(part.open(QIODevice::ReadWrite));
                ASSERT_TRUE(part.setFileTime(old, QFileDevice::FileModificationTime));
            }
        }
        ASSERT_TRUE(w.write()) << w.how;
        EXPECT_EQ(dir.read("w.vnx"), "new") << w.how;
        for (const Case& c : cases)
            EXPECT_EQ(dir.exists(c.name), !c.removed) << w.how << ": " << c.why;
    }
}
