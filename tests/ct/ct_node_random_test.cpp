// Seeded random cases for the node classes: a primitive node answers every query as its bounds
// pre-test followed by its shape's own operation; an instance answers as its child asked with
// the query moved by hand into the child's space (turns by quarter turns and moves by quarters,
// so that the hand moves are exact), and its hits come back moved.
#include "ct/qel_ct_node_primitive.h"

#if KOVRA_OPTIMIZED

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

#include "ct/qel_ct_node_dynamic_instance.h"
#include "ct/qel_ct_node_instance.h"
#include "ct/qel_ct_node_scaled_instance.h"
#include "ct/qel_ct_shape.h"
#include "ct/qel_ct_transform.h"
#include "tests/ct/ct_geometry.h"
#include "tests/ct/ct_test_node.h"

namespace {

using namespace ct_test;
namespace ct = qel::ct;
namespace mm = qel::mm;
using qel::ct_node;

class CtNodeRandom : public BoundState {};

// The w lanes are added and scaled as well, so code below that needs a particular w sets it
// afterwards through with_w.
float4 operator+(float4 a, float4 b) { return P(a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w); }
float4 operator*(float4 a, float s) { return P(a.x * s, a.y * s, a.z * s, a.w * s); }
float4 with_w(float4 v, float w) { return P(v.x, v.y, v.z, w); }

// Draws from a fixed generator: the same cases on every run and every machine.
struct Draw {
    std::mt19937 gen;
    explicit Draw(uint32_t seed) : gen(seed) {}
    // Multiples of 2^-12: sums and moves by quarters stay exact.
    float uniform(float lo, float hi)
    {
        // Dropping 8 of the 32 bits leaves 24, which a float holds exactly, and the factor 2^-24
        // brings them into [0, 1). The result is then rounded to a 4096th: a middle draw for the
        // range 0.1 to 1.5 gives 0.8, stored as 3277/4096.
        return std::round((lo + (hi - lo) * float(gen() >> 8) * 0x1p-24f) * 4096.0f) / 4096.0f;
    }
    float4 point(float r) { return P(uniform(-r, r), uniform(-r, r), uniform(-r, r)); }
    float4 unit_quat()
    {
        // The 0.01 keeps the axis from being zero: z is a multiple of 1/4096 and 0.01 is not, so
        // their sum cannot cancel.
        return quat(P(uniform(-1, 1), uniform(-1, 1), uniform(-1, 1) + 0.01f), uniform(0, 3.14159f));
    }
    // n must not be 0. The result runs from 0 to n - 1.
    uint32_t below(uint32_t n) { return gen() % n; }

    // Centres reach out to 3 on each axis while the nodes sit close to the origin, so the draws
    // can give both hits and misses.
    ct::sphere_t sphere_q() { return sphere(point(3), uniform(0.1f, 1.5f)); }
    ct::segment_t segment_q() { return seg(point(3), point(3)); }
    ct::capsule_t capsule_q() { return capsule(point(3), point(3), uniform(0.1f, 1)); }
    // Half extents start at 0.1, so no query box is flat.
    ct::aabox_t aabox_q() { return aabox(point(3), P(uniform(0.1f, 1), uniform(0.1f, 1), uniform(0.1f, 1))); }
    ct::orbox_t orbox_q() { return orbox(point(3), P(uniform(0.1f, 1), uniform(0.1f, 1), uniform(0.1f, 1)), unit_quat()); }
    ct::triangle_t triangle_q()
    {
        const float4 c = point(2);
        // The corners are scattered around a shared centre, which keeps the triangle's size apart
        // from its distance to the origin.
        return tri(c + point(1.5f), c + point(1.5f), c + point(1.5f));
    }
    ct::quadrangle_t quadrangle_q()
    {
        // A planar, convex quadrangle: a rectangle turned into place.
        const float4 c = point(2), q = unit_quat();
        const float a = uniform(0.2f, 1.5f), b = uniform(0.2f, 1.5f);
        mm::float4x4 r;
        mm::quat_to_matrix(&r, q);
        // Rows 0 and 1 of the matrix are the turned x and y axes, so each corner is a mix of two
        // perpendicular directions and all four stay in one plane.
        auto at = [&](float x, float y) { return c + r.r[0] * x + r.r[1] * y; };
        // The corners go round the rectangle in order; swapping two neighbours would make the
        // outline cross itself.
        return quad(at(-a, -b), at(a, -b), at(a, b), at(-a, b));
    }

