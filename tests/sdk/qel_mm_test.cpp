// SDK math kernels.
#include "mm/qel_mm.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "tests/sdk/sdk_log_capture.h"

namespace {

// Comparing bits tells +0 from -0 and checks a NaN's sign and payload; with == the two zeros are
// equal and a NaN never equals itself.
uint32_t bits(float f) { return std::bit_cast<uint32_t>(f); }
uint64_t bits(double d) { return std::bit_cast<uint64_t>(d); }

constexpr double kPi = 3.141592653589793;

TEST(QelMmTrig, QuarterTurnsAndAccuracy)
{
    // The float nearest pi/2 lies slightly above it, so its true cosine is about -4.4e-8 and its
    // true tangent a large negative number. The kernels treat it as the exact quarter turn: cosine
    // 0, tangent plus infinity.
    const float half_pi = float(kPi / 2);
    EXPECT_EQ(qel::mm::cos(half_pi), 0.0f);
    EXPECT_EQ(qel::mm::cos(-half_pi), 0.0f);
    EXPECT_EQ(qel::mm::sin(half_pi), 1.0f);
    EXPECT_EQ(qel::mm::sin(-half_pi), -1.0f);
    float s, c;
    // The sine goes to the first pointer and the cosine to the second; sincos_angle16 takes them
    // the other way round.
    qel::mm::sincos(&s, &c, half_pi);
    EXPECT_EQ(s, 1.0f);
    EXPECT_EQ(c, 0.0f);
    qel::mm::sincos(&s, &c, -half_pi);
    EXPECT_EQ(s, -1.0f);
    EXPECT_EQ(qel::mm::tan(half_pi), std::numeric_limits<float>::infinity());

    for (double x = -20.0; x <= 20.0; x += 0.01) {
        ASSERT_NEAR(qel::mm::sin(x), std::sin(x), 2e-6) << x;
        ASSERT_NEAR(qel::mm::cos(x), std::cos(x), 2e-6) << x;
        float fs, fc;
        qel::mm::sincos(&fs, &fc, float(x));
        // Exact equality: the paired form must not differ from the single ones even in the last
        // bit.
        ASSERT_EQ(fs, qel::mm::sin(float(x)));
        ASSERT_EQ(fc, qel::mm::cos(float(x)));
        // Near its poles the tangent magnifies small errors in the angle, so those points are
        // skipped. The rest have a tangent below 20 in size, and the tolerance grows with it to
        // about 2e-4.
        if (std::fabs(std::cos(x)) > 0.05) {
            ASSERT_NEAR(qel::mm::tan(x), std::tan(x), 1e-5 * (1 + std::fabs(std::tan(x))));
        }
    }
    for (double x = -30.0; x <= 30.0; x += 0.37) {
        ASSERT_NEAR(qel::mm::atan(x), std::atan(x), 1e-5) << x;
        // With the next two lines this covers the four quadrants: here the second argument is
        // positive and the first changes sign, then the first is fixed above and below zero while
        // the second changes sign.
        ASSERT_NEAR(qel::mm::atan2(x, 1.7), std::atan2(x, 1.7), 1e-5) << x;
        ASSERT_NEAR(qel::mm::atan2(1.3, x), std::atan2(1.3, x), 1e-5) << x;
        ASSERT_NEAR(qel::mm::atan2(-1.3f, float(x)), std::atan2(-1.3f, float(x)), 1e-5) << x;
    }
    EXPECT_EQ(qel::mm::atan2(0.0, -1.0), kPi);
    EXPECT_EQ(qel::mm::atan2(-2.0, 0.0), -kPi / 2);
    EXPECT_EQ(qel::mm::atan2(-1.0, -1.0), -3 * kPi / 4);
}

// sincos reduces once for both and finds the parities its own way: it gives sin's and cos's bits
// for every double, the whole numbers and halves of the reduction, huge values, zeros, the
// infinities and NaN among them.
TEST(QelMmTrig, SincosGivesTheBitsOfSineAndCosine)
{
    // The large values sit at the edges of a double's whole numbers: from 2^52 on there is no
    // fraction, from 2^53 on each value is even, and from 2^63 on it no longer fits a signed
    // 64-bit integer.
    std::vector<double> xs = {0.0, -0.0, kPi / 2, -kPi / 2, kPi, -kPi, 1e15, -1e15, 0x1p52, -0x1p52, 0x1p53 + 2,
                              0x1p63, -0x1p64, 1e300, -1e300, std::numeric_limits<double>::infinity(),
                              -std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()};
    for (int n = -40; n <= 40; ++n) {
        // Reductions whose fraction is a half or a whole number, and their neighbours.
        const double x = n * kPi / 2;
        xs.insert(xs.end(), {x, std::nextafter(x, 1e300), std::nextafter(x, -1e300)});
    }
    // A fixed seed, so a failure comes back with the same values on the next run.
    uint64_t seed = 12345;
    for (int i = 0; i < 20000; ++i) {
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        xs.push_back(std::bit_cast<double>(seed));                    // any bits
        // The shift leaves 53 bits; less 2^52 and divided by 1024, the angles lie between -2^42
        // and 2^42 in steps of 1/1024.
        xs.push_back(double(int64_t(seed >> 11) - (int64_t(1) << 52)) / 1024.0);  // angles of every size
    }
    for (const double x : xs) {
        double s = 0, c = 0;
        qel::mm::sincos(&s, &c, x);
        // At a quarter turn cos keeps the sign of the side it came from; sincos gives +0 there.
        const double cx = qel::mm::cos(x);
        // Infinities and NaN are in the list, so the results are compared as bits; a NaN would
        // fail a comparison by value.
        ASSERT_EQ(bits(s), bits(qel::mm::sin(x))) << x;
        // -0 == 0 holds, so the condition turns a cosine of either zero into +0 before the bits
        // are compared.
        ASSERT_EQ(bits(c), bits(cx == 0 ? 0.0 : cx)) << x;
        float fs = 0, fc = 0;
        // The float forms get the rounded argument; a double such as 1e300 arrives as infinity.
        qel::mm::sincos(&fs, &fc, float(x));
        const float fcx = qel::mm::cos(float(x));
        ASSERT_EQ(bits(fs), bits(qel::mm::sin(float(x)))) << x;
        ASSERT_EQ(bits(fc), bits(fcx == 0 ? 0.0f : fcx)) << x;
    }
}

// Where x / pi + 1/2 is a whole number n (every such sum from 2^52 on), the sine is -cos(n pi):
// 1 for odd n, -1 for even n, the parity as fmod tells it, for values of every size and sign.
TEST(QelMmTrig, SineOfWholeHalfTurnsFollowsTheParity)
{
    uint64_t seed = 777;
    for (int i = 0; i < 4000; ++i) {
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        // Odd rounds take exponents 50 to 63, where odd sums can still occur; even rounds reach up
        // to 1009, where each sum is even.
        const int exponent = 50 + int(i % 2 ? seed % 14 : seed % 960);  // odd sums lie below 2^53
        // The upper 52 bits of the seed become the fraction, so the factor lies in [1, 2) and the
        // exponent alone sets the size.
        const double magnitude = std::ldexp(1.0 + double(seed >> 12) / 0x1p52, exponent);
        const double x = (seed & 1 ? -magnitude : magnitude) * kPi;
        // The sum is formed in double with the rounded 1 / pi, because the parity depends on the
        // rounded n and not on the exact quotient.
        const double n = x * 0.3183098861837907 + 0.5;
        // At the smallest exponents n can still carry a fraction: doubles from 2^50 to 2^51 are
        // 0.25 apart. Such values are left out, as the parity rule does not hold for them.
        if (!std::isfinite(n) || n != std::floor(n)) continue;
        // fmod gives -1 for a negative odd n, so the test is against 0 rather than 1.
        ASSERT_EQ(qel::mm::sin(x), std::fmod(n, 2.0) != 0.0 ? 1.0 : -1.0) << x;
    }
    EXPECT_EQ(qel::mm::sin(1e300), -1.0);
    EXPECT_EQ(qel::mm::sin(-1e300), -1.0);
}

TEST(QelMmExpLog, SpecialValuesAndAccuracy)
{
    EXPECT_EQ(qel::mm::log(0.0f), -std::numeric_limits<float>::infinity());
    EXPECT_EQ(qel::mm::log(-0.0), -std::numeric_limits<double>::infinity());
    // The NaN for a negative argument has its sign bit set, in float and in double.
    EXPECT_EQ(bits(qel::mm::log(-1.0f)), 0xFFC00000u);
    EXPECT_EQ(bits(qel::mm::log(-1.0)), 0xFFF8000000000000ull);
    EXPECT_EQ(qel::mm::log(1.0f), 0.0f);
    EXPECT_EQ(qel::mm::log(1.0), 0.0);
    // A denormal gets its true logarithm.
    EXPECT_NEAR(qel::mm::log(1e-40f), std::log(1e-40), 1e-3);
    EXPECT_NEAR(qel::mm::log(4.9e-320), std::log(4.9e-320), 1e-3);
    // Multiplying by 1.7 spreads the samples evenly over the nine decades from 0.001 to 1e6.
    for (double x = 0.001; x < 1e6; x *= 1.7) {
        ASSERT_NEAR(qel::mm::log(x), std::log(x), 1e-5) << x;
        ASSERT_NEAR(qel::mm::log(float(x)), std::log(float(x)), 1e-5) << x;
    }
    for (double x = -80; x < 80; x += 0.73) {
        // The ratio is checked because the results run from about e^-80 to e^80, and no absolute
        // tolerance fits both ends.
        ASSERT_NEAR(qel::mm::exp(x) / std::exp(x), 1.0, 1e-7) << x;
        ASSERT_NEAR(qel::mm::exp(float(x)) / std::exp(float(x)), 1.0, 1e-5) << x;
    }
    EXPECT_EQ(qel::mm::exp(1000.0f), std::numeric_limits<float>::infinity());
    EXPECT_EQ(qel::mm::exp(-1000.0f), 0.0f);
    EXPECT_NEAR(qel::mm::cbrt(-27.0), -3.0, 1e-6);
    EXPECT_NEAR(qel::mm::cbrt(8.0f), 2.0f, 1e-4);
    // The cube root keeps the sign of a zero, which only the bits can show.
    EXPECT_EQ(bits(qel::mm::cbrt(-0.0f)), bits(-0.0f));
}

TEST(QelMmPow, Rules)
{
    EXPECT_EQ(qel::mm::pow(2.0f, 10.0f), 1024.0f);
    EXPECT_EQ(qel::mm::pow(2.0, -2.0), 0.25);
    // A negative base is allowed with a whole exponent: -3 cubed is -27. The exponent 1/3 below is
    // not whole and gives NaN.
    EXPECT_EQ(qel::mm::pow(-3.0, 3.0), -27.0);
    EXPECT_EQ(qel::mm::pow(10.0, 6.0), 1e6);
    // The float NaN is positive and the double one negative, so code that compares bits must not
    // expect one pattern for both.
    EXPECT_EQ(bits(qel::mm::pow(-8.0f, 1.0f / 3)), 0x7FC00000u);
    EXPECT_EQ(bits(qel::mm::pow(-8.0, 1.0 / 3)), 0xFFF8000000000000ull);
    EXPECT_EQ(qel::mm::pow(5.0f, 0.0f), 1.0f);
    EXPECT_EQ(qel::mm::pow(0.0f, -1.0f), std::numeric_limits<float>::infinity());
    EXPECT_EQ(qel::mm::pow(0.0, 3.0), 0.0);
    EXPECT_NEAR(qel::mm::pow(10.0f, -0.5f), 0.31622776f, 1e-6);
    // The fast forms are rough: 0.2 on 3.16 allows about 6 percent, and 0.3 in the next line about
    // 9.
    EXPECT_NEAR(qel::mm::pow_fast(10.0f, 0.5f), 3.1622776f, 0.2f);
    EXPECT_NEAR(qel::mm::pow_fast_exp_fast(10.0f, 0.5f), 3.1622776f, 0.3f);
    EXPECT_EQ(bits(qel::mm::exp_fast(0.0f)), 0x3F800000u);
    // The fast exponential saturates early. e^71 is about 7e30 and would fit a float, yet the
    // result is infinity, and at -71 it is 0. The full exp above is accurate out to 80.
    EXPECT_EQ(qel::mm::exp_fast(71.0f), std::numeric_limits<float>::infinity());
    EXPECT_EQ(qel::mm::exp_fast(-71.0f), 0.0f);
    EXPECT_TRUE(std::isnan(qel::mm::pow_bits(-2.0f, 0.5f)));
    EXPECT_EQ(qel::mm::pow_log_exp_fast(7.0f, 1.0f), 7.0f);
}

TEST(QelMmSqrt, NegativeArgumentIsTheCheck)
{
    sdk_test::LogCapture log;
    EXPECT_EQ(qel::mm::sqrt(16.0f), 4.0f);
    EXPECT_EQ(log.text().find("NRETAIL_ASSERT"), std::string::npos);
    // The call is made for its log entry; the result does not matter.
    qel::mm::sqrt(-1.0);
    EXPECT_NE(log.text().find("sdk/qel_lib4/include/mm/implement/qel_mm_xq128_implement(858): (NRETAIL_ASSERT)\n"),
              std::string::npos);
    log.clear();
    // The length is that of x, y and z, here 5. All four lanes are divided by it, so w becomes 1 /
    // 5 = 0.2 without taking part in the length.
    qel::mm::float4 n = qel::mm::normalize3({3.0f, 0.0f, 4.0f, 1.0f});
    EXPECT_NEAR(n.x, 0.6f, 1e-6f);
    EXPECT_NEAR(n.z, 0.8f, 1e-6f);
    EXPECT_NEAR(n.w, 0.2f, 1e-6f);
    EXPECT_EQ(log.text(), "");
    // A zero length is reported here, while normalize3_or returns its fallback instead.
    qel::mm::normalize3({0.0f, 0.0f, 0.0f, 0.0f});
    EXPECT_NE(log.text().find("qel_mm_xq128_implement(1496): (NRETAIL_ASSERT)"), std::string::npos);
}

#if KOVRA_OPTIMIZED
TEST(QelMmVector, ChecksOfTheCollisionKernels)
{
    sdk_test::LogCapture log;
    const float inf = std::numeric_limits<float>::infinity();
    qel::mm::float4 q = qel::mm::rcp({2.0f, 4.0f, -0.5f, 1.0f});
    EXPECT_EQ(q.x, 0.5f);
    EXPECT_EQ(q.z, -2.0f);
    q = qel::mm::rsqrt({4.0f, 0.25f, 1.0f, 16.0f});
    EXPECT_TRUE(q.x == 0.5f && q.y == 2.0f && q.z == 1.0f && q.w == 0.25f);
    q = qel::mm::div({1.0f, 3.0f, 0.0f, 1.0f}, {2.0f, 4.0f, 1.0f, 0.0f});  // w is not checked
    EXPECT_EQ(q.y, 0.75f);
    EXPECT_EQ(q.w, inf);
    qel::mm::float4 three = qel::mm::splat3();
    EXPECT_TRUE(three.x == 3.0f && three.y == 3.0f && three.z == 3.0f && three.w == 3.0f);
    // A zero vector takes the fallback without a check; w does not take part.
    qel::mm::float4 f = qel::mm::normalize3_or({0.0f, 0.0f, 0.0f, 5.0f}, {9.0f, 8.0f, 7.0f, 6.0f});
    EXPECT_TRUE(f.x == 9.0f && f.y == 8.0f && f.z == 7.0f && f.w == 6.0f);
    // The infinite w stays out of the length, which is 5 from 0, 3 and 4; were it included, y and
    // z would not come out as 0.6 and 0.8.
    qel::mm::float4 n = qel::mm::normalize({0.0f, 3.0f, 4.0f, inf});
    EXPECT_NEAR(n.y, 0.6f, 1e-7f);
    EXPECT_NEAR(n.z, 0.8f, 1e-7f);
    // Covers each call since the capture began: none of them may report, not even the division by
    // zero in w.
    EXPECT_EQ(log.text(), "");

    // Pairs a call that must fail its check with the line number the report must carry, which
    // tells the checks apart.
    struct Case {
        std::function<void()> call;
        int line;
    } cases[] = {
        {[] { qel::mm::rcp({1.0f, 1.0f, 1.0f, 0.0f}); }, 892},  // any lane
        {[] { qel::mm::rsqrt({1.0f, 1.0f, 1.0f, 0.0f}); }, 928},  // any lane
        {[] { qel::mm::rsqrt({1.0f, -1.0f, 1.0f, 1.0f}); }, 928},
        {[] { qel::mm::div({1.0f, 1.0f, 1.0f, 1.0f}, {1.0f, 0.0f, 1.0f, 1.0f}); }, 1152},
        {[=] { qel::mm::normalize3_or({inf, 0.0f, 0.0f, 0.0f}, {}); }, 1474},
        {[] { qel::mm::normalize({0.0f, 0.0f, 0.0f, 1.0f}); }, 1496},
    };
    for (const Case& c : cases) {
        // Without this, a report left by an earlier case with the same line number could satisfy
        // the next one.
        log.clear();
        c.call();
        EXPECT_NE(log.text().find("qel_mm_xq128_implement(" + std::to_string(c.line) + "): (NRETAIL_ASSERT)"),
                  std::string::npos)
            << c.line;
    }
}
#endif  // KOVRA_OPTIMIZED

TEST(QelMmHalf, ConversionTable)
{
    struct Case {
        float f;
        uint16_t h;
    };
    // The conversion cuts off and does not round. A half's step above 1 is 1/1024, about 0.00098,
    // so 1.0009 stays 1.0 and 1.0019, nearly two steps, gives one. In the same way 65535 falls to
    // 65504, the largest finite half. A negative zero loses its sign.
    const Case to_half[] = {
        {0.0f, 0x0000},     {-0.0f, 0x0000},    {1.0f, 0x3C00},  {-2.0f, 0xC000},  {65504.0f, 0x7BFF},
        {65535.0f, 0x7BFF}, {70000.0f, 0x7C00}, {-1e9f, 0xFC00}, {0x1p-24f, 0x0001}, {0x1p-14f, 0x0400},
        {1.0009f, 0x3C00}, {1.0019f, 0x3C01},  // truncated
        {std::numeric_limits<float>::infinity(), 0x7C00},
        {std::numeric_limits<float>::quiet_NaN(), 0x7E00},
    };
    for (const Case& c : to_half) EXPECT_EQ(qel::mm::float_to_half(c.f), c.h) << c.f;

    // A NaN keeps its sign but not its payload: the low bit of 0x7E01 is gone.
    EXPECT_EQ(bits(qel::mm::half_to_float(0x7E01)), 0x7FC00000u);
    EXPECT_EQ(bits(qel::mm::half_to_float(0xFE01)), 0xFFC00000u);
    EXPECT_EQ(bits(qel::mm::half_to_float(0x8000)), 0x80000000u);
    EXPECT_EQ(qel::mm::half_to_float(0xFC00), -std::numeric_limits<float>::infinity());
    EXPECT_EQ(qel::mm::half_to_float(0x0001), 0x1p-24f);
    // A denormal half counts steps of 2^-24: 0x200 is 512 of them, which is 2^-15, and the top bit
    // makes it negative.
    EXPECT_EQ(qel::mm::half_to_float(0x8200), -0x1p-15f);
    // Each non-negative finite half must come back unchanged. The loop stays with clear sign bits;
    // 0x8000 would return as 0x0000.
    for (uint32_t h = 0; h < 0x7C00; ++h) ASSERT_EQ(qel::mm::float_to_half(qel::mm::half_to_float(uint16_t(h))), h);

    const uint16_t four[4] = {0x3C00, 0xC000, 0x0000, 0x7BFF};
    qel::mm::float4 v = qel::mm::half4_to_float4(four);
    EXPECT_EQ(v.y, -2.0f);
    // x lands in the lowest 16 bits and w in the highest, so the hexadecimal number reads in
    // reverse order.
    EXPECT_EQ(qel::mm::float4_to_half4(v), 0x7BFF0000C0003C00ull);
}

TEST(QelMmAngle16, Table)
{
    // A full turn is 65536 units, so pi is 0x8000. That does not fit the positive range of a
    // signed 16-bit value, hence the cast before comparing.
    EXPECT_EQ(uint16_t(qel::mm::atan2_angle16(0.0f, -1.0f)), 0x8000);
    EXPECT_EQ(qel::mm::atan2_angle16(1.0f, 1.0f), 0x2000);
    EXPECT_EQ(qel::mm::atan2_angle16(-1.0f, 0.0f), -0x4000);
    EXPECT_EQ(qel::mm::atan2_angle16(1.0f, -1.0f), 0x6000);
    EXPECT_EQ(qel::mm::atan2_angle16(0.0f, 5.0f), 0);
    // The sweep stops short of pi on both sides, because the angle jumps there from one end of its
    // range to the other. The tolerance of 2 units is about 0.01 degrees.
    for (float a = -3.1f; a < 3.1f; a += 0.05f) {
        double want = std::atan2(std::sin(a), std::cos(a)) * 32768.0 / kPi;
        ASSERT_NEAR(qel::mm::atan2_angle16(std::sin(a), std::cos(a)), want, 2.0) << a;
    }
    EXPECT_EQ(qel::mm::atan_angle16(0.0f), 0);
    EXPECT_EQ(qel::mm::atan_angle16(1.00003f), 0x2000);
    EXPECT_EQ(qel::mm::atan_angle16(-1.0f), -0x2000);
    EXPECT_NEAR(qel::mm::atan_angle16(3.0f), std::atan(3.0) * 32768 / kPi, 2.0);
    EXPECT_NEAR(qel::mm::atan_angle16(-0.5f), std::atan(-0.5) * 32768 / kPi, 2.0);

    // 16384 steps of pi / 32768 cover one quarter turn, cosine first and sine second. The kernel
    // has to derive the other three quarters from it. Static storage keeps the 128 KB off the
    // stack.
    static float table[16384][2];
    for (int i = 0; i < 16384; ++i) {
        table[i][0] = float(std::cos(i * kPi / 32768));
        table[i][1] = float(std::sin(i * kPi / 32768));
    }
    qel::mm::set_sincos_table(table);
    // Two angles from each quarter turn, so each way of folding back into the table is used.
    for (uint32_t a : {0x0000u, 0x1234u, 0x4000u, 0x5678u, 0x8000u, 0x9ABCu, 0xC000u, 0xFFFFu}) {
        float c, s;
        qel::mm::sincos_angle16(&c, &s, uint16_t(a));
        EXPECT_NEAR(c, std::cos(a * kPi / 32768), 1e-6) << a;
        EXPECT_NEAR(s, std::sin(a * kPi / 32768), 1e-6) << a;
    }
    // Takes the table out again, so that it does not stay set for tests that run later.
    qel::mm::set_sincos_table(nullptr);
}

TEST(QelMmInterp, SlerpAndNlerp)
{
    float w[2];
    // The second argument is the cosine between the ends. Cosine 0 is a right angle, so halfway
    // both weights are sin 45 / sin 90 = 0.7071.
    qel::mm::slerp_weights(w, 0.0f, 0.5f);
    EXPECT_NEAR(w[0], std::sqrt(0.5f), 1e-6f);
    EXPECT_NEAR(w[1], std::sqrt(0.5f), 1e-6f);
    // At cosine 1 the angle and its sine are 0 and the arc formula would divide by zero; the
    // weights are the linear 1 - t and t.
    qel::mm::slerp_weights(w, 1.0f, 0.25f);
    EXPECT_EQ(w[0], 0.75f);
    EXPECT_EQ(w[1], 0.25f);

    // Quarter turn about z, halfway: an eighth turn. The far twin of b gives the same.
    const float h = std::sqrt(0.5f);
    // nb is b negated, the same rotation. The expected values have to come out for both, so the
    // kernel must turn the far end to the near side first.
    qel::mm::float4 a{0, 0, 0, 1}, b{0, 0, h, h}, nb{0, 0, -h, -h};
    for (const qel::mm::float4& end : {b, nb}) {
        qel::mm::float4 q = qel::mm::slerp(a, end, 0.5f);
        EXPECT_NEAR(q.z, std::sin(kPi / 8), 1e-5);
        EXPECT_NEAR(q.w, std::cos(kPi / 8), 1e-5);
        // The corrected linear form is not normalised; its direction follows the arc.
        for (float t : {0.25f, 0.5f, 0.8f}) {
            qel::mm::float4 n = qel::mm::nlerp_fast(a, end, t);
            float len = std::sqrt(n.z * n.z + n.w * n.w);
            // A quaternion holds half the rotation angle: the quarter turn is pi / 4 here, and t
            // scales it.
            EXPECT_NEAR(std::atan2(n.z / len, n.w / len), t * kPi / 4, 2e-3) << t;
        }
    }
    // The end is a half turn about z, a half angle of 90 degrees. A third of the way is 30
    // degrees, whose sine is 0.5.
    qel::mm::double4 qd = qel::mm::slerp(qel::mm::double4{0, 0, 0, 1}, qel::mm::double4{0, 0, 1, 0}, 1.0 / 3);
    EXPECT_NEAR(qd.z, 0.5, 1e-6);

    // Opposite vectors pass through a perpendicular.
    qel::mm::float4 mid = qel::mm::slerp3({1, 0, 0, 0}, {-1, 0, 0, 0}, 0.5f);
    EXPECT_NEAR(mid.x, 0.0f, 1e-6f);
    EXPECT_NEAR(mid.y * mid.y + mid.z * mid.z, 1.0f, 1e-5f);
    qel::mm::float4 v = qel::mm::slerp3({1, 0, 0, 0}, {0, 1, 0, 0}, 0.5f);
    EXPECT_NEAR(v.x, h, 1e-5f);
    EXPECT_NEAR(v.y, h, 1e-5f);
}

TEST(QelMmMatrix, QuaternionFromRows)
{
    for (double ang : {0.3, 2.0, 3.1}) {
        float c = float(std::cos(ang)), s = float(std::sin(ang));
        // Rotation about z, rows the images of x and y.
        qel::mm::float3x4 m{{{c, s, 0, 0}, {-s, c, 0, 0}, {0, 0, 1, 0}}};
        qel::mm::float4 q = qel::mm::matrix_to_quaternion(m);
        EXPECT_NEAR(q.z, std::sin(ang / 2), 1e-5) << ang;
        EXPECT_NEAR(q.w, std::cos(ang / 2), 1e-5) << ang;
    }
    // A trace below -1 takes the largest-diagonal branch.
    qel::mm::float3x4 m{{{1, 0, 0, 0}, {0, -1.01f, 0, 0}, {0, 0, -1.01f, 0}}};
    qel::mm::float4 q = qel::mm::matrix_to_quaternion(m);
    EXPECT_NEAR(q.x, std::sqrt(4.02f) / 2, 1e-5f);
    EXPECT_NEAR(q.y, 0.0f, 1e-6f);
    EXPECT_NEAR(q.w, 0.0f, 1e-6f);
}

TEST(QelMmFit, BoxAndSphere)
{
    qel::mm::fit_box_t box;
    float one[4] = {1, 2, 3, 0};
    // One point is too few and the call fails, yet it still fills the box with the point as centre
    // and the identity orientation.
    EXPECT_EQ(qel::mm::fit_box(&box, one, 1, 16), E_FAIL);
    EXPECT_EQ(box.centre.y, 2.0f);
    EXPECT_EQ(box.orientation.w, 1.0f);

    // An axis-aligned box of points: the world box with the identity orientation.
    float pts[8][3];
    // The three bits of i pick the low or high end of each axis, which gives the eight corners of
    // a box.
    for (int i = 0; i < 8; ++i) {
        pts[i][0] = (i & 1) ? 3.0f : -1.0f;
        pts[i][1] = (i & 2) ? 2.0f : 0.0f;
        pts[i][2] = (i & 4) ? 1.0f : -1.0f;
    }
    EXPECT_EQ(qel::mm::fit_box(&box, pts, 8, 12), S_OK);
    EXPECT_NEAR(box.centre.x, 1.0f, 1e-5f);
    EXPECT_NEAR(box.centre.y, 1.0f, 1e-5f);
    EXPECT_NEAR(box.extent.x, 2.0f, 1e-5f);
    EXPECT_NEAR(box.extent.y, 1.0f, 1e-5f);
    EXPECT_NEAR(box.extent.z, 1.0f, 1e-5f);
    // The extents are half sizes, and centre.w holds the half diagonal: sqrt(4 + 1 + 1).
    EXPECT_NEAR(box.centre.w, std::sqrt(6.0f), 1e-5f);
    EXPECT_EQ(box.orientation.w, 1.0f);

    qel::mm::fit_sphere_box_t sb;
    EXPECT_EQ(qel::mm::fit_sphere_box(&sb, pts, 0, 12), E_FAIL);
    EXPECT_EQ(qel::mm::fit_sphere_box(&sb, pts, 8, 12), S_OK);
    EXPECT_NEAR(sb.box_extent.w, std::sqrt(6.0f), 1e-5f);
    // The sphere has to contain each corner, with a little slack for rounding. Its being the
    // smallest is not tested.
    for (auto& p : pts) {
        float dx = p[0] - sb.sphere.x, dy = p[1] - sb.sphere.y, dz = p[2] - sb.sphere.z;
        EXPECT_LE(std::sqrt(dx * dx + dy * dy + dz * dz), sb.sphere.w + 1e-4f);
    }
}

TEST(QelMmSeed, Mt19937Recurrence)
{
    uint32_t out[4];
    // The seed itself is state word 0 and is not written; the four results start with the word
    // after it.
    qel::mm::seed4(out, 5489);
    // The published MT19937 state words 1 to 4 for the seed 5489.
    EXPECT_EQ(out[0], 1301868182u);
    EXPECT_EQ(out[1], 2938499221u);
    EXPECT_EQ(out[2], 2950281878u);
    EXPECT_EQ(out[3], 1875628136u);
}

TEST(QelMmCrc32c, CheckValueAndBothPaths)
{
    const char* digits = "123456789";
    // The function inverts neither its start value nor its result. The caller passes all ones and
    // complements the end to get the standard CRC-32C, whose check value for these nine digits is
    // 0xE3069283.
    EXPECT_EQ(~qel::mm::crc32c(0xFFFFFFFFu, digits, 9), 0xE3069283u);
    EXPECT_EQ(~qel::mm::crc32c_portable(0xFFFFFFFFu, digits, 9), 0xE3069283u);
    unsigned char data[61];
    for (int i = 0; i < 61; ++i) data[i] = uint8_t(i * 37 + 11);
    // Lengths 0 to 61 include the empty input and each remainder after whole 8-byte words, where
    // the two paths are most likely to part.
    for (size_t n = 0; n <= sizeof data; ++n)
        ASSERT_EQ(qel::mm::crc32c(0x1234u, data, n), qel::mm::crc32c_portable(0x1234u, data, n)) << n;
    uint64_t addr = 0x00007F12345678F0ull;
    unsigned char le[8];
    // The bytes are taken lowest first by shifts, 0xF0 being the first, so the expected order does
    // not depend on the host's memory layout.
    for (int i = 0; i < 8; ++i) le[i] = uint8_t(addr >> (8 * i));
    EXPECT_EQ(qel::mm::crc32c_u64(0, addr), qel::mm::crc32c_portable(0, le, 8));
}

}  // namespace
