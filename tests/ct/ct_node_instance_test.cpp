// The instance node: queries carried into the child's space and the answers carried back,
// collected shapes moved into the parent space, and the matrix the filter sees.
#include "ct/qel_ct_node_instance.h"

#if KOVRA_OPTIMIZED

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "ct/qel_ct_collector.h"
#include "ct/qel_ct_node_primitive.h"
#include "tests/ct/ct_geometry.h"
#include "tests/ct/ct_test_node.h"

namespace {

using namespace ct_test;
namespace ct = qel::ct;
namespace mm = qel::mm;
using qel::ct_node_instance;

// Each test gives back what it creates through release(), and several end by checking that the
// allocator's counts match, so a reference left behind shows up as a failure.
class CtNodeInstance : public BoundState {};

// Handles travel in the w lane of a float4. Read as a float, a handle may be a NaN, which is
// unequal even to itself, so it is compared as an integer. The memcpy keeps the bit pattern and
// avoids the aliasing problem of a pointer cast.
uint32_t bits(float f)
{
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}

// A rotation about z by `angle`, then a move by t.
mm::float4x4 turn_z(double angle, float4 t)
{
    const float c = float(std::cos(angle)), s = float(std::sin(angle));
    // Rows are the images of the axes and the last row is the move, so points multiply from the
    // left. With a quarter turn and t = (10, 0, 0), the point (2, 0, 0) lands on (10, 2, 0).
    return {{P(c, s, 0), P(-s, c, 0), P(0, 0, 1), P(t.x, t.y, t.z, 1)}};
}

// A child that records what reaches it.
struct RecordingNode : TestNode {
    // The true returned here is what the instance must pass on. The query is copied, so the test
    // can read it after the call.
    bool intersect_orbox_excl(const orbox_t* q, uint64_t exclude, uint32_t) override
    {
        orbox = *q;
        excluded = exclude;
        return true;
    }
    // Returns false without writing the hit record, so a caller may look at the answer but not at
    // the record.
    bool collision_capsule_hit_excl(hit_t*, const capsule_t* q, uint64_t, uint32_t) override
    {
        sweep = *q;
        return false;
    }
    ct::orbox_t orbox{};
    ct::capsule_t sweep{};
    // Starts at 1 so that a 0 found later proves the plain query, which takes no exclusion
    // argument, handed down an empty exclusion set.
    uint64_t excluded = 1;
};

TEST_F(CtNodeInstance, IdentityAnswersAsTheChildButNamesItself)
{
    qel::ct_node_primitive_sphere* child = qel::ct_node_primitive_sphere::create(sphere(P(0, 0, 0), 1), 7, 1);
    ASSERT_NE(child, nullptr);
    const mm::float4x4 identity = turn_z(0, P(0, 0, 0));
    ct_node_instance* instance = ct_node_instance::create(&child->handle, &identity);
    ASSERT_NE(instance, nullptr);
    // One reference belongs to this test and one to the instance, so the child outlives whichever
    // of the two is released first.
    EXPECT_EQ(child->ref_count, 2);
    EXPECT_EQ(instance->kind, 0x10105u);
    EXPECT_EQ(instance->shape_count, 1u);
    // An identity placement must leave the bounds unchanged in every bit, the w lanes included;
    // near equality would not be enough.
    EXPECT_EQ(std::memcmp(&instance->bounds, &child->bounds, sizeof child->bounds), 0);

    // The centres are 1.2 apart and the radii add up to 1.5, so the two spheres overlap by 0.3.
    const ct::sphere_t probe = sphere(P(0, 0, 1.2f), 0.5f);
    ct::hit_t a, b;
    ASSERT_TRUE(child->collision_sphere_hit(&a, &probe, 1));
    ASSERT_TRUE(instance->collision_sphere_hit(&b, &probe, 1));
    EXPECT_EQ(bits(b.contact.w), instance->handle);
    // The handle lane is the one place where the two records should differ. Once it is evened out,
    // the whole records can be compared byte by byte.
    b.contact.w = a.contact.w;
    EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0);
    // The child was made with mask 1, and 1 & 2 is 0, so the child's mask still filters queries
    // that arrive through the instance.
    EXPECT_FALSE(instance->collision_sphere_hit(&b, &probe, 2));

    alignas(16) unsigned char buffer[128];
    const qel::ct_shape* copy = instance->get_shape(buffer, 0);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->owner(), instance->handle);
    EXPECT_EQ(instance->get_shape(buffer, 1), nullptr);

    // Releasing the instance must give back its reference on the child, so the count drops from 2
    // to 1 and the child's own release is the last one.
    instance->release();
    EXPECT_EQ(child->ref_count, 1);
    child->release();
    EXPECT_EQ(allocator.allocations, allocator.frees);
}

