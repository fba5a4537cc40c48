#pragma once

#include <QtGlobal>

namespace zepa {

// What to do when the page's process has died under the pupil: load the page again, at once
// and then with a growing pause, and if it keeps dying fall back to the start page, and in the
// end stop trying. Times are milliseconds of one monotonic clock.
class PageRevival {
public:
    enum class Step {
        ReloadPage, ///< load the same page again after `delayMs`
        StartPage,  ///< show the start page after `delayMs`, with a notice
        GiveUp,     ///< leave it: the start page dies too
    };
    struct Next {
        Step step;
        int delayMs;
    };

    // A page that has lived this long since the last death starts a new count.
    static constexpr qint64 kQuietMs = 30000;

    // The page's process ended abnormally at `now`.
    Next died(qint64 now);

    // Deaths in the present run, this one included.
    int deaths() const { return deaths_; }

private:
    int deaths_ = 0;
    qint64 lastDeath_ = 0;
};

} // namespace zepa
