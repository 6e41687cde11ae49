// The snow ring: set up on stage 16 only, its hook for event 4, footprints of moving bones that
// dip into the snow (none for a resting bone, at most 64 a frame), and the 256-entry list.
#include "arcade/src/effect/effect_snow_ring.h"
#include "port/hook.h"
#include "tests/effect/weather_fixture.h"

namespace {

class SnowRingTest : public WeatherFixture {
protected:
    SnowRing* start_ring()
    {
        auto* task = static_cast<TaskEffectSnowRing*>(start_effect(15, 16));
        EXPECT_EQ(get_snow_ring(), &task->ring);
        return &task->ring;
    }
    // Every tracked bone of a slot placed at (x, y, z).
    static void put_all(int32_t slot, float x, float y, float z)
    {
        for (int32_t bone : snow_ring_bones) g_bone_table.put(slot, bone, x, y, z);
    }
};

TEST_F(SnowRingTest, StageSixteenSetsUpTheMapAndItsHookUntilDest)
{
    SnowRing* ring = start_ring();
    EXPECT_NE(MotionRoot::output().find("TaskEffectSnowRing::init()\n"), std::string::npos);
    EXPECT_EQ(ring->active, 1);
    EXPECT_FLOAT_EQ(ring->scale, 1.0f / 6.0f);
    EXPECT_EQ(ring->track_count, 16);
    ASSERT_NE(ring->tracks[1], nullptr);
    EXPECT_EQ(ring->tracks[1][15].bone, 138);
    // Hook 4 and the round reset restore the map from the base texture.
    EXPECT_TRUE(hook_is_enabled(4, snow_ring_reset_map_hook, ring));
    hook_call(4, nullptr);
    effect_round_reset_all();
    set_->tasks[15]->round_reset();
    kill_task(set_->tasks[15]);
    run(2);
    EXPECT_EQ(ring->active, 0);
    EXPECT_EQ(ring->tracks[0], nullptr);
    EXPECT_FALSE(hook_is_enabled(4, snow_ring_reset_map_hook, ring));
    EXPECT_EQ(get_snow_ring(), nullptr);
}

TEST_F(SnowRingTest, AnotherStageRunsAndDoesNothing)
{
    auto* task = static_cast<TaskEffectSnowRing*>(start_effect(15, 5));
    EXPECT_EQ(task->ring.active, 0);
    EXPECT_FALSE(hook_is_enabled(4, snow_ring_reset_map_hook, &task->ring));
    task->disp();
    run(2);
    EXPECT_EQ(task->ring.list.count, 0);
}

TEST_F(SnowRingTest, OnlyBonesThatDipAndMoveLeaveFootprints)
{
    SnowRing* ring = start_ring();
    g_bone_table = BoneTable{};
    snow_ring_reset_footprints(ring);
    // Slot 0 low in the snow, slot 1 high above it (0.2 + 0.2 and more).
    put_all(0, 3.0f, 0.1f, -3.0f);
    put_all(1, 3.0f, 0.5f, -3.0f);
    snow_ring_track_fighter(ring, 0, bone_table_matrix);
    snow_ring_track_fighter(ring, 1, bone_table_matrix);
    ASSERT_EQ(ring->list.count, 16);
    EXPECT_FLOAT_EQ(ring->list.positions[0][0], 0.5f);
    EXPECT_FLOAT_EQ(ring->list.positions[0][1], 0.1f);
    EXPECT_FLOAT_EQ(ring->list.positions[0][2], -0.5f);
    EXPECT_EQ(ring->list.colors[0], 0u);
    EXPECT_EQ(ring->list.sizes[0], 6.0f);
    // Resting bones: nothing new; a move of 0.01 is still rest.
    snow_ring_reset_footprints(ring);
    put_all(0, 3.0f, 0.1f, -2.995f);
    snow_ring_track_fighter(ring, 0, bone_table_matrix);
    EXPECT_EQ(ring->list.count, 0);
    // A missing bone is skipped; the others still mark.
    g_bone_table.present[0][snow_ring_bones[3]] = false;
    put_all(0, 3.5f, 0.1f, -3.0f);
    g_bone_table.present[0][snow_ring_bones[3]] = false;
    snow_ring_track_fighter(ring, 0, bone_table_matrix);
    EXPECT_EQ(ring->list.count, 15);
}

TEST_F(SnowRingTest, AtMostSixtyFourFootprintsAFrame)
{
    SnowRing* ring = start_ring();
    g_bone_table = BoneTable{};
    snow_ring_reset_footprints(ring);
    const float low[3] = {1.0f, 0.2f, 1.0f};
    for (int i = 0; i < 60; ++i) snow_ring_add_footprint(low, 0.5f);
    EXPECT_EQ(ring->list.count, 60);
    put_all(0, 1.0f, 0.0f, 1.0f);
    snow_ring_track_fighter(ring, 0, bone_table_matrix);
    EXPECT_EQ(ring->list.count, 64);
    // The list's own arrays hold 64: further footprints are dropped.
    for (int i = 0; i < 10; ++i) snow_ring_add_footprint(ring, low, 0.5f);
    EXPECT_EQ(ring->list.count, 64);

    // A 256-entry set takes up to 256; the next frame's reset puts the list back on its own.
    static SnowRingExternal external;
    snow_ring_reset_external(ring, &external);
    const float far[3] = {1.0f, 1.0f, 1.0f};
    snow_ring_add_footprint(ring, far, 0.5f);  // too far from the snow height
    EXPECT_EQ(ring->list.count, 0);
    for (int i = 0; i < 300; ++i) snow_ring_add_footprint(ring, low, 0.5f);
    EXPECT_EQ(ring->list.count, 256);
    EXPECT_EQ(external.positions[255][1], 0.0f);
    EXPECT_FLOAT_EQ(external.positions[255][0], 1.0f / 6.0f);
    snow_ring_reset_footprints(ring);
    EXPECT_EQ(ring->list.capacity, 64);
    EXPECT_EQ(ring->list.positions, ring->own_positions);
}

}  // namespace
