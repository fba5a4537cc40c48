/*
 * Feeds made-up pupil folders and start/stop logs to the usage table and checks the rows, then the
 * CSV, text and HTML written from them. Logs are encoded with the same CP932 codec that is passed
 * in for reading, so their Japanese keys survive the round trip. The first test goes through
 * usageTable, which decides which folders are pupils; the output tests build a table directly from
 * usageRow, so that decision plays no part in them.
 */
#include "check/UsageTable.h"
#include "platform/posix/IconvCodec.h"

#include <gtest/gtest.h>

namespace zepa {
namespace {

const IconvCodec kAnsi{"CP932"};

QByteArray logOf(const char* start, const char* end) {
    return kAnsi.encode(QStringLiteral("ZEPA=,Z:\\P\\_zepa.exe\r\nVUNOフォルダ=,Z:\\P\\VUNO\\\r\n"
                                       "開始時刻=,%1\r\n終了時刻=,%2\r\n")
                            .arg(QString::fromLatin1(start), QString::fromLatin1(end)));
}

// Leaving the log out means the folder has none, which is a different state from a log whose bytes
// make no sense.
PupilFolder pupil(const QString& levels, std::optional<QByteArray> log = std::nullopt) {
    return {levels.split(u'/'), std::move(log)};
}

TEST(UsageTable, PupilsAreTheFoldersAtTheDepthOfTheLogs) {
    // The logs lie three levels down, so of these seven folders only the three at that depth
    // become rows; the shallower ones and the one below あおい are left out.
    const std::vector<PupilFolder> found = {
        pupil(QStringLiteral("１年")),
        pupil(QStringLiteral("１年/１組")),
        pupil(QStringLiteral("１年/１組/あおい"),
              logOf("2027/01/08,9:05:03", "2027/01/08,9:50:10")),
        pupil(QStringLiteral("１年/１組/あおい/ほしぐみ")), // a fetched list's folder
        pupil(QStringLiteral("１年/１組/はると")),
        pupil(QStringLiteral("１年/２組/さくら"), QByteArray("garbage")),
        pupil(QStringLiteral("２年")), // a grade nobody chose yet
    };
    const UsageTable table = usageTable(QStringLiteral("/srv/作品"), found, kAnsi);
    ASSERT_EQ(table.rows.size(), 3U);
    // Counts the missing log and the unreadable one alike: はると and さくら.
    EXPECT_EQ(table.withoutLog(), 2);
    const UsageRow& aoi = table.rows[0];
    EXPECT_EQ(aoi.grade, QStringLiteral("１年"));
    EXPECT_EQ(aoi.klass, QStringLiteral("１組"));
    EXPECT_EQ(aoi.name, QStringLiteral("あおい"));
    EXPECT_EQ(aoi.program, QStringLiteral("_zepa.exe"));
    EXPECT_EQ(aoi.start, QStringLiteral("2027/01/08 9:05:03"));
    // From 9:05:03 to 9:50:10 is 45 minutes and 7 seconds; the seconds are dropped.
    EXPECT_EQ(aoi.minutes, 45);
    EXPECT_EQ(table.rows[1].log, UsageRow::Log::Missing);
    EXPECT_EQ(table.rows[2].log, UsageRow::Log::Unreadable);
    // A clock turned back gives no minutes rather than a negative count.
    EXPECT_FALSE(
        usageRow({QStringLiteral("x")}, logOf("2027/01/08,10:00:00", "2027/01/08,9:00:00"), kAnsi)
            .minutes);
}

TEST(UsageTable, CsvCellsNeverRunAsFormulasAndKeepTheirCommas) {
    struct Case {
        const char* name;
        const char* written;
    };
    // A spreadsheet may evaluate a cell that starts with =, +, - or @, so such a cell gets a
    // leading apostrophe and quotes, with inner quotes doubled. A comma alone needs just the
    // quotes.
    const Case cases[] = {
        {"=HYPERLINK(\"x\")", "\"'=HYPERLINK(\"\"x\"\")\""},
        {"+1", "\"'+1\""},
        {"-1", "\"'-1\""},
        {"@SUM(A1)", "\"'@SUM(A1)\""},
        {"たなか,ゆう", "\"たなか,ゆう\""},
        {"たなか", "たなか"}, // the harmless twin: written as it is
    };
    for (const Case& c : cases) {
        const UsageTable table{
            {},
            {usageRow({QStringLiteral("１年"), QStringLiteral("１組"), QString::fromUtf8(c.name)},
                      std::nullopt, kAnsi)}};
        const QByteArray csv = usageCsv(table);
        ASSERT_TRUE(csv.startsWith("\xEF\xBB\xBF")) << c.name;
        // Skips the three bytes of the byte order mark; index 0 is the heading row, so the pupil
        // is at 1.
        const QString row = QString::fromUtf8(csv.mid(3)).split(QStringLiteral("\r\n")).at(1);
        // Without a log the state column says なし and the four cells after it stay empty, but their
        // commas remain so the columns line up.
        EXPECT_EQ(row, QStringLiteral("１年,１組,%1,なし,,,,").arg(QString::fromUtf8(c.written)))
            << c.name;
        EXPECT_TRUE(isUsageOutput(csv));
    }
    EXPECT_FALSE(isUsageOutput("学年,組\r\n"));
}

TEST(UsageTable, TextShowsControlCharactersAndThePageEscapesMarkup) {
    const UsageTable table{
        QStringLiteral("/srv"),
        {usageRow({QStringLiteral("１年"), QStringLiteral("１組"), QStringLiteral("\x1b[2J<b>")},
                  std::nullopt, kAnsi)}};
    // Text output neutralises the escape character but leaves the tag as typed; only the HTML
    // output has to escape markup.
    const QString text = usageText(table);
    EXPECT_FALSE(text.contains(QChar(0x1b)));
    EXPECT_TRUE(text.contains(QStringLiteral("^[[2J<b>  なし"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("ぜんぶで 1 人: 記録あり 0 人、記録なし 1 人")));
    const QString html = usageHtml(table);
    EXPECT_TRUE(html.contains(QStringLiteral("&lt;b&gt;")));
    EXPECT_TRUE(isUsageOutput(html.toUtf8()));
}

} // namespace
} // namespace zepa
