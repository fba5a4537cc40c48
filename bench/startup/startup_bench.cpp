// Time from process start to the first page's load event, and to the first picture of the page
// on the screen after it: ZEPA on a laid-out folder against a bare program that only shows a
// QWebEngineView loading the same page, measured side by side, alternating, on one virtual
// display. The page turns its background blue in its load handler; the screen is watched at a
// point that lies in the page area of both windows. Prints both medians and the median, the
// lowest and the highest of the pairs' ratios, for the load and for the picture.
//   bench_startup [pairs] [other-zepa]
// With a second ZEPA program file (another build), it runs in each round too, from a second,
// identical folder, and the ratio of the two builds is printed as well: a change to the start
// is seen against the run-to-run spread, which is as large as the change often is.
#include "Harness.h"
#include "LoadTiming.h"
#include "ScreenPoint.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <vector>

using namespace zepa::e2e;
using zepa::bench::displayStarted;
using zepa::bench::inTurns;
using zepa::bench::median;
using zepa::bench::near;
using zepa::bench::PairedTimes;
using zepa::bench::ScreenPoint;
using zepa::bench::settle;
using zepa::bench::spread;

namespace {

// Neither program may start more slowly than the bare window.
constexpr double kTarget = 1.00;
constexpr std::uint32_t kLoadedColour = 0x2080e0;

struct StartTimes {
    double load = -1;  ///< ms to the load event's report
    double frame = -1; ///< ms to the loaded page's first picture on the screen
};

// Starts the program and waits for both the page's report of its load and the page's colour at
// `point`, whichever comes first; each time in ms since the start, negative when it never came.
StartTimes timeToFrame(const Xvfb& display, const Layout& layout, HttpServer& server,
                       const ScreenPoint& point, const QString& program, const QStringList& args,
                       const QString& folder, const QString& beacon) {
    ProgramRun run(display, layout);
    const qsizetype before = server.requests().count(beacon);
    QElapsedTimer clock;
    clock.start();
    run.start(program, folder, args);
    StartTimes times;
    // The server answers from this thread; the screen is read between its events, at least
    // every millisecond.
    QTimer wake;
    wake.setTimerType(Qt::PreciseTimer);
    wake.start(1);
    while ((times.load < 0 || times.frame < 0) && clock.elapsed() < 60000) {
        const double now = double(clock.nsecsElapsed()) / 1e6;
        if (times.load < 0 && server.requests().count(beacon) > before) times.load = now;
        if (times.frame < 0) {
            const auto colour = point.colour();
            if (colour && near(*colour, kLoadedColour)) times.frame = now;
        }
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return times;
}

QString loadAverage() {
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly)) return QStringLiteral("unknown");
    return QString::fromLatin1(file.readAll()).section(u' ', 0, 2);
}

