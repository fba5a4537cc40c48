/*
 * Fits the chooser's fixed design into a window: chooserScale picks one factor and a left margin,
 * ChooserScale turns design rectangles and lengths into window pixels, and the text helpers shrink
 * or estimate captions.
 */
#include "roster/ChooserLayout.h"

#include <algorithm>
#include <cmath>

namespace zepa {

QRect ChooserScale::place(const QRect& design) const {
    const int x = left + int(std::lround(design.x() * factor));
    const int y = int(std::lround(design.y() * factor));
    return {x, y, length(design.width()), length(design.height())};
}

// At least 1, so no button or font shrinks to nothing at a small scale.
int ChooserScale::length(int design) const {
    return std::max(1, int(std::lround(design * factor)));
}

ChooserScale chooserScale(QSize client) {
    ChooserScale scale;
    if (client.isEmpty()) return scale;
    // At 1920 x 1080 the height decides: 1080 / 660 = 1.636, the design is 1821 pixels wide, and
    // left becomes (1920 - 1821) / 2 = 49.
    scale.factor = std::min(double(client.width()) / kChooserDesign.width(),
                            double(client.height()) / kChooserDesign.height());
    scale.left =
        std::max(0, (client.width() - int(std::lround(kChooserDesign.width() * scale.factor))) / 2);
    return scale;
}

int fittingPixels(int wanted, int room, const std::function<int(int)>& width) {
    int pixels = std::max(1, wanted);
    while (pixels > 1 && width(pixels) > room)
        --pixels;
    return pixels;
}

int estimatedTextWidth(const QString& text, int pixels) {
    double ems = 0;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // Hiragana to CJK ideographs and the full-width forms: the characters of Japanese names.
        const bool wide = (u >= 0x1100 && u <= 0x115F) || (u >= 0x2E80 && u <= 0xA4CF) ||
                          (u >= 0xAC00 && u <= 0xD7A3) || (u >= 0xF900 && u <= 0xFAFF) ||
                          (u >= 0xFE30 && u <= 0xFE4F) || (u >= 0xFF00 && u <= 0xFF60) ||
                          (u >= 0xFFE0 && u <= 0xFFE6) || c.isHighSurrogate();
        // A surrogate pair counts once, by its high half.
        if (!c.isLowSurrogate()) ems += wide ? 1.0 : 0.6;
    }
    return int(std::ceil(ems * pixels));
}

} // namespace zepa
