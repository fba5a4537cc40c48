#include "fakes/TempDir.h"
#include "platform/posix/PosixFiles.h"

#include <QDir>
#include <gtest/gtest.h>

using namespace zepa;
using zepa::testing::TempDir;

class FilesTest : public ::testing::Test {
protected:
    TempDir dir;
    PosixFiles files{PathMapper()};
};

TEST_F(FilesTest, AFolderPathWithATrailingBackslashIsNeverAFile) {
    dir.write("zepa", "program");
    EXPECT_TRUE(files.fileExists(dir.win("zepa")));
    EXPECT_FALSE(files.fileExists(dir.win("zepa\\")));
    EXPECT_FALSE(files.readAll(dir.win("zepa\\")).has_value());
    EXPECT_TRUE(files.anyExists(dir.win("zepa")));
    EXPECT_FALSE(files.folderExists(dir.win("zepa")));
}

TEST_F(FilesTest, CreatesFoldersWithTheirParents) {
    EXPECT_FALSE(files.createFolder(dir.win("a\\b\\c"), false));
    EXPECT_TRUE(files.createFolder(dir.win("a\\b\\c\\"), true));
    EXPECT_TRUE(files.folderExists(dir.win("a\\b\\c")));
    EXPECT_FALSE(files.createFolder(dir.win("a\\b\\c"), true)) << "an existing folder is a failure";
    EXPECT_FALSE(files.createFolder("\\\\server\\share\\x", true));
}

TEST_F(FilesTest, CopyNeverReplacesWithoutBeingAsked) {
    dir.write("from.vnx", "new");
    dir.write("to.vnx", "pupil's work");
    EXPECT_FALSE(files.copyFile(dir.win("from.vnx"), dir.win("to.vnx"), false));
    EXPECT_EQ(dir.read("to.vnx"), "pupil's work");
    EXPECT_TRUE(files.copyFile(dir.win("from.vnx"), dir.win("to.vnx"), true));
    EXPECT_EQ(dir.read("to.vnx"), "new");
    EXPECT_FALSE(files.copyFile(dir.win("missing.vnx"), dir.win("x.vnx"), true));
    EXPECT_FALSE(dir.exists("x.vnx"));
}

TEST_F(FilesTest, ReplacingCopyLeavesEveryOtherFileAsItWas) {
    dir.write("to.vnx", "pupil's work");
    dir.write("to.vnx.zepa-copy", "another pupil's file");
    dir.write("from.vnx", "new");
    EXPECT_TRUE(files.copyFile(dir.win("from.vnx"), dir.win("to.vnx"), true));
    EXPECT_EQ(dir.read("to.vnx"), "new");
    EXPECT_EQ(dir.read("to.vnx.zepa-copy"), "another pupil's file");
    EXPECT_EQ(QDir(dir.host()).entryList(QDir::Files | QDir::Hidden, QDir::Name),
              (QStringList{"from.vnx", "to.vnx", "to.vnx.zepa-copy"}))
        << "no temporary file is left behind";
}

TEST_F(FilesTest, ReadOnlyAttributeIsTheMissingWriteBit) {
    dir.write("w.vnx", "x");
    QFile::setPermissions(dir.host("w.vnx"), QFile::ReadOwner | QFile::ReadGroup);
    EXPECT_TRUE(files.isReadOnly(dir.win("w.vnx")));
    EXPECT_TRUE(files.clearReadOnly(dir.win("w.vnx")));
    EXPECT_FALSE(files.isReadOnly(dir.win("w.vnx")));
    EXPECT_TRUE(QFile::permissions(dir.host("w.vnx")) & QFile::ReadGroup) << "other bits stay";
}

TEST_F(FilesTest, ListsVisibleFilesByMaskSortedIgnoringCase) {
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
    EXPECT_FALSE(files.writeAll(dir.win("missing\\t.txt"), "x"));
    EXPECT_FALSE(files.writeAll("C:\\t.txt", "x"));
}

// As on Windows, a file without write bits is kept from every write, replace and delete,
// whoever runs the program (root included).
TEST_F(FilesTest, ReadOnlyFilesAreNeitherWrittenReplacedNorDeleted) {
    dir.write("work.vnx", "pupil's work");
    dir.write("new.vnx", "new");
    QFile::setPermissions(dir.host("work.vnx"), QFile::ReadOwner | QFile::ReadGroup);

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
    QFile::setPermissions(dir.host("locked"),
                          QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther);
    EXPECT_FALSE(files.canCreateIn(dir.win("locked")));
    EXPECT_FALSE(files.createFolder(dir.win("locked\\S"), false));
    EXPECT_FALSE(files.createFolder(dir.win("locked\\a\\b"), true));
    EXPECT_FALSE(files.writeAll(dir.win("locked\\t.txt"), "x"));
    EXPECT_FALSE(files.copyFile(dir.win("from.vnx"), dir.win("locked\\t.vnx"), false));
    EXPECT_TRUE(QDir(dir.host("locked")).isEmpty());

    EXPECT_TRUE(files.canCreateIn(dir.win()));
    EXPECT_FALSE(files.canCreateIn(dir.win("missing")));
    EXPECT_EQ(QDir(dir.host()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              (QStringList{"from.vnx", "locked"}))
        << "the probe leaves nothing behind";
    QFile::setPermissions(dir.host("locked"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}
