#include "Harness.h"

#include <QImage>
#include <QProcess>
#include <QThread>
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

using namespace zepa::e2e;

namespace {

const int kStartTimeout = 60000;
const QSize kScreen(1024, 768);

// The display's pixels as the pupil sees them (the pointer is never part of them).
QImage grabDisplay(const QString& display) {
    xcb_connection_t* c = xcb_connect(display.toLatin1().constData(), nullptr);
    std::unique_ptr<xcb_connection_t, void (*)(xcb_connection_t*)> connection(c, xcb_disconnect);
    if (xcb_connection_has_error(c)) return {};
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    xcb_get_image_reply_t* reply =
        xcb_get_image_reply(c,
                            xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, screen->root, 0, 0,
                                          screen->width_in_pixels, screen->height_in_pixels, ~0u),
                            nullptr);
    if (!reply) return {};
    const QImage image(xcb_get_image_data(reply), screen->width_in_pixels, screen->height_in_pixels,
                       QImage::Format_RGB32);
    QImage copy = image.copy();
    std::free(reply);
    return copy;
}

// Where a window's inside lies on the screen, frame or no frame.
QRect placeOnScreen(const QString& display, quint32 window) {
    xcb_connection_t* c = xcb_connect(display.toLatin1().constData(), nullptr);
    std::unique_ptr<xcb_connection_t, void (*)(xcb_connection_t*)> connection(c, xcb_disconnect);
    if (xcb_connection_has_error(c)) return {};
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    xcb_get_geometry_reply_t* size =
        xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr);
    xcb_translate_coordinates_reply_t* origin = xcb_translate_coordinates_reply(
        c, xcb_translate_coordinates(c, window, screen->root, 0, 0), nullptr);
    QRect place;
    if (size && origin) place = QRect(origin->dst_x, origin->dst_y, size->width, size->height);
    std::free(size);
    std::free(origin);
    return place;
}

bool windowManagerRuns(const QString& display) {
    xcb_connection_t* c = xcb_connect(display.toLatin1().constData(), nullptr);
    std::unique_ptr<xcb_connection_t, void (*)(xcb_connection_t*)> connection(c, xcb_disconnect);
    if (xcb_connection_has_error(c)) return false;
    const char name[] = "_NET_SUPPORTING_WM_CHECK";
    xcb_intern_atom_reply_t* atom =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, sizeof name - 1, name), nullptr);
    if (!atom) return false;
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    xcb_get_property_reply_t* property = xcb_get_property_reply(
        c, xcb_get_property(c, 0, screen->root, atom->atom, XCB_ATOM_WINDOW, 0, 1), nullptr);
    const bool runs = property && xcb_get_property_value_length(property) > 0;
    std::free(property);
    std::free(atom);
    return runs;
}

// With ZEPA_E2E_SHOTS naming a folder, the pictures the test looked at are kept there.
void keep(const QImage& picture, const QString& name) {
    const QString folder = qEnvironmentVariable("ZEPA_E2E_SHOTS");
    if (!folder.isEmpty()) picture.save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
}

// True when `a` and `b` agree outside the rectangles in `except`.
bool sameOutside(const QImage& a, const QImage& b, const QList<QRect>& except, QPoint* first) {
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            bool skipped = false;
            for (const QRect& r : except)
                skipped = skipped || r.contains(x, y);
            if (!skipped && a.pixel(x, y) != b.pixel(x, y)) {
                *first = QPoint(x, y);
                return false;
            }
        }
    return true;
}

class BoardE2E : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        ASSERT_TRUE(display.ok()) << "Xvfb did not start";
        if (GetParam()) {
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("DISPLAY"), display.display());
            env.insert(QStringLiteral("HOME"), layout.home());
            windowManager.setProcessEnvironment(env);
            windowManager.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
            ASSERT_TRUE(windowManager.waitForStarted(10000)) << "openbox is not installed";
            ASSERT_TRUE(waitFor([&] { return windowManagerRuns(display.display()); }, 15000));
        }
    }
    void TearDown() override {
        if (windowManager.state() != QProcess::NotRunning) {
            windowManager.terminate();
            if (!windowManager.waitForFinished(5000)) windowManager.kill();
        }
    }
    void xdotool(const QStringList& args) {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), display.display());
        process.setProcessEnvironment(env);
        process.start(QStringLiteral("xdotool"), args);
        process.waitForFinished(10000);
    }
    void moveTo(QPoint p) {
        xdotool({"mousemove", "--sync", QString::number(p.x()), QString::number(p.y())});
    }
    void click(QPoint p) {
        moveTo(p);
        xdotool({"click", "1"});
    }
    void drag(QPoint from, QPoint to) {
        moveTo(from);
        xdotool({"mousedown", "1"});
        const int steps = 8;
        for (int i = 1; i <= steps; ++i)
            moveTo(from + (to - from) * i / steps);
        xdotool({"mouseup", "1"});
    }
    QImage settled() {
        // Waits for the board to finish painting what it was asked to.
        QImage last = grabDisplay(display.display());
        for (int i = 0; i < 50; ++i) {
            QThread::msleep(100);
            QImage now = grabDisplay(display.display());
            if (now == last) return now;
            last = now;
        }
        return last;
    }
    // A place on the tool strip, by the control's place inside the strip.
    static QPoint strip(int x, int y) { return QPoint(kScreen.width() - 50 + x, y); }

    Xvfb display{QStringLiteral("1024x768x24")};
    Layout layout;
    HttpServer server;
    StubOpener opener;
    Screen screen{display};
    QProcess windowManager;
};

