/*
 * Turns the pupils' folders and their logs into a usage table and writes it as terminal text, CSV
 * or HTML. usageTable picks the folder depth that holds the pupils, has usageRow read each log,
 * and sorts the rows. The three writers share headers, cells and summary, so they show the same
 * columns and totals, and each makes the cell text fit its own format. isUsageOutput recognises
 * the CSV and HTML forms by what those writers put near the start.
 */
#include "check/UsageTable.h"

#include "check/CheckReport.h"
#include "check/ReportPage.h"
#include "platform/Dialogs.h"

#include <QDateTime>
#include <QMap>

#include <algorithm>
#include <tuple>

namespace zepa {

namespace {

// Both usageHtml and isUsageOutput use this text; if it changes, pages written before are no
// longer recognised as this command's own.
const QString kGenerator = QStringLiteral("zepa --usage");
// The order is fixed: usageRow takes index 0 as the program, 1 as the start and 2 as the end. The
// comma belongs to the label, so what follows it is the bare value.
const QString kLogLabels[] = {QStringLiteral("ZEPA=,"), QStringLiteral("開始時刻=,"),
                              QStringLiteral("終了時刻=,")};

QString logWord(UsageRow::Log log) {
    switch (log) {
    case UsageRow::Log::Read:
        return QStringLiteral("あり");
    case UsageRow::Log::Missing:
        return QStringLiteral("なし");
    case UsageRow::Log::Unreadable:
        break;
    }
    return QStringLiteral("読めません");
}

// Must keep the order and number of cells(), as the writers pair the two by position. The CSV's
// first line is built from this too, and isUsageOutput compares against it, so a changed heading
// makes earlier CSV files unknown.
QStringList headers() {
    return {QStringLiteral("学年"), QStringLiteral("組"),         QStringLiteral("名前"),
            QStringLiteral("記録"), QStringLiteral("プログラム"), QStringLiteral("開始"),
            QStringLiteral("終了"), QStringLiteral("分")};
}

QStringList cells(const UsageRow& row) {
    return {
        row.grade,   row.klass, row.name, logWord(row.log),
        row.program, row.start, row.end,  row.minutes ? QString::number(*row.minutes) : QString()};
}

// "2027/01/08,9:05:03" as the log holds a moment: the system's short date and long time.
std::optional<QDateTime> moment(const QString& date, const QString& time) {
    // The first format that gives a valid moment wins; a date in another form gives none, and the
    // row then has no minutes.
    for (const char* format : {"yyyy/MM/dd H:mm:ss", "yyyy/M/d H:mm:ss", "yyyy-MM-dd H:mm:ss"}) {
        const QDateTime at =
            QDateTime::fromString(date + QLatin1Char(' ') + time, QString::fromLatin1(format));
        if (at.isValid()) return at;
    }
    return std::nullopt;
}

QString decoded(const QByteArray& bytes, const AnsiCodec& ansi) {
    if (bytes.startsWith("\xEF\xBB\xBF")) return QString::fromUtf8(bytes.mid(3));
    return ansi.decode(bytes);
}

// Columns as wide as a terminal shows them: the wide East Asian characters take two cells.
int cellWidth(const QString& text) {
    int width = 0;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        const bool wide = (u >= 0x1100 && u <= 0x115F) || (u >= 0x2E80 && u <= 0xA4CF) ||
                          (u >= 0xAC00 && u <= 0xD7A3) || (u >= 0xF900 && u <= 0xFAFF) ||
                          (u >= 0xFE30 && u <= 0xFE4F) || (u >= 0xFF00 && u <= 0xFF60) ||
                          (u >= 0xFFE0 && u <= 0xFFE6);
        width += c.isLowSurrogate() ? 0 : wide ? 2 : 1;
    }
    return width;
}

QString csvCell(QString cell) {
    // A spreadsheet runs a cell that begins like a formula; a leading apostrophe keeps it text.
    static const QString formulaStarts = QStringLiteral("=+-@\t\r");
    // The apostrophe goes in before the quoting test, which then also quotes the cell: =1+1 is
    // written as "'=1+1", and a"b as "a""b".
    if (!cell.isEmpty() && formulaStarts.contains(cell.front())) cell.prepend(u'\'');
    if (cell.contains(u',') || cell.contains(u'"') || cell.contains(u'\n') ||
        cell.contains(u'\r') || cell.startsWith(u'\''))
        cell = u'"' + cell.replace(QStringLiteral("\""), QStringLiteral("\"\"")) + u'"';
    return cell;
}

// An unreadable log counts among those without a record, because withoutLog counts whatever is not
// Read.
QString summary(const UsageTable& table) {
    return QStringLiteral("ぜんぶで %1 人: 記録あり %2 人、記録なし %3 人")
        .arg(table.rows.size())
        .arg(int(table.rows.size()) - table.withoutLog())
        .arg(table.withoutLog());
}

} // namespace

