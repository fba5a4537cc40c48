/*
 * Turns a filled CheckReport into three outputs: plain text for the terminal, one HTML page, and
 * JSON for scripts. The counts are not stored: they are worked out from the sections and their
 * lines on each call, so the outputs agree as long as the report is not changed between calls. The
 * text and the page share the helpers that word the kinds, marks, summary and guide pointers, and
 * JSON uses the script keys from the same tables. Text from the report is made harmless for its
 * target at the point of output: control characters are shown for the terminal, HTML is escaped
 * for the page, and JSON is left to Qt.
 */
#include "check/CheckReport.h"

#include "check/ReportPage.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace zepa {

namespace {

// One row holds both names of a kind, so the Japanese word and the script key cannot drift apart.
struct KindNames {
    CheckSection::Kind kind;
    const char16_t* word; ///< for a teacher
    const char* key;      ///< for scripts
};
// The order here is also the order in which summaryLines names the kinds. Every CheckSection::Kind
// needs exactly one row: namesOf relies on finding one, and a second row would list that kind's
// problems twice in the summary.
constexpr KindNames kKinds[] = {
    {CheckSection::Kind::Page, u"ページ", "page"},
    {CheckSection::Kind::Settings, u"設定", "settings"},
    {CheckSection::Kind::Roster, u"名簿", "roster"},
    {CheckSection::Kind::Vuno, u"VUNO", "vuno"},
    {CheckSection::Kind::Start, u"はじめ", "start"},
};

// Searches by the kind field, so rows may be reordered freely. The result is dereferenced without
// a test for the end, which holds only while the table covers the whole enum.
const KindNames& namesOf(CheckSection::Kind kind) {
    return *std::ranges::find(kKinds, kind, &KindNames::kind);
}

// The table holds UTF-16 text, as the words are Japanese; the keys in kindKey are plain ASCII and
// go through Latin-1.
QString kindWord(CheckSection::Kind kind) {
    return QString::fromUtf16(namesOf(kind).word);
}

QString kindKey(CheckSection::Kind kind) {
    return QString::fromLatin1(namesOf(kind).key);
}

// The sign in the terminal and the class in the page and for scripts, by CheckMark.
constexpr const char16_t* kMarkSigns[] = {u"○", u"△", u"×"};
// Indexed by the number of the CheckMark, as kMarkSigns is: Fine is 0, Notice 1, Problem 2. A mark
// added to the enum needs an entry at the same place in both arrays.
constexpr const char* kMarkKeys[] = {"fine", "notice", "problem"};

QString markSign(CheckMark mark) {
    return QString::fromUtf16(kMarkSigns[int(mark)]);
}

QString markKey(CheckMark mark) {
    return QString::fromLatin1(kMarkKeys[int(mark)]);
}

// The anchor is given without its sign: "check" becomes "docs/guide-ja.md#check". The result is
// plain text, so the page escapes it before use.
QString guideLink(const QString& anchor) {
    return QLatin1String(kTeacherGuide) + QLatin1Char('#') + anchor;
}

// "12行 「しかくをかこう」 教材/しかく.vnx: ..." without the mark.
QString lineText(const CheckLine& line) {
    // Parts that are empty, and a line number of 0, are left out together with their brackets and
    // spaces. The arrow is written regardless, so a line about a whole file without label or link
    // begins with it.
    QString text;
    if (line.line > 0) text += QString::number(line.line) + QStringLiteral("行 ");
    if (!line.label.isEmpty()) text += QStringLiteral("「") + line.label + QStringLiteral("」 ");
    if (!line.link.isEmpty()) text += line.link + QLatin1Char(' ');
    text += QStringLiteral("→ ") + line.what;
    return text;
}

// What was looked at, and the problems by where they are, so that no count reads as
// another: "問題はぜんぶで 6 件 (ページのリンク 1 件、設定 2 件、名簿 3 件)".
QStringList summaryLines(const CheckReport& report) {
    QStringList lines{QStringLiteral("調べたもの: ページ %1 件、リンク %2 件")
                          .arg(report.pages())
                          .arg(report.links())};
    // A section has one kind and the table lists each kind once, so the parts add up to the total:
    // 1 link, 2 settings and 3 roster problems give 6. Kinds without problems are left out, and
    // without any part the brackets go too.
    QStringList parts;
    for (const KindNames& kind : kKinds)
        if (const int count = report.problems(kind.kind); count > 0)
            parts << QStringLiteral("%1 %2 件")
                         .arg(kind.kind == CheckSection::Kind::Page
                                  ? QStringLiteral("ページのリンク")
                                  : kindWord(kind.kind))
                         .arg(count);
    lines << (parts.isEmpty() ? QStringLiteral("問題はぜんぶで 0 件")
                              : QStringLiteral("問題はぜんぶで %1 件 (%2)")
                                    .arg(report.problems())
                                    .arg(parts.join(QStringLiteral("、"))));
    // Each unchecked item gets its own line and stays out of the problem count, though verdict()
    // takes it into account.
    for (const QString& part : report.notChecked)
        lines << QStringLiteral("調べられなかったもの: ") + part;
    return lines;
}

// Without the pointer to the guide, which the terminal and the page each add their way.
QString scriptLine(const CheckReport& report) {
    // Ends in an arrow because the caller must append the pointer: plain text in reportText, a
    // link in reportHtml.
    return QStringLiteral("スクリプトでページを移るページ %1 件 (そのリンクは調べられません) → ")
        .arg(report.scriptPages());
}

QString modeWord(const CheckReport& report) {
    return report.classroom ? QStringLiteral("教室モード") : QStringLiteral("通常モード");
}

// The report's last sentence, in the terminal and on the page alike.
QString verdict(const CheckReport& report) {
    // An unchecked part is enough to withhold the good sentence, even when the count of problems
    // is 0. reportHtml repeats this condition and both sentences to put a link in, so a change
    // here belongs there too.
    return report.problems() == 0 && report.notChecked.isEmpty()
               ? QStringLiteral("問題はありません。")
               : QStringLiteral("問題があります。%1 を見てください。")
                     .arg(guideLink(QStringLiteral("check")));
}

// Replaces the double quote as well as the angle brackets and the ampersand, so the result may
// stand inside a double-quoted attribute. It must run once on plain text, before any markup is
// added; a second run would show the entities themselves.
QString escaped(const QString& text) {
    return text.toHtmlEscaped();
}

} // namespace

