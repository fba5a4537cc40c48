#pragma once

#include "kernel/MainState.h"
#include "kernel/MainWindowPort.h"
#include "kernel/TextFiles.h"
#include "platform/Platform.h"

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

// The main window's close handler: the goodbye notice and, in classroom mode, the usage
// log. Nothing is written on a read-only medium, before the save folder was composed, or
// over an existing log.
void FormClose(const MainState& state, TextFiles& text, Platform& platform, MainWindowPort& window);
// The close handler's log alone, for a close that has no time or no display for the notice.
// False when a full disk or a quota kept it from being written.
bool writeUsageLog(const MainState& state, TextFiles& text, Platform& platform);

} // namespace zepa
