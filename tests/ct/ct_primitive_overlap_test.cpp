// Collision primitives: overlap tests and segment tests against polygons.
#include "ct/qel_ct_primitive.h"

#if KOVRA_OPTIMIZED

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "tests/ct/ct_geometry.h"

namespace {

using namespace ct_test;
namespace ct = qel::ct;

// A segment hits from either side of the polygon, and a tolerance at the edges lets 1e-6 outside
// still count while 1e-3 does not. A segment lying in the plane reports the midpoint of the part
// inside, as the coplanar clips do.
TEST(CtPrimitiveOverlap, SegmentAgainstPolygon)
{
    const ct::quadrangle_t q = unit_square();
    const ct::triangle_t t = tri(P(0, 0, 0), P(1, 0, 0), P(0, 1, 0));
    // The triangle has only a flag, so the point it reports is not compared. It covers x + y <= 1,
    // which is why (0.75, 0.75) hits the square alone.
    struct Case {
        const char* name;
        float4 a, b;
        bool quad_hit;
        float4 quad_out;
        bool tri_hit;
    } cases[] = {
        {"down through", P(0.25f, 0.5f, 1), P(0.25f, 0.5f, -1), true, P(0.25f, 0.5f, 0), true},
        {"up from behind", P(0.25f, 0.5f, -1), P(0.25f, 0.5f, 1), true, P(0.25f, 0.5f, 0), true},
        {"1e-6 outside an edge", P(0.5f, -1e-6f, 1), P(0.5f, -1e-6f, -1), true, P(0.5f, -1e-6f, 0), true},
        {"1e-3 outside an edge", P(0.5f, -1e-3f, 1), P(0.5f, -1e-3f, -1), false, {}, false},
        {"in the plane across", P(-1, 0.25f, 0), P(2, 0.25f, 0), true, P(0.5f, 0.25f, 0), true},
        {"in the plane beside", P(-1, 2, 0), P(2, 2, 0), false, {}, false},
        {"stops above", P(0.25f, 0.5f, 1), P(0.25f, 0.5f, 0.1f), false, {}, false},
        {"beside the triangle", P(0.75f, 0.75f, 1), P(0.75f, 0.75f, -1), true, P(0.75f, 0.75f, 0), false},
    };
    for (const Case& c : cases) {
        ct::segment_t s = seg(c.a, c.b);
        // The point is cleared for each case, so a hit that fails to write it cannot pass with the
        // value of the case before.
        float4 out{};
        ASSERT_EQ(qel::ct_hit_segment_quadrangle(&out, s, q), c.quad_hit) << c.name;
        if (c.quad_hit) {
            EXPECT_TRUE(near3(out, c.quad_out, 1e-6f)) << c.name;
        }
        // The test without an output point must give the same answer as the hit function on every
        // case.
        EXPECT_EQ(qel::ct_test_segment_quadrangle(s, q), c.quad_hit) << c.name;
        EXPECT_EQ(qel::ct_hit_segment_triangle(&out, s, t), c.tri_hit) << c.name;
        EXPECT_EQ(qel::ct_test_segment_triangle(s, t), c.tri_hit) << c.name;
    }
}

TEST(CtPrimitiveOverlap, AaboxCapsule)
{
    const ct::aabox_t box = aabox(P(0, 0, 0), P(1, 1, 1));
    const float r = 0.5f;
    // An axis through the point at distance d from the corner (1, 1, 1) along the diagonal,
    // square to the diagonal: it passes the corner at distance d.
    auto past_corner = [&](float d) {
        // Moving each of three coordinates by d / sqrt(3) gives a distance of d. The ends differ
        // from the middle by (-s, s, 0) and (s, -s, 0), of length s * sqrt(2) = 3, so the axis
        // reaches well past the corner on both sides.
        float o = 1 + d / std::sqrt(3.0f), s = 3 / std::sqrt(2.0f);
        return capsule(P(o - s, o + s, o), P(o + s, o - s, o), r);
    };
    // An axis along z beside the edge x = y = 1, starting level with the box.
    auto beside_edge = [&](float d) {
        // Two coordinates each move by d / sqrt(2), which puts the axis at distance d from the
        // edge. For d = 0.49 that is o = 1.346.
        float o = 1 + d / std::sqrt(2.0f);
        return capsule(P(o, o, -0.5f), P(o, o, 0.5f), r);
    };
    struct Case {
        const char* name;
        ct::capsule_t c;
        bool hit;
    } cases[] = {
        {"start inside", capsule(P(0.5f, 0, 0), P(3, 0, 0), 0.1f), true},
        {"through a face", capsule(P(-5, 0.5f, 0), P(5, 0.5f, 0), 0.1f), true},
        {"corner just within the radius", past_corner(0.49f), true},
        {"corner just beyond the radius", past_corner(0.51f), false},
        {"edge just within the radius", beside_edge(0.49f), true},
        {"edge just beyond the radius", beside_edge(0.51f), false},
        {"axis ends before the grown box", capsule(P(-5, 0, 0), P(-2, 0, 0), r), false},
        {"axis ends inside the grown box", capsule(P(-5, 0, 0), P(-1.4f, 0, 0), r), true},
    };
    // In the last two cases the axis stops at x = -2, which is 1 away from the face x = -1, or at
    // x = -1.4, which is 0.4 away. The radius is 0.5, so only the second one hits.
    for (const Case& c : cases) EXPECT_EQ(qel::ct_test_aabox_capsule(box, c.c), c.hit) << c.name;

    // The same in an oriented box's frame: a diamond reaching x = sqrt(2).
    const ct::orbox_t diamond = orbox(P(0, 0, 0), P(1, 1, 1), quat(P(0, 0, 1), M_PI / 4));
    // The axis at x = 1.3 runs through the turned box. Without the turn the box would end at x = 1
    // and the capsule, reaching down to 1.2, would miss it.
    EXPECT_TRUE(qel::ct_test_orbox_capsule(diamond, capsule(P(1.3f, -5, 0), P(1.3f, 5, 0), 0.1f)));
    // The capsule reaches down to x = 1.5, past the tip at about 1.414.
    EXPECT_FALSE(qel::ct_test_orbox_capsule(diamond, capsule(P(1.6f, -5, 0), P(1.6f, 5, 0), 0.1f)));
}

// Boxes overlap when no axis separates the projections of their corners: the face normals of
// both and the cross products of their edges, in double precision.
bool boxes_overlap_reference(const ct::orbox_t& a, const ct::orbox_t& b)
{
    // The corners come from the library itself, so this reference is only as good as
    // ct_orbox_corners, which has its own test with fixed points.
    float4 ka[8], kb[8];
    qel::ct_orbox_corners(ka, a);
    qel::ct_orbox_corners(kb, b);
    auto axes_of = [](const float4 (&k)[8], double out[3][3]) {
        // Corners 1, 2 and 4 each differ from corner 0 in one bit, so subtracting corner 0 gives
        // the three edge vectors of the box. They are also its face normals, not yet of unit
        // length.
        const int far[3] = {1, 2, 4};
        for (int i = 0; i < 3; ++i) {
            // One operand is converted first, so the subtraction is done in double and adds no
            // float rounding.
            out[i][0] = double(k[far[i]].x) - k[0].x;
            out[i][1] = double(k[far[i]].y) - k[0].y;
            out[i][2] = double(k[far[i]].z) - k[0].z;
        }
    };
    double ea[3][3], eb[3][3];
    axes_of(ka, ea);
    axes_of(kb, eb);
    // Three face normals of each box and the nine cross products of their edges make fifteen axes.
    // For two convex boxes these are enough to decide the overlap.
    double axes[15][3];
    int n = 0;
    for (int i = 0; i < 3; ++i) {
        std::copy(ea[i], ea[i] + 3, axes[n++]);
        std::copy(eb[i], eb[i] + 3, axes[n++]);
    }
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            const double* u = ea[i];
            const double* v = eb[j];
            axes[n][0] = u[1] * v[2] - u[2] * v[1];
            axes[n][1] = u[2] * v[0] - u[0] * v[2];
            axes[n][2] = u[0] * v[1] - u[1] * v[0];
            ++n;
        }
    for (const auto& ax : axes) {
        double len = std::sqrt(ax[0] * ax[0] + ax[1] * ax[1] + ax[2] * ax[2]);
        // Parallel edges have a cross product of zero, which gives no direction and cannot be
        // divided by its length. Skipping it loses nothing, since the face normals already cover
        // that arrangement.
        if (len < 1e-9) continue;
        // The ranges start inverted, so the first corner sets both ends.
        double lo_a = 1e30, hi_a = -1e30, lo_b = 1e30, hi_b = -1e30;
        for (int k = 0; k < 8; ++k) {
            // Dividing by the length turns the projections into true distances along the axis.
            double pa = (ka[k].x * ax[0] + ka[k].y * ax[1] + ka[k].z * ax[2]) / len;
            double pb = (kb[k].x * ax[0] + kb[k].y * ax[1] + kb[k].z * ax[2]) / len;
            lo_a = std::min(lo_a, pa);
            hi_a = std::max(hi_a, pa);
            lo_b = std::min(lo_b, pb);
            hi_b = std::max(hi_b, pb);
        }
        // One axis with a gap proves the boxes apart. The comparison is strict, so boxes that just
        // touch count as overlapping, as they must in the face to face case of BoxPairEdges.
        if (hi_a < lo_b || hi_b < lo_a) return false;
    }
    return true;
}

