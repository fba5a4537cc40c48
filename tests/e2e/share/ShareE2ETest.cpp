// The real program run from a school's SMB share: material, VUNO and the pupils' folder all on
// the share, reached through ZEPA_DRIVES as a Windows PC reaches its mapped share (the mount's
// own path holds "127.0.0.1:PORT", a colon no Windows name may hold). Every check reads the
// bytes in Samba's own folder.

#include "Harness.h"
#include "LauncherDesktop.h"
#include "SambaShare.h"
#include "fakes/ScriptedHttpServer.h"
#include "platform/posix/IconvCodec.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <csignal>
#include <cstdio>
#include <gtest/gtest.h>

using namespace zepa::e2e;
using zepa::testing::SambaShare;
using zepa::testing::ScriptedHttpServer;
using Answer = ScriptedHttpServer::Answer;

namespace {

const int kStartTimeout = 60000;
// The share as the school's PCs name it.
const QString kDrive = QStringLiteral("\\\\school\\material");

QString u(const char* text) {
    return QString::fromUtf8(text);
}

QByteArray read(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Ends the stand-in VUNOs a test started, whatever way it ends.
struct VunoLog {
    explicit VunoLog(QString file) : path(std::move(file)) {
        qputenv("VUNO_TEST_LOG", path.toUtf8());
        qunsetenv("VUNO_TEST");
    }
    ~VunoLog() {
        for (const QString& pid : logLines(path, QStringLiteral("pid")))
            ::kill(pid.toInt(), SIGKILL);
        qunsetenv("VUNO_TEST_LOG");
    }
    QString path;
};

// The share's server stopped as a pulled cable stops it: smbd and the child that serves the
// mount's connection no longer answer, while the kernel still takes what the client sends.
struct PulledCable {
    explicit PulledCable(const SambaShare& share) : share_(share) {}
    ~PulledCable() { plugIn(); }
    void pull() {
        stopped_ = processTree(share_.serverPid());
        for (qint64 pid : stopped_)
            ::kill(static_cast<pid_t>(pid), SIGSTOP);
    }
    void plugIn() {
        for (qint64 pid : stopped_)
            ::kill(static_cast<pid_t>(pid), SIGCONT);
        stopped_.clear();
    }
    // Whether a request waits unread at the stopped server: bytes in the receive queue of its
    // end of the connection.
    bool requestWaiting() const {
        QFile table(QStringLiteral("/proc/net/tcp"));
        if (!table.open(QIODevice::ReadOnly)) return false;
        const QByteArray local =
            QByteArray("0100007F:") +
            QByteArray::number(share_.port(), 16).toUpper().rightJustified(4, '0');
        for (const QByteArray& line : table.readAll().split('\n')) {
            const QList<QByteArray> fields = line.simplified().split(' ');
            if (fields.size() > 4 && fields[1] == local &&
                fields[4].split(':').value(1).toULongLong(nullptr, 16) > 0)
                return true;
        }
        return false;
    }
    const SambaShare& share_;
    QList<qint64> stopped_;
};

// The close box pressed once: the window leaves the screen within a few seconds, whatever the
// share does. The time is printed for the record.
void expectCloseAnswered(const Screen& screen, quint32 window, const char* when) {
    QElapsedTimer answer;
    answer.start();
    ASSERT_TRUE(screen.requestClose(window));
    const bool closed = waitFor([&] { return screen.windowsNamed(u("作品")).isEmpty(); }, 60000);
    std::printf("close answered after %lld ms %s\n", static_cast<long long>(answer.elapsed()),
                when);
    EXPECT_TRUE(closed);
    EXPECT_LT(answer.elapsed(), 5000);
}

} // namespace

TEST(ShareE2E, AClassroomRunFromAShareKeepsEveryFileOnTheServer) {
    SambaShare share;
    ASSERT_EQ(share.failure(), QString());
    Xvfb display;
    ASSERT_TRUE(display.ok()) << "Xvfb did not start";
    Layout layout; // the pupil's home and the stand-in's log stay local
    ScriptedHttpServer server;
    StubOpener opener;
    Screen screen{display};
    const VunoLog vunos(layout.host(QStringLiteral("vuno.log")));
    const QString& log = vunos.path;

    // The school's copy on the share, written through the mount as the teacher would.
    const QString P = share.mounted() + QStringLiteral("/P");
    const QString served = share.serverFolder() + QStringLiteral("/P");
    server.answer(QStringLiteral("/w/p.vnx"), Answer::with(200, "FD 20"));
    ASSERT_TRUE(layOutClassroomCopy(P, u("<LOAD>課題</LOAD>")));
    ASSERT_TRUE(put(P + u("/VUNO/課題1.vnx"), "starter 1"));
    ASSERT_TRUE(put(P + u("/VUNO/課題2.vnx"), "starter 2"));
    // A pupil's edited starter work, kept read-only: the next start must leave it alone.
    ASSERT_TRUE(put(P + u("/作品/課題2.vnx"), "edited"));
    ASSERT_TRUE(
        QFile::setPermissions(P + u("/作品/課題2.vnx"), QFile::ReadOwner | QFile::ReadOther));
    // The start page fetches a web project once it has loaded.
    ASSERT_TRUE(put(P + QStringLiteral("/index.html"),
                    QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\">"
                                   "<title>start</title></head><body><h1>start</h1>"
                                   "<script>"
                                   "setTimeout(function () { location.href = '%1'; }, 300);"
                                   "</script></body></html>")
                        .arg(server.url(QStringLiteral("/w/p.vnx")))
                        .toUtf8()));

