// The field collision on fixture files read through the game file layer: the load poll, floor,
// wall, segment and sphere queries with their sentinels, the exclusion rules, breakable walls
// and their records, the layout state, the polygon angle, sphere pairs, and damaged files.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "arcade/src/cloth/field_coli.h"
#include "port/platform_system.h"
#include "tests/motion/motion_root.h"
#include "tests/support/module_heap_hold.h"
#include "tools/datagen/field_coli_writer.h"

namespace {

using datagen::Bytes;
using datagen::FieldColiFileIn;
using datagen::FieldPolygonIn;
using P3 = std::array<float, 3>;

constexpr const char* kPath = "rom/STGTST_COLI.000.bin";

// A wall across x = at, facing -x (towards the origin from positive x), z from -2 to 2.
FieldPolygonIn wall_x(int32_t id, uint32_t flags, float at)
{
    FieldPolygonIn p;
    p.id = id;
    p.flags = flags;
    p.normal = {-1.0f, 0.0f, 0.0f};
    p.corners = {{at, 0, 2}, {at, 3, 2}, {at, 3, -2}, {at, 0, -2}};
    return p;
}

FieldPolygonIn floor_at(int32_t id, uint32_t flags, float y, float half = 10.0f)
{
    return datagen::field_floor(id, flags, 0.0f, 0.0f, half, y);
}

class FieldColiTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        root_.put_sample_files();
        ASSERT_TRUE(root_.start());
    }
    void TearDown() override { field_coli_unload(); }

    // Reads the file through the file layer as the stage task does; what the module printed.
    std::string load(const Bytes& bytes)
    {
        field_coli_unload();
        root_.put(kPath, bytes);
        field_coli_request_load(kPath);
        EXPECT_FALSE(field_coli_is_loaded());
        MotionRoot::settle([] { return field_coli_check_loaded(); });
        EXPECT_FALSE(field_coli_check_loaded());
        EXPECT_TRUE(field_coli_is_loaded());
        return MotionRoot::output();
    }
    std::string load(const FieldColiFileIn& file) { return load(datagen::field_coli_image(file)); }

    static float floor_at_point(P3 p, uint32_t mask = 0xffff, int32_t* index = nullptr)
    {
        return field_coli_floor_height(p.data(), index, mask, nullptr);
    }

    MotionRoot root_;
};

TEST(FieldColiNoManager, EveryQueryAnswersNoField)
{
    const P3 p{0, 1, 0};
    int32_t index = 7;
    EXPECT_EQ(field_coli_floor_height(p.data(), &index, 0xffff, nullptr), 0.0f);
    EXPECT_EQ(index, 7);
    EXPECT_EQ(field_coli_nearest_wall(nullptr, p.data(), p.data(), 0xffff), -1);
    float distance = 0;
    EXPECT_EQ(field_coli_hit_segment(nullptr, &distance, p.data(), p.data(), 1.0f, 0xffff), -1);
    EXPECT_EQ(distance, kFieldNoHit);
    EXPECT_EQ(field_coli_wall_slot(0), kFieldNoWallSlot);
    EXPECT_EQ(field_coli_wall_hits(0), -1);
    EXPECT_FALSE(field_coli_hit_wall(0, 1, 3));
    EXPECT_FALSE(field_coli_check_loaded());
    EXPECT_FALSE(field_coli_is_loaded());
    EXPECT_EQ(field_coli_get_polygon(0), nullptr);
    EXPECT_EQ(field_coli_get_state(), 0);
    field_coli_request_load(kPath);
    field_coli_unload();
    field_coli_reset_walls();
    field_coli_rewind_walls(0);
}

TEST_F(FieldColiTest, BeforeAnyLoadTheFloorIsZeroAndNoIndexIsWritten)
{
    int32_t index = 5;
    EXPECT_NEAR(floor_at_point({0, 1, 0}, 0xffff, &index), 0.0f, 1e-4);
    EXPECT_EQ(index, 5);
    EXPECT_EQ(field_coli_nearest_wall(nullptr, P3{0, 1, 0}.data(), P3{20, 1, 0}.data(), 0xffff), -1);
}

TEST_F(FieldColiTest, WrongVersionLeavesALoadedEmptyField)
{
    FieldColiFileIn file;
    file.version = 1009;
    file.polygons = {floor_at(0, 0x4000, 0.0f), wall_x(1, 0x200, 5.0f)};
    EXPECT_NE(load(file).find("Invalid Field-Collision data.(data ver 1009 | valid ver 1010)\n"), std::string::npos);
    int32_t index = 5;
    EXPECT_EQ(floor_at_point({0, 1, 0}, 0xffff, &index), kFieldNoFloor);
    EXPECT_EQ(index, -1);
    EXPECT_EQ(field_coli_nearest_wall(nullptr, P3{0, 1, 0}.data(), P3{20, 1, 0}.data(), 0xffff), -1);
    EXPECT_EQ(field_coli_polygon_count(), 0);
}

