// Colour and direction conversions.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "fw/prj/prj_convert.h"
#include "fw/prj/vecmath/prj_vecmath.h"

namespace {

using prj::vecmath::Color4;
using prj::vecmath::Vector3;

// Pi for the expected angles, which are in radians.
constexpr float kPi = 3.14159265358979323846f;

TEST(PrjConvert, ArgbRoundTripsThroughFloats)
{
    // The channels convert independently: every value in every channel, then a spread of words.
    Color4<float> c;
    for (uint32_t v = 0; v < 256; ++v) {
        for (uint32_t shift : {0u, 8u, 16u, 24u}) {
            // Puts 0x5A in the next channel up, wrapping from the top byte to the lowest, so that
            // a value leaking into its neighbour changes the word.
            const uint32_t w = (v << shift) | (0x5Au << ((shift + 8) % 32));
            EXPECT_EQ(prj::color_to_argb(prj::color_from_argb(c, w)), w) << std::hex << w;
        }
    }
    // The step is 0x01010101, so all four channels rise together through their 256 values. The
    // counter has 64 bits because a 32-bit one would wrap after 0xFFFFFFFF and never end the loop.
    for (uint64_t w = 0; w <= 0xFFFFFFFFu; w += 0x10001u * 257u) {
        EXPECT_EQ(prj::color_to_argb(prj::color_from_argb(c, static_cast<uint32_t>(w))), w);
    }
    // From the top byte down the word holds alpha, red, green and blue, while the colour holds red
    // in x and alpha in w.
    prj::color_from_argb(c, 0x80FF4000u);
    EXPECT_EQ(c.x, 1.0f);
    EXPECT_EQ(c.y, 64.0f / 255.0f);
    EXPECT_EQ(c.z, 0.0f);
    EXPECT_EQ(c.w, 128.0f / 255.0f);
}

TEST(PrjConvert, ArgbTruncatesAndWrapsWithoutClamping)
{
    // 0.5 * 255 = 127.5 is cut to 127, which is 0x7F; rounding would give 0x80.
    EXPECT_EQ(prj::color_to_argb(Color4<float>(1.0f, 0.5f, 0.0f, 1.0f)), 0xFFFF7F00u);
    // 1.5 * 255 = 382 keeps its low byte 0x7E; -0.5 * 255 truncates to -127, low byte 0x81.
    EXPECT_EQ(prj::color_to_argb(Color4<float>(1.5f, -0.5f, 0.999f, 0.0f)), 0x007E81FEu);
    // Alpha is not masked: 2.0 * 255 = 510 shifted left by 24 keeps its low byte.
    EXPECT_EQ(prj::color_to_argb(Color4<float>(0.0f, 0.0f, 0.0f, 2.0f)), 0xFE000000u);
    // NaN and products far beyond the integer range count as zero in their channel.
    EXPECT_EQ(prj::color_to_argb(Color4<float>(NAN, 1e30f, -1e30f, 0.0f)), 0u);
}

// Compares within a small tolerance, since the hue arithmetic need not land exactly on the
// expected fractions.
void expect_rgb(const Vector3<float>& v, float r, float g, float b)
{
    EXPECT_NEAR(v.x, r, 1e-6f);
    EXPECT_NEAR(v.y, g, 1e-6f);
    EXPECT_NEAR(v.z, b, 1e-6f);
}

TEST(PrjConvert, HueModels)
{
    Vector3<float> rgb;
    // Hue is measured in whole turns: 0 is red and one third is green.
    expect_rgb(prj::hsl_to_rgb(rgb, Vector3<float>(0.0f, 1.0f, 0.5f)), 1, 0, 0);
    expect_rgb(prj::hsv_to_rgb(rgb, Vector3<float>(1.0f / 3.0f, 1.0f, 1.0f)), 0, 1, 0);
    // Saturation within 1e-6 is grey.
    expect_rgb(prj::hsl_to_rgb(rgb, Vector3<float>(0.3f, 0.0000005f, 0.25f)), 0.25f, 0.25f, 0.25f);
    // The grey test looks at the size of the saturation, so a tiny negative one counts as well.
    expect_rgb(prj::hsv_to_rgb(rgb, Vector3<float>(0.3f, -0.0000005f, 0.75f)), 0.75f, 0.75f, 0.75f);
    // One sector each: hue (i + 0.5) / 6 with full saturation.
    const float hsv_rows[6][3] = {{1, 0.5f, 0}, {0.5f, 1, 0}, {0, 1, 0.5f}, {0, 0.5f, 1}, {0.5f, 0, 1}, {1, 0, 0.5f}};
    for (int i = 0; i < 6; ++i) {
        // The middle of each sector puts one channel halfway. For i = 1 the hue is 0.25 and the
        // colour is (0.5, 1, 0).
        const float hue = (static_cast<float>(i) + 0.5f) / 6.0f;
        const float* row = hsv_rows[i];
        expect_rgb(prj::hsv_to_rgb(rgb, Vector3<float>(hue, 1.0f, 1.0f)), row[0], row[1], row[2]);
        // The same rows serve here: with l = 0.5 and s = 1, q is 1 and p is 0, the same extremes
        // as full value in the other model.
        expect_rgb(prj::hsl_to_rgb(rgb, Vector3<float>(hue, 1.0f, 0.5f)), row[0], row[1], row[2]);
    }
    // Lightness above one half: q = l + s - l s, p = 2 l - q.
    expect_rgb(prj::hsl_to_rgb(rgb, Vector3<float>(0.0f, 0.5f, 0.75f)), 0.875f, 0.625f, 0.625f);
    // The smallest channel is v * (1 - s) = 0.5 * 0.5 = 0.25.
    expect_rgb(prj::hsv_to_rgb(rgb, Vector3<float>(0.0f, 0.5f, 0.5f)), 0.5f, 0.25f, 0.25f);

    Vector3<float> at_one;
    Vector3<float> at_zero;
    for (float s : {0.4f, 1.0f}) {
        prj::hsl_to_rgb(at_one, Vector3<float>(1.0f, s, 0.3f));
        prj::hsl_to_rgb(at_zero, Vector3<float>(0.0f, s, 0.3f));
        // A full turn must give exactly the colour of hue 0, with no tolerance.
        EXPECT_EQ(at_one, at_zero);
        prj::hsv_to_rgb(at_one, Vector3<float>(1.0f, s, 0.3f));
        prj::hsv_to_rgb(at_zero, Vector3<float>(0.0f, s, 0.3f));
        EXPECT_EQ(at_one, at_zero);
    }
    // A negative hue takes the row of sector 0 with its negative fraction.
    expect_rgb(prj::hsv_to_rgb(rgb, Vector3<float>(-0.5f / 6.0f, 1.0f, 1.0f)), 1, -0.5f, 0);
    // -2.5 sectors truncates to -2 with the fraction -0.5, and gives the same colour as -0.5
    // sectors; the hue is not wrapped round to a positive one.
    expect_rgb(prj::hsv_to_rgb(rgb, Vector3<float>(-2.5f / 6.0f, 1.0f, 1.0f)), 1, -0.5f, 0);
}

TEST(PrjConvert, DirectionToPitchAndYaw)
{
    Vector3<float> a;
    const struct {
        // Need not have unit length, as (0, 0, 5) and (2, 0, 0) show.
        Vector3<float> dir;
        float pitch, yaw;
    } cases[] = {
        {Vector3<float>(0, 0, 0), 0, 0},          {Vector3<float>(0, 0, 5), 0, 0},
        {Vector3<float>(2, 0, 0), 0, kPi / 2},    {Vector3<float>(0, 3, 0), -kPi / 2, 0},
        {Vector3<float>(0, 0, -1), 0, kPi},       {Vector3<float>(1, -1, 1), std::atan2(1.0f, std::sqrt(2.0f)), kPi / 4},
    };
    for (const auto& c : cases) {
        // Yaw turns from +z towards +x, and pitch is negative for a direction pointing to +y. The
        // zero vector and the straight-up one, where no heading exists, give yaw 0.
        prj::direction_to_angles(a, c.dir);
        EXPECT_FLOAT_EQ(a.x, c.pitch);
        EXPECT_FLOAT_EQ(a.y, c.yaw);
        EXPECT_EQ(a.z, 0.0f);
    }
}

}  // namespace
