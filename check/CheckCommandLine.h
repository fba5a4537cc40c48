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

} // namespace zepa