// Notices do not count, so a section full of them still has 0 problems and is left out of the
// problem lists.
int CheckSection::problems() const {
    return int(std::ranges::count_if(
        lines, [](const CheckLine& line) { return line.mark == CheckMark::Problem; }));
}

int CheckReport::problems() const {
    int count = 0;
    for (const CheckSection& section : sections)
        count += section.problems();
    return count;
}

// Several sections may share a kind, such as one for each page, so their counts are added.
int CheckReport::problems(CheckSection::Kind kind) const {
    int count = 0;
    for (const CheckSection& section : sections)
        if (section.kind == kind) count += section.problems();
    return count;
}

// Counts sections, not lines: a page without a single link still counts as looked at.
int CheckReport::pages() const {
    return int(std::ranges::count_if(
        sections, [](const CheckSection& s) { return s.kind == CheckSection::Kind::Page; }));
}

// A link may take up more than one line, and only the line that counts for it carries a row. Two
// lines for one link, one of them with a row, therefore give 1.
int CheckReport::links() const {
    int count = 0;
    for (const CheckSection& section : sections)
        if (section.kind == CheckSection::Kind::Page)
            count += int(std::ranges::count_if(
                section.lines, [](const CheckLine& line) { return !line.row.isEmpty(); }));
    return count;
}