int UsageTable::withoutLog() const {
    return int(std::ranges::count_if(
        rows, [](const UsageRow& r) { return r.log != UsageRow::Log::Read; }));
}

UsageRow usageRow(const QStringList& levels, const std::optional<QByteArray>& log,
                  const AnsiCodec& ansi) {
    UsageRow row;
    const qsizetype n = levels.size();
    // Levels are taken from the end, so a folder only one or two levels deep still has its name,
    // and the levels it lacks stay empty.
    row.name = n >= 1 ? levels.at(n - 1) : QString();
    row.klass = n >= 2 ? levels.at(n - 2) : QString();
    row.grade = n >= 3 ? levels.at(n - 3) : QString();
    if (!log) return row;
    // From here each early return means a log that exists but lacks a label; Read is set only once
    // all three are found.
    row.log = UsageRow::Log::Unreadable;
    QString fields[3];
    bool found[3] = {false, false, false};
    for (const QString& line : decoded(*log, ansi).split(u'\n')) {
        const QString text = line.endsWith(u'\r') ? line.chopped(1) : line;
        // The first line with a label counts; later ones with the same label are ignored.
        for (int i = 0; i < 3; ++i)
            if (!found[i] && text.startsWith(kLogLabels[i])) {
                fields[i] = text.mid(kLogLabels[i].size());
                found[i] = true;
            }
    }
    if (!found[0] || !found[1] || !found[2]) return row;
    row.log = UsageRow::Log::Read;
    const QString& program = fields[0];
    row.program = program.mid(fileNameStart(program));
    const QStringList start = fields[1].split(u',');
    const QStringList end = fields[2].split(u',');
    row.start = start.join(u' ');
    row.end = end.join(u' ');
    // The texts above are shown whatever they hold, but minutes need exactly a date and a time on
    // both sides, both readable, and an end not before the start. Part minutes are dropped:
    // 9:05:03 to 9:50:01 is 2698 seconds and gives 44.
    if (start.size() == 2 && end.size() == 2) {
        const auto from = moment(start.at(0), start.at(1));
        const auto to = moment(end.at(0), end.at(1));
        if (from && to && *from <= *to) row.minutes = int(from->secsTo(*to) / 60);
    }
    return row;
}

UsageTable usageTable(const QString& folder, const std::vector<PupilFolder>& found,
                      const AnsiCodec& ansi) {
    QMap<qsizetype, int> logsAt;
    qsizetype deepest = 0;
    for (const PupilFolder& f : found) {
        if (f.log) ++logsAt[f.levels.size()];
        deepest = std::max(deepest, f.levels.size());
    }
    qsizetype depth = std::min<qsizetype>(deepest, 3);
    int most = 0;
    // The map runs from shallow to deep, and >= lets a tie go to the deeper level: four logs at
    // depth 2 and four at depth 3 choose 3. A log in the base folder itself, at depth 0, is passed
    // over.
    for (auto it = logsAt.cbegin(); it != logsAt.cend(); ++it)
        if (it.key() > 0 && it.value() >= most) {
            most = it.value();
            depth = it.key();
        }
    UsageTable table{folder, {}};
    // A folder at the chosen depth becomes a row even without a log, which is how pupils with no
    // record show up.
    for (const PupilFolder& f : found)
        if (depth > 0 && f.levels.size() == depth)
            table.rows.push_back(usageRow(f.levels, f.log, ansi));
    std::ranges::stable_sort(table.rows, [](const UsageRow& a, const UsageRow& b) {
        return std::tie(a.grade, a.klass, a.name) < std::tie(b.grade, b.klass, b.name);
    });
    return table;
}

