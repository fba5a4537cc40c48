/*
 * Makes new files in three ways, from bytes, by copying and by moving, and holds all of them to
 * the same promise: a free name gets the whole content, a taken name is reported and left alone, a
 * failure leaves nothing behind. Each way is a callable in a table, so a test can loop over the
 * table with its own files object and folder. All of them start from a source file, which is
 * written afresh before an attempt because a move that succeeds uses it up. The last test lets
 * threads race for one name.
 */
#include "fakes/TempDir.h"
#include "platform/posix/ExclusiveFiles.h"
#include "platform/posix/PosixFiles.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <atomic>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

using namespace zepa;
using zepa::testing::listTree;
using zepa::testing::TempDir;

namespace {

// One way of making a new file at `to` with the content of the file `source`.
struct Way {
    const char* name;
    std::function<NewFile(Files&, const QString& source, const QString& to)> make;
};

const Way kWays[] = {
    {"create",
     [](Files& files, const QString& source, const QString& to) {
         // A source that cannot be read becomes empty content here, so this way does not fail for
         // a missing source. The test of failures leaves it out of that check for this reason.
         return files.createNewFile(to, files.readAll(source).value_or(QByteArray()));
     }},
    {"copy", [](Files& files, const QString& source,
                const QString& to) { return files.copyNewFile(source, to); }},
    {"move", [](Files& files, const QString& source,
                const QString& to) { return files.moveNewFile(source, to); }},
};

NewFile make(const Way& way, Files& files, const TempDir& dir, const QString& to) {
    // Written before every attempt: after a move that succeeded there is no source left for the
    // next one.
    dir.write("source", "new");
    return way.make(files, dir.win("source"), dir.win(to));
}

} // namespace

class NewFileTest : public ::testing::Test {
protected:
    TempDir dir;
    PosixFiles files{PathMapper()};
};

TEST_F(NewFileTest, AFreeNameGetsTheWholeContentAndAnythingThereStaysAsItWas) {
    for (const Way& way : kWays) {
        SCOPED_TRACE(way.name);
        // Each way gets a folder of its own, since the free.vnx made by one would be a taken name
        // for the next.
        TempDir here;
        here.write("work.vnx", "pupil's work");
        here.write("CASE.vnx", "another case");
        here.mkdir("folder.vnx");
        // The link leads nowhere, so a check that follows links would call this name free.
        QFile::link(here.host("nowhere"), here.host("dangling.vnx"));

        EXPECT_EQ(make(way, files, here, "free.vnx"), NewFile::Created);
        EXPECT_EQ(here.read("free.vnx"), "new");
        // "case.vnx" differs from the CASE.vnx on disk by case alone. The host could hold both,
        // but by Windows rules the name is taken.
        for (const char* taken : {"work.vnx", "case.vnx", "folder.vnx", "dangling.vnx"}) {
            SCOPED_TRACE(taken);
            EXPECT_EQ(make(way, files, here, taken), NewFile::Taken);
            EXPECT_FALSE(files.errorString().isEmpty());
        }
        EXPECT_EQ(here.read("work.vnx"), "pupil's work");
        EXPECT_EQ(here.read("CASE.vnx"), "another case");
        EXPECT_TRUE(QFileInfo(here.host("dangling.vnx")).isSymLink());
        EXPECT_FALSE(here.exists("nowhere")) << "a link is not followed to create its target";
        QStringList left = listTree(here.host());
        // The last attempt of each way ends in Taken, so even the move has left its source here.
        left.removeAll("source");
        EXPECT_EQ(left, (QStringList{"CASE.vnx", "free.vnx", "work.vnx"}))
            << "no temporary is left behind";
    }
}

TEST_F(NewFileTest, AMoveThatLosesKeepsItsSource) {
    dir.write("part", "fetched");
    dir.write("project.vnx", "first");
    EXPECT_EQ(files.moveNewFile(dir.win("part"), dir.win("project.vnx")), NewFile::Taken);
    EXPECT_EQ(dir.read("part"), "fetched");
    EXPECT_EQ(dir.read("project.vnx"), "first");
}

