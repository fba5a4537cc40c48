#pragma once

// The drawing board's end-to-end fixture: zepa under a virtual display of its own, with or
// without a window manager, and the pixels as the pupil sees them.

#include "Harness.h"

#include <QImage>
#include <QProcess>
#include <QThread>
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <functional>
#include <memory>

namespace zepa::e2e {

inline const int kStartTimeout = 60000;
inline const QSize kScreen(1024, 768);

// The display's pixels as the pupil sees them (the pointer is never part of them).
inline QImage grabDisplay(const QString& display) {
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
inline QRect placeOnScreen(const QString& display, quint32 window) {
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

inline bool windowManagerRuns(const QString& display) {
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
inline void keep(const QImage& picture, const QString& name) {
    const QString folder = qEnvironmentVariable("ZEPA_E2E_SHOTS");
    if (!folder.isEmpty()) picture.save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
}

// True when `a` and `b` agree outside the rectangles in `except`.
inline bool sameOutside(const QImage& a, const QImage& b, const QList<QRect>& except,
                        QPoint* first) {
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
    void moveTo(QPoint p) { screen.move(p.x(), p.y()); }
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
    // Does `open` (a click on a menu's button) and waits for the menu it opens: one window
    // more of the program `pid`. False when none came.
    bool menuOpens(qint64 pid, const std::function<void()>& open) {
        const qsizetype shown = screen.windowsOf(pid).size();
        open();
        return waitFor([&] { return screen.windowsOf(pid).size() > shown; }, 10000);
    }
    // Waits for a window titled `title` besides those in `known` to have the keyboard: a
    // dialog that can take what is typed; 0 when none came.
    quint32 typedInto(const QString& title, const QList<quint32>& known) {
        quint32 window = 0;
        const bool typable = waitFor(
            [&] {
                window = screen.focused();
                return !known.contains(window) && screen.title(window).contains(title);
            },
            10000);
        return typable ? window : 0;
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
    // zepa on an 800 x 600 window over a page of one gradient, the save folder "P/作品/"
    // unless `saveBase` (a SAVE setting) puts "作品" elsewhere; the main window's id once its
    // page has loaded, 0 when it did not come up.
    quint32 startOnGradientPage(ProgramRun& run, const QString& beacon,
                                const QString& saveBase = {}) {
        const QString save =
            saveBase.isEmpty() ? QString() : QStringLiteral("<SAVE>%1</SAVE>").arg(saveBase);
        layout.vuno("P", QString::fromUtf8("せってい\r\n<TATE>600</TATE><YOKO>800</YOKO>\r\n"
                                           "<OPEN1>index.html</OPEN1><NAME>作品</NAME>"
                                           "<LOAD>課題</LOAD>\r\n") +
                             save);
        layout.page("P/index.html", server.url(beacon),
                    QStringLiteral("<div style='background:linear-gradient(90deg,#036,#fc0);"
                                   "height:500px'>ZEPA</div>"));
        run.start(layout.program("P/zepa"), layout.host("P"));
        const QString saveFolder = saveBase.isEmpty() ? layout.win(QString::fromUtf8("P/作品/"))
                                                      : saveBase + QString::fromUtf8("\\作品\\");
        const quint32 window = screen.waitForWindow(saveFolder, kStartTimeout);
        if (window == 0 || !waitFor([&] { return server.requested(beacon); }, kStartTimeout))
            return 0;
        return window;
    }
    // The side bar's line-drawing button of the main window at `main`.
    static QPoint lineDrawingButton(const QRect& main) {
        return {main.right() - 19, main.bottom() - 22};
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

} // namespace zepa::e2e
