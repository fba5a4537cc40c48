#pragma once

#include "kernel/MainState.h"
#include "kernel/MainWindowPort.h"
#include "kernel/TextFiles.h"
#include "platform/Platform.h"

#include <chrono>
#include <functional>

namespace zepa {

inline const QString kUsageLogName = QStringLiteral("ZEPADATE.csv");
// What the pupil is told when a full disk keeps the log from being written.
inline const QString kFullDiskLog =
    QStringLiteral("保存する場所がいっぱいなので、記録を残せませんでした。");

// The date field (first ten characters) and the time field (up to eight characters from
// the twelfth) of the platform's date-and-time text.
QString dateField(const QString& dateTimeText);
QString timeField(const QString& dateTimeText);

// "開始時刻=," + date + "," + time + CR.
QString usageLogStartLine(const QString& startText);
// The four lines of the log, each ending in CR (BSAVE1 makes them CR LF).
QString usageLogText(const QString& programFile, const QString& vunoFolder,
                     const QString& startLine, const QString& endText);

// How long a close waits for the save folder to take the log. A share whose server stopped
// answering may hold the write far longer; the process must end all the same.
inline constexpr std::chrono::milliseconds kUsageLogWait{30000};

enum class UsageLogEnd {
    Left,     ///< written, or there was nothing to write
    DiskFull, ///< a full disk or a quota kept it out
    NoAnswer, ///< the save folder did not answer in time; the write goes on while the process lives
};

// What a close does besides the notice and the log.
struct CloseSteps {
    std::function<void()> leaveScreen; ///< once the notice is up: the window goes
    std::function<void()> serve;       ///< while the log is waited for: the window system's events
    std::chrono::milliseconds wait = kUsageLogWait;
};

// The main window's close handler: the goodbye notice and, in classroom mode, the usage
// log. Nothing is written on a read-only medium, before the save folder was composed, or
// over an existing log.
UsageLogEnd FormClose(const MainState& state, const TextFiles& text, Platform& platform,
                      MainWindowPort& window, const CloseSteps& steps = {});
// The close handler's log alone, for a close that has no time or no display for the notice.
// Where the files may hang, the write runs on a worker thread and is waited for at most
// `wait`, `serve` being called meanwhile.
UsageLogEnd writeUsageLog(const MainState& state, const TextFiles& text, Platform& platform,
                          std::chrono::milliseconds wait = kUsageLogWait,
                          const std::function<void()>& serve = {});

} // namespace zepa
