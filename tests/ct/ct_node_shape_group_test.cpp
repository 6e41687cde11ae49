// Nodes over shapes built in memory: the shape group (its box first, then its shapes in index
// order; the nearest hit, exclusion by group, collects and custom shapes) and the shape
// indirect node over a shape its caller keeps.
#include "ct/qel_ct_node_shape_group.h"

#if KOVRA_OPTIMIZED

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "ct/qel_ct_api.h"
#include "ct/qel_ct_collector.h"
#include "tests/ct/ct_geometry.h"
#include "tests/ct/ct_test_node.h"

namespace {

using namespace ct_test;
namespace ct = qel::ct;
using qel::ct_node_shape_group;
using qel::ct_node_shape_indirect;
using qel::ct_shape;

class CtNodeShapeGroup : public BoundState {};

// A custom shape that counts its destructions.
struct Counted : qel::ct_shape_custom {
    // Static, so that the copy held by a node and the caller's own object count in the same place.
    static int destroyed;
    ~Counted() override { ++destroyed; }
};
int Counted::destroyed = 0;

// A floor square of side 2 at height z, facing up, in group `group`.
qel::ct_shape_quadrangle floor_at(float z, uint32_t attribute, uint32_t group = 0, uint32_t mask = 1)
{
    qel::ct_shape_quadrangle s;
    // The group sits above bit 22, directly over the 18-bit shape index that starts at bit 4, so
    // group 3 is stored as 0xC00000 and leaves the index bits clear.
    s.initialize(floor_square(1, z), attribute, mask, group << 22);
    return s;
}

// The shape's index travels as raw bits in the w of the normal; memcpy reads them without a float
// conversion.
uint32_t index_of(const ct::hit_t& h)
{
    uint32_t i;
    std::memcpy(&i, &h.normal.w, 4);
    return i;
}

// The handle of the node that was hit travels the same way, in the w of the contact.
uint32_t node_of(const ct::hit_t& h)
{
    uint32_t i;
    std::memcpy(&i, &h.contact.w, 4);
    return i;
}

// Owns the storage behind a shape_collector_t. The stack points at this object's own matrices, so
// a copy or a move would leave it pointing into the source object.
struct Collector {
    // A capacity of 0 still gets one slot, so base is a usable address while the collector itself
    // is told 0.
    explicit Collector(uint32_t capacity) : slots(capacity ? capacity : 1)
    {
        c.base = slots.data();
        c.capacity = capacity;
        // Both pointers start at the first matrix, with room for 2.
        c.stack = {matrices, matrices, 2};
        c.reset();
    }
    // The size and alignment match the buffers the tests hand to get_shape, one shape to a slot.
    struct alignas(16) Slot {
        unsigned char bytes[128];
    };
    std::vector<Slot> slots;
    qel::mm::float4x4 matrices[2]{};
    ct::shape_collector_t c{};
};

TEST_F(CtNodeShapeGroup, NearestHitsAndTheOrderOfShapes)
{
    // The segment starts at z = 10 and runs down, so the distance to a floor at height z is 10 - z
    // and the higher floor is the nearer one.
    const ct::segment_t down = seg(P(0, 0, 10), P(0, 0, -10));
    struct Case {
        const char* what;
        float z0, z1;
        uint32_t index;
    } cases[] = {
        {"equal distances: the lower index", 0, 0, 0},
        {"a nearer shape 0 hides shape 1", 1, 0, 0},
        {"a nearer shape 1 replaces shape 0", 0, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The attributes are 10 plus the index, so a hit that paired one shape's index with the
        // other's attribute would show.
        const qel::ct_shape_quadrangle shapes[2] = {floor_at(c.z0, 10), floor_at(c.z1, 11)};
        ct_node_shape_group* node = ct_node_shape_group::create(shapes, 2);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->kind, 17u);
        EXPECT_EQ(node->shape_count, 2u);
        ct::hit_t h;
        ASSERT_TRUE(node->collision_segment_hit(&h, &down, 1));
        // With both floors at 0 the distances tie and index 0 must stay: a later shape replaces
        // the hit when it is strictly nearer. With heights 0 and 1 the distances are 10 and 9, so
        // index 1 wins.
        EXPECT_EQ(index_of(h), c.index);
        EXPECT_EQ(h.attribute, 10 + c.index);
        EXPECT_EQ(node_of(h), node->handle);
        EXPECT_FLOAT_EQ(h.position.w, 10 - std::max(c.z0, c.z1));
        // A sweep the same way.
        const ct::capsule_t sweep = capsule(P(0, 0, 10), P(0, 0, -10), 0.25f);
        // The record is reused without clearing, so the sweep has to write its own result over the
        // segment's.
        ASSERT_TRUE(node->collision_capsule_hit(&h, &sweep, 1));
        EXPECT_EQ(index_of(h), c.index);
        node->release();
    }
    EXPECT_EQ(allocator.allocations, allocator.frees);
}

TEST_F(CtNodeShapeGroup, EmptyAndOversizedGroups)
{
    ct_node_shape_group* empty = ct_node_shape_group::create(nullptr, 0);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->mask, 0u);
    // Big enough to reach shapes almost anywhere and asked with all mask bits set, so a false
    // answer can come from nothing but the group being empty.
    const ct::sphere_t everywhere = sphere(P(0, 0, 0), 1e6f);
    ct::hit_t h;
    EXPECT_FALSE(empty->collision_sphere_hit(&h, &everywhere, ~0u));
    uint32_t distance;
    std::memcpy(&distance, &h.position.w, 4);
    // The bit pattern of the largest finite float: a miss still leaves an initialised record,
    // whose distance loses to that of a real hit.
    EXPECT_EQ(distance, 0x7F7FFFFFu);
    EXPECT_FALSE(empty->intersect_sphere(&everywhere, ~0u));
    Collector c(4);
    // A collect that stores nothing answers 1, not a failure code.
    EXPECT_EQ(empty->collect_sphere(&c.c, &everywhere, ~0u), 1);
    alignas(16) unsigned char slot[128];
    EXPECT_EQ(empty->get_shape(slot, 0), nullptr);
    empty->release();

