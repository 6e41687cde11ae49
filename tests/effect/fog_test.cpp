// The fog slots: fresh values, the start/end rule (also where 0.01 is lost to rounding), the
// program parameter of a slot and the index checks.
#include <gtest/gtest.h>

#include <cmath>

#include "arcade/src/effect/effect_systems.h"
#include "arcade/src/effect/fog.h"

namespace {

// Restores the shared fog slots before and after each test, so no test sees values that another
// one left behind. The tests write through the setters and read back through the getters or the
// four program values. Start and end depend on each other: a setter limits its new value against
// the other one already stored, so the order of the two calls decides the result.
class FogTest : public ::testing::Test {
protected:
    void SetUp() override { static_objects_fog_settings(); }
    void TearDown() override { static_objects_fog_settings(); }
};

TEST_F(FogTest, FreshSlotOneGivesItsProgramParameter)
{
    float p[4];
    fog_program_params(fog_get_slot(1), p);
    EXPECT_EQ(p[0], 0.0f);
    EXPECT_EQ(p[1], 20.0f);
    EXPECT_EQ(p[2], 1000.0f);
    EXPECT_FLOAT_EQ(p[3], 1.0f / 980.0f);
    float r = 0, g = 0, b = 0, a = 1;
    fog_get_color(fog_get_slot(1), &r, &g, &b, &a);
    EXPECT_EQ(r + g + b + a, 3.0f);
    fog_get_color(fog_get_slot(1), nullptr, nullptr, nullptr, nullptr);  // each out may be left out
}

TEST_F(FogTest, DefaultInitMakesSlotZeroLinear)
{
    EXPECT_EQ(fog_get_mode(fog_get_slot(0)), 0);
    fog_set_density(fog_get_slot(0), 0.5f);
    fog_init_default();
    EXPECT_EQ(fog_get_mode(fog_get_slot(0)), 1);
    EXPECT_EQ(fog_get_density(fog_get_slot(0)), 0.0f);
    EXPECT_EQ(fog_get_mode(fog_get_slot(1)), 0);
}

TEST_F(FogTest, StartStaysBelowEnd)
{
    FogSlot* s = fog_get_slot(2);
    fog_set_end(s, 10.0f);
    // The fresh start is 20, so an end of 10 becomes 20 + 0.01.
    EXPECT_FLOAT_EQ(fog_get_end(s), 20.01f);
    static_objects_fog_settings();
    fog_set_start(s, 1500.0f);
    EXPECT_FLOAT_EQ(fog_get_start(s), 999.99f);
    fog_set_start(s, 5.0f);
    // Start has to go down first: with start still at 999.99, an end of 50 would be lifted to
    // about 1000.
    fog_set_end(s, 50.0f);
    EXPECT_EQ(fog_get_start(s), 5.0f);
    EXPECT_EQ(fog_get_end(s), 50.0f);
}

TEST_F(FogTest, FarDistancesKeepStartStrictlyBelowEnd)
{
    // Light files give ends such as 1e9, where 0.01 vanishes in the rounding.
    FogSlot* s = fog_get_slot(1);
    // Floats near 1e9 lie 64 apart, so 1e9 - 0.01 rounds back to 1e9 and the limit needs a larger
    // step.
    fog_set_end(s, 1e9f);
    fog_set_start(s, 2e9f);
    EXPECT_LT(fog_get_start(s), fog_get_end(s));
    fog_set_start(s, 1e9f);
    fog_set_end(s, 1e9f);
    EXPECT_LT(fog_get_start(s), fog_get_end(s));
    float p[4];
    fog_program_params(s, p);
    // The fourth value is 1 / (end - start), infinite if the two were equal.
    EXPECT_TRUE(std::isfinite(p[3]));
}

TEST_F(FogTest, IndexOutsideTheSlotsGivesNothing)
{
    EXPECT_EQ(fog_get_slot(-1), nullptr);
    EXPECT_EQ(fog_get_slot(3), nullptr);
    EXPECT_NE(fog_get_slot(2), nullptr);
    fog_apply(-1);
    fog_apply(3);
    fog_set_mode(fog_get_slot(1), 1);
    for (int i = 0; i < 3; ++i) fog_apply(i);
    fog_disable();
}

}  // namespace
