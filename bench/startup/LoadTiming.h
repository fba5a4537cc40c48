#pragma once

// What the start-up benchmarks share: the median of a set of times, and the time from a
// program's start to its first page's load event, reported by the page to a local server.

#include "Harness.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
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

} // namespace zepa::bench