TEST_F(FieldColiTest, LoadBuildsTheTableAndUnloadEmptiesIt)
{
    FieldColiFileIn file;
    file.polygons = {floor_at(70, 0x4000, 1.5f), wall_x(71, 0x200, 5.0f)};
    file.polygons[0].value_a = -3;
    EXPECT_EQ(load(file), "");
    ASSERT_EQ(field_coli_polygon_count(), 2);
    const prj::FieldCollision* p = field_coli_get_polygon(0);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->id, 70);
    EXPECT_EQ(p->value_a, -3);
    EXPECT_EQ(p->vertex_count, 4);
    EXPECT_EQ(p->quadrant_mask, 0xf);
    EXPECT_EQ(p->top_height, 1.5f);
    EXPECT_FLOAT_EQ(p->plane2.d, 1.5f);
    EXPECT_EQ(p->index, 0);
    EXPECT_EQ(field_coli_get_polygon(1)->quadrant_mask, 1 | 8);
    EXPECT_EQ(field_coli_get_polygon(-1), nullptr);
    EXPECT_EQ(field_coli_get_polygon(2), nullptr);
    EXPECT_EQ(field_coli_get_state(), 1);
    EXPECT_EQ(field_coli_get_prev_state(), 1);
    field_coli_unload();
    EXPECT_FALSE(field_coli_is_loaded());
    EXPECT_EQ(field_coli_get_polygon(0), nullptr);
    EXPECT_NEAR(floor_at_point({0, 3, 0}), 0.0f, 1e-4);
}

TEST_F(FieldColiTest, UnloadDuringTheReadClosesTheRequest)
{
    root_.put(kPath, datagen::sample_field_coli());
    field_coli_request_load(kPath);
    field_coli_unload();
    // The next request meets a free request and completes.
    EXPECT_EQ(load(datagen::sample_field_coli()), "");
    EXPECT_EQ(field_coli_polygon_count(), 5);
}

TEST_F(FieldColiTest, FloorHeightQuadrantsAndEdges)
{
    // A triangle with corners in quadrants 2, 1 and (x = 0) 8: its inside reaches quadrant 4,
    // which none of its corners lies in.
    FieldPolygonIn tri;
    tri.flags = 0x4000;
    tri.corners = {{-10, 0, 10}, {10, 0, 10}, {0, 0, -1}};
    FieldColiFileIn file;
    file.polygons = {tri};
    load(file);
    EXPECT_EQ(field_coli_get_polygon(0)->quadrant_mask, 1 | 2 | 8);
    const struct {
        P3 p;
        float height;
    } rows[] = {
        {{0.1f, 1, -0.5f}, 0.0f},            // quadrant 8
        {{0.0f, 1, -0.5f}, 0.0f},            // x = 0 is the non-negative side: 8
        {{-0.1f, 1, -0.5f}, kFieldNoFloor},  // quadrant 4: no corner there
        {{-0.1f, 1, 0.0f}, 0.0f},            // z = 0: quadrant 2
        {{0.0f, 1, 10.0f}, 0.0f},            // on the edge
        {{11.0f, 1, 10.0f}, kFieldNoFloor},  // beside it
        {{0.0f, -1, 5.0f}, kFieldNoFloor},   // under it
    };
    for (const auto& row : rows)
        EXPECT_NEAR(floor_at_point(row.p), row.height, 1e-4) << row.p[0] << " " << row.p[1] << " " << row.p[2];
    EXPECT_NEAR(field_coli_floor_height_plus(P3{0, 1, 5}.data(), 0.25f), 0.25f, 1e-4);
}

