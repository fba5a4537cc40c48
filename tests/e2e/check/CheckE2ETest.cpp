// The check of the material in the built program: in a terminal without any display, and as
// the copy named for checking, which shows its report in ZEPA's own browser under Xvfb.

#include "Harness.h"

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
    // good link. A mark is a square of 22 pixels with rounded corners.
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

} // namespace
