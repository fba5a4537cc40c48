// A school day in one session of the real program under a virtual display: 1,000 navigations
// between local pages, 200 starts of VUNO from a card and 100 openings of the drawing board.
// Prints ZEPA's proportional set size (its own and with the browser's helper processes) and
// its open file descriptors at the start, after every tenth of the day and at the end; the
// target is a growth under 5 % after the first tenth. Three numbers on the command line change
// what one tenth holds (navigations, VUNO starts, board openings; 100 20 10 by default), to
// tell which of them makes the memory grow.

#include "Harness.h"
#include "LauncherDesktop.h"
#include "fakes/ScriptedHttpServer.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <algorithm>
#include <csignal>
#include <cstdio>

using namespace zepa::e2e;
using zepa::testing::ScriptedHttpServer;
using Answer = ScriptedHttpServer::Answer;

namespace {

QString u(const char* text) {
    return QString::fromUtf8(text);
}

// The driver page asks the server for its next command every 50 ms; the walk pages hand the
// browser on to each other by themselves, counting down in the window's name.
QByteArray driverPage(const QString& server) {
    return QStringLiteral(
               "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>driver</title></head>"
               "<body><a id=\"card\" href=\"教材/しかく.vnx\">しかく</a><script>\n"
               "var done = {};\n"
               "function run(id, command) {\n"
               "  if (done[id]) return;\n"
               "  done[id] = 1;\n"
               "  new Image().src = '%1/ran?id=' + id;\n"
               "  command();\n"
               "}\n"
               "function poll() {\n"
               "  var s = document.createElement('script');\n"
               "  s.src = '%1/cmd?t=' + Date.now();\n"
               "  s.onload = s.onerror = function () { s.remove(); setTimeout(poll, 50); };\n"
               "  document.body.appendChild(s);\n"
               "}\n"
               "poll();\n"
               "</script></body></html>")
        .arg(server)
        .toUtf8();
}

QByteArray walkPage(const QString& server, const QString& next) {
    return QStringLiteral(
               "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>walk</title></head>"
               "<body><h1>歩く</h1><p>%3</p><script>\n"
               "new Image().src = '%1/beacon/walk?t=' + Date.now();\n"
               "var left = +(window.name || 0);\n"
               "setTimeout(function () {\n"
               "  if (left > 0) { window.name = String(left - 1); location.href = '%2'; }\n"
               "  else location.href = 'index.html';\n"
               "}, 10);\n"
               "</script></body></html>")
        .arg(server, next, QString(400, u'あ'))
        .toUtf8();
}

qint64 pssKiB(qint64 pid) {
    QFile rollup(QStringLiteral("/proc/%1/smaps_rollup").arg(pid));
    if (!rollup.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : rollup.readAll().split('\n'))
        if (line.startsWith("Pss:")) return line.mid(4).trimmed().split(' ').value(0).toLongLong();
    return 0;
}

int openFiles(qint64 pid) {
    return int(QDir(QStringLiteral("/proc/%1/fd").arg(pid))
                   .entryList(QDir::NoDotAndDotDot | QDir::AllEntries)
                   .size());
}

struct Sample {
    qint64 ownKiB, treeKiB;
    int fds, treeFds, processes;
};

Sample sample(qint64 zepa) {
    Sample s{pssKiB(zepa), 0, openFiles(zepa), 0, 0};
    for (const qint64 pid : processTree(zepa)) {
        s.treeKiB += pssKiB(pid);
        s.treeFds += openFiles(pid);
        ++s.processes;
    }
    return s;
}

void print(const char* when, int navigations, int vunos, int boards, const Sample& s) {
    std::printf("%-10s nav %4d  vuno %3d  board %3d   zepa PSS %7.1f MiB  with helpers %7.1f MiB "
                "(%d processes)   fds %4d  with helpers %4d\n",
                when, navigations, vunos, boards, double(s.ownKiB) / 1024.0,
                double(s.treeKiB) / 1024.0, s.processes, s.fds, s.treeFds);
    std::fflush(stdout);
}

int visibleWindowsOf(const Screen& screen, qint64 pid) {
    return int(screen
                   .xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                             QStringLiteral("--pid"), QString::number(pid), QStringLiteral(".")})
                   .trimmed()
                   .split('\n')
                   .size());
}

