/*
 * Builds small check reports, page sources and argument lists in memory and compares what the
 * checker makes of them with exact strings and counts. The report tests start from one helper that
 * gives a page section with one problem line and one passing line; some then alter that report
 * before rendering it as HTML, text or JSON, so their totals depend on what the helper puts in.
 * The closing line of the text output serves as the wording the HTML verdict must repeat, which
 * ties the two renderers together. The remaining tests call the link reader, the page decoder and
 * the argument parsers directly.
 */
#include "check/CheckCommandLine.h"
#include "check/CheckReport.h"
#include "check/PageLinks.h"
#include "platform/posix/IconvCodec.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

namespace zepa {
namespace {

// The problem line goes in first and the passing line second. Tests reach the problem through
// front() or index 0 and expect exactly one problem, so another line added here shifts their
// totals.
CheckReport reportWithLinkText(const QString& text) {
    CheckReport report;
    report.folder = QStringLiteral("/srv/教材");
    CheckSection page{
        CheckSection::Kind::Page, QStringLiteral("Z:\\srv\\教材\\index.html"), {}, false};
    CheckLine line = checkLine(CheckMark::Problem, 7, text, QStringLiteral("見つかりません"),
                               QStringLiteral("check-missing"));
    // The query holds &, < and > so that one address serves both renderers: HTML must turn them
    // into entities, while the text output must print them unchanged.
    line.link = QStringLiteral("a.vnx?x=1&y=<2>");
    line.row = QStringLiteral("MissingFile");
    page.lines.push_back(line);
    page.lines.push_back(checkLine(CheckMark::Fine, 8, QStringLiteral("ok"), QStringLiteral("ok")));
    report.sections.push_back(page);
    return report;
}

TEST(CheckReport, PageEscapesWhatTheMaterialWroteAndNeedsNothingFromOutside) {
    const QString html =
        reportHtml(reportWithLinkText(QStringLiteral("<script>alert(1)</script>\"&")));
    EXPECT_FALSE(html.contains(QLatin1String("<script>")));
    EXPECT_TRUE(html.contains(QLatin1String("&lt;script&gt;alert(1)&lt;/script&gt;&quot;&amp;")));
    EXPECT_TRUE(html.contains(QLatin1String("a.vnx?x=1&amp;y=&lt;2&gt;")));
    // A bare search for http rules out an outside address anywhere in the page, not just in links,
    // and src= does the same for embedded files. Fixture text containing either string would make
    // these two checks fail.
    EXPECT_FALSE(html.contains(QLatin1String("http")));
    EXPECT_FALSE(html.contains(QLatin1String("src=")));
    EXPECT_TRUE(html.contains(QLatin1String("class=\"problem\"")));
    EXPECT_TRUE(html.contains(QLatin1String("class=\"fine\"")));
}

// The page read as a teacher reads it, in black and white too: the verdict first and last in
// the terminal's words, each mark's sign beside its colour, a legend, and links to the guide.
TEST(CheckReport, PageSaysTheVerdictFirstAndLastWithSignedMarksAndGuideLinks) {
    CheckReport report = reportWithLinkText(QStringLiteral("ほし"));
    // Adds the third kind of mark, so fine, notice and problem all occur; the row and anchor
    // counts below rely on these three lines.
    report.sections.front().lines.push_back(checkLine(CheckMark::Notice, 9, QStringLiteral("p"),
                                                      QStringLiteral("たずねずに起動する"),
                                                      QStringLiteral("link-program")));
    report.guideAddress = QStringLiteral("file:///media/ZEPA/docs/guide-ja.html");
    const QString html = reportHtml(report);
    const QString lastLine = reportText(report).trimmed().split(u'\n').last();

    const auto withoutTags = [](QString text) {
        return text.remove(QRegularExpression(QStringLiteral("<[^>]*>"))).trimmed();
    };
    // The dot does not match a line break and .* is greedy, so the two verdict paragraphs are
    // found separately only if they stand on different lines of the HTML.
    const QRegularExpression verdict(QStringLiteral("<p class=\"verdict (\\w+)\">(.*)</p>"));
    QStringList verdicts;
    for (auto it = verdict.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        EXPECT_EQ(m.captured(1), QStringLiteral("problem"));
        verdicts << withoutTags(m.captured(2));
    }
    // Has to stop the test on a wrong count: with an empty list the loop below would compare
    // nothing and pass.
    ASSERT_EQ(verdicts.size(), 2) << html.toStdString();
    for (const QString& said : verdicts)
        EXPECT_EQ(said, QStringLiteral("× ") + lastLine);
    // indexOf returns -1 for a missing string. The verdict is known to exist by now, so a page
    // without a table fails here instead of slipping through.
    EXPECT_LT(html.indexOf(QStringLiteral("class=\"verdict")),
              html.indexOf(QStringLiteral("<table")))
        << "the verdict comes before any table";

    // Every mark carries its own sign, the legend included.
    const QRegularExpression row(
        QStringLiteral("<tr class=\"(fine|notice|problem)\"><td><span class=\"mark\">(.)</span>"));
    const QMap<QString, QString> signs{{QStringLiteral("fine"), QStringLiteral("○")},
                                       {QStringLiteral("notice"), QStringLiteral("△")},
                                       {QStringLiteral("problem"), QStringLiteral("×")}};
    // The row total alone could be right while one mark is absent, so the distinct classes are
    // collected beside it.
    QSet<QString> kinds;
    int rows = 0;
    for (auto it = row.globalMatch(html); it.hasNext(); ++rows) {
        const QRegularExpressionMatch m = it.next();
        EXPECT_EQ(m.captured(2), signs.value(m.captured(1))) << m.captured(0).toStdString();
        kinds << m.captured(1);
    }
    EXPECT_EQ(rows, 3 + 1 + 3) << "legend, the problem again under 問題, every line";
    EXPECT_EQ(kinds.size(), 3);
    EXPECT_TRUE(html.contains(QStringLiteral("<table class=\"legend\">")));
    for (const char* colour : {"緑", "だいだい", "赤"})
        EXPECT_TRUE(html.contains(QStringLiteral("<td>%1</td>").arg(QString::fromUtf8(colour))));

    // Each pointer to the guide is a link into the guide's page.
    const QRegularExpression link(QStringLiteral("<a href=\"([^\"#]*)#([a-z-]+)\">([^<]*)</a>"));
    QStringList anchors;
    for (auto it = link.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        EXPECT_EQ(m.captured(1), report.guideAddress);
        EXPECT_EQ(m.captured(3), QStringLiteral("docs/guide-ja.md#") + m.captured(2));
        anchors << m.captured(2);
    }
    // count() compares whole strings, so check-missing does not add to check. The problem's anchor
    // occurs twice because its row is repeated in the problem list; the notice is not repeated
    // there, so link-program occurs once.
    EXPECT_EQ(anchors.count(QStringLiteral("check-missing")), 2)
        << anchors.join(u' ').toStdString();
    EXPECT_EQ(anchors.count(QStringLiteral("link-program")), 1);
    EXPECT_EQ(anchors.count(QStringLiteral("check")), 2);

    // Its harmless twin: a material without problems says so, first and last.
    CheckReport clean;
    clean.sections.push_back(
        {CheckSection::Kind::Page,
         QStringLiteral("Z:\\a.html"),
         {checkLine(CheckMark::Fine, 1, QStringLiteral("a"), QStringLiteral("ok"))},
         false});
    const QString cleanHtml = reportHtml(clean);
    EXPECT_EQ(
        cleanHtml.count(QStringLiteral("<p class=\"verdict fine\"><span class=\"mark\">○</span> "
                                       "問題はありません。</p>")),
        2)
        << cleanHtml.toStdString();
    EXPECT_TRUE(reportText(clean).endsWith(QStringLiteral("問題はありません。\n")));
}

TEST(CheckReport, TextAndJsonGiveTheProblemWithFileLineTextAndGuide) {
    const CheckReport report = reportWithLinkText(QStringLiteral("ほし"));
    const QString text = reportText(report);
    // Fixes the field order within one line: indent, sign, line number, quoted link text, address,
    // message, guide anchor.
    EXPECT_TRUE(text.contains(QStringLiteral(
        "  × 7行 「ほし」 a.vnx?x=1&y=<2> → 見つかりません → docs/guide-ja.md#check-missing")))
        << text.toStdString();
    // The section has two lines but one link is counted; the helper fills in link and row on the
    // problem line only.
    EXPECT_TRUE(text.contains(QStringLiteral("調べたもの: ページ 1 件、リンク 1 件\n"
                                             "問題はぜんぶで 1 件 (ページのリンク 1 件)\n")))
        << text.toStdString();
    EXPECT_LT(text.indexOf(QStringLiteral("■ 問題")), text.indexOf(QStringLiteral("■ まとめ")));

    const QJsonObject json = QJsonDocument::fromJson(reportJson(report)).object();
    EXPECT_EQ(json[QStringLiteral("exitStatus")].toInt(), 1);
    EXPECT_EQ(json[QStringLiteral("summary")][QStringLiteral("problems")].toInt(), 1);
    // Indexing a missing key or element of a const QJsonValue yields an undefined value, so a
    // changed layout shows up as failed comparisons with 0 or empty text, not as a crash.
    const QJsonObject line =
        json[QStringLiteral("sections")][0][QStringLiteral("lines")][0].toObject();
    EXPECT_EQ(line[QStringLiteral("line")].toInt(), 7);
    EXPECT_EQ(line[QStringLiteral("row")].toString(), QStringLiteral("MissingFile"));
    EXPECT_EQ(line[QStringLiteral("guide")].toString(),
              QStringLiteral("docs/guide-ja.md#check-missing"));
}

// A roster line or a setting may hold escape sequences; the terminal sees them as text.
TEST(CheckReport, TextShowsControlCharactersOfTheMaterialVisibly) {
    // Holds two terminal sequences, one that sets the window title and ends with BEL, and one that
    // clears the screen.
    CheckReport report = reportWithLinkText(QStringLiteral("\x1b]0;x\x07あ\x1b[2J"));
    report.sections.front().file = QStringLiteral("Z:\\教材\\\x1b[31m.html");
    // The literal is split after \x9b because a hex escape takes in as many hex digits as follow
    // and would swallow the 2. U+009B is the one-character form of ESC [, and U+202E reverses the
    // display order of what follows.
    report.sections.front().lines.front().details << QStringLiteral("\x9b"
                                                                    "2J\u202Eexe.pdf\x7f");
    const QString text = reportText(report);
    // Scans the whole output, so a field that bypasses the conversion is caught wherever it is
    // printed. Newline is the one control character let through, since the renderer uses it to end
    // lines.
    for (const QChar c : text)
        EXPECT_TRUE(c == u'\n' || (c.unicode() >= 0x20 && c.unicode() != 0x7F &&
                                   !(c.unicode() >= 0x80 && c.unicode() < 0xA0) &&
                                   c.category() != QChar::Other_Format))
            << "raw U+" << std::hex << int(c.unicode());
    // Caret notation flips bit 0x40 of the code: ESC 0x1B becomes ^[ (0x5B), BEL 0x07 becomes ^G
    // (0x47) and DEL 0x7F becomes ^? (0x3F).
    EXPECT_TRUE(text.contains(QStringLiteral("「^[]0;x^Gあ^[[2J」"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("教材\\^[[31m.html")));
    // Characters above the ASCII range have no caret form, so they appear as their code point in
    // angle brackets.
    EXPECT_TRUE(text.contains(QStringLiteral("<U+009B>2J<U+202E>exe.pdf^?")));
    // Its harmless twin: ordinary Japanese text and signs come through unchanged.
    EXPECT_EQ(visibleControls(QStringLiteral("１年 あおい (A-1) ～")),
              QStringLiteral("１年 あおい (A-1) ～"));
}

TEST(PageLinks, TakesTheFourKindsOfLinkWithTheirLinesAndTexts) {
    const PageContent page = readPage(QStringLiteral(
        "<html><body>\n<a href=\" a.html \">A <b>b</b><img alt=\"c\"></a>\n"
        "<map><area href=\"m.vnx\" alt=\"まる\"></map>\n<iframe src=\"f.html\" title=\"ふ\">\n"
        "</iframe><a name=\"x\">no</a><a href=\"javascript:void(0)\">j</a>\n"
        "<p><a href=\"p.html\">unclosed</body></html>"));
    ASSERT_EQ(page.links.size(), 4U);
    EXPECT_EQ(page.links[0].address, QStringLiteral("a.html"));
    // The image's alt text joins the link text with a space that the source does not have between
    // b and c.
    EXPECT_EQ(page.links[0].text, QStringLiteral("A b c"));
    EXPECT_EQ(page.links[0].line, 2);
    EXPECT_EQ(page.links[1].element, QStringLiteral("area"));
    EXPECT_EQ(page.links[1].text, QStringLiteral("まる"));
    EXPECT_TRUE(page.links[2].frame());
    EXPECT_EQ(page.links[2].line, 4);
    EXPECT_EQ(page.links[3].address, QStringLiteral("p.html"));
    // A javascript: address that goes nowhere must not set the flag; assigning location in a
    // handler, as in the next check, must.
    EXPECT_FALSE(page.scriptsNavigate);
    EXPECT_TRUE(readPage(QStringLiteral("<a onclick=\"location='x'\">x</a>")).scriptsNavigate);
}

TEST(PageLinks, PagesWithoutADeclaredCharsetAreReadInTheAnsiCodePage) {
    IconvCodec ansi{"CP932"};
    // The bytes 82 A0 are あ in CP932 and cannot be UTF-8, where 82 never starts a character. The
    // next input has no declaration either, yet its valid UTF-8 bytes must not be read through the
    // code page.
    EXPECT_EQ(decodePage("<a>\x82\xA0</a>", ansi), QStringLiteral("<a>あ</a>"));
    EXPECT_EQ(decodePage("<a>\xE3\x81\x82</a>", ansi), QStringLiteral("<a>あ</a>"));
    EXPECT_EQ(decodePage("<meta charset=\"shift_jis\"><a>\x82\xA0</a>", ansi),
              QStringLiteral("<meta charset=\"shift_jis\"><a>あ</a>"));
}

TEST(CheckCommandLine, UsageErrorsAndTheProgramNameOfTheCheckingCopy) {
    // Splits at spaces and drops empty parts, so a test string cannot express an argument that
    // contains a space or is empty.
    const auto parse = [](const char* words) {
        return parseCheckArguments(QString::fromUtf8(words).split(u' ', Qt::SkipEmptyParts));
    };
    EXPECT_FALSE(parse("").check);
    const CheckArguments all = parse("--check /m --classroom --html r.html --json");
    EXPECT_TRUE(all.error.isEmpty());
    EXPECT_EQ(all.folder, QStringLiteral("/m"));
    EXPECT_EQ(all.htmlFile, QStringLiteral("r.html"));
    EXPECT_TRUE(all.classroom && all.json);
    // In order: an option with its value missing at the end, an option name where the value should
    // be, an unknown option, and a second folder.
    for (const char* bad :
         {"--check --html", "--check --html --json", "--check --bogus", "--check /a /b"})
        EXPECT_FALSE(parse(bad).error.isEmpty()) << bad;

    EXPECT_TRUE(isCheckProgramName(QStringLiteral("zepa-check")));
    EXPECT_FALSE(isCheckProgramName(QStringLiteral("_zepa")));
    // The ending is removed with its - or _ while a leading underscore and an .exe extension stay.
    // A name that is nothing but the ending leaves no base, so the default name is returned.
    EXPECT_EQ(programNameForCheck(QStringLiteral("zepa-check")), QStringLiteral("zepa"));
    EXPECT_EQ(programNameForCheck(QStringLiteral("_zepa-check")), QStringLiteral("_zepa"));
    EXPECT_EQ(programNameForCheck(QStringLiteral("_教材_check.exe")), QStringLiteral("_教材.exe"));
    EXPECT_EQ(programNameForCheck(QStringLiteral("check")), QStringLiteral("zepa"));

    const auto usage = [](const char* words) {
        return parseUsageArguments(QString::fromUtf8(words).split(u' ', Qt::SkipEmptyParts));
    };
    // A value may follow its option after = or as the next word; both forms are mixed here on
    // purpose.
    const UsageArguments table = usage("--usage /s --csv=a.csv --html b.html");
    EXPECT_TRUE(table.usage && table.error.isEmpty());
    EXPECT_EQ(table.folder, QStringLiteral("/s"));
    EXPECT_EQ(table.csvFile, QStringLiteral("a.csv"));
    EXPECT_EQ(table.htmlFile, QStringLiteral("b.html"));
    // An empty value after = is an error and is not filled from the next word, and --json, which
    // --check accepts, is refused here.
    for (const char* bad :
         {"--usage --csv", "--usage --csv= /s", "--usage --json", "--usage /a /b"})
        EXPECT_FALSE(usage(bad).error.isEmpty()) << bad;
    EXPECT_TRUE(isUsageProgramName(QStringLiteral("_zepa-usage")));
    EXPECT_EQ(programNameForUsage(QStringLiteral("_zepa-usage")), QStringLiteral("_zepa"));
}

} // namespace
} // namespace zepa