    // A node of one of the six classes, around the origin, mask 1 or 3.
    ct_node* node(uint32_t kind)
    {
        // Gives 1 or 3, so bit 0 is always set and a query with mask 2 reaches some nodes and not
        // others.
        const uint32_t mask = 1 + 2 * below(2);
        switch (kind) {
        case 0: return qel::ct_node_primitive_quadrangle::create(quadrangle_q(), 7, mask, 0);
        case 1: return qel::ct_node_primitive_triangle::create(triangle_q(), 7, mask, 0);
        case 2: return qel::ct_node_primitive_aabox::create(aabox(point(1), P(uniform(0.2f, 1.5f), uniform(0.2f, 1.5f), uniform(0.2f, 1.5f))), 7, mask);
        case 3: return qel::ct_node_primitive_orbox::create(orbox(point(1), P(uniform(0.2f, 1.5f), uniform(0.2f, 1.5f), uniform(0.2f, 1.5f)), unit_quat()), 7, mask);
        case 4: return qel::ct_node_primitive_sphere::create(sphere(point(1), uniform(0.2f, 1.5f)), 7, mask);
        // Stands for kind 5; callers here keep kind below 6.
        default: return qel::ct_node_primitive_capsule::create(capsule(point(1), point(1), uniform(0.2f, 1)), 7, mask);
        }
    }
};


// Rounds per node, each round asking one query of every kind that the test covers.
constexpr uint32_t kCases = 150;

// What every node query must give: the mask, the bounds pre-test, then the shape.
template <class Q>
void expect_primitive(ct_node* node, const qel::ct_shape& shape, const Q& q, uint32_t mask, int line)
{
    // Worked out here from the node's mask and bounds, apart from the node's own query path, so
    // the two can disagree. A mask that does not match settles the answer before the bounds are
    // looked at.
    const bool pre = (node->mask & mask) && ct::bounds_pretest(node->bounds, q);
    // All query kinds share this template, so the caller's line is what tells in a failure message
    // which call was being checked.
    SCOPED_TRACE(line);
    if constexpr (std::is_same_v<Q, ct::sphere_t>) {
        EXPECT_EQ(node->intersect_sphere(&q, mask), pre && shape.intersect(q));
        // The bounds query stops after the pre-test, so it may be true where the exact one is
        // false, but never the other way round.
        EXPECT_EQ(node->intersect_bounds_sphere(&q, mask), pre);
        EXPECT_EQ(node->collision_sphere(&q, mask), pre && shape.collision(q));
    } else if constexpr (std::is_same_v<Q, ct::capsule_t>) {
        EXPECT_EQ(node->intersect_capsule(&q, mask), pre && shape.intersect(q));
        EXPECT_EQ(node->intersect_bounds_capsule(&q, mask), pre);
        EXPECT_EQ(node->collision_capsule(&q, mask), pre && shape.collision(q));
    } else if constexpr (std::is_same_v<Q, ct::segment_t>) {
        EXPECT_EQ(node->intersect_segment(&q, mask), pre && shape.intersect(q));
        EXPECT_EQ(node->intersect_bounds_segment(&q, mask), pre);
        EXPECT_EQ(node->collision_segment(&q, mask), pre && shape.collision(q));
    } else if constexpr (std::is_same_v<Q, ct::aabox_t>) {
        // Boxes and polygons are checked for intersection only; the collision forms are exercised
        // for the sphere, the capsule and the segment.
        EXPECT_EQ(node->intersect_aabox(&q, mask), pre && shape.intersect(q));
        EXPECT_EQ(node->intersect_bounds_aabox(&q, mask), pre);
    } else if constexpr (std::is_same_v<Q, ct::orbox_t>) {
        EXPECT_EQ(node->intersect_orbox(&q, mask), pre && shape.intersect(q));
        EXPECT_EQ(node->intersect_bounds_orbox(&q, mask), pre);
    } else if constexpr (std::is_same_v<Q, ct::triangle_t>) {
        EXPECT_EQ(node->intersect_triangle(&q, mask), pre && shape.intersect(q));
        EXPECT_EQ(node->intersect_bounds_triangle(&q, mask), pre);
    } else {
        EXPECT_EQ(node->intersect_quadrangle(&q, mask), pre && shape.intersect(q));
        EXPECT_EQ(node->intersect_bounds_quadrangle(&q, mask), pre);
    }
    if constexpr (std::is_same_v<Q, ct::sphere_t> || std::is_same_v<Q, ct::capsule_t> ||
                  std::is_same_v<Q, ct::segment_t>) {
        ct::hit_t got, want;
        bool hit;
        if constexpr (std::is_same_v<Q, ct::sphere_t>) hit = node->collision_sphere_hit(&got, &q, mask);
        else if constexpr (std::is_same_v<Q, ct::capsule_t>) hit = node->collision_capsule_hit(&got, &q, mask);
        else hit = node->collision_segment_hit(&got, &q, mask);
        // The shape writes into a record that is already cleared, and so must the node, or the
        // byte comparison at the end would trip over fields that a hit leaves alone.
        ct::clear_hit(&want);
        const bool expected = pre && shape.collision(want, q);
        // ASSERT leaves only this helper, so the calling test goes on with its next query.
        ASSERT_EQ(hit, expected);
        if (!hit) return;
        uint32_t owner;
        std::memcpy(&owner, &got.contact.w, 4);
        EXPECT_EQ(owner, node->handle);
        EXPECT_EQ(got.normal.w, 0.0f);
        // The node sets two lanes itself, the handle in contact.w and 0 in normal.w. With the
        // shape's values put back, everything else must match to the bit.
        got.contact.w = want.contact.w;
        got.normal.w = want.normal.w;
        EXPECT_EQ(std::memcmp(&got, &want, sizeof got), 0);
    }
}

TEST_F(CtNodeRandom, PrimitiveNodesAnswerAsPretestThenShape)
{
    Draw d(0x5eed0001);
    for (uint32_t kind = 0; kind < 6; ++kind) {
        ct_node* node = d.node(kind);
        ASSERT_NE(node, nullptr);
        alignas(16) unsigned char buffer[128];
        // The shape lives in the buffer, not in the node, so the buffer has to last as long as the
        // queries below use it.
        const qel::ct_shape* shape = node->get_shape(buffer, 0);
        ASSERT_NE(shape, nullptr);
        for (uint32_t i = 0; i < kCases; ++i) {
            // Runs from 1 to 3. A node with mask 1 turns down mask 2; a node with mask 3 accepts
            // all three.
            const uint32_t mask = 1 + d.below(3);
            expect_primitive(node, *shape, d.sphere_q(), mask, __LINE__);
            expect_primitive(node, *shape, d.capsule_q(), mask, __LINE__);
            expect_primitive(node, *shape, d.segment_q(), mask, __LINE__);
            expect_primitive(node, *shape, d.aabox_q(), mask, __LINE__);
            expect_primitive(node, *shape, d.orbox_q(), mask, __LINE__);
            expect_primitive(node, *shape, d.triangle_q(), mask, __LINE__);
            expect_primitive(node, *shape, d.quadrangle_q(), mask, __LINE__);
        }
        node->release();
    }
    EXPECT_EQ(ct::node_count(), 0u);
}

// A placement by a signed permutation of the axes (a turn by quarter turns), a scale that is a
// power of two and a move by quarters: every move of a point, direction or length by hand is
// exact, so the child asked by hand must answer exactly as the instance.
struct Placement {
    // The three entries must be a permutation of 0, 1 and 2, or the matrix would lose an axis and
    // have no inverse.
    int axis[3];      // local axis i goes to parent axis axis[i]
    float sign[3];
    float scale;
    float4 move;