// A floor holds a point when the point lies on the inner side of each of its edges (a zero
// cross product counts as inside), also where rounding decides: points on and a hair beside
// every edge of a turned quad and of a triangle, whose edge past its last corner is none.
TEST_F(FieldColiTest, TheFloorHoldsThePointsOnTheInnerSideOfEveryEdge)
{
    FieldPolygonIn quad;
    quad.flags = 0x4000;
    quad.corners = {{-3.1f, 0, 0.7f}, {0.9f, 0, 4.3f}, {4.7f, 0, -0.2f}, {-0.4f, 0, -3.9f}};
    FieldPolygonIn tri;
    tri.flags = 0x4000;
    // All in one quadrant, as are the points near it that lie on the inner side of its edges.
    tri.corners = {{0.3f, 0, 0.4f}, {2.2f, 0, 4.8f}, {5.3f, 0, 1.1f}};
    uint32_t seed = 77;
    const auto random = [&seed](float lo, float hi) {
        seed = seed * 1664525u + 1013904223u;
        return lo + (hi - lo) * float(seed >> 8) / 16777216.0f;
    };
    for (const FieldPolygonIn& shape : {quad, tri}) {
        FieldColiFileIn file;
        file.polygons = {shape};
        load(file);
        const std::vector<std::array<float, 3>>& c = shape.corners;
        int32_t held = 0;
        for (int32_t n = 0; n < 4000; ++n) {
            // A point of an edge (or a corner), moved by nothing, a hair or a little.
            const size_t k = size_t(n) % c.size();
            const std::array<float, 3>& from = c[k];
            const std::array<float, 3>& to = c[(k + 1) % c.size()];
            const float t = n % 7 == 0 ? 0.0f : random(0.0f, 1.0f);
            const float shift = n % 3 == 0 ? 0.0f : n % 3 == 1 ? 1e-6f : 0.05f;
            const float x = from[0] + (to[0] - from[0]) * t + random(-shift, shift);
            const float z = from[2] + (to[2] - from[2]) * t + random(-shift, shift);
            bool inner = true;
            for (size_t e = 0; e < c.size(); ++e) {
                const std::array<float, 3>& a = c[e];
                const std::array<float, 3>& b = c[(e + 1) % c.size()];
                if ((b[2] - a[2]) * (x - a[0]) - (b[0] - a[0]) * (z - a[2]) < 0.0f) inner = false;
            }
            held += inner;
            ASSERT_EQ(floor_at_point({x, 1, z}) == 0.0f, inner) << c.size() << " corners, point " << n;
        }
        EXPECT_GT(held, 1000);
        EXPECT_LT(held, 3000);
    }
}

TEST_F(FieldColiTest, TheNearestFloorWinsAndTiesKeepTheEarlier)
{
    FieldColiFileIn file;
    file.polygons = {floor_at(0, 0x4000, 0.0f), floor_at(1, 0x4000, 2.0f), floor_at(2, 0x4000, 2.0f),
                     floor_at(3, 0x4000, 4.0f)};
    load(file);
    int32_t index = 9;
    P3 contact{};
    EXPECT_NEAR(field_coli_floor_height_ex(P3{1, 3, 1}.data(), 0.5f, &index, 0xffff, contact.data()), 2.5f, 1e-4);
    EXPECT_EQ(index, 1);
    EXPECT_NEAR(contact[1], 2.0f, 1e-4);
    EXPECT_NEAR(field_coli_floor_height_idx(P3{1, 9, 1}.data(), 0.0f, &index, 0xffff), 4.0f, 1e-4);
    EXPECT_EQ(index, 3);
    EXPECT_EQ(field_coli_floor_height_in(P3{1, 1, 1}.data(), 0.0f, 0x200), kFieldNoFloor);
}

TEST_F(FieldColiTest, TheWallCrossingNearestTheOriginWins)
{
    FieldColiFileIn file;
    file.polygons = {wall_x(0, 0x200, 8.0f), wall_x(1, 0x200, 4.0f), floor_at(2, 0x4000, 0.0f)};
    load(file);
    P3 out{-1, -1, -1};
    EXPECT_EQ(field_coli_nearest_wall(out.data(), P3{0, 1, 0}.data(), P3{10, 1, 0}.data(), 0x200), 1);
    EXPECT_NEAR(out[0], 4.0f, 1e-5);
    // From the far side the answer is the same: the origin decides, not the segment's start.
    EXPECT_EQ(field_coli_nearest_wall(out.data(), P3{10, 1, 0}.data(), P3{0, 1, 0}.data(), 0x200), 1);
    out = {-1, -1, -1};
    EXPECT_EQ(field_coli_nearest_wall(out.data(), P3{0, 1, 0}.data(), P3{3, 1, 0}.data(), 0x200), -1);
    EXPECT_EQ(out, (P3{-1, -1, -1}));
    // Parallel to the walls.
    EXPECT_EQ(field_coli_nearest_wall(out.data(), P3{0, 1, 0}.data(), P3{0, 1, 1}.data(), 0x200), -1);
}

