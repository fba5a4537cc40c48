#pragma once

#include "platform/Screen.h"

namespace zepa {

// The primary screen through Qt, grabbed without the pointer.
class QtScreen : public Screen {
public:
    QSize primarySize() const override;
    QImage grab(const QRect& rect) override;
};

} // namespace zepa