    mm::float4x4 matrix() const
    {
        mm::float4x4 m{};
        // Each row gets a single non-zero entry. With axis {1, 2, 0}, positive signs and scale 2,
        // local (1, 0, 0) becomes (0, 2, 0) in the parent.
        for (int i = 0; i < 3; ++i) (&m.r[i].x)[axis[i]] = sign[i] * scale;
        m.r[3] = P(move.x, move.y, move.z, 1);
        return m;
    }
    // Parent space to child space.
    float4 point_in(float4 p) const { return dir_in(P(p.x - move.x, p.y - move.y, p.z - move.z)); }
    // (the w lanes are set by the record moves below)
    float4 dir_in(float4 v) const
    {
        float4 l{};
        // Undoes matrix() without inverting it: the sign is its own inverse and the scale divides
        // out. With axis {1, 2, 0} and scale 2, (0, 2, 0) goes back to (1, 0, 0). The w lane comes
        // out as 0.
        for (int i = 0; i < 3; ++i) (&l.x)[i] = (&v.x)[axis[i]] * sign[i] / scale;
        return l;
    }
    // The move is added after the turn and scale, just as point_in takes it off before them.
    float4 point_out(float4 p) const { return dir_out(p) + move; }
    float4 dir_out(float4 v) const
    {
        float4 l{};
        // The length is multiplied by the scale as well, so a unit normal does not come out as a
        // unit under a scaled placement.
        for (int i = 0; i < 3; ++i) (&l.x)[axis[i]] = (&v.x)[i] * sign[i] * scale;
        return l;
    }