// The gap (or overlap) of two boxes along their nearest separating axis is at least this far
// from zero, so that rounding cannot change the answer.
bool clear_case(const ct::orbox_t& a, const ct::orbox_t& b, double margin)
{
    // The box is passed by value, so the caller's box keeps its extent. A negative d shrinks it.
    auto moved = [](ct::orbox_t o, float d) {
        o.extent = P(o.extent.x + d, o.extent.y + d, o.extent.z + d);
        return o;
    };
    // The answer must be the same for both boxes grown and both shrunk. With a margin of 0.001,
    // two aligned boxes 0.001 apart overlap when grown and stay apart when shrunk, so the pair is
    // not clear.
    return boxes_overlap_reference(moved(a, float(margin)), moved(b, float(margin))) ==
           boxes_overlap_reference(moved(a, float(-margin)), moved(b, float(-margin)));
}

TEST(CtPrimitiveOverlap, BoxPairsAgainstCornerProjections)
{
    // The fixed seed makes repeated runs of one build draw the same pairs, so the index printed
    // with a failure leads back to its pair.
    std::mt19937 rng(7);
    // Extents start at 0.2, so no box is flat and every edge vector has a length that the
    // reference can use.
    std::uniform_real_distribution<float> pos(-2.5f, 2.5f), ext(0.2f, 1.5f), ang(-3.1f, 3.1f), comp(-1, 1);
    auto random_box = [&](bool aligned) {
        float4 q = aligned ? kIdentity : quat(P(comp(rng), comp(rng), comp(rng) + 0.01f), ang(rng));
        return orbox(P(pos(rng), pos(rng), pos(rng)), P(ext(rng), ext(rng), ext(rng)), q);
    };
    int hits = 0, misses = 0;
    for (int i = 0; i < 400; ++i) {
        // Even rounds make the first box aligned, which lets the same pair also go through the
        // aabox function. The second box is always turned.
        ct::orbox_t a = random_box(i % 2 == 0), b = random_box(false);
        // Both boxes are already drawn at this point, so skipping a pair does not change the ones
        // that follow.
        if (!clear_case(a, b, 1e-3)) continue;
        bool expected = boxes_overlap_reference(a, b);
        (expected ? hits : misses)++;
        EXPECT_EQ(qel::ct_test_orbox_orbox(a, b), expected) << i;
        if (i % 2 == 0) {
            // Leaving out the rotation is right only because it is the identity in even rounds.
            // The centre is copied whole, along with the bounding radius in its w.
            ct::aabox_t box{a.center, a.extent};
            EXPECT_EQ(qel::ct_test_aabox_orbox(box, b), expected) << i;
        }
    }
    // Both answers were exercised well.
    EXPECT_GT(hits, 50);
    // Without these two counts the test would also pass if clear_case rejected every pair or if
    // all pairs gave the same answer.
    EXPECT_GT(misses, 50);
}

