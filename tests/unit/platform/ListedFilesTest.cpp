/*
 * Compares ListedFiles, which answers from folder listings it keeps, with the PosixFiles it is
 * built on. Both get the same paths and must agree on every question put to them; afterwards the
 * count of listings shows that repeated questions cost no further look at the disk.
 */
#include "platform/posix/ListedFiles.h"
#include "fakes/TempDir.h"
#include "platform/posix/PosixFiles.h"

#include <QFile>

#include <gtest/gtest.h>

namespace zepa {
namespace {

using testing::TempDir;

// The listing view answers every question as the disk itself does, whatever the case, the
// links, the dots and the names Windows refuses; it only asks less often.
TEST(ListedFiles, AnswersAsTheDiskDoes) {
    // The tree is complete before the view is built, so kept listings and disk describe the same
    // state. "a.txt" and "A.TXT" side by side make case matter: "A.txt" matches neither exactly,
    // and both sides have to settle on the same one.
    TempDir dir;
    dir.write(QStringLiteral("教材/Star.VNX"), "star");
    dir.write(QStringLiteral("教材/a.txt"), "a");
    dir.write(QStringLiteral("教材/A.TXT"), "A");
    dir.write(QStringLiteral("外/secret.txt"), "s");
    dir.mkdir(QStringLiteral("教材/sub"));
    QFile::link(dir.host(QStringLiteral("外")), dir.host(QStringLiteral("教材/out")));
    QFile::link(dir.host(QStringLiteral("教材/a.txt")), dir.host(QStringLiteral("教材/in.txt")));
    QFile::link(dir.host(QStringLiteral("nowhere")), dir.host(QStringLiteral("教材/dangling")));

    PosixFiles disk{PathMapper()};
    // The view gets a mapper of its own, which has to map as the disk's does or the host paths
    // would differ.
    ListedFiles listed(disk, PathMapper());
    const QString paths[] = {
        QStringLiteral("教材\\star.vnx"),
        QStringLiteral("教材\\STAR.vnx."),
        QStringLiteral("教材\\a.txt"),
        QStringLiteral("教材\\A.txt"),
        QStringLiteral("教材\\sub"),
        QStringLiteral("教材\\sub\\"),
        QStringLiteral("教材\\SUB\\x"),
        QStringLiteral("教材\\out\\secret.txt"),
        QStringLiteral("教材\\in.txt"),
        QStringLiteral("教材\\dangling"),
        QStringLiteral("教材\\a.txt\\"),
        QStringLiteral("教材\\..\\外\\SECRET.TXT"),
        QStringLiteral("教材\\nul.txt"),
        QStringLiteral("教材\\a?.txt"),
        QStringLiteral("教材\\ない.vnx"),
        QStringLiteral("ない\\ない\\x"),
        QString(),
    };
    for (const QString& relative : paths) {
        // The empty entry stands for the temporary folder itself, without a trailing backslash.
        const QString path = relative.isEmpty() ? dir.win() : dir.win() + u'\\' + relative;
        SCOPED_TRACE(path.toStdString());
        EXPECT_EQ(listed.hostPath(path), disk.hostPath(path));
        EXPECT_EQ(listed.fileExists(path), disk.fileExists(path));
        EXPECT_EQ(listed.folderExists(path), disk.folderExists(path));
        EXPECT_EQ(listed.anyExists(path), disk.anyExists(path));
        EXPECT_EQ(listed.readAll(path), disk.readAll(path));
        // The paths through "out" and ".." leave the folder, so this compares refusals as well as
        // agreements.
        EXPECT_EQ(listed.staysInside(dir.win(QStringLiteral("教材")), path),
                  disk.staysInside(dir.win(QStringLiteral("教材")), path));
    }
    // The disk was asked once for each folder, not once for each question.
    const int folders = listed.listings();
    for (int i = 0; i < 10; ++i)
        listed.fileExists(dir.win(QStringLiteral("教材\\star.vnx")));
    EXPECT_EQ(listed.listings(), folders);
}

} // namespace
} // namespace zepa