TEST_F(NewFileTest, WhatCannotBeCreatedFailsAndLeavesNothing) {
    dir.mkdir("locked");
    // Without the write permission the folder can be entered but accepts no new entry.
    QFile::setPermissions(dir.host("locked"), QFile::ReadOwner | QFile::ExeOwner);
    for (const Way& way : kWays) {
        SCOPED_TRACE(way.name);
        if (std::string(way.name) != "create") {
            EXPECT_EQ(way.make(files, dir.win("absent"), dir.win("x.vnx")), NewFile::Failed);
        }
        // The first target needs a folder that does not exist, and making the file must not make
        // that folder. The second lies in the folder closed to writing.
        for (const char* target : {"missing/x.vnx", "locked/x.vnx"}) {
            SCOPED_TRACE(target);
            EXPECT_EQ(make(way, files, dir, target), NewFile::Failed);
            EXPECT_FALSE(files.errorString().isEmpty());
        }
        // No drive Q: is mapped, so this path has no place on the host at all.
        EXPECT_EQ(files.createNewFile("Q:\\x.vnx", "x"), NewFile::Failed);
    }
    QFile::setPermissions(dir.host("locked"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // The source is still listed although the move was tried too: a move that fails must not lose
    // the file it was given.
    EXPECT_EQ(listTree(dir.host()), QStringList{"source"});
}

TEST_F(NewFileTest, ACopyOfAReadOnlyFileIsReadOnlyToo) {
    dir.write("template.vnx", "x");
    QFile::setPermissions(dir.host("template.vnx"), QFile::ReadOwner | QFile::ReadGroup);
    ASSERT_EQ(files.copyNewFile(dir.win("template.vnx"), dir.win("copy.vnx")), NewFile::Created);
    // The permissions are copied with the content, which must be written even though the finished
    // file cannot be.
    EXPECT_TRUE(files.isReadOnly(dir.win("copy.vnx")));
    EXPECT_EQ(dir.read("copy.vnx"), "x");
}

// The way a mount that refuses renameat2 and link takes, tried here on a local folder.
TEST_F(NewFileTest, MovingByAClaimOfTheNameReplacesNothing) {
    // Calls the function directly with encoded host paths, because PosixFiles takes Windows paths
    // and may reach its goal by another route.
    const auto move = [this](const char* from, const char* to) {
        return exclusive::moveByClaim(QFile::encodeName(dir.host(from)),
                                      QFile::encodeName(dir.host(to)))
            .result;
    };
    dir.write("a.part", "fetched");
    EXPECT_EQ(move("a.part", "a.vnx"), NewFile::Created);
    EXPECT_EQ(dir.read("a.vnx"), "fetched");
    dir.write("b.part", "second");
    EXPECT_EQ(move("b.part", "a.vnx"), NewFile::Taken);
    EXPECT_EQ(dir.read("a.vnx"), "fetched");
    EXPECT_EQ(dir.read("b.part"), "second");
}

// Many claims on one name at the same moment: exactly one wins, and its content is whole.
TEST_F(NewFileTest, OfManyClaimsAtOnceExactlyOneWins) {
    constexpr int kClaims = 24;
    // The content is the same in every source, so the final check holds whichever thread wins.
    const QByteArray big(256 * 1024, 'w');
    for (const Way& way : kWays) {
        SCOPED_TRACE(way.name);
        TempDir here;
        for (int i = 0; i < kClaims; ++i)
            here.write(QStringLiteral("source%1").arg(i), big);
        std::atomic<int> ready{0};
        // Starts as Failed, so an attempt that stores nothing counts neither as a win nor as a
        // loss. Each thread writes its own element, which needs no lock.
        std::vector<NewFile> outcomes(kClaims, NewFile::Failed);
        std::vector<std::thread> claims;
        for (int i = 0; i < kClaims; ++i)
            claims.emplace_back([&, i] {
                // A files object for each thread keeps the threads from sharing its state, such as
                // the last error.
                PosixFiles own{PathMapper()};
                const QString source = here.win(QStringLiteral("source%1").arg(i));
                const QString target = here.win("one.vnx");
                ready.fetch_add(1);
                // Holds every thread until all 24 have counted themselves in, so that the attempts
                // really meet.
                while (ready.load() < kClaims)
                    std::this_thread::yield();
                outcomes[size_t(i)] = way.make(own, source, target);
            });
        for (std::thread& claim : claims)
            claim.join();
        EXPECT_EQ(std::count(outcomes.begin(), outcomes.end(), NewFile::Created), 1);
        // One win and 23 losses make up all 24, which leaves no room for a Failed.
        EXPECT_EQ(std::count(outcomes.begin(), outcomes.end(), NewFile::Taken), kClaims - 1);
        EXPECT_EQ(here.read("one.vnx"), big);
    }
}