// Goes by the kind of section and not by the row, so a problem line of a page counts even when it
// has no row.
int CheckReport::linkProblems() const {
    return problems(CheckSection::Kind::Page);
}

int CheckReport::scriptPages() const {
    return int(
        std::ranges::count_if(sections, [](const CheckSection& s) { return s.scriptsNavigate; }));
}

// Works on single UTF-16 units. The halves of a surrogate pair fall into the last branch and are
// copied in order, so characters beyond the basic plane stay whole.
QString visibleControls(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // Adding 0x40 gives the letter of caret notation: ESC 0x1B becomes 0x5B, "^[", and a line
        // break 0x0A becomes 0x4A, "^J". Callers must therefore add their own line breaks after
        // this call.
        if (u < 0x20)
            out += QLatin1Char('^') + QChar(char16_t(u + 0x40));
        else if (u == 0x7F)
            out += QStringLiteral("^?");
        else if ((u >= 0x80 && u < 0xA0) || c.category() == QChar::Other_Format)
            out += QStringLiteral("<U+%1>").arg(int(u), 4, 16, QLatin1Char('0')).toUpper();
        else
            out += c;
    }
    return out;
}

QString reportText(const CheckReport& report) {
    // Short name for the filter that report text passes through on its way to the terminal.
    const auto v = visibleControls;
    QString out;
    // Both values go into one arg call, which fills the places in a single pass. With chained
    // calls a folder named "%2" would be taken for the next place.
    out += QStringLiteral("教材のチェック: %1 (%2)\n").arg(v(report.folder), modeWord(report));
    if (!report.startAddress.isEmpty())
        out += QStringLiteral("最初のページ: %1\n").arg(v(report.startAddress));
    if (!report.saveFolder.isEmpty())
        out += QStringLiteral("作品をしまうフォルダ: %1\n").arg(v(report.saveFolder));

    // The heading is written even for 0 problems, so the text keeps its three parts.
    out += QStringLiteral("\n■ 問題 (%1 件)\n").arg(report.problems());
    for (const CheckSection& section : report.sections) {
        if (section.problems() == 0) continue;
        out += QStringLiteral("[%1] %2\n").arg(kindWord(section.kind), v(section.file));
        for (const CheckLine& line : section.lines) {
            if (line.mark != CheckMark::Problem) continue;
            // The guide pointer and the line break are added after the filter, which would turn
            // the break into "^J".
            out += QStringLiteral("  × ") + v(lineText(line));
            if (!line.guide.isEmpty()) out += QStringLiteral(" → ") + guideLink(line.guide);
            out += QLatin1Char('\n');
            for (const QString& detail : line.details)
                out += QStringLiteral("      ") + v(detail) + QLatin1Char('\n');
        }
    }

    // Second pass over the same sections, now with all lines and marks. Problems appear again
    // here, without their guide pointers.
    out += QStringLiteral("\n■ ファイルごと\n");
    for (const CheckSection& section : report.sections) {
        out += QStringLiteral("[%1] %2").arg(kindWord(section.kind), v(section.file));
        if (section.scriptsNavigate) out += QStringLiteral(" (スクリプトでページを移ります)");
        out += QLatin1Char('\n');
        for (const CheckLine& line : section.lines) {
            out += QStringLiteral("  ") + markSign(line.mark) + QLatin1Char(' ') +
                   v(lineText(line)) + QLatin1Char('\n');
            for (const QString& detail : line.details)
                out += QStringLiteral("      ") + v(detail) + QLatin1Char('\n');
        }
    }

    out += QStringLiteral("\n■ まとめ\n");
    // The unchecked items enter the summary as they were given, so these lines are filtered too.
    for (const QString& line : summaryLines(report))
        out += v(line) + QLatin1Char('\n');
    out += scriptLine(report) + guideLink(QStringLiteral("check-scripts")) + QLatin1Char('\n');
    out += verdict(report) + QLatin1Char('\n');
    return out;
}

