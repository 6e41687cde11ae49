// Collision primitives: box faces and corners, coplanar clips and overlap.
#include "ct/qel_ct_primitive.h"

#if KOVRA_OPTIMIZED

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "tests/ct/ct_geometry.h"
#include "tests/sdk/sdk_log_capture.h"

namespace {

using namespace ct_test;
namespace ct = qel::ct;

// Both outputs are preset to this point before each pair of clip calls. If a rejected clip writes
// to its output in only one of the two, the other still holds -7 and the comparison fails.
const float4 kSentinelPoint = {-7, -7, -7, 0};

// Bits 0, 1 and 2 of the code choose the + side on x, y and z. Code 5 (binary 101) with centre (1,
// 2, 3) and extent (0.5, 1, 2) gives (1.5, 1, 5).
float4 corner_of(float4 c, float4 e, int code)
{
    return P(c.x + ((code & 1) ? e.x : -e.x), c.y + ((code & 2) ? e.y : -e.y), c.z + ((code & 4) ? e.z : -e.z));
}

TEST(CtPrimitiveClip, BoxFacesFollowTheCornerTable)
{
    // Corners of each face in record order, and its outward axis.
    const int table[6][4] = {{7, 5, 1, 3}, {6, 2, 0, 4}, {7, 3, 2, 6}, {5, 4, 0, 1}, {7, 6, 4, 5}, {3, 1, 0, 2}};
    // These values and their sums are exact in float, which is why the comparisons of normals and
    // corners below can use a tolerance of 0.
    const float4 c = P(1, 2, 3), e = P(0.5f, 1, 2);
    const ct::aabox_t box = aabox(c, e);
    for (int f = 0; f < 6; ++f) {
        ct::quadrangle_t q;
        EXPECT_EQ(qel::ct_aabox_face(&q, box, f), &q);
        // Faces go in pairs per axis, with the odd one negative. Face 3 has f / 2 == 1 and an odd
        // index, so its axis is (0, -1, 0).
        float4 axis = P(0, 0, 0);
        (f / 2 == 0 ? axis.x : f / 2 == 1 ? axis.y : axis.z) = (f & 1) ? -1.0f : 1.0f;
        EXPECT_TRUE(near3(q.normal, axis, 0)) << f;
        for (int k = 0; k < 4; ++k) EXPECT_TRUE(near3(q.v[k], corner_of(c, e, table[f][k]), 0)) << f << " " << k;
        // The w of the first corner carries the plane's offset along the normal. For face 0 the
        // normal is +x and the plane lies at x = 1.5, so w is 1.5.
        EXPECT_EQ(q.v[0].w, dot3(q.v[0], q.normal)) << f;
        // The record's own winding gives the outward normal.
        EXPECT_TRUE(near3(polygon_normal(q.v[0], q.v[1], q.v[2]), axis, 1e-6f)) << f;
    }
    ct::quadrangle_t q;
    qel::ct_aabox_face(&q, aabox(P(0, 0, 0), P(1, 1, 1)), 1);
    EXPECT_TRUE(near3(q.v[0], P(-1, 1, 1), 0));
    EXPECT_EQ(q.v[0].w, 1.0f);  // the plane x = -1 seen along -x

    // The index of a corner in the array is its bit code. The face table above and the axis choice
    // in the overlap tests' reference both depend on this order.
    float4 k[8];
    EXPECT_EQ(qel::ct_aabox_corners(k, box), k);
    for (int i = 0; i < 8; ++i) EXPECT_TRUE(near3(k[i], corner_of(c, e, i), 0)) << i;
}

TEST(CtPrimitiveClip, OrientedBoxFacesAndCorners)
{
    // A quarter turn about z: the box's +x face looks along +y.
    const ct::orbox_t box = orbox(P(1, 2, 3), P(2, 1, 0.5f), quat(P(0, 0, 1), M_PI / 2));
    // The turn takes a local (x, y, z) to (-y, x, z) before the centre is added. Local (2, 1, 0.5)
    // becomes (-1, 2, 0.5) and then (0, 4, 3.5).
    ct::quadrangle_t q;
    qel::ct_orbox_face(&q, box, 0);
    EXPECT_TRUE(near3(q.normal, P(0, 1, 0), 1e-6f));
    EXPECT_TRUE(near3(q.v[0], P(0, 4, 3.5f), 1e-6f));  // corner 7: local (2, 1, 0.5)
    EXPECT_NEAR(q.v[0].w, 4.0f, 1e-6f);
    qel::ct_orbox_face(&q, box, 5);
    EXPECT_TRUE(near3(q.normal, P(0, 0, -1), 1e-6f));
    // The face looks down from z = 3 - 0.5 = 2.5, so the offset along (0, 0, -1) is negative.
    EXPECT_NEAR(q.v[0].w, -2.5f, 1e-6f);
    float4 k[8];
    qel::ct_orbox_corners(k, box);
    EXPECT_TRUE(near3(k[0], P(2, 0, 2.5f), 1e-6f));  // local (-2, -1, -0.5)
    EXPECT_TRUE(near3(k[1], P(2, 4, 2.5f), 1e-6f));  // local (2, -1, -0.5)
    EXPECT_TRUE(near3(k[7], P(0, 4, 3.5f), 1e-6f));
}

// A clip returns whether a part of the segment stays and gives the midpoint of that part. In the
// "across" case the line y = 0.25 keeps x from 0 to 1 in the square, midpoint 0.5, but only 0 to
// 0.75 under the triangle's side x + y = 1, midpoint 0.375.
TEST(CtPrimitiveClip, ClipSegment)
{
    const ct::quadrangle_t q = unit_square();
    const ct::triangle_t t = tri(P(0, 0, 0), P(1, 0, 0), P(0, 1, 0));
    // The expected midpoints are read only where the matching keeps flag is true. In the "nearly
    // parallel" case an exact cut at y = 0 would leave x from 0.5 to 0.8, with midpoint 0.65; the
    // expected 0.5 shows that no cut is made.
    struct Case {
        const char* name;
        float4 a, b;
        bool quad_keeps;
        float4 quad_mid;
        bool tri_keeps;
        float4 tri_mid;
    } cases[] = {
        {"inside", P(0.2f, 0.2f, 0), P(0.4f, 0.3f, 0), true, P(0.3f, 0.25f, 0), true, P(0.3f, 0.25f, 0)},
        {"across", P(-1, 0.25f, 0), P(2, 0.25f, 0), true, P(0.5f, 0.25f, 0), true, P(0.375f, 0.25f, 0)},
        {"touching a side with an end", P(1, 0.5f, 0), P(2, 0.5f, 0), true, P(1, 0.5f, 0), false, {}},
        {"beside", P(-1, 2, 0), P(2, 2, 0), false, {}, false, {}},
        // Crossing the side y = 0 nearly parallel to it: that side leaves the segment as it is.
        {"nearly parallel", P(0.2f, -1e-6f, 0), P(0.8f, 1e-6f, 0), true, P(0.5f, 0, 0), true, P(0.5f, 0, 0)},
    };
    for (const Case& c : cases) {
        float4 mid{};
        ct::segment_t s = seg(c.a, c.b);
        // A wrong answer ends the test here, so the midpoint is not compared after a clip that
        // disagrees about keeping the segment.
        ASSERT_EQ(qel::ct_clip_segment_quadrangle(&mid, s, q), c.quad_keeps) << c.name;
        if (c.quad_keeps) {
            EXPECT_TRUE(near3(mid, c.quad_mid, 1e-6f)) << c.name;
        }
        // The yes-or-no test must agree with the clip, also for the segment that meets the square
        // in the single point (1, 0.5).
        EXPECT_EQ(qel::ct_test_coplanar_segment_quadrangle(s, q), c.quad_keeps) << c.name;
        ASSERT_EQ(qel::ct_clip_segment_triangle(&mid, s, t), c.tri_keeps) << c.name;
        if (c.tri_keeps) {
            EXPECT_TRUE(near3(mid, c.tri_mid, 1e-6f)) << c.name;
        }
        EXPECT_EQ(qel::ct_test_coplanar_segment_triangle(s, t), c.tri_keeps) << c.name;
    }
}

// The polygon clips return the average of the corners that remain, so the expected points depend
// on how many corners there are and not only on the shape of the overlap.
TEST(CtPrimitiveClip, ClipPolygons)
{
    const ct::quadrangle_t a = unit_square();
    float4 out;
    // Identical: all four corners stay.
    ASSERT_TRUE(qel::ct_clip_quadrangle_quadrangle(&out, a, a));
    EXPECT_TRUE(near3(out, P(0.5f, 0.5f, 0), 1e-6f));
    // Overlap [0.5, 1] x [0, 1].
    const ct::quadrangle_t b = quad(P(0.5f, 0, 0), P(1.5f, 0, 0), P(1.5f, 1, 0), P(0.5f, 1, 0));
    ASSERT_TRUE(qel::ct_clip_quadrangle_quadrangle(&out, a, b));
    EXPECT_TRUE(near3(out, P(0.75f, 0.5f, 0), 1e-6f));
    // The average of the corners left, not the area centroid: clipping the triangle by the unit
    // square leaves the corner (1, 1) twice among five corners.
    const ct::triangle_t big = tri(P(0, 0, 0), P(2, 0, 0), P(0, 2, 0));
    ASSERT_TRUE(qel::ct_clip_triangle_quadrangle(&out, big, a));
    // The corners are (0, 0), (1, 0), (1, 1) twice and (0, 1). Their x values add up to 3, and 3 /
    // 5 = 0.6, where the area centroid would be at 0.5.
    EXPECT_TRUE(near3(out, P(0.6f, 0.6f, 0), 1e-6f));
    const ct::triangle_t small = tri(P(0, 0, 0), P(1, 0, 0), P(0, 1, 0));
    ASSERT_TRUE(qel::ct_clip_triangle_triangle(&out, big, small));
    // The small triangle lies inside the big one and its three corners are left once each, so here
    // the average equals the centroid.
    EXPECT_TRUE(near3(out, P(1.0f / 3, 1.0f / 3, 0), 1e-6f));
    const ct::quadrangle_t far = quad(P(3, 3, 0), P(4, 3, 0), P(4, 4, 0), P(3, 4, 0));
    EXPECT_FALSE(qel::ct_clip_quadrangle_quadrangle(&out, a, far));
}

// Contact counts as overlap, for a shared edge as well as for a single shared corner.
TEST(CtPrimitiveClip, CoplanarOverlap)
{
    const ct::quadrangle_t a = unit_square();
    const ct::quadrangle_t next = quad(P(1, 0, 0), P(2, 0, 0), P(2, 1, 0), P(1, 1, 0));
    const ct::quadrangle_t apart = quad(P(1.1f, 0, 0), P(2, 0, 0), P(2, 1, 0), P(1.1f, 1, 0));
    const ct::triangle_t t = tri(P(0, 0, 0), P(1, 0, 0), P(0, 1, 0));
    const ct::triangle_t at_corner = tri(P(1, 0, 0), P(2, 0, 0), P(1, 1, 0));
    // Every corner here has x + y of at least 1.6, while t ends at x + y = 1. Only the slanted
    // side separates them, which a comparison of bounds cannot see.
    const ct::triangle_t opposite = tri(P(1, 1, 0), P(0.6f, 1, 0), P(1, 0.6f, 0));
    EXPECT_TRUE(qel::ct_test_coplanar_quadrangle_quadrangle(a, a));
    EXPECT_TRUE(qel::ct_test_coplanar_quadrangle_quadrangle(a, next));  // a shared edge
    EXPECT_FALSE(qel::ct_test_coplanar_quadrangle_quadrangle(a, apart));
    EXPECT_TRUE(qel::ct_test_coplanar_triangle_quadrangle(t, a));
    EXPECT_FALSE(qel::ct_test_coplanar_triangle_quadrangle(t, apart));
    EXPECT_TRUE(qel::ct_test_coplanar_triangle_triangle(t, at_corner));  // one shared corner
    EXPECT_FALSE(qel::ct_test_coplanar_triangle_triangle(t, opposite));  // bounds overlap, shapes do not
}

// A polygon edge of zero length (a repeated corner) or along the normal has no side plane: the
// clips skip it, so each of these quadrangles clips and overlaps as the triangle of its other
// edges, with no check fired. A repeated corner leaves a polygon that contains no point.
TEST(CtPrimitiveClip, EdgesWithoutASidePlaneAreSkipped)
{
    // The capture has to start before the first primitive is called, since the check at the end
    // covers everything logged in between.
    sdk_test::LogCapture log;
    // The point up lies straight above c along the normal (0, 0, 1), so the edge between them has
    // length 1 but shrinks to a point when seen along the normal.
    const float4 a = P(0, 0, 0), b = P(2, 0, 0), c = P(0, 2, 0), up = P(0, 2, 1);
    const ct::triangle_t t = tri(a, b, c);
    // Normal and plane offset are taken from the triangle. They cannot come from the first three
    // corners of each shape: a, a, b have a zero cross product.
    auto with_normal = [&](float4 v0, float4 v1, float4 v2, float4 v3) {
        ct::quadrangle_t q{t.normal, {v0, v1, v2, v3}};
        q.v[0].w = t.v[0].w;
        return q;
    };
    const struct {
        const char* what;
        ct::quadrangle_t q;
        bool repeats;
    } shapes[] = {
        {"last corner repeated", with_normal(a, b, c, c), true},
        {"first corner repeated at the end", with_normal(a, b, c, a), true},
        {"first corner repeated", with_normal(a, a, b, c), true},
        {"an edge along the normal", with_normal(a, b, up, c), false},
    };
    // Against the triangle x, y >= 0, x + y <= 2 these are a segment inside, one cut at both ends,
    // one cut to y from 0 to 1 at x = 1, and one outside.
    const float4 ends[][2] = {{P(0.2f, 0.2f, 0), P(0.5f, 0.4f, 0)}, {P(-1, 0.5f, 0), P(3, 0.5f, 0)},
                              {P(1, -1, 0), P(1, 3, 0)},           {P(3, 3, 0), P(4, 1, 0)}};
    // The first triangle overlaps t in part and the third lies inside it. The second misses
    // although its bounds overlap those of t, since it ends at x + y = -0.5. The fourth is far
    // away.
    const ct::triangle_t clipped[] = {tri(P(0.5f, 0.5f, 0), P(3, 0.5f, 0), P(0.5f, 3, 0)),
                                      tri(P(-1, -1, 0), P(0.5f, -1, 0), P(-1, 0.5f, 0)),
                                      tri(P(0.2f, 0.2f, 0), P(0.4f, 0.2f, 0), P(0.2f, 0.4f, 0)),
                                      tri(P(3, 3, 0), P(4, 3, 0), P(3, 4, 0))};
    for (const auto& shape : shapes) {
        SCOPED_TRACE(shape.what);
        const ct::quadrangle_t& q = shape.q;
        for (const auto& end : ends) {
            const ct::segment_t s = seg(end[0], end[1]);
            float4 by_quad = kSentinelPoint, by_tri = kSentinelPoint;
            // The answer for the plain triangle is the reference for the quadrangle, so no
            // expected points need to be written out.
            const bool kept = qel::ct_clip_segment_triangle(&by_tri, s, t);
            EXPECT_EQ(qel::ct_clip_segment_quadrangle(&by_quad, s, q), kept);
            EXPECT_TRUE(near3(by_quad, by_tri, 1e-6f));
            EXPECT_EQ(qel::ct_test_coplanar_segment_quadrangle(s, q), kept);
        }
        for (const ct::triangle_t& other : clipped) {
            float4 by_quad = kSentinelPoint, by_tri = kSentinelPoint;
            const bool kept = qel::ct_clip_triangle_triangle(&by_tri, other, t);
            EXPECT_EQ(qel::ct_clip_triangle_quadrangle(&by_quad, other, q), kept);
            EXPECT_TRUE(near3(by_quad, by_tri, 1e-6f));
            EXPECT_EQ(qel::ct_test_coplanar_triangle_quadrangle(other, q), qel::ct_test_coplanar_triangle_triangle(other, t));
        }
        // Clipped itself: its corners by the unit square's sides.
        float4 out;
        // Here the odd edge belongs to the polygon being cut, not to the one that cuts. Only
        // finite coordinates are required, because a repeated corner may count twice in the
        // average and move the point.
        ASSERT_TRUE(qel::ct_clip_quadrangle_quadrangle(&out, q, unit_square()));
        EXPECT_TRUE(std::isfinite(out.x) && std::isfinite(out.y) && std::isfinite(out.z));
        if (shape.repeats) {
            // The point has x + y = 1 and is well inside the triangle, so the false answer below
            // comes from the repeated corner alone.
            EXPECT_TRUE(qel::ct_point_in_triangle(P(0.5f, 0.5f, 0), t));
            EXPECT_FALSE(qel::ct_point_in_quadrangle(P(0.5f, 0.5f, 0), q));
        }
    }
    EXPECT_EQ(log.text(), "");
}

}  // namespace

#endif  // KOVRA_OPTIMIZED