TEST_F(FieldColiTest, HitSegmentReportsTheFirstPolygonOfTheTable)
{
    FieldColiFileIn file;
    file.polygons = {wall_x(0, 0x200, 8.0f), wall_x(1, 0x200, 6.5f)};
    load(file);
    P3 out{7, 7, 7};
    float distance = 0;
    // Nothing within reach.
    EXPECT_EQ(field_coli_hit_segment(out.data(), &distance, P3{1, 1, 0}.data(), P3{1, 1, 0}.data(), 1.0f, 0x200), -1);
    EXPECT_EQ(distance, kFieldNoHit);
    EXPECT_EQ(out, (P3{0, 0, 0}));
    // Both planes within the radius: the first of the table, though the second is nearer.
    EXPECT_EQ(field_coli_hit_segment(out.data(), &distance, P3{6, 1, 0}.data(), P3{6, 1, 0}.data(), 3.0f, 0x200), 0);
    EXPECT_EQ(out, (P3{3, 1, 0}));
    EXPECT_EQ(distance, 1.0f);
    EXPECT_EQ(field_coli_get_polygon(0)->touched, 1);
    EXPECT_EQ(field_coli_get_polygon(1)->touched, 0);
    // From behind the plane: contact A + r·n, depth r - s.
    EXPECT_EQ(field_coli_hit_segment(out.data(), &distance, P3{9, 1, 0}.data(), P3{9, 1, 0}.data(), 3.0f, 0x200), 0);
    EXPECT_EQ(out, (P3{6, 1, 0}));
    EXPECT_EQ(distance, 4.0f);
    // Either output may be null.
    EXPECT_EQ(field_coli_hit_segment(nullptr, nullptr, P3{6, 1, 0}.data(), P3{6, 1, 0}.data(), 3.0f, 0x200), 0);
}

TEST_F(FieldColiTest, HitSegmentSweepComparesTheRadiusWithTheSquaredDistance)
{
    FieldColiFileIn file;
    file.polygons = {wall_x(0, 0x200, 8.0f)};
    load(file);
    P3 out{};
    float distance = 0;
    // Moving towards the wall, 0.6 in front of it with a radius of 0.5: the contact ahead lies
    // 0.6 away, 0.36 squared, within the radius.
    EXPECT_EQ(field_coli_hit_segment(out.data(), &distance, P3{7.4f, 1, 0}.data(), P3{7.2f, 1, 0}.data(), 0.5f, 0x200), 0);
    EXPECT_NEAR(out[0], 8.0f, 1e-5f);
    EXPECT_NEAR(distance, 0.36f, 1e-5f);
    // The same step without a distance output finds nothing.
    EXPECT_EQ(field_coli_hit_segment(out.data(), nullptr, P3{7.4f, 1, 0}.data(), P3{7.2f, 1, 0}.data(), 0.5f, 0x200), -1);
    // Moving away, and too far ahead to arrive within the step.
    EXPECT_EQ(field_coli_hit_segment(out.data(), &distance, P3{7.2f, 1, 0}.data(), P3{7.4f, 1, 0}.data(), 0.5f, 0x200), -1);
    EXPECT_EQ(field_coli_hit_segment(out.data(), &distance, P3{5, 1, 0}.data(), P3{4.9f, 1, 0}.data(), 0.5f, 0x200), -1);
    // One polygon alone, without the inside test: depth r² - |contact - A|², at least 0.
    float depth = -1;
    EXPECT_TRUE(field_coli_hit_polygon(out.data(), &depth, P3{7, 30, 0}.data(), P3{7, 30, 0}.data(), 1.5f, 0x200, 0));
    EXPECT_EQ(depth, 0.0f);
    EXPECT_FALSE(field_coli_hit_polygon(out.data(), &depth, P3{7, 1, 0}.data(), P3{7, 1, 0}.data(), 1.5f, 0x200, 1));
}

