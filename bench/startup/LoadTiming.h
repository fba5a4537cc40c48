#pragma once

// What the start-up benchmarks share: the median of a set of times, and the time from a
// program's start to its first page's load event, reported by the page to a local server.

#include "Harness.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTextStream>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <vector>

namespace zepa::bench {

inline double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// "median M, min L, max H" of a list of ratios.
inline QString spread(const std::vector<double>& ratios) {
    const auto [lowest, highest] = std::minmax_element(ratios.begin(), ratios.end());
    return QStringLiteral("median %1, min %2, max %3")
        .arg(median(ratios), 0, 'f', 3)
        .arg(*lowest, 0, 'f', 3)
        .arg(*highest, 0, 'f', 3);
}

// Serves events until the page has reported its load at `beacon` more than `before` times;
// the milliseconds since `clock` started, or a negative number when no report came within a
// minute. The server answers from this thread: wait for its events themselves, not in steps
// of a poll, so that the time is read within a millisecond of the beacon's arrival.
inline double waitForLoad(e2e::HttpServer& server, const QString& beacon, int before,
                          const QElapsedTimer& clock) {
    QTimer wake;
    wake.start(100);
    bool loaded = false;
    while (!(loaded = server.requests().count(beacon) > before) && clock.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return loaded ? double(clock.nsecsElapsed()) / 1e6 : -1;
}

// Starts the program and returns the milliseconds until the page reported its load event;
// a negative number when it never did.
inline double timeToLoad(const e2e::Xvfb& display, const e2e::Layout& layout,
                         e2e::HttpServer& server, const QString& program, const QStringList& args,
                         const QString& folder, const QString& beacon) {
    e2e::ProgramRun run(display, layout);
    QElapsedTimer clock;
    clock.start();
    run.start(program, folder, args);
    return waitForLoad(server, beacon, int(server.requests().count(beacon)), clock);
}

// Lets the ended program's helper processes go, so that they take no time from the next run.
inline void settle() {
    QElapsedTimer clock;
    clock.start();
    e2e::waitFor([&] { return clock.elapsed() > 700; }, 1000);
}

// False, with a word on `out`, when the benchmark's virtual display did not start.
inline bool displayStarted(const e2e::Xvfb& display, QTextStream& out) {
    if (display.ok()) return true;
    out << "Xvfb did not start\n";
    return false;
}

// One round of starts compared side by side: each start in turn, timed to its page's load
// event, the ended program let go before the next. The times in the order of the starts; a
// negative one is a page that never loaded.
inline std::vector<double> inTurns(const std::vector<std::function<double()>>& starts) {
    std::vector<double> times;
    for (const auto& start : starts) {
        times.push_back(start());
        settle();
    }
    return times;
}

// Two programs' times, round by round, with each round's ratio second / first.
struct PairedTimes {
    std::vector<double> first, second, ratios;

    // Keeps a round's pair; its line, "round N: <firstName> A ms, <secondName> B ms, ratio R".
    QString add(const QString& firstName, double a, const QString& secondName, double b) {
        first.push_back(a);
        second.push_back(b);
        ratios.push_back(b / a);
        return QStringLiteral("round %1: %2 %3 ms, %4 %5 ms, ratio %6")
            .arg(first.size())
            .arg(firstName)
            .arg(a, 0, 'f', 1)
            .arg(secondName)
            .arg(b, 0, 'f', 1)
            .arg(b / a, 0, 'f', 3);
    }
};

} // namespace zepa::bench
