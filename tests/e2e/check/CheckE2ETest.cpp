// The teachers' commands in the built program: the check of the material in a terminal
// without any display, and as the copy named for checking, which shows its report in ZEPA's
// own browser under Xvfb; the usage table of a class on the school's share.

#include "Harness.h"
#include "SambaShare.h"
#include "platform/posix/IconvCodec.h"

#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace zepa::e2e;

namespace {

QString u(const char* text) {
    return QString::fromUtf8(text);
}

// A flat material tree with one good and one broken link, laid out beside a copy of zepa.
void layOut(const Layout& layout, const QString& programName) {
    layout.vuno(QString(), u("<TATE>600</TATE><YOKO>800</YOKO>\r\n<OPEN1>index.html</OPEN1>\r\n"
                             "<NAME>作品</NAME>\r\n"));
    layout.write(u("教材/ほし.vnx"), "star");
    layout.page(u("index.html"), QString(),
                u("<a href=\"教材/ほし.vnx\">ほし</a>\n<a href=\"教材/ない.vnx\">ない</a>"));
    layout.program(programName);
}

struct TerminalRun {
    int exitCode = -1;
    QByteArray out, err;
};

// The program in a terminal that has no display at all.
TerminalRun runWithoutDisplay(const QString& program, const QStringList& arguments) {
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    process.setProcessEnvironment(env);
    process.start(program, arguments);
    process.waitForFinished(60000);
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            process.readAllStandardOutput(), process.readAllStandardError()};
}

TEST(CheckCommand, ReportsTheBrokenLinkWithoutADisplayAndWritesTheReportPage) {
    Layout layout;
    layOut(layout, u("zepa"));
    const QStringList before =
        QDir(layout.host()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    QTemporaryDir out;
    const QString page = out.filePath(u("report.html"));

    const TerminalRun text = runWithoutDisplay(builtProgram(u("zepa")),
                                               {u("--check"), layout.host(), u("--html"), page});
    EXPECT_EQ(text.exitCode, 1) << text.err.toStdString();
    const QString report = QString::fromUtf8(text.out);
    EXPECT_TRUE(report.contains(u("「ない」 教材/ない.vnx → 見つかりません")))
        << text.out.toStdString();
    EXPECT_TRUE(report.contains(u("リンク 2 件\n問題はぜんぶで 1 件 (ページのリンク 1 件)\n")))
        << text.out.toStdString();
    QFile html(page);
    ASSERT_TRUE(html.open(QIODevice::ReadOnly));
    EXPECT_TRUE(html.readAll().contains("class=\"problem\""));

    const TerminalRun json = runWithoutDisplay(layout.host(u("zepa")), {u("--check"), u("--json")});
    EXPECT_EQ(json.exitCode, 1);
    const QJsonObject root = QJsonDocument::fromJson(json.out).object();
    EXPECT_EQ(root[u("summary")][u("linkProblems")].toInt(), 1) << json.out.toStdString();
    // Nothing was made in the material: no save folder, no read-only probe.
    EXPECT_EQ(QDir(layout.host()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);

    layout.write(u("index.html"), "<a href=\"教材/ほし.vnx\">ほし</a>");
    EXPECT_EQ(runWithoutDisplay(builtProgram(u("zepa")), {u("--check"), layout.host()}).exitCode,
              0);
    // An earlier report is written over; a page of the material is not.
    EXPECT_EQ(
        runWithoutDisplay(builtProgram(u("zepa")), {u("--check"), layout.host(), u("--html"), page})
            .exitCode,
        0);
    const QByteArray start = layout.read(u("index.html"));
    for (const QStringList& bad :
         {QStringList{u("--check"), u("--bogus")},
          QStringList{u("--check"), layout.host(u("nowhere"))},
          QStringList{u("--check"), u("--html")},
          QStringList{u("--check"), layout.host(), u("--html"), layout.host(u("index.html"))}}) {
        const TerminalRun usage = runWithoutDisplay(builtProgram(u("zepa")), bad);
        EXPECT_EQ(usage.exitCode, 2) << bad.join(u' ').toStdString();
        EXPECT_TRUE(usage.err.startsWith("zepa: ")) << usage.err.toStdString();
    }
    EXPECT_EQ(layout.read(u("index.html")), start) << "the start page is kept";
}

// Pixels of the screen near `colour`.
int pixelsOf(const QImage& image, QRgb colour) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            if (std::abs(qRed(p) - qRed(colour)) < 12 &&
                std::abs(qGreen(p) - qGreen(colour)) < 12 &&
                std::abs(qBlue(p) - qBlue(colour)) < 12)
                ++count;
        }
    return count;
}