// The fighters ask the same segment question twice a frame: asked again, it is answered anew
// whenever the walls, the layout state, the table or the question's own bits have changed.
TEST_F(FieldColiTest, HitSegmentAskedAgainFollowsTheWallsTheLayoutAndTheTable)
{
    FieldColiFileIn file;
    file.polygons = {wall_x(0, 0x200 | kFieldFlagBreakable, 8.0f), wall_x(1, 0x200 | kFieldFlagLayout, 7.5f),
                     wall_x(2, 0x200, 6.5f)};
    file.polygons[0].wall_slot = 3;
    load(file);
    const P3 a{6, 1, 0};
    auto ask = [&a](float* distance = nullptr, P3* out = nullptr) {
        return field_coli_hit_segment(out ? out->data() : nullptr, distance, a.data(), a.data(), 3.0f, 0x200);
    };
    FieldWallState intact[kFieldWallCount];
    field_coli_save_state(intact);
    const struct {
        const char* step;
        std::function<void()> change;
        int32_t index;
    } steps[] = {
        {"first", [] {}, 0},
        {"again", [] {}, 0},
        {"wall broken", [] { EXPECT_TRUE(field_coli_hit_wall(0, 5, 3)); }, 2},
        {"layout in", [] { field_coli_set_state(0); }, 1},
        {"layout out", [] { field_coli_set_state(1); }, 2},
        {"walls restored", [&intact] { field_coli_restore_state(intact); }, 0},
        {"broken by record", [] { EXPECT_TRUE(field_coli_wall_add_hit(field_coli_get_polygon(0)->wall, 9)); }, 2},
        {"walls reset", [] { field_coli_reset_walls(); }, 0},
    };
    for (const auto& s : steps) {
        s.change();
        for (int32_t pass = 0; pass < 2; ++pass) {
            P3 out{7, 7, 7};
            float distance = 0;
            EXPECT_EQ(ask(&distance, &out), s.index) << s.step << " " << pass;
            const float plane = s.index == 0 ? 8.0f : s.index == 1 ? 7.5f : 6.5f;
            EXPECT_EQ(out, (P3{3, 1, 0})) << s.step;
            EXPECT_EQ(distance, 3.0f - (plane - 6.0f)) << s.step;
        }
    }

    // The question's bits: without a distance output the sweep finds nothing, with it a contact.
    const P3 from{7.4f, 1, 0};
    const P3 to{7.2f, 1, 0};
    float distance = 0;
    for (int32_t pass = 0; pass < 2; ++pass) {
        EXPECT_EQ(field_coli_hit_segment(nullptr, nullptr, from.data(), to.data(), 0.5f, 0x200), -1);
        EXPECT_EQ(field_coli_hit_segment(nullptr, &distance, from.data(), to.data(), 0.5f, 0x200), 0);
        EXPECT_EQ(field_coli_hit_segment(nullptr, &distance, from.data(), to.data(), 0.5f, 0x100), -1);
        EXPECT_EQ(field_coli_hit_segment(nullptr, &distance, from.data(), to.data(), 0.25f, 0x200), -1);
    }

    // Another table answers from its own polygons.
    file.polygons = {wall_x(0, 0x200, 6.5f)};
    load(file);
    EXPECT_EQ(field_coli_get_polygon(0)->touched, 0);
    EXPECT_EQ(ask(&distance), 0);
    EXPECT_EQ(distance, 2.5f);
    EXPECT_EQ(field_coli_get_polygon(0)->touched, 1);
    // Also one built straight over it.
    file.polygons = {wall_x(0, 0x200, 7.0f)};
    Bytes image = datagen::field_coli_image(file);
    field_coli_build(image.data(), image.size(), "direct");
    EXPECT_EQ(ask(&distance), 0);
    EXPECT_EQ(distance, 2.0f);
    field_coli_unload();
    EXPECT_EQ(ask(&distance), -1);
    EXPECT_EQ(distance, kFieldNoHit);
}

TEST_F(FieldColiTest, ExclusionByKindQuadrantLayoutAndBrokenWalls)
{
    FieldColiFileIn file;
    file.polygons = {floor_at(0, 0x4000 | kFieldFlagLayout, 1.0f), floor_at(1, 0x4000 | kFieldFlagBreakable, 2.0f),
                     floor_at(2, 0x8000 | kFieldFlagBreakable | kFieldFlagChangesWhenBroken, 3.0f)};
    file.polygons[1].wall_slot = 4;
    file.polygons[2].wall_slot = 5;
    load(file);
    const P3 p{1, 9, 1};
    // Intact: the 0x40000 wall takes part only through its other kind bits.
    EXPECT_NEAR(floor_at_point(p, 0x8000), 3.0f, 1e-4);
    EXPECT_EQ(floor_at_point(p, kFieldFlagChangesWhenBroken), kFieldNoFloor);
    EXPECT_NEAR(floor_at_point(p, 0x4000), 2.0f, 1e-4);
    EXPECT_TRUE(field_coli_hit_wall(1, 10, 3));
    EXPECT_TRUE(field_coli_hit_wall(2, 10, 3));
    // Broken: the plain wall is gone; the other one answers only masks with 0x40000.
    EXPECT_EQ(floor_at_point(p, 0x8000), kFieldNoFloor);
    EXPECT_NEAR(floor_at_point(p, 0x8000 | kFieldFlagChangesWhenBroken), 3.0f, 1e-4);
    // The layout floor takes part only while the state byte is 0.
    EXPECT_EQ(floor_at_point(p, 0x4000), kFieldNoFloor);
    field_coli_set_state(0);
    EXPECT_NEAR(floor_at_point(p, 0x4000), 1.0f, 1e-4);
}