    ProgramRun run(display, layout, &opener);
    run.setDrives(kDrive + u'=' + share.mounted());
    run.start(P + QStringLiteral("/_zepa"), P);
    const QString saveFolder = kDrive + u("\\P\\作品\\");
    const quint32 window = screen.waitForWindow(saveFolder, kStartTimeout);
    ASSERT_NE(window, 0u) << run.output().toStdString();

    // The web project: fetched into the pupils' folder on the server, opened in VUNO.
    const auto projects = [&] { return logLines(log, QStringLiteral("arg")).filter(u(".vnx")); };
    ASSERT_TRUE(waitFor([&] { return projects().size() == 1; }, kStartTimeout))
        << run.output().toStdString();
    EXPECT_EQ(projects(), QStringList{P + u("/作品/p.vnx")});
    EXPECT_EQ(read(served + u("/作品/p.vnx")), "FD 20");
    EXPECT_EQ(read(served + u("/作品/課題1.vnx")), "starter 1") << "the starter work is copied";
    EXPECT_EQ(read(served + u("/作品/課題2.vnx")), "edited") << "a kept work is not replaced";

    // New work, from the side bar.
    const QRect frame = screen.geometry(window);
    screen.click(frame.x() + frame.width() - 20, frame.y() + 24 + 266 + 20);
    ASSERT_TRUE(waitFor([&] { return projects().size() == 2; }, 20000))
        << run.output().toStdString();
    EXPECT_EQ(projects().last(), P + u("/作品/NEW1.vnx"));
    EXPECT_EQ(read(served + u("/作品/NEW1.vnx")), "; new work\r\n");

    // The clip: an address typed into the bar, clipped.
    const QString clipped = server.url(QStringLiteral("/clipped.html"));
    screen.click(frame.x() + 200, frame.y() + 12);
    screen.pressKey(window, "ctrl+a");
    screen.typeText(window, clipped);
    screen.click(frame.right() - 4 - 23 - 11, frame.y() + 12);
    ASSERT_TRUE(
        waitFor([&] { return read(served + u("/作品/clip.txt")) == clipped.toUtf8(); }, 20000))
        << read(served + u("/作品/clip.txt")).toStdString();

    // The classroom usage log, written at close, the window gone at once.
    expectCloseAnswered(screen, window, "with the share's server answering");
    ASSERT_TRUE(run.waitForExit(20000)) << run.output().toStdString();
    EXPECT_EQ(run.exitCode(), 0);
    const QString text = zepa::IconvCodec("CP932").decode(read(served + u("/作品/ZEPADATE.csv")));
    const QStringList lines = text.split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), 5) << text.toStdString();
    EXPECT_EQ(lines[0], QStringLiteral("ZEPA=,") + kDrive + QStringLiteral("\\P\\_zepa"));
    EXPECT_EQ(lines[1], u("VUNOフォルダ=,") + kDrive + QStringLiteral("\\P\\VUNO\\"));
    EXPECT_TRUE(run.unexpectedMessages().isEmpty())
        << run.unexpectedMessages().join('\n').toStdString();
}