TEST(CtPrimitiveOverlap, BoxPairEdges)
{
    // Face to face exactly: the separation must be strict.
    const ct::aabox_t a = aabox(P(0, 0, 0), P(1, 0.5f, 0.5f));
    // The first box ends at x = 1 and the second begins at 2 - 1 = 1. The next check moves it by
    // 0.001, and that gap is enough to separate them.
    EXPECT_TRUE(qel::ct_test_aabox_orbox(a, orbox(P(2, 0, 0), P(1, 0.5f, 0.5f), kIdentity)));
    EXPECT_FALSE(qel::ct_test_aabox_orbox(a, orbox(P(2.001f, 0, 0), P(1, 0.5f, 0.5f), kIdentity)));
    // A diamond's tip reaching the face x = 1 at 1 + sqrt(2).
    const ct::aabox_t cube = aabox(P(0, 0, 0), P(1, 1, 1));
    // Turned by 45 degrees, the unit cube reaches sqrt(2), about 1.414, along x. From 2.4 its tip
    // comes to 0.986, inside the face x = 1; from 2.43 it stops at 1.016.
    const float4 turned = quat(P(0, 0, 1), M_PI / 4);
    EXPECT_TRUE(qel::ct_test_aabox_orbox(cube, orbox(P(2.4f, 0, 0), P(1, 1, 1), turned)));
    EXPECT_FALSE(qel::ct_test_aabox_orbox(cube, orbox(P(2.43f, 0, 0), P(1, 1, 1), turned)));
    // Identical boxes: the inscribed spheres answer.
    const ct::orbox_t o = orbox(P(1, 2, 3), P(1, 2, 3), quat(P(1, 1, 0), 0.3));
    EXPECT_TRUE(qel::ct_test_orbox_orbox(o, o));
    // The bounding radii in w reject first: spheres too small to meet.
    ct::orbox_t tiny = orbox(P(1.5f, 0, 0), P(1, 1, 1), kIdentity);
    // The boxes themselves overlap from x = 0.5 to 1, but the radii add up to 0.2 with the centres
    // 1.5 apart. A radius in w smaller than the box therefore loses hits, so code that changes an
    // extent must keep w in step with it.
    tiny.center.w = 0.1f;
    ct::aabox_t tiny_cube = cube;
    tiny_cube.center.w = 0.1f;
    EXPECT_FALSE(qel::ct_test_aabox_orbox(tiny_cube, tiny));
}

