// The bone instance node over a written collision file: one bone per group under the group's
// matrix times the caller's, queries reaching the file node for one bone's group at a time,
// hits and collected shapes carried to the world.
#include "ct/qel_ct_node_bone_instance.h"

#if KOVRA_OPTIMIZED

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>

#include "ct/qel_ct.h"
#include "ct/qel_ct_api.h"
#include "ct/qel_ct_collector.h"
#include "ct/qel_ct_node_gct.h"
#include "ct/qel_ct_node_shape_group.h"
#include "tests/ct/ct_geometry.h"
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
        for (void* b : blocks_) std::free(b);
        EXPECT_EQ(ct::node_count(), 0u);
        ct::finalize();
        library_.reset();
    }
    // A file node over the written file (its memory lives to the end of the test).
    qel::sl::handle_t load(const datagen::GctFileIn& f)
    {
        const datagen::Bytes image = datagen::gct_image(f);
        void* block = std::aligned_alloc(64, (image.size() + 63) / 64 * 64);
        std::memcpy(block, image.data(), image.size());
        blocks_.push_back(block);
        qel::sl::handle_t h = 0;
        EXPECT_NE(ct::node_create_from_memory(&h, block, uint32_t(image.size())), nullptr);
        return h;
    }

private:
    std::unique_ptr<DefaultLibraryUp> library_;
    std::vector<void*> blocks_;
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

}  // namespace

#endif  // KOVRA_OPTIMIZED