QString usageText(const UsageTable& table) {
    std::vector<QStringList> lines{headers()};
    for (const UsageRow& row : table.rows) {
        // Control characters are made visible before the widths are measured, so the padding fits
        // what is printed.
        QStringList shown;
        for (const QString& cell : cells(row))
            shown << visibleControls(cell);
        lines.push_back(shown);
    }
    std::vector<int> widths(headers().size(), 0);
    for (const QStringList& line : lines)
        for (qsizetype i = 0; i < line.size(); ++i)
            widths[size_t(i)] = std::max(widths[size_t(i)], cellWidth(line.at(i)));

    QString out = QStringLiteral("利用の記録: %1\n\n").arg(visibleControls(table.folder));
    for (const QStringList& line : lines) {
        QString text;
        for (qsizetype i = 0; i < line.size(); ++i) {
            text += line.at(i);
            // The widest cell of a column gets two spaces after it and narrower ones more: "組" (2
            // cells) in a column 4 wide gets 4. The last column needs none.
            if (i + 1 < line.size())
                text += QString(widths[size_t(i)] - cellWidth(line.at(i)) + 2, u' ');
        }
        // Empty cells at the end of a row would otherwise leave their padding behind.
        while (text.endsWith(u' '))
            text.chop(1);
        out += text + QLatin1Char('\n');
    }
    out += QLatin1Char('\n') + summary(table) + QLatin1Char('\n');
    return out;
}

QByteArray usageCsv(const UsageTable& table) {
    QString out;
    const auto line = [&out](const QStringList& row) {
        QStringList written;
        for (const QString& cell : row)
            written << csvCell(cell);
        out += written.join(u',') + QStringLiteral("\r\n");
    };
    line(headers());
    for (const UsageRow& row : table.rows)
        line(cells(row));
    return "\xEF\xBB\xBF" + out.toUtf8();
}

QString usageHtml(const UsageTable& table) {
    QString out = reportPageStart(QStringLiteral("利用の記録"), kGenerator);
    // Both values go in through one arg call, so a "%2" in the folder's name stays as it is and is
    // not replaced by the summary.
    out +=
        QStringLiteral("<h1>利用の記録</h1>\n<p>%1</p>\n<p class=\"summary\">%2</p>\n<table>\n<tr>")
            .arg(table.folder.toHtmlEscaped(), summary(table).toHtmlEscaped());
    for (const QString& header : headers())
        out += QStringLiteral("<th>") + header + QStringLiteral("</th>");
    out += QStringLiteral("</tr>\n");
    for (const UsageRow& row : table.rows) {
        // An unreadable log gets the "missing" class too, in line with the count in the summary.
        out += row.log == UsageRow::Log::Read ? QStringLiteral("<tr>")
                                              : QStringLiteral("<tr class=\"missing\">");
        for (const QString& cell : cells(row))
            out += QStringLiteral("<td>") + cell.toHtmlEscaped() + QStringLiteral("</td>");
        out += QStringLiteral("</tr>\n");
    }
    out += QStringLiteral("</table>\n") + reportPageEnd();
    return out;
}

// head must reach far enough to hold the page marker or the whole CSV header line. The terminal
// text carries neither mark, so it is not recognised.
bool isUsageOutput(const QByteArray& head) {
    return head.contains(reportPageMarker(kGenerator).toUtf8()) ||
           head.startsWith("\xEF\xBB\xBF" + headers().join(u',').toUtf8() + "\r\n");
}

} // namespace zepa
