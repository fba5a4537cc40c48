/*
 * Reads the command lines of the check and usage modes and maps the file names of renamed program
 * copies back to the names they stand for. Both parsers look for their mode word first, then walk
 * the list through the shared helpers fileOption() and takeFolder(), and stop at the first error.
 */
#include "check/CheckCommandLine.h"

#include <QRegularExpression>

namespace zepa {

namespace {

// "--html FILE" or "--html=FILE" at `i`: true when `word` is that option, with `file` set or
// `error` saying what is missing. `i` moves past a separate file name.
bool fileOption(const QStringList& arguments, qsizetype& i, const QString& option, QString& file,
                QString& error) {
    // A following word that starts with "--" counts as the next option, so "--html --json" is an
    // error. A file name of that kind can be given with the "=" form.
    const QString& word = arguments.at(i);
    if (word == option) {
        if (i + 1 == arguments.size() || arguments.at(i + 1).startsWith(QLatin1String("--")))
            error = QStringLiteral("%1 needs a file name").arg(option);
        else
            file = arguments.at(++i);
        return true;
    }
    if (!word.startsWith(option + QLatin1Char('='))) return false;
    // For "--html=a.html" the option has 6 characters, so the name starts at 7; "--html=" leaves
    // it empty and is an error.
    file = word.mid(option.size() + 1);
    if (file.isEmpty()) error = QStringLiteral("%1 needs a file name").arg(option);
    return true;
}

// A word that is no option of the command: the one folder. False, with `error` set, for an
// unknown option or a second folder.
bool takeFolder(const QString& word, QString& folder, QString& error) {
    // A lone "-" passes as a folder name. The result is read from `error`, so it must be empty on
    // entry; the parsers ensure this by returning at the first error.
    if (word.startsWith(u'-') && word.size() > 1)
        error = QStringLiteral("unknown option %1").arg(word);
    else if (!folder.isEmpty())
        error = QStringLiteral("one folder only: %1").arg(word);
    else
        folder = word;
    return error.isEmpty();
}

// `word` goes into the pattern unescaped and must be plain letters. The classroom underscore is
// set aside first, because the pattern would take it for a separator: "_check" becomes "check",
// then nothing, then "zepa", and returns as "_zepa". "check.exe" leaves ".exe" and becomes
// "zepa.exe".
QString programNameWithout(const QString& fileName, const QString& word) {
    const QRegularExpression pattern(QStringLiteral("[-_. ]?") + word,
                                     QRegularExpression::CaseInsensitiveOption);
    const bool classroom = fileName.startsWith(u'_');
    QString name = classroom ? fileName.mid(1) : fileName;
    name.remove(pattern);
    if (name.isEmpty() || name.startsWith(u'.')) name.prepend(QStringLiteral("zepa"));
    return classroom ? QLatin1Char('_') + name : name;
}

} // namespace

// `arguments` must not include the program's own path, which would be taken for the folder.
// Without "--check" the other words are not examined.
CheckArguments parseCheckArguments(const QStringList& arguments) {
    CheckArguments parsed;
    parsed.check = arguments.contains(QStringLiteral("--check"));
    if (!parsed.check) return parsed;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& word = arguments.at(i);
        if (word == u"--check") continue;
        if (word == u"--classroom") {
            parsed.classroom = true;
        } else if (word == u"--json") {
            parsed.json = true;
        } else if (fileOption(arguments, i, QStringLiteral("--html"), parsed.htmlFile,
                              parsed.error)) {
            // fileOption() also returns true for its own option with the name missing, so the
            // error is tested here.
            if (!parsed.error.isEmpty()) return parsed;
        } else if (!takeFolder(word, parsed.folder, parsed.error)) {
            return parsed;
        }
    }
    return parsed;
}

bool isCheckProgramName(const QString& fileName) {
    return fileName.contains(QLatin1String("check"), Qt::CaseInsensitive);
}

QString programNameForCheck(const QString& fileName) {
    return programNameWithout(fileName, QStringLiteral("check"));
}

UsageArguments parseUsageArguments(const QStringList& arguments) {
    UsageArguments parsed;
    parsed.usage = arguments.contains(QStringLiteral("--usage"));
    if (!parsed.usage) return parsed;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& word = arguments.at(i);
        if (word == u"--usage") continue;
        // Once "--csv" matches, the second call is skipped; `i` may already stand on the file
        // name, which must not be read as an option.
        if (fileOption(arguments, i, QStringLiteral("--csv"), parsed.csvFile, parsed.error) ||
            fileOption(arguments, i, QStringLiteral("--html"), parsed.htmlFile, parsed.error)) {
            if (!parsed.error.isEmpty()) return parsed;
        } else if (!takeFolder(word, parsed.folder, parsed.error)) {
            return parsed;
        }
    }
    return parsed;
}

bool isUsageProgramName(const QString& fileName) {
    return fileName.contains(QLatin1String("usage"), Qt::CaseInsensitive);
}

QString programNameForUsage(const QString& fileName) {
    return programNameWithout(fileName, QStringLiteral("usage"));
}

} // namespace zepa