// The walk's pages ask for their beacon with the time after "?", so that no cache answers.
int walkPages(const ScriptedHttpServer& server) {
    int count = 0;
    for (const auto& request : server.requests())
        count += request.path.startsWith(QLatin1String("/beacon/walk?")) ? 1 : 0;
    return count;
}

double growth(qint64 now, qint64 base) {
    return base > 0 ? 100.0 * double(now - base) / double(base) : 0.0;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int walkSteps = argc > 3 ? QByteArray(argv[1]).toInt() : 100;
    const int vunoStarts = argc > 3 ? QByteArray(argv[2]).toInt() : 20;
    const int boardOpenings = argc > 3 ? QByteArray(argv[3]).toInt() : 10;
    Xvfb display;
    if (!display.ok()) {
        std::fprintf(stderr, "Xvfb did not start\n");
        return 1;
    }
    Layout layout;
    ScriptedHttpServer server;
    StubOpener opener;
    Screen screen(display);
    const QString log = layout.host(QStringLiteral("vuno.log"));
    qputenv("VUNO_TEST_LOG", log.toUtf8());
    qunsetenv("VUNO_TEST");
    server.answer(QStringLiteral("/cmd"), Answer::with(200, "").as("text/javascript"));
    const QString base = server.url(QString());
    layout.vuno(QStringLiteral("P"), u("<TATE>700</TATE><YOKO>900</YOKO><OPEN1>index.html</OPEN1>"
                                       "<NAME>作品</NAME>"));
    layout.write(QStringLiteral("P/index.html"), driverPage(base));
    layout.write(QStringLiteral("P/walkA.html"), walkPage(base, QStringLiteral("walkB.html")));
    layout.write(QStringLiteral("P/walkB.html"), walkPage(base, QStringLiteral("walkA.html")));
    layout.write(u("P/教材/しかく.vnx"), "FD 10");
    const QString program = layout.program(QStringLiteral("P/zepa"));

    ProgramRun run(display, layout, &opener);
    run.start(program, layout.host(QStringLiteral("P")));
    const quint32 window = screen.waitForWindow(layout.win(u("P/作品/")), 60000);
    if (!window) {
        std::fprintf(stderr, "zepa did not start:\n%s\n", run.output().constData());
        return 1;
    }
    int commands = 0;
    const auto command = [&](const QString& code) {
        const int id = ++commands;
        server.answer(
            QStringLiteral("/cmd"),
            Answer::with(200,
                         QStringLiteral("run(%1, function () { %2 });").arg(id).arg(code).toUtf8())
                .as("text/javascript"));
        const QString ran = QStringLiteral("/ran?id=%1").arg(id);
        const bool done = waitFor([&] { return server.requestCount(ran) > 0; }, 30000);
        server.answer(QStringLiteral("/cmd"), Answer::with(200, "").as("text/javascript"));
        return done;
    };
    const auto fail = [&](const char* what) {
        std::fprintf(stderr, "%s\n%s\n", what, run.output().right(4000).constData());
        for (const QString& pid : logLines(log, QStringLiteral("pid")))
            ::kill(pid.toInt(), SIGKILL);
        return 1;
    };
    if (!command(QStringLiteral("0"))) return fail("the driver page does not run");

    const qint64 zepa = run.pid();
    int navigations = 0, vunos = 0, boards = 0, repeatedClicks = 0;
    const Sample start = sample(zepa);
    print("start", 0, 0, 0, start);
    Sample first{};
    QElapsedTimer day;
    day.start();
    for (int tenth = 1; tenth <= 10; ++tenth) {
        // 100 navigations: the walk's pages (and the way back to the driver page).
        const int walked = walkPages(server);
        if (walkSteps > 0) {
            if (!command(QStringLiteral("window.name = '%1'; location.href = 'walkA.html';")
                             .arg(walkSteps - 1)))
                return fail("the walk did not start");
            if (!waitFor([&] { return walkPages(server) >= walked + walkSteps; }, 120000))
                return fail(QStringLiteral("the walk stopped after %1 pages")
                                .arg(walkPages(server) - walked)
                                .toUtf8()
                                .constData());
            navigations += walkSteps;
            if (!command(QStringLiteral("0"))) return fail("the driver page did not come back");
        }
        // 20 VUNO starts from the card, each window ended once it is up.
        for (int i = 0; i < vunoStarts; ++i) {
            const int started = int(logLines(log, QStringLiteral("pid")).size());
            if (!command(QStringLiteral("document.getElementById('card').click();")))
                return fail("the card was not clicked");
            if (!waitFor(
                    [&] {
                        return logLines(log, QStringLiteral("pid")).size() > started &&
                               !screen.windowsNamed(u("しかく.vnx")).isEmpty();
                    },
                    30000))
                return fail("VUNO did not start");
            for (const QString& pid : logLines(log, QStringLiteral("pid")))
                ::kill(pid.toInt(), SIGKILL);
            waitFor([&] { return screen.windowsNamed(u("しかく.vnx")).isEmpty(); }, 10000);
            ++vunos;
        }
        // 10 openings of the drawing board, each left with Escape.
        const QRect place = screen.geometry(window);
        for (int i = 0; i < boardOpenings; ++i) {
            const int before = visibleWindowsOf(screen, zepa);
            // A click that met the wait notice of the last VUNO start is tried once more.
            bool opened = false;
            for (int attempt = 0; attempt < 2 && !opened; ++attempt) {
                screen.click(place.right() - 20, place.bottom() - 25);
                opened = waitFor([&] { return visibleWindowsOf(screen, zepa) > before; }, 5000);
                if (!opened) {
                    ++repeatedClicks;
                    screen.move(place.left() + 300, place.top() + 300);
                }
            }
            if (!opened) return fail("the board did not open");
            screen.xdotool({QStringLiteral("key"), QStringLiteral("Escape")});
            if (!waitFor([&] { return visibleWindowsOf(screen, zepa) <= before; }, 20000))
                return fail("the board did not close");
            ++boards;
            // Away from the button, so that the next click is a click and not a rest on it.
            screen.move(place.left() + 300, place.top() + 300);
        }
        waitFor([] { return false; }, 3000); // the wait notice and freed memory settle
        const Sample now = sample(zepa);
        if (tenth == 1) first = now;
        print(tenth == 10 ? "end" : "step", navigations, vunos, boards, now);
    }
    const Sample end = sample(zepa);
    // Where the open files are, process by process: a growth shows in which.
    for (const qint64 pid : processTree(zepa)) {
        QFile command(QStringLiteral("/proc/%1/cmdline").arg(pid));
        const QByteArray line =
            command.open(QIODevice::ReadOnly) ? command.readAll() : QByteArray();
        const qsizetype type = line.indexOf("--type=");
        std::printf("  pid %lld %-24s fds %4d  PSS %7.1f MiB\n", static_cast<long long>(pid),
                    type < 0 ? "zepa" : line.mid(type, line.indexOf('\0', type) - type).constData(),
                    openFiles(pid), double(pssKiB(pid)) / 1024.0);
    }
    // The target holds for the memory and for the open files alike, of ZEPA and of its helpers.
    const double grew[] = {growth(end.ownKiB, first.ownKiB), growth(end.treeKiB, first.treeKiB),
                           growth(end.fds, first.fds), growth(end.treeFds, first.treeFds)};
    const bool met = std::all_of(std::begin(grew), std::end(grew), [](double g) { return g < 5; });
    std::printf("growth after the first tenth: zepa PSS %+.1f %%, with helpers %+.1f %%, fds %+d "
                "(%+.1f %%), with helpers %+d (%+.1f %%) (target: each under 5 %%: %s); the day "
                "took %.0f s, %d board clicks repeated\n",
                grew[0], grew[1], end.fds - first.fds, grew[2], end.treeFds - first.treeFds,
                grew[3], met ? "met" : "not met", double(day.elapsed()) / 1000.0, repeatedClicks);
    screen.closeWindow(window);
    run.waitForExit(20000);
    for (const QString& pid : logLines(log, QStringLiteral("pid")))
        ::kill(pid.toInt(), SIGKILL);
    return 0;
}