TEST_P(BoardE2E, DrawEraseAndCutOverTheFrozenScreen) {
    layout.vuno("P", QString::fromUtf8("せってい\r\n<TATE>600</TATE><YOKO>800</YOKO>\r\n"
                                       "<OPEN1>index.html</OPEN1><NAME>作品</NAME>"
                                       "<LOAD>課題</LOAD>\r\n"));
    layout.page("P/index.html", server.url("/beacon/board"),
                QStringLiteral("<div style='background:linear-gradient(90deg,#036,#fc0);"
                               "height:500px'>ZEPA</div>"));
    const QString program = layout.program("P/zepa");
    ProgramRun run(display, layout, &opener);
    run.start(program, layout.host("P"));
    const quint32 window =
        screen.waitForWindow(layout.win(QString::fromUtf8("P/作品/")), kStartTimeout);
    ASSERT_NE(window, 0u) << run.output().toStdString();
    ASSERT_TRUE(waitFor([&] { return server.requested("/beacon/board"); }, kStartTimeout));
    const QRect main = placeOnScreen(display.display(), window);
    const QPoint button(main.right() - 19, main.bottom() - 22);

    // A rest of a second on the line-drawing button opens the board; Escape leaves it, and
    // the pointer still resting there does not open it again.
    moveTo(button);
    QThread::msleep(1500);
    const QImage opened = settled();
    ASSERT_EQ(opened.size(), kScreen);
    xdotool({"key", "Escape"});
    QThread::msleep(2000);
    const QImage closed = settled();
    moveTo(QPoint(300, 300));
    const QImage before = settled();
    EXPECT_NE(opened.pixel(strip(25, 700)), before.pixel(strip(25, 700)));
    EXPECT_EQ(closed.pixel(strip(25, 700)), before.pixel(strip(25, 700)));

    const QRect buttonSquare(button - QPoint(25, 25), QSize(50, 50));
    const QRect stripColumn(kScreen.width() - 50, 0, 50, kScreen.height());
    // The address line's caret blinks between any two pictures of the screen.
    const QRect addressLine(main.left(), main.top(), main.width(), 24);

    click(button);
    ASSERT_TRUE(waitFor(
        [&] {
            return grabDisplay(display.display()).pixel(strip(25, 700)) !=
                   before.pixel(strip(25, 700));
        },
        10000))
        << "the board did not open";
    const QString shots = QString::fromLatin1(GetParam() ? "openbox-" : "none-");
    const QImage board = settled();
    keep(board, shots + QStringLiteral("1-opened"));
    QPoint at;
    EXPECT_TRUE(sameOutside(board, before, {stripColumn, buttonSquare, addressLine}, &at))
        << "differs at " << at.x() << "," << at.y();

    // A red stroke: only pure red where the picture changed.
    drag(QPoint(100, 100), QPoint(400, 130));
    const QImage stroked = settled();
    keep(stroked, shots + QStringLiteral("2-red-stroke"));
    int red = 0;
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 600; ++x)
            if (stroked.pixel(x, y) != board.pixel(x, y)) {
                ASSERT_EQ(stroked.pixel(x, y), qRgb(255, 0, 0)) << x << "," << y;
                ++red;
            }
    EXPECT_GT(red, 300 * 4);

    // The eraser across it shows the grab again.
    click(strip(25, 317));
    drag(QPoint(250, 60), QPoint(250, 200));
    const QImage erased = settled();
    keep(erased, shots + QStringLiteral("3-erased"));
    for (int y = 100; y < 140; ++y)
        EXPECT_EQ(erased.pixel(250, y), board.pixel(250, y)) << "250," << y;

    // A cut placed elsewhere is the source region, pixel for pixel.
    click(strip(25, 500));
    drag(QPoint(450, 300), QPoint(570, 380));
    click(QPoint(150, 450));
    const QImage placed = settled();
    keep(placed, shots + QStringLiteral("4-cut-placed"));
    EXPECT_EQ(placed.copy(150, 450, 120, 80), board.copy(450, 300, 120, 80));

    // Its menu turns it by the angle box's 30 degrees; a chalk then stamps the board as the
    // pupil sees it.
    moveTo(QPoint(200, 480));
    xdotool({"click", "3"});
    QThread::msleep(500);
    xdotool({"key", "Down", "Down", "Down", "Return"});
    const QImage turned = settled();
    keep(turned, shots + QStringLiteral("5-turned"));
    EXPECT_NE(turned.copy(150, 450, 120, 80), placed.copy(150, 450, 120, 80));
    click(strip(24, 49));
    moveTo(QPoint(300, 300));
    const QImage stamped = settled();
    keep(stamped, shots + QStringLiteral("6-stamped"));
    EXPECT_TRUE(sameOutside(stamped, turned, {stripColumn}, &at))
        << "the stamp differs at " << at.x() << "," << at.y();

    xdotool({"key", "Escape"});
    ASSERT_TRUE(waitFor(
        [&] {
            return grabDisplay(display.display()).pixel(strip(25, 700)) ==
                   before.pixel(strip(25, 700));
        },
        10000))
        << "Escape did not leave the board";
    ASSERT_TRUE(screen.closeWindow(window));
    ASSERT_TRUE(run.waitForExit(20000)) << run.output().toStdString();
}

INSTANTIATE_TEST_SUITE_P(WindowManager, BoardE2E, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "openbox" : "none"; });

} // namespace
