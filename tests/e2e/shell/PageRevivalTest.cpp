// The page's process dies under the pupil (the out-of-memory killer of a small PC, a crash): the
// real browser under Xvfb, its renderer ended with SIGKILL, and the page's cards afterwards.

#include "Harness.h"
#include "LauncherDesktop.h"
#include "ProgramFixture.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <csignal>
#include <gtest/gtest.h>
#include <set>

using namespace zepa::e2e;

namespace {

const int kStartTimeout = 60000;

QString u(const char* text) {
    return QString::fromUtf8(text);
}

// A page with one big card that opens a project, and a second that goes to `next`; each load
// reports itself to the server once the page is drawn.
QByteArray cardPage(const QString& name, const QString& beacon, const QString& next) {
    return QStringLiteral(
               "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>%1</title>"
               "<style>a{position:absolute;display:block;width:400px;height:150px;"
               "background:#8c8;left:20px}</style></head><body>"
               "<a id=\"card\" href=\"教材/しかく.vnx\" style=\"top:20px\">しかく</a>"
               "<a id=\"next\" href=\"%3\" style=\"top:220px\">つぎ</a>"
               "<script>addEventListener('load', function () { requestAnimationFrame(function () {"
               "  requestAnimationFrame(function () { new Image().src = '%2?t=' + Date.now(); });"
               "}); });</script></body></html>")
        .arg(name, beacon, next)
        .toUtf8();
}

// The pids of the browser's page processes among the descendants of `root`: those the
// zygote forked, which keep the zygote's command line.
std::set<int> renderers(qint64 root) {
    std::set<int> found;
    const QList<qint64> tree = processTree(root);
    for (const qint64 pid : tree) {
        QFile command(QStringLiteral("/proc/%1/cmdline").arg(pid));
        if (!command.open(QIODevice::ReadOnly)) continue;
        const QByteArray line = command.readAll();
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly)) continue;
        const QByteArray text = stat.readAll();
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        const qint64 parent = fields.size() > 1 ? fields[1].toLongLong() : 0;
        if (line.contains("--type=renderer") || (line.contains("--type=zygote") && parent != root))
            found.insert(int(pid));
    }
    return found;
}

class PageRevivalE2E : public ProgramFixture {
protected:
    void SetUp() override {
        ProgramFixture::SetUp();
        log = layout.host(QStringLiteral("vuno.log"));
        qputenv("VUNO_TEST_LOG", log.toUtf8());
        qunsetenv("VUNO_TEST");
        layout.vuno(QStringLiteral("P"), u("<TATE>700</TATE><YOKO>900</YOKO>"
                                           "<OPEN1>index.html</OPEN1><NAME>作品</NAME>"));
        layout.write(QStringLiteral("P/index.html"),
                     cardPage(QStringLiteral("start"), server.url(QStringLiteral("/beacon/start")),
                              QStringLiteral("two.html")));
        layout.write(QStringLiteral("P/two.html"),
                     cardPage(QStringLiteral("two"), server.url(QStringLiteral("/beacon/two")),
                              QStringLiteral("index.html")));
        layout.write(u("P/教材/しかく.vnx"), "FD 10");
        program = layout.program(QStringLiteral("P/zepa"));
    }
    void TearDown() override {
        endVunos();
        qunsetenv("VUNO_TEST_LOG");
    }
    void endVunos() { endStandIns(log, screen); }

    int loads(const QString& page) const {
        return int(server.requests().count(QStringLiteral("/beacon/") + page));
    }
    // Ends every page process of the run; false when there was none to end.
    bool killPage(const ProgramRun& run) const {
        const std::set<int> pids = renderers(run.pid());
        for (const int pid : pids)
            ::kill(pid, SIGKILL);
        return !pids.empty();
    }
    // A real click on the page's card at `top` (20: the project, 220: the other page), the
    // pointer coming from the page's free part as a pupil's hand would.
    void clickCard(quint32 window, int top) const {
        const QRect place = screen.geometry(window);
        screen.move(place.x() + 600, place.y() + 500);
        screen.click(place.x() + 200, place.y() + 24 + top + 60);
    }
    // VUNO was started `times` times with the card's project, and its window is up: ZEPA has
    // done with that click.
    bool vunoOpened(int times) const {
        return logLines(log, QStringLiteral("arg")).filter(u("しかく.vnx")).size() >= times &&
               !screen.windowsNamed(u("しかく.vnx")).isEmpty();
    }

    QString log;
    QString program;
};

} // namespace

