// The scaled instance node: queries reach the child through the general inverse with scaled
// records, and hits, shapes and bounds come back through the matrix.
#include "ct/qel_ct_node_scaled_instance.h"

#if KOVRA_OPTIMIZED

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "ct/qel_ct_node_primitive.h"
#include "tests/ct/ct_geometry.h"
#include "tests/ct/ct_test_node.h"

namespace {

using namespace ct_test;
namespace ct = qel::ct;
namespace mm = qel::mm;
using qel::ct_node_scaled_instance;

// The class adds nothing to the base fixture but the suite's name. The allocator counters that
// ScaleTwo compares at its end come from the base.
class CtNodeScaledInstance : public BoundState {};

mm::float4x4 scaled_turn_z(double angle, float scale)
{
    // The scale multiplies both the cosine and the sine, so the upper 3x3 is a rotation times one
    // uniform factor. Angle 0 with scale 2 gives the diagonal 2, 2, 2, 1.
    const float c = float(std::cos(angle)) * scale, s = float(std::sin(angle)) * scale;
    return {{P(c, s, 0), P(-s, c, 0), P(0, 0, scale), P(0, 0, 0, 1)}};
}

// Overrides the forms that take an exclusion, while the test calls the plain ones on the instance,
// so the record kept here is what a plain query has become by the time it reaches the child.
struct RecordingNode : TestNode {
    bool intersect_capsule_excl(const capsule_t* q, uint64_t, uint32_t) override
    {
        // The record is copied by value, so the test can read it after the call has returned and
        // the pointer may no longer be good.
        capsule = *q;
        return true;
    }
    bool intersect_sphere_excl(const sphere_t* q, uint64_t, uint32_t) override
    {
        sphere = *q;
        return true;
    }
    ct::capsule_t capsule{};
    ct::sphere_t sphere{};
};

TEST_F(CtNodeScaledInstance, ScaleTwo)
{
    auto* recorder = new RecordingNode();
    ASSERT_NE(recorder, nullptr);
    const mm::float4x4 twice = scaled_turn_z(0, 2);
    ct_node_scaled_instance* over_recorder = ct_node_scaled_instance::create(&recorder->handle, &twice);
    ASSERT_NE(over_recorder, nullptr);
    // In the child's space lengths are halved: the axis of 4 becomes 2, found in end.w, and the
    // radius of 1 becomes 0.5, found in start.w.
    const ct::capsule_t c = capsule(P(0, 0, 0), P(4, 0, 0), 1);
    EXPECT_TRUE(over_recorder->intersect_capsule(&c, 1));
    EXPECT_FLOAT_EQ(recorder->capsule.start.w, 0.5f);
    EXPECT_FLOAT_EQ(recorder->capsule.end.w, 2.0f);
    const ct::sphere_t s = sphere(P(4, 0, 0), 1);
    EXPECT_TRUE(over_recorder->intersect_sphere(&s, 1));
    EXPECT_TRUE(near3(recorder->sphere.center, P(2, 0, 0), 1e-6f));
    EXPECT_EQ(recorder->sphere.center.w, 1.0f);
    // The instance holds its own reference to the child, so both must be released: the instance
    // first, then the reference the creator got from new.
    over_recorder->release();
    recorder->release();

    // A segment hit: the point in the parent space, the distance in the child's units.
    qel::ct_node_primitive_sphere* ball = qel::ct_node_primitive_sphere::create(sphere(P(0, 0, 0), 1), 0, 1);
    ASSERT_NE(ball, nullptr);
    ct_node_scaled_instance* big = ct_node_scaled_instance::create(&ball->handle, &twice);
    ASSERT_NE(big, nullptr);
    EXPECT_EQ(big->kind, 0x20115u);
    // The child sees a ray from x = 3 to x = -3 and meets its unit sphere at x = 1 after 2 units.
    // The contact goes back to x = 2, while the distance stays 2 although the parent's ray
    // travelled 4.
    const ct::segment_t ray = seg(P(6, 0, 0), P(-6, 0, 0));
    ct::hit_t h;
    ASSERT_TRUE(big->collision_segment_hit(&h, &ray, 1));
    EXPECT_TRUE(near3(h.contact, P(2, 0, 0), 1e-5f));
    EXPECT_TRUE(near3(h.normal, P(1, 0, 0), 1e-6f));
    EXPECT_NEAR(h.position.w, 2.0f, 1e-5f);
    uint32_t owner;
    // The owner is stored as raw bits in the w of the contact, so it is copied out; a float
    // conversion would change the value.
    std::memcpy(&owner, &h.contact.w, 4);
    EXPECT_EQ(owner, big->handle);
    // The same move by hand: the normal renormalised, the distance left in the child's units.
    ct::hit_t by_hand{};
    by_hand.contact = P(1, 0, 0);
    // The 9 in w is a marker: transforming and renormalising the normal must touch x, y and z
    // alone, because w carries other data.
    by_hand.normal = P(1, 0, 0, 9.0f);
    by_hand.position = P(5, 0, 0, 5.0f);
    big->transform_hit(by_hand);
    EXPECT_TRUE(near3(by_hand.contact, P(2, 0, 0), 1e-6f));
    std::memcpy(&owner, &by_hand.contact.w, 4);
    EXPECT_EQ(owner, big->handle);
    EXPECT_TRUE(near3(by_hand.normal, P(1, 0, 0), 1e-6f));
    EXPECT_EQ(by_hand.normal.w, 9.0f);
    EXPECT_TRUE(near3(by_hand.position, P(10, 0, 0), 1e-5f));
    EXPECT_EQ(by_hand.position.w, 5.0f);
    big->release();
    ball->release();
    EXPECT_EQ(allocator.allocations, allocator.frees);
}

TEST_F(CtNodeScaledInstance, BoundsAndShapesUnderATurn)
{
    qel::ct_node_primitive_aabox* box = qel::ct_node_primitive_aabox::create(aabox(P(0, 0, 0), P(1, 1, 1)), 0, 1);
    ASSERT_NE(box, nullptr);
    // An eighth turn of a cube with half extents 1 reaches cos 45 + sin 45 = 1.414 along x and y
    // and stays 1 along z. The radius in center.w follows from that box: sqrt(2 + 2 + 1) =
    // sqrt(5).
    const mm::float4x4 turned = scaled_turn_z(M_PI / 4, 1);
    ct_node_scaled_instance* node = ct_node_scaled_instance::create(&box->handle, &turned);
    ASSERT_NE(node, nullptr);
    EXPECT_TRUE(near3(node->bounds.extent, P(std::sqrt(2.0f), std::sqrt(2.0f), 1), 1e-5f));
    EXPECT_NEAR(node->bounds.center.w, std::sqrt(5.0f), 1e-5f);

    alignas(16) unsigned char buffer[128];
    const qel::ct_shape* copy = node->get_shape(buffer, 0);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->kind(), 4u);
    // The copy names the instance as its owner, not the box it was taken from.
    EXPECT_EQ(copy->owner(), node->handle);

    // A singular 3x3 part: refused, the child untouched.
    const mm::float4x4 flat = {{P(1, 0, 0), P(0, 0, 0), P(0, 0, 1), P(0, 0, 0, 1)}};
    EXPECT_EQ(ct_node_scaled_instance::create(&box->handle, &flat), nullptr);
    // Two references are the creator's and the first instance's. A refused create must leave none
    // behind, or the box would outlive its last release.
    EXPECT_EQ(box->ref_count, 2);
    node->release();
    EXPECT_EQ(box->ref_count, 1);
    box->release();
}

}  // namespace

#endif  // KOVRA_OPTIMIZED