TEST_F(CtNodeInstance, QueriesReachTheChildInItsSpace)
{
    auto* child = new RecordingNode();
    ASSERT_NE(child, nullptr);
    const float c = std::cos(float(M_PI / 4)), s = std::sin(float(M_PI / 4));
    const mm::float4x4 world{{P(c, s, 0), P(-s, c, 0), P(0, 0, 1), P(0, 0, 0, 1)}};
    ct_node_instance* instance = ct_node_instance::create(&child->handle, &world);
    ASSERT_NE(instance, nullptr);

    // An axis-aligned query reaches the child's oriented-box operation, turned back.
    const ct::aabox_t box = aabox(P(1, 0, 0), P(1, 1, 1));
    EXPECT_TRUE(instance->intersect_aabox(&box, 1));
    EXPECT_EQ(child->excluded, 0u);
    // The world matrix turns by +45 degrees, so the query is turned by -45. A quaternion holds the
    // half angle: sin(-22.5°) = -0.3827 in z and cos(22.5°) = 0.9239 in w.
    EXPECT_TRUE(near3(child->orbox.orientation, P(0, 0, -0.38268343f), 1e-6f));
    EXPECT_NEAR(child->orbox.orientation.w, 0.92387953f, 1e-6f);
    EXPECT_TRUE(near3(child->orbox.center, P(c, -s, 0), 1e-6f));

    // A sweep carries its fourth lane, rotated.
    const ct::capsule_t sweep = capsule(P(0, 0, 0), P(2, 0, 0), 0.5f);
    ct::hit_t h;
    EXPECT_FALSE(instance->collision_capsule_hit(&h, &sweep, 1));
    // The displacement (2, 0, 0) turned by -45 degrees is about (1.414, -1.414, 0). The end
    // matches it because the sweep starts at the origin and this placement has no move.
    EXPECT_TRUE(near3(child->sweep.displacement, P(2 * c, -2 * s, 0), 1e-6f));
    EXPECT_TRUE(near3(child->sweep.end, P(2 * c, -2 * s, 0), 1e-6f));
    // A rigid placement keeps lengths, so the radius in start.w arrives exactly, with no
    // tolerance.
    EXPECT_EQ(child->sweep.start.w, 0.5f);

    instance->release();
    child->release();
}

