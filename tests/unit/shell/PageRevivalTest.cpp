#include "shell/PageRevival.h"

#include <gtest/gtest.h>

using zepa::PageRevival;
using Step = PageRevival::Step;

// Deaths close together: three reloads with growing pauses, then the start page twice, then
// no more tries.
TEST(PageRevival, APageThatKeepsDyingIsReloadedAFewTimesThenTheStartPageThenNothing) {
    PageRevival revival;
    const struct {
        qint64 at;
        Step step;
        int delayMs;
    } rows[] = {
        {1000, Step::ReloadPage, 0}, {1500, Step::ReloadPage, 1000}, {3000, Step::ReloadPage, 3000},
        {7000, Step::StartPage, 0},  {8000, Step::StartPage, 2000},  {11000, Step::GiveUp, 0},
        {12000, Step::GiveUp, 0},
    };
    for (const auto& row : rows) {
        const PageRevival::Next next = revival.died(row.at);
        EXPECT_EQ(next.step, row.step) << "at " << row.at;
        EXPECT_EQ(next.delayMs, row.delayMs) << "at " << row.at;
    }
}

// A page that lived a while since its last death counts from the start again: a day with a
// death now and then never ends on the start page.
TEST(PageRevival, APageThatLivedAWhileStartsAFreshCount) {
    PageRevival revival;
    qint64 now = 0;
    for (int day = 0; day < 20; ++day) {
        now += PageRevival::kQuietMs + 100;
        EXPECT_EQ(revival.died(now).step, Step::ReloadPage);
        EXPECT_EQ(revival.died(now + 100).step, Step::ReloadPage);
        EXPECT_EQ(revival.deaths(), 2);
    }
    // Just short of the quiet time, the count goes on.
    EXPECT_EQ(revival.died(now + PageRevival::kQuietMs - 1).delayMs, 3000);
}