    // A count whose array passes 4 GiB is refused before anything is read or allocated.
    const int before = allocator.allocations;
    const qel::ct_shape_quadrangle one = floor_at(0, 1);
    // The count is 2^25; at 128 bytes a shape, the slot size used here, the array would take 2^32
    // bytes, which a 32-bit size cannot hold. Only one shape stands behind the pointer, so reading
    // on before the refusal would run past it.
    EXPECT_EQ(ct_node_shape_group::create(&one, 33554432u), nullptr);
    EXPECT_EQ(allocator.allocations, before + 1);  // the node alone, released again
    EXPECT_EQ(allocator.allocations, allocator.frees);
    EXPECT_EQ(ct::node_count(), 0u);
}

TEST_F(CtNodeShapeGroup, ExclusionByGroupInEveryFamily)
{
    // Group 5 lies higher and is met first from above. Excluding nothing therefore gives attribute
    // 21, excluding group 5 gives 20, and excluding both gives no hit.
    const qel::ct_shape_quadrangle shapes[2] = {floor_at(0, 20, 3), floor_at(0.5f, 21, 5)};
    ct_node_shape_group* node = ct_node_shape_group::create(shapes, 2);
    ASSERT_NE(node, nullptr);
    const ct::segment_t down = seg(P(0, 0, 10), P(0, 0, -10));
    // Reaches from z = -0.25 to 0.75 and so touches both floors, at 0 and 0.5.
    const ct::sphere_t ball = sphere(P(0, 0, 0.25f), 0.5f);
    for (uint64_t exclude : {uint64_t(0), uint64_t(1) << 5, (uint64_t(1) << 5) | (uint64_t(1) << 3)}) {
        SCOPED_TRACE(exclude);
        const bool none = exclude == ((uint64_t(1) << 5) | (uint64_t(1) << 3));
        ct::hit_t h;
        EXPECT_EQ(node->collision_segment_hit_excl(&h, &down, exclude, 1), !none);
        if (!none) {
            EXPECT_EQ(h.attribute, exclude ? 20u : 21u);
        }
        EXPECT_EQ(node->collision_segment_excl(&down, exclude, 1), !none);
        EXPECT_EQ(node->intersect_sphere_excl(&ball, exclude, 1), !none);
        EXPECT_EQ(node->intersect_bounds_sphere_excl(&ball, exclude, 1), !none);
        Collector c(4);
        // Excluding group 5 skips the last shape, yet the answer stays 0 because shape 0 was
        // stored: an excluded shape leaves the result alone.
        EXPECT_EQ(node->collect_sphere_excl(&c.c, &ball, exclude, 1), none ? 1 : 0);
        EXPECT_EQ(c.c.count, none ? 0u : (exclude ? 1u : 2u));
        // A fresh collector, so that the count from the sphere query is not carried into this one.
        Collector b(4);
        EXPECT_EQ(node->collect_bounds_segment_excl(&b.c, &down, exclude, 1), none ? 1 : 0);
        EXPECT_EQ(b.c.count, c.c.count);
    }
    node->release();
}