TEST(CtPrimitiveOverlap, BoxAgainstPolygon)
{
    // Contact counts here too: the box resting on the square has its lower face at z = 1 - 1 = 0.
    // A square at 0.5001 over a box that ends at 0.5 is already apart.
    struct Case {
        const char* name;
        ct::aabox_t box;
        ct::quadrangle_t q;
        bool hit;
    } quads[] = {
        {"quadrangle inside the box", aabox(P(0, 0, 0), P(2, 2, 2)), floor_square(0.5f), true},
        {"large quadrangle through a small box", aabox(P(0, 0, 0), P(0.5f, 0.5f, 0.5f)), floor_square(5), true},
        {"parallel just outside", aabox(P(0, 0, 0), P(0.5f, 0.5f, 0.5f)), floor_square(5, 0.5001f), false},
        {"resting on it", aabox(P(0, 0, 1), P(1, 1, 1)), floor_square(5), true},
        {"beside it", aabox(P(3, 0, 0), P(0.5f, 0.5f, 0.5f)), floor_square(1), false},
    };
    for (const Case& c : quads) EXPECT_EQ(qel::ct_test_aabox_quadrangle(c.box, c.q), c.hit) << c.name;

    const ct::aabox_t cube = aabox(P(0, 0, 0), P(1, 1, 1));
    // In the box's plane and bounds, but beyond its corner (1, 1).
    EXPECT_FALSE(qel::ct_test_aabox_triangle(cube, tri(P(0.5f, 3, 0), P(3, 0.5f, 0), P(3, 3, 0))));
    // The nearest side now runs along x + y = 1.9, just inside the corner (1, 1) with its sum of
    // 2. In the miss above it ran along 3.5.
    EXPECT_TRUE(qel::ct_test_aabox_triangle(cube, tri(P(0.5f, 1.4f, 0), P(1.4f, 0.5f, 0), P(3, 3, 0))));
    // A corner poking into the box, the rest outside.
    EXPECT_TRUE(qel::ct_test_aabox_triangle(cube, tri(P(0.5f, 0.5f, 0.5f), P(5, 0.5f, 3), P(5, 3, 0.5f))));

    // The oriented box moves the polygon into its frame: a diamond reaching x = sqrt(2).
    const ct::orbox_t diamond = orbox(P(0, 0, 0), P(1, 1, 1), quat(P(0, 0, 1), M_PI / 4));
    // A wall square to x, so that its distance from the centre is simply x.
    auto wall = [](float x) { return quad(P(x, -1, -1), P(x, 1, -1), P(x, 1, 1), P(x, -1, 1)); };
    // The wall at 1.3 cuts the tip of the diamond, which ends near 1.414. A box that ignored its
    // turn would end at 1 and miss the wall.
    EXPECT_TRUE(qel::ct_test_orbox_quadrangle(diamond, wall(1.3f)));
    EXPECT_FALSE(qel::ct_test_orbox_quadrangle(diamond, wall(1.5f)));
    EXPECT_TRUE(qel::ct_test_orbox_triangle(diamond, tri(P(1.3f, -1, -1), P(1.3f, 1, -1), P(1.3f, 0, 1))));
    EXPECT_FALSE(qel::ct_test_orbox_triangle(diamond, tri(P(1.5f, -1, -1), P(1.5f, 1, -1), P(1.5f, 0, 1))));
}

