// A school day in one session of the real program under a virtual display: 1,000 navigations
// between local pages, 200 starts of VUNO from a card and 100 openings of the drawing board.
// Prints ZEPA's proportional set size (its own and with the browser's helper processes) and
// its open file descriptors at the start, after every tenth of the day and at the end; the
// target is a growth under 5 % after the first tenth. Three numbers on the command line change
// what one tenth holds (navigations, VUNO starts, board openings; 100 20 10 by default), to
// tell which of them makes the memory grow; a fourth makes the day longer than ten tenths, to
// tell a cache that fills up once from a leak.

#include "Harness.h"
#include "LauncherDesktop.h"
#include "OwnProcess.h"
#include "fakes/ScriptedHttpServer.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <unistd.h>
#include <vector>

using namespace zepa::e2e;
using zepa::testing::ScriptedHttpServer;
using Answer = ScriptedHttpServer::Answer;

namespace {

QString u(const char* text) {
    return QString::fromUtf8(text);
}

// The driver page asks the server for its next command every 50 ms; the walk pages hand the
// browser on to each other by themselves, counting down in the window's name. The asking is a
// fetch, not a script element: the page's process keeps every script it loaded, a 2 MiB
// shared-memory block each, for as long as the page stands, and the bench would measure its
// own polling.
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
               "  fetch('%1/cmd?t=' + Date.now(), {cache: 'no-store'})\n"
               "    .then(function (r) { return r.text(); })\n"
               "    .then(function (code) { eval(code); }, function () {})\n"
               "    .then(function () { setTimeout(poll, 50); });\n"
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

struct Memory {
    qint64 pss = 0;
    // The heap's and the engine's anonymous share: what a leak makes grow. The file share of PSS
    // falls and rises with the other programs that map the same libraries (another ZEPA on the
    // machine halves it), which says nothing about this one.
    qint64 anon = 0;
};

Memory memoryOf(qint64 pid) {
    QFile rollup(QStringLiteral("/proc/%1/smaps_rollup").arg(pid));
    Memory m;
    if (!rollup.open(QIODevice::ReadOnly)) return m;
    const auto field = [](const QByteArray& line, const char* name) {
        return line.mid(qsizetype(qstrlen(name))).trimmed().split(' ').value(0).toLongLong();
    };
    for (const QByteArray& line : rollup.readAll().split('\n')) {
        if (line.startsWith("Pss:")) m.pss = field(line, "Pss:");
        if (line.startsWith("Pss_Anon:")) m.anon = field(line, "Pss_Anon:");
    }
    return m;
}

// What an open file is, from its link in /proc: the kinds that leak differ in where they
// come from (shared memory for pictures, sockets and pipes for the engine's channels).
QByteArray fdKind(const QString& link) {
    if (link.startsWith(QLatin1String("socket:"))) return "socket";
    if (link.startsWith(QLatin1String("pipe:"))) return "pipe";
    if (link.startsWith(QLatin1String("/memfd:"))) return "memfd";
    if (link.startsWith(QLatin1String("/dmabuf")) || link.contains(QLatin1String("dmabuf")))
        return "dmabuf";
    if (link.startsWith(QLatin1String("/dev/shm/"))) return "shm";
    if (link.startsWith(QLatin1String("anon_inode:")))
        return link.mid(11).remove(u'[').remove(u']').toUtf8();
    if (link.startsWith(QLatin1String("/dev/"))) return "device";
    return "file";
}

using Kinds = QMap<QByteArray, int>;

QString linkOf(const QString& path) {
    char target[4096];
    const ssize_t length = ::readlink(QFile::encodeName(path).constData(), target, sizeof target);
    return length > 0 ? QString::fromUtf8(target, length) : QString();
}

Kinds openFiles(qint64 pid) {
    Kinds kinds;
    const QString folder = QStringLiteral("/proc/%1/fd").arg(pid);
    for (const QString& fd :
         QDir(folder).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System))
        ++kinds[fdKind(linkOf(folder + u'/' + fd))];
    return kinds;
}

int total(const Kinds& kinds) {
    int sum = 0;
    for (const int count : kinds)
        sum += count;
    return sum;
}

qint64 parentOf(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) return 0;
    // The parent is the second field after the command's closing parenthesis.
    const QByteArray text = stat.readAll();
    return text.mid(text.lastIndexOf(')') + 2).split(' ').value(1).toLongLong();
}

// The role of one process of the tree: ZEPA itself or the engine's --type=… helper. The pages'
// processes are forked by a zygote and keep its command line.
QByteArray roleOf(qint64 pid, qint64 zepa) {
    if (pid == zepa) return "zepa";
    QFile command(QStringLiteral("/proc/%1/cmdline").arg(pid));
    const QByteArray line = command.open(QIODevice::ReadOnly) ? command.readAll() : QByteArray();
    const qsizetype type = line.indexOf("--type=");
    if (type < 0) return "other";
    const QByteArray role = line.mid(type + 7, line.indexOf('\0', type) - type - 7);
    if (role == "zygote" && parentOf(pid) != zepa) return "renderer";
    return role;
}

// One role's share of the tree: several renderers are summed, as the day's memory is theirs.
struct Part {
    Memory memory;
    Kinds fds;
    int processes = 0;

    void add(const Part& other) {
        memory.pss += other.memory.pss;
        memory.anon += other.memory.anon;
        for (auto it = other.fds.begin(); it != other.fds.end(); ++it)
            fds[it.key()] += it.value();
        processes += other.processes;
    }
};

using Sample = QMap<QByteArray, Part>;

