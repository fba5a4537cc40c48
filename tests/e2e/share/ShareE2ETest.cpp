// The real program run from a school's SMB share: material, VUNO and the pupils' folder all on
// the share, reached through ZEPA_DRIVES as a Windows PC reaches its mapped share (the mount's
// own path holds "127.0.0.1:PORT", a colon no Windows name may hold). Every check reads the
// bytes in Samba's own folder.

#include "Harness.h"
#include "LauncherDesktop.h"
#include "OwnProcess.h"
#include "SambaShare.h"
#include "fakes/ScriptedHttpServer.h"
#include "platform/posix/IconvCodec.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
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
            signalOwn(pid.toLongLong(), SIGKILL, path);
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
        // The server first, then its children: a child it forks while they are counted is
        // found in the second count, and a stopped server forks no more.
        for (int count = 0; count < 2; ++count)
            for (const qint64 pid : processTree(share_.serverPid()))
                if (!stopped_.contains(pid)) {
                    ::kill(static_cast<pid_t>(pid), SIGSTOP);
                    stopped_ << pid;
                }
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

// A classroom copy of ZEPA on the share, with a display, the stand-in VUNO's log and a cable
// to pull: where each case of a server that stops answering begins.
class SilentShare : public ::testing::Test {
protected:
    void SetUp() override {
        loads.answer(kLoaded, Answer::with(200, QByteArray()).as("image/gif"));
        ASSERT_EQ(share.failure(), QString());
        ASSERT_TRUE(display.ok()) << "Xvfb did not start";
        ASSERT_TRUE(layOutClassroomCopy(P));
    }
    // The start page, which reports its load and then sends the browser to `target`, when
    // given.
    bool startPageGoingTo(const QString& target = {}) const {
        const QString script =
            target.isEmpty()
                ? QString()
                : QStringLiteral("<script>setTimeout(function () { location.href = '%1'; }, "
                                 "300);</script>")
                      .arg(target);
        return put(
            P + QStringLiteral("/index.html"),
            (QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\">"
                            "<title>start</title></head><body><h1>start</h1>") +
             QStringLiteral("<img src=\"%1\" width=\"1\" height=\"1\">").arg(loads.url(kLoaded)) +
             script + QStringLiteral("</body></html>"))
                .toUtf8());
    }
    // ZEPA started from the share; its main window once the start page has loaded, 0 when none
    // came.
    quint32 start(ProgramRun& run) const {
        const int before = loads.requestCount(kLoaded);
        run.setDrives(kDrive + u'=' + share.mounted());
        run.start(P + QStringLiteral("/_zepa"), P);
        const quint32 window = screen.waitForWindow(kDrive + u("\\P\\作品\\"), kStartTimeout);
        if (window == 0 ||
            !waitFor([&] { return loads.requestCount(kLoaded) > before; }, kStartTimeout))
            return 0;
        return window;
    }
    // A click on the side-bar button at `top`, the pointer coming from the page as a hand's
    // does.
    void sideBar(quint32 window, int top) const {
        const QRect frame = screen.geometry(window);
        screen.move(frame.x() + frame.width() / 2, frame.y() + frame.height() / 2);
        screen.click(frame.x() + frame.width() - 20, frame.y() + 24 + top + 20);
    }
    QStringList projects() const {
        return logLines(vunos.path, QStringLiteral("arg")).filter(u(".vnx"));
    }
    // The stand-in's window would lie over the side bar.
    void endVunos() const {
        for (const QString& pid : logLines(vunos.path, QStringLiteral("pid")))
            signalOwn(pid.toLongLong(), SIGKILL, vunos.path);
    }
    QStringList onServer() const {
        return QDir(works).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    }
    // A copy or a fetch writes its part beside the name.
    bool arriving() const { return !onServer().filter(u(".zepa-copy-")).isEmpty(); }

    static inline const QString kLoaded = QStringLiteral("/loaded");
    static constexpr int kFirstPage = 6;
    static constexpr int kNewWork = 266;
    static constexpr int kOpenWorks = 331;

    SambaShare share;
    ScriptedHttpServer loads;
    Xvfb display;
    Layout layout;
    Screen screen{display};
    VunoLog vunos{layout.host(QStringLiteral("vuno.log"))};
    const QString P = share.mounted() + QStringLiteral("/P");
    const QString works = share.serverFolder() + u("/P/作品");
    PulledCable cable{share};
};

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
TEST_F(SilentShare, NewWorkWaitsForTheShareAndTheCloseDoesNot) {
    ASSERT_TRUE(startPageGoingTo());
    const auto wholeWorks = [&] {
        QStringList found;
        for (const QFileInfo& file :
             QDir(works).entryInfoList({QStringLiteral("NEW*")}, QDir::Files))
            found << file.fileName() +
                         (read(file.filePath()) == "; new work\r\n" ? "" : " (broken)");
        return found;
    };
    ProgramRun run(display, layout);
    const quint32 window = start(run);
    ASSERT_NE(window, 0u) << run.output().toStdString();

    // The cable pulled under a new work, plugged in again: the same window makes the next one.
    cable.pull();
    sideBar(window, kNewWork);
    ASSERT_TRUE(waitFor([&] { return cable.requestWaiting(); }, 10000))
        << "no request reached the server";
    cable.plugIn();
    ASSERT_TRUE(waitFor([&] { return projects().size() == 1; }, 60000))
        << run.output().toStdString();
    endVunos();
    sideBar(window, kNewWork);
    ASSERT_TRUE(waitFor([&] { return projects().size() == 2; }, 20000))
        << run.output().toStdString() << projects().join(u(" ")).toStdString();
    EXPECT_EQ(projects(), (QStringList{P + u("/作品/NEW1.vnx"), P + u("/作品/NEW2.vnx")}));
    endVunos();

    // Pulled again, and the pupil closes the window while the share hangs.
    cable.pull();
    sideBar(window, kNewWork);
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
    EXPECT_EQ(onServer().filter(u(".zepa-copy-")), QStringList());
}