// The name must be the same one that reportHtml hands to reportPageStart, or the marker no longer
// belongs to the pages written here.
QString reportHtmlMarker() {
    return reportPageMarker(QStringLiteral("zepa --check"));
}

QString reportHtml(const CheckReport& report) {
    // The target and the visible text differ on purpose: the target uses guideAddress when there
    // is one, while the reader sees the guide's name and anchor either way. The result is finished
    // markup and must not be escaped again.
    const auto link = [&report](const QString& anchor) {
        const QString page =
            report.guideAddress.isEmpty() ? QLatin1String(kTeacherGuide) : report.guideAddress;
        return QStringLiteral("<a href=\"%1#%2\">%3</a>")
            .arg(escaped(page), escaped(anchor), escaped(guideLink(anchor)));
    };
    const auto mark = [](CheckMark m) {
        return QStringLiteral("<span class=\"mark\">%1</span>").arg(markSign(m));
    };
    // The same test as in verdict(), so that page and terminal cannot disagree.
    const bool fine = report.problems() == 0 && report.notChecked.isEmpty();
    // The terminal's last sentence, its pointer to the guide a link here.
    const QString verdictLine = fine ? QStringLiteral("問題はありません。")
                                     : QStringLiteral("問題があります。%1 を見てください。")
                                           .arg(link(QStringLiteral("check")));
    // Built once and put in twice, at the top and at the end. verdictLine goes in unescaped
    // because it may already hold a link.
    const QString verdictBlock =
        QStringLiteral("<p class=\"verdict %1\">%2 %3</p>\n")
            .arg(fine ? QStringLiteral("fine") : QStringLiteral("problem"),
                 mark(fine ? CheckMark::Fine : CheckMark::Problem), verdictLine);

    QString out = reportPageStart(QStringLiteral("教材のチェック"), QStringLiteral("zepa --check"));
    out += QStringLiteral("<h1>教材のチェック</h1>\n") + verdictBlock;
    out += QStringLiteral("<p>%1 (%2)</p>\n").arg(escaped(report.folder), modeWord(report));
    // The summary lines share one paragraph. HTML folds a line break into a space unless the style
    // of the class keeps it, so that style matters here. The script line is escaped before its
    // link is added.
    out += QStringLiteral("<p class=\"summary\">%1</p>\n<p>%2</p>\n")
               .arg(escaped(summaryLines(report).join(QLatin1Char('\n'))),
                    escaped(scriptLine(report)) + link(QStringLiteral("check-scripts")));
    out += QStringLiteral(
               "<table class=\"legend\"><tr class=\"fine\"><td>%1</td><td>緑</td>"
               "<td>教材のとおりに動きます</td></tr>\n<tr class=\"notice\"><td>%2</td>"
               "<td>だいだい</td><td>動きますが、先生が知っておくことがあります</td></tr>\n"
               "<tr "
               "class=\"problem\"><td>%3</td><td>赤</td><td>授業で失敗します。なおしてください</td>"
               "</tr></table>\n")
               .arg(mark(CheckMark::Fine), mark(CheckMark::Notice), mark(CheckMark::Problem));

    // Appends straight to out, so the order of the calls is the order on the page. With
    // problemsOnly it expects a section that has problems, or the table would be empty.
    const auto section = [&](const CheckSection& s, bool problemsOnly) {
        out += QStringLiteral("<h2>%1: %2%3</h2>\n<table>\n")
                   .arg(kindWord(s.kind), escaped(s.file),
                        s.scriptsNavigate ? QStringLiteral(" (スクリプトでページを移ります)")
                                          : QString());
        for (const CheckLine& line : s.lines) {
            if (problemsOnly && line.mark != CheckMark::Problem) continue;
            // Leaves the fifth cell open; the next statement closes it and opens the one for the
            // outcome, which also takes the details and the guide link. A line number of 0 gives
            // an empty cell so that the columns stay aligned.
            out += QStringLiteral("<tr class=\"%1\"><td>%2</td><td>%3</td><td>%4</td><td>%5")
                       .arg(markKey(line.mark), mark(line.mark),
                            line.line > 0 ? QString::number(line.line) : QString(),
                            escaped(line.label), escaped(line.link));
            out += QStringLiteral("</td><td>") + escaped(line.what);
            if (!line.details.isEmpty())
                out += QStringLiteral("<div class=\"details\">") +
                       escaped(line.details.join(QLatin1Char('\n'))) + QStringLiteral("</div>");
            if (!line.guide.isEmpty())
                out += QStringLiteral(" <small>(%1)</small>").arg(link(line.guide));
            out += QStringLiteral("</td></tr>\n");
        }
        out += QStringLiteral("</table>\n");
    };
    // Unlike the terminal text, the page drops this part altogether when there are no problems.
    if (report.problems() > 0) {
        out += QStringLiteral("<h2>問題 (%1 件)</h2>\n").arg(report.problems());
        for (const CheckSection& s : report.sections)
            if (s.problems() > 0) section(s, true);
    }
    out += QStringLiteral("<h2>ファイルごと</h2>\n");
    for (const CheckSection& s : report.sections)
        section(s, false);
    out += QStringLiteral("<h2>まとめ</h2>\n") + verdictBlock + reportPageEnd();
    return out;
}

