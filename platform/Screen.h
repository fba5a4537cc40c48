#pragma once

#include <QImage>
#include <QRect>
#include <QSize>

namespace zepa {

class Screen {
public:
    virtual ~Screen() = default;
    virtual QSize primarySize() const = 0;
    // The pixels the primary screen shows in `rect`, without the pointer. Always a picture
    // of the rectangle's size; where the screen could not be read, the program's own windows
    // on black.
    virtual QImage grab(const QRect& rect) = 0;
    // False when the last grab could not read the screen and holds only the program's own
    // windows (a desktop that gives no picture of its screen).
    virtual bool lastGrabHeldScreen() const { return true; }
};

} // namespace zepa