// Killed once, the page is back within 3 s by itself, and its card opens VUNO as before.
TEST_F(PageRevivalE2E, AKilledPageComesBackAndItsCardsWork) {
    ProgramRun run(display, layout, &opener);
    run.start(program, layout.host(QStringLiteral("P")));
    const quint32 window = screen.waitForWindow(layout.win(u("P/作品/")), kStartTimeout);
    ASSERT_NE(window, 0u) << run.output().toStdString();
    ASSERT_TRUE(waitFor([&] { return loads(QStringLiteral("start")) == 1; }, kStartTimeout));
    // The card works before the kill: the same click is what is asked of the page after it.
    clickCard(window, 20);
    ASSERT_TRUE(waitFor([&] { return vunoOpened(1); }, 20000)) << run.output().toStdString();
    endVunos();

    for (int round = 1; round <= 2; ++round) {
        QElapsedTimer since;
        ASSERT_TRUE(killPage(run)) << "no page process found below zepa";
        since.start();
        ASSERT_TRUE(waitFor([&] { return loads(QStringLiteral("start")) == 1 + round; }, 3000))
            << "round " << round << ": the page did not come back within 3 s\n"
            << run.output().toStdString();
        std::printf("[ PAGE BACK ] round %d: %lld ms after the kill\n", round,
                    static_cast<long long>(since.elapsed()));
        clickCard(window, 20);
        ASSERT_TRUE(waitFor([&] { return vunoOpened(1 + round); }, 20000))
            << "round " << round << ": the card opened nothing\n"
            << run.output().toStdString();
        endVunos();
    }
    EXPECT_EQ(loads(QStringLiteral("two")), 0) << "nothing else was loaded";
    EXPECT_FALSE(run.output().contains("back to the start page"));
    ASSERT_TRUE(screen.closeWindow(window));
    ASSERT_TRUE(run.waitForExit(20000)) << run.output().toStdString();
    EXPECT_TRUE(run.unexpectedMessages().isEmpty())
        << run.unexpectedMessages().join(u'\n').toStdString();
}

// A page whose process dies each time it comes back is loaded again a few times, and then the
// start page shows with a notice; its cards work.
TEST_F(PageRevivalE2E, APageThatKeepsDyingGivesWayToTheStartPage) {
    ProgramRun run(display, layout, &opener);
    run.start(program, layout.host(QStringLiteral("P")));
    const quint32 window = screen.waitForWindow(layout.win(u("P/作品/")), kStartTimeout);
    ASSERT_NE(window, 0u) << run.output().toStdString();
    ASSERT_TRUE(waitFor([&] { return loads(QStringLiteral("start")) == 1; }, kStartTimeout));
    clickCard(window, 220);
    ASSERT_TRUE(waitFor([&] { return loads(QStringLiteral("two")) == 1; }, 20000));

    // Each time the page is back, it dies again.
    int kills = 0;
    QElapsedTimer since;
    while (loads(QStringLiteral("start")) == 1 && kills < 8) {
        const int before = loads(QStringLiteral("two"));
        ASSERT_TRUE(killPage(run));
        ++kills;
        since.start();
        waitFor(
            [&] {
                return loads(QStringLiteral("two")) > before || loads(QStringLiteral("start")) > 1;
            },
            8000);
    }
    EXPECT_EQ(kills, 4) << "three reloads of the dying page, then the start page";
    EXPECT_EQ(loads(QStringLiteral("two")), 4);
    ASSERT_EQ(loads(QStringLiteral("start")), 2) << run.output().toStdString();
    std::printf("[ START PAGE ] after %d kills, %lld ms after the last\n", kills,
                static_cast<long long>(since.elapsed()));
    EXPECT_TRUE(run.output().contains("back to the start page")) << run.output().toStdString();
    clickCard(window, 20);
    ASSERT_TRUE(waitFor([&] { return vunoOpened(1); }, 20000)) << run.output().toStdString();
    ASSERT_TRUE(screen.closeWindow(window));
    ASSERT_TRUE(run.waitForExit(20000)) << run.output().toStdString();
    EXPECT_TRUE(run.unexpectedMessages().isEmpty())
        << run.unexpectedMessages().join(u'\n').toStdString();
}

// The page dies while VUNO's window lies over ZEPA's and comes back under it. Once VUNO's
// window goes, the page shows, though the pointer never moved: a white window would hold no
// card for the pupil's next click.
TEST_F(PageRevivalE2E, APageRevivedUnderVunosWindowShowsOnceUncovered) {
    ProgramRun run(display, layout, &opener);
    run.start(program, layout.host(QStringLiteral("P")));
    const quint32 window = screen.waitForWindow(layout.win(u("P/作品/")), kStartTimeout);
    ASSERT_NE(window, 0u) << run.output().toStdString();
    ASSERT_TRUE(waitFor([&] { return loads(QStringLiteral("start")) == 1; }, kStartTimeout));
    const QRect place = screen.geometry(window);
    const QPoint card(place.x() + 200, place.y() + 24 + 20 + 60);
    const QString shot = layout.host(QStringLiteral("shot.png"));
    const auto cardShows = [&] {
        return screen.screenshot(shot) && QImage(shot).pixel(card) == qRgb(0x88, 0xcc, 0x88);
    };
    ASSERT_TRUE(waitFor(cardShows, 10000)) << "the card was never drawn";
    clickCard(window, 20);
    ASSERT_TRUE(waitFor([&] { return vunoOpened(1); }, 20000)) << run.output().toStdString();
    ASSERT_TRUE(waitFor([&] { return !cardShows(); }, 10000)) << "VUNO's window left the card bare";

    ASSERT_TRUE(killPage(run)) << "no page process found below zepa";
    ASSERT_TRUE(waitFor([&] { return loads(QStringLiteral("start")) == 2; }, 3000))
        << run.output().toStdString();
    endVunos();
    EXPECT_TRUE(waitFor(cardShows, 3000)) << "the revived page stayed white";
    ASSERT_TRUE(screen.closeWindow(window));
    ASSERT_TRUE(run.waitForExit(20000)) << run.output().toStdString();
}
