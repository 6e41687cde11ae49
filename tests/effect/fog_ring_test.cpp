// The ground fog ring: its points on stage 22 and nowhere else, the rings of fast bones (at most
// ten, none right after a clear), the push, fade and wrap of the points.
#include <cmath>

#include "arcade/src/effect/effect_fog_ring.h"
#include "tests/effect/weather_fixture.h"

namespace {

using FogRingTest = WeatherFixture;

FogRingState fresh_state()
{
    FogRingState s{};
    s.area_size = 16.0f;
    for (auto& fighter : s.tracks) {
        const int32_t bones[kFogRingTrackCount] = {138, 132, 73, 102, 0};
        for (int32_t i = 0; i < kFogRingTrackCount; ++i) fighter[i] = FogRingTrack{bones[i], {0.0f, 0.0f, 0.0f}};
    }
    return s;
}

TEST_F(FogRingTest, StageTwentyTwoFillsTheAreaAndOtherStagesStayEmpty)
{
    auto* task = static_cast<TaskEffectFogRing*>(start_effect(18, 22));
    FogRingState* s = get_fog_ring_state();
    ASSERT_EQ(s, &task->state);
    EXPECT_NE(MotionRoot::output().find("TaskEffectFogRing::init()\n"), std::string::npos);
    ASSERT_EQ(s->point_count, 2000);
    for (int32_t i = 0; i < s->point_count; ++i) {
        EXPECT_LE(std::fabs(s->points[i].x), 9.0f);
        EXPECT_EQ(s->points[i].y, 0.5f);
        EXPECT_NEAR(s->points[i].size, 18.0f, 3.0f);
    }
    run(1);
    EXPECT_EQ(s->drawn_count, 2000);
    EXPECT_FLOAT_EQ(s->vertices[5].position[0], s->points[5].x * 0.125f);
    EXPECT_EQ(s->vertices[5].size, s->points[5].size);
    EXPECT_EQ(s->reset, 0);
    kill_task(task);
    run(2);
    EXPECT_EQ(get_fog_ring_state(), nullptr);
    EXPECT_EQ(task->state.points, nullptr);

    // Any other stage: no points, and its steps do nothing.
    started_.clear();
    start_effect(18, 5);
    EXPECT_EQ(get_fog_ring_state(), nullptr);
    EXPECT_EQ(task->state.points, nullptr);
    run(2);
    task->disp();
    EXPECT_EQ(task->state.drawn_count, 0);
}

TEST_F(FogRingTest, FastBonesAddRingsButNotRightAfterAClear)
{
    FogRingState s = fresh_state();
    g_bone_table = BoneTable{};
    for (int32_t bone : {138, 132, 73, 102, 0}) g_bone_table.put(0, bone, 0.0f, 1.0f, 0.0f);
    s.reset = 1;
    fog_ring_track(&s, 0, bone_table_matrix, 1.0f / 60.0f);
    EXPECT_EQ(s.ring_count, 0);  // only recorded
    EXPECT_EQ(s.tracks[0][0].previous[1], 1.0f);
    s.reset = 0;

    // Bone 138 moves 0.5 in a frame (speed 30), the others 0.1 (speed 6, too slow); bone 0 falls.
    g_bone_table.put(0, 138, 0.5f, 1.0f, 0.0f);
    g_bone_table.put(0, 132, 0.1f, 1.0f, 0.0f);
    g_bone_table.put(0, 0, 0.0f, 0.9f, 0.0f);
    fog_ring_track(&s, 0, bone_table_matrix, 1.0f / 60.0f);
    ASSERT_EQ(s.ring_count, 2);
    EXPECT_EQ(s.rings[0].kind, 1);
    EXPECT_FLOAT_EQ(s.rings[0].strength, 0.3f);
    EXPECT_FLOAT_EQ(s.rings[0].direction[0], 1.0f);
    EXPECT_EQ(s.rings[0].radius, 0.5f);
    EXPECT_EQ(s.rings[1].radius, 2.0f);
    EXPECT_FLOAT_EQ(s.rings[1].strength, 2.2f);

    // A teleport right after a clear only records.
    fog_ring_clear(&s);
    EXPECT_EQ(s.reset, 1);
    EXPECT_EQ(s.tracks[0][0].bone, 0);
    s.ring_count = 0;
    g_bone_table.put(0, 0, 50.0f, 5.0f, 50.0f);
    fog_ring_track(&s, 0, bone_table_matrix, 1.0f / 60.0f);
    EXPECT_EQ(s.ring_count, 0);
}

TEST_F(FogRingTest, AtMostTenRingsAndMissingBonesAreSkipped)
{
    FogRingState s = fresh_state();
    g_bone_table = BoneTable{};
    // Bone 138 is missing from the skeleton: its track stays as it was.
    for (int32_t slot = 0; slot < 2; ++slot)
        for (int32_t bone : {132, 73, 102}) g_bone_table.put(slot, bone, 0.0f, 1.0f, 0.0f);
    for (int round = 1; round <= 3; ++round) {
        for (int32_t slot = 0; slot < 2; ++slot)
            for (int32_t bone : {132, 73, 102}) g_bone_table.put(slot, bone, float(round), 1.0f, 0.0f);
        for (int32_t slot = 0; slot < 2; ++slot) fog_ring_track(&s, slot, bone_table_matrix, 1.0f / 60.0f);
    }
    EXPECT_EQ(s.ring_count, kFogRingMaxRings);
    EXPECT_EQ(s.tracks[0][0].previous[0], 0.0f);
    EXPECT_EQ(s.tracks[0][0].bone, 138);
}

TEST_F(FogRingTest, PointsArePushedFadeAndWrapToTheOtherSide)
{
    FogRingState s = fresh_state();
    FogRingPoint points[4] = {};
    s.points = points;
    s.point_count = 4;
    const float e = 16.0f * 0.5f + 1.0f;
    points[0].x = e + 0.01f;  // beyond the right edge
    points[1].x = -e - 0.01f;
    points[2].z = e + 0.01f;
    points[3] = FogRingPoint{0.5f, 0.5f, 0.0f, 0, 0, 0, 0, 0, 0, 18.0f, 1.0f};
    s.ring_count = 1;
    s.rings[0] = FogRing{1, {0.0f, 0.5f, 0.0f}, 0.5f, 0.25f, {0.0f, 1.0f, 0.0f}, 1.0f};
    for (FogRingPoint& p : points) p.alpha = 1.0f;
    fog_ring_move_points(&s, 1.0f / 60.0f);
    EXPECT_EQ(points[0].x, -e);
    EXPECT_EQ(points[1].x, e);
    EXPECT_EQ(points[2].z, -e);
    // Pushed away from the ring's centre along +x; it fades while it moves.
    EXPECT_GT(points[3].velocity_x, 0.0f);
    EXPECT_EQ(points[3].velocity_y, 0.0f);
    EXPECT_LT(points[3].alpha, 1.0f);
    // At rest it recovers.
    s.ring_count = 0;
    points[3].velocity_x = 0.0f;
    points[3].alpha = 0.5f;
    fog_ring_move_points(&s, 1.0f / 60.0f);
    EXPECT_FLOAT_EQ(points[3].alpha, 0.5f + 2.0f / 60.0f);
}

}  // namespace
