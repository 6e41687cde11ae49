// Collision primitives: segments, point-in-polygon, closest points, ray and segment hits.
#include "ct/qel_ct_primitive.h"

#if KOVRA_OPTIMIZED

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "tests/ct/ct_geometry.h"
#include "tests/sdk/sdk_log_capture.h"

namespace {

using namespace ct_test;
namespace ct = qel::ct;

// The sine and cosine of 45 degrees, and so the components of a unit vector along a diagonal.
const float kSqrtHalf = std::sqrt(0.5f);

TEST(CtPrimitiveBase, MakeSegment)
{
    ct::segment_t s;
    // The difference is (3, 4, 0), so the length is 5 and the direction (0.6, 0.8, 0). The start
    // keeps its own w of 7, while the end's w of 9 is replaced by the length.
    qel::ct_make_segment(&s, P(1, 2, 3, 7), P(4, 6, 3, 9));
    EXPECT_TRUE(near3(s.start, P(1, 2, 3), 0));
    EXPECT_EQ(s.start.w, 7.0f);
    EXPECT_TRUE(near3(s.direction, P(0.6f, 0.8f, 0), 1e-7f));
    EXPECT_TRUE(near3(s.end, P(4, 6, 3), 0));
    EXPECT_EQ(s.end.w, 5.0f);

    // Equal points: a zero direction and a zero length, without a check.
    sdk_test::LogCapture log;
    qel::ct_make_segment(&s, P(2, 2, 2), P(2, 2, 2));
    EXPECT_TRUE(near3(s.direction, P(0, 0, 0), 0));
    EXPECT_EQ(s.direction.w, 0.0f);
    EXPECT_EQ(s.end.w, 0.0f);
    EXPECT_TRUE(near3(s.start, s.end, 0));
    EXPECT_EQ(log.text(), "");

    const float nan = std::numeric_limits<float>::quiet_NaN();
    qel::ct_make_segment(&s, P(0, 0, 0), P(nan, 0, 0));
    EXPECT_NE(log.text().find("qel_mm_xq128_implement(1474): (NRETAIL_ASSERT)"), std::string::npos);
}

TEST(CtPrimitiveBase, PointInPolygon)
{
    const ct::quadrangle_t ccw = unit_square();
    // The same square with its corners listed the other way round; the answers must not depend on
    // the winding.
    const ct::quadrangle_t cw = quad(P(0, 1, 0), P(1, 1, 0), P(1, 0, 0), P(0, 0, 0));
    const ct::triangle_t t = tri(P(0, 0, 0), P(1, 0, 0), P(0, 1, 0));
    // Three points on one line enclose no area, so no point is inside, not even (0.5, 0, 0), which
    // lies on it.
    const ct::triangle_t flat = tri(P(0, 0, 0), P(1, 0, 0), P(2, 0, 0));
    struct Case {
        float4 p;
        // Points on the boundary count as outside. For the triangle that means x + y must stay
        // below 1: (0.25, 0.25) is in, (0.5, 0.5) is not.
        bool in_quad, in_tri;
    } cases[] = {
        {P(0.25f, 0.25f, 0), true, true},
        {P(0.75f, 0.75f, 0), true, false},
        {P(0.5f, 0, 0), false, false},  // on an edge of both
        {P(1, 1, 0), false, false},     // a corner
        {P(0.5f, 0.5f, 0), true, false},  // on the triangle's long edge
        {P(1.5f, 0.5f, 0), false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(qel::ct_point_in_quadrangle(c.p, ccw), c.in_quad) << c.p.x << "," << c.p.y;
        EXPECT_EQ(qel::ct_point_in_quadrangle(c.p, cw), c.in_quad) << c.p.x << "," << c.p.y;
        EXPECT_EQ(qel::ct_point_in_triangle(c.p, t), c.in_tri) << c.p.x << "," << c.p.y;
        EXPECT_FALSE(qel::ct_point_in_triangle(c.p, flat));
    }
}

TEST(CtPrimitiveBase, PointOnEdges)
{
    const ct::quadrangle_t q = unit_square();
    const ct::triangle_t t = tri(P(0, 0, 0), P(1, 0, 0), P(0, 1, 0));
    // This line and the next bracket the tolerance: 1e-5 from the edge is still on it, 2e-5 is
    // not.
    EXPECT_TRUE(qel::ct_point_on_quadrangle_edges(P(0.5f, -1e-5f, 0), q));
    EXPECT_FALSE(qel::ct_point_on_quadrangle_edges(P(0.5f, -2e-5f, 0), q));
    EXPECT_TRUE(qel::ct_point_on_quadrangle_edges(P(1, 0.5f, 1e-5f), q));  // off the plane, near v1v2
    // The offset is 1e-5 along both axes, 1.41e-5 in all, which still fits the tolerance.
    EXPECT_TRUE(qel::ct_point_on_quadrangle_edges(P(1 + 1e-5f, 1 + 1e-5f, 0), q));  // near the corner
    EXPECT_FALSE(qel::ct_point_on_quadrangle_edges(P(0.5f, 0.5f, 0), q));
    EXPECT_TRUE(qel::ct_point_on_triangle_edges(P(0.5f, 0.5f, 0), t));  // the closing edge
    // The distance to the line x + y = 1 is 0.02 / sqrt(2), about 0.014, far past the tolerance.
    EXPECT_FALSE(qel::ct_point_on_triangle_edges(P(0.5f, 0.52f, 0), t));
}

TEST(CtPrimitiveBase, ClosestSegmentSegment)
{
    // Distances are squared. In the skew case B passes 2 above A, giving 4; in the ends case the
    // gap from (1, 0, 0) to (2, 1, 0) gives 1 + 1 = 2.
    struct Case {
        const char* name;
        float4 a0, a1, b0, b1;
        float dist_sq;
        float4 pa, pb;
    } cases[] = {
        {"crossing", P(-1, 0, 0), P(1, 0, 0), P(0, -1, 0), P(0, 1, 0), 0, P(0, 0, 0), P(0, 0, 0)},
        {"skew", P(-1, 0, 0), P(1, 0, 0), P(0.5f, -1, 2), P(0.5f, 1, 2), 4, P(0.5f, 0, 0), P(0.5f, 0, 2)},
        // Parallel along x (no unique pair): A's start and its projection onto B.
        {"parallel", P(2, 1, 0), P(3, 1, 0), P(0, 0, 0), P(4, 0, 0), 1, P(2, 1, 0), P(2, 0, 0)},
        // B's nearest point is its start (tn < 0), A's end.
        {"ends", P(0, 0, 0), P(1, 0, 0), P(2, 1, 0), P(2, 3, 0), 2, P(1, 0, 0), P(2, 1, 0)},
        // A shorter than 2^-16 is its start point, though its end lies nearer B.
        {"short a", P(0, 1, 0), P(0, 1 - 1e-5f, 0), P(-1, 0, 0), P(1, 0, 0), 1, P(0, 1, 0), P(0, 0, 0)},
        {"short b", P(-1, 0, 0), P(1, 0, 0), P(0, 1, 0), P(0, 1 - 1e-5f, 0), 1, P(0, 0, 0), P(0, 1, 0)},
        {"two points", P(0, 0, 0), P(1e-6f, 0, 0), P(0, 3, 4), P(0, 3, 4), 25, P(0, 0, 0), P(0, 3, 4)},
    };
    for (const Case& c : cases) {
        float4 pa, pb;
        float d = qel::ct_closest_segment_segment(&pa, &pb, seg(c.a0, c.a1), seg(c.b0, c.b1));
        EXPECT_NEAR(d, c.dist_sq, 1e-5f) << c.name;
        // The two ends of a short segment are 1e-5 apart, so a tolerance of 1e-6 tells whether the
        // start was returned or the end.
        EXPECT_TRUE(near3(pa, c.pa, 1e-6f)) << c.name;
        EXPECT_TRUE(near3(pb, c.pb, 1e-6f)) << c.name;
    }
}

TEST(CtPrimitiveBase, ClosestRays)
{
    // As a ray this has no far end: the expected points at x = 2 and x = 3 lie beyond the 1 unit
    // it was built with.
    const ct::segment_t x_axis = seg(P(0, 0, 0), P(1, 0, 0));
    struct Case {
        const char* name;
        // B is a ray in the first table and a bounded segment in the second; A is the x axis in
        // both.
        ct::segment_t b;
        float dist_sq;
        float4 pa, pb;
    } rays[] = {
        {"skew", seg(P(2, -3, 1), P(2, -2, 1)), 1, P(2, 0, 0), P(2, 0, 1)},
        // The crossing lies behind A: A's origin and its nearest point on B.
        {"behind", seg(P(-2, -3, 1), P(-2, -2, 1)), 5, P(0, 0, 0), P(-2, 0, 1)},
        {"antiparallel", seg(P(3, 1, 0), P(2, 1, 0)), 1, P(3, 0, 0), P(3, 1, 0)},
    };
    for (const Case& c : rays) {
        float4 pa, pb;
        // In the behind case A cannot go below x = 0, so the pair is the origin and (-2, 0, 1),
        // with 4 + 1 = 5. In the antiparallel case B heads back over A and the pair is taken at
        // B's origin.
        EXPECT_NEAR(qel::ct_closest_ray_ray(&pa, &pb, x_axis, c.b), c.dist_sq, 1e-5f) << c.name;
        EXPECT_TRUE(near3(pa, c.pa, 1e-6f)) << c.name;
        EXPECT_TRUE(near3(pb, c.pb, 1e-6f)) << c.name;
    }
    // Here B's ends count. The parallel segment stops at x = -1, so that end faces the ray's
    // origin at 1 + 1 = 2; the oblique one crosses y = 0 a quarter of the way along, at x = 2.
    Case segments[] = {
        {"across", seg(P(2, -1, 1), P(2, 1, 1)), 1, P(2, 0, 0), P(2, 0, 1)},
        {"behind", seg(P(-2, -1, 1), P(-2, 1, 1)), 5, P(0, 0, 0), P(-2, 0, 1)},
        {"oblique", seg(P(1, -1, 1), P(5, 3, 1)), 1, P(2, 0, 0), P(2, 0, 1)},
        {"parallel", seg(P(-3, 1, 0), P(-1, 1, 0)), 2, P(0, 0, 0), P(-1, 1, 0)},
    };
    for (const Case& c : segments) {
        float4 pr, ps;
        EXPECT_NEAR(qel::ct_closest_ray_segment(&pr, &ps, x_axis, c.b), c.dist_sq, 1e-5f) << c.name;
        EXPECT_TRUE(near3(pr, c.pa, 1e-5f)) << c.name;
        EXPECT_TRUE(near3(ps, c.pb, 1e-5f)) << c.name;
    }
}

TEST(CtPrimitiveBase, ClosestPointPolygon)
{
    const ct::quadrangle_t q = unit_square();
    float4 out;
    // Above the interior: the projection and the squared height.
    EXPECT_EQ(qel::ct_closest_point_quadrangle(&out, P(0.25f, 0.5f, 2), q), 4.0f);
    EXPECT_TRUE(near3(out, P(0.25f, 0.5f, 0), 0));
    EXPECT_EQ(qel::ct_distance_point_quadrangle(P(0.25f, 0.5f, 2), q), 4.0f);
    // Beside an edge: the edge point moved 2^-16 toward the centroid; the unmoved distance.
    EXPECT_NEAR(qel::ct_closest_point_quadrangle(&out, P(0.5f, -1, 0.5f), q), 1.25f, 1e-6f);
    // The nearest edge point is (0.5, 0, 0) and the centroid is straight above it in y, so the
    // whole step shows in y. The returned 1.25 is 1 + 0.25, measured before the step.
    EXPECT_TRUE(near3(out, P(0.5f, 0x1p-16f, 0), 1e-9f));
    EXPECT_NEAR(qel::ct_distance_point_quadrangle(P(0.5f, -1, 0.5f), q), 1.25f, 1e-6f);

    const ct::triangle_t t = tri(P(0, 0, 0), P(2, 0, 0), P(0, 2, 0));
    // The nearest point of the long edge x + y = 2 is (1, 1), at a squared distance of 1 + 1.
    EXPECT_NEAR(qel::ct_closest_point_triangle(&out, P(2, 2, 0), t), 2.0f, 1e-6f);
    // The step runs along the diagonal, so x and y each take 2^-16 times 0.7071, about 1.08e-5.
    const float step = 0x1p-16f * kSqrtHalf;  // toward the centroid (2/3, 2/3)
    EXPECT_TRUE(near3(out, P(1 - step, 1 - step, 0), 1e-7f));
    EXPECT_NEAR(qel::ct_distance_point_triangle(P(2, 2, 0), t), 2.0f, 1e-6f);
    // From below the plane the result is the same as from above: the projection, and 3 squared.
    EXPECT_NEAR(qel::ct_closest_point_triangle(&out, P(0.5f, 0.5f, -3), t), 9.0f, 1e-6f);
    EXPECT_TRUE(near3(out, P(0.5f, 0.5f, 0), 0));
}

TEST(CtPrimitiveBase, HitSegmentPlane)
{
    const ct::plane_t floor = plane(P(0, 0, 1), 0);
    // The second argument is the offset along the normal, so this plane is z = 2.
    const ct::plane_t high = plane(P(0, 0, 1), 2);
    struct Case {
        const char* name;
        ct::segment_t s;
        const ct::plane_t* pl;
        // 0 is a miss, 1 a crossing, and 2 a segment that runs within the plane's tolerance, for
        // which the point returned is the segment's start. A crossing counts from either side and
        // also when the segment just ends on the plane.
        int code;
        float4 out;
    } cases[] = {
        {"down", seg(P(0, 0, 1), P(0, 0, -1)), &floor, 1, P(0, 0, 0)},
        {"up from behind", seg(P(1, 1, -1), P(1, 1, 3)), &high, 1, P(1, 1, 2)},
        {"ends on it", seg(P(1, 2, 3), P(1, 2, 0)), &floor, 1, P(1, 2, 0)},
        {"in it", seg(P(0, 0, 0), P(1, 0, 0)), &floor, 2, P(0, 0, 0)},
        {"parallel within 2^-16", seg(P(3, 0, 1e-5f), P(4, 0, 1e-5f)), &floor, 2, P(3, 0, 1e-5f)},
        {"parallel 1e-4 away", seg(P(0, 0, 1e-4f), P(1, 0, 1e-4f)), &floor, 0, {}},
        {"stops short", seg(P(0, 0, 3), P(0, 0, 1)), &floor, 0, {}},
        {"starts past", seg(P(0, 0, 2.5f), P(0, 0, 4)), &high, 0, {}},
    };
    for (const Case& c : cases) {
        float4 out{};
        ASSERT_EQ(qel::ct_hit_segment_plane(&out, c.s, *c.pl), c.code) << c.name;
        // After a miss the output point has no meaning, so it is left unchecked.
        if (c.code != 0) {
            EXPECT_TRUE(near3(out, c.out, 1e-6f)) << c.name;
        }
        // The flag form folds codes 1 and 2 into true.
        EXPECT_EQ(qel::ct_hit_segment_plane_flag(&out, c.s, *c.pl), c.code != 0) << c.name;
    }
}

TEST(CtPrimitiveBase, HitRayAabox)
{
    const ct::aabox_t box = aabox(P(0, 0, 0), P(1, 1, 1));
    ct::aabox_t small_radius = box;
    // The w of the centre is the radius of a sphere around the box, sqrt(3) for this cube. Shrunk
    // to 0.5, it no longer reaches a ray that passes at y = 0.9, although the box does.
    small_radius.center.w = 0.5f;
    struct Case {
        const char* name;
        const ct::aabox_t* box;
        // An origin and a unit direction, since a ray is built by hand below. In the edge case it
        // starts at (0, 2) and drops along x = -y, touching the box at (1, 1) alone.
        float4 o, d;
        bool hit;
        float4 out;
    } cases[] = {
        {"inside", &box, P(0.5f, 0, 0), P(1, 0, 0), true, P(0.5f, 0, 0)},
        {"face", &box, P(-3, 0.5f, 0), P(1, 0, 0), true, P(-1, 0.5f, 0)},
        {"through an edge", &box, P(0, 2, 0), P(kSqrtHalf, -kSqrtHalf, 0), true, P(1, 1, 0)},
        {"in a face's plane", &box, P(-3, 1, 0), P(1, 0, 0), true, P(-1, 1, 0)},
        {"outside a slab", &box, P(-3, 1.5f, 0), P(1, 0, 0), false, {}},
        {"behind", &box, P(3, 0, 0), P(1, 0, 0), false, {}},
        // The bounding radius in w rejects first, though the slabs would hit.
        {"bounding radius", &small_radius, P(-3, 0.9f, 0), P(1, 0, 0), false, {}},
    };
    for (const Case& c : cases) {
        float4 out{};
        ct::segment_t ray{c.o, c.d, P(0, 0, 0)};  // the length is not read
        ASSERT_EQ(qel::ct_hit_ray_aabox(&out, *c.box, ray), c.hit) << c.name;
        if (c.hit) {
            EXPECT_TRUE(near3(out, c.out, 1e-6f)) << c.name;
        }
    }
    float4 out;
    // With a segment the length does count: one ending at x = -0.5 enters at -1, one ending at
    // -1.5 never gets there.
    EXPECT_TRUE(qel::ct::segment_aabox_entry(&out, seg(P(-3, 0, 0), P(-0.5f, 0, 0)), box));
    EXPECT_TRUE(near3(out, P(-1, 0, 0), 0));
    EXPECT_FALSE(qel::ct::segment_aabox_entry(&out, seg(P(-3, 0, 0), P(-1.5f, 0, 0)), box));
}

TEST(CtPrimitiveBase, HitRayOrbox)
{
    // Half extents (2, 1, 1) turned a quarter about z: x in [0, 2], y in [0, 4] around (1, 2, 3).
    const ct::orbox_t box = orbox(P(1, 2, 3), P(2, 1, 1), quat(P(0, 0, 1), M_PI / 2));
    struct Case {
        float4 o, d;
        bool hit;
        float4 out;
    } cases[] = {
        {P(1, -5, 3), P(0, 1, 0), true, P(1, 0, 3)},
        {P(-5, 3.5f, 3), P(1, 0, 0), true, P(0, 3.5f, 3)},
        {P(1.5f, 1, 3), P(0, 0, 1), true, P(1.5f, 1, 3)},  // inside
        {P(-5, 4.5f, 3), P(1, 0, 0), false, {}},
        {P(1, 6, 3), P(0, 1, 0), false, {}},  // behind
    };
    for (const Case& c : cases) {
        float4 out{};
        ct::segment_t ray{c.o, c.d, P(0, 0, 0)};
        ASSERT_EQ(qel::ct_hit_ray_orbox(&out, box, ray), c.hit) << c.o.x << "," << c.o.y;
        // The yes-or-no form must agree with the form that returns a point.
        EXPECT_EQ(qel::ct_test_orbox_ray(box, ray), c.hit);
        if (c.hit) {
            EXPECT_TRUE(near3(out, c.out, 2e-6f));
        }
    }
    float4 out;
    // The box begins at y = 0, so a segment up to y = 1 enters it and one that ends at y = -1 does
    // not.
    EXPECT_TRUE(qel::ct::segment_orbox_entry(&out, seg(P(1, -5, 3), P(1, 1, 3)), box));
    EXPECT_FALSE(qel::ct::segment_orbox_entry(&out, seg(P(1, -5, 3), P(1, -1, 3)), box));
}

TEST(CtPrimitiveBase, HitSegmentSphere)
{
    const ct::sphere_t s = sphere(P(0, 0, 0), 1);
    // A start inside the sphere is itself the hit point. A tangent at distance 1 counts as a hit,
    // while a pass at 1.01 and an end 1e-3 short of the surface do not, which bounds the tolerance
    // from above.
    struct Case {
        const char* name;
        float4 a, b;
        bool hit;
        float4 out;
    } cases[] = {
        {"starts inside", P(0.5f, 0, 0), P(3, 0, 0), true, P(0.5f, 0, 0)},
        {"enters", P(-3, 0, 0), P(3, 0, 0), true, P(-1, 0, 0)},
        {"tangent", P(-3, 1, 0), P(3, 1, 0), true, P(0, 1, 0)},
        {"ends 1e-3 before", P(-3, 0, 0), P(-1.001f, 0, 0), false, {}},
        {"away", P(2, 0, 0), P(3, 0, 0), false, {}},
        {"passes by", P(-3, 1.01f, 0), P(3, 1.01f, 0), false, {}},
    };
    for (const Case& c : cases) {
        float4 out{};
        ASSERT_EQ(qel::ct_hit_segment_sphere(&out, s, seg(c.a, c.b)), c.hit) << c.name;
        if (c.hit) {
            EXPECT_TRUE(near3(out, c.out, 1e-6f)) << c.name;
        }
    }
}

TEST(CtPrimitiveBase, HitSegmentCapsule)
{
    // With its caps this capsule reaches from z = -1 to z = 5.
    const ct::capsule_t c = capsule(P(0, 0, 0), P(0, 0, 4), 1);
    const ct::capsule_t point = capsule(P(0, 0, 0), P(0, 0, 0), 1);
    // Below the start the round cap is met, at x = -sqrt(1 - 0.25). The oblique segment reaches x
    // = -1 a third of the way along, where z = 1 + 2/3 = 5/3. A start inside is returned as the
    // hit.
    struct Case {
        const char* name;
        const ct::capsule_t* cap;
        float4 a, b;
        bool hit;
        float4 out;
    } cases[] = {
        {"zero axis is a sphere", &point, P(-3, 0, 0), P(3, 0, 0), true, P(-1, 0, 0)},
        {"along the axis into the lower cap", &c, P(0, 0, -3), P(0, 0, 2), true, P(0, 0, -1)},
        {"along the axis into the upper cap", &c, P(0, 0, 8), P(0, 0, 3), true, P(0, 0, 5)},
        {"starts in the cylinder", &c, P(0.5f, 0, 2), P(3, 0, 2), true, P(0.5f, 0, 2)},
        {"parallel inside", &c, P(0.5f, 0, 1), P(0.5f, 0, 3), true, P(0.5f, 0, 1)},
        {"through the side", &c, P(-3, 0, 2), P(3, 0, 2), true, P(-1, 0, 2)},
        {"oblique side", &c, P(-3, 0, 1), P(3, 0, 3), true, P(-1, 0, 5.0f / 3)},
        {"below the start", &c, P(-3, 0, -0.5f), P(3, 0, -0.5f), true, P(-std::sqrt(0.75f), 0, -0.5f)},
        {"passes by", &c, P(-3, 2, 2), P(3, 2, 2), false, {}},
        {"stops short", &c, P(-3, 0, 2), P(-1.5f, 0, 2), false, {}},
    };
    for (const Case& k : cases) {
        float4 out{};
        ASSERT_EQ(qel::ct_hit_segment_capsule(&out, seg(k.a, k.b), *k.cap), k.hit) << k.name;
        if (k.hit) {
            EXPECT_TRUE(near3(out, k.out, 2e-6f)) << k.name;
        }
    }
}

// Edges as long as a file that loads can hold (a box edge of 1.6e6, one just short of 2^21, a
// diagonal of about 3.6e6), passed close by segments of 10 to 4e6 units that also run along
// the edge: the hit lies on the cylinder where the segment crosses it, a pass just outside
// misses, and no check fires.
TEST(CtPrimitiveBase, HitSegmentCapsuleNearEdgesAtTheLimit)
{
    constexpr double kNear = 1048575;  // the largest coordinate below 2^20 in steps of 1
    struct Edge {
        const char* name;
        // The frame and the expected points are worked out in double, so their rounding stays far
        // below that of the float routine being tested.
        double a[3], b[3];
    } edges[] = {
        {"box edge of 1.6e6", {-800000, 1, 1}, {800000, 1, 1}},
        {"edge just under 2^21", {-kNear, -kNear, 5}, {kNear, -kNear, 5}},
        {"diagonal of 3.6e6", {-kNear, -kNear, -kNear}, {kNear, kNear, kNear}},
    };
    // Opened before the loops, so a single look at the log afterwards covers all 48 combinations.
    sdk_test::LogCapture log;
    for (const Edge& e : edges) {
        // An orthonormal frame: u along the edge, e1 and e2 across it.
        double u[3], len = 0;
        for (int i = 0; i < 3; ++i) len += (e.b[i] - e.a[i]) * (e.b[i] - e.a[i]);
        len = std::sqrt(len);
        for (int i = 0; i < 3; ++i) u[i] = (e.b[i] - e.a[i]) / len;
        // The helper must not run along the edge, or nothing would be left of it after the
        // projection. The x axis serves for the diagonal, whose u[0] is 0.577; the edges along x
        // have u[0] = 1 and take the y axis.
        const double helper[3] = {std::fabs(u[0]) < 0.9 ? 1.0 : 0.0, std::fabs(u[0]) < 0.9 ? 0.0 : 1.0, 0.0};
        // Two terms are enough because the helper's z is 0.
        const double hu = helper[0] * u[0] + helper[1] * u[1];
        double e1[3], e2[3], n1 = 0;
        for (int i = 0; i < 3; ++i) {
            // Takes away the part along u, which leaves a vector at right angles to the edge; it
            // is brought to unit length after the loop.
            e1[i] = helper[i] - hu * u[i];
            n1 += e1[i] * e1[i];
        }
        for (double& x : e1) x /= std::sqrt(n1);
        // The cross product of u and e1, already of unit length because both factors are unit
        // vectors at right angles.
        e2[0] = u[1] * e1[2] - u[2] * e1[1];
        e2[1] = u[2] * e1[0] - u[0] * e1[2];
        e2[2] = u[0] * e1[1] - u[1] * e1[0];
        // Turns distances along and across the edge into world coordinates and rounds to float
        // only at the end.
        auto at = [&](double along, double across1, double across2) {
            double v[3];
            for (int i = 0; i < 3; ++i) v[i] = e.a[i] + u[i] * along + e1[i] * across1 + e2[i] * across2;
            return P(float(v[0]), float(v[1]), float(v[2]));
        };
        for (const float r : {0.5f, 500.0f})
            for (const double path : {10.0, 5000.0, 1e5, 4e6})
                for (const double off : {0.6, 1.5}) {
                    SCOPED_TRACE(std::string(e.name) + ", radius " + std::to_string(r) + ", path " +
                                 std::to_string(path) + ", offset " + std::to_string(off));
                    const ct::capsule_t cap = capsule(at(0, 0, 0), at(len, 0, 0), r);
                    // Across the edge at 0.3 of its length, moving along it by 0.2 of the path.
                    const double along = 0.3 * len, z = off * r;
                    const float4 from = at(along, -path / 2, z), to = at(along + 0.2 * path, path / 2, z);
                    float4 out{};
                    const bool hit = qel::ct_hit_segment_capsule(&out, seg(from, to), cap);
                    EXPECT_EQ(hit, off < 1);
                    if (!hit) continue;
                    ASSERT_TRUE(std::isfinite(out.x) && std::isfinite(out.y) && std::isfinite(out.z));
                    // Half the chord at height z. For radius 0.5 and offset 0.6, z is 0.3 and the
                    // half chord 0.4.
                    const double entry = std::sqrt(double(r) * r - z * z);
                    // A path starting inside the cylinder hits at its start.
                    const double t = std::max((path / 2 - entry) / path, 0.0);
                    // The allowance grows with the path, since float coordinates are coarser far
                    // out: about 0.25 for a path of 10 and 1.05 for 4e6.
                    EXPECT_TRUE(near3(out, at(along + 0.2 * path * t, path * (t - 0.5), z), float(0.25 + 2e-7 * path)));
                }
    }
    EXPECT_EQ(log.text().find("ASSERT)"), std::string::npos) << log.text();
}

TEST(CtPrimitiveBase, SegmentBoxSeparatingAxes)
{
    const ct::aabox_t box = aabox(P(0, 0, 0), P(1, 1, 1));
    // An oriented box without a turn, which must give the answers of the axis-aligned box.
    const ct::orbox_t same = orbox(P(0, 0, 0), P(1, 1, 1), kIdentity);
    // An eighth turn puts a tip at 1.414 on the x and y axes and moves the faces to distance 1
    // along the diagonals.
    const ct::orbox_t turned = orbox(P(0, 0, 0), P(1, 1, 1), quat(P(0, 0, 1), M_PI / 4));
    // The slanted segments lie on x + y = 2.5 and x + y = 1.9, at 1.77 and 1.34 from the centre.
    // The plain box's edge reaches 1.41, so it meets just the second; the turned box ends at 1 in
    // that direction and meets neither.
    struct Case {
        const char* name;
        float4 a, b;
        bool hits_box, hits_turned;
    } cases[] = {
        {"parallel to a face just outside", P(-2, 1.001f, 0), P(2, 1.001f, 0), false, true},
        {"parallel to a face just inside", P(-2, 0.999f, 0), P(2, 0.999f, 0), true, true},
        // Only the cross-product axis separates this one from the box.
        {"past a vertical edge", P(0, 2.5f, 0), P(2.5f, 0, 0), false, false},
        {"over a vertical edge", P(0, 1.9f, 0), P(1.9f, 0, 0), true, false},
        {"over the turned box's tip", P(-3, 1.3f, 0), P(3, 1.3f, 0), false, true},
        {"beyond the turned box's tip", P(-3, 1.5f, 0), P(3, 1.5f, 0), false, false},
        {"inside", P(-0.5f, 0, 0), P(0.5f, 0, 0), true, true},
    };
    for (const Case& c : cases) {
        ct::segment_t s = seg(c.a, c.b);
        EXPECT_EQ(qel::ct::overlap_aabox_segment(s, box), c.hits_box) << c.name;
        EXPECT_EQ(qel::ct_test_orbox_segment(same, s), c.hits_box) << c.name;
        EXPECT_EQ(qel::ct_test_orbox_segment(turned, s), c.hits_turned) << c.name;
    }
}

TEST(CtPrimitiveBase, OrboxBoundsAndClosestPoint)
{
    ct::aabox_t b;
    // A quarter turn swaps the x and y half extents: (2, 1, 0.5) becomes (1, 2, 0.5).
    qel::ct::orbox_bounds(orbox(P(1, 2, 3), P(2, 1, 0.5f), quat(P(0, 0, 1), M_PI / 2)), &b);
    EXPECT_TRUE(near3(b.center, P(1, 2, 3), 0));
    EXPECT_TRUE(near3(b.extent, P(1, 2, 0.5f), 1e-6f));
    EXPECT_NEAR(b.center.w, std::sqrt(1 + 4 + 0.25f), 1e-6f);
    // At 45 degrees both half extents add to both axes: (2 + 1) * 0.7071 = 2.12 in x and y. The z
    // extent is along the turning axis and stays.
    qel::ct::orbox_bounds(orbox(P(0, 0, 0), P(2, 1, 0.5f), quat(P(0, 0, 1), M_PI / 4)), &b);
    EXPECT_TRUE(near3(b.extent, P(3 * kSqrtHalf, 3 * kSqrtHalf, 0.5f), 1e-6f));

    const ct::orbox_t box = orbox(P(1, 2, 3), P(2, 1, 1), quat(P(0, 0, 1), M_PI / 2));
    // The turned box covers x from 0 to 2, y from 0 to 4 and z from 2 to 4. Here only x is out of
    // range and is held at 2; the next point is held on all three axes, and the one after it is
    // inside and comes back as it was.
    EXPECT_TRUE(near3(qel::ct::orbox_closest_point(P(5, 2, 3), box), P(2, 2, 3), 1e-6f));
    EXPECT_TRUE(near3(qel::ct::orbox_closest_point(P(9, 9, 9), box), P(2, 4, 4), 1e-6f));
    EXPECT_TRUE(near3(qel::ct::orbox_closest_point(P(1.5f, 1, 3.5f), box), P(1.5f, 1, 3.5f), 1e-6f));
    // The same point written out, with the squared distance measured in the box's frame.
    float4 out;
    // The point is 3 beyond the face at x = 2, hence 9.
    EXPECT_NEAR(qel::ct::orbox_closest_point_sq(&out, P(5, 2, 3), box), 9.0f, 1e-5f);
    EXPECT_TRUE(near3(out, P(2, 2, 3), 1e-6f));
    // Inside, the distance is exactly 0, with no rounding left from the turn into the box's frame
    // and back.
    EXPECT_EQ(qel::ct::orbox_closest_point_sq(&out, P(1.5f, 1, 3.5f), box), 0.0f);
}

TEST(CtPrimitiveBase, FaceNormalsTakeTheNearestFacesAndTheDiagonalOnEdges)
{
    const ct::aabox_t cube = aabox(P(0, 0, 0), P(1, 1, 1));
    // The point need not lie on the surface: 0.01 outside or inside still picks the face beside
    // it. Where two or three faces are equally near, their normals are added and the sum is
    // brought to unit length.
    const struct {
        float4 p, normal;
    } cases[] = {
        {P(1, 0.2f, 0), P(1, 0, 0)},
        {P(-1.01f, 0.3f, -0.2f), P(-1, 0, 0)},
        {P(0.1f, 0.2f, -0.99f), P(0, 0, -1)},
        {P(1, 1, 0), P(kSqrtHalf, kSqrtHalf, 0)},
        {P(-1, 1, 1), P(-1 / std::sqrt(3.0f), 1 / std::sqrt(3.0f), 1 / std::sqrt(3.0f))},
    };
    for (const auto& c : cases)
        EXPECT_TRUE(near3(qel::ct::aabox_face_normal(cube, c.p), c.normal, 1e-6f)) << c.p.x << " " << c.p.y << " " << c.p.z;
    // A quarter turn about z: the box's y faces look along world x.
    const ct::orbox_t box = orbox(P(1, 2, 3), P(2, 1, 1), quat(P(0, 0, 1), M_PI / 2));
    EXPECT_TRUE(near3(qel::ct::orbox_face_normal(box, P(2, 2, 3)), P(1, 0, 0), 1e-6f));
    // The long axis looks along world y after the turn, and its end face is at y = 2 + 2 = 4.
    EXPECT_TRUE(near3(qel::ct::orbox_face_normal(box, P(1, 4, 3)), P(0, 1, 0), 1e-6f));
}

}  // namespace

#endif  // KOVRA_OPTIMIZED
