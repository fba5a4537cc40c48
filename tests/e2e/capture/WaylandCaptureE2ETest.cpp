// The drawing board and the region capture on Wayland desktops, whose XWayland refuses to
// give its root window: under sway the picture comes from the desktop's Screenshot portal
// and holds native Wayland windows too; under mutter alone, which offers no portal backend,
// the board shows ZEPA's own windows and says once that the desktop gives no picture.

#include "BoardFixture.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QThread>
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <functional>
#include <memory>

using namespace zepa::e2e;

namespace {

// ZEPA's page and the native window beside it, in colours nothing else on the screen has.
const QRgb kPage = qRgb(255, 0, 255);
const QRgb kNative = qRgb(0, 192, 0);

// The pixels of one X window as it holds them, and its place on the screen; a null picture
// when the server refuses.
QImage windowPixels(const QString& display, quint32 window, QRect* place) {
    *place = placeOnScreen(display, window);
    xcb_connection_t* c = xcb_connect(display.toLatin1().constData(), nullptr);
    std::unique_ptr<xcb_connection_t, void (*)(xcb_connection_t*)> connection(c, xcb_disconnect);
    if (place->isEmpty() || xcb_connection_has_error(c)) return {};
    xcb_get_image_reply_t* reply =
        xcb_get_image_reply(c,
                            xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, window, 0, 0,
                                          uint16_t(place->width()), uint16_t(place->height()), ~0u),
                            nullptr);
    QImage picture;
    if (reply && xcb_get_image_data_length(reply) >= place->width() * place->height() * 4)
        picture =
            QImage(xcb_get_image_data(reply), place->width(), place->height(), QImage::Format_RGB32)
                .copy();
    std::free(reply);
    return picture;
}

// The share of a picture's pixels that are exactly `colour`.
double share(const QImage& picture, QRgb colour) {
    if (picture.isNull()) return 0;
    qint64 count = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            count += (picture.pixel(x, y) & 0xffffff) == (colour & 0xffffff);
    return double(count) / (double(picture.width()) * picture.height());
}

// One compositor session for every case of a suite: starting one is the costly part.
template <SessionKind kKind> class WaylandCapture : public ::testing::Test {
protected:
    static void SetUpTestSuite() { session = startSession(kKind, kScreen).release(); }
    static void TearDownTestSuite() {
        delete session;
        session = nullptr;
    }
    void SetUp() override { ASSERT_TRUE(session->ok()) << session->failure().toStdString(); }

    QByteArray run(const QString& program, const QStringList& args) const {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        session->addTo(env);
        process.setProcessEnvironment(env);
        process.start(program, args);
        process.waitForFinished(20000);
        return process.readAllStandardOutput();
    }
    void xdotool(const QStringList& args) const { run(QStringLiteral("xdotool"), args); }
    void moveTo(QPoint p) const { screen.move(p.x(), p.y()); }
    void click(QPoint p) const {
        moveTo(p);
        xdotool({"click", "1"});
    }
    void drag(QPoint from, QPoint to) const {
        moveTo(from);
        xdotool({"mousedown", "1"});
        for (int i = 1; i <= 8; ++i)
            moveTo(from + (to - from) * i / 8);
        xdotool({"mouseup", "1"});
    }
    // ZEPA's visible windows that cover the whole screen: the board or the region window.
    quint32 fullScreenWindow(qint64 pid) const {
        for (const QByteArray& id : run(QStringLiteral("xdotool"),
                                        {"search", "--onlyvisible", "--pid", QString::number(pid)})
                                        .split('\n')) {
            bool ok = false;
            const quint32 window = id.trimmed().toUInt(&ok);
            QRect place;
            if (ok && !windowPixels(session->display(), window, &place).isNull() &&
                place == QRect(QPoint(0, 0), kScreen))
                return window;
        }
        return 0;
    }
    // zepa on an 800 x 600 window over a page of one colour; the main window's id once the
    // page has loaded, 0 when it did not come up.
    quint32 startOnColouredPage(ProgramRun& zepa) {
        layout.vuno("P", QString::fromUtf8("せってい\r\n<TATE>600</TATE><YOKO>800</YOKO>\r\n"
                                           "<OPEN1>index.html</OPEN1><NAME>作品</NAME>"
                                           "<LOAD>課題</LOAD>\r\n"));
        layout.page("P/index.html", server.url(QStringLiteral("/beacon/page")),
                    QStringLiteral("<style>body{margin:0;background:#f0f}</style>"));
        zepa.start(layout.program("P/zepa"), layout.host("P"));
        const quint32 window =
            screen.waitForWindow(layout.win(QString::fromUtf8("P/作品/")), kStartTimeout);
        if (window == 0 ||
            !waitFor([&] { return server.requested(QStringLiteral("/beacon/page")); },
                     kStartTimeout))
            return 0;
        // Loaded is not yet painted: a busy machine may show the page's colour a while later.
        if (!waitFor(
                [&] {
                    QRect place;
                    return share(windowPixels(session->display(), window, &place), kPage) > 0.3;
                },
                kStartTimeout))
            return 0;
        return window;
    }
    // The side bar's line-drawing button of the main window `window`.
    QPoint lineDrawingButton(quint32 window) const {
        QRect main;
        windowPixels(session->display(), window, &main);
        return {main.right() - 19, main.bottom() - 22};
    }
    // Clicks the line-drawing button and waits for a board whose picture is `ready`; that
    // picture (or the last one seen), and the time from the click to it.
    QImage openBoard(ProgramRun& zepa, QPoint button,
                     const std::function<bool(const QImage&)>& ready, qint64* elapsedMs) {
        QElapsedTimer clock;
        clock.start();
        click(button);
        QImage board;
        waitFor(
            [&] {
                const quint32 window = fullScreenWindow(zepa.pid());
                QRect place;
                board = window ? windowPixels(session->display(), window, &place) : QImage();
                return !board.isNull() && ready(board);
            },
            15000);
        *elapsedMs = clock.elapsed();
        return board;
    }

    static Desktop* session;
    Layout layout;
    HttpServer server;
    StubOpener opener;
    Screen screen{*session};
};

