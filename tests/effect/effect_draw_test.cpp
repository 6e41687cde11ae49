// The effect layer's draws inside the 3D pass reach the device: the hit sparks after the
// translucent lists as one point draw of the live sparks, the snow before them (nothing without
// a snow row).
#include <gtest/gtest.h>

#include "arcade/src/effect/effect.h"
#include "arcade/src/effect/effect_hit.h"
#include "arcade/src/effect/effect_snow.h"
#include "arcade/src/effect/effect_snow_ring.h"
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

TEST_F(EffectDraw, TheSnowRingDrawsItsFootprintsAsPointsAndItsPassOnlyWhileActive)
{
    SnowRing ring{};
    float positions[3][3] = {{0, 0, 0}, {0.5f, 0, 0}, {0, 0, 0.5f}};
    uint32_t colors[3] = {};
    float sizes[3] = {6, 6, 6};
    SnowRingFootprints list{3, 3, positions, colors, 6.0f, nullptr, sizes};
    snow_ring_draw_footprints(&list);
    auto d = draws();
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0].count, 3u);
    EXPECT_EQ(d[0].topology, 1u);  // points

    kp_d3d11_clear_record(context_);
    snow_ring_pass(&ring);  // inactive
    EXPECT_TRUE(events().empty());
    ring.active = 1;
    snow_ring_pass(&ring);  // footprints off
    EXPECT_TRUE(events().empty());
    ring.footprints_on = 1;
    snow_ring_pass(&ring);
    const auto e = events();
    ASSERT_EQ(e.size(), 1u);
    EXPECT_EQ(e[0].name, "pass_snowmap");
    EXPECT_TRUE(e[0].ended);
    EXPECT_EQ(rndpass_get_extra_texture(), rndpass_get_texture(2)->get_texture());
}

}  // namespace