TEST(CtPrimitiveOverlap, SphereAndCapsuleAgainstPolygon)
{
    const ct::quadrangle_t q = unit_square();
    const ct::triangle_t t = tri(P(0, 0, 0), P(1, 0, 0), P(0, 1, 0));
    // A distance equal to the radius is a hit, as in the first case. The two edge cases lie
    // sqrt(0.25 + 0.25), about 0.707, from the side y = 0, between the radii 0.7 and 0.75. The
    // last sphere is 0.1 above the square but about 0.57 from the triangle's slanted side.
    struct SphereCase {
        const char* name;
        ct::sphere_t s;
        bool quad_hit, tri_hit;
    } spheres[] = {
        {"touching the plane inside", sphere(P(0.25f, 0.25f, 1), 1), true, true},
        {"within the radius of an edge", sphere(P(0.5f, -0.5f, 0.5f), 0.75f), true, true},
        {"beyond the radius of an edge", sphere(P(0.5f, -0.5f, 0.5f), 0.7f), false, false},
        {"over the quadrangle beside the triangle", sphere(P(0.9f, 0.9f, 0.1f), 0.2f), true, false},
    };
    for (const SphereCase& c : spheres) {
        EXPECT_EQ(qel::ct_test_sphere_quadrangle(c.s, q), c.quad_hit) << c.name;
        EXPECT_EQ(qel::ct_test_sphere_triangle(c.s, t), c.tri_hit) << c.name;
    }
    // The edges variant looks only at the sides: a capsule through the middle of the face is 0.5
    // from all four and does not count. The axis beside the edge is sqrt(0.04 + 0.01), about
    // 0.224, away from it, between the radii 0.2 and 0.3.
    struct CapsuleCase {
        const char* name;
        ct::capsule_t c;
        bool quad_hit, quad_edges_hit;
    } capsules[] = {
        {"through the face", capsule(P(0.5f, 0.5f, 2), P(0.5f, 0.5f, -2), 0.1f), true, false},
        {"ends above the face", capsule(P(0.5f, 0.5f, 2), P(0.5f, 0.5f, 0.5f), 0.1f), false, false},
        {"ends within the radius", capsule(P(0.5f, 0.5f, 2), P(0.5f, 0.5f, 0.05f), 0.1f), true, false},
        {"parallel beside an edge, within", capsule(P(-0.2f, -2, 0.1f), P(-0.2f, 3, 0.1f), 0.3f), true, true},
        {"parallel beside an edge, beyond", capsule(P(-0.2f, -2, 0.1f), P(-0.2f, 3, 0.1f), 0.2f), false, false},
        {"parallel above, too high", capsule(P(-2, 0.5f, 0.6f), P(2, 0.5f, 0.6f), 0.5f), false, false},
    };
    for (const CapsuleCase& c : capsules) {
        EXPECT_EQ(qel::ct_test_capsule_quadrangle(c.c, q), c.quad_hit) << c.name;
        EXPECT_EQ(qel::ct_test_capsule_quadrangle_edges(c.c, q), c.quad_edges_hit) << c.name;
    }
    EXPECT_TRUE(qel::ct_test_capsule_triangle(capsule(P(0.2f, 0.2f, 2), P(0.2f, 0.2f, -2), 0.1f), t));
    EXPECT_FALSE(qel::ct_test_capsule_triangle(capsule(P(0.8f, 0.8f, 2), P(0.8f, 0.8f, -2), 0.1f), t));
    // The axis passes the slanted side at (0.5, 0.5) with a distance of 0.6 / sqrt(2), about
    // 0.424. That is beyond the radius 0.1 used above and within 0.45.
    EXPECT_TRUE(qel::ct_test_capsule_triangle_edges(capsule(P(0.8f, 0.8f, 2), P(0.8f, 0.8f, -2), 0.45f), t));
}