template <SessionKind kKind> Desktop* WaylandCapture<kKind>::session = nullptr;

using SwayCapture = WaylandCapture<SessionKind::Sway>;
using MutterCapture = WaylandCapture<SessionKind::Mutter>;

TEST_F(SwayCapture, TheBoardAndASavedRegionHoldTheScreenNativeWindowsIncluded) {
    // A native Wayland window of one colour beside ZEPA's: sway tiles the two side by side.
    QProcess native;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    session->addTo(env);
    env.insert(QStringLiteral("HOME"), layout.home());
    native.setProcessEnvironment(env);
    native.start(QStringLiteral("foot"), {QStringLiteral("--override=colors.background=00c000"),
                                          QStringLiteral("--override=cursor.color=00c000 00c000"),
                                          QStringLiteral("sleep"), QStringLiteral("600")});
    ASSERT_TRUE(native.waitForStarted(10000)) << "foot is not installed";
    struct Ender {
        QProcess& process;
        ~Ender() {
            process.terminate();
            if (!process.waitForFinished(5000)) process.kill();
        }
    } ender{native};

    static const QRegularExpression shown(QStringLiteral("\"app_id\":\\s*\"foot\""));
    ASSERT_TRUE(waitFor(
        [&] {
            return shown
                .match(QString::fromUtf8(static_cast<WaylandSession*>(session)->swaymsg(
                    {QStringLiteral("-t"), QStringLiteral("get_tree")})))
                .hasMatch();
        },
        15000))
        << "foot's window did not come";

    ProgramRun zepa(*session, layout, &opener);
    const quint32 window = startOnColouredPage(zepa);
    ASSERT_NE(window, 0u) << zepa.output().toStdString();
    qint64 elapsed = 0;
    const QImage board = openBoard(
        zepa, lineDrawingButton(window),
        [](const QImage& picture) {
            return share(picture, kPage) > 0.15 && share(picture, kNative) > 0.15;
        },
        &elapsed);
    keep(board, QStringLiteral("sway-board"));
    ASSERT_FALSE(board.isNull()) << "no board\n" << zepa.output().toStdString();
    std::printf("[ sway ] board shown %lld ms after the click\n", static_cast<long long>(elapsed));
    EXPECT_GT(share(board, kPage), 0.15) << "ZEPA's page is not on the board";
    EXPECT_GT(share(board, kNative), 0.15) << "the native window is not on the board";

    // The 800 ms capture from the board's capture menu; a region across both windows.
    const qsizetype windows = screen.windowsOf(zepa.pid()).size();
    click(QPoint(kScreen.width() - 25, 538));
    ASSERT_TRUE(waitFor([&] { return screen.windowsOf(zepa.pid()).size() > windows; }, 10000))
        << "no capture menu";
    xdotool({"key", "Down", "Return"});
    const QString title = QStringLiteral("名前を付けて保存");
    quint32 region = 0;
    // The region window takes the drag once it shows its size readout, red at the top right.
    ASSERT_TRUE(waitFor(
        [&] {
            const QList<quint32> found = screen.windowsNamed(title);
            region = found.isEmpty() ? 0 : found.first();
            QRect place;
            const QImage picture =
                region ? windowPixels(session->display(), region, &place) : QImage();
            return !picture.isNull() && picture.pixel(kScreen.width() - 128, 1) == qRgb(255, 0, 0);
        },
        10000))
        << "no region window";
    drag(QPoint(20, 300), QPoint(kScreen.width() - 80, 340));
    ASSERT_TRUE(waitFor(
        [&] {
            const quint32 focused = screen.focused();
            return focused != region && screen.title(focused) == title;
        },
        10000))
        << "no save dialog over the region window";
    xdotool({"type", "region.bmp"});
    xdotool({"key", "Return"});
    const QString bmp = layout.host(QString::fromUtf8("P/作品/region.bmp"));
    ASSERT_TRUE(waitFor([&] { return QFile::exists(bmp) && QImage(bmp).width() > 0; }, 10000))
        << "nothing saved";
    const QImage saved = QImage(bmp).convertToFormat(QImage::Format_RGB32);
    keep(saved, QStringLiteral("sway-region"));
    EXPECT_EQ(saved.size(), QSize(kScreen.width() - 100, 40));
    EXPECT_GT(share(saved, kPage), 0.15) << "ZEPA's page is not in the saved region";
    EXPECT_GT(share(saved, kNative), 0.15) << "the native window is not in the saved region";
    EXPECT_FALSE(zepa.output().contains("Screenshot portal gave no picture"));

    ASSERT_TRUE(screen.closeWindow(window));
    ASSERT_TRUE(zepa.waitForExit(20000)) << zepa.output().toStdString();
}

