/*
 * Copies a folder tree into another folder, where it arrives under its own name: 教材 copied into
 * desk becomes desk/教材. The fixture builds a fresh source of three files and one empty folder for
 * each test, which then adds files, links or permissions to the source or the target. The checks
 * read both the result and the disk. A file that cannot be copied is reported by its source path
 * while the rest goes on; a refused copy touches nothing.
 */
#include "fakes/TempDir.h"
#include "fakes/Utf8.h"
#include "platform/posix/PosixFiles.h"

#include <QFile>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace zepa;
using namespace zepa::testing;

namespace {

// Includes folders, hidden entries and system entries, so that a forgotten temporary or an odd
// file cannot escape the listing.
const QDir::Filters kAll = QDir::AllEntries | QDir::Hidden | QDir::System;

// Tells whether a file was put in place anew: a replacement has another inode number even if its
// content is the same. If stat fails, the zeroed structure gives 0.
ino_t inode(const QString& host) {
    struct stat info {};
    stat(QFile::encodeName(host).constData(), &info);
    return info.st_ino;
}

class TreeCopyTest : public ::testing::Test {
protected:
    // Three files at three depths, which is where the expected counts of 3 come from, and an empty
    // folder that has to be carried over too.
    TreeCopyTest() {
        dir.write(u("教材/index.html"), "index");
        dir.write(u("教材/作品/a.vnx"), "A");
        dir.write(u("教材/作品/深い/b.vnx"), "B");
        dir.mkdir(u("教材/空"));
    }
    // Both paths are relative to the temporary folder. The second names the folder that receives
    // the tree, not the copy itself.
    TreeCopyResult copy(const QString& from, const QString& into,
                        const TreeCopyProgress& progress = {}) {
        return files.copyTree(dir.win(from), dir.win(into), progress);
    }
    TempDir dir;
    PosixFiles files{PathMapper()};
};

} // namespace

