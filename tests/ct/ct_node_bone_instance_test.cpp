// The bone instance node over a written collision file: one bone per group under the group's
// matrix times the caller's, queries reaching the file node for one bone's group at a time,
// hits and collected shapes carried to the world.
#include "ct/qel_ct_node_bone_instance.h"

#if KOVRA_OPTIMIZED

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <array>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "ct/qel_ct.h"
#include "ct/qel_ct_api.h"
#include "ct/qel_ct_collector.h"
#include "ct/qel_ct_node_gct.h"
#include "ct/qel_ct_node_shape_group.h"
#include "ct/qel_ct_transform.h"
#include "platform/kovra_platform.h"
#include "tests/ct/ct_geometry.h"
#include "tests/ct/ct_test_node.h"
#include "tests/support/default_library.h"
#include "tools/datagen/gct_writer.h"

namespace {

using namespace ct_test;
namespace ct = qel::ct;
namespace mm = qel::mm;
using qel::ct_node_bone_instance;

mm::float4x4 moved(float x, float y, float z, float scale = 1.0f)
{
    return {{P(scale, 0, 0), P(0, scale, 0), P(0, 0, scale), P(x, y, z, 1)}};
}

// Group i holds one box of half extent 0.5 at its origin, attribute 100 + i.
datagen::GctFileIn boxes(uint32_t groups, const char* name)
{
    datagen::GctFileIn f;
    f.name = name;
    f.group_count = groups;
    for (uint32_t i = 0; i < (groups ? groups : 2); ++i) {
        datagen::GctShapeIn s;
        s.kind = 3;
        s.attribute = 100 + i;
        s.group = i;
        s.half = {0.5f, 0.5f, 0.5f};
        f.shapes.push_back(s);
    }
    return f;
}

class CtNodeBoneInstance : public ::testing::Test {
protected:
    void SetUp() override
    {
        library_ = std::make_unique<DefaultLibraryUp>(16);
        ASSERT_TRUE(library_->ok);
        ASSERT_EQ(ct::initialize(nullptr), 0);
    }
    void TearDown() override
    {
        EXPECT_EQ(ct::node_count(), 0u);
        ct::finalize();
        library_.reset();
    }
    qel::sl::handle_t load(const datagen::GctFileIn& f) { return files_.load(f); }

private:
    std::unique_ptr<DefaultLibraryUp> library_;
    ct_test::GctFiles files_;
};

TEST_F(CtNodeBoneInstance, BonesFollowTheirMatrices)
{
    const qel::sl::handle_t file = load(boxes(4, "bones"));
    const mm::float4x4 skeleton[4] = {moved(0, 0, 0), moved(10, 0, 0), moved(20, 0, 0), moved(30, 0, 0)};
    qel::sl::handle_t h = 0;
    ASSERT_NE(ct::node_create_bone_instance(&h, &file, skeleton, nullptr), nullptr);
    auto* node = static_cast<ct_node_bone_instance*>(ct::node_from_handle(&h));
    EXPECT_EQ(node->kind, 0x80010u);
    EXPECT_EQ(node->bone_count, 4u);
    EXPECT_TRUE(near3(node->bounds.center, P(15, 0, 0), 1e-5f));
    EXPECT_TRUE(near3(node->bounds.extent, P(15.5f, 0.5f, 0.5f), 1e-5f));

    // A sphere over bones 1 and 3 at once (bone 2 disabled) reports bone 3's hit, the last
    // bone that hits.
    const ct::sphere_t wide = sphere(P(20, 0, 0), 10.2f);
    ct::hit_t hit;
    node->disabled_bones = 4;
    ASSERT_TRUE(node->collision_sphere_hit(&hit, &wide, 1));
    node->disabled_bones = 0;
    uint32_t owner;
    std::memcpy(&owner, &hit.contact.w, 4);
    EXPECT_EQ(owner, h);
    EXPECT_EQ(hit.attribute, 103u);
    EXPECT_GT(hit.contact.x, 25.0f);

    // A segment along x stops at bone 0's box (the nearest), in world space.
    const ct::segment_t ray = seg(P(-5, 0, 0), P(40, 0, 0));
    ASSERT_TRUE(node->collision_segment_hit(&hit, &ray, 1));
    EXPECT_EQ(hit.attribute, 100u);
    EXPECT_NEAR(hit.position.w, 4.5f, 1e-5f);
    // Bit 0 of the exclusion word removes bone 0 exactly as the disabled mask does.
    ct::hit_t excluded, disabled;
    ASSERT_TRUE(node->collision_segment_hit_excl(&excluded, &ray, 1, 1));
    node->disabled_bones = 1;
    ASSERT_TRUE(node->collision_segment_hit(&disabled, &ray, 1));
    node->disabled_bones = 0;
    EXPECT_EQ(excluded.attribute, 101u);
    EXPECT_EQ(std::memcmp(&excluded, &disabled, sizeof excluded), 0);
    EXPECT_NEAR(excluded.contact.x, 9.5f, 1e-5f);

    // Collected shapes come back in world space, owned by the instance, the bounds grown by
    // them alone.
    alignas(16) unsigned char slots[4][128];
    mm::float4x4 stack[2] = {};
    ct::shape_collector_t c{};
    c.base = slots;
    c.capacity = 4;
    c.stack = {stack, stack, 2};
    c.reset();
    const ct::aabox_t all = aabox(P(14, 0, 0), P(14.2f, 1, 1));
    EXPECT_EQ(node->collect_aabox(&c, &all, 1), 0);
    ASSERT_EQ(c.count, 3u);  // bones 0 to 2 (bone 3's box lies past x = 30)
    for (uint32_t i = 0; i < 3; ++i) {
        const auto* s = reinterpret_cast<const qel::ct_shape*>(slots[i]);
        EXPECT_EQ(s->owner(), h);
        EXPECT_NEAR(s->bounds.center.x, 10.0f * float(s->attribute() - 100), 1e-5f);
    }
    EXPECT_TRUE(near3(c.bounds_min, P(-0.5f, -0.5f, -0.5f), 1e-5f));
    EXPECT_TRUE(near3(c.bounds_max, P(20.5f, 0.5f, 0.5f), 1e-5f));
    alignas(16) unsigned char copy[128];
    ASSERT_NE(node->get_shape(copy, 2), nullptr);
    EXPECT_EQ(reinterpret_cast<qel::ct_shape*>(copy)->owner(), h);

    // A bone map {2, 0, ...}: bone 0 follows caller matrix 2, bone 1 matrix 0.
    const uint8_t map[4] = {2, 0, 1, 3};
    EXPECT_EQ(node->set_matrices(skeleton, map), 0);
    const ct::sphere_t at20 = sphere(P(20.8f, 0, 0), 0.6f);  // solids are hit from outside
    ASSERT_TRUE(node->collision_sphere_hit(&hit, &at20, 1));
    EXPECT_EQ(hit.attribute, 100u);

    // A scaled caller matrix moves the bone's centre, not its half extents.
    const mm::float4x4 scaled[4] = {moved(1, 2, 3, 2), moved(10, 0, 0), moved(20, 0, 0), moved(30, 0, 0)};
    EXPECT_EQ(node->set_matrices(scaled, nullptr), 0);
    EXPECT_TRUE(near3(node->bone_boxes[0].center, P(1, 2, 3), 1e-5f));
    EXPECT_TRUE(near3(node->bone_boxes[0].extent, P(0.5f, 0.5f, 0.5f), 1e-5f));

    EXPECT_EQ(ct::node_release(&h), 0);
    EXPECT_EQ(ct::node_release(&file), 0);
}

TEST_F(CtNodeBoneInstance, FilesWithoutGroupsAndWrongChildren)
{
    // No groups: one bone driven by matrix 0, reaching the shapes of group 0 alone.
    const qel::sl::handle_t file = load(boxes(0, "flat"));
    const mm::float4x4 skeleton[1] = {moved(5, 0, 0)};
    qel::sl::handle_t h = 0;
    ASSERT_NE(ct::node_create_bone_instance(&h, &file, skeleton, nullptr), nullptr);
    auto* node = static_cast<ct_node_bone_instance*>(ct::node_from_handle(&h));
    EXPECT_EQ(node->bone_count, 1u);
    const ct::sphere_t at = sphere(P(5.8f, 0, 0), 0.6f);
    ct::hit_t hit;
    ASSERT_TRUE(node->collision_sphere_hit(&hit, &at, 1));
    EXPECT_EQ(hit.attribute, 100u);
    // The shape of group 1 lies in no bone: no copy of it, no matrix read past the block.
    alignas(16) unsigned char copy[128];
    uint32_t index_of_group1 = 0;
    for (uint32_t i = 0; i < 2; ++i) {
        uint32_t attribute = 0;
        ASSERT_EQ(ct::node_get_shape_info(&attribute, nullptr, &file, i), 0);
        if (attribute == 101) index_of_group1 = i;
    }
    EXPECT_EQ(node->get_shape(copy, index_of_group1), nullptr);
    EXPECT_NE(node->get_shape(copy, 1 - index_of_group1), nullptr);
    EXPECT_EQ(ct::node_release(&h), 0);

    // A shape group is no file node; a stale handle names none.
    const qel::ct_shape_quadrangle square = [] {
        qel::ct_shape_quadrangle s;
        s.initialize(floor_square(1), 0, 1, 0);
        return s;
    }();
    qel::sl::handle_t group = 0;
    ASSERT_NE(ct::node_create_shape_group(&group, &square, 1), nullptr);
    EXPECT_EQ(ct::node_create_bone_instance(&h, &group, skeleton, nullptr), nullptr);
    EXPECT_EQ(h, 0u);
    EXPECT_EQ(ct::node_from_handle(&group)->ref_count, 1);
    EXPECT_EQ(ct::node_release(&group), 0);
    EXPECT_EQ(ct::node_create_bone_instance(&h, &group, skeleton, nullptr), nullptr);
    EXPECT_EQ(ct::node_from_handle(&file)->ref_count, 1);
    EXPECT_EQ(ct::node_release(&file), 0);
}

uint32_t flag_word(const ct::motion_t* m)
{
    uint32_t u;
    std::memcpy(&u, &m->velocity.w, 4);
    return u;
}

TEST_F(CtNodeBoneInstance, DynamicBonesKeepAMotionRecordEach)
{
    const qel::sl::handle_t file = load(boxes(4, "dynamic"));
    mm::float4x4 skeleton[4] = {moved(0, 0, 0), moved(10, 0, 0), moved(20, 0, 0), moved(30, 0, 0)};
    qel::sl::handle_t h = 0;
    ASSERT_NE(ct::node_create_dynamic_bone_instance(&h, &file, skeleton, nullptr), nullptr);
    auto* node = static_cast<qel::ct_node_dynamic_bone_instance*>(ct::node_from_handle(&h));
    EXPECT_EQ(node->kind, 0xC0010u);
    EXPECT_EQ(node->state_flags & 0x1040000u, 0x1000000u);
    EXPECT_EQ(flag_word(node->get_motion(2)), 0x84u);  // bone 2, bit 7
    EXPECT_EQ(node->get_motion(4), nullptr);

    // The same matrices: still.
    EXPECT_TRUE(node->update(skeleton, 60, nullptr, 0));
    EXPECT_EQ(node->state_flags & 0x40000u, 0u);
    // Bone 1 by (1, 0, 0) at rate 60.
    skeleton[1].r[3].x += 1;
    EXPECT_FALSE(node->update(skeleton, 60, nullptr, 1));
    const ct::motion_t* m1 = node->get_motion(1);
    EXPECT_TRUE(near3(m1->velocity, P(60, 0, 0), 1e-4f));
    EXPECT_TRUE(near3(m1->angular_velocity, P(0, 0, 0), 0));
    EXPECT_EQ(flag_word(m1), 0x83u | 0x100u);
    EXPECT_EQ(flag_word(node->get_motion(0)) & 1u, 0u);
    EXPECT_EQ(node->state_flags & 0x40000u, 0x40000u);
    // A hit on the moving bone carries the dynamic and moving bits, and leads to its record.
    const ct::segment_t down = seg(P(11, 0, 5), P(11, 0, -5));
    ct::hit_t hit;
    ASSERT_TRUE(node->collision_segment_hit(&hit, &down, 1));
    EXPECT_EQ(hit.flags & 0x1040000u, 0x1040000u);
    EXPECT_EQ(ct::hit_get_motion(&hit), m1);
    // get_shape_motion of a shape of group 3: bone 3's record.
    for (uint32_t i = 0; i < 4; ++i) {
        uint32_t attribute = 0;
        ASSERT_EQ(ct::node_get_shape_info(&attribute, nullptr, &file, i), 0);
        if (attribute == 103) {
            EXPECT_EQ(node->get_shape_motion(i), node->get_motion(3));
        }
    }

    // 2^-17 is still, 2^-15 moves; steps of 2^-17 add up against the last pose moved to.
    EXPECT_TRUE(node->update(skeleton, 1, nullptr, 0));
    skeleton[2].r[3].x += 0x1p-17f;
    EXPECT_TRUE(node->update(skeleton, 1, nullptr, 0));
    skeleton[2].r[3].x += 0x1p-17f;
    EXPECT_TRUE(node->update(skeleton, 1, nullptr, 0));
    skeleton[2].r[3].x += 0x1p-17f;
    EXPECT_FALSE(node->update(skeleton, 1, nullptr, 0));
    EXPECT_FLOAT_EQ(node->get_motion(2)->velocity.x, 3 * 0x1p-17f);
    skeleton[3].r[3].x += 0x1p-15f;
    EXPECT_FALSE(node->update(skeleton, 1, nullptr, 0));

    // A quarter turn about y at rate 1.
    mm::float4x4 turned = skeleton[0];
    turned.r[0] = P(0, 0, -1);
    turned.r[1] = P(0, 1, 0);
    turned.r[2] = P(1, 0, 0);
    skeleton[0] = turned;
    EXPECT_FALSE(node->update(skeleton, 1, nullptr, 0));
    const ct::motion_t* m0 = node->get_motion(0);
    EXPECT_NEAR(m0->rotation.y, 0.70710678f, 1e-6f);
    EXPECT_NEAR(m0->rotation.w, 0.70710678f, 1e-6f);
    EXPECT_TRUE(near3(m0->angular_velocity, P(0, 1.5707963f, 0), 1e-5f));
    EXPECT_TRUE(near3(m0->velocity, P(0, 0, 0), 0));

    // Rows that are no number: the bone stays where it was (still), no NaN anywhere.
    const ct::motion_t pose = *m0;
    skeleton[0].r[1].y = std::nanf("");
    EXPECT_TRUE(node->update(skeleton, 1, nullptr, 0));
    EXPECT_EQ(std::memcmp(&m0->rotation, &pose.rotation, sizeof pose.rotation), 0);
    EXPECT_EQ(std::memcmp(&m0->position, &pose.position, sizeof pose.position), 0);
    EXPECT_TRUE(near3(m0->angular_velocity, P(0, 0, 0), 0));
    EXPECT_TRUE(std::isfinite(node->bounds.extent.x) && std::isfinite(node->bone_boxes[0].center.x));
    skeleton[0] = turned;

    // Stopped: velocities 0, each record keeps its bone and bit 7.
    EXPECT_EQ(node->stop_motion(), 1);
    for (uint32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(flag_word(node->get_motion(i)), 0x80u | (i << 1)) << i;
        EXPECT_TRUE(near3(node->get_motion(i)->velocity, P(0, 0, 0), 0));
    }
    EXPECT_EQ(node->state_flags & 0x40000u, 0u);

    // A node without the dynamic kind: reported, nothing written.
    node->kind &= ~0x40000u;
    skeleton[1].r[3].x += 5;
    const ct::motion_t saved = *node->get_motion(1);
    kp_debug_output_clear();
    EXPECT_TRUE(node->update(skeleton, 60, nullptr, 0));
    std::string log(kp_debug_output_size(), '\0');
    log.resize(kp_debug_output_copy(log.data(), log.size() + 1));
    EXPECT_NE(log.find("qel_ct_node_dynamic_bone_instance(82): (ASSERT)"), std::string::npos) << log;
    EXPECT_EQ(std::memcmp(node->get_motion(1), &saved, sizeof saved), 0);
    EXPECT_NEAR(node->bone_boxes[1].center.x, 11.0f, 1e-5f);
    node->kind |= 0x40000u;

    EXPECT_EQ(ct::node_release(&h), 0);
    EXPECT_EQ(ct::node_release(&file), 0);
}

TEST_F(CtNodeBoneInstance, CollectedShapeQueries)
{
    // An empty finished list answers nothing.
    TestCollector empty(4), out(4);
    empty.c.finish();
    const ct::sphere_t everywhere = sphere(P(0, 0, 0), 1e6f);
    const ct::segment_t ray = seg(P(-5, 0, 0), P(40, 0, 0));
    ct::hit_t hit;
    EXPECT_FALSE(empty.c.intersect(everywhere, ~0u));
    EXPECT_FALSE(empty.c.collision(everywhere, ~0u));
    EXPECT_FALSE(empty.c.collision(&hit, ray, ~0u));
    EXPECT_EQ(empty.c.collect(&out.c, everywhere, ~0u), 0u);

    // Five floor squares (two at the same height) collected, then narrowed.
    TestCollector all(5);
    for (int i = 0; i < 5; ++i) {
        qel::ct_shape_quadrangle s;
        s.initialize(floor_square(1, i == 1 ? 0.0f : float(i)), 200 + i, 1, uint32_t(i) << 4);
        ASSERT_EQ(all.c.push(&s), 0);
    }
    all.c.finish();
    TestCollector two(2);
    EXPECT_EQ(all.c.collect(&two.c, everywhere, 1), 2u);
    EXPECT_EQ(two.c.status, uint32_t(E_FAIL));
    EXPECT_EQ(all.c.collect_bound(&out.c, sphere(P(0, 0, 3), 0.5f), 1), 1u);
    const ct::segment_t down = seg(P(0.5f, 0.5f, -10), P(0.5f, 0.5f, 0.5f));
    // Shapes 0 and 1 both at height 0: equal distances name list index 0.
    const ct::segment_t from_above = seg(P(0.5f, 0.5f, 0.5f), P(0.5f, 0.5f, -10));
    ASSERT_TRUE(all.c.collision(&hit, from_above, 1));
    EXPECT_EQ(hit.sub_index, 0u);
    EXPECT_EQ(hit.attribute, 200u);
    EXPECT_EQ(hit.flags & 0x1040000u, 0u);
    EXPECT_FALSE(all.c.collision(&hit, down, 1));  // faces are hit from their front only

    // A shape of a dynamic bone that moved in the last update: bits 24 and 18.
    const qel::sl::handle_t file = load(boxes(2, "listed"));
    mm::float4x4 skeleton[2] = {moved(0, 0, 0), moved(10, 0, 0)};
    qel::sl::handle_t h = 0;
    ASSERT_NE(ct::node_create_dynamic_bone_instance(&h, &file, skeleton, nullptr), nullptr);
    auto* node = static_cast<qel::ct_node_dynamic_bone_instance*>(ct::node_from_handle(&h));
    skeleton[1].r[3].x += 1;
    EXPECT_FALSE(node->update(skeleton, 60, nullptr, 0));
    TestCollector bones(4);
    const ct::aabox_t both = aabox(P(5, 0, 0), P(8, 2, 2));
    EXPECT_EQ(node->collect_aabox(&bones.c, &both, 1), 0);
    ASSERT_EQ(bones.c.finish(), 2u);
    ASSERT_TRUE(bones.c.collision(&hit, ray, 1));
    EXPECT_EQ(hit.attribute, 100u);
    EXPECT_EQ(hit.flags & 0x1040000u, 0x1000000u);  // bone 0 stood still
    const ct::segment_t onto_bone1 = seg(P(11, 0, 5), P(11, 0, -5));
    ASSERT_TRUE(bones.c.collision(&hit, onto_bone1, 1));
    EXPECT_EQ(hit.attribute, 101u);
    EXPECT_EQ(hit.flags & 0x1040000u, 0x1040000u);
    EXPECT_EQ(ct::node_release(&h), 0);
    EXPECT_EQ(ct::node_release(&file), 0);
}

// Sixty scripted steps of a three-bone skeleton over a written file: the dynamic bone
// instance's nearest segment and sweep hits and its sphere hits against a loop over the file's
// shapes moved by their bone's matrix. The hits of each run are kept, to compare two runs.
std::vector<ct::hit_t> run_skeleton(qel::sl::handle_t file, bool check)
{
    std::vector<ct::hit_t> record;
    auto* gct = static_cast<qel::ct_node_gct*>(ct::node_from_handle(&file));
    auto pose = [](int step, uint32_t bone) {
        const float a = 0.05f * float(step) * float(bone + 1), c = std::cos(a), s = std::sin(a);
        return mm::float4x4{{P(c, s, 0), P(-s, c, 0), P(0, 0, 1), P(3.0f * float(bone), std::sin(0.1f * float(step)), 0, 1)}};
    };
    mm::float4x4 skeleton[3] = {pose(0, 0), pose(0, 1), pose(0, 2)};
    qel::sl::handle_t h = 0;
    EXPECT_NE(ct::node_create_dynamic_bone_instance(&h, &file, skeleton, nullptr), nullptr);
    auto* node = static_cast<qel::ct_node_dynamic_bone_instance*>(ct::node_from_handle(&h));
    std::mt19937 g(5);
    auto u = [&](float lo, float hi) { return lo + (hi - lo) * float(g() >> 8) * 0x1p-24f; };
    auto point = [&] { return P(u(-10, 16), u(-10, 10), u(-10, 10)); };
    uint32_t hits = 0;
    for (int step = 1; step <= 60; ++step) {
        for (uint32_t b = 0; b < 3; ++b) skeleton[b] = pose(step, b);
        EXPECT_FALSE(node->update(skeleton, 60, nullptr, 0));
        // The file's shapes, each moved by its bone's matrix.
        std::vector<std::array<unsigned char, 128>> moved_shapes(gct->shape_count);
        std::vector<uint32_t> group(gct->shape_count);
        for (uint32_t i = 0; i < gct->shape_count; ++i) {
            auto* s = gct->header->make_shape(moved_shapes[i].data(), gct->header->shapes() + i);
            group[i] = (s->word >> 22) & 63;
            mm::float4x4 w;
            w = mm::matrix_multiply_affine(gct->header->group_matrix(group[i]), skeleton[group[i]]);
            s->transform(w);
        }
        auto shape = [&](uint32_t i) { return reinterpret_cast<const qel::ct_shape*>(moved_shapes[i].data()); };
        for (int k = 0; k < 3; ++k) {
            const float4 a = point(), b = point();
            const ct::segment_t sq = seg(a, b);
            const ct::capsule_t cq = capsule(a, b, u(0.1f, 0.6f));
            const ct::sphere_t pq = sphere(point(), u(0.5f, 2.0f));
            ct::hit_t got;
            // Nearest hits: the loop's nearest distance and shape.
            auto nearest = [&](const auto& q, ct::hit_t* best) {
                ct::clear_hit(best);
                for (uint32_t i = 0; i < gct->shape_count; ++i) {
                    ct::hit_t local;
                    if (shape(i)->check_collision(local, q, ~0u) && local.position.w < best->position.w) *best = local;
                }
            };
            ct::hit_t want;
            nearest(sq, &want);
            const bool seg_hit = node->collision_segment_hit(&got, &sq, ~0u);
            record.push_back(got);
            if (check) {
                EXPECT_EQ(seg_hit, (want.flags & ct::kHitFound) != 0) << "step " << step;
                if (seg_hit && (want.flags & ct::kHitFound)) {
                    ++hits;
                    EXPECT_NEAR(got.position.w, want.position.w, 1e-3f) << "step " << step;
                    EXPECT_EQ(got.attribute, want.attribute) << "step " << step;
                    EXPECT_EQ(got.flags & 0x1040000u, 0x1040000u);
                }
            }
            nearest(cq, &want);
            const bool sweep_hit = node->collision_capsule_hit(&got, &cq, ~0u);
            record.push_back(got);
            if (check) {
                EXPECT_EQ(sweep_hit, (want.flags & ct::kHitFound) != 0) << "step " << step;
                if (sweep_hit && (want.flags & ct::kHitFound)) {
                    EXPECT_NEAR(got.position.w, want.position.w, 1e-3f) << "step " << step;
                }
            }
            // Sphere hits: the last bone that hits is the one reported.
            int last_group = -1;
            for (uint32_t i = 0; i < gct->shape_count; ++i) {
                ct::hit_t local;
                if (shape(i)->check_collision(local, pq, ~0u)) last_group = std::max(last_group, int(group[i]));
            }
            const bool ball_hit = node->collision_sphere_hit(&got, &pq, ~0u);
            record.push_back(got);
            if (check) {
                EXPECT_EQ(ball_hit, last_group >= 0) << "step " << step;
                if (ball_hit) {
                    uint32_t index;
                    std::memcpy(&index, &got.normal.w, 4);
                    EXPECT_EQ(int(group[index]), last_group) << "step " << step;
                }
            }
        }
    }
    if (check) {
        EXPECT_GT(hits, 10u);
    }
    // The runs' nodes have handles of their own; everything else must match.
    for (ct::hit_t& r : record) r.contact.w = 0.0f;
    EXPECT_EQ(ct::node_release(&h), 0);
    return record;
}

TEST_F(CtNodeBoneInstance, SkeletonStepsAnswerAsTheMovedShapes)
{
    datagen::GctFileIn scene = datagen::gct_scene(0xB0DE, 600, 3, 6.0f);
    scene.name = "skeleton";
    const qel::sl::handle_t file = load(scene);
    const std::vector<ct::hit_t> first = run_skeleton(file, true);
    const std::vector<ct::hit_t> second = run_skeleton(file, false);
    ASSERT_EQ(first.size(), second.size());
    EXPECT_EQ(std::memcmp(first.data(), second.data(), first.size() * sizeof(ct::hit_t)), 0);
    EXPECT_EQ(ct::node_release(&file), 0);
}

}  // namespace

#endif  // KOVRA_OPTIMIZED
