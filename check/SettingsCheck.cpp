/*
 * Checks the settings text in three passes: tags that are unknown, known tags whose opening and
 * closing halves do not pair up, and numeric values that are missing, malformed or outside their
 * limits. Each pass searches the whole text again and appends to the same list, and a final sort
 * puts the findings in line order. Separately, undecodableLines works on the raw bytes, before any
 * decoding, and finds the lines the code page cannot read.
 */
#include "check/SettingsCheck.h"

#include "kernel/Errors.h"
#include "kernel/Settings.h"

#include <QRegularExpression>

#include <algorithm>
#include <vector>

namespace zepa {

namespace {

const QString kGuide = QStringLiteral("settings-problems");

// Letters inserted, removed, changed or two neighbours swapped.
int editDistance(const QString& a, const QString& b) {
    // d[i][j] is the distance between the first i letters of a and the first j of b; row and
    // column 0 are the cost of building from nothing.
    const qsizetype n = a.size(), m = b.size();
    std::vector<std::vector<int>> d(size_t(n + 1), std::vector<int>(size_t(m + 1)));
    for (qsizetype i = 0; i <= n; ++i)
        d[size_t(i)][0] = int(i);
    for (qsizetype j = 0; j <= m; ++j)
        d[0][size_t(j)] = int(j);
    for (qsizetype i = 1; i <= n; ++i)
        for (qsizetype j = 1; j <= m; ++j) {
            const int cost = a.at(i - 1) == b.at(j - 1) ? 0 : 1;
            int best = std::min({d[size_t(i - 1)][size_t(j)] + 1, d[size_t(i)][size_t(j - 1)] + 1,
                                 d[size_t(i - 1)][size_t(j - 1)] + cost});
            // Two swapped neighbours cost 1, not 2: "TAET" against "TATE" takes d[2][2], which is
            // 0, plus 1.
            if (i > 1 && j > 1 && a.at(i - 1) == b.at(j - 2) && a.at(i - 2) == b.at(j - 1))
                best = std::min(best, d[size_t(i - 2)][size_t(j - 2)] + 1);
            d[size_t(i)][size_t(j)] = best;
        }
    return d[size_t(n)][size_t(m)];
}

CheckLine problem(int line, const QString& label, const QString& what) {
    return checkLine(CheckMark::Problem, line, label, what, kGuide);
}

// Both bounds are allowed values. `required` only decides whether an absent or empty value is
// reported; a value that is given is checked either way.
struct NumberRule {
    const char* tag;
    bool required;
    int low, high;
};
// Window sizes in pixels; VUNO's 0 means "not placed".
constexpr NumberRule kNumbers[] = {
    {"TATE", true, 100, 10000},
    {"YOKO", true, 100, 10000},
    {"VNXX", false, 0, 10000},
    {"VNYY", false, 0, 10000},
};

} // namespace

QString nearestSettingsTag(const QString& tag) {
    QString nearest;
    // Starting at 3 accepts a distance of at most 2. On a tie the tag that comes first in
    // knownSettingsTags stays, as only a smaller distance replaces it.
    int best = 3;
    for (const QString& known : knownSettingsTags()) {
        const int distance = editDistance(tag.toUpper(), known);
        if (distance < best) {
            best = distance;
            nearest = known;
        }
    }
    return nearest;
}

std::vector<CheckLine> checkSettingsText(const QString& text) {
    std::vector<CheckLine> lines;
    const QStringList& known = knownSettingsTags();
    static const QRegularExpression tagPattern(QStringLiteral("<(/?)([A-Za-z][A-Za-z0-9]*)>"));

    // Each tag once, at its first place: the reader takes the first pair only.
    QStringList reported;
    for (auto it = tagPattern.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        const QString name = match.captured(2);
        const QString written = match.captured(0);
        // The name is compared without its slash, so an unknown opening tag and its closing tag
        // give one report between them.
        if (known.contains(name) || reported.contains(name)) continue;
        reported << name;
        const QString hint = nearestSettingsTag(name);
        lines.push_back(problem(
            lineNumberAt(text, match.capturedStart()), written,
            hint.isEmpty() ? QStringLiteral("知らないタグです。読まれません")
                           : QStringLiteral("知らないタグです。<%1> のまちがいではありませんか")
                                 .arg(match.captured(1) + hint)));
    }

    for (const QString& name : known) {
        const QString open = QLatin1Char('<') + name + QLatin1Char('>');
        const QString close = QStringLiteral("</") + name + QLatin1Char('>');
        const qsizetype openAt = text.indexOf(open);
        const qsizetype closeAt = text.indexOf(close);
        // The tests depend on their order: once a missing closing tag is dealt with, closeAt <
        // openAt can only mean that it stands too early.
        if (openAt >= 0 && closeAt < 0)
            lines.push_back(
                problem(lineNumberAt(text, openAt), open,
                        QStringLiteral("%1 がありません。値が読まれません").arg(close)));
        else if (openAt >= 0 && closeAt < openAt)
            lines.push_back(
                problem(lineNumberAt(text, closeAt), close,
                        QStringLiteral("%1 より前にあります。値が読まれません").arg(open)));
        else if (openAt < 0 && closeAt >= 0)
            lines.push_back(problem(lineNumberAt(text, closeAt), close,
                                    QStringLiteral("%1 がありません").arg(open)));
    }

    for (const NumberRule& rule : kNumbers) {
        const QString name = QString::fromLatin1(rule.tag);
        const QString open = QLatin1Char('<') + name + QLatin1Char('>');
        const QString value = tagValue(text, open, QStringLiteral("</") + name + QLatin1Char('>'));
        const qsizetype at = text.indexOf(open);
        const int line = at < 0 ? 0 : lineNumberAt(text, at);
        if (value.isEmpty()) {
            if (rule.required)
                lines.push_back(
                    problem(line, open, QStringLiteral("値がありません。ZEPA ははじまりません")));
            continue;
        }
        int number = 0;
        try {
            number = toInteger(value);
        } catch (const ConversionError&) {
            lines.push_back(
                problem(line, open,
                        QStringLiteral("「%1」は数ではありません。ZEPA ははじまりません")
                            .arg(value.trimmed())));
            continue;
        }
        if (number < rule.low || number > rule.high)
            lines.push_back(problem(line, open,
                                    QStringLiteral("%1 は %2 から %3 までにしてください")
                                        .arg(number)
                                        .arg(rule.low)
                                        .arg(rule.high)));
    }
    std::ranges::stable_sort(lines, {}, &CheckLine::line);
    return lines;
}

std::vector<int> undecodableLines(const QByteArray& bytes, const AnsiCodec& ansi) {
    std::vector<int> lines;
    // Decoding line by line keeps a bad byte from being counted against other lines. A final line
    // feed leaves an empty last piece, which adds nothing.
    const QList<QByteArray> raw = bytes.split('\n');
    for (qsizetype i = 0; i < raw.size(); ++i)
        if (ansi.decode(raw.at(i)).contains(QChar::ReplacementCharacter))
            lines.push_back(int(i) + 1);
    return lines;
}

} // namespace zepa