    static Placement draw(Draw& d, bool scaled)
    {
        // The first three rows are cyclic and keep the handedness; the last three swap two axes
        // and reverse it. That is why the determinant below starts at -1 from k = 3 on.
        static const int perms[6][3] = {{0, 1, 2}, {1, 2, 0}, {2, 0, 1}, {1, 0, 2}, {0, 2, 1}, {2, 1, 0}};
        Placement p{};
        const uint32_t k = d.below(6);
        float det = k >= 3 ? -1.0f : 1.0f;
        for (int i = 0; i < 3; ++i) {
            p.axis[i] = perms[k][i];
            p.sign[i] = d.below(2) ? -1.0f : 1.0f;
            // Each negative sign mirrors one axis. Only the determinant's sign is tracked, since
            // the scale is positive and cannot change it.
            det *= p.sign[i];
        }
        // A rigid instance needs a rotation; the scaled one may mirror.
        if (!scaled && det < 0) p.sign[2] = -p.sign[2];
        // Dividing and multiplying by 2 or 0.5 changes only a float's exponent, so no rounding
        // enters through the scale.
        p.scale = scaled ? (d.below(2) ? 2.0f : 0.5f) : 1.0f;
        // below(17) gives 0 to 16, so the move runs from -2 to 2 in steps of 0.25; a draw of 11
        // gives 0.75.
        auto quarter = [&] { return float(int(d.below(17)) - 8) * 0.25f; };
        p.move = P(quarter(), quarter(), quarter());
        return p;
    }