const int kMarkPixels = 400;

TEST(CheckingCopy, ShowsTheReportWithItsMarksInZepasBrowser) {
    Xvfb display;
    ASSERT_TRUE(display.ok());
    Layout layout;
    layOut(layout, u("zepa-check"));
    ProgramRun run(display, layout);
    run.start(layout.host(u("zepa-check")), layout.host());
    const Screen screen(display);
    const quint32 window = screen.waitForWindow(u("教材のチェック: 問題 1 件"), 60000);
    ASSERT_NE(window, 0U) << run.output().toStdString();

    // The page is drawn once the marks show: a red one for the broken link, a green one for the
    // good link. A mark is a square of 26 pixels with rounded corners and its sign in white.
    QTemporaryDir shots;
    const QString shot = shots.filePath(u("screen.png"));
    int red = 0, green = 0;
    waitFor(
        [&] {
            if (!screen.screenshot(shot)) return false;
            const QImage image(shot);
            red = pixelsOf(image, qRgb(0xd0, 0x02, 0x1b));
            green = pixelsOf(image, qRgb(0x2e, 0x9d, 0x3a));
            return red >= kMarkPixels && green >= kMarkPixels;
        },
        30000);
    EXPECT_GE(red, kMarkPixels);
    EXPECT_GE(green, kMarkPixels);

    EXPECT_TRUE(screen.closeWindow(window));
    ASSERT_TRUE(run.waitForExit(20000));
    EXPECT_EQ(run.exitCode(), 1);
    EXPECT_FALSE(layout.exists(u("作品")));
    EXPECT_TRUE(run.unexpectedMessages().isEmpty())
        << run.unexpectedMessages().join(u'\n').toStdString();
}

