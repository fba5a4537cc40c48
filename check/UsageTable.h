#pragma once

#include "platform/AnsiCodec.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace zepa {

// One folder below the save base, as the walk over it found it.
struct PupilFolder {
    QStringList levels; ///< the folder names from the save base down, "１年", "１組", "あおい"
    std::optional<QByteArray> log; ///< the bytes of its ZEPADATE.csv; none when it has none
};

// One pupil's line of the usage table.
struct UsageRow {
    enum class Log { Read, Missing, Unreadable };
    QString grade, klass, name; ///< the chooser's levels, the last three folder levels
    Log log = Log::Missing;
    QString program;            ///< the program file's name, without its folder
    QString start, end;         ///< date and time as the log holds them
    std::optional<int> minutes; ///< whole minutes from start to end, when both read
};

struct UsageTable {
    QString folder; ///< the save base, as the teacher gave it
    std::vector<UsageRow> rows;
    int withoutLog() const;
};

// The log as the close writes it into a save folder (ANSI code page unless it carries a byte-order
// mark; "ZEPA=,", "開始時刻=,", "終了時刻=," lines).
UsageRow usageRow(const QStringList& levels, const std::optional<QByteArray>& log,
                  const AnsiCodec& ansi);

// The pupils' folders among those found: the ones at the depth where the logs lie (the
// depth most logs share; with no log at all, the deepest, at most three levels). A pupil's
// own sub-folders lie deeper and are no pupils.
UsageTable usageTable(const QString& folder, const std::vector<PupilFolder>& found,
                      const AnsiCodec& ansi);

// For the terminal: aligned columns, what the folders hold shown with its control characters
// visible.
QString usageText(const UsageTable& table);
// For a spreadsheet: UTF-8 with its byte-order mark, CR LF, a header line; a cell that begins
// with "=", "+", "-", "@" (or a tab or CR) is written as text so that no formula runs.
QByteArray usageCsv(const UsageTable& table);
// The same table as one self-contained page, in the check report's style.
QString usageHtml(const UsageTable& table);
// What marks a file as an earlier table of this command, for writing over it.
bool isUsageOutput(const QByteArray& head);

} // namespace zepa
