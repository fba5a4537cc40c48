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
    // of the rectangle's size; black where the display could not be read.
    virtual QImage grab(const QRect& rect) = 0;
};

} // namespace zepa