// A class of forty on the share, as the chooser left their folders: three never ran ZEPA to
// its end, and one name holds a comma after a leading "=". The logs are in the ANSI code page.
TEST(UsageCommand, GathersAClassOnTheShareIntoOneTable) {
    zepa::testing::SambaShare share;
    ASSERT_EQ(share.failure(), QString());
    const QString base = share.mounted() + u("/P/作品");
    const zepa::IconvCodec ansi("CP932");
    QStringList names;
    for (int i = 1; i <= 40; ++i)
        names << (i == 7 ? u("=たなか,ゆう") : u("せいと%1").arg(i, 2, 10, QLatin1Char('0')));
    for (int i = 0; i < 40; ++i) {
        const QString folder = base + (i < 20 ? u("/３年/１組/") : u("/３年/２組/")) + names.at(i);
        ASSERT_TRUE(QDir().mkpath(folder));
        if (i == 3 || i == 17 || i == 33) continue; // no log
        const QString log = u("ZEPA=,\\\\school\\material\\P\\_zepa.exe\r\n"
                              "VUNOフォルダ=,\\\\school\\material\\P\\VUNO\\\r\n"
                              "開始時刻=,2027/01/08,9:%1:00\r\n終了時刻=,2027/01/08,9:50:30\r\n")
                                .arg(i % 10 + 10);
        ASSERT_TRUE(put(folder + u("/ZEPADATE.csv"), ansi.encode(log)));
    }
    // A pupil's own folder from a fetched list is no pupil.
    ASSERT_TRUE(QDir().mkpath(base + u("/３年/１組/せいと01/ほしぐみ")));
    const auto served = [&] {
        QStringList tree;
        QDirIterator it(share.serverFolder(),
                        QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            tree << it.next();
        tree.sort();
        return tree;
    };
    const QStringList before = served();

    QTemporaryDir out;
    const QString csv = out.filePath(u("class.csv"));
    const QString html = out.filePath(u("class.html"));
    const TerminalRun run = runWithoutDisplay(
        builtProgram(u("zepa")), {u("--usage"), base, u("--csv"), csv, u("--html"), html});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QString text = QString::fromUtf8(run.out);
    EXPECT_TRUE(text.contains(u("ぜんぶで 40 人: 記録あり 37 人、記録なし 3 人")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QRegularExpression(
        u("３年 +１組 +せいと01 +あり +_zepa.exe +2027/01/08 9:10:00 +2027/01/08 9:50:30 +40\n"))))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QRegularExpression(u("３年 +２組 +せいと34 +なし\n"))))
        << text.toStdString();

    QFile table(csv);
    ASSERT_TRUE(table.open(QIODevice::ReadOnly));
    const QByteArray bytes = table.readAll();
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF" +
                                 u("学年,組,名前,記録,プログラム,開始,終了,分\r\n").toUtf8()));
    const QStringList lines = QString::fromUtf8(bytes.mid(3)).split(u("\r\n"), Qt::SkipEmptyParts);
    EXPECT_EQ(lines.size(), 41);
    EXPECT_TRUE(lines.contains(u("３年,１組,\"'=たなか,ゆう\",あり,_zepa.exe,2027/01/08 9:16:00,"
                                 "2027/01/08 9:50:30,34")))
        << bytes.toStdString();
    EXPECT_EQ(lines.filter(u(",なし,")).size(), 3);
    for (const QString& line : lines)
        for (const QString& cell : line.split(u','))
            EXPECT_FALSE(cell.startsWith(u'=') || cell.startsWith(u'+') || cell.startsWith(u'@'))
                << line.toStdString();

    QFile page(html);
    ASSERT_TRUE(page.open(QIODevice::ReadOnly));
    const QString shown = QString::fromUtf8(page.readAll());
    EXPECT_EQ(shown.count(u("<tr")), 41);
    EXPECT_EQ(shown.count(u("<tr class=\"missing\">")), 3);
    EXPECT_TRUE(shown.contains(u("<td>=たなか,ゆう</td>")));
    EXPECT_FALSE(shown.contains(u("<script")));

    EXPECT_EQ(served(), before) << "nothing is written into the save folders";
    // Nor next to the pupils' works, where the next run would find it.
    EXPECT_EQ(runWithoutDisplay(builtProgram(u("zepa")),
                                {u("--usage"), base, u("--csv"), base + u("/class.csv")})
                  .exitCode,
              2);
    EXPECT_EQ(served(), before);
}

// The copy named for the table shows the save folder of the program beside it in ZEPA's window.
TEST(UsageCopy, ShowsTheTableOfItsSaveFolderInZepasBrowser) {
    Xvfb display;
    ASSERT_TRUE(display.ok());
    Layout layout;
    layOut(layout, u("_zepa-usage"));
    layout.write(u("作品/１年/１組/あおい/ZEPADATE.csv"),
                 "ZEPA=,Z:\\P\\_zepa\r\n\x8aJ\x8en\x8e\x9e\x8d\x8f=,2027/01/08,9:00:00\r\n"
                 "\x8fI\x97\xb9\x8e\x9e\x8d\x8f=,2027/01/08,9:30:00\r\n");
    layout.mkdir(u("作品/１年/１組/はると"));
    ProgramRun run(display, layout);
    run.start(layout.host(u("_zepa-usage")), layout.host());
    const Screen screen(display);
    const quint32 window = screen.waitForWindow(u("利用の記録: 2 人"), 60000);
    ASSERT_NE(window, 0U) << run.output().toStdString();
    // The table's text may reach the pipe a moment after the window is shown.
    EXPECT_TRUE(waitFor(
        [&] {
            return QString::fromUtf8(run.output())
                .contains(QRegularExpression(
                    u("あおい +あり +_zepa +2027/01/08 9:00:00 +2027/01/08 9:30:00 +30\n")));
        },
        10000))
        << run.output().toStdString();
    EXPECT_TRUE(screen.closeWindow(window));
    ASSERT_TRUE(run.waitForExit(20000));
    EXPECT_EQ(run.exitCode(), 0);
    EXPECT_TRUE(run.unexpectedMessages().isEmpty())
        << run.unexpectedMessages().join(u'\n').toStdString();
}

} // namespace
