// Rounding and clock helpers, and the closing-service stub.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <ctime>
#include <limits>

#include "arcade/prj/closing_service.h"
#include "fw/prj/prj_clock.h"
#include "fw/prj/prj_round.h"

namespace {

TEST(PrjRound, HalfWayGoesAwayFromZero)
{
    struct Case {
        double x;
        double rounded;
        double truncated;
    };
    const Case cases[] = {
        {2.5, 3.0, 2.0},   {-2.5, -3.0, -2.0}, {2.7, 3.0, 2.0},   {-2.7, -3.0, -2.0},
        {0.4, 0.0, 0.0},   {1.5, 2.0, 1.0},    {-1.49, -1.0, -1.0},
        // x + 0.5 is exactly 1.0 in double precision.
        {0.49999999999999994, 1.0, 0.0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(prj::round(c.x), c.rounded) << c.x;
        EXPECT_EQ(prj::trunc(c.x), c.truncated) << c.x;
    }
    // ceil(-0.9) is a negative zero.
    EXPECT_TRUE(prj::round(-0.4) == 0 && std::signbit(prj::round(-0.4)));
    EXPECT_TRUE(std::isnan(prj::round(std::numeric_limits<double>::quiet_NaN())));
}

TEST(PrjClock, SecondsAndMicroseconds)
{
    prj::ClockValue v(77);
    EXPECT_EQ(v.value(), 77);
    EXPECT_EQ(prj::ClockValue::zero().value(), 0);
    EXPECT_EQ(prj::ClockValue().value(), 0);

    EXPECT_EQ(&prj::clock_from_seconds(v, 3), &v);
    EXPECT_EQ(v.value(), 3000000);
    prj::clock_from_seconds(v, -2);
    EXPECT_EQ(v.value(), -2000000);
    // Wraps around in 64 bits.
    prj::clock_from_seconds(v, INT64_MAX);
    EXPECT_EQ(v.value(), static_cast<int64_t>(static_cast<uint64_t>(INT64_MAX) * 1000000u));

    const int64_t before = static_cast<int64_t>(std::time(nullptr));
    prj::ClockValue s;
    prj::ClockValue us;
    EXPECT_EQ(&prj::clock_now_seconds(s), &s);
    prj::clock_now_microseconds(us);
    const int64_t after = static_cast<int64_t>(std::time(nullptr));
    EXPECT_GE(s.value(), before);
    EXPECT_LE(s.value(), after);
    EXPECT_EQ(us.value() % 1000000, 0);
    EXPECT_GE(us.value() / 1000000, before);
    EXPECT_LE(us.value() / 1000000, after);
}

TEST(ClosingService, NeverClosesAndIgnoresPlayers)
{
    static_assert(sizeof(ClosingService) == 1);
    ClosingService& s = g_closing_service;
    for (int32_t side = 0; side < 2; ++side) {
        s.player_started(side, 0);
        s.player_started(side, 1);
        s.player_ended(side);
        s.accept_notice();
        EXPECT_EQ(s.pending_request(), 0u);
        EXPECT_FALSE(s.notice_raised());
        EXPECT_FALSE(s.closing_busy());
    }
}

}  // namespace