TEST_F(CtNodeInstance, CollectedShapesComeBackInTheParentSpace)
{
    qel::ct_node_primitive_aabox* child = qel::ct_node_primitive_aabox::create(aabox(P(0, 0, 0), P(2, 1, 1)), 0, 1);
    ASSERT_NE(child, nullptr);
    const mm::float4x4 world = turn_z(M_PI / 2, P(10, 0, 0));
    ct_node_instance* instance = ct_node_instance::create(&child->handle, &world);
    ASSERT_NE(instance, nullptr);
    // The quarter turn swaps the x and y half extents, (2, 1, 1) becoming (1, 2, 1). The tolerance
    // is needed because the cosine of the rounded angle is tiny but not zero.
    EXPECT_TRUE(near3(instance->bounds.extent, P(1, 2, 1), 1e-6f));
    EXPECT_TRUE(near3(instance->bounds.center, P(10, 0, 0), 1e-6f));

    struct alignas(16) {
        unsigned char bytes[2][128];
    } slots{};
    // The first matrix is the base that stays in place for the whole collect; the second is room
    // for one push. The capacity of 2 below counts both.
    mm::float4x4 stack[2] = {turn_z(0, P(0, 0, 0)), {}};
    ct::shape_collector_t collector{};
    collector.base = &slots;
    collector.capacity = 2;
    collector.stack = {stack, stack, 2};
    // Called once the storage is set up and before the first collect, since the collected bounds
    // grow from the empty state it establishes.
    collector.reset();
    struct Seen : ct::shape_filter {
        bool accept(const qel::ct_shape*, const mm::float4x4* m) override
        {
            // Copied rather than kept as a pointer, because the check runs after the collect has
            // put its matrix stack back.
            matrix = *m;
            return true;
        }
        mm::float4x4 matrix{};
    } seen;

    // Turned, the box spans y from -2 to 2 around x = 10, so y = 1.5 lies inside. Unturned it
    // would end at y = 1 and the query, reaching down to 1.3, would miss.
    const ct::aabox_t query = aabox(P(10, 1.5f, 0), P(0.2f, 0.2f, 0.2f));
    EXPECT_EQ(instance->collect_bounds_filtered_aabox(&collector, &seen, &query, 1), 0);
    EXPECT_EQ(std::memcmp(&seen.matrix, &world, sizeof world), 0);
    // The push and the pop must balance, or a collector used for several nodes would run out of
    // matrices.
    EXPECT_EQ(collector.stack.top, stack);
    ASSERT_EQ(collector.count, 1u);
    const auto* shape = reinterpret_cast<const qel::ct_shape*>(slots.bytes[0]);
    EXPECT_EQ(shape->kind(), 4u);  // moved boxes are oriented
    EXPECT_EQ(shape->owner(), instance->handle);
    EXPECT_TRUE(near3(shape->bounds.extent, P(1, 2, 1), 1e-6f));
    // The collector's bounds are in parent space: centre (10, 0, 0) less the half extents (1, 2,
    // 1) gives (9, -2, -1).
    EXPECT_TRUE(near3(collector.bounds_min, P(9, -2, -1), 1e-6f));
    EXPECT_TRUE(near3(collector.bounds_max, P(11, 2, 1), 1e-6f));

    // A query that takes nothing leaves the bounds; a full stack is refused and not popped.
    const ct::aabox_t away = aabox(P(0, 0, 0), P(0.2f, 0.2f, 0.2f));
    EXPECT_EQ(instance->collect_bounds_filtered_aabox(&collector, &seen, &away, 1), 1);
    EXPECT_TRUE(near3(collector.bounds_max, P(11, 2, 1), 1e-6f));
    // The base matrix now takes up the whole stack, so the instance's push has no room.
    collector.stack.capacity = 1;
    pair.debugger();
    // A refused push is reported but does not stop the collect: the return is still 0 and the
    // shape lands in the second slot, making the count 2.
    EXPECT_EQ(instance->collect_bounds_filtered_aabox(&collector, &seen, &query, 1), 0);
    EXPECT_NE(pair.debugger().find("qel_cmm_matrix_stack_implement(51)"), std::string::npos);
    EXPECT_EQ(collector.stack.top, stack);
    EXPECT_EQ(collector.count, 2u);

    instance->release();
    child->release();
}

TEST_F(CtNodeInstance, NestedFilteredCollectsNeedAMatrixEach)
{
    qel::ct_node_primitive_sphere* child = qel::ct_node_primitive_sphere::create(sphere(P(0, 0, 0), 1), 0, 1);
    ASSERT_NE(child, nullptr);
    const mm::float4x4 inner_world = turn_z(M_PI / 2, P(0, 5, 0));
    const mm::float4x4 outer_world = turn_z(0, P(10, 0, 0));
    ct_node_instance* inner = ct_node_instance::create(&child->handle, &inner_world, nullptr, 0);
    ASSERT_NE(inner, nullptr);
    ct_node_instance* outer = ct_node_instance::create(&inner->handle, &outer_world, nullptr, 0);
    ASSERT_NE(outer, nullptr);
    EXPECT_EQ(outer->kind, 0x10105u);
    // The child's centre goes to (0, 5, 0) through the inner matrix and then to (10, 5, 0) through
    // the outer one.
    EXPECT_TRUE(near3(outer->bounds.center, P(10, 5, 0), 1e-6f));

    struct alignas(16) {
        unsigned char bytes[2][128];
    } slots{};
    // One base matrix and one for each of the two nested instances.
    mm::float4x4 stack[3] = {turn_z(0, P(0, 0, 0)), {}, {}};
    ct::shape_collector_t collector{};
    collector.base = &slots;
    collector.capacity = 2;
    collector.stack = {stack, stack, 3};
    collector.reset();
    struct Seen : ct::shape_filter {
        bool accept(const qel::ct_shape*, const mm::float4x4* m) override
        {
            matrix = *m;
            ++calls;
            return true;
        }
        mm::float4x4 matrix{};
        int calls = 0;
    } seen;

    // Two free matrices: the filter sees the inner instance's matrix alone, the shape comes
    // back in the outermost space owned by the outer instance, and the stack is back at its base.
    const ct::sphere_t query = sphere(P(10, 5.5f, 0), 0.25f);
    // The query is 0.5 from the sphere's centre at (10, 5, 0), well within the radii's sum of
    // 1.25, so only masks, filter or space could turn it down, and none should.
    EXPECT_EQ(outer->collect_filtered_sphere(&collector, &seen, &query, 1), 0);
    EXPECT_EQ(seen.calls, 1);
    EXPECT_EQ(std::memcmp(&seen.matrix, &inner_world, sizeof inner_world), 0);
    EXPECT_EQ(collector.stack.top, stack);
    ASSERT_EQ(collector.count, 1u);
    const auto* shape = reinterpret_cast<const qel::ct_shape*>(slots.bytes[0]);
    EXPECT_EQ(shape->owner(), outer->handle);
    EXPECT_TRUE(near3(shape->bounds.center, P(10, 5, 0), 1e-6f));
    EXPECT_TRUE(near3(collector.bounds_min, P(9, 4, -1), 1e-6f));

    // One free matrix: the inner push is refused (reported), the filter sees the outer matrix,
    // the outer pop still brings the top back to the base.
    collector.stack.capacity = 2;
    pair.debugger();
    EXPECT_EQ(outer->collect_filtered_sphere(&collector, &seen, &query, 1), 0);
    EXPECT_NE(pair.debugger().find("qel_cmm_matrix_stack_implement(51)"), std::string::npos);
    // The outer matrix was the last one pushed successfully, so it is still on top when the filter
    // is asked.
    EXPECT_EQ(std::memcmp(&seen.matrix, &outer_world, sizeof outer_world), 0);
    EXPECT_EQ(collector.stack.top, stack);
    EXPECT_EQ(collector.count, 2u);

    outer->release();
    inner->release();
    child->release();
    EXPECT_EQ(allocator.allocations, allocator.frees);
}

