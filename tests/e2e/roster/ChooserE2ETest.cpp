#include "Harness.h"

#include "platform/posix/IconvCodec.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>

using namespace zepa::e2e;

namespace {

const int kStartTimeout = 60000;
const QString kChooserTitle = QStringLiteral("名前フォルダの設定");

// Puts the three-byte UTF-8 byte order mark before the encoded text. Grade file 2 goes without it,
// as it is written in CP932.
QByteArray utf8WithMark(const QString& text) {
    return "\xEF\xBB\xBF" + text.toUtf8();
}

// Centres of the chooser's buttons in its design of 1113 x 660, from its client area's top-left
// corner; the bars' from their own top-left corner.
QPoint gradeButton(int tag) {
    const int tops[] = {24, 89, 155, 221, 286, 352, 418};
    return {442 + 100, tops[tag - 1] + 30};
}
QPoint classButton(int tag) {
    return {411 + 120, 13 + 61 * (tag - 1) + 27};
}
QPoint nameButton(int slot) {
    const int lefts[] = {16, 198, 380, 562, 744, 927};
    return {lefts[(slot - 1) / 7] + 85, 7 + 71 * ((slot - 1) % 7) + 32};
}
// OK on a confirm bar and the right-hand button of any bar.
QPoint okButton() {
    return {621 + 76, 8 + 29};
}
QPoint rightBarButton() {
    return {821 + 76, 8 + 29};
}

// Where a point of the design lies on a chooser of `size`: the design is drawn at the scale
// that fits, centred across; the bars keep to the bottom edge.
QPoint onChooser(QSize size, QPoint design, bool onBar) {
    const double scale = std::min(size.width() / 1113.0, size.height() / 660.0);
    const int left = (size.width() - int(std::lround(1113 * scale))) / 2;
    const int barTop = size.height() - int(std::lround(74 * scale));
    return {left + int(std::lround(design.x() * scale)),
            (onBar ? barTop : 0) + int(std::lround(design.y() * scale))};
}

class ChooserE2E : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(display.ok()) << "Xvfb did not start";
        layout.vuno("P", QStringLiteral("<TATE>720</TATE><YOKO>1024</YOKO>\r\n"
                                        "<OPEN1>index.html</OPEN1><NAME>作品</NAME>\r\n"));
        layout.page("P/index.html", server.url(QStringLiteral("/beacon/first-page")));
        layout.write(QStringLiteral("P/VUNO/学年名.txt"),
                     utf8WithMark(QStringLiteral("<学年名>\r\n１年\r\n２年\r\n")));
        // The chooser only opens when grade file 1 is there.
        layout.write(QStringLiteral("P/VUNO/学年1.txt"),
                     utf8WithMark(QStringLiteral("<学級名>\r\n<1>\r\nかい\r\n")));
        // Schools keep their lists in whatever their editor saves: here the ANSI code page.
        layout.write(
            QStringLiteral("P/VUNO/学年2.txt"),
            zepa::IconvCodec("CP932").encode(QStringLiteral("<学級名>\r\n１組\r\n２組\r\n"
                                                            "<1 １組>\r\nあおい\r\nいつき\r\n"
                                                            "<2 ２組>\r\nうみ\r\n")));
    }

    // Starts the classroom program and waits for the chooser; its client area on the screen.
    QRect startChooser() {
        run.start(layout.program("P/_zepa"), layout.host("P"));
        chooser = screen.waitForWindow(kChooserTitle, kStartTimeout);
        if (chooser == 0) return {};
        return screen.geometry(chooser);
    }
    void click(const QRect& chooserArea, const QPoint& design, bool onBar = false) const {
        const QPoint at = onChooser(chooserArea.size(), design, onBar);
        screen.click(chooserArea.left() + at.x(), chooserArea.top() + at.y());
    }
    // ２年, １組, いつき, each confirmed.
    void chooseItsuki(const QRect& area) const {
        click(area, gradeButton(2));
        click(area, okButton(), true);
        click(area, classButton(1));
        click(area, okButton(), true);
        click(area, nameButton(2));
        click(area, okButton(), true);
    }

    // Members are built in this order and destroyed in reverse: screen and run take display and
    // layout, so they must stay declared after them.
    Xvfb display;
    Layout layout;
    HttpServer server;
    Screen screen{display};
    ProgramRun run{display, layout};
    quint32 chooser = 0;
};

