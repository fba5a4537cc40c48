#include "shell/UsageLog.h"

#include <condition_variable>
#include <mutex>
#include <thread>

namespace zepa {

QString dateField(const QString& dateTimeText) {
    return dateTimeText.left(10);
}

QString timeField(const QString& dateTimeText) {
    return dateTimeText.mid(11, 8);
}

QString usageLogStartLine(const QString& startText) {
    return QStringLiteral("開始時刻=,") + dateField(startText) + QLatin1Char(',') +
           timeField(startText) + QLatin1Char('\r');
}

QString usageLogText(const QString& programFile, const QString& vunoFolder,
                     const QString& startLine, const QString& endText) {
    return QStringLiteral("ZEPA=,") + programFile + QLatin1Char('\r') +
           QStringLiteral("VUNOフォルダ=,") + vunoFolder + QStringLiteral("\\\r") + startLine +
           QStringLiteral("終了時刻=,") + dateField(endText) + QLatin1Char(',') +
           timeField(endText) + QLatin1Char('\r');
}

UsageLogEnd FormClose(const MainState& state, const TextFiles& text, Platform& platform,
                      MainWindowPort& window, const CloseSteps& steps) {
    window.MATE(QStringLiteral("おわります"), QStringLiteral("--- おまちください ---"));
    if (steps.leaveScreen) steps.leaveScreen();
    const UsageLogEnd end = writeUsageLog(state, text, platform, steps.wait, steps.serve);
    if (end == UsageLogEnd::DiskFull) window.MATE(kFullDiskLog, QString());
    return end;
}

namespace {

// Step 3 and the write: false when a full disk or a quota kept the log out.
bool storeUsageLog(Files& files, const QString& log, const QByteArray& bytes) {
    if (files.fileExists(log)) return true;
    return files.writeAll(log, bytes) || !files.diskFull();
}

struct LogAnswer {
    std::mutex mutex;
    std::condition_variable answered;
    bool done = false;
    bool stored = true;
};

} // namespace

UsageLogEnd writeUsageLog(const MainState& state, const TextFiles& text, Platform& platform,
                          std::chrono::milliseconds wait, const std::function<void()>& serve) {
    if (state.DVD) return UsageLogEnd::Left;
    // Before the save folder exists there is no run to describe, and a log relative to
    // whatever folder is current would land in a stranger's folder.
    if (state.ZEPAHOZON.isEmpty()) return UsageLogEnd::Left;
    if (!state.DL) return UsageLogEnd::Left;
    const QString log = state.ZEPAHOZON + kUsageLogName;
    // The end is the moment of the close, however long the folder then takes.
    const QByteArray bytes = text.linesInAnsi(
        usageLogText(state.programFile, state.VUNOEDIR, state.CSVDATA, platform.desktop.nowText()));
    std::unique_ptr<Files> worker = platform.files.forWorkerThread();
    if (!worker)
        return storeUsageLog(platform.files, log, bytes) ? UsageLogEnd::Left
                                                         : UsageLogEnd::DiskFull;

    // Detached: a write hung in the mount must not hold the process past the wait; if the
    // folder answers later while the process still runs, the log is written then.
    const auto answer = std::make_shared<LogAnswer>();
    std::thread([files = std::move(worker), log, bytes, answer] {
        const bool stored = storeUsageLog(*files, log, bytes);
        const std::lock_guard lock(answer->mutex);
        answer->done = true;
        answer->stored = stored;
        answer->answered.notify_all();
    }).detach();
    const auto deadline = std::chrono::steady_clock::now() + wait;
    std::unique_lock lock(answer->mutex);
    while (!answer->done) {
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline) return UsageLogEnd::NoAnswer;
        if (serve) {
            lock.unlock();
            serve();
            lock.lock();
        }
        answer->answered.wait_until(lock, std::min(deadline, now + std::chrono::milliseconds(20)),
                                    [&] { return answer->done; });
    }
    return answer->stored ? UsageLogEnd::Left : UsageLogEnd::DiskFull;
}

} // namespace zepa
