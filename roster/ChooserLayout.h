#pragma once

#include <QRect>
#include <QSize>
#include <QString>
#include <functional>

namespace zepa {

// The chooser is laid out for a client area of 1113 x 660 and drawn at the one scale at which
// that fits the window, centred across it: every button and every text grows and shrinks
// together, so 42 names fit any screen from 800 x 600 up.
inline constexpr QSize kChooserDesign(1113, 660);
// The smallest window the chooser is made for.
inline constexpr QSize kSmallestChooser(800, 600);
// Below this a name is too small for a child to read from the button.
inline constexpr int kSmallestNamePixels = 12;
// The name buttons' design size and font, and the room a button's frame takes from its text.
inline constexpr QSize kNameButtonSize(170, 65);
inline constexpr int kNamePixels = 21;
inline constexpr int kCaptionMargin = 12;

struct ChooserScale {
    double factor = 1.0;
    int left = 0; ///< where the design's left edge lies in the window

    // A place of the design in the window.
    QRect place(const QRect& design) const;
    int length(int design) const;
};

ChooserScale chooserScale(QSize client);

// The largest pixel size, at most `wanted`, at which `width` (a text's width at a pixel size)
// stays within `room`; 1 when none does.
int fittingPixels(int wanted, int room, const std::function<int(int pixels)>& width);

// A text's width where no font is at hand (the check, in a terminal): a wide character (kana,
// kanji, full-width forms) is one em, any other about six tenths of one.
int estimatedTextWidth(const QString& text, int pixels);

} // namespace zepa
