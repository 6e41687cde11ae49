// Colours and the vector-math self-test.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "fw/prj/vecmath/prj_vecmath.h"
#include "fw/prj/vecmath/prj_vecmath_test.h"

namespace {

using namespace prj::vecmath;

// The memcmp checks pin the storage order of the channels, red first and alpha last, which the ==
// checks alone could not show. The size assertion comes first because comparing 4 bytes covers the
// whole object only if there is no padding.
TEST(VecmathColor, ByteConstants)
{
    static_assert(sizeof(Color4b) == 4);
    const unsigned char blue[] = {0x00, 0x00, 0xFF, 0xFF}, red[] = {0xFF, 0x00, 0x00, 0xFF};
    EXPECT_EQ(std::memcmp(&Color4b::BLUE, blue, 4), 0);
    EXPECT_EQ(std::memcmp(&Color4b::RED, red, 4), 0);
    EXPECT_TRUE(Color4b::GRAY == Color4b(128, 128, 128, 255));
    EXPECT_FALSE(Color4b::GRAY == Color4b(127, 127, 127, 255));
    EXPECT_TRUE(Color4b::YELLOW == Color4b(255, 255, 0, 255));
    for (const Color4b* c : kColor4bConstants) EXPECT_EQ(c->a, 255);
}

TEST(VecmathColor, FloatColours)
{
    // The order here must match kColor4bConstants, since the loop below pairs the two tables by
    // index.
    const Color4<float>* all[] = {&Color4<float>::BLACK, &Color4<float>::BLUE,   &Color4<float>::RED,
                                  &Color4<float>::MAGENTA, &Color4<float>::GREEN, &Color4<float>::CYAN,
                                  &Color4<float>::YELLOW, &Color4<float>::WHITE, &Color4<float>::GRAY};
    // A default colour has alpha 0, so it differs even from BLACK, whose w is 1.
    const Color4<float> none;
    EXPECT_EQ(none, Tuple4<float>(0, 0, 0, 0));
    for (size_t i = 0; i < 9; ++i) {
        const Color4b& b = *kColor4bConstants[i];
        EXPECT_EQ(all[i]->w, 1.0f);
        // Only 255 maps to 1; other values are divided by 256, so GRAY gives exactly 0.5 where 128
        // / 255 would give about 0.502.
        EXPECT_EQ(all[i]->x, b.r == 255 ? 1.0f : b.r / 256.0f) << i;  // 128 is 0.5
        EXPECT_NE(*all[i], none);
    }
    const float a[3] = {0.25f, 0.5f, 1};
    Color3<float> c3(a);
    c3.scale(2);
    EXPECT_EQ(c3, Tuple3f(0.5f, 1, 2));
}

std::string self_test_output(const Color4b* const constants[9])
{
    ::testing::internal::CaptureStderr();
    run_self_test(constants);
    return ::testing::internal::GetCapturedStderr();
}

TEST(VecmathSelfTest, PassesSilently)
{
    EXPECT_EQ(self_test_output(kColor4bConstants), "");
}

TEST(VecmathSelfTest, AWrongConstantFailsItsOwnEntryOnly)
{
    const Color4b dark_gray(127, 127, 127, 255);
    const Color4b* constants[9];
    for (int i = 0; i < 9; ++i) constants[i] = kColor4bConstants[i];
    // Entry 8 is GRAY, and the reported number follows the index: 15 + 8 = 23 here, 15 for entry 0
    // below.
    constants[8] = &dark_gray;
    EXPECT_EQ(self_test_output(constants),
              "fw/prj/vecmath_data/prj_vecmath_data_internal_color4b_def:23:"
              "`anonymous-namespace'::PrjVecmathTest::PrjVecmathTest:test [GRAY == Color4b::GRAY] failed.\n");
    // Entry 8 is restored first, so that the second run has a single wrong entry.
    constants[8] = kColor4bConstants[8];
    constants[0] = &dark_gray;
    EXPECT_EQ(self_test_output(constants),
              "fw/prj/vecmath_data/prj_vecmath_data_internal_color4b_def:15:"
              "`anonymous-namespace'::PrjVecmathTest::PrjVecmathTest:test [BLACK == Color4b::BLACK] failed.\n");
}

}  // namespace
