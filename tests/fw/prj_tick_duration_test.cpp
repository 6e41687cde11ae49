// Tick durations.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "fw/prj/prj_tick_duration.h"

namespace {

// The start value 123 reveals a call that returns its argument without writing to it.
int64_t read(const prj::TickDuration& d)
{
    int64_t out = 123;
    EXPECT_EQ(&d.scaled_negated(out), &out);
    return out;
}

prj::TickDuration g_static_record;

TEST(TickDuration, ResetAndStaticRecordsReadZero)
{
    EXPECT_EQ(read(g_static_record), 0);
    prj::TickDuration d{55, 3.0};
    EXPECT_EQ(&d.reset(), &d);
    EXPECT_EQ(d.ticks, 0);
    EXPECT_EQ(d.scale, 0.0);
    EXPECT_EQ(read(d), 0);
    // The second read shows that reading does not change the record.
    EXPECT_EQ(read(d), 0);
    EXPECT_EQ(prj::TickDuration::zero_value(), 0.0);
}

TEST(TickDuration, ReadingIsNegatedTicksTimesScaleTruncated)
{
    struct Case {
        int64_t ticks;
        double scale;
        int64_t reading;
    };
    // The fraction is cut toward zero after negation: -3 * 2.5 = -7.5 reads as 7, and 3 * 2.5 =
    // 7.5 reads as -7, not -8.
    const Case cases[] = {
        {10, 0.5, -5},
        {-3, 2.5, 7},
        {3, 2.5, -7},
        {1, 0.99, 0},
        // Outside the 64-bit range the reading saturates; NaN reads 0.
        {-1, 1e300, std::numeric_limits<int64_t>::max()},
        {1, 1e300, std::numeric_limits<int64_t>::min()},
        {1, std::numeric_limits<double>::quiet_NaN(), 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(read(prj::TickDuration{c.ticks, c.scale}), c.reading) << c.ticks << " x " << c.scale;
    }
}

TEST(TickDuration, TakeClearsTheTicksAndClearKeepsTheScale)
{
    prj::TickDuration d{-3, 2.5};
    int64_t out = 0;
    // The reading is taken before the ticks are cleared, hence 7. The scale stays, so the next
    // reading is -(0 * 2.5) = 0.
    EXPECT_EQ(&d.take_scaled_negated(out), &out);
    EXPECT_EQ(out, 7);
    EXPECT_EQ(d.ticks, 0);
    EXPECT_EQ(d.scale, 2.5);
    EXPECT_EQ(read(d), 0);

    prj::TickDuration e{10, 0.5};
    // This works on the tick field alone, passed by reference, and so cannot touch the scale.
    prj::TickDuration::clear_ticks(e.ticks);
    EXPECT_EQ(e.ticks, 0);
    EXPECT_EQ(e.scale, 0.5);
}

}  // namespace