TEST_F(MutterCapture, WithoutAScreenPictureTheBoardShowsZepaAndSaysSoOnce) {
    ProgramRun zepa(*session, layout, &opener);
    const quint32 window = startOnColouredPage(zepa);
    ASSERT_NE(window, 0u) << zepa.output().toStdString();
    const QPoint button = lineDrawingButton(window);
    click(button);
    const quint32 box = screen.waitForWindowTitled(QStringLiteral("ZEPA"), 15000);
    ASSERT_NE(box, 0u) << "no message\n" << zepa.output().toStdString();
    screen.pressKey(box, QStringLiteral("Return"));
    QImage board;
    ASSERT_TRUE(waitFor(
        [&] {
            const quint32 found = fullScreenWindow(zepa.pid());
            QRect place;
            board = found ? windowPixels(session->display(), found, &place) : QImage();
            return !board.isNull() && share(board, kPage) > 0.2;
        },
        15000))
        << "the board does not show ZEPA's window";
    keep(board, QStringLiteral("mutter-board"));
    xdotool({"key", "Escape"});
    ASSERT_TRUE(waitFor([&] { return fullScreenWindow(zepa.pid()) == 0; }, 10000));

    // The second board comes without the message.
    moveTo(QPoint(200, 200));
    qint64 elapsed = 0;
    const QImage again = openBoard(
        zepa, button, [](const QImage& picture) { return share(picture, kPage) > 0.2; }, &elapsed);
    std::printf("[ mutter ] board shown %lld ms after the click\n",
                static_cast<long long>(elapsed));
    EXPECT_GT(share(again, kPage), 0.2);
    EXPECT_TRUE(screen.windowsNamed(QStringLiteral("ZEPA")).isEmpty() ||
                screen.waitForWindowTitled(QStringLiteral("ZEPA"), 1000) == 0);
    xdotool({"key", "Escape"});
    ASSERT_TRUE(waitFor([&] { return fullScreenWindow(zepa.pid()) == 0; }, 10000));
    ASSERT_TRUE(screen.closeWindow(window));
    ASSERT_TRUE(zepa.waitForExit(20000)) << zepa.output().toStdString();
}

} // namespace
