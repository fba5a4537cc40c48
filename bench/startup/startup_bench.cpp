// Time from process start to the first page's load event: ZEPA on a laid-out folder
// against a bare program that only shows a QWebEngineView loading the same page, measured
// side by side, alternating, on one virtual display. Prints both medians and the median,
// the lowest and the highest of the pairs' ratios.
#include "Harness.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTextStream>
#include <QTimer>
#include <algorithm>
#include <vector>

using namespace zepa::e2e;

namespace {

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Starts the program and returns the milliseconds until the page reported its load event;
// a negative number when it never did.
double timeToLoad(const Xvfb& display, const Layout& layout, HttpServer& server,
                  const QString& program, const QStringList& args, const QString& folder,
                  const QString& beacon) {
    ProgramRun run(display, layout);
    QElapsedTimer clock;
    clock.start();
    run.start(program, folder, args);
    const int before = int(server.requests().count(beacon));
    // The server answers from this thread: wait for its events themselves, not in steps of a
    // poll, so that the time is read within a millisecond of the beacon's arrival.
    QTimer wake;
    wake.start(100);
    bool loaded = false;
    while (!(loaded = server.requests().count(beacon) > before) && clock.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return loaded ? double(clock.nsecsElapsed()) / 1e6 : -1;
}

// Lets the ended program's helper processes go, so that they take no time from the next run.
void settle() {
    QElapsedTimer clock;
    clock.start();
    waitFor([&] { return clock.elapsed() > 700; }, 1000);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    const int rounds = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 31;

    Xvfb display;
    if (!display.ok()) {
        out << "Xvfb did not start\n";
        return 1;
    }
    HttpServer server;
    Layout layout;
    const QString beacon = QStringLiteral("/beacon/loaded");
    const QString body =
        QStringLiteral(
            "<p>ZEPA start-up benchmark</p><script>window.addEventListener('load', function () {"
            " new Image().src = '%1'; });</script>")
            .arg(server.url(beacon));
    layout.vuno(QStringLiteral("P"),
                QString::fromUtf8("<TATE>720</TATE><YOKO>1024</YOKO><OPEN1>index.html</OPEN1>"
                                  "<NAME>作品</NAME>"));
    layout.page(QStringLiteral("P/index.html"), QString(), body);
    const QString zepa = layout.program(QStringLiteral("P/zepa"));
    const QString bare = builtProgram(QStringLiteral("bare_browser"));
    const QString page = layout.host(QStringLiteral("P/index.html"));

    // One unmeasured run of each warms the disk cache and Chromium's shared files.
    timeToLoad(display, layout, server, bare, {page}, layout.host("P"), beacon);
    timeToLoad(display, layout, server, zepa, {}, layout.host("P"), beacon);

    std::vector<double> bareTimes, zepaTimes, ratios;
    for (int i = 0; i < rounds; ++i) {
        const double b =
            timeToLoad(display, layout, server, bare, {page}, layout.host("P"), beacon);
        settle();
        const double z = timeToLoad(display, layout, server, zepa, {}, layout.host("P"), beacon);
        settle();
        if (b < 0 || z < 0) {
            out << "round " << i + 1 << ": a page never loaded (bare " << b << ", zepa " << z
                << ")\n";
            return 1;
        }
        bareTimes.push_back(b);
        zepaTimes.push_back(z);
        ratios.push_back(z / b);
        out << QStringLiteral("round %1: bare %2 ms, zepa %3 ms, ratio %4\n")
                   .arg(i + 1)
                   .arg(b, 0, 'f', 1)
                   .arg(z, 0, 'f', 1)
                   .arg(z / b, 0, 'f', 3);
        out.flush();
    }
    const auto [lowest, highest] = std::minmax_element(ratios.begin(), ratios.end());
    out << QStringLiteral("start to load event, median of %1 alternating pairs: bare "
                          "QWebEngineView %2 ms, ZEPA %3 ms\n")
               .arg(rounds)
               .arg(median(bareTimes), 0, 'f', 1)
               .arg(median(zepaTimes), 0, 'f', 1);
    out << QStringLiteral("ratio ZEPA / bare per pair: median %1, min %2, max %3 (target: median "
                          "at most 1.05)\n")
               .arg(median(ratios), 0, 'f', 3)
               .arg(*lowest, 0, 'f', 3)
               .arg(*highest, 0, 'f', 3);
    return 0;
}