TEST_F(TreeCopyTest, CopiesEverythingUnderItsOwnNameAndKeepsWhatOnlyTheTargetHas) {
    dir.write(u("desk/教材/作品/a.vnx"), "old A");
    dir.write(u("desk/教材/mine.vnx"), "only here");
    // One file is made read-only and another executable, so that both kinds of permission can be
    // looked for in the copy.
    QFile::setPermissions(dir.host(u("教材/index.html")), QFile::ReadOwner | QFile::ReadGroup);
    QFile::setPermissions(dir.host(u("教材/作品/a.vnx")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const TreeCopyResult result = copy(u("教材"), u("desk"));
    EXPECT_FALSE(result.refused);
    EXPECT_TRUE(result.failed.isEmpty()) << result.failed.join(' ').toStdString();
    // Files are counted, not folders: index.html, a.vnx and b.vnx. The replaced a.vnx counts like
    // a new one.
    EXPECT_EQ(result.copied, 3);
    EXPECT_EQ(listTree(dir.host(u("desk/教材")), kAll),
              (QStringList{u("index.html"), u("mine.vnx"), u("作品"), u("作品/a.vnx"),
                           u("作品/深い"), u("作品/深い/b.vnx"), u("空")}));
    EXPECT_EQ(dir.read(u("desk/教材/作品/a.vnx")), "A") << "replaced without a question";
    EXPECT_EQ(dir.read(u("desk/教材/mine.vnx")), "only here");
    EXPECT_EQ(dir.read(u("desk/教材/作品/深い/b.vnx")), "B");
    EXPECT_TRUE(files.isReadOnly(dir.win(u("desk/教材/index.html")))) << "attributes travel";
    EXPECT_TRUE(QFileInfo(dir.host(u("desk/教材/作品/a.vnx"))).isExecutable());
}

TEST_F(TreeCopyTest, ReplacingAFileLeavesEveryOtherFileAsItWas) {
    dir.write(u("desk/教材/作品/a.vnx"), "old A");
    // A file of the pupil that happens to look like a temporary of the copy; it must be neither
    // overwritten nor cleared away.
    dir.write(u("desk/教材/作品/a.vnx.~zepa"), "a pupil's file");
    const TreeCopyResult result = copy(u("教材"), u("desk"));
    EXPECT_TRUE(result.failed.isEmpty()) << result.failed.join(' ').toStdString();
    EXPECT_EQ(dir.read(u("desk/教材/作品/a.vnx")), "A");
    EXPECT_EQ(dir.read(u("desk/教材/作品/a.vnx.~zepa")), "a pupil's file");
    EXPECT_EQ(QDir(dir.host(u("desk/教材/作品"))).entryList(QDir::Files | QDir::Hidden, QDir::Name),
              (QStringList{u("a.vnx"), u("a.vnx.~zepa")}))
        << "no temporary file is left behind";
}

TEST_F(TreeCopyTest, AReadOnlyTargetFileStaysAndIsReportedWhileTheRestIsCopied) {
    dir.write(u("desk/教材/作品/a.vnx"), "kept");
    QFile::setPermissions(dir.host(u("desk/教材/作品/a.vnx")), QFile::ReadOwner);
    // With a file in the place of 空, nothing below that folder can be created. The folder is
    // reported once, and 下 and c.vnx are not listed besides.
    dir.write(u("desk/教材/空"), "a file where a folder goes");
    dir.mkdir(u("教材/空/下"));
    dir.write(u("教材/空/下/c.vnx"), "C");
    TreeCopyResult result = copy(u("教材"), u("desk"));
    // Sorted because the order in which failures are met is of no interest here.
    result.failed.sort();
    EXPECT_EQ(result.failed, (QStringList{dir.win(u("教材/作品/a.vnx")), dir.win(u("教材/空"))}));
    EXPECT_EQ(dir.read(u("desk/教材/作品/a.vnx")), "kept");
    EXPECT_EQ(dir.read(u("desk/教材/作品/深い/b.vnx")), "B");
    EXPECT_EQ(dir.read(u("desk/教材/index.html")), "index");
    EXPECT_FALSE(listTree(dir.host(u("desk")), kAll).join(' ').contains(u("~zepa")));
}

TEST_F(TreeCopyTest, FolderLinksAreNotFollowedAndOddFilesAreLeftOut) {
    dir.write(u("elsewhere/secret.txt"), "s");
    QFile::link(dir.host(u("elsewhere")), dir.host(u("教材/link-to-folder")));
    QFile::link(dir.host(u("elsewhere/secret.txt")), dir.host(u("教材/link-to-file.txt")));
    // This link leads back to a folder above it; a copy that followed it would go round without
    // end.
    QFile::link(dir.host(u("教材")), dir.host(u("教材/作品/loop")));
    // Opening a pipe for reading waits until someone writes to it, so the copy must pass it by
    // without opening it.
    ASSERT_EQ(mkfifo(QFile::encodeName(dir.host(u("教材/pipe"))).constData(), 0644), 0);
    const TreeCopyResult result = copy(u("教材"), u("desk"));
    // What is left out on purpose does not count as a failure.
    EXPECT_TRUE(result.failed.isEmpty());
    EXPECT_FALSE(dir.exists(u("desk/教材/link-to-folder")));
    EXPECT_FALSE(dir.exists(u("desk/教材/作品/loop")));
    EXPECT_FALSE(dir.exists(u("desk/教材/pipe")));
    EXPECT_EQ(dir.read(u("desk/教材/link-to-file.txt")), "s") << "a file link copies its file";
}

TEST_F(TreeCopyTest, ATargetInsideTheSourceIsRefused) {
    // The last path reaches 教材/空 by way of "..", which is inside the source as well.
    for (const char* into : {"教材", "教材/作品", "教材/作品/../空"}) {
        const TreeCopyResult result = copy(u("教材"), u(into));
        EXPECT_TRUE(result.refused) << into;
        EXPECT_EQ(result.copied, 0);
    }
    // The refusal has to come before the first folder is made, or an empty 教材 would remain here.
    EXPECT_FALSE(dir.exists(u("教材/教材")));
    EXPECT_FALSE(dir.exists(u("教材/作品/教材")));
}

TEST_F(TreeCopyTest, CopyingATreeOntoItselfChangesNothing) {
    const ino_t before = inode(dir.host(u("教材/作品/a.vnx")));
    // An empty name stands for the temporary folder itself, so the target is the very folder that
    // is being copied.
    const TreeCopyResult result = copy(u("教材"), u(""));
    EXPECT_FALSE(result.refused);
    EXPECT_TRUE(result.failed.isEmpty());
    EXPECT_EQ(result.copied, 0);
    // The same inode shows that the file was not even replaced by an equal copy.
    EXPECT_EQ(inode(dir.host(u("教材/作品/a.vnx"))), before);
    EXPECT_EQ(dir.read(u("教材/作品/a.vnx")), "A");
}

TEST_F(TreeCopyTest, ProgressCountsFilesAndCanStopTheCopy) {
    QList<int> seen;
    int total = 0;
    copy(u("教材"), u("desk"), [&](int done, int all, const QString&) {
        seen << done;
        total = all;
        return true;
    });
    EXPECT_EQ(total, 3);
    // One call comes before the first file and one after each file, so three files give the four
    // values 0 to 3.
    EXPECT_EQ(seen, (QList<int>{0, 1, 2, 3}));
    // The callback allows the copy to go on at 0 and refuses at 1, so exactly one file has been
    // copied when it stops.
    const TreeCopyResult stopped =
        copy(u("教材"), u("desk2"), [](int done, int, const QString&) { return done < 1; });
    EXPECT_TRUE(stopped.cancelled);
    EXPECT_EQ(stopped.copied, 1);
}

TEST_F(TreeCopyTest, AMissingSourceIsAFailure) {
    const TreeCopyResult result = copy(u("nothing"), u("desk"));
    EXPECT_EQ(result.failed, QStringList{dir.win(u("nothing"))});
    // Two spellings of one file count as the same, while a missing file is not the same even as
    // itself.
    EXPECT_TRUE(files.sameFile(dir.win(u("教材/index.html")), dir.win(u("教材/./index.html"))));
    EXPECT_FALSE(files.sameFile(dir.win(u("教材/index.html")), dir.win(u("教材/作品/a.vnx"))));
    EXPECT_FALSE(files.sameFile(dir.win(u("nothing")), dir.win(u("nothing"))));
}

TEST_F(TreeCopyTest, NothingIsCopiedThroughALinkInTheTargetThatLeadsOutOfIt) {
    dir.write(u("outside/keep.txt"), "keep");
    dir.mkdir(u("desk/教材"));
    // A folder of the tree, and the file beside it, already stand in the target as links.
    QFile::link(dir.host(u("outside")), dir.host(u("desk/教材/作品")));
    // Writing through this link would change keep.txt, and copying into the linked folder above
    // would put a.vnx and 深い outside the target.
    QFile::link(dir.host(u("outside/keep.txt")), dir.host(u("desk/教材/index.html")));
    const TreeCopyResult result = copy(u("教材"), u("desk"));
    EXPECT_EQ(listTree(dir.host(u("outside"))), QStringList{u("keep.txt")});
    EXPECT_EQ(dir.read(u("outside/keep.txt")), "keep");
    // Both entries are reported, so the caller learns that the copy is not complete.
    EXPECT_TRUE(result.failed.contains(dir.win(u("教材\\作品"))));
    EXPECT_TRUE(result.failed.contains(dir.win(u("教材\\index.html"))));

    // The folder copied into is itself such a link.
    dir.mkdir(u("top"));
    // Now the link is the receiving folder itself, not an entry inside it.
    QFile::link(dir.host(u("outside")), dir.host(u("top/desk")));
    EXPECT_FALSE(copy(u("教材"), u("top\\desk")).failed.isEmpty());
    EXPECT_EQ(listTree(dir.host(u("outside"))), QStringList{u("keep.txt")});
}
