// The weather effects with the fighters of the sample root on the stage: the leaves read their
// body points when the skeleton has them, the fog ring and the snow ring track the bones the
// skeleton has and leave the others alone (the sample fighters may have none).
#include <cmath>

#include "arcade/src/effect/effect_fog_ring.h"
#include "arcade/src/effect/effect_leaf.h"
#include "arcade/src/effect/effect_snow_ring.h"
#include "arcade/src/rob/rob_load.h"
#include "arcade/src/rob/rob_management.h"
#include "tests/effect/weather_fixture.h"

namespace {

// Brings two fighters into slots 0 and 1, starts one effect per test and compares the points it
// stored with the bone matrices they came from. Each comparison is made right after the last step,
// while the stored point and the matrix still belong to the same frame. A skeleton may lack a
// bone, in which case the matrix is null and the test expects the effect to have left that entry
// at its initial value.
class WeatherFightersTest : public WeatherFixture {
protected:
    void SetUp() override
    {
        WeatherFixture::SetUp();
        robs_ = get_rob_management();
        ASSERT_NE(robs_, nullptr);
        RobStartPos entry;
        entry.kind = 0;
        ASSERT_EQ(robs_->entry_rob(1, &entry, 0), 0);
        ASSERT_EQ(robs_->entry_rob(2, &entry, 0), 1);
        // Loading advances only as frames run and the file reads are settled, so each turn does
        // both. The limit of 60 stops a load that never finishes from hanging the test.
        for (int i = 0; i < 60 && TaskRobLoad::is_busy(); ++i) {
            run(1);
            MotionRoot::settle_files();
        }
        run(4);
        robs_->set_round_start(0, 0, 221, 221);
        run(2);
    }
    void TearDown() override
    {
        robs_->close_rob_tasks();
        // Gives the closing fighter tasks frames in which to end before the base class takes the
        // stage down.
        run(4);
        WeatherFixture::TearDown();
    }
    RobManagement* robs_ = nullptr;
};

TEST_F(WeatherFightersTest, TheLeavesReadBothFightersBodyPoints)
{
    start_stage(5);
    LeafShared& s = *get_leaf_shared();
    ASSERT_NE(s.leaves, nullptr);
    run(2);
    for (int32_t slot = 0; slot < 2; ++slot) {
        RobImpl* rob = robs_->get_rob(slot);
        ASSERT_NE(rob, nullptr);
        const prj::vecmath::Matrix4f* m = rob->get_node_matrix(25);
        if (!m) {
            EXPECT_EQ(s.body_known[slot], 0) << slot;
            continue;
        }
        EXPECT_EQ(s.body_known[slot], 1) << slot;
        // Elements 3, 7 and 11 of a matrix hold its x, y and z translation; here x and z of node
        // 25 are compared with body point 2.
        EXPECT_EQ(s.body_previous[slot][2][0], m->data()[3]) << slot;
        EXPECT_EQ(s.body_previous[slot][2][2], m->data()[11]) << slot;
    }
}

TEST_F(WeatherFightersTest, TheFogRingFollowsTheBonesTheSkeletonHas)
{
    auto* task = static_cast<TaskEffectFogRing*>(start_effect(18, 22));
    run(2);
    const FogRingState& s = task->state;
    for (int32_t slot = 0; slot < 2; ++slot) {
        for (const FogRingTrack& t : s.tracks[slot]) {
            const float* m = effect_fighter_bone_matrix(slot, t.bone);
            if (!m) {
                EXPECT_EQ(t.previous[0], 0.0f);  // a bone the skeleton lacks stays untracked
                EXPECT_EQ(t.previous[1], 0.0f);
                continue;
            }
            EXPECT_EQ(t.previous[0], m[3]) << slot << " " << t.bone;
            EXPECT_EQ(t.previous[1], m[7]) << slot << " " << t.bone;
        }
    }
    EXPECT_LE(s.ring_count, kFogRingMaxRings);
}

TEST_F(WeatherFightersTest, TheSnowRingTracksTheFightersBones)
{
    auto* task = static_cast<TaskEffectSnowRing*>(start_effect(15, 16));
    SnowRing& ring = task->ring;
    // Clears earlier footprints and tracks, so what is checked below comes from the two calls that
    // follow.
    snow_ring_reset_footprints(&ring);
    snow_ring_track_fighter(&ring, 0, effect_fighter_bone_matrix);
    snow_ring_track_fighter(&ring, 1, effect_fighter_bone_matrix);
    int tracked = 0;
    for (int32_t slot = 0; slot < 2; ++slot)
        for (int32_t i = 0; i < ring.track_count; ++i) {
            const SnowRingTrack& t = ring.tracks[slot][i];
            const float* m = effect_fighter_bone_matrix(slot, t.bone);
            if (!m) {
                EXPECT_EQ(t.previous[1], 0.0f);
                continue;
            }
            ++tracked;
            EXPECT_EQ(t.previous[1], m[7]);
        }
    // With no bone on either fighter the checks above prove nothing, so this one makes sure that
    // no footprint was made up.
    if (tracked == 0) {
        EXPECT_EQ(ring.list.count, 0);  // no bone, no footprint
    }
    EXPECT_LE(ring.list.count, kSnowRingFootprints);
}

}  // namespace
