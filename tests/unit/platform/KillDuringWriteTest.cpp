// A write killed at any moment leaves the whole old content or the whole new one: a small
// program drives the program's own write code (the whole-file write that saves a capture over
// an old one, BSAVE of the clip and of VUNO's menu word, the replacing copy of a manifest's
// file) without a pause, and is killed with SIGKILL after a random delay, round after round.

#include "kernel/TextFiles.h"
#include "platform/posix/IconvCodec.h"
#include "platform/posix/PosixFiles.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>
#include <gtest/gtest.h>
#include <set>
#include <utility>

using namespace zepa;

namespace {

struct Rounds {
    int whole = 0; ///< the file held one of the contents
    int torn = 0;  ///< anything else
    std::set<QByteArray> seen;
};

// Runs the loop with `args` `rounds` times, each killed after 0 to 30 ms of writing, and sorts
// what each of `files` holds afterwards against `contents`: a round is whole when every one
// of them is.
Rounds killRounds(const QStringList& args, const QStringList& files,
                  const std::set<QByteArray>& contents, int rounds) {
    Rounds result;
    for (int round = 0; round < rounds; ++round) {
        QProcess loop;
        loop.start(QStringLiteral(WRITE_LOOP), args);
        if (!loop.waitForReadyRead(10000)) {
            ADD_FAILURE() << "the write loop did not start: " << loop.readAllStandardError().data();
            return result;
        }
        QThread::usleep(QRandomGenerator::global()->bounded(30000));
        // Once the loop has ended and been reaped its id reads 0, which kill() would take for
        // this test's whole process group.
        if (loop.processId() > 0) ::kill(pid_t(loop.processId()), SIGKILL);
        loop.waitForFinished(10000);
        bool whole = true;
        for (const QString& file : files) {
            QFile written(file);
            const QByteArray now = written.open(QIODevice::ReadOnly) ? written.readAll() : "(none)";
            whole = whole && contents.count(now) > 0;
            if (contents.count(now)) result.seen.insert(now);
        }
        ++(whole ? result.whole : result.torn);
    }
    return result;
}

Rounds killRounds(const QStringList& args, const QString& file,
                  const std::set<QByteArray>& contents, int rounds) {
    return killRounds(args, QStringList{file}, contents, rounds);
}

class KillDuringWrite : public ::testing::Test {
protected:
    QString host(const QString& name) const { return dir.filePath(name); }
    // The files beside `name` other than itself: the temporaries a kill left.
    QStringList leftBeside(const QString& name) const {
        QStringList names = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
        names.removeAll(name);
        names.removeAll(QStringLiteral("a"));
        names.removeAll(QStringLiteral("b"));
        return names;
    }

    QTemporaryDir dir;
};

const QByteArray kA(4 << 20, 'a');
const QByteArray kB(4 << 20, 'b');

} // namespace

TEST_F(KillDuringWrite, TheWholeFileWriteTheClipAndTheReplacingCopyLeaveOldOrNewNeverAMix) {
    QElapsedTimer took;
    took.start();

    // A capture saved over an earlier one.
    QFile::remove(host("capture.jpg"));
    const Rounds capture =
        killRounds({"write", host("capture.jpg")}, host("capture.jpg"), {kA, kB}, 70);
    EXPECT_EQ(capture.torn, 0);
    EXPECT_EQ(capture.seen.size(), 2u) << "the kills fell on one content only";

    // The clip, as BSAVE writes it.
    PosixFiles files{PathMapper()};
    IconvCodec ansi("CP932");
    TextFiles text(files, ansi);
    std::set<QByteArray> clips;
    for (const char* address :
         {"http://127.0.0.1/はじめのページ.html", "file:///Z:/教材/つぎのページ.html"}) {
        text.BSAVE(files.windowsPath(host("expected.txt")), QString::fromUtf8(address));
        clips.insert(*files.readAll(files.windowsPath(host("expected.txt"))));
    }
    const Rounds clip = killRounds({"clip", host("clip.txt")}, host("clip.txt"), clips, 70);
    EXPECT_EQ(clip.torn, 0);
    EXPECT_EQ(clip.whole, 70);

    // A manifest's file copied over the one in VUNO's folder.
    QFile a(host("a")), b(host("b"));
    ASSERT_TRUE(a.open(QIODevice::WriteOnly) && a.write(kA) == kA.size());
    ASSERT_TRUE(b.open(QIODevice::WriteOnly) && b.write(kB) == kB.size());
    a.close();
    b.close();
    const Rounds copy = killRounds({"copy", host("a"), host("b"), host("shape.bmp")},
                                   host("shape.bmp"), {kA, kB}, 60);
    EXPECT_EQ(copy.torn, 0);
    EXPECT_EQ(copy.seen.size(), 2u) << "the kills fell on one content only";

    std::printf("[ KILLED ] 200 writes in %lld ms; temporaries left beside: %lld\n",
                static_cast<long long>(took.elapsed()),
                static_cast<long long>(leftBeside(QStringLiteral("shape.bmp")).size()));
}

// The desktop export's tree copy over an earlier export: each of its files is the whole old
// one or the whole new one, whatever else of the tree the kill left half done.
TEST_F(KillDuringWrite, TheExportedTreeLeavesEachFileOldOrNew) {
    const QByteArray a(1 << 20, 'a'), b(1 << 20, 'b');
    QStringList names, exported;
    for (const char* name : {"はじめに.html", "しかく.vnx", "絵/ねこ.bmp", "絵/いぬ.bmp"})
        names << QString::fromUtf8(name);
    for (const auto& [from, content] : {std::pair{"one", a}, std::pair{"two", b}})
        for (const QString& name : names) {
            const QString path = host(QStringLiteral("%1/教材/%2").arg(from, name));
            QDir().mkpath(QFileInfo(path).path());
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(content) == content.size());
        }
    for (const QString& name : names)
        exported << host(QStringLiteral("desktop/教材/") + name);
    const Rounds tree = killRounds({"tree", host("one/教材"), host("two/教材"), host("desktop")},
                                   exported, {a, b}, 60);
    EXPECT_EQ(tree.torn, 0);
    EXPECT_EQ(tree.seen.size(), 2u) << "the kills fell on one content only";
}

// The same kills on a write that truncates and writes in place do tear the file: the rounds
// above would have seen it.
TEST_F(KillDuringWrite, AWriteInPlaceIsTornByTheSameKills) {
    const Rounds naive = killRounds({"naive", host("naive.bin")}, host("naive.bin"), {kA, kB}, 20);
    EXPECT_GT(naive.torn, 0);
}