// The server stops answering while a pupil asks for new work: once it answers again the next
// new work opens without a restart; a close while it hangs starts no VUNO for the abandoned
// claim, and the share is left with whole works only.
TEST(ShareE2E, AShareThatStopsAnsweringLeavesTheWindowAnswering) {
    SambaShare share;
    ASSERT_EQ(share.failure(), QString());
    Xvfb display;
    ASSERT_TRUE(display.ok()) << "Xvfb did not start";
    Layout layout;
    Screen screen{display};
    const VunoLog vunos(layout.host(QStringLiteral("vuno.log")));
    const QString P = share.mounted() + QStringLiteral("/P");
    const QString works = share.serverFolder() + u("/P/作品");
    ASSERT_TRUE(layOutClassroomCopy(P));
    ASSERT_TRUE(put(P + QStringLiteral("/index.html"), "<!DOCTYPE html><title>start</title>"));
    const auto projects = [&] {
        return logLines(vunos.path, QStringLiteral("arg")).filter(u(".vnx"));
    };
    const auto wholeWorks = [&] {
        QStringList found;
        for (const QFileInfo& file :
             QDir(works).entryInfoList({QStringLiteral("NEW*")}, QDir::Files))
            found << file.fileName() +
                         (read(file.filePath()) == "; new work\r\n" ? "" : " (broken)");
        return found;
    };

    ProgramRun run(display, layout);
    run.setDrives(kDrive + u'=' + share.mounted());
    run.start(P + QStringLiteral("/_zepa"), P);
    const quint32 window = screen.waitForWindow(kDrive + u("\\P\\作品\\"), kStartTimeout);
    ASSERT_NE(window, 0u) << run.output().toStdString();
    const QRect frame = screen.geometry(window);
    // The pointer leaves the button first: a move to where it already is never completes.
    const auto newWork = [&] {
        screen.move(frame.x() + frame.width() / 2, frame.y() + frame.height() / 2);
        screen.click(frame.x() + frame.width() - 20, frame.y() + 24 + 266 + 20);
    };

    // The cable pulled under a new work, plugged in again: the same window makes the next one.
    PulledCable cable(share);
    cable.pull();
    newWork();
    ASSERT_TRUE(waitFor([&] { return cable.requestWaiting(); }, 10000))
        << "no request reached the server";
    cable.plugIn();
    ASSERT_TRUE(waitFor([&] { return projects().size() == 1; }, 60000))
        << run.output().toStdString();
    // The stand-in's window would lie over the side bar.
    for (const QString& pid : logLines(vunos.path, QStringLiteral("pid")))
        ::kill(pid.toInt(), SIGKILL);
    newWork();
    ASSERT_TRUE(waitFor([&] { return projects().size() == 2; }, 20000))
        << run.output().toStdString() << projects().join(u(" ")).toStdString();
    EXPECT_EQ(projects(), (QStringList{P + u("/作品/NEW1.vnx"), P + u("/作品/NEW2.vnx")}));
    for (const QString& pid : logLines(vunos.path, QStringLiteral("pid")))
        ::kill(pid.toInt(), SIGKILL);

    // Pulled again, and the pupil closes the window while the share hangs.
    cable.pull();
    newWork();
    ASSERT_TRUE(waitFor([&] { return cable.requestWaiting(); }, 10000))
        << "no request reached the server";
    // Neither the claim nor the usage log, both waiting on the hung save folder, holds it.
    expectCloseAnswered(screen, window, "with the share's server stopped");
    // The server answers again while the process waits for the log: the log is left.
    cable.plugIn();
    EXPECT_TRUE(run.waitForExit(60000)) << run.output().toStdString();
    EXPECT_EQ(projects().size(), 2) << "VUNO is not started for a work the window no longer serves";
    const QStringList left = wholeWorks();
    EXPECT_TRUE(left == (QStringList{u("NEW1.vnx"), u("NEW2.vnx")}) ||
                left == (QStringList{u("NEW1.vnx"), u("NEW2.vnx"), u("NEW3.vnx")}))
        << left.join(u(", ")).toStdString();
    const QString text = zepa::IconvCodec("CP932").decode(read(works + u("/ZEPADATE.csv")));
    EXPECT_EQ(text.split(QStringLiteral("\r\n")).size(), 5) << text.toStdString();
    EXPECT_EQ(QDir(works).entryList({QStringLiteral("*.zepa-copy-*")}, QDir::Files | QDir::Hidden),
              QStringList());
}