TEST_F(CtNodeShapeGroup, CollectsFillAndFilter)
{
    // The four floors lie within 0.3 of the ball's centre, so the ball touches them all and what
    // is missing from a result was left out by the capacity or the filter. The attributes repeat
    // the indices.
    const qel::ct_shape_quadrangle shapes[4] = {floor_at(0, 0), floor_at(0.1f, 1), floor_at(0.2f, 2), floor_at(0.3f, 3)};
    ct_node_shape_group* node = ct_node_shape_group::create(shapes, 4);
    ASSERT_NE(node, nullptr);
    const ct::sphere_t ball = sphere(P(0, 0, 0), 1);
    // Capacity 1: E_FAIL, holding shape 0.
    Collector one(1);
    EXPECT_EQ(node->collect_sphere(&one.c, &ball, 1), E_FAIL);
    ASSERT_EQ(one.c.count, 1u);
    EXPECT_EQ(reinterpret_cast<const ct_shape*>(one.slots[0].bytes)->attribute(), 0u);
    // Shapes 0 and 2 taken, 1 and 3 filtered out: the last shape's answer, 1.
    struct EvenOnly : ct::shape_filter {
        bool accept(const ct_shape* s, const qel::mm::float4x4*) override { return s->attribute() % 2 == 0; }
    } even;
    Collector c(4);
    // Unlike an excluded shape, a rejected one does set the answer: shape 3 is asked last and
    // refused, so the call returns 1 with 2 shapes stored. A caller has to read the count to know
    // whether something was collected.
    EXPECT_EQ(node->collect_filtered_sphere(&c.c, &even, &ball, 1), 1);
    EXPECT_EQ(c.c.count, 2u);
    node->release();
}

TEST_F(CtNodeShapeGroup, IndicesWrapAndCustomShapesAreDestroyed)
{
    // Shape 0x40000 gets index 0.
    std::vector<qel::ct_shape_quadrangle> many(0x40001, floor_at(0, 1));
    ct_node_shape_group* big = ct_node_shape_group::create(many.data(), uint32_t(many.size()));
    ASSERT_NE(big, nullptr);
    alignas(16) unsigned char slot[128];
    // get_shape is given the full position, not the wrapped index, so shapes past the wrap can
    // still be reached.
    ASSERT_NE(big->get_shape(slot, 0x40000), nullptr);
    EXPECT_EQ((reinterpret_cast<ct_shape*>(slot)->word >> 4) & 0x3FFFF, 0u);
    ASSERT_NE(big->get_shape(slot, 0x3FFFF), nullptr);
    EXPECT_EQ((reinterpret_cast<ct_shape*>(slot)->word >> 4) & 0x3FFFF, 0x3FFFFu);
    big->release();

    // The counter is static and keeps its value between tests, so it is cleared before the objects
    // under test exist.
    Counted::destroyed = 0;
    {
        Counted custom;
        custom.bounds = aabox(P(0, 0, 0), P(1, 1, 1));
        custom.mask = 1;
        ct_node_shape_group* node = ct_node_shape_group::create(&custom, 1);
        ASSERT_NE(node, nullptr);
        node->release();
        // The node destroyed its own copy of the shape while the caller's object is still alive; a
        // count of 2 here would mean one destruction too many.
        EXPECT_EQ(Counted::destroyed, 1);
    }
    EXPECT_EQ(Counted::destroyed, 2);  // and the caller's own at the end of its scope
}

