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
    // The results are compared exactly. A positive x goes through x + 0.5 and is cut down, so 2.5
    // gives 3.0; a negative one mirrors this, so -1.49 becomes -1.99 and then -1.0.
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
    // NaN is unequal to itself, so it cannot be a row of the table above.
    EXPECT_TRUE(std::isnan(prj::round(std::numeric_limits<double>::quiet_NaN())));
}

// A float truncated toward zero as the processor's conversion gives it: a value with no result
// (NaN, infinite, past the range) is the lowest integer; a conversion to uint32_t takes the low
// half of the 64-bit truncation, so 3e9 keeps its value and -1.5 is 0xFFFFFFFF.
TEST(PrjRound, TruncationGivesTheProcessorsAnswerForEveryFloat)
{
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    // 2147483520 is the largest float below 2^31 and 9223371487098961920 the largest below 2^63,
    // so these rows and the powers of two after them sit on either side of each limit. For -2^31
    // and -2^63 the lowest integer is the true result, not the mark of a failed conversion.
    const struct {
        float x;
        int32_t to32;
        int64_t to64;
    } cases[] = {
        {2.9f, 2, 2},
        {-2.9f, -2, -2},
        {2147483520.0f, 2147483520, 2147483520},
        {-2147483648.0f, INT32_MIN, -2147483648LL},
        {2147483648.0f, INT32_MIN, 2147483648LL},
        {3e9f, INT32_MIN, 3000000000LL},
        {-3e9f, INT32_MIN, -3000000000LL},
        {9223371487098961920.0f, INT32_MIN, 9223371487098961920LL},
        {9223372036854775808.0f, INT32_MIN, INT64_MIN},
        {-9223372036854775808.0f, INT32_MIN, INT64_MIN},
        {inf, INT32_MIN, INT64_MIN},
        {-inf, INT32_MIN, INT64_MIN},
        {nan, INT32_MIN, INT64_MIN},
        {-nan, INT32_MIN, INT64_MIN},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(prj::truncate_to_int32(c.x), c.to32) << c.x;
        EXPECT_EQ(prj::truncate_to_int64(c.x), c.to64) << c.x;
    }
    EXPECT_EQ(uint32_t(prj::truncate_to_int64(3e9f)), 3000000000u);
    EXPECT_EQ(uint32_t(prj::truncate_to_int64(-1.5f)), 0xFFFFFFFFu);
    // NaN truncates to INT64_MIN, whose low 32 bits are all zero, so nothing is left to shift up.
    EXPECT_EQ(uint32_t(prj::truncate_to_int64(nan)) << 24, 0u);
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
    // The product is formed in unsigned arithmetic because signed overflow is undefined. Here it
    // wraps to -1000000.
    EXPECT_EQ(v.value(), static_cast<int64_t>(static_cast<uint64_t>(INT64_MAX) * 1000000u));

    // The two time readings enclose both clock calls, so the checks hold even if the second
    // changes in between.
    const int64_t before = static_cast<int64_t>(std::time(nullptr));
    prj::ClockValue s;
    prj::ClockValue us;
    EXPECT_EQ(&prj::clock_now_seconds(s), &s);
    prj::clock_now_microseconds(us);
    const int64_t after = static_cast<int64_t>(std::time(nullptr));
    EXPECT_GE(s.value(), before);
    EXPECT_LE(s.value(), after);
    // The microsecond clock moves in whole seconds: its value is a multiple of 1000000, so it
    // cannot time anything shorter.
    EXPECT_EQ(us.value() % 1000000, 0);
    EXPECT_GE(us.value() / 1000000, before);
    EXPECT_LE(us.value() / 1000000, after);
}

TEST(ClosingService, NeverClosesAndIgnoresPlayers)
{
    // A virtual function or a field wider than one byte would break this at compile time.
    static_assert(sizeof(ClosingService) == 1);
    ClosingService& s = g_closing_service;
    // The same global object serves both sides in turn, so anything kept from side 0 would show up
    // in the checks for side 1.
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