// The works dialog asked for while the share is silent: the notice instead of a frozen window,
// and the dialog at the next click once the share answers.
TEST_F(SilentShare, TheWorksButtonSaysTheShareIsSilentAndWorksOnceItAnswers) {
    // The start page hands over to a web page: once that is asked for, the browser is done
    // with the share's pages.
    ScriptedHttpServer server;
    server.answer(QStringLiteral("/web.html"),
                  Answer::with(200, "<!DOCTYPE html><title>web</title>").as("text/html"));
    ASSERT_TRUE(startPageGoingTo(server.url(QStringLiteral("/web.html"))));
    ProgramRun run(display, layout);
    const quint32 window = start(run);
    ASSERT_NE(window, 0u) << run.output().toStdString();
    ASSERT_TRUE(waitFor([&] { return !server.requests().empty(); }, kStartTimeout));
    cable.pull();
    sideBar(window, kOpenWorks);
    ASSERT_TRUE(waitFor([&] { return run.output().contains("No answer from"); }, 10000))
        << run.output().toStdString();
    EXPECT_TRUE(screen.windowsNamed(u("VUNOの作品")).isEmpty());
    cable.plugIn();
    sideBar(window, kOpenWorks);
    const quint32 dialog = screen.waitForWindowTitled(u("VUNOの作品"), 20000);
    EXPECT_NE(dialog, 0u) << "no works dialog once the share answers";
    if (dialog != 0) screen.pressKey(dialog, QStringLiteral("Escape"));
    ASSERT_TRUE(waitFor([&] { return screen.windowsNamed(u("VUNOの作品")).isEmpty(); }, 10000));
    expectCloseAnswered(screen, window, "after the works dialog");
    EXPECT_TRUE(run.waitForExit(20000)) << run.output().toStdString();
}