TEST(CtPrimitiveOverlap, PlaneAgainstPolygon)
{
    const ct::plane_t floor = plane(P(0, 0, 1), 0);
    // Coplanar: true wherever the polygon lies in the plane.
    EXPECT_TRUE(qel::ct_test_plane_quadrangle(floor, floor_square(1)));
    // Only the plane of the unit square is passed on, so a coplanar quadrangle 50 units away from
    // the square is still a hit.
    EXPECT_TRUE(qel::ct_test_plane_quadrangle(ct::plane_of(unit_square()), quad(P(50, 50, 0), P(51, 50, 0),
                                                                                  P(51, 51, 0), P(50, 51, 0))));
    // The tolerance for lying in the plane is smaller than 1e-4.
    EXPECT_FALSE(qel::ct_test_plane_quadrangle(floor, floor_square(1, 1e-4f)));
    // This quadrangle spans z from -1 to 1, so the plane z = 0 has corners on both sides and z =
    // 1.5 has all of them below.
    const ct::quadrangle_t upright = quad(P(0, 0, -1), P(1, 0, -1), P(1, 0, 1), P(0, 0, 1));
    EXPECT_TRUE(qel::ct_test_plane_quadrangle(floor, upright));
    EXPECT_FALSE(qel::ct_test_plane_quadrangle(plane(P(0, 0, 1), 1.5f), upright));
    EXPECT_TRUE(qel::ct_test_plane_quadrangle(plane(P(0, 0, 1), 1), upright));  // touching its top edge
    EXPECT_TRUE(qel::ct_test_plane_triangle(floor, tri(P(0, 0, -1), P(1, 0, 1), P(0, 0, 1))));
    // The lowest corner is at z = 0.5, so all three are on the same side of the plane.
    EXPECT_FALSE(qel::ct_test_plane_triangle(floor, tri(P(0, 0, 0.5f), P(1, 0, 1), P(0, 0, 1))));
}

