/*
 * Works out whether pupils' names fit the chooser's buttons at a given window size and adds
 * notices to the roster sections where they do not. chooserWindowSize reads that size from the
 * settings text, and addChooserFitNotices takes it together with sections whose lines the roster
 * check has already filled. Widths are estimated by calculation, so no window is opened.
 */
#include "check/ChooserFitCheck.h"

#include "kernel/Settings.h"
#include "roster/ChooserLayout.h"

namespace zepa {
namespace {

// The main window's size before the settings give it one.
constexpr QSize kMainWindowSize(714, 644);

// Takes what stands between the opening and closing tag. " 800 " gives 800; an empty value, "abc",
// "0", "-5" or a number too large for int gives the fallback.
int sizeValue(const QString& text, const char* tag, int fallback) {
    const QString name = QString::fromLatin1(tag);
    const QString value = tagValue(text, QLatin1Char('<') + name + QLatin1Char('>'),
                                   QStringLiteral("</") + name + QLatin1Char('>'));
    bool ok = false;
    const int number = value.trimmed().toInt(&ok);
    return ok && number > 0 ? number : fallback;
}

} // namespace

// Each side falls back by itself: a YOKO of 1024 without a usable TATE gives 1024×644.
QSize chooserWindowSize(const QString& settingsText) {
    return {sizeValue(settingsText, "YOKO", kMainWindowSize.width()),
            sizeValue(settingsText, "TATE", kMainWindowSize.height())};
}

void addChooserFitNotices(std::vector<CheckSection>& rosters, QSize window) {
    const ChooserScale scale = chooserScale(window);
    const int wanted = scale.length(kNamePixels);
    // The button width follows the window's scale, but the caption margin is taken off unscaled.
    const int room = scale.length(kNameButtonSize.width()) - kCaptionMargin;
    for (CheckSection& section : rosters) {
        if (section.kind != CheckSection::Kind::Roster) continue;
        // Collected apart, because adding to section.lines inside the loop over it would
        // invalidate the loop.
        std::vector<CheckLine> notices;
        bool names = false;
        for (const CheckLine& line : section.lines) {
            // A name is known by its Fine mark and this exact wording, which the roster check must
            // keep using; with other wording no name would be measured.
            if (line.mark != CheckMark::Fine || line.what != QStringLiteral("名前")) continue;
            names = true;
            const int pixels = fittingPixels(
                wanted, room, [&](int p) { return estimatedTextWidth(line.label, p); });
            // A name that fits at exactly the smallest size gets no notice.
            if (pixels < kSmallestNamePixels)
                notices.push_back(checkLine(
                    CheckMark::Notice, line.line, line.label,
                    QStringLiteral(
                        "この名前は %1×%2 の画面では小さな字 (%3 ピクセル) "
                        "になります。名前を短くするか、<YOKO> <TATE> を大きくしてください")
                        .arg(window.width())
                        .arg(window.height())
                        .arg(pixels),
                    QStringLiteral("roster-problems")));
        }
        if (names && (window.width() < kSmallestChooser.width() ||
                      window.height() < kSmallestChooser.height()))
            notices.insert(notices.begin(),
                           checkLine(CheckMark::Notice, 0, QStringLiteral("<YOKO> <TATE>"),
                                     QStringLiteral("画面が %1×%2 では、名前を選ぶ画面が "
                                                    "800×600 より小さくなり、字も小さくなります")
                                         .arg(window.width())
                                         .arg(window.height()),
                                     QStringLiteral("roster-problems")));
        // Added after the roster's own lines. As notices they leave the problem count alone, but a
        // second call would add them again.
        section.lines.insert(section.lines.end(), notices.begin(), notices.end());
    }
}

} // namespace zepa