TEST_F(CtNodeShapeGroup, ApiStampsTheOwner)
{
    const qel::ct_shape_quadrangle shapes[2] = {floor_at(0, 1), floor_at(1, 2)};
    qel::sl::handle_t h = 0;
    ASSERT_NE(ct::node_create_shape_group(&h, shapes, 2), nullptr);
    alignas(16) unsigned char slot[128];
    // Asks for index 1, so the stamp has to reach past the first shape.
    EXPECT_EQ(ct::node_get_shape(slot, &h, 1)->owner(), h);
    EXPECT_EQ(ct::node_release(&h), 0);
}

TEST_F(CtNodeShapeGroup, IndirectFollowsTheCallersShape)
{
    // The node refers to this object instead of copying it, so the shape must live until the node
    // is released.
    qel::ct_shape_quadrangle shape = floor_at(0, 42, 4);
    qel::sl::handle_t h = 0;
    ASSERT_NE(ct::node_create_shape_indirect(&h, &shape), nullptr);
    auto* node = static_cast<ct_node_shape_indirect*>(ct::node_from_handle(&h));
    EXPECT_EQ(node->kind, 18u);
    // Creation writes the node's handle into the caller's shape itself, which is how the later
    // edits to shape reach the queries.
    EXPECT_EQ(shape.owner(), h);
    const ct::segment_t down = seg(P(0, 0, 10), P(0, 0, -10));
    ct::hit_t hit;
    // Excluded: false, 0, 1 and an initialised record, the shape never asked.
    const uint64_t group4 = uint64_t(1) << 4;
    // The shape was made in group 4, so bit 4 of the exclusion mask rules it out.
    EXPECT_FALSE(node->collision_segment_excl(&down, group4, 1));
    EXPECT_FALSE(node->collision_segment_hit_excl(&hit, &down, group4, 1));
    uint32_t distance;
    std::memcpy(&distance, &hit.position.w, 4);
    EXPECT_EQ(distance, 0x7F7FFFFFu);
    EXPECT_EQ(hit.flags, 0u);
    Collector c(2);
    EXPECT_EQ(node->collect_segment_excl(&c.c, &down, group4, 1), 1);
    // A hit names index 0 and the node.
    shape.word |= 7u << 4;
    ASSERT_TRUE(node->collision_segment_hit(&hit, &down, 1));
    EXPECT_EQ(index_of(hit), 0u);
    EXPECT_EQ(node_of(hit), h);
    EXPECT_EQ(hit.attribute, 42u);
    // Moved by its owner: the queries follow it, the node's box only after update_bound.
    const ct::aabox_t old_box = node->bounds;
    // Lifts the floor from z = 0 to z = 5 in place; the node is not told.
    shape.initialize(floor_square(1, 5), 42, 1, 4u << 22);
    // Covers z from 1 to -1, where the floor used to be. The stale box still lies there, yet the
    // query must answer false, because the shape itself decides.
    const ct::segment_t low = seg(P(0, 0, 1), P(0, 0, -1));
    EXPECT_FALSE(node->collision_segment(&low, 1));
    EXPECT_TRUE(node->collision_segment(&down, 1));
    // A comparison of the raw bytes shows that neither the move nor the two queries refreshed the
    // box.
    EXPECT_EQ(std::memcmp(&node->bounds, &old_box, sizeof old_box), 0);
    EXPECT_EQ(node->update_bound(), 0);
    EXPECT_FLOAT_EQ(node->bounds.center.z, 5.0f);
    EXPECT_EQ(ct::node_release(&h), 0);
}

}  // namespace

#endif  // KOVRA_OPTIMIZED
