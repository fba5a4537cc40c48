// Time from process start to the first page's load event: ZEPA on a laid-out folder
// against a bare program that only shows a QWebEngineView loading the same page, measured
// side by side, alternating, on one virtual display. Prints both medians and the median,
// the lowest and the highest of the pairs' ratios.
//   bench_startup [pairs] [other-zepa]
// With a second ZEPA program file (another build), it runs in each round too, from a second,
// identical folder, and the ratio of the two builds is printed as well: a change to the start
// is seen against the run-to-run spread, which is as large as the change often is.
#include "Harness.h"
#include "LoadTiming.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTextStream>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <vector>

using namespace zepa::e2e;
using zepa::bench::displayStarted;
using zepa::bench::inTurns;
using zepa::bench::median;
using zepa::bench::PairedTimes;
using zepa::bench::spread;
using zepa::bench::timeToLoad;

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    const int rounds = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 31;

    Xvfb display;
    if (!displayStarted(display, out)) return 1;
    HttpServer server;
    Layout layout;
    const QString beacon = QStringLiteral("/beacon/loaded");
    const QString body =
        QStringLiteral(
            "<p>ZEPA start-up benchmark</p><script>window.addEventListener('load', function () {"
            " new Image().src = '%1'; });</script>")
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

    // Each program runs from its own folder: the bare window and this build from P, the other
    // build from Q.
    const auto timeOf = [&](const QString& program) {
        if (program == bare)
            return timeToLoad(display, layout, server, bare, {page}, layout.host("P"), beacon);
        return timeToLoad(display, layout, server, program, {},
                          layout.host(program == other ? "Q" : "P"), beacon);
    };
    // One unmeasured run of each warms the disk cache and Chromium's shared files.
    timeOf(bare);
    timeOf(zepa);
    if (!other.isEmpty()) timeOf(other);

    PairedTimes pairs;
    std::vector<double> otherTimes, otherRatios;
    for (int i = 0; i < rounds; ++i) {
        std::vector<std::function<double()>> starts{[&] { return timeOf(bare); },
                                                    [&] { return timeOf(zepa); }};
        if (!other.isEmpty()) starts.emplace_back([&] { return timeOf(other); });
        const std::vector<double> times = inTurns(starts);
        const double b = times[0], z = times[1], o = other.isEmpty() ? 0 : times[2];
        if (b < 0 || z < 0 || o < 0) {
            out << "round " << i + 1 << ": a page never loaded (bare " << b << ", zepa " << z
                << ", other " << o << ")\n";
            return 1;
        }
        out << pairs.add(QStringLiteral("bare"), b, QStringLiteral("zepa"), z);
        if (!other.isEmpty()) {
            otherTimes.push_back(o);
            otherRatios.push_back(o / z);
            out << QStringLiteral(", other build %1 ms").arg(o, 0, 'f', 1);
        }
        out << "\n";
        out.flush();
    }
    out << QStringLiteral("start to load event, median of %1 alternating pairs: bare "
                          "QWebEngineView %2 ms, ZEPA %3 ms\n")
               .arg(rounds)
               .arg(median(pairs.first), 0, 'f', 1)
               .arg(median(pairs.second), 0, 'f', 1);
    out << QStringLiteral("ratio ZEPA / bare per pair: %1 (target: median at most 1.05)\n")
               .arg(spread(pairs.ratios));
    if (!other.isEmpty()) {
        out << QStringLiteral("other build %1: median %2 ms; other / this build per round: %3\n")
                   .arg(otherBuild)
                   .arg(median(otherTimes), 0, 'f', 1)
                   .arg(spread(otherRatios));
    }
    return 0;
}
