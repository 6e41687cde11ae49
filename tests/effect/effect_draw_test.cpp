// The effect layer's draws inside the 3D pass reach the device: the hit sparks after the
// translucent lists as one point draw of the live sparks, the snow before them (nothing without
// a snow row).
#include <gtest/gtest.h>

#include "arcade/src/effect/effect.h"
#include "arcade/src/effect/effect_hit.h"
#include "arcade/src/effect/effect_snow.h"
#include "port/hook.h"
#include "tests/render/render_pass_fixture.h"

namespace {

class EffectDraw : public render_test::RenderPassFixture {
protected:
    void SetUp() override
    {
        RenderPassFixture::SetUp();
        hook_init();
    }
    void TearDown() override
    {
        hook_term();
        RenderPassFixture::TearDown();
    }
};

TEST_F(EffectDraw, TheHitSparksAreOnePointDrawAfterTheTranslucentLists)
{
    TaskEffectHit hit;
    hit.pre_init(0);
    effect_disp_after_alpha();
    EXPECT_TRUE(draws().empty());  // no live spark: nothing
    hit_spark_emit(12, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f);
    effect_disp_after_alpha();
    const auto d = draws();
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0].kind, 1u);
    EXPECT_EQ(d[0].count, 12u);
    EXPECT_EQ(d[0].topology, 1u);  // points
    hit.dest();
}

TEST_F(EffectDraw, TheSnowDrawsNothingWithoutARow)
{
    ASSERT_EQ(get_snow_state()->row, nullptr);
    effect_disp_before_alpha();
    EXPECT_TRUE(draws().empty());
}

}  // namespace
