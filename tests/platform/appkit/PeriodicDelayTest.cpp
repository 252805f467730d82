// What a button cell keeps of setPeriodicDelay:interval:: the timing as given where a held button
// can honour it, the interval's floor, and "does not repeat" (an infinite delay) for the rest.
#include "platform/appkit/NSButtonCell.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

TEST(PeriodicDelay, TheCellKeepsWhatAHeldButtonCanHonourAndClampsTheRest) {
    constexpr float inf = std::numeric_limits<float>::infinity();
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    constexpr float floor = NSButtonCell::kMinimumPeriodicInterval;
    struct Case {
        float delay, interval;
        float keptDelay, keptInterval;
    };
    const Case cases[] = {
        {0.5f, 0.1f, 0.5f, 0.1f},
        {0, 0.1f, 0, 0.1f},                  // repeats right after the press
        {60, 60, 60, 60},
        {3600, 0.1f, 3600, 0.1f},            // the longest delay that still repeats
        {0.5f, 1e-9f, 0.5f, floor},          // a tiny interval repeats at the floor
        {0.5f, 0, 0.5f, floor},
        {0.5f, inf, 0.5f, inf},              // one repeat after the delay, then none
        {3601, 0.1f, inf, 0.1f},             // the rest does not repeat
        {inf, 0.1f, inf, 0.1f},
        {-0.5f, 0.1f, inf, 0.1f},
        {nan, 0.1f, inf, 0.1f},
        {0.5f, -0.1f, inf, floor},
        {0.5f, nan, inf, floor},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "delay " << c.delay << ", interval " << c.interval);
        NSButtonCell cell;
        cell.setPeriodicDelay(c.delay, c.interval);
        float delay = 0, interval = 0;
        cell.getPeriodicDelay(&delay, &interval);
        EXPECT_EQ(delay, c.keptDelay);
        EXPECT_EQ(interval, c.keptInterval);
    }
}
