/*
 * Holds one X connection for the object's life and asks the server for a single root-window pixel
 * on each colour() call. The constructor sets root_ only when the connection works and the first
 * screen has depth 24; otherwise ok() stays false and colour() returns nothing without a request.
 */
#include "ScreenPoint.h"

#include <cstdlib>
#include <xcb/xcb.h>

namespace zepa::bench {

ScreenPoint::ScreenPoint(const QString& display, int x, int y) : x_(x), y_(y) {
    connection_ = xcb_connect(display.toLatin1().constData(), nullptr);
    if (xcb_connection_has_error(connection_)) return;
    const xcb_setup_t* setup = xcb_get_setup(connection_);
    const xcb_screen_iterator_t screen = xcb_setup_roots_iterator(setup);
    if (screen.rem > 0 && screen.data->root_depth == 24) root_ = screen.data->root;
}

ScreenPoint::~ScreenPoint() {
    // xcb_connect returns an object even when it fails, and that one must be released too.
    xcb_disconnect(connection_);
}

std::optional<std::uint32_t> ScreenPoint::colour() const {
    if (!ok()) return std::nullopt;
    const xcb_get_image_cookie_t cookie =
        xcb_get_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, root_, std::int16_t(x_),
                      std::int16_t(y_), 1, 1, ~0u);
    xcb_get_image_reply_t* reply = xcb_get_image_reply(connection_, cookie, nullptr);
    if (!reply) return std::nullopt;
    std::optional<std::uint32_t> pixel;
    // Depth 24 comes as 32 bits a pixel, blue first.
    if (xcb_get_image_data_length(reply) >= 4) {
        const std::uint8_t* data = xcb_get_image_data(reply);
        // Bytes e0 80 20 become 0x2080e0.
        pixel = std::uint32_t(data[2]) << 16 | std::uint32_t(data[1]) << 8 | data[0];
    }
    std::free(reply);
    return pixel;
}

} // namespace zepa::bench