TEST_F(CtNodeInstance, HitsCarriedToTheParentByHand)
{
    // The public move of a hit record: contact, normal and position through the matrix, the
    // handle replaced, the distance and shape index kept.
    qel::ct_node_primitive_sphere* child = qel::ct_node_primitive_sphere::create(sphere(P(0, 0, 0), 1), 0, 1);
    ASSERT_NE(child, nullptr);
    const mm::float4x4 world = turn_z(M_PI / 2, P(1, 2, 3));
    ct_node_instance* instance = ct_node_instance::create(&child->handle, &world);
    ASSERT_NE(instance, nullptr);
    ct::hit_t hit{};
    // The lanes hold values that are easy to recognise: 123 has to be overwritten by the handle,
    // while 4 and 0.5 have to survive.
    hit.contact = P(1, 0, 0, 123.0f);
    hit.normal = P(1, 0, 0, 4.0f);
    hit.position = P(2, 0, 0, 0.5f);
    instance->hit_to_parent(&hit);
    // The turn takes (1, 0, 0) to (0, 1, 0), and the move (1, 2, 3) makes that (1, 3, 3). The
    // normal below gets the turn alone, since a direction has no place to move.
    EXPECT_TRUE(near3(hit.contact, P(1, 3, 3), 1e-6f));
    EXPECT_EQ(bits(hit.contact.w), instance->handle);
    EXPECT_TRUE(near3(hit.normal, P(0, 1, 0), 1e-6f));
    EXPECT_EQ(hit.normal.w, 4.0f);
    EXPECT_TRUE(near3(hit.position, P(1, 4, 3), 1e-6f));
    EXPECT_EQ(hit.position.w, 0.5f);
    EXPECT_EQ(hit.flags, 0u);
    instance->release();
    child->release();
}

TEST_F(CtNodeInstance, RefusedCreations)
{
    qel::ct_node_primitive_sphere* child = qel::ct_node_primitive_sphere::create(sphere(P(0, 0, 0), 1), 0, 1);
    ASSERT_NE(child, nullptr);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // One bad lane is in the rotation part and the other in the move, so both parts of the matrix
    // are covered.
    const mm::float4x4 bad[] = {
        {{P(1, 0, 0), P(0, nan, 0), P(0, 0, 1), P(0, 0, 0, 1)}},
        {{P(1, 0, 0), P(0, 1, 0), P(0, 0, 1), P(inf, 0, 0, 1)}},
    };
    for (const mm::float4x4& m : bad) EXPECT_EQ(ct_node_instance::create(&child->handle, &m), nullptr);
    // A refused creation must not keep a reference on the child it was given.
    EXPECT_EQ(child->ref_count, 1);

    const mm::float4x4 identity = turn_z(0, P(0, 0, 0));
    // The handle is copied out first because the release below drops the last reference, after
    // which the child may not be read.
    const uint32_t stale = child->handle;
    child->release();
    EXPECT_EQ(ct_node_instance::create(&stale, &identity), nullptr);
    EXPECT_EQ(allocator.allocations, allocator.frees);
    EXPECT_EQ(ct::node_count(), 0u);
}

}  // namespace

#endif  // KOVRA_OPTIMIZED
