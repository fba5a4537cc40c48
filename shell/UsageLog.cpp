#include "shell/UsageLog.h"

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

void FormClose(const MainState& state, TextFiles& text, Platform& platform,
               MainWindowPort& window) {
    window.MATE(QStringLiteral("おわります"), QStringLiteral("--- おまちください ---"));
    if (!writeUsageLog(state, text, platform)) window.MATE(kFullDiskLog, QString());
}

bool writeUsageLog(const MainState& state, TextFiles& text, Platform& platform) {
    if (state.DVD) return true;
    // Before the save folder exists there is no run to describe, and a log relative to
    // whatever folder is current would land in a stranger's folder.
    if (state.ZEPAHOZON.isEmpty()) return true;
    const QString log = state.ZEPAHOZON + kUsageLogName;
    if (platform.files.fileExists(log)) return true;
    if (!state.DL) return true;
    return text.BSAVE1(log, usageLogText(state.programFile, state.VUNOEDIR, state.CSVDATA,
                                         platform.desktop.nowText())) ||
           !platform.files.diskFull();
}

} // namespace zepa