    // The records as the instance moves them: exact for a rigid placement; under a scale the
    // segment's direction and the polygons' normals are rebuilt from the moved points.
    ct::sphere_t in(const ct::sphere_t& q) const { return {with_w(point_in(q.center), q.center.w)}; }
    ct::segment_t in(const ct::segment_t& q) const
    {
        // The direction and the length must be worked out again in the child's units, so the
        // segment is rebuilt from its two moved ends.
        if (scale != 1.0f) return seg(point_in(q.start), point_in(q.end));
        ct::segment_t l;
        l.start = point_in(q.start);
        l.direction = with_w(dir_in(q.direction), q.direction.w);
        // The end is reached from the start along the direction by the length in end.w, not by
        // moving q.end. The two can differ in the last bit, and the rigid case is compared
        // exactly.
        l.end = with_w(l.start + l.direction * q.end.w, q.end.w);
        return l;
    }
    ct::capsule_t in(const ct::capsule_t& q) const
    {
        // The radius shrinks or grows with the space: 0.5 under a scale of 2 is 0.25 in the
        // child's units.
        if (scale != 1.0f) return capsule(point_in(q.start), point_in(q.end), q.start.w / scale);
        ct::capsule_t l;
        l.start = with_w(point_in(q.start), q.start.w);
        l.direction = with_w(dir_in(q.direction), q.direction.w);
        // The radius sits in start.w, so the start is taken with its w left out before the step
        // along the direction is added.
        l.end = with_w(P(l.start.x, l.start.y, l.start.z) + l.direction * q.end.w, q.end.w);
        l.end.w = q.end.w;
        // The displacement is a difference of two points, so it is turned but not moved.
        l.displacement = dir_in(q.displacement);
        return l;
    }
    template <class Polygon>
    Polygon polygon_in(const Polygon& q, int n) const
    {
        Polygon l;
        l.normal = dir_in(q.normal);
        for (int i = 0; i < n; ++i) l.v[i] = with_w(point_in(q.v[i]), q.v[i].w);
        // The first vertex's w holds the plane's distance along the normal, which changes with the
        // move, so it is computed again from the moved vertex. The other w lanes were carried over
        // unchanged.
        l.v[0].w = dot3(l.v[0], l.normal);
        return l;
    }
    ct::triangle_t in(const ct::triangle_t& q) const
    {
        if (scale != 1.0f) return tri(point_in(q.v[0]), point_in(q.v[1]), point_in(q.v[2]));
        return polygon_in(q, 3);
    }
    ct::quadrangle_t in(const ct::quadrangle_t& q) const
    {
        if (scale != 1.0f) {
            ct::quadrangle_t l = quad(point_in(q.v[0]), point_in(q.v[1]), point_in(q.v[2]), point_in(q.v[3]));
            // The last vertex's w is taken from the query rather than from the rebuilt quadrangle.
            l.v[3].w = q.v[3].w;
            return l;
        }
        return polygon_in(q, 4);
    }
};

// The instance and the child asked by hand give the same answers; the instance's hits are the
// child's moved back and named after it.
template <class Q>
void expect_instance(ct_node* instance, ct_node* child, const Placement& p, const Q& q, uint32_t mask)
{
    // From here on q goes to the instance and l to the child. Both answers come from node code, so
    // only the carrying between the spaces is under test, not the shapes themselves.
    const Q l = p.in(q);
    if constexpr (std::is_same_v<Q, ct::sphere_t>) {
        EXPECT_EQ(instance->intersect_sphere(&q, mask), child->intersect_sphere(&l, mask));
        EXPECT_EQ(instance->intersect_bounds_sphere(&q, mask), child->intersect_bounds_sphere(&l, mask));
        EXPECT_EQ(instance->collision_sphere(&q, mask), child->collision_sphere(&l, mask));
    } else if constexpr (std::is_same_v<Q, ct::capsule_t>) {
        EXPECT_EQ(instance->intersect_capsule(&q, mask), child->intersect_capsule(&l, mask));
        EXPECT_EQ(instance->intersect_bounds_capsule(&q, mask), child->intersect_bounds_capsule(&l, mask));
        EXPECT_EQ(instance->collision_capsule(&q, mask), child->collision_capsule(&l, mask));
    } else if constexpr (std::is_same_v<Q, ct::segment_t>) {
        EXPECT_EQ(instance->intersect_segment(&q, mask), child->intersect_segment(&l, mask));
        EXPECT_EQ(instance->intersect_bounds_segment(&q, mask), child->intersect_bounds_segment(&l, mask));
        EXPECT_EQ(instance->collision_segment(&q, mask), child->collision_segment(&l, mask));
    } else if constexpr (std::is_same_v<Q, ct::triangle_t>) {
        EXPECT_EQ(instance->intersect_triangle(&q, mask), child->intersect_triangle(&l, mask));
        EXPECT_EQ(instance->intersect_bounds_triangle(&q, mask), child->intersect_bounds_triangle(&l, mask));
    } else {
        // Reached for quadrangles; the box queries have no overload of in() and are not asked
        // through this helper.
        EXPECT_EQ(instance->intersect_quadrangle(&q, mask), child->intersect_quadrangle(&l, mask));
        EXPECT_EQ(instance->intersect_bounds_quadrangle(&q, mask), child->intersect_bounds_quadrangle(&l, mask));
    }
    if constexpr (std::is_same_v<Q, ct::sphere_t> || std::is_same_v<Q, ct::capsule_t> ||
                  std::is_same_v<Q, ct::segment_t>) {
        ct::hit_t got, want;
        bool hit, expected;
        if constexpr (std::is_same_v<Q, ct::sphere_t>) {
            hit = instance->collision_sphere_hit(&got, &q, mask);
            expected = child->collision_sphere_hit(&want, &l, mask);
        } else if constexpr (std::is_same_v<Q, ct::capsule_t>) {
            hit = instance->collision_capsule_hit(&got, &q, mask);
            expected = child->collision_capsule_hit(&want, &l, mask);
        } else {
            hit = instance->collision_segment_hit(&got, &q, mask);
            expected = child->collision_segment_hit(&want, &l, mask);
        }
        // Compared before the records are read, because the fields below mean something only on a
        // hit.
        ASSERT_EQ(hit, expected);
        if (!hit) return;
        uint32_t owner;
        std::memcpy(&owner, &got.contact.w, 4);
        EXPECT_EQ(owner, instance->handle);
        // An instance may add bits from its own state to the child's flags, but it must not drop
        // any of the child's.
        EXPECT_EQ(got.flags, want.flags | (instance->state_flags & 0x1040000u));
        EXPECT_EQ(got.attribute, want.attribute);
        // Distances stay in the child's units (exact for a rigid move; the scaled hand move
        // rebuilds directions, an ulp apart).
        if (p.scale == 1.0f) EXPECT_EQ(got.position.w, want.position.w);
        else EXPECT_NEAR(got.position.w, want.position.w, 1e-4f);
        // An error in the child's space grows by the scale on its way out, so the tolerance is
        // 2e-5 at scale 2 and 5e-6 at scale 0.5.
        const float tol = 1e-5f * p.scale;
        EXPECT_TRUE(near3(got.contact, p.point_out(want.contact), tol));
        EXPECT_TRUE(near3(got.position, p.point_out(want.position), tol));
        // dir_out stretches the normal by the scale, and the factor takes that out again: at scale
        // 2, a unit normal comes out with length 2 and is halved.
        float4 n = p.dir_out(want.normal) * (1.0f / p.scale);
        EXPECT_TRUE(near3(got.normal, n, 1e-5f));
    }
}

TEST_F(CtNodeRandom, InstancesAnswerAsTheChildOnTheQueryMovedByHand)
{
    Draw d(0x5eed0002);
    // Variants 0 and 1 are the rigid instance classes and variant 2 is the scaled one, the only
    // one given a scale or a mirrored placement.
    for (int variant = 0; variant < 3; ++variant) {
        const bool scaled = variant == 2;
        for (uint32_t kind = 0; kind < 6; ++kind) {
            ct_node* child = d.node(kind);
            ASSERT_NE(child, nullptr);
            const Placement p = Placement::draw(d, scaled);
            const mm::float4x4 m = p.matrix();
            // The branches yield pointers to different classes, so two are cast to the common base
            // for the conditional to have one type; the last then converts by itself.
            ct_node* instance = variant == 0   ? static_cast<ct_node*>(qel::ct_node_instance::create(&child->handle, &m))
                                : variant == 1 ? static_cast<ct_node*>(qel::ct_node_dynamic_instance::create(&child->handle, &m))
                                               : qel::ct_node_scaled_instance::create(&child->handle, &m);
            ASSERT_NE(instance, nullptr) << variant << " " << kind;
            for (uint32_t i = 0; i < kCases; ++i) {
                // A failure inside the shared helper would not say which draw caused it, so the
                // variant, kind and case are attached to the message.
                SCOPED_TRACE(testing::Message() << "variant " << variant << " kind " << kind << " case " << i);
                const uint32_t mask = 1 + d.below(3);
                // Queries around the instance's place.
                auto near_place = [&](float4 v) { return v + p.move; };
                const ct::sphere_t s0 = d.sphere_q();
                const ct::sphere_t s = sphere(near_place(s0.center), s0.center.w);
                expect_instance(instance, child, p, s, mask);
                const ct::capsule_t c0 = d.capsule_q();
                // The capsule is built again from its shifted ends, so the direction, length and
                // displacement agree with them; the radius is read from start.w.
                expect_instance(instance, child, p, capsule(near_place(c0.start), near_place(c0.end), c0.start.w), mask);
                const ct::segment_t g0 = d.segment_q();
                expect_instance(instance, child, p, seg(near_place(g0.start), near_place(g0.end)), mask);
                const ct::triangle_t t0 = d.triangle_q();
                expect_instance(instance, child, p, tri(near_place(t0.v[0]), near_place(t0.v[1]), near_place(t0.v[2])), mask);
                const ct::quadrangle_t q0 = d.quadrangle_q();
                // Shifting the vertices alone would leave the old plane distance in the record, so
                // the polygons too are rebuilt from their moved corners.
                expect_instance(instance, child, p, quad(near_place(q0.v[0]), near_place(q0.v[1]), near_place(q0.v[2]), near_place(q0.v[3])), mask);
            }
            // Both references are dropped before the next pair is made, so the node count at the
            // end must be 0 over all variants and kinds.
            instance->release();
            child->release();
        }
    }
    EXPECT_EQ(ct::node_count(), 0u);
}

}  // namespace

#endif  // KOVRA_OPTIMIZED
