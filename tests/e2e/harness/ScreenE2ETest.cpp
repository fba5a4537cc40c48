// The harness's hand on the mouse and the keyboard: each click and key lands, also where the
// pointer or the keyboard already is, and none of them waits for something that never comes.

#include "Harness.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

using namespace zepa::e2e;

namespace {

// A window over the whole screen that counts the presses of buttons and keys it is given.
class PressCounter {
public:
    explicit PressCounter(const QString& display)
        : connection_(xcb_connect(display.toLatin1().constData(), nullptr), xcb_disconnect) {
        xcb_connection_t* c = connection_.get();
        if (xcb_connection_has_error(c)) return;
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
        window_ = xcb_generate_id(c);
        const uint32_t events = XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_KEY_PRESS |
                                XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        xcb_create_window(c, XCB_COPY_FROM_PARENT, window_, screen->root, 0, 0,
                          screen->width_in_pixels, screen->height_in_pixels, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_EVENT_MASK,
                          &events);
        const char title[] = "press counter";
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, window_, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                            sizeof title - 1, title);
        xcb_map_window(c, window_);
        xcb_flush(c);
    }
    quint32 window() const { return window_; }
    // Reads what the server has sent so far.
    void take() {
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection_.get())) {
            switch (event->response_type & 0x7f) {
            case XCB_MAP_NOTIFY:
                mapped_ = true;
                break;
            case XCB_BUTTON_PRESS: {
                const auto* press = reinterpret_cast<xcb_button_press_event_t*>(event);
                ++clicks_;
                lastClick_ = QPoint(press->root_x, press->root_y);
                break;
            }
            case XCB_KEY_PRESS:
                ++keys_;
                break;
            default:
                break;
            }
            std::free(event);
        }
    }
    bool mapped() {
        take();
        return mapped_;
    }
    int clicks() {
        take();
        return clicks_;
    }
    int keys() {
        take();
        return keys_;
    }
    QPoint lastClick() const { return lastClick_; }

private:
    std::unique_ptr<xcb_connection_t, void (*)(xcb_connection_t*)> connection_;
    quint32 window_ = 0;
    bool mapped_ = false;
    int clicks_ = 0;
    int keys_ = 0;
    QPoint lastClick_;
};

TEST(ScreenE2E, ClicksAndKeysLandAtOnceAlsoWhereThePointerAndTheKeyboardAlreadyAre) {
    Xvfb display(QStringLiteral("640x480x24"));
    ASSERT_TRUE(display.ok());
    Screen screen(display);
    PressCounter counter(display.display());
    ASSERT_TRUE(waitFor([&] { return counter.mapped(); }, 10000));

    // The first to a new place, then the same place twice more: the pointer is already there.
    QElapsedTimer clock;
    for (int n = 1; n <= 3; ++n) {
        SCOPED_TRACE(n);
        clock.start();
        screen.click(200, 150);
        ASSERT_TRUE(waitFor([&] { return counter.clicks() == n; }, 5000)) << "the click was lost";
        EXPECT_LT(clock.elapsed(), 3000);
        EXPECT_EQ(counter.lastClick(), QPoint(200, 150));
        EXPECT_EQ(screen.pointer(), QPoint(200, 150));
    }
    clock.start();
    screen.move(200, 150);
    screen.move(300, 250);
    EXPECT_EQ(screen.pointer(), QPoint(300, 250));
    EXPECT_LT(clock.elapsed(), 3000);

    // Keys to the window that has the keyboard already.
    for (int n = 1; n <= 2; ++n) {
        SCOPED_TRACE(n);
        clock.start();
        screen.pressKey(counter.window(), QStringLiteral("a"));
        ASSERT_TRUE(waitFor([&] { return counter.keys() == n; }, 5000)) << "the key was lost";
        EXPECT_LT(clock.elapsed(), 3000);
    }
}

} // namespace
