// The primitive nodes: creation from a record, the node-level rejections (group, mask, bounds)
// before the embedded shape answers, shape copies and collects.
#include "ct/qel_ct_node_primitive.h"

#if KOVRA_OPTIMIZED

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "ct/qel_ct_collector.h"
#include "tests/ct/ct_geometry.h"
#include "tests/ct/ct_test_node.h"

namespace {

using namespace ct_test;
namespace ct = qel::ct;
using qel::ct_node;
using qel::ct_node_primitive;

class CtNodePrimitive : public BoundState {};

// Used both for handles in a w lane and for the cleared distance, where the exact bit pattern
// matters.
uint32_t bits(float f)
{
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}

// One node of each class, all around the origin, mask 0x3.
struct Nodes {
    // After the record come the attribute and the mask. The polygon classes take one more word,
    // whose bits from 22 up carry the group: 5u << 22 puts this node in group 5, while the
    // triangle's 0 means group 0.
    ct_node_primitive* quadrangle = qel::ct_node_primitive_quadrangle::create(floor_square(1), 0x51, 3, 5u << 22);
    ct_node_primitive* triangle =
        qel::ct_node_primitive_triangle::create(tri(P(-1, -1, 0), P(1, -1, 0), P(0, 1, 0)), 0x52, 3, 0);
    ct_node_primitive* box = qel::ct_node_primitive_aabox::create(aabox(P(0, 0, 0), P(1, 1, 1)), 0x53, 3);
    ct_node_primitive* turned =
        qel::ct_node_primitive_orbox::create(orbox(P(0, 0, 0), P(1, 1, 1), quat(P(0, 0, 1), 0.5)), 0x54, 3);
    ct_node_primitive* ball = qel::ct_node_primitive_sphere::create(sphere(P(0, 0, 0), 1), 0x55, 3);
    ct_node_primitive* pill = qel::ct_node_primitive_capsule::create(capsule(P(0, 0, -1), P(0, 0, 1), 0.5f), 0x56, 3);
    ~Nodes()
    {
        // Runs on early exits from a failed ASSERT too, so nodes are not leaked into the next
        // test. A creation that failed left a null, which is skipped.
        for (ct_node_primitive* n : {quadrangle, triangle, box, turned, ball, pill})
            if (n) n->release();
    }
};

TEST_F(CtNodePrimitive, EachClassAnswersThroughItsShape)
{
    Nodes n;
    struct Case {
        const char* what;
        ct_node_primitive* node;
        // The node's kind word and the shape's kind are separate: the quadrangle and the triangle
        // share 0x102 but report shapes 2 and 1.
        uint32_t kind_word, shape_kind, attribute;
        float4 probe;  // a sphere of radius 0.5 there touches the shape
    } cases[] = {
        {"quadrangle", n.quadrangle, 0x102, 2, 0x51, P(0, 0, 0.25f)},
        {"triangle", n.triangle, 0x102, 1, 0x52, P(0, 0, 0.25f)},
        {"aabox", n.box, 0x103, 3, 0x53, P(0, 0, 1.2f)},
        {"orbox", n.turned, 0x104, 4, 0x54, P(0, 0, 1.2f)},
        {"sphere", n.ball, 0x105, 5, 0x55, P(0, 0, 1.2f)},
        {"capsule", n.pill, 0x106, 6, 0x56, P(0, 0.8f, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NE(c.node, nullptr);
        EXPECT_EQ(c.node->kind, c.kind_word);
        EXPECT_EQ(c.node->shape_count, 1u);
        EXPECT_EQ(c.node->mask, 3u);
        // The node copies its shape's bounds exactly, so the pre-test and the shape work from the
        // same box.
        EXPECT_EQ(std::memcmp(&c.node->bounds, &c.node->shape()->bounds, sizeof c.node->bounds), 0);

        // A touching sphere: contact w = the handle, normal w = 0.
        const ct::sphere_t probe = sphere(c.probe, 0.5f);
        ct::hit_t h;
        ASSERT_TRUE(c.node->collision_sphere_hit(&h, &probe, 1));
        EXPECT_EQ(h.flags, 0xC0000000u);
        EXPECT_EQ(h.shape_kind, c.shape_kind);
        EXPECT_EQ(h.attribute, c.attribute);
        EXPECT_EQ(bits(h.contact.w), c.node->handle);
        EXPECT_EQ(h.normal.w, 0.0f);
        // Sharing a single bit is enough: 3 & 2 is not 0, whereas 3 & 4 below is.
        EXPECT_TRUE(c.node->collision_sphere(&probe, 2));

        // Mask 0: false, the record cleared.
        std::memset(static_cast<void*>(&h), 0x5A, sizeof h);
        EXPECT_FALSE(c.node->collision_sphere_hit(&h, &probe, 0x4));
        // The OR is 0 only if all four fields are 0. The distance is cleared to the largest finite
        // float, 0x7F7FFFFF, rather than to 0, so any real hit is nearer.
        EXPECT_EQ(h.flags | h.shape_kind | h.attribute | h.sub_index, 0u);
        EXPECT_EQ(bits(h.position.w), 0x7F7FFFFFu);
        EXPECT_FALSE(c.node->collision_sphere(&probe, 0x4));

        // The node's group: bit 5 for the quadrangle, bit 0 for the others.
        const uint64_t group = uint64_t(1) << (c.node == n.quadrangle ? 5 : 0);
        // The exclusion word has one bit per group. ~group shuts out every group but this one, so
        // the node still answers; group alone shuts it out.
        EXPECT_TRUE(c.node->collision_sphere_excl(&probe, ~group, 1));
        EXPECT_FALSE(c.node->collision_sphere_excl(&probe, group, 1));
        EXPECT_FALSE(c.node->collision_sphere_hit_excl(&h, &probe, group, 1));
        EXPECT_EQ(bits(h.position.w), 0x7F7FFFFFu);
        EXPECT_TRUE(c.node->intersect_sphere_excl(&probe, 0, 1));
        EXPECT_FALSE(c.node->intersect_sphere_excl(&probe, group, 1));

        // Shape copies and their information.
        alignas(16) unsigned char buffer[128] = {};
        EXPECT_EQ(c.node->get_shape(buffer, 1), nullptr);
        // The buffer began as zeros, so an index past the end must not have started a copy into
        // it.
        EXPECT_EQ(buffer[0], 0);
        const qel::ct_shape* copy = c.node->get_shape(buffer, 0);
        ASSERT_EQ(static_cast<const void*>(copy), static_cast<const void*>(buffer));
        EXPECT_EQ(copy->kind(), c.shape_kind);
        uint32_t attribute = 0, mask = 0;
        // Either output may be null when the caller wants only the other; the index must still be
        // below the shape count.
        EXPECT_EQ(c.node->get_shape_info(&attribute, nullptr, 0), 0);
        EXPECT_EQ(c.node->get_shape_info(nullptr, &mask, 0), 0);
        EXPECT_EQ(attribute, c.attribute);
        EXPECT_EQ(mask, 3u);
        EXPECT_EQ(c.node->get_shape_info(&attribute, &mask, 1), E_FAIL);
    }
}

TEST_F(CtNodePrimitive, CreationChecksTheRecord)
{
    // All four lanes of the normal zero: no node, nothing kept.
    ct::quadrangle_t flat = floor_square(1);
    // The w lane is passed as 0 explicitly, because the check looks at all four lanes, as the
    // accepted case further down shows.
    flat.normal = P(0, 0, 0, 0);
    EXPECT_EQ(qel::ct_node_primitive_quadrangle::create(flat, 0, 1, 0), nullptr);
    ct::triangle_t flat_t = tri(P(0, 0, 0), P(1, 0, 0), P(0, 1, 0));
    flat_t.normal = P(0, 0, 0, 0);
    EXPECT_EQ(qel::ct_node_primitive_triangle::create(flat_t, 0, 1, 0), nullptr);
    EXPECT_EQ(allocator.allocations, allocator.frees);
    EXPECT_EQ(ct::node_count(), 0u);
    // Zero in x, y and z with a w lane: accepted.
    flat.normal = P(0, 0, 0, 1);
    ct_node_primitive* accepted = qel::ct_node_primitive_quadrangle::create(flat, 0, 1, 0);
    ASSERT_NE(accepted, nullptr);
    accepted->release();

    // A sphere node's bounds: half extents r, radius r * sqrt(3).
    ct_node_primitive* ball = qel::ct_node_primitive_sphere::create(sphere(P(1, 2, 3), 2), 0, 1);
    ASSERT_NE(ball, nullptr);
    EXPECT_TRUE(near3(ball->bounds.extent, P(2, 2, 2), 0));
    // This is the radius of the sphere around the bounding cube, not of the node's own sphere: for
    // r = 2 it is about 3.46.
    EXPECT_FLOAT_EQ(ball->bounds.center.w, 2 * std::sqrt(3.0f));
    ball->release();

    // A NaN lane is reported with the class's line, and the node is built all the same.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    pair.debugger();
    ct_node_primitive* odd = qel::ct_node_primitive_sphere::create(sphere(P(0, 0, 0), nan), 0, 1);
    EXPECT_NE(pair.debugger().find("qel_ct_node_primitive_sphere(33): (NRETAIL_ASSERT)"), std::string::npos);
    if (odd) odd->release();
    ct::triangle_t t = tri(P(0, 0, 0), P(1, 0, 0), P(0, 1, 0));
    // One bad coordinate in the last vertex is enough to be reported, although the normal was
    // already computed from good points.
    t.v[2].y = nan;
    ct_node_primitive* odd_t = qel::ct_node_primitive_triangle::create(t, 0, 1, 0);
    EXPECT_NE(pair.debugger().find("qel_ct_node_primitive_triangle(32): (NRETAIL_ASSERT)"), std::string::npos);
    if (odd_t) odd_t->release();
    EXPECT_EQ(ct::node_count(), 0u);
}

TEST_F(CtNodePrimitive, BoundsOnlyAndCollects)
{
    Nodes n;
    // Inside the sphere's bounding cube, outside the sphere.
    const ct::sphere_t corner = sphere(P(0.9f, 0.9f, 0.9f), 0.1f);
    EXPECT_TRUE(n.ball->intersect_bounds_sphere(&corner, 1));
    EXPECT_FALSE(n.ball->intersect_sphere(&corner, 1));

    struct alignas(16) {
        unsigned char bytes[2][128];
    } slots{};
    ct::shape_collector_t c{};
    c.base = &slots;
    // There is storage for two slots but only one is allowed, so the collector is full after a
    // single shape.
    c.capacity = 1;
    c.reset();
    struct Refuse : ct::shape_filter {
        bool accept(const qel::ct_shape*, const qel::mm::float4x4*) override
        {
            ++asked;
            return false;
        }
        int asked = 0;
    } refuse;
    EXPECT_EQ(n.ball->collect_filtered_sphere(&c, &refuse, &corner, 1), 1);  // the exact test fails first
    EXPECT_EQ(refuse.asked, 0);
    // The bounds variant skips the exact test, so the filter is asked this time. Its refusal gives
    // 1, the same answer as a miss, and leaves count and bounds untouched.
    EXPECT_EQ(n.ball->collect_bounds_filtered_sphere(&c, &refuse, &corner, 1), 1);
    EXPECT_EQ(refuse.asked, 1);
    EXPECT_EQ(c.count, 0u);
    EXPECT_EQ(c.bounds_min.x, FLT_MAX);
    EXPECT_EQ(n.ball->collect_sphere(&c, &corner, 1), 1);
    // 0 means taken, 1 means nothing to take, and E_FAIL means a shape qualified but had no slot.
    EXPECT_EQ(n.ball->collect_bounds_sphere(&c, &corner, 1), 0);
    EXPECT_EQ(c.count, 1u);
    EXPECT_EQ(n.box->collect_bounds_sphere(&c, &corner, 1), E_FAIL);  // full
    // The exclusion word 1 is bit 0, the box's group. The node drops out before a slot is sought,
    // so the full collector does not turn the answer into E_FAIL.
    EXPECT_EQ(n.box->collect_bounds_sphere_excl(&c, &corner, 1, 1), 1);  // excluded first
    EXPECT_EQ(c.count, 1u);
    const ct::segment_t s = seg(P(3, 0, 0), P(-3, 0, 0));
    EXPECT_TRUE(n.pill->intersect_segment(&s, 1));
    EXPECT_FALSE(n.pill->intersect_segment(&s, 4));
}

}  // namespace

#endif  // KOVRA_OPTIMIZED