TEST_F(FieldColiTest, BreakableWallsAndTheirRecords)
{
    FieldColiFileIn file;
    file.polygons = {wall_x(0, 0x200 | kFieldFlagBreakable, 8.0f), wall_x(1, 0x200, 6.0f),
                     wall_x(2, 0x200 | kFieldFlagBreakable, 4.0f)};
    file.polygons[0].wall_slot = 7;
    file.polygons[2].wall_slot = 10;  // beyond the records: no wall state
    load(file);
    const struct {
        int32_t n;
        int32_t slot;
        int32_t hits;
    } rows[] = {{0, 7, 2}, {1, 10, -1}, {2, 10, -1}, {-1, 10, -1}, {3, 10, -1}};
    for (const auto& row : rows) {
        EXPECT_EQ(field_coli_wall_slot(row.n), row.slot) << row.n;
        EXPECT_EQ(field_coli_wall_hits(row.n), row.hits) << row.n;
        EXPECT_FALSE(field_coli_hit_wall(row.n, 5, 0)) << row.n;
    }
    FieldWallState saved[kFieldWallCount];
    field_coli_save_state(saved);
    EXPECT_EQ(saved[7].hits, 2);
    EXPECT_EQ(saved[7].hit_value[2], -1);

    EXPECT_TRUE(field_coli_hit_wall(0, 120, 3));
    EXPECT_EQ(field_coli_wall_hits(0), 3);
    EXPECT_FALSE(field_coli_hit_wall(0, 130, 3));
    FieldWallState broken[kFieldWallCount];
    field_coli_save_state(broken);
    EXPECT_EQ(broken[7].hit_value[2], 120);

    // Rewind to a frame after the hit keeps it; to one before undoes it; restore takes it back.
    field_coli_rewind_walls(121);
    EXPECT_EQ(field_coli_wall_hits(0), 3);
    field_coli_rewind_walls(100);
    EXPECT_EQ(field_coli_wall_hits(0), 2);
    field_coli_restore_walls();
    EXPECT_EQ(field_coli_wall_hits(0), 3);

    field_coli_reset_walls();
    EXPECT_EQ(field_coli_wall_hits(0), 2);
    field_coli_restore_state(broken);
    EXPECT_EQ(field_coli_wall_hits(0), 3);
    field_coli_restore_state(saved);
    EXPECT_EQ(field_coli_wall_hits(0), 2);
    field_coli_save_state(nullptr);
    field_coli_restore_state(nullptr);

    // A record copied back may hold any counter: hits and rewinds index only counters 0 to 3.
    for (int32_t counter : {-5, 4, 1000}) {
        FieldWallState odd[kFieldWallCount];
        std::memcpy(odd, saved, sizeof(odd));
        odd[7].hits = counter;
        field_coli_restore_state(odd);
        EXPECT_FALSE(field_coli_hit_wall(0, 1, 3)) << counter;
        field_coli_rewind_walls(0);
        field_coli_restore_walls();
        EXPECT_EQ(field_coli_wall_hits(0), counter) << counter;
    }
}

TEST_F(FieldColiTest, LayoutStateSwitches)
{
    load(datagen::sample_field_coli());
    const struct {
        uint8_t state;
        bool on;
        bool off;
    } steps[] = {{1, false, false}, {0, false, true}, {0, false, false}, {2, true, false}, {3, false, false}};
    for (const auto& step : steps) {
        field_coli_set_state(step.state);
        EXPECT_EQ(field_coli_get_state(), step.state);
        EXPECT_EQ(field_coli_state_switched_on(), step.on) << int(step.state);
        EXPECT_EQ(field_coli_state_switched_off(), step.off) << int(step.state);
    }
}

TEST_F(FieldColiTest, FlaggedHorizontalPolygonsTakeTheirAngleFromTheLongerEdge)
{
    auto rect = [](float x, float z, float hx, float hz) {
        FieldPolygonIn p;
        p.flags = 0x4000 | kFieldFlagAngle;
        p.angle = 77;
        p.corners = {{x - hx, 0, z + hz}, {x + hx, 0, z + hz}, {x + hx, 0, z - hz}, {x - hx, 0, z - hz}};
        return p;
    };
    FieldColiFileIn file;
    file.polygons = {rect(20, 0, 1, 1),   // equal edges: the second one
                     rect(20, 0, 2, 1),   // the first edge is longer
                     rect(0, -5, 2, 1),   // a half turn: 0x8000 wraps to -32768
                     rect(20, 0, 1, 1)};
    file.polygons[3].flags = 0x4000;  // not flagged: the file's angle
    load(file);
    EXPECT_EQ(field_coli_get_polygon(0)->angle, -16384);
    EXPECT_EQ(field_coli_get_polygon(1)->angle, 0);
    EXPECT_EQ(field_coli_get_polygon(2)->angle, -32768);
    EXPECT_EQ(field_coli_get_polygon(3)->angle, 77);
}