// The server stops answering while a web project arrives in the save folder on the share: a
// cable plugged in again lets the fetch end whole and the next click work; a close while it
// hangs, also after a click on the first page, is answered at once and leaves no part behind.
TEST(ShareE2E, AShareThatStopsAnsweringMidFetchLeavesNoHalfProject) {
    SambaShare share;
    ASSERT_EQ(share.failure(), QString());
    Xvfb display;
    ASSERT_TRUE(display.ok()) << "Xvfb did not start";
    Layout layout;
    Screen screen{display};
    ScriptedHttpServer server;
    const VunoLog vunos(layout.host(QStringLiteral("vuno.log")));
    const QString P = share.mounted() + QStringLiteral("/P");
    const QString works = share.serverFolder() + u("/P/作品");
    ASSERT_TRUE(layOutClassroomCopy(P));
    // About three seconds of bytes: time to pull the cable while they flow.
    const QByteArray body(64 * 1024, 'x');
    for (const char* name : {"/w/first.vnx", "/w/second.vnx"})
        server.answer(QString::fromLatin1(name), Answer::with(200, body).slow(1024, 40));
    const auto startPageFetching = [&](const char* name) {
        return put(P + QStringLiteral("/index.html"),
                   QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\">"
                                  "<title>start</title></head><body><h1>start</h1><script>"
                                  "setTimeout(function () { location.href = '%1'; }, 300);"
                                  "</script></body></html>")
                       .arg(server.url(QString::fromLatin1(name)))
                       .toUtf8());
    };
    const auto onServer = [&] {
        return QDir(works).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    };
    const auto arriving = [&] { return !onServer().filter(u(".zepa-copy-")).isEmpty(); };
    const auto projects = [&] {
        return logLines(vunos.path, QStringLiteral("arg")).filter(u(".vnx"));
    };
    PulledCable cable(share);

    ASSERT_TRUE(startPageFetching("/w/first.vnx"));
    {
        ProgramRun run(display, layout);
        run.setDrives(kDrive + u'=' + share.mounted());
        run.start(P + QStringLiteral("/_zepa"), P);
        const quint32 window = screen.waitForWindow(kDrive + u("\\P\\作品\\"), kStartTimeout);
        ASSERT_NE(window, 0u) << run.output().toStdString();
        const QRect frame = screen.geometry(window);
        const auto click = [&](int top) {
            screen.move(frame.x() + frame.width() / 2, frame.y() + frame.height() / 2);
            screen.click(frame.x() + frame.width() - 20, frame.y() + 24 + top + 20);
        };
        ASSERT_TRUE(waitFor(arriving, 20000)) << onServer().join(u(", ")).toStdString();
        cable.pull();
        ASSERT_TRUE(waitFor([&] { return cable.requestWaiting(); }, 10000))
            << "no request reached the server";
        // The first page asked for meanwhile: refused with the notice, the window answering.
        click(6);
        ASSERT_TRUE(waitFor([&] { return run.output().contains("No answer from"); }, 10000))
            << run.output().toStdString();
        cable.plugIn();
        ASSERT_TRUE(waitFor([&] { return projects().size() == 1; }, 60000))
            << run.output().toStdString();
        EXPECT_EQ(projects(), QStringList{P + u("/作品/first.vnx")});
        EXPECT_EQ(read(works + u("/first.vnx")), body);
        const auto endVunos = [&] {
            for (const QString& pid : logLines(vunos.path, QStringLiteral("pid")))
                ::kill(pid.toInt(), SIGKILL);
        };
        endVunos();
        // The next clicks on the share, in the same window: a new work, and the first page,
        // whose script opens the project fetched before.
        click(266);
        ASSERT_TRUE(waitFor([&] { return projects().size() == 2; }, 20000))
            << run.output().toStdString();
        EXPECT_EQ(projects().last(), P + u("/作品/NEW1.vnx"));
        endVunos();
        click(6);
        ASSERT_TRUE(waitFor([&] { return projects().size() == 3; }, 20000))
            << run.output().toStdString();
        EXPECT_EQ(projects().last(), P + u("/作品/first.vnx"));
        endVunos();
        ASSERT_TRUE(screen.closeWindow(window));
        ASSERT_TRUE(run.waitForExit(20000)) << run.output().toStdString();
    }

    ASSERT_TRUE(startPageFetching("/w/second.vnx"));
    ProgramRun run(display, layout);
    run.setDrives(kDrive + u'=' + share.mounted());
    run.start(P + QStringLiteral("/_zepa"), P);
    const quint32 window = screen.waitForWindow(kDrive + u("\\P\\作品\\"), kStartTimeout);
    ASSERT_NE(window, 0u) << run.output().toStdString();
    const QRect frame = screen.geometry(window);
    ASSERT_TRUE(waitFor(arriving, 20000)) << onServer().join(u(", ")).toStdString();
    cable.pull();
    ASSERT_TRUE(waitFor([&] { return cable.requestWaiting(); }, 10000))
        << "no request reached the server";
    // The first page's button, then the close box.
    screen.move(frame.x() + frame.width() / 2, frame.y() + frame.height() / 2);
    screen.click(frame.x() + frame.width() - 20, frame.y() + 24 + 6 + 20);
    expectCloseAnswered(screen, window, "with the server stopped mid-fetch");
    cable.plugIn();
    EXPECT_TRUE(run.waitForExit(60000)) << run.output().toStdString();
    EXPECT_EQ(projects().size(), 3) << "the abandoned fetch opens nothing";
    EXPECT_EQ(onServer(), (QStringList{u("first.vnx"), u("NEW1.vnx"), u("ZEPADATE.csv")}));
}
