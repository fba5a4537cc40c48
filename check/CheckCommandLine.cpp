/*
 * Turns command-line words into the check's settings, and maps a program file name containing
 * "check" to the name it stands for. Parsing runs once from left to right and stops at the first
 * usage error, which comes back in the result with the fields read so far.
 */
#include "check/CheckCommandLine.h"

#include <QRegularExpression>

namespace zepa {

// The list must not include the program name, since the first word without a dash becomes the
// folder.
CheckArguments parseCheckArguments(const QStringList& arguments) {
    CheckArguments parsed;
    parsed.check = arguments.contains(QStringLiteral("--check"));
    // Without --check the other words stay unread, so an ordinary start gets no usage error from
    // here.
    if (!parsed.check) return parsed;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& word = arguments.at(i);
        if (word == u"--check") continue;
        if (word == u"--classroom") {
            parsed.classroom = true;
        } else if (word == u"--json") {
            parsed.json = true;
        } else if (word == u"--html") {
            // A next word starting with two dashes counts as an option, so "--html --json" is an
            // error, while "--html=--json" takes that name.
            if (i + 1 == arguments.size() || arguments.at(i + 1).startsWith(QLatin1String("--"))) {
                parsed.error = QStringLiteral("--html needs a file name");
                return parsed;
            }
            parsed.htmlFile = arguments.at(++i);
        } else if (word.startsWith(QLatin1String("--html="))) {
            parsed.htmlFile = word.mid(7);
            if (parsed.htmlFile.isEmpty()) {
                parsed.error = QStringLiteral("--html needs a file name");
                return parsed;
            }
        } else if (word.startsWith(u'-') && word.size() > 1) {
            parsed.error = QStringLiteral("unknown option %1").arg(word);
            return parsed;
        } else if (parsed.folder.isEmpty()) {
            parsed.folder = word;
        } else {
            parsed.error = QStringLiteral("one folder only: %1").arg(word);
            return parsed;
        }
    }
    return parsed;
}

bool isCheckProgramName(const QString& fileName) {
    return fileName.contains(QLatin1String("check"), Qt::CaseInsensitive);
}

QString programNameForCheck(const QString& fileName) {
    static const QRegularExpression word(QStringLiteral("[-_. ]?check"),
                                         QRegularExpression::CaseInsensitiveOption);
    // The underscore is set aside first because the pattern would swallow it: "_check.exe" leaves
    // ".exe", then "zepa.exe", and returns as "_zepa.exe".
    const bool classroom = fileName.startsWith(u'_');
    QString name = classroom ? fileName.mid(1) : fileName;
    name.remove(word);
    if (name.isEmpty() || name.startsWith(u'.')) name.prepend(QStringLiteral("zepa"));
    return classroom ? QLatin1Char('_') + name : name;
}

} // namespace zepa
