// The leaves: stage 5 starts and releases them, how they are placed, the grid cells (half-open),
// the drop every 18 frames, kick sources only after 300 frames, kicks that reach only leaves on
// the grid, the 400-entry active list, and a leaf's flight, landing and rest.
#include <cmath>

#include "arcade/src/effect/effect_leaf.h"
#include "tests/effect/weather_fixture.h"

namespace {

// Drives the leaf task as stage 5 starts it and reads the results from the leaves, grid, active
// list and shadows shared through get_leaf_shared. A kick finds a resting leaf through its grid
// cell, while a flying leaf is worked on through the active list. A test that sets a leaf flying
// by hand therefore calls activate as well, and one that lays a leaf down enters it in the grid.
// Most tests advance whole frames; the source and kick tests call a single step directly.
class LeafTest : public WeatherFixture {
protected:
    TaskEffectLeaf* start_leaves()
    {
        start_stage(5);
        auto* task = static_cast<TaskEffectLeaf*>(set_->tasks[3]);
        EXPECT_TRUE(is_task_running(task));
        EXPECT_NE(get_leaf_shared()->leaves, nullptr);
        return task;
    }
    // A resting leaf on the grid at (x, z).
    static Leaf& rest_leaf_at(int32_t index, float x, float z)
    {
        LeafShared& s = *get_leaf_shared();
        Leaf& l = s.leaves[index];
        // The index is cleared from its old cell first, or a kick could reach the leaf through two
        // cells.
        for (auto& cell : s.grid)
            for (uint16_t& e : cell)
                if (e == uint16_t(index)) e = 0xFFFF;
        l.position[0] = x;
        l.position[1] = l.ground_height;
        l.position[2] = z;
        for (float& v : l.velocity) v = 0.0f;
        l.state = LEAF_RESTING;
        l.cell = leaf_grid_cell(x, z);
        // Entry 0 is overwritten, so a leaf listed there before loses that entry.
        if (l.cell >= 0) s.grid[l.cell][0] = uint16_t(index);
        return l;
    }
};

TEST_F(LeafTest, GridCellsAreHalfOpen)
{
    struct Case {
        float x, z;
        int32_t cell;
    };
    // Cells are 0.5 wide, with x as the column and z as the row: (0, 0) is row 16, column 16, so
    // 16 * 32 + 16 = 528. The upper edge 8.0 is already outside, and NaN must not turn into an
    // index.
    for (const Case& c : {Case{-8.0f, -8.0f, 0}, Case{7.99f, -8.0f, 31}, Case{0.0f, 0.0f, 16 * 32 + 16},
                          Case{7.99f, 7.99f, 1023}, Case{8.0f, 0.0f, -2}, Case{0.0f, 8.0f, -2},
                          Case{-8.01f, 0.0f, -2}, Case{NAN, 0.0f, -2}})
        EXPECT_EQ(leaf_grid_cell(c.x, c.z), c.cell) << c.x << ", " << c.z;
    const float v[3] = {3.0f, 4.0f, 12.0f};
    EXPECT_EQ(vec3_length(v), 13.0f);
}

TEST_F(LeafTest, StageFiveStartsAndReleasesTheLeaves)
{
    TaskEffectLeaf* task = start_leaves();
    LeafShared& s = *get_leaf_shared();
    EXPECT_EQ(task->leaf_object, (42 << 16) | 1);
    EXPECT_EQ(task->shadow_object, 42 << 16);
    // 50 leaves in the air plus 1283 lying; the others are held back for the later drops.
    EXPECT_EQ(s.in_use, 1333);
    int flying = 0, gridded = 0;
    for (int32_t i = 0; i < kLeafCount; ++i) {
        const Leaf& l = s.leaves[i];
        EXPECT_EQ(l.variant, i & 3);
        if (i < 50) flying += l.state == LEAF_FLYING;
        if (i >= 50 && i < 1333) gridded += l.cell >= 0 || l.cell == kLeafCellNone;
        if (i >= 1333) {
            EXPECT_LT(l.position[1], 0.0f);  // waiting below the floor
        }
    }
    EXPECT_EQ(flying, 50);
    EXPECT_EQ(gridded, 1283);
    // The 50 in the air fall and come to rest.
    run(600);
    int resting = 0;
    for (int32_t i = 0; i < 50; ++i) resting += s.leaves[i].state == LEAF_RESTING;
    EXPECT_GT(resting, 25);
    end_stage();
    EXPECT_EQ(s.leaves, nullptr);
    EXPECT_EQ(s.active[0], nullptr);
}

TEST_F(LeafTest, ALeafDropsEveryEighteenFrames)
{
    TaskEffectLeaf* task = start_leaves();
    LeafShared& s = *get_leaf_shared();
    const int32_t in_use = s.in_use;
    const int32_t frame = task->frame_counter;
    // The next multiple of 18: from frame 20 it is (20 / 18 + 1) * 18 = 36, so the first run stops
    // at 35, one frame short of the drop.
    const int32_t next_drop = (frame / 18 + 1) * 18;
    run(next_drop - frame - 1);
    EXPECT_EQ(s.in_use, in_use);
    run(1);
    EXPECT_EQ(s.in_use, in_use + 1);
    const Leaf& dropped = s.leaves[in_use];
    EXPECT_EQ(dropped.state, LEAF_FLYING);
    EXPECT_GT(dropped.position[1], 7.0f);
    run(18);
    EXPECT_EQ(s.in_use, in_use + 2);
}

TEST_F(LeafTest, NoKickSourceInTheFirstThreeHundredFrames)
{
    TaskEffectLeaf* task = start_leaves();
    LeafShared& s = *get_leaf_shared();
    const float before[3][3] = {{0, 0.1f, 0}, {0, 0.1f, 0}, {0, 0.1f, 0}};
    const float after[3][3] = {{0.5f, 0.1f, 0}, {0, 0.1f, 0}, {0, 0.1f, 0}};
    task->frame_counter = 300;
    s.source_count = 0;
    task->find_source(0, before);
    // Positions are stored even while no source is made: the call at frame 301 compares with x =
    // 0.5 and gets direction -1 for the move back to 0.
    task->find_source(0, after);
    EXPECT_EQ(s.source_count, 0);
    task->frame_counter = 301;
    task->find_source(0, before);
    EXPECT_EQ(s.source_count, 1);
    EXPECT_FLOAT_EQ(s.source.direction[0], -1.0f);
    EXPECT_EQ(s.source.radius, 0.49f);
    EXPECT_GT(s.source.push[1], 0.0f);
    EXPECT_LE(s.source.push[1], 0.2f);
    // Too high above the ground: no source.
    s.source_count = 0;
    // Cleared with the count, so the speed of the earlier source cannot be what keeps a new one
    // out.
    s.best_speed = 0.0f;
    const float high[3][3] = {{0.5f, 0.9f, 0}, {0, 0.9f, 0}, {0, 0.9f, 0}};
    task->find_source(1, high);
    const float high2[3][3] = {{0.0f, 0.9f, 0}, {0, 0.9f, 0}, {0, 0.9f, 0}};
    task->find_source(1, high2);
    EXPECT_EQ(s.source_count, 0);
}

TEST_F(LeafTest, KicksReachOnlyLeavesOnTheGrid)
{
    TaskEffectLeaf* task = start_leaves();
    LeafShared& s = *get_leaf_shared();
    // Every 16-bit entry becomes 0xFFFF, the empty mark, so only the leaves placed below can be
    // found.
    std::memset(s.grid, 0xFF, sizeof s.grid);
    Leaf& inside = rest_leaf_at(100, 7.9f, 0.0f);
    // In the ground plane it is only 0.36 from the source, within the radius of 0.49, so it is the
    // missing grid cell that spares it.
    Leaf& outside = rest_leaf_at(101, 8.05f, 0.1f);
    EXPECT_EQ(outside.cell, kLeafCellOutside);
    s.source_count = 1;
    s.source = LeafSource{0.49f, {7.7f, 0.1f, 0.0f}, {1.0f, 0.0f, 0.0f}, {0.2f, 0.2f, 0.0f}, 0.02f, 0.02f};
    const int32_t active = s.active_count;
    task->kick();
    EXPECT_EQ(inside.state, LEAF_FLYING);
    EXPECT_GT(inside.velocity[0], 0.0f);
    EXPECT_LE(vec3_length(inside.velocity), 0.02f + 1e-6f);
    EXPECT_EQ(outside.state, LEAF_RESTING);
    EXPECT_EQ(s.active_count, active + 1);
    // A source at the edge of the square visits only cells inside it.
    s.source.position[0] = 7.99f;
    s.source.position[2] = 7.99f;
    task->kick();
    // The reach of 0.49 extends to -7.71 and overlaps the corner cell, while cells with negative
    // rows or columns must be skipped.
    s.source.position[0] = -8.2f;
    s.source.position[2] = -8.2f;
    task->kick();
}

TEST_F(LeafTest, TheFourHundredAndFirstActiveLeafIsRefused)
{
    TaskEffectLeaf* task = start_leaves();
    LeafShared& s = *get_leaf_shared();
    // Starts past the 50 leaves that are already flying.
    int32_t i = 60;
    while (s.active_count < kLeafActiveCapacity) ASSERT_TRUE(task->activate(i++));
    EXPECT_FALSE(task->activate(i));
    EXPECT_EQ(s.active_count, 400);
    // The list ends with -1, which needs one entry more than the 400 leaves.
    EXPECT_EQ(s.active[s.active_index][400], -1);
    // A full list takes no kicked leaf.
    Leaf& l = rest_leaf_at(1000, 0.0f, 0.0f);
    s.source_count = 1;
    s.source = LeafSource{0.49f, {-0.1f, 0.1f, 0.0f}, {1.0f, 0.0f, 0.0f}, {0.2f, 0.2f, 0.0f}, 0.02f, 0.02f};
    task->kick();
    EXPECT_EQ(l.state, LEAF_RESTING);
}

TEST_F(LeafTest, AFlyingLeafLandsSettlesFlatAndRests)
{
    TaskEffectLeaf* task = start_leaves();
    LeafShared& s = *get_leaf_shared();
    run(400);  // the first leaves have landed
    Leaf& l = rest_leaf_at(500, 1.0f, 1.0f);
    l.position[1] = l.ground_height + 0.05f;
    l.velocity[1] = -0.01f;
    l.tilt = 130.0f;
    l.state = LEAF_FLYING;
    // Puts the index on the active list; the last check of the test then shows that coming to rest
    // took it off again.
    ASSERT_TRUE(task->activate(500));
    int frames = 0;
    while (l.state != LEAF_RESTING && frames < 200) {
        run(1);
        ++frames;
    }
    EXPECT_EQ(l.state, LEAF_RESTING);
    // Settling ends exactly on one of the two flat angles, whatever the tilt was on landing.
    EXPECT_TRUE(l.tilt == 90.0f || l.tilt == 270.0f) << l.tilt;
    EXPECT_FLOAT_EQ(l.position[1], l.ground_height);
    EXPECT_EQ(l.cell, leaf_grid_cell(l.position[0], l.position[2]));
    for (int32_t i = 0; i < s.active_count; ++i) EXPECT_NE(s.active[s.active_index][i], 500);
}

TEST_F(LeafTest, ALeafOffTheEdgeLandsBelowTheRingAndItsShadowRowStaysInRange)
{
    TaskEffectLeaf* task = start_leaves();
    LeafShared& s = *get_leaf_shared();
    run(400);
    Leaf& l = rest_leaf_at(600, 9.0f, 0.0f);
    l.position[1] = -1.5f;  // below its ground and below the lower ground
    l.velocity[1] = -0.01f;
    l.state = LEAF_FLYING;
    ASSERT_TRUE(task->activate(600));
    run(1);
    EXPECT_EQ(l.state, LEAF_FLYING);
    // Past the edge the ground becomes -0.89, and the leaf flies on for this frame although -1.5
    // is below it.
    EXPECT_EQ(l.ground_height, -0.89f);
    ASSERT_GE(s.shadow_count, 1);
    bool found = false;
    for (int32_t i = 0; i < s.shadow_count; ++i) {
        // Each shadow has three vertices, so the first one of shadow i is at 3 * i.
        const LeafVertex& v = s.shadows[3 * i];
        if (std::fabs(v.position[0] - 9.0f) < 0.2f && std::fabs(v.position[2]) < 0.2f) {
            found = true;
            EXPECT_EQ(v.position[1], -0.89f);
            EXPECT_EQ(v.uv[0], 0.0f);  // row 4, not a leaf image
            EXPECT_EQ(v.uv[1], 1.0f);
        }
    }
    EXPECT_TRUE(found);
    int frames = 0;
    // Leaving the flight state is enough: landing puts the leaf on its ground, so one that started
    // at -1.5 ends at exactly -0.89.
    while (l.state == LEAF_FLYING && frames < 300) {
        run(1);
        ++frames;
    }
    EXPECT_NE(l.state, LEAF_FLYING);
    EXPECT_EQ(l.position[1], -0.89f);
}

}  // namespace