TEST(CtPrimitiveOverlap, PolygonPairs)
{
    const ct::quadrangle_t a = unit_square();
    const ct::triangle_t ta = tri(P(0, 0, 0), P(1, 0, 0), P(0, 1, 0));
    // A wall at y = 0.5 over the middle of the square. Its plane always cuts the square's plane
    // inside the square, so the z range alone decides.
    auto upright = [](float z0, float z1) {
        return quad(P(0.25f, 0.5f, z0), P(0.75f, 0.5f, z0), P(0.75f, 0.5f, z1), P(0.25f, 0.5f, z1));
    };
    struct Case {
        const char* name;
        ct::quadrangle_t b;
        bool hit;
    } cases[] = {
        {"the same", a, true},
        {"coplanar, overlapping", quad(P(0.5f, 0.5f, 0), P(2, 0.5f, 0), P(2, 2, 0), P(0.5f, 2, 0)), true},
        {"coplanar, apart", quad(P(1.1f, 0, 0), P(2, 0, 0), P(2, 1, 0), P(1.1f, 1, 0)), false},
        {"parallel 1e-4 above", floor_square(0.5f, 1e-4f), false},
        {"piercing", upright(-0.5f, 0.5f), true},
        {"above", upright(0.1f, 0.6f), false},
        // Its bounds overlap, its plane meets the square's plane at x = 1.2.
        {"slanted past an edge", quad(P(0.7f, 0, 0.5f), P(1.7f, 0, -0.5f), P(1.7f, 1, -0.5f), P(0.7f, 1, 0.5f)), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(qel::ct_test_quadrangle_quadrangle(a, c.b), c.hit) << c.name;
        // The order of the two polygons must not change the answer, whichever of them has the
        // edges that pierce the other.
        EXPECT_EQ(qel::ct_test_quadrangle_quadrangle(c.b, a), c.hit) << c.name;
    }
    // The edges of the triangle pierce the quadrangle, or the other way round.
    const ct::triangle_t spike = tri(P(0.5f, 0.25f, -1), P(0.5f, 0.75f, -1), P(0.5f, 0.5f, 1));
    // The slanted sides of the spike cross z = 0 at y = 0.375 and 0.625, both inside the square.
    EXPECT_TRUE(qel::ct_test_triangle_quadrangle(spike, a));
    // The sides of this one cross z = 0 at x of about -2.57 and 2.57, outside the square. The hit
    // is found only from the square's own sides, which pass through the triangle at (0, 0.5, 0)
    // and (1, 0.5, 0).
    const ct::triangle_t wide = tri(P(-3, 0.5f, -0.5f), P(3, 0.5f, -0.5f), P(0, 0.5f, 3));
    EXPECT_TRUE(qel::ct_test_triangle_quadrangle(wide, a));
    // With its base raised to z = 0.1 the same triangle lies wholly above the square.
    EXPECT_FALSE(qel::ct_test_triangle_quadrangle(tri(P(-3, 0.5f, 0.1f), P(3, 0.5f, 0.1f), P(0, 0.5f, 3)), a));
    EXPECT_TRUE(qel::ct_test_triangle_quadrangle(ta, a));  // coplanar
    EXPECT_TRUE(qel::ct_test_triangle_triangle(ta, tri(P(0.2f, 0.2f, -1), P(0.3f, 0.2f, -1), P(0.2f, 0.2f, 1))));
    // The triangle crosses z = 0 around (0.8, 0.8), which is within the bounds of ta but beyond
    // its side x + y = 1.
    EXPECT_FALSE(qel::ct_test_triangle_triangle(ta, tri(P(0.8f, 0.8f, -1), P(0.9f, 0.8f, -1), P(0.8f, 0.8f, 1))));
    // A coplanar pair must get the same answer through the general function as through the
    // coplanar one. The smallest x + y here is 1.6, so the shapes stay apart while their bounds
    // overlap.
    EXPECT_FALSE(qel::ct_test_triangle_triangle(ta, tri(P(1, 1, 0), P(0.6f, 1, 0), P(1, 0.6f, 0))));
}

}  // namespace

#endif  // KOVRA_OPTIMIZED
