#pragma once

#include "platform/Processes.h"

#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

namespace zepa::testing {

// Processes that follow a script: what each start returns, what the ready wait answers and
// which windows each enumeration lists. Records every call.
class ScriptedProcesses : public Processes {
public:
    qint64 start(const QString& program, const QString& argument, const QString& folder) override {
        starts << program + QLatin1Char('|') + argument + QLatin1Char('|') + folder;
        if (startPids.empty()) return 0;
        const qint64 pid = startPids.front();
        if (startPids.size() > 1) startPids.erase(startPids.begin());
        return pid;
    }
    ReadyState waitReady(qint64, int ms) override {
        readyWaits.push_back(ms);
        if (onWait) onWait(int(readyWaits.size()));
        if (readyAnswers.empty()) return ReadyState::Ready;
        const ReadyState answer = readyAnswers.front();
        readyAnswers.erase(readyAnswers.begin());
        return answer;
    }
    bool running(qint64) const override {
        return !endedAtStart && (endsAfter == 0 || enumerations < endsAfter);
    }
    std::vector<qint64> programProcesses(qint64 pid) const override {
        std::vector<qint64> ids;
        if (running(pid)) ids.push_back(pid);
        if (running(pid) || childrenOutlive)
            ids.insert(ids.end(), children.begin(), children.end());
        return ids;
    }
    std::optional<int> exitStatus(qint64 pid) const override {
        return running(pid) ? std::nullopt : exitCode;
    }
    bool seesEveryWindow() const override { return seesAll; }
    bool terminate(qint64 pid) override {
        terminated.push_back(pid);
        return true;
    }
    bool canPlaceWindows() const override { return true; }
    std::vector<TopLevelWindow> topLevelWindows() const override {
        ++enumerations;
        return windowsAt ? windowsAt(enumerations) : std::vector<TopLevelWindow>{};
    }
    bool placeWindow(std::uint32_t window, const QRect& rect) override {
        placed.push_back({window, rect});
        return true;
    }
    bool bringToFront(std::uint32_t window) override {
        fronts.push_back(window);
        return true;
    }

    std::vector<qint64> startPids{4242};
    // The process ends with the n-th enumeration; 0: it keeps running.
    int endsAfter = 0;
    // The process has ended before the first enumeration.
    bool endedAtStart = false;
    // Processes the started one started; they end with it unless they outlive it.
    std::vector<qint64> children;
    bool childrenOutlive = false;
    // The status the process ends with; empty: a signal ended it.
    std::optional<int> exitCode = 1;
    // False: a Wayland desktop.
    bool seesAll = true;
    std::vector<ReadyState> readyAnswers;
    std::function<void(int wait)> onWait;
    // The windows listed by the n-th enumeration (from 1).
    std::function<std::vector<TopLevelWindow>(int n)> windowsAt;

    QStringList starts;
    std::vector<int> readyWaits;
    std::vector<qint64> terminated;
    mutable int enumerations = 0;
    struct Placement {
        std::uint32_t window;
        QRect rect;
    };
    std::vector<Placement> placed;
    std::vector<std::uint32_t> fronts;
};

} // namespace zepa::testing