TEST_F(FieldColiTest, DamagedFilesAreRefusedAsEmptyFields)
{
    FieldColiFileIn good;
    good.polygons = {floor_at(0, 0x4000, 0.0f), floor_at(1, 0x4000, 1.0f)};
    const struct {
        const char* name;
        Bytes bytes;
    } cases[] = {
        {"short header", [&] { Bytes b = datagen::field_coli_image(good); b.resize(39); return b; }()},
        {"negative count", [&] { auto f = good; f.count = -1; return datagen::field_coli_image(f); }()},
        {"records past the end", [&] { auto f = good; f.count = 3; return datagen::field_coli_image(f); }()},
        {"huge count", [&] { auto f = good; f.count = 0x7fffffff; return datagen::field_coli_image(f); }()},
        {"negative record offset", [&] { auto f = good; f.record_offset = -40; return datagen::field_coli_image(f); }()},
        {"huge record offset", [&] { auto f = good; f.record_offset = 0x7ffffff0; return datagen::field_coli_image(f); }()},
        {"no records", [&] { auto f = good; f.record_offset = 0; return datagen::field_coli_image(f); }()},
        {"vertex count 5", [&] { auto f = good; f.polygons[1].vertex_count = 5; return datagen::field_coli_image(f); }()},
        {"huge data offset", [&] { auto f = good; f.data_offset = 0x40000000; return datagen::field_coli_image(f); }()},
        {"records over the header", [&] { auto f = good; f.record_offset = 4; return datagen::field_coli_image(f); }()},
        // A record repeats its first corner after its last: the high byte of the first corner's
        // x inverted (-10 becomes a small positive value), or the repeat of the second record
        // raised off its floor.
        {"first corner off its repeat", [&] { Bytes b = datagen::field_coli_image(good); b[40 + 35] ^= 0xFF; return b; }()},
        {"repeat off the first corner", [&] {
             Bytes b = datagen::field_coli_image(good);
             const float y = 1.5f;
             std::memcpy(&b[40 + 92 + 32 + 4 * 12 + 4], &y, 4);
             return b;
         }()},
    };
    for (const auto& c : cases) {
        EXPECT_NE(load(c.bytes).find("broken data"), std::string::npos) << c.name;
        EXPECT_EQ(field_coli_polygon_count(), 0) << c.name;
        EXPECT_EQ(floor_at_point({1, 5, 1}), kFieldNoFloor) << c.name;
        // A stage without its ground: the fatal data error naming the file.
        EXPECT_NE(BootModule::take_data_error(), "") << c.name;
    }
}

// Each 92-byte record becomes a 160-byte polygon and its 112-byte edge lanes: a file whose
// tables the module heap cannot hold is refused before they are made, the fatal data error
// naming it with the bytes needed; with room the same file loads.
TEST_F(FieldColiTest, TablesTheHeapCannotHoldRefuseTheFile)
{
    FieldColiFileIn file;
    file.polygons.assign(2000, floor_at(0, 0x4000, 0.0f));
    field_coli_unload();
    root_.put(kPath, datagen::field_coli_image(file));
    field_coli_request_load(kPath);
    MotionRoot::settle_files();  // the file is read; the heap is then held
    {
        test_support::ModuleHeapHold room(256u << 10);
        EXPECT_FALSE(field_coli_check_loaded());
    }
    EXPECT_EQ(MotionRoot::output(), "");
    EXPECT_EQ(field_coli_polygon_count(), 0);
    EXPECT_EQ(floor_at_point({1, 5, 1}), kFieldNoFloor);
    EXPECT_EQ(std::string(platform_data_error_reason()), "refused: too large for the module heap: 544000 bytes needed");
    EXPECT_EQ(BootModule::take_data_error(), kPath);
    EXPECT_EQ(load(file), "");
    EXPECT_EQ(field_coli_polygon_count(), 2000);
    EXPECT_EQ(BootModule::take_data_error(), "");
}

