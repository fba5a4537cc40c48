#pragma once

// One point of the virtual display's screen, read as the pupil would see it: a window's
// picture counts once the X server holds it, not when the program has drawn it for itself.

#include <QString>
#include <cstdint>
#include <optional>

struct xcb_connection_t;

namespace zepa::bench {

class ScreenPoint {
public:
    ScreenPoint(const QString& display, int x, int y);
    ~ScreenPoint();
    ScreenPoint(const ScreenPoint&) = delete;
    ScreenPoint& operator=(const ScreenPoint&) = delete;

    bool ok() const { return root_ != 0; }
    // The colour there as 0xRRGGBB; nothing when the server did not answer.
    std::optional<std::uint32_t> colour() const;

private:
    xcb_connection_t* connection_ = nullptr;
    std::uint32_t root_ = 0;
    int x_, y_;
};

// Whether two colours differ by at most `tolerance` in each of red, green and blue.
inline bool near(std::uint32_t a, std::uint32_t b, int tolerance = 6) {
    for (int shift : {0, 8, 16}) {
        const int d = int((a >> shift) & 0xff) - int((b >> shift) & 0xff);
        if (d > tolerance || d < -tolerance) return false;
    }
    return true;
}

} // namespace zepa::bench
