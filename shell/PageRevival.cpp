#include "shell/PageRevival.h"

#include <array>

namespace zepa {

namespace {

// The first reload is immediate: a renderer killed once for memory mostly comes back fine.
// The pauses after it give a page that kills itself a chance to stop, and the machine a
// moment to free what the dead process held.
constexpr std::array<int, 3> kReloadDelaysMs{0, 1000, 3000};
// The start page gets two tries of its own before the window is left as it is.
constexpr int kStartPageTries = 2;
constexpr int kStartPageDelayMs = 2000;

} // namespace

PageRevival::Next PageRevival::died(qint64 now) {
    if (deaths_ > 0 && now - lastDeath_ >= kQuietMs) deaths_ = 0;
    lastDeath_ = now;
    ++deaths_;
    if (deaths_ <= int(kReloadDelaysMs.size()))
        return {Step::ReloadPage, kReloadDelaysMs[size_t(deaths_ - 1)]};
    if (deaths_ <= int(kReloadDelaysMs.size()) + kStartPageTries)
        return {Step::StartPage,
                deaths_ == int(kReloadDelaysMs.size()) + 1 ? 0 : kStartPageDelayMs};
    return {Step::GiveUp, 0};
}

} // namespace zepa