TEST_F(FieldColiTest, UnalignedRecordsAndEmptyPolygonsAreRead)
{
    FieldColiFileIn file;
    file.records_at = 43;
    file.polygons = {floor_at(0, 0x4000, 2.0f), floor_at(1, 0x4000, 1.0f)};
    file.polygons[1].vertex_count = 0;  // contains every point; vertex 0's height is the top
    EXPECT_EQ(load(file), "");
    // A repeated corner that stores a 0 as -0 is the same corner.
    FieldColiFileIn zero;
    zero.polygons = {floor_at(0, 0x4000, 0.0f)};
    Bytes image = datagen::field_coli_image(zero);
    image[40 + 32 + 4 * 12 + 7] = 0x80;
    EXPECT_EQ(load(image), "");
    EXPECT_EQ(field_coli_polygon_count(), 1);
    load(file);
    ASSERT_EQ(field_coli_polygon_count(), 2);
    EXPECT_EQ(field_coli_get_polygon(1)->top_height, 1.0f);
    EXPECT_EQ(field_coli_get_polygon(1)->quadrant_mask, 0);  // no vertex counts: no quadrant
    EXPECT_NEAR(floor_at_point({1, 5, 1}), 2.0f, 1e-4);
}

TEST(FieldColiSphere, PairsOverlapOrMeetDuringTheStep)
{
    auto sphere = [](P3 prev, P3 cur, float r, float depth = 0.0f) {
        Sphere s{};
        std::memcpy(s.previous, prev.data(), 12);
        std::memcpy(s.current, cur.data(), 12);
        s.radius = r;
        s.depth = depth;
        return s;
    };
    // Overlapping now: depth 2R² - |d|², each depth only raised.
    Sphere a = sphere({0, 0, 0}, {0, 0, 0}, 1.0f);
    Sphere b = sphere({1.5f, 0, 0}, {1.5f, 0, 0}, 1.0f, 10.0f);
    EXPECT_TRUE(Sphere::hit_test(a, b));
    EXPECT_EQ(a.depth, 5.75f);
    EXPECT_EQ(b.depth, 10.0f);
    EXPECT_FALSE(Sphere::sweep_test(a, b));  // not moving
    // Passing through within the step.
    Sphere c = sphere({0, 0, 0}, {0, 0, 0}, 0.5f);
    Sphere d = sphere({-3, 0, 0}, {3, 0, 0}, 0.5f);
    EXPECT_TRUE(Sphere::sweep_test(c, d));
    EXPECT_TRUE(Sphere::hit_test(c, d));
    EXPECT_EQ(c.depth, 0.0f);  // 2R² - |d|² is negative
    // Moving apart, and still apart over the whole step.
    Sphere e = sphere({2, 0, 0}, {3, 0, 0}, 0.5f);
    EXPECT_FALSE(Sphere::hit_test(c, e));
    Sphere f = sphere({5, 0, 0}, {4, 0, 0}, 0.5f);
    EXPECT_FALSE(Sphere::hit_test(c, f));
}

TEST(FieldColiSphere, SecondSweepFormAndPairWeight)
{
    prj::FieldCollision p{};
    p.plane2 = {{-1.0f, 0.0f, 0.0f}, 8.0f};  // this form adds d: the plane x = 8
    P3 out{};
    EXPECT_TRUE(prj::FieldCollision::hit_sphere_sweep(&p, out.data(), P3{6, 1, 0}.data(), P3{9, 1, 0}.data(), 0.5f));
    EXPECT_NEAR(out[0], 8.0f - 0.5f + 0.5f, 1e-5f);
    EXPECT_FALSE(prj::FieldCollision::hit_sphere_sweep(&p, out.data(), P3{6, 1, 0}.data(), P3{6, 2, 0}.data(), 0.5f));
    EXPECT_FALSE(prj::FieldCollision::hit_sphere_sweep(&p, out.data(), P3{1, 1, 0}.data(), P3{2, 1, 0}.data(), 0.5f));

    FieldPairRecord a{{0, 0, 0}, {1, 0, 0}, 0.5f, 0};
    FieldPairRecord b{{0.5f, 0, 0}, {1.5f, 0, 0}, 0.5f, 0};
    field_coli_pair_weight(&a, &b);
    EXPECT_FLOAT_EQ(a.result, 0.25f + 0.3f);
    FieldPairRecord c{{0.5f, 0, 0}, {0.8f, 0, 0}, 0.5f, 0};  // against: the second points nearer
    FieldPairRecord d{{2, 0, 0}, {0.9f, 0, 0}, 0.5f, 0};
    field_coli_pair_weight(&c, &d);
    EXPECT_FLOAT_EQ(c.result, 1.0f + 0.7f);
}

}  // namespace
