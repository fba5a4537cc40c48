#pragma once

#include <QString>
#include <QStringList>

namespace zepa {

// The check's words on the command line:
//   zepa --check [FOLDER] [--classroom] [--html FILE] [--json]
struct CheckArguments {
    bool check = false;     ///< "--check" was given
    QString folder;         ///< empty: the program's own folder
    bool classroom = false; ///< as the program file "_zepa" would start
    QString htmlFile;       ///< where to write the report as a page; empty: nowhere
    bool json = false;      ///< the report for scripts instead of the text
    QString error;          ///< a usage error, for the terminal; the exit status is then 2
};
CheckArguments parseCheckArguments(const QStringList& arguments);

inline constexpr char kCheckUsage[] =
    "usage: zepa --check [FOLDER] [--classroom] [--html FILE] [--json]";

// A copy of the program whose file name holds "check" ("zepa-check", "_zepa-check") checks
// the material in its own folder instead of starting.
bool isCheckProgramName(const QString& fileName);
// The program file name that copy stands for: "-check" (or "_check", ".check", "check") and
// an extension taken out, so that "_zepa-check" checks as "_zepa" would start.
QString programNameForCheck(const QString& fileName);

// The usage table's words on the command line:
//   zepa --usage [FOLDER] [--csv FILE] [--html FILE]
struct UsageArguments {
    bool usage = false; ///< "--usage" was given
    QString folder;     ///< the save base; empty: the one the program in its folder would use
    QString csvFile;    ///< where to write the table for a spreadsheet; empty: nowhere
    QString htmlFile;   ///< where to write it as a page; empty: nowhere
    QString error;      ///< a usage error, for the terminal; the exit status is then 2
};
UsageArguments parseUsageArguments(const QStringList& arguments);

inline constexpr char kUsageUsage[] = "usage: zepa --usage [FOLDER] [--csv FILE] [--html FILE]";

// A copy of the program whose file name holds "usage" shows the usage table of the save
// folder the program beside it would use.
bool isUsageProgramName(const QString& fileName);
// The program file name that copy stands for, as programNameForCheck does for "check".
QString programNameForUsage(const QString& fileName);

} // namespace zepa