Sample sample(qint64 zepa) {
    Sample s;
    for (const qint64 pid : processTree(zepa))
        s[roleOf(pid, zepa)].add(Part{memoryOf(pid), openFiles(pid), 1});
    Part all;
    for (const Part& part : std::as_const(s))
        all.add(part);
    s["all"] = all;
    return s;
}

QByteArray kindsText(const Kinds& kinds) {
    QByteArrayList parts;
    for (auto it = kinds.begin(); it != kinds.end(); ++it)
        parts << it.key() + ' ' + QByteArray::number(it.value());
    return parts.join(", ");
}

void print(const char* when, int navigations, int vunos, int boards, const Sample& s) {
    std::printf("%-6s nav %4d  vuno %3d  board %3d\n", when, navigations, vunos, boards);
    for (auto it = s.begin(); it != s.end(); ++it)
        std::printf("    %-9s x%d  PSS %7.1f MiB  anon %7.1f MiB  fds %4d  (%s)\n",
                    it.key().constData(), it->processes, double(it->memory.pss) / 1024.0,
                    double(it->memory.anon) / 1024.0, total(it->fds),
                    kindsText(it->fds).constData());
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
    const int tenths = argc > 4 ? QByteArray(argv[4]).toInt() : 10;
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
    server.answer(QStringLiteral("/cmd"),
                  Answer::with(200, "").as("text/javascript").forAnyOrigin());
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
                .as("text/javascript")
                .forAnyOrigin());
        const QString ran = QStringLiteral("/ran?id=%1").arg(id);
        const bool done = waitFor([&] { return server.requestCount(ran) > 0; }, 30000);
        server.answer(QStringLiteral("/cmd"),
                      Answer::with(200, "").as("text/javascript").forAnyOrigin());
        return done;
    };
    const auto fail = [&](const char* what) {
        std::fprintf(stderr, "%s\n%s\n", what, run.output().right(4000).constData());
        for (const QString& pid : logLines(log, QStringLiteral("pid")))
            signalOwn(pid.toLongLong(), SIGKILL, log);
        return 1;
    };
    if (!command(QStringLiteral("0"))) return fail("the driver page does not run");

    const qint64 zepa = run.pid();
    const int idleWindows = visibleWindowsOf(screen, zepa);
    int navigations = 0, vunos = 0, boards = 0, repeatedClicks = 0;
    const Sample start = sample(zepa);
    print("start", 0, 0, 0, start);
    Sample first{};
    std::vector<Sample> tenthSamples;
    QElapsedTimer day;
    day.start();
    for (int tenth = 1; tenth <= tenths; ++tenth) {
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
                signalOwn(pid.toLongLong(), SIGKILL, log);
            waitFor([&] { return screen.windowsNamed(u("しかく.vnx")).isEmpty(); }, 10000);
            ++vunos;
        }
        // 10 openings of the drawing board, each left with Escape.
        const QRect place = screen.geometry(window);
        for (int i = 0; i < boardOpenings; ++i) {
            // The last VUNO start's wait notice closes by itself: a board opened while it
            // closes would leave the count of shown windows as it was.
            waitFor([&] { return visibleWindowsOf(screen, zepa) <= idleWindows; }, 5000);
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
        tenthSamples.push_back(now);
        print(tenth == tenths ? "end" : "step", navigations, vunos, boards, now);
    }
    const Sample end = sample(zepa);
    // Each process against the first tenth, both memory and open files: a leak shows in which
    // it lies and, from the kinds printed above, of what it is made.
    std::printf("growth after the first tenth, by process (the target is for all of them):\n");
    for (auto it = end.begin(); it != end.end(); ++it) {
        const Part before = first.value(it.key());
        std::printf("    %-9s PSS %+6.1f %%  anon %+6.1f %%  fds %+6.1f %% (%+d)\n",
                    it.key().constData(), growth(it->memory.pss, before.memory.pss),
                    growth(it->memory.anon, before.memory.anon),
                    growth(total(it->fds), total(before.fds)), total(it->fds) - total(before.fds));
    }
    const Part all = end.value("all"), atFirst = first.value("all");
    const double pss = growth(all.memory.pss, atFirst.memory.pss);
    const double anon = growth(all.memory.anon, atFirst.memory.anon);
    const double fds = growth(total(all.fds), total(atFirst.fds));
    // From the second tenth on, where the engine's caches have filled: a leak keeps climbing,
    // a cache stays within its span.
    qint64 low = 0, high = 0;
    for (std::size_t i = 1; i < tenthSamples.size(); ++i) {
        const qint64 kib = tenthSamples[i].value("all").memory.anon;
        low = low ? std::min(low, kib) : kib;
        high = std::max(high, kib);
    }
    std::printf("ZEPA with its helpers, growth after the first tenth: PSS %+.1f %%, fds %+.1f %% "
                "(target: both under 5 %%): %s\n",
                pss, fds, pss < 5.0 && fds < 5.0 ? "met" : "not met");
    std::printf("  anonymous memory %+.1f %%, fds %+.1f %%: %s; anonymous memory from the second "
                "tenth on between %.1f and %.1f MiB\n",
                anon, fds, anon < 5.0 && fds < 5.0 ? "met" : "not met", double(low) / 1024.0,
                double(high) / 1024.0);
    std::printf("the day took %.0f s, %d board clicks repeated\n", double(day.elapsed()) / 1000.0,
                repeatedClicks);
    screen.closeWindow(window);
    run.waitForExit(20000);
    for (const QString& pid : logLines(log, QStringLiteral("pid")))
        signalOwn(pid.toLongLong(), SIGKILL, log);
    return 0;
}