TEST_F(ChooserE2E, PupilsChoiceAddsGradeClassAndNameToTheSaveFolder) {
    const QRect area = startChooser();
    ASSERT_FALSE(area.isEmpty()) << run.output().toStdString();
    EXPECT_EQ(area.size(), QSize(1024, 720)) << "the chooser covers the main window";

    chooseItsuki(area);

    const QString saveFolder = layout.win(QStringLiteral("P/作品/２年/１組/いつき/"));
    const quint32 main = screen.waitForWindow(saveFolder, kStartTimeout);
    ASSERT_NE(main, 0u) << run.output().toStdString();
    EXPECT_TRUE(QFileInfo(layout.host(QStringLiteral("P/作品/２年/１組/いつき"))).isDir());
    EXPECT_TRUE(screen.windowsNamed(kChooserTitle).isEmpty());
    ASSERT_TRUE(waitFor([&] { return server.requested("/beacon/first-page"); }, kStartTimeout))
        << "the start page did not load";

    ASSERT_TRUE(screen.closeWindow(main));
    ASSERT_TRUE(run.waitForExit(20000)) << run.output().toStdString();
    EXPECT_EQ(run.exitCode(), 0);
    EXPECT_TRUE(layout.exists(QStringLiteral("P/作品/２年/１組/いつき/ZEPADATE.csv")));
}

// The works dialog of a pupil in a class folder: the keys that climb in other dialogs, and a
// link to a classmate's folder, lead nowhere; what opens is the pupil's own work.
TEST_F(ChooserE2E, ThePupilsOpenWorksButtonShowsOnlyTheirOwnWorks) {
    layout.write(QStringLiteral("P/作品/２年/１組/いつき/わたしの.vnx"), "mine");
    layout.write(QStringLiteral("P/作品/２年/１組/あおい/あおいの.vnx"), "classmate's");
    layout.write(QStringLiteral("P/作品/２年/１組/クラスの.vnx"), "the class's");
    ASSERT_TRUE(QFile::link(layout.host(QStringLiteral("P/作品/２年/１組/あおい")),
                            layout.host(QStringLiteral("P/作品/２年/１組/いつき/となり"))));
    const QRect area = startChooser();
    ASSERT_FALSE(area.isEmpty()) << run.output().toStdString();
    chooseItsuki(area);
    const quint32 main =
        screen.waitForWindow(layout.win(QStringLiteral("P/作品/２年/１組/いつき/")), kStartTimeout);
    ASSERT_NE(main, 0u) << run.output().toStdString();
    ASSERT_TRUE(waitFor([&] { return server.requested("/beacon/first-page"); }, kStartTimeout));

    const QRect window = screen.geometry(main);
    screen.click(window.right() - 19, window.top() + 24 + 331 + 20);
    const quint32 dialog = screen.waitForWindowTitled(QStringLiteral("VUNOの作品"), 20000);
    ASSERT_NE(dialog, 0u) << "no works dialog";
    for (const char* key : {"BackSpace", "alt+Up", "alt+Left"})
        screen.pressKey(dialog, QString::fromLatin1(key));
    screen.typeText(dialog, QStringLiteral("../"));
    screen.pressKey(dialog, QStringLiteral("ctrl+a"));
    screen.pressKey(dialog, QStringLiteral("Return"));
    EXPECT_NE(screen.waitForWindow(QStringLiteral("わたしの.vnx"), 20000), 0u)
        << "the pupil's own work did not open";
    EXPECT_TRUE(screen.windowsNamed(QStringLiteral("クラスの.vnx")).isEmpty());
    EXPECT_TRUE(screen.windowsNamed(QStringLiteral("あおいの.vnx")).isEmpty());
    EXPECT_EQ(layout.read(QStringLiteral("P/作品/２年/１組/あおい/あおいの.vnx")), "classmate's");

    ASSERT_TRUE(screen.closeWindow(main));
    ASSERT_TRUE(run.waitForExit(20000)) << run.output().toStdString();
}

TEST_F(ChooserE2E, QuitEndsTheProgramAfterTheNotice) {
    const QRect area = startChooser();
    ASSERT_FALSE(area.isEmpty()) << run.output().toStdString();

    click(area, rightBarButton(), true);
    // The wait notice is the one window 84 pixels high.
    const qint64 pid = run.pid();
    bool noticeSeen = false;
    const bool ended = waitFor(
        [&] {
            for (quint32 window : screen.windowsOf(pid))
                noticeSeen = noticeSeen || screen.geometry(window).height() == 84;
            return !run.running();
        },
        20000);
    ASSERT_TRUE(ended) << "the program kept running";
    EXPECT_TRUE(noticeSeen) << "no notice before the end";
    EXPECT_EQ(run.exitCode(), 0);
    EXPECT_FALSE(layout.exists(QStringLiteral("P/作品"))) << "no save folder without a name";
}

} // namespace