// A project arrives in the save folder on the share, fetched from the web or, in classroom
// mode, copied from the material, when the server stops answering. The window answers
// meanwhile: a click on the first page says the share is silent. A cable plugged in again lets
// the project arrive whole, and the next clicks work in the same window. A close while it
// hangs is answered at once and leaves no half project under its name.
TEST_F(SilentShare, AProjectArrivingWhenTheShareStopsIsWholeOrAbsent) {
    ScriptedHttpServer server;
    // About three seconds of bytes from the web, a large file from the material: time to pull
    // the cable while they flow.
    const QByteArray small(64 * 1024, 'x');
    const QByteArray large(96 << 20, 'y');
    for (const char* name : {"/w/web1.vnx", "/w/web2.vnx"})
        server.answer(QString::fromLatin1(name), Answer::with(200, small).slow(1024, 40));
    const QString served = share.serverFolder() + u("/P");
    ASSERT_TRUE(put(served + u("/local1.vnx"), large));
    ASSERT_TRUE(put(served + u("/local2.vnx"), large));
    struct Case {
        const char* how;
        QString link; ///< the start page's target, with "%1" for the run
        QString name;
        QByteArray body;
        bool partMayStay; ///< a copy's thread ends with the process, its part beside the name
    };
    const Case cases[] = {
        {"fetch", server.url(QStringLiteral("/w/web%1.vnx")), QStringLiteral("web%1.vnx"), small,
         false},
        {"copy", QStringLiteral("local%1.vnx"), QStringLiteral("local%1.vnx"), large, true},
    };
    ProgramRun* running = nullptr;
    const auto silent = [&] { return running->output().contains("No answer from"); };
    // Starts ZEPA on a start page that goes to `link` and stops the server while the project is
    // arriving on the share, until a click is refused because the share is silent.
    const auto stopMidway = [&](ProgramRun& run, const QString& link, quint32& window) {
        ASSERT_TRUE(startPageGoingTo(link));
        running = &run;
        window = start(run);
        ASSERT_NE(window, 0u) << run.output().toStdString();
        ASSERT_TRUE(waitFor([&] { return arriving(); }, 20000))
            << onServer().join(u(", ")).toStdString();
        cable.pull();
        // The refusal also shows that the server is silent: its last request may have been
        // read whole before it stopped, and then none waits at it.
        sideBar(window, kFirstPage);
        ASSERT_TRUE(waitFor(silent, 10000)) << run.output().toStdString();
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        const QString first = c.name.arg(1);
        const QString second = c.name.arg(2);
        const QStringList had = onServer();
        const qsizetype before = projects().size();
        {
            ProgramRun run(display, layout);
            quint32 window = 0;
            ASSERT_NO_FATAL_FAILURE(stopMidway(run, c.link.arg(1), window));
            cable.plugIn();
            ASSERT_TRUE(waitFor([&] { return projects().size() == before + 1; }, 60000))
                << run.output().toStdString();
            EXPECT_EQ(projects().last(), P + u("/作品/") + first);
            EXPECT_EQ(QFileInfo(works + u'/' + first).size(), c.body.size());
            endVunos();
            // The next clicks on the share: a new work, and the first page, whose script opens
            // the project that came before.
            sideBar(window, kNewWork);
            ASSERT_TRUE(waitFor([&] { return projects().size() == before + 2; }, 20000))
                << run.output().toStdString();
            EXPECT_TRUE(projects().last().startsWith(P + u("/作品/NEW")));
            endVunos();
            sideBar(window, kFirstPage);
            ASSERT_TRUE(waitFor([&] { return projects().size() == before + 3; }, 20000))
                << run.output().toStdString();
            EXPECT_EQ(projects().last(), P + u("/作品/") + first);
            endVunos();
            ASSERT_TRUE(screen.closeWindow(window));
            ASSERT_TRUE(run.waitForExit(20000)) << run.output().toStdString();
        }

        ProgramRun run(display, layout);
        quint32 window = 0;
        ASSERT_NO_FATAL_FAILURE(stopMidway(run, c.link.arg(2), window));
        expectCloseAnswered(screen, window,
                            qPrintable(QStringLiteral("with the server stopped mid-") + c.how));
        cable.plugIn();
        EXPECT_TRUE(run.waitForExit(60000)) << run.output().toStdString();
        running = nullptr;
        EXPECT_EQ(projects().size(), before + 3) << "the abandoned project opens nothing";
        QStringList added = onServer();
        for (const QString& name : had)
            added.removeAll(name);
        std::printf("added on the server by the %s: %s\n", c.how,
                    added.join(u(", ")).toUtf8().constData());
        const QStringList parts = added.filter(u(".zepa-copy-"));
        for (const QString& part : parts)
            added.removeAll(part);
        if (!c.partMayStay) {
            EXPECT_EQ(parts, QStringList());
        }
        EXPECT_EQ(added.filter(u(".vnx")).size(), 2) << "the first project and the new work";
        EXPECT_TRUE(added.contains(first));
        EXPECT_FALSE(added.contains(second)) << "nothing stands under the abandoned name";
    }
}

// The teacher's check of the material on the share, its server stopped under the check and
// started again: the check waits, then gives the report it gives on a share that never
// stopped, and leaves the share as it was.
TEST_F(SilentShare, TheCheckWaitsForTheShareAndReportsAsEver) {
    ASSERT_TRUE(startPageGoingTo());
    const auto tree = [&] {
        QStringList found;
        QDirIterator it(share.serverFolder() + u("/P"), QDir::Files | QDir::Hidden,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            found << it.next();
        found.sort();
        return found;
    };
    const auto check = [&](QProcess& process) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        process.setProcessEnvironment(env);
        // The program itself is not on the share: one started from a silent share never runs.
        process.start(builtProgram(QStringLiteral("zepa")), {QStringLiteral("--check"), P});
        return process.waitForStarted(10000);
    };
    // The share stopped before the check's first look: the mount knows nothing of it yet.
    const QStringList before = tree();
    cable.pull();
    QProcess stopped;
    QElapsedTimer took;
    took.start();
    ASSERT_TRUE(check(stopped));
    // A thread of the check waits for the mount's answer.
    const auto hung = [&] {
        const QString tasks = QStringLiteral("/proc/%1/task").arg(stopped.processId());
        for (const QString& task : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            QFile wchan(tasks + u'/' + task + QStringLiteral("/wchan"));
            if (wchan.open(QIODevice::ReadOnly) && wchan.readAll() == "request_wait_answer")
                return true;
        }
        return false;
    };
    ASSERT_TRUE(waitFor(hung, 10000)) << "the check never waited for the share";
    const qint64 hungAfter = took.elapsed();
    cable.plugIn();
    ASSERT_TRUE(stopped.state() == QProcess::NotRunning || stopped.waitForFinished(60000));
    std::printf("the check waited for the share after %lld ms and ended %lld ms after its start\n",
                static_cast<long long>(hungAfter), static_cast<long long>(took.elapsed()));
    const QByteArray report = stopped.readAllStandardOutput();
    EXPECT_TRUE(report.contains("教材のチェック")) << report.toStdString();

    QProcess calm;
    ASSERT_TRUE(check(calm));
    ASSERT_TRUE(calm.waitForFinished(60000));
    EXPECT_EQ(stopped.exitCode(), calm.exitCode());
    EXPECT_EQ(calm.readAllStandardOutput(), report);
    EXPECT_EQ(tree(), before);
}
