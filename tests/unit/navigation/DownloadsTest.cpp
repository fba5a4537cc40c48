/*
 * Runs fetches, local copies and manifest installs against a scripted HTTP server and a temporary
 * directory, then checks what lies on disk and what each caller was told. CopyURL and
 * installWebManifest report through a callback, so a test starts them and turns the event loop
 * with waitUntil, serveFor or the fixture's copy(); installLocalManifest returns its result
 * directly. The fixture puts a QtTransfers into an otherwise fake platform, and the shared state
 * carries the save folder, VUNO's folder and the flag DLFLG, which reflects the transfer that
 * ended last. A path's answer is registered with the server before the call that asks for it.
 */
#include "navigation/Downloads.h"
#include "fakes/FakePlatform.h"
#include "fakes/ScriptedHttpServer.h"
#include "fakes/SmallDisk.h"
#include "fakes/TempDir.h"
#include "fakes/Utf8.h"
#include "platform/posix/QtTransfers.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTimer>
#include <cstdio>
#include <gtest/gtest.h>
#include <optional>

using namespace zepa;
using namespace zepa::testing;
using Answer = ScriptedHttpServer::Answer;

namespace {

// Turns the event loop until the condition holds or the time is up. The 5 ms timer is needed
// because WaitForMoreEvents sleeps until something happens: with a silent server neither condition
// nor clock would be looked at again. The condition is read before the clock, so one that already
// holds returns true without serving any event.
bool waitUntil(const std::function<bool()>& condition, int timeoutMs = 15000) {
    QTimer tick;
    tick.start(5);
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > timeoutMs) return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

// Two bytes per code unit in the machine's byte order, with no byte order mark added; a caller
// that wants one puts U+FEFF in front of the text. The byte array copies the data, so it may
// outlive the string.
QByteArray utf16(const QString& text) {
    return QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
}

// The condition is never met, so events are served for the whole time and the false result is
// expected.
void serveFor(int milliseconds) {
    waitUntil([] { return false; }, milliseconds);
}

// A pattern that repeats every 23 bytes: seed 'a' runs from a to w, 'A' from A to W, so bodies
// made from these two share no byte. As 23 divides no power of two, the loss of a single block of
// such a size shifts the pattern and shows in a comparison.
QByteArray bytes(int size, char seed = 'a') {
    QByteArray data(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        data[i] = char(seed + i % 23);
    return data;
}

class DownloadsTest : public ::testing::Test {
protected:
    // Members are built in the order of their declaration: transfers needs test.files, platform
    // needs transfers, and downloads needs state, platform, window and text. Moving a declaration
    // can therefore hand out a reference to something not yet built.
    DownloadsTest()
        : transfers(test.files), platform{test.files,     test.ansi,    test.shell,
                                          test.processes, transfers,    test.screen,
                                          test.clipboard, test.dialogs, test.feedback,
                                          test.desktop},
          text(test.files, test.ansi), downloads(state, platform, window, text) {
        state.HOZON = u("作品");
        // Ends in a backslash, so tests append a file name directly; VUNOEDIR has none and needs
        // one added.
        state.ZEPAHOZON = dir.win(u("save/作品")) + QLatin1Char('\\');
        state.VUNOEDIR = dir.win(QStringLiteral("VUNO"));
        dir.mkdir(u("save/作品"));
        dir.mkdir(QStringLiteral("VUNO"));
        // The stalling answer pauses for 3000, beyond this limit, while the other slow answers in
        // these tests pause for 100 or less.
        transfers.setStallTimeout(2000);
    }

    // CopyURL run to its end: the outcome its caller was handed, or nothing.
    std::optional<bool> copy(const QString& source, const QString& dest) {
        std::optional<bool> outcome;
        bool settled = false;
        downloads.CopyURL(source, dest, [&](bool stored) {
            outcome = stored;
            settled = true;
        });
        waitUntil([&] { return settled; });
        // Empty if the wait ran out. An empty optional equals neither true nor false, so a
        // callback that never came fails the comparison whichever outcome was expected.
        return outcome;
    }

    // Destruction runs in reverse: the server goes first, then downloads, and both transfers and
    // the temporary directory outlive downloads.
    TempDir dir;
    TestPlatform test;
    QtTransfers transfers;
    Platform platform;
    MainState state;
    RecordingWindow window;
    TextFiles text;
    Downloads downloads;
    ScriptedHttpServer server;
};

} // namespace

TEST_F(DownloadsTest, OnlyAWholeSuccessfulAnswerIsStored) {
    const QByteArray body = bytes(200000);
    // The failing bodies miss wholeness in different ways: one connection drops after 70000 of
    // 200000 bytes, one answer announces 300000 but brings 200000, and one goes silent between
    // pieces. The error pages arrive whole and are turned down for their status.
    const struct {
        const char* what;
        Answer answer;
        bool stored;
    } cases[] = {
        {"200 with its body", Answer::with(200, body), true},
        {"200 without a length", Answer::with(200, body).withoutLength(), true},
        {"204 with nothing", Answer::with(204, {}), true},
        {"slow but whole", Answer::with(200, bytes(4000)).slow(500, 40), true},
        {"404 page", Answer::with(404, "<html>not found</html>"), false},
        {"500 page", Answer::with(500, "<html>broken</html>"), false},
        {"dropped mid-body", Answer::with(200, body).droppedAfter(70000), false},
        {"200 with a short body", Answer::with(200, body).announcing(300000), false},
        {"stalls past the time-out", Answer::with(200, bytes(3000)).slow(1000, 3000), false},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = QStringLiteral("/f%1.vnx").arg(++n);
        server.answer(path, c.answer);
        // Preset to the opposite of the expected value, so a flag that was not written at all
        // fails the check below.
        state.DLFLG = c.stored ? 0 : 1;
        const QString dest = state.ZEPAHOZON + QStringLiteral("f%1.vnx").arg(n);
        EXPECT_EQ(copy(server.url(path), dest), c.stored);
        EXPECT_EQ(state.DLFLG, c.stored ? 1 : 0);
        const QString stored = QStringLiteral("save/作品/f%1.vnx").arg(n);
        if (c.stored)
            EXPECT_EQ(dir.read(stored), c.answer.body);
        else
            EXPECT_FALSE(dir.exists(stored));
    }
    // No temporary file stays, whatever the outcome.
    QStringList expected;
    // The first four cases are the stored ones. f3 belongs to the 204, which leaves an empty file
    // rather than none.
    for (int i : {1, 2, 3, 4})
        expected << QStringLiteral("f%1.vnx").arg(i);
    EXPECT_EQ(listTree(dir.host(u("save/作品"))), expected);
    for (const auto& request : server.requests())
        EXPECT_EQ(request.userAgent, "MyApp") << request.path.toStdString();
    // One notice for each of the nine calls: the failed ones announce their start like the others
    // and add no second notice.
    EXPECT_EQ(window.notices.size(), n);
    EXPECT_EQ(window.notices.value(0), u("作品にダウンロードします。|"));
}

// The name on disk has a space where the requested one has %20, so the existing file is found only
// if the name is decoded before the look-up. The prepared error answer would show if a request
// went out after all.
TEST_F(DownloadsTest, AnExistingDestinationIsInPlaceWithoutATransfer) {
    dir.write(u("save/作品/a b.vnx"), "pupil's own");
    server.answer(QStringLiteral("/a%20b.vnx"), Answer::with(500, "error page"));
    EXPECT_EQ(copy(server.url(QStringLiteral("/a%20b.vnx")), state.ZEPAHOZON + u("a%20b.vnx")),
              true);
    EXPECT_EQ(state.DLFLG, 1);
    EXPECT_TRUE(server.requests().empty());
    EXPECT_TRUE(window.notices.isEmpty());
    EXPECT_EQ(dir.read(u("save/作品/a b.vnx")), "pupil's own");
}

// On a share that cannot rename without replacing, a classmate's fetch claims the name with an
// empty file just before its bytes take it. A pupil who finds that claim opens the whole file
// once it comes, fetches afresh when the claim is given up, and takes an empty file that stays
// empty as it is.
TEST_F(DownloadsTest, AClassmatesEmptyClaimOfTheNameIsWaitedFor) {
    const QByteArray body = bytes(50000);
    server.answer(QStringLiteral("/p.vnx"), Answer::with(200, body));
    // In "after" no value and an empty value differ: the first removes the claim, the second
    // leaves the empty file in place. "opened" is what the caller should find and "fetched"
    // whether a request was due.
    const struct {
        const char* what;
        std::optional<QByteArray> after; ///< what the name holds 300 ms on; nothing: removed
        QByteArray opened;
        bool fetched;
    } cases[] = {
        {"the classmate's bytes take the name", bytes(4000, 'k'), bytes(4000, 'k'), false},
        {"the classmate gave the claim up", std::nullopt, body, true},
        {"an empty file that stays so", QByteArray(), QByteArray(), false},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString name = QStringLiteral("save/作品/p%1.vnx").arg(++n);
        dir.write(name, QByteArray());
        // Fires while waitUntil below turns the event loop, so the name changes during CopyURL's
        // wait and not before it.
        QTimer::singleShot(300, [&] {
            if (!c.after) {
                QFile::remove(dir.host(name));
            } else if (!c.after->isEmpty()) {
                // The classmate's rename: the whole file takes the name at once.
                dir.write(name + QStringLiteral(".part"), *c.after);
                // std::rename replaces an existing target in one step on POSIX, whereas
                // QFile::rename refuses when the new name is taken, as it is by the empty claim.
                std::rename(QFile::encodeName(dir.host(name + QStringLiteral(".part"))).constData(),
                            QFile::encodeName(dir.host(name)).constData());
            }
        });
        // The server's list grows over all three cases, so each compares with the count before its
        // own call.
        const size_t asked = server.requests().size();
        QElapsedTimer clock;
        clock.start();
        std::optional<bool> outcome;
        // The file is read inside the callback: it has to be complete at the moment the caller is
        // told, not merely some time later.
        downloads.CopyURL(server.url(QStringLiteral("/p.vnx")),
                          state.ZEPAHOZON + QStringLiteral("p%1.vnx").arg(n),
                          [&](bool stored) { outcome = stored && dir.read(name) == c.opened; });
        waitUntil([&] { return outcome.has_value(); });
        EXPECT_EQ(outcome, true);
        // Shows that the empty file was not accepted at once. The bound lies below 300 because the
        // clock starts a little after the timer.
        EXPECT_GE(clock.elapsed(), 250);
        EXPECT_EQ(server.requests().size() > asked, c.fetched);
        EXPECT_EQ(dir.read(name), c.opened);
    }
}

// Neither list nor deeper exists beforehand; both are made on the way to the file, and %20 becomes
// a space in the stored name.
TEST_F(DownloadsTest, AWebNameWithEscapesIsStoredUnderItsDecodedNameInNewFolders) {
    server.answer(QStringLiteral("/m/my%20work.vnx"), Answer::with(200, "project"));
    const QString dest = state.ZEPAHOZON + u("list/deeper/my%20work.vnx");
    EXPECT_EQ(copy(server.url(QStringLiteral("/m/my%20work.vnx")), dest), true);
    EXPECT_EQ(dir.read(u("save/作品/list/deeper/my work.vnx")), "project");
    EXPECT_GE(window.eventRounds, 1) << "events are served after the folders are made";

    // A name Windows refuses ("my work" in double quotes) cannot be stored, as there.
    server.answer(QStringLiteral("/m/%22my%20work%22.vnx"), Answer::with(200, "project"));
    // %22 decodes to a double quote. A POSIX disk would take such a name, so the refusal has to
    // come from the code under test.
    EXPECT_EQ(copy(server.url(QStringLiteral("/m/%22my%20work%22.vnx")),
                   state.ZEPAHOZON + u("list/%22my%20work%22.vnx")),
              false);
    EXPECT_EQ(listTree(dir.host(u("save/作品/list"))), QStringList{u("deeper/my work.vnx")});
}

TEST_F(DownloadsTest, FailedTransfersNeverTouchAnExistingFile) {
    // The file appears while the transfer runs: it stays, and counts as in place.
    server.answer(QStringLiteral("/slow"), Answer::with(200, bytes(3000)).slow(1000, 100));
    std::optional<bool> outcome;
    downloads.CopyURL(server.url(QStringLiteral("/slow")), state.ZEPAHOZON + u("x.vnx"),
                      [&](bool stored) { outcome = stored; });
    // Lets the transfer begin before the file appears. The body comes as three pieces with pauses
    // of 100, so after 50 it is still under way.
    serveFor(50);
    dir.write(u("save/作品/x.vnx"), "saved meanwhile");
    // Ends the test on a time-out, since the next line reads the optional's value, which is
    // undefined while it is empty.
    ASSERT_TRUE(waitUntil([&] { return outcome.has_value(); }));
    EXPECT_TRUE(*outcome);
    EXPECT_EQ(dir.read(u("save/作品/x.vnx")), "saved meanwhile");
    EXPECT_EQ(listTree(dir.host(u("save/作品"))), QStringList{u("x.vnx")});
}

// The answers take about equally long, six pieces with pauses of 20 against five with pauses of
// 25, so they overlap and finish close together. They differ in letters and in length, so a
// mixture of the two equals neither. Both callers hear true, because the destination is in place
// for either.
TEST_F(DownloadsTest, TwoTransfersToOneDestinationStoreOneWholeAnswer) {
    const QByteArray first = bytes(60000, 'a'), second = bytes(50000, 'A');
    server.answer(QStringLiteral("/one"), Answer::with(200, first).slow(10000, 20));
    server.answer(QStringLiteral("/two"), Answer::with(200, second).slow(10000, 25));
    std::optional<bool> a, b;
    const QString dest = state.ZEPAHOZON + u("same.vnx");
    downloads.CopyURL(server.url(QStringLiteral("/one")), dest, [&](bool s) { a = s; });
    downloads.CopyURL(server.url(QStringLiteral("/two")), dest, [&](bool s) { b = s; });
    ASSERT_TRUE(waitUntil([&] { return a && b; }));
    EXPECT_TRUE(*a);
    EXPECT_TRUE(*b);
    const QByteArray stored = dir.read(u("save/作品/same.vnx"));
    EXPECT_TRUE(stored == first || stored == second) << stored.size();
    EXPECT_EQ(listTree(dir.host(u("save/作品"))), QStringList{u("same.vnx")});
}

TEST_F(DownloadsTest, EachCallerGetsItsOwnOutcome) {
    // Made slow so that it ends after the 404, which fixes the order in which the two write DLFLG.
    server.answer(QStringLiteral("/good"), Answer::with(200, bytes(3000)).slow(1000, 60));
    server.answer(QStringLiteral("/gone"), Answer::with(404, "no"));
    std::optional<bool> good, gone;
    downloads.CopyURL(server.url(QStringLiteral("/good")), state.ZEPAHOZON + u("g.vnx"),
                      [&](bool s) { good = s; });
    downloads.CopyURL(server.url(QStringLiteral("/gone")), state.ZEPAHOZON + u("n.vnx"),
                      [&](bool s) {
                          gone = s;
                          // Read inside the callback because the other transfer sets the flag to 1
                          // when it ends.
                          EXPECT_EQ(state.DLFLG, 0);
                      });
    ASSERT_TRUE(waitUntil([&] { return good && gone; }));
    EXPECT_TRUE(*good) << "the later failure did not change the first outcome";
    EXPECT_FALSE(*gone);
    EXPECT_EQ(state.DLFLG, 1) << "the last transfer to end wrote it";
}

TEST_F(DownloadsTest, AfterTheCloseNothingStoresNothingStartsAndNothingFollows) {
    server.answer(QStringLiteral("/slow"), Answer::with(200, bytes(5000)).slow(500, 50));
    bool followed = false;
    downloads.CopyURL(server.url(QStringLiteral("/slow")), state.ZEPAHOZON + u("s.vnx"),
                      [&](bool) { followed = true; });
    // The close is meant to meet a running transfer, so the test first waits until the request has
    // reached the server.
    ASSERT_TRUE(waitUntil([&] { return server.requestCount(QStringLiteral("/slow")) == 1; }));
    // The body takes ten pieces with pauses of 50, so after 120 some have arrived and more are
    // due; the check on busy() confirms it.
    serveFor(120);
    ASSERT_EQ(server.busy(), 1) << "still sending";
    downloads.shutDown();
    // Read straight after shutDown with no events served in between: the partial file has to be
    // gone by the time the call returns.
    EXPECT_EQ(listTree(dir.host(u("save/作品"))), QStringList());
    // A queued outcome of a local copy does not run either.
    dir.write(QStringLiteral("src.vnx"), "x");
    downloads.CopyURL(dir.win(QStringLiteral("src.vnx")), state.ZEPAHOZON + u("l.vnx"),
                      [&](bool) { followed = true; });
    downloads.CopyURL(server.url(QStringLiteral("/slow")), state.ZEPAHOZON + u("t.vnx"),
                      [&](bool) { followed = true; });
    // Long enough for the rest of the answer, or for a queued callback, to come through if either
    // were still alive.
    serveFor(400);
    EXPECT_FALSE(followed);
    // Still the one request from before the close: the later CopyURL for t.vnx sent none.
    EXPECT_EQ(server.requestCount(QStringLiteral("/slow")), 1);
    EXPECT_TRUE(listTree(dir.host(u("save/作品"))).isEmpty());
}

TEST_F(DownloadsTest, LocalSourcesAreCopiedWithoutOverwriting) {
    dir.write(u("教材/a b.vnx"), "material");
    // The material is made read-only on purpose: a copy that took over its permissions would leave
    // the pupil with a file that cannot be changed.
    QFile::setPermissions(dir.host(u("教材/a b.vnx")), QFile::ReadOwner | QFile::ReadGroup);
    dir.write(u("save/作品/kept.vnx"), "pupil's");
    // Turns the Windows path into a file address by swapping backslashes for slashes. Its %20 has
    // to be decoded to find "a b.vnx".
    const QString fileAddress =
        QStringLiteral("file:///") + dir.win(u("教材/a%20b.vnx")).mid(0).replace('\\', '/');
    // In the last case the destination exists. That counts as success, yet the file keeps the
    // pupil's bytes.
    const struct {
        QString source, dest, stored;
        QByteArray bytes;
    } cases[] = {
        {dir.win(u("教材/a b.vnx")), state.ZEPAHOZON + u("w.vnx"), u("save/作品/w.vnx"),
         "material"},
        {fileAddress, state.ZEPAHOZON + u("f.vnx"), u("save/作品/f.vnx"), "material"},
        {dir.win(u("教材/a b.vnx")), state.ZEPAHOZON + u("kept.vnx"), u("save/作品/kept.vnx"),
         "pupil's"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(copy(c.source, c.dest), true) << c.source.toStdString();
        EXPECT_EQ(dir.read(c.stored), c.bytes);
        EXPECT_FALSE(test.files.isReadOnly(c.dest)) << "the copy is the pupil's to change";
    }
    // A missing source is reported as a failure and resets the flag that the earlier copies had
    // set to 1.
    EXPECT_EQ(copy(dir.win(u("教材/missing.vnx")), state.ZEPAHOZON + u("m.vnx")), false);
    EXPECT_EQ(state.DLFLG, 0);
}

// A manifest is a run of entries "name#folder&". Names are fetched relative to the manifest's own
// address and stored under VUNO's folder: a.vnx#Works asks for /m/a.vnx and fills
// VUNO/Works/a.vnx. Folders are made as needed, and files already present stay.
TEST_F(DownloadsTest, WebManifestInstallsItsFilesIntoVunosFolder) {
    dir.write(QStringLiteral("VUNO/Shape/kept.bmp"), "already there");
    dir.write(QStringLiteral("VUNO/list.css"), "a file of the manifest's name");
    server.answer(QStringLiteral("/m/a.vnx"), Answer::with(200, "A"));
    server.answer(QStringLiteral("/m/kept.bmp"), Answer::with(200, "new"));
    server.answer(QStringLiteral("/m/%E3%81%8B.vnx"), Answer::with(200, "KA"));
    server.answer(QStringLiteral("/m/b.bmp"), Answer::with(200, "B"));
    // Beside the ordinary entries stand ones to be passed over without a request: a folder that
    // climbs with "..", one that names a drive, a name that begins with a line break, and a name
    // that climbs.
    const QByteArray manifest = u("a.vnx#Works&kept.bmp#Shape&b.bmp#Graphics\\Shape&"
                                  "かだい.vnx#&x.vnx#..\\..&y.vnx#C:\\&\r\nz.vnx#Works&"
                                  "..\\evil.vnx#&")
                                    .toUtf8();
    // The UTF-8 mark in front has to be dropped, or the first name would not be a.vnx and its
    // request would miss.
    server.answer(QStringLiteral("/m/list.css"), Answer::with(200, "\xEF\xBB\xBF" + manifest));
    std::optional<bool> used;
    downloads.installWebManifest(server.url(QStringLiteral("/m/list.css")),
                                 [&](bool u) { used = u; });
    ASSERT_TRUE(waitUntil([&] { return used.has_value(); }));
    // True although one listed file could not be fetched: the result says that the text was used
    // as a manifest, not that each entry succeeded.
    EXPECT_TRUE(*used);
    EXPECT_EQ(dir.read(QStringLiteral("VUNO/Works/a.vnx")), "A");
    EXPECT_EQ(dir.read(QStringLiteral("VUNO/Shape/kept.bmp")), "already there");
    EXPECT_EQ(dir.read(QStringLiteral("VUNO/Graphics/Shape/b.bmp")), "B");
    EXPECT_EQ(dir.read(QStringLiteral("VUNO/list.css")), "a file of the manifest's name")
        << "never read as the manifest, nor deleted";
    EXPECT_FALSE(dir.exists(u("VUNO/かだい.vnx"))) << "the server has no such file";
    EXPECT_EQ(listTree(dir.host(QStringLiteral("VUNO"))),
              (QStringList{u("Graphics/Shape/b.bmp"), u("Shape/kept.bmp"), u("Works/a.vnx"),
                           u("list.css")}));
    EXPECT_EQ(listTree(dir.host()),
              (QStringList{u("VUNO/Graphics/Shape/b.bmp"), u("VUNO/Shape/kept.bmp"),
                           u("VUNO/Works/a.vnx"), u("VUNO/list.css")}))
        << "nothing outside VUNO's folder";
    QStringList asked;
    for (const auto& request : server.requests())
        asked << request.path;
    // Requests follow the order of the entries. kept.bmp is missing from them because it was
    // already in place, and the Japanese name travels as percent-encoded UTF-8.
    EXPECT_EQ(asked, (QStringList{u("/m/list.css"), u("/m/a.vnx"), u("/m/b.bmp"),
                                  u("/m/%E3%81%8B%E3%81%A0%E3%81%84.vnx")}));
}

// The first text has neither "#" nor "&". The second has both but arrives with a 404, so its
// status alone rules it out.
TEST_F(DownloadsTest, ATextWithoutBothMarkersIsNoManifest) {
    server.answer(QStringLiteral("/plain.css"), Answer::with(200, "body { color: red; }"));
    server.answer(QStringLiteral("/gone.css"), Answer::with(404, "a#b&"));
    for (const char* path : {"/plain.css", "/gone.css"}) {
        std::optional<bool> used;
        downloads.installWebManifest(server.url(QString::fromLatin1(path)),
                                     [&](bool u) { used = u; });
        ASSERT_TRUE(waitUntil([&] { return used.has_value(); }));
        EXPECT_FALSE(*used) << path;
    }
    EXPECT_TRUE(listTree(dir.host(QStringLiteral("VUNO"))).isEmpty());
}

// Unlike a web manifest, a local one replaces existing files and makes no folders: c.vnx#Missing
// is skipped because VUNO has no such folder, and sub\b.bmp because Shape has no sub.
TEST_F(DownloadsTest, LocalManifestReplacesFilesInExistingFoldersInBothModes) {
    // Normal mode has to go first: the classroom round leaves list.css in VUNO's folder, where the
    // check for its absence would find it.
    for (const bool classroom : {false, true}) {
        SCOPED_TRACE(classroom ? "classroom mode" : "normal mode");
        state.DL = classroom;
        dir.write(u("教材/a.vnx"), "A new");
        dir.write(u("教材/sub/b.bmp"), "B");
        dir.write(u("教材/c.vnx"), "C");
        dir.write(u("教材/list.css"), "a.vnx#Works&sub\\b.bmp#Shape&c.vnx#Missing&..\\x#&");
        // Written anew in each round, so the replacement is proved for both modes and not carried
        // over from the first.
        dir.write(u("VUNO/Works/a.vnx"), "A old");
        dir.mkdir(u("VUNO/Shape"));
        EXPECT_TRUE(downloads.installLocalManifest(dir.win(u("教材/list.css"))));
        EXPECT_EQ(dir.read(u("VUNO/Works/a.vnx")), "A new");
        EXPECT_EQ(dir.read(u("VUNO/Shape/sub/b.bmp")), QByteArray()) << "no folder is made";
        EXPECT_FALSE(dir.exists(u("VUNO/Missing")));
        EXPECT_EQ(dir.exists(u("VUNO/list.css")), classroom);
        EXPECT_TRUE(window.notices.isEmpty());
    }
}

TEST_F(DownloadsTest, MalformedManifestsNeverWriteOutsideVunosFolder) {
    // With its ending 304 characters, more than the 255 that common file systems allow for one
    // name.
    const QString longName = QString(300, QLatin1Char('n')) + u(".vnx");
    // The marked UTF-16 text is the one that writes a file in the loop: a.vnx with an empty folder
    // goes straight into VUNO. The sixth names a folder that does not exist yet, and the last
    // spells "..\..\x.vnx" and ".." with percent escapes, which must not get past the check for
    // climbing.
    const QByteArray texts[] = {
        "",
        "&",
        "#&",
        "#a.vnx&",
        (longName + u("#&")).toUtf8(),
        "\xEF\xBB\xBF\xE3\x81\x82.vnx#\xE4\xBD\x9C&", // Japanese, UTF-8
        utf16(QChar(0xFEFF) + u("a.vnx#&")),          // with its mark
        utf16(u("a.vnx#&")), // without it: read as the code page, NULs refuse it
        "a.vnx\r\n#f&\r\nb.vnx#g&",
        "%2e%2e%5c%2e%2e%5cx.vnx#&x.vnx#%2e%2e&",
    };
    dir.write(u("教材/a.vnx"), "A");
    dir.write(u("教材/あ.vnx"), "あ");
    int n = 0;
    for (const QByteArray& text : texts) {
        const QString name = QStringLiteral("教材/m%1.css").arg(++n);
        dir.write(name, text);
        // The result is ignored on purpose: what counts is where files end up, which is checked
        // once after all the texts have been tried.
        downloads.installLocalManifest(dir.win(name));
    }
    // The same Japanese text as in the loop, now with its folder present. This shows that it was
    // the missing folder, not the encoding, that held the file back.
    dir.mkdir(u("VUNO/作"));
    dir.write(u("教材/m-ja.css"), "\xEF\xBB\xBF\xE3\x81\x82.vnx#\xE4\xBD\x9C&");
    downloads.installLocalManifest(dir.win(u("教材/m-ja.css")));
    QStringList outside = listTree(dir.host());
    // The negative lookahead drops the sources under 教材, leaving whatever was written anywhere
    // else in the temporary directory, including beside VUNO.
    outside = outside.filter(QRegularExpression(QStringLiteral("^(?!教材/)")));
    EXPECT_EQ(outside, (QStringList{u("VUNO/a.vnx"), u("VUNO/作/あ.vnx")}));
    EXPECT_EQ(dir.read(u("VUNO/a.vnx")), "A");
}

// What lies in the save folder may have come from the web: a manifest there adds files to
// VUNO's folder but replaces none, while the material's own manifest still does. VUNO's
// program is no manifest's to write, in any spelling or folder.
TEST_F(DownloadsTest, AManifestFromTheSaveFolderAddsFilesButReplacesNoneAndNeverTheProgram) {
    state.VUNOEXE = state.VUNOEDIR + QStringLiteral("\\vuno.exe");
    // The program is named in lower case, twice, and once in capitals with a trailing dot and
    // another folder. Windows drops a trailing dot and ignores case, so "VUNO.EXE." means the same
    // name there.
    const QByteArray manifest = "vuno.exe#&Vuno.ini#&new.txt#&pic.bmp#Graphics&"
                                "VUNO.EXE.#Graphics&vuno.exe#&";
    for (const char* folder : {"save/作品", "教材"}) {
        const QString from = u(folder);
        SCOPED_TRACE(from.toStdString());
        // Both rounds need the original program and settings, so whatever the previous folder's
        // manifest installed is cleared away first.
        QDir(dir.host(QStringLiteral("VUNO"))).removeRecursively();
        dir.write(QStringLiteral("VUNO/vuno.exe"), "VUNO's program");
        dir.write(QStringLiteral("VUNO/Vuno.ini"), "Kanji");
        dir.mkdir(QStringLiteral("VUNO/Graphics"));
        dir.write(from + QStringLiteral("/vuno.exe"), "MZ from the web");
        dir.write(from + QStringLiteral("/VUNO.EXE."), "MZ from the web");
        dir.write(from + QStringLiteral("/Vuno.ini"), "Hiragana");
        dir.write(from + QStringLiteral("/new.txt"), "new");
        dir.write(from + QStringLiteral("/pic.bmp"), "BM");
        dir.write(from + QStringLiteral("/m.css"), manifest);
        for (const bool classroom : {false, true}) {
            state.DL = classroom;
            EXPECT_TRUE(downloads.installLocalManifest(dir.win(from + QStringLiteral("/m.css"))));
        }
        EXPECT_EQ(dir.read(QStringLiteral("VUNO/vuno.exe")), "VUNO's program");
        // This file tells the two sources apart: the save folder's manifest leaves "Kanji"
        // standing, while the material's manifest overwrites it with "Hiragana".
        EXPECT_EQ(dir.read(QStringLiteral("VUNO/Vuno.ini")),
                  from == u("教材") ? QByteArray("Hiragana") : QByteArray("Kanji"));
        EXPECT_EQ(dir.read(QStringLiteral("VUNO/new.txt")), "new");
        EXPECT_EQ(dir.read(QStringLiteral("VUNO/Graphics/pic.bmp")), "BM");
        // m.css is there because the classroom pass copies the manifest itself. No program turns
        // up in Graphics from either folder.
        EXPECT_EQ(listTree(dir.host(QStringLiteral("VUNO"))),
                  (QStringList{u("Graphics/pic.bmp"), u("Vuno.ini"), u("m.css"), u("new.txt"),
                               u("vuno.exe")}));
    }

    // A web manifest fetches no program for VUNO, not even where VUNO has none yet.
    QFile::remove(dir.host(QStringLiteral("VUNO/vuno.exe")));
    // The server does offer the program, so its absence afterwards comes from a refusal and not
    // from a failed fetch.
    server.answer(QStringLiteral("/m/vuno.exe"), Answer::with(200, "MZ"));
    server.answer(QStringLiteral("/m/ok.txt"), Answer::with(200, "ok"));
    server.answer(QStringLiteral("/m/list.css"), Answer::with(200, "vuno.exe#&ok.txt#&"));
    std::optional<bool> used;
    downloads.installWebManifest(server.url(QStringLiteral("/m/list.css")),
                                 [&](bool u) { used = u; });
    ASSERT_TRUE(waitUntil([&] { return used.has_value(); }));
    EXPECT_TRUE(*used);
    EXPECT_FALSE(dir.exists(QStringLiteral("VUNO/vuno.exe")));
    EXPECT_EQ(dir.read(QStringLiteral("VUNO/ok.txt")), "ok");
}

// A save folder on a small disk: a fetch or a copy that meets the full disk, or would leave it
// less than its floor, or brings more than a fetch may, stops, leaves nothing and says so in one
// sentence; what was there stays as it was. Each case has a twin that fits.
TEST_F(DownloadsTest, AFullDiskOrAnOversizedFetchStopsLeavesNothingAndSaysSo) {
    const QString folder = dir.host(u("save/作品"));
    SmallDisk disk(folder, 4 << 20);
    // Has to stop the test: without the mount, the fills below would go to the real disk. old.vnx
    // is written after the mount, which would otherwise hide it.
    ASSERT_TRUE(disk.mounted()) << "tmpfs could not be mounted";
    dir.write(u("save/作品/old.vnx"), "the pupil's work");
    // Lies outside the small disk, so the source of the later copy is complete however full the
    // save folder gets.
    dir.write(QStringLiteral("local/five.vnx"), bytes(5000));
    transfers.setBounds({300000, 0.05, 200LL * 1000 * 1000});
    // The floor is 5 % of the 4 MiB disk (210 KB) here; 400 KB are left free.
    disk.fill(QStringLiteral("filler"), 400000);
    // Clears the notices first, so that the last one read afterwards belongs to this fetch.
    const auto fetch = [&](const char* name, const Answer& answer) {
        server.answer(QLatin1Char('/') + QLatin1String(name), answer);
        window.notices.clear();
        return copy(server.url(QLatin1Char('/') + QLatin1String(name)),
                    state.ZEPAHOZON + QLatin1String(name));
    };
    // With 400000 bytes free, fits.vnx leaves about 300000, above the floor of some 210000. A
    // further 250000 would leave about 50000, so the floor stops it; without an announced length
    // that cannot be known beforehand. 350000 exceeds the bound of 300000 for one fetch and is
    // reported as too large, although the disk could not hold it either.
    const struct {
        const char* name;
        Answer answer;
        bool stored;
        QString said;
    } cases[] = {
        {"fits.vnx", Answer::with(200, bytes(100000)), true, {}},
        {"floor.vnx", Answer::with(200, bytes(250000)), false, Downloads::kFullDiskFetch},
        {"floor-unannounced.vnx", Answer::with(200, bytes(250000)).withoutLength(), false,
         Downloads::kFullDiskFetch},
        {"large.vnx", Answer::with(200, bytes(350000)), false, Downloads::kTooLarge},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(fetch(c.name, c.answer), c.stored);
        EXPECT_EQ(dir.exists(u("save/作品/") + QLatin1String(c.name)), c.stored);
        if (!c.stored) {
            EXPECT_EQ(window.notices.last(), c.said + QLatin1Char('|'));
        }
    }
    // Lowers the bound for one fetch to 100000, so that a body of 150000 that announces no length
    // exceeds it.
    transfers.setBounds({100000, 0.05, 200LL * 1000 * 1000});
    EXPECT_EQ(fetch("large-unannounced.vnx", Answer::with(200, bytes(150000)).withoutLength()),
              false);
    EXPECT_EQ(window.notices.last(), Downloads::kTooLarge + QLatin1Char('|'));

    // Filled to the last block: a fetch and a copy of a local file both meet it.
    disk.fill(QStringLiteral("filler2"));
    EXPECT_EQ(fetch("full.vnx", Answer::with(200, bytes(1000))), false);
    EXPECT_EQ(window.notices.last(), Downloads::kFullDiskFetch + QLatin1Char('|'));
    window.notices.clear();
    // A local copy that meets the full disk reports a sentence of its own, different from the one
    // for a fetch.
    EXPECT_EQ(copy(dir.win(QStringLiteral("local\\five.vnx")), state.ZEPAHOZON + "five.vnx"),
              false);
    EXPECT_EQ(window.notices.last(), Downloads::kFullDiskCopy + QLatin1Char('|'));

    // Besides the two fillers, the one fetch that fitted and the pupil's old file remain; no
    // stopped transfer left a part behind.
    EXPECT_EQ(listTree(folder), QStringList({"filler", "filler2", "fits.vnx", "old.vnx"}));
    EXPECT_EQ(dir.read(u("save/作品/old.vnx")), "the pupil's work");
}

// A slow fetch offers the cancel after a moment; taken, the fetch ends with nothing left, its
// caller hears nothing more, and the event loop was served all along.
TEST_F(DownloadsTest, APupilCancelsASlowFetchAndNothingStays) {
    // A thousand pieces with a pause of 20 each take some 20 seconds, so the fetch cannot finish
    // by itself while the test waits for the offer.
    server.answer(QStringLiteral("/slow.vnx"), Answer::with(200, bytes(2000000)).slow(2000, 20));
    bool settled = false;
    downloads.CopyURL(server.url(QStringLiteral("/slow.vnx")), state.ZEPAHOZON + "slow.vnx",
                      [&](bool) { settled = true; });
    QElapsedTimer gap;
    gap.start();
    qint64 longestGap = 0;
    QTimer tick;
    // restart() returns the time since the previous tick, so anything that blocks the event loop
    // shows up as one long gap between ticks meant to be 5 ms apart.
    QObject::connect(&tick, &QTimer::timeout,
                     [&] { longestGap = std::max(longestGap, gap.restart()); });
    tick.start(5);
    // The offer is a callable that is empty until the window is given one; calling it takes the
    // cancel.
    ASSERT_TRUE(waitUntil([&] { return bool(window.cancelOffer); }, 5000));
    window.cancelOffer();
    // Gives a late callback or a late write time to show itself before the checks below.
    serveFor(300);
    EXPECT_FALSE(settled);
    EXPECT_EQ(window.cancelsWithdrawn, 1);
    EXPECT_EQ(window.notices.last(), Downloads::kCancelled + QLatin1Char('|'));
    EXPECT_EQ(state.DLFLG, 0);
    EXPECT_EQ(listTree(dir.host(u("save/作品"))), QStringList());
    EXPECT_LT(longestGap, 200) << "the event loop was held up";

    // A quick fetch is never offered to be cancelled.
    server.answer(QStringLiteral("/quick.vnx"), Answer::with(200, bytes(1000)));
    EXPECT_EQ(copy(server.url(QStringLiteral("/quick.vnx")), state.ZEPAHOZON + "quick.vnx"), true);
    // Served on after the fetch has ended, so an offer still pending from it would have time to
    // appear. The count of withdrawals stays at 1, the one from the cancelled fetch.
    serveFor(1200);
    EXPECT_FALSE(window.cancelOffer);
    EXPECT_EQ(window.cancelsWithdrawn, 1);
}