// Strings go in raw: QJsonDocument does the escaping and writes UTF-8, so neither visibleControls
// nor escaped is used.
QByteArray reportJson(const CheckReport& report) {
    QJsonArray sections;
    for (const CheckSection& s : report.sections) {
        QJsonArray lines;
        for (const CheckLine& line : s.lines) {
            QJsonObject entry{{QStringLiteral("mark"), markKey(line.mark)},
                              {QStringLiteral("line"), line.line},
                              {QStringLiteral("label"), line.label},
                              {QStringLiteral("what"), line.what}};
            if (!line.link.isEmpty()) entry.insert(QStringLiteral("link"), line.link);
            if (!line.row.isEmpty()) entry.insert(QStringLiteral("row"), line.row);
            if (!line.guide.isEmpty()) entry.insert(QStringLiteral("guide"), guideLink(line.guide));
            if (!line.details.isEmpty())
                entry.insert(QStringLiteral("details"), QJsonArray::fromStringList(line.details));
            lines.append(entry);
        }
        // The arrays keep the order of the report, but QJsonObject sorts its keys, so the order of
        // the pairs written here does not show in the output.
        sections.append(QJsonObject{{QStringLiteral("kind"), kindKey(s.kind)},
                                    {QStringLiteral("file"), s.file},
                                    {QStringLiteral("scriptsNavigate"), s.scriptsNavigate},
                                    {QStringLiteral("problems"), s.problems()},
                                    {QStringLiteral("lines"), lines}});
    }
    const QJsonObject summary{
        {QStringLiteral("pages"), report.pages()},
        {QStringLiteral("links"), report.links()},
        {QStringLiteral("linkProblems"), report.linkProblems()},
        {QStringLiteral("problems"), report.problems()},
        {QStringLiteral("scriptPages"), report.scriptPages()},
        {QStringLiteral("notChecked"), QJsonArray::fromStringList(report.notChecked)}};
    // exitStatus is 1 when there are problems and 0 otherwise, which lets a script that has only
    // the JSON read the result.
    const QJsonObject root{{QStringLiteral("folder"), report.folder},
                           {QStringLiteral("classroom"), report.classroom},
                           {QStringLiteral("startAddress"), report.startAddress},
                           {QStringLiteral("saveFolder"), report.saveFolder},
                           {QStringLiteral("summary"), summary},
                           {QStringLiteral("sections"), sections},
                           {QStringLiteral("exitStatus"), report.exitStatus()}};
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

} // namespace zepa