QString verdict(const std::vector<double>& ratios) {
    return median(ratios) <= kTarget ? QStringLiteral("met") : QStringLiteral("not met");
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    const int rounds = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 31;

    Xvfb display;
    if (!displayStarted(display, out)) return 1;
    // In the page area of the bare window, wherever the display puts it, and of ZEPA's, which
    // stands at the top-left corner.
    const ScreenPoint point(display.display(), 500, 400);
    if (!point.ok()) {
        out << "The screen of " << display.display() << " cannot be read\n";
        return 1;
    }
    HttpServer server;
    Layout layout;
    const QString beacon = QStringLiteral("/beacon/loaded");
    const QString body =
        QStringLiteral("<p>ZEPA start-up benchmark</p><script>window.addEventListener('load', "
                       "function () { document.body.style.background = '#%1';"
                       " new Image().src = '%2'; });</script>")
            .arg(kLoadedColour, 6, 16, QLatin1Char('0'))
            .arg(server.url(beacon));
    const QString settings =
        QString::fromUtf8("<TATE>720</TATE><YOKO>1024</YOKO><OPEN1>index.html</OPEN1>"
                          "<NAME>作品</NAME>");
    layout.vuno(QStringLiteral("P"), settings);
    layout.page(QStringLiteral("P/index.html"), QString(), body);
    const QString zepa = layout.program(QStringLiteral("P/zepa"));
    const QString bare = builtProgram(QStringLiteral("bare_browser"));
    const QString page = layout.host(QStringLiteral("P/index.html"));
    const QString otherBuild = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    QString other;
    if (!otherBuild.isEmpty()) {
        if (!QFileInfo(otherBuild).isFile()) {
            out << "No program file " << otherBuild << "\n";
            return 1;
        }
        layout.vuno(QStringLiteral("Q"), settings);
        layout.page(QStringLiteral("Q/index.html"), QString(), body);
        other = layout.program(QStringLiteral("Q/zepa"), otherBuild);
    }
    out << "load average at the start: " << loadAverage() << "\n";

    // Each program runs from its own folder: the bare window and this build from P, the other
    // build from Q.
    const auto timeOf = [&](const QString& program) {
        if (program == bare)
            return timeToFrame(display, layout, server, point, bare, {page}, layout.host("P"),
                               beacon);
        return timeToFrame(display, layout, server, point, program, {},
                           layout.host(program == other ? "Q" : "P"), beacon);
    };
    // One unmeasured run of each warms the disk cache and Chromium's shared files.
    for (const QString& program : {bare, zepa, other}) {
        if (program.isEmpty()) continue;
        timeOf(program);
        settle();
    }

    PairedTimes loads, frames;
    std::vector<double> otherLoads, otherRatios, otherFrames, otherFrameRatios;
    for (int i = 0; i < rounds; ++i) {
        std::vector<StartTimes> starts;
        std::vector<std::function<double()>> turns{
            [&] { return starts.emplace_back(timeOf(bare)).load; },
            [&] { return starts.emplace_back(timeOf(zepa)).load; }};
        if (!other.isEmpty())
            turns.emplace_back([&] { return starts.emplace_back(timeOf(other)).load; });
        inTurns(turns);
        const bool missing = std::any_of(starts.begin(), starts.end(), [](const StartTimes& t) {
            return t.load < 0 || t.frame < 0;
        });
        if (missing) {
            out << "round " << i + 1 << ": a page never loaded or never showed (bare "
                << starts[0].load << "/" << starts[0].frame << ", zepa " << starts[1].load << "/"
                << starts[1].frame << ")\n";
            return 1;
        }
        out << loads.add(QStringLiteral("load: bare"), starts[0].load, QStringLiteral("zepa"),
                         starts[1].load);
        frames.add(QStringLiteral("bare"), starts[0].frame, QStringLiteral("zepa"),
                   starts[1].frame);
        out << QStringLiteral("; picture: bare %1 ms, zepa %2 ms, ratio %3")
                   .arg(starts[0].frame, 0, 'f', 1)
                   .arg(starts[1].frame, 0, 'f', 1)
                   .arg(frames.ratios.back(), 0, 'f', 3);
        if (!other.isEmpty()) {
            otherLoads.push_back(starts[2].load);
            otherRatios.push_back(starts[2].load / starts[1].load);
            otherFrames.push_back(starts[2].frame);
            otherFrameRatios.push_back(starts[2].frame / starts[1].frame);
            out << QStringLiteral("; other build load %1 ms, picture %2 ms")
                       .arg(starts[2].load, 0, 'f', 1)
                       .arg(starts[2].frame, 0, 'f', 1);
        }
        out << "\n";
        out.flush();
    }
    out << "load average at the end: " << loadAverage() << "\n";
    out << QStringLiteral("median of %1 alternating pairs: to the load event bare QWebEngineView "
                          "%2 ms, ZEPA %3 ms; to the first picture after it bare %4 ms, ZEPA "
                          "%5 ms\n")
               .arg(rounds)
               .arg(median(loads.first), 0, 'f', 1)
               .arg(median(loads.second), 0, 'f', 1)
               .arg(median(frames.first), 0, 'f', 1)
               .arg(median(frames.second), 0, 'f', 1);
    out << QStringLiteral("ratio ZEPA / bare to the load event, per pair: %1 (target: median at "
                          "most %2: %3)\n")
               .arg(spread(loads.ratios))
               .arg(kTarget, 0, 'f', 2)
               .arg(verdict(loads.ratios));
    out << QStringLiteral("ratio ZEPA / bare to the first picture after it, per pair: %1 (target: "
                          "median at most %2: %3)\n")
               .arg(spread(frames.ratios))
               .arg(kTarget, 0, 'f', 2)
               .arg(verdict(frames.ratios));
    if (!other.isEmpty()) {
        out << QStringLiteral("other build %1: median %2 ms to the load event, %3 ms to the "
                              "picture; other / this build per round: %4 to the load event, %5 "
                              "to the picture\n")
                   .arg(otherBuild)
                   .arg(median(otherLoads), 0, 'f', 1)
                   .arg(median(otherFrames), 0, 'f', 1)
                   .arg(spread(otherRatios))
                   .arg(spread(otherFrameRatios));
    }
    return 0;
}
