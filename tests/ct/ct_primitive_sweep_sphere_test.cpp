// Collision primitives: swept spheres and segments whose start may lie inside.
#include "ct/qel_ct_primitive.h"

#if KOVRA_OPTIMIZED

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "tests/ct/ct_geometry.h"

namespace {

using namespace ct_test;
namespace ct = qel::ct;

float clampf(float v, float lo, float hi) { return std::min(std::max(v, lo), hi); }

TEST(CtPrimitiveSweepSphere, Spheres)
{
    const ct::sphere_t target = sphere(P(0, 0, 0), 1);
    struct Case {
        const char* name;
        ct::capsule_t m;
        int code;
        float time;
        float4 center;
    } cases[] = {
        {"meets on the way", capsule(P(-5, 0, 0), P(5, 0, 0), 1), 1, 0.3f, P(-2, 0, 0)},
        {"overlapping at the start", capsule(P(-1.5f, 0, 0), P(5, 0, 0), 1), 2, 0, P(-1.5f, 0, 0)},
        {"passes by", capsule(P(-5, 2.5f, 0), P(5, 2.5f, 0), 1), 0, 0, {}},
        {"stops before", capsule(P(-5, 0, 0), P(-4, 0, 0), 1), 0, 0, {}},
        {"moving away", capsule(P(-3, 0, 0), P(-5, 0, 0), 1), 0, 0, {}},
        // A displacement with a squared length of at most 2^-16 is tested where it starts.
        {"still, touching", capsule(P(-1.5f, 0, 0), P(-1.499f, 0, 0), 1), 2, 0, P(-1.5f, 0, 0)},
        {"still, apart", capsule(P(-2.5f, 0, 0), P(-2.499f, 0, 0), 1), 0, 0, {}},
    };
    for (const Case& c : cases) {
        float4 center{}, time{};
        ASSERT_EQ(qel::ct_sweep_sphere_sphere(&center, &time, c.m, target), c.code) << c.name;
        if (c.code == 0) continue;
        EXPECT_TRUE(near3(center, c.center, 1e-6f)) << c.name;
        EXPECT_NEAR(time.x, c.time, 1e-6f) << c.name;
        EXPECT_EQ(time.w, time.x) << c.name;
    }
    // Both moving: A by (4, 0, 0), B by (-6, 0, 0), meeting at 0.8 of the step.
    float4 ca, cb, t;
    ASSERT_EQ(qel::ct_sweep_sphere_moving_sphere(&ca, &cb, &t, capsule(P(-5, 0, 0), P(-1, 0, 0), 1),
                                                 capsule(P(5, 0, 0), P(-1, 0, 0), 1)),
              1);
    EXPECT_NEAR(t.x, 0.8f, 1e-6f);
    EXPECT_TRUE(near3(ca, P(-1.8f, 0, 0), 1e-5f));
    EXPECT_TRUE(near3(cb, P(0.2f, 0, 0), 1e-5f));
    // Moving together: tested where they start.
    ASSERT_EQ(qel::ct_sweep_sphere_moving_sphere(&ca, &cb, &t, capsule(P(0, 0, 0), P(4, 0, 0), 1),
                                                 capsule(P(1.5f, 0, 0), P(5.5f, 0, 0), 1)),
              2);
    EXPECT_TRUE(near3(ca, P(0, 0, 0), 0));
    EXPECT_TRUE(near3(cb, P(1.5f, 0, 0), 0));
    EXPECT_EQ(t.x, 0.0f);
    EXPECT_EQ(qel::ct_sweep_sphere_moving_sphere(&ca, &cb, &t, capsule(P(0, 0, 0), P(4, 0, 0), 1),
                                                 capsule(P(2.5f, 0, 0), P(6.5f, 0, 0), 1)),
              0);
}

// Distance from p to the box of half extents e at the origin.
float distance_to_box(float4 p, float4 e)
{
    float dx = p.x - clampf(p.x, -e.x, e.x), dy = p.y - clampf(p.y, -e.y, e.y), dz = p.z - clampf(p.z, -e.z, e.z);
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

TEST(CtPrimitiveSweepSphere, Box)
{
    const ct::aabox_t box = aabox(P(0, 0, 0), P(1, 1, 1));
    struct Case {
        const char* name;
        ct::capsule_t m;
        int code;
        float4 center, contact;
    } cases[] = {
        {"touching a face at the start", capsule(P(2, 0, 0), P(5, 0, 0), 1), 2, P(2, 0, 0), P(1, 0, 0)},
        {"onto a face", capsule(P(-5, 0.5f, 0), P(5, 0.5f, 0), 0.5f), 1, P(-1.5f, 0.5f, 0), P(-1, 0.5f, 0)},
        {"onto an edge", capsule(P(3, 3, 0), P(-3, -3, 0), 0.5f), 1,
         P(1 + 0.5f * std::sqrt(0.5f), 1 + 0.5f * std::sqrt(0.5f), 0), P(1, 1, 0)},
        {"stops short", capsule(P(-5, 0.5f, 0), P(-2, 0.5f, 0), 0.5f), 0, {}, {}},
        {"passes by", capsule(P(-5, 2, 0), P(5, 2, 0), 0.5f), 0, {}, {}},
    };
    for (const Case& c : cases) {
        float4 center{}, contact{};
        ASSERT_EQ(qel::ct_sweep_sphere_aabox(&center, &contact, c.m, box), c.code) << c.name;
        if (c.code == 0) continue;
        EXPECT_TRUE(near3(center, c.center, 2e-6f)) << c.name;
        EXPECT_TRUE(near3(contact, c.contact, 2e-6f)) << c.name;
    }

    // Past a corner: the path enters the grown box beside the corner (1, 1, 1); a sphere that
    // misses the rounded corner does not hit.
    auto past_corner = [](float d, float r) {
        float o = 1 + d / std::sqrt(3.0f), s = 4 / std::sqrt(2.0f);
        return capsule(P(o - s, o + s, o), P(o + s, o - s, o), r);
    };
    float4 center, contact;
    EXPECT_EQ(qel::ct_sweep_sphere_aabox(&center, &contact, past_corner(0.6f, 0.5f), box), 0);
    ASSERT_EQ(qel::ct_sweep_sphere_aabox(&center, &contact, past_corner(0.4f, 0.5f), box), 1);
    EXPECT_NEAR(distance_to_box(center, P(1, 1, 1)), 0.5f, 1e-5f);

    // Into a corner region where several of the corner's edges are in reach: the first
    // contact along the path, the sphere touching the box and the contact on its surface.
    const ct::capsule_t into_corner[] = {capsule(P(3, 2.5f, 2), P(-1, -1, -1), 0.5f),
                                         capsule(P(2.2f, 3, 2.6f), P(0, -1, 0), 0.4f),
                                         capsule(P(3, 3, 1.8f), P(-2, -1, -2), 0.5f)};
    for (const ct::capsule_t& m : into_corner) {
        const float r = m.start.w;
        ASSERT_EQ(qel::ct_sweep_sphere_aabox(&center, &contact, m, box), 1);
        EXPECT_NEAR(distance_to_box(center, P(1, 1, 1)), r, 1e-5f);
        const float4 earlier = P(center.x - m.direction.x * 1e-3f, center.y - m.direction.y * 1e-3f,
                                 center.z - m.direction.z * 1e-3f);
        EXPECT_GT(distance_to_box(earlier, P(1, 1, 1)), r);
        EXPECT_NEAR(distance_to_box(contact, P(1, 1, 1)), 0, 1e-6f);
        EXPECT_NEAR(std::sqrt(dot3(P(center.x - contact.x, center.y - contact.y, center.z - contact.z),
                                   P(center.x - contact.x, center.y - contact.y, center.z - contact.z))),
                    r, 1e-5f);
    }
}

TEST(CtPrimitiveSweepSphere, MovingAndOrientedBox)
{
    // The sphere moves by (6, 0, 0), the box by (-4, 0, 0): they touch at 0.8 of the step.
    float4 center, box_center, time;
    ASSERT_EQ(qel::ct_sweep_sphere_moving_aabox(&center, &box_center, &time, capsule(P(-5, 0, 0), P(1, 0, 0), 1),
                                                moving_box(P(5, 0, 0), P(1, 1, 1), P(-4, 0, 0))),
              1);
    EXPECT_NEAR(time.x, 0.8f, 1e-6f);
    EXPECT_TRUE(near3(box_center, P(1.8f, 0, 0), 1e-5f));
    EXPECT_TRUE(near3(center, P(-0.2f, 0, 0), 1e-5f));
    ASSERT_EQ(qel::ct_sweep_sphere_moving_aabox(&center, &box_center, &time, capsule(P(1.5f, 0, 0), P(1, 0, 0), 1),
                                                moving_box(P(0, 0, 0), P(1, 1, 1), P(3, 0, 0))),
              2);
    EXPECT_EQ(time.x, 0.0f);
    EXPECT_TRUE(near3(box_center, P(0, 0, 0), 0));
    EXPECT_EQ(qel::ct_sweep_sphere_moving_aabox(&center, &box_center, &time, capsule(P(-5, 0, 0), P(1, 0, 0), 1),
                                                moving_box(P(5, 0, 0), P(1, 1, 1), P(4, 0, 0))),
              0);

    // A diamond (a cube turned 45 degrees about z) met on its vertical edge at x = -sqrt(2).
    const ct::orbox_t diamond = orbox(P(0, 0, 0), P(1, 1, 1), quat(P(0, 0, 1), M_PI / 4));
    float4 contact;
    ASSERT_EQ(qel::ct_sweep_sphere_orbox(&center, &contact, capsule(P(-5, 0, 0), P(5, 0, 0), 0.5f), diamond), 1);
    EXPECT_TRUE(near3(contact, P(-std::sqrt(2.0f), 0, 0), 2e-6f));
    EXPECT_TRUE(near3(center, P(-std::sqrt(2.0f) - 0.5f, 0, 0), 2e-6f));
    ASSERT_EQ(qel::ct_sweep_sphere_orbox(&center, &contact, capsule(P(0, 0, 1.2f), P(5, 0, 1.2f), 0.5f), diamond),
              2);
    EXPECT_TRUE(near3(center, P(0, 0, 1.2f), 0));
    EXPECT_TRUE(near3(contact, P(0, 0, 1), 2e-6f));
    EXPECT_EQ(qel::ct_sweep_sphere_orbox(&center, &contact, capsule(P(-5, 2, 0), P(5, 2, 0), 0.5f), diamond), 0);
}

TEST(CtPrimitiveSweepSphere, CapsuleAndSegment)
{
    const ct::capsule_t pole = capsule(P(0, 0, -2), P(0, 0, 2), 0.5f);
    struct Case {
        const char* name;
        ct::capsule_t m;
        int code;
        float4 center, contact;
    } cases[] = {
        {"onto the side", capsule(P(-5, 0, 0), P(5, 0, 0), 0.5f), 1, P(-1, 0, 0), P(-0.5f, 0, 0)},
        {"onto the cap", capsule(P(0, 0, 5), P(0, 0, 0), 0.5f), 1, P(0, 0, 3), P(0, 0, 2.5f)},
        {"overlapping at the start", capsule(P(-0.8f, 0, 1), P(-5, 0, 1), 0.5f), 2, P(-0.8f, 0, 1),
         P(-0.5f, 0, 1)},
        // Starting on the axis, the contact lies against the motion.
        {"starting on the axis", capsule(P(0, 0, 1), P(3, 0, 1), 0.5f), 2, P(0, 0, 1), P(-0.5f, 0, 1)},
        {"passes by", capsule(P(-5, 2, 0), P(5, 2, 0), 0.5f), 0, {}, {}},
    };
    for (const Case& c : cases) {
        float4 center{}, contact{};
        ASSERT_EQ(qel::ct_sweep_sphere_capsule(&center, &contact, c.m, pole), c.code) << c.name;
        if (c.code == 0) continue;
        EXPECT_TRUE(near3(center, c.center, 2e-6f)) << c.name;
        EXPECT_TRUE(near3(contact, c.contact, 2e-6f)) << c.name;
    }

    const ct::segment_t bar = seg(P(0, -2, 0), P(0, 2, 0));
    float4 center, contact;
    ASSERT_EQ(qel::ct_sweep_sphere_segment(&center, &contact, capsule(P(-5, 0, 0), P(5, 0, 0), 0.5f), bar), 1);
    EXPECT_TRUE(near3(center, P(-0.5f, 0, 0), 2e-6f));
    EXPECT_TRUE(near3(contact, P(0, 0, 0), 2e-6f));
    // The segment enters the sphere where it starts: the entry point.
    ASSERT_EQ(qel::ct_sweep_sphere_segment(&center, &contact, capsule(P(0.3f, 0, 0), P(5, 0, 0), 0.5f), bar), 2);
    EXPECT_TRUE(near3(center, P(0.3f, 0, 0), 0));
    EXPECT_TRUE(near3(contact, P(0, -0.4f, 0), 2e-6f));
    EXPECT_EQ(qel::ct_sweep_sphere_segment(&center, &contact, capsule(P(-5, 3, 0), P(5, 3, 0), 0.5f), bar), 0);
}

TEST(CtPrimitiveSweepSphere, Plane)
{
    const ct::plane_t floor = plane(P(0, 0, 1), 0);
    struct Case {
        const char* name;
        ct::capsule_t m;
        int code;
        float4 center, contact;
    } cases[] = {
        {"falling", capsule(P(1, 2, 5), P(1, 2, -5), 1), 1, P(1, 2, 1), P(1, 2, 0)},
        {"rising from below", capsule(P(0, 0, -5), P(0, 0, 5), 1), 1, P(0, 0, -1), P(0, 0, 0)},
        {"resting", capsule(P(0, 0, 1), P(0, 0, 5), 1), 2, P(0, 0, 1), P(0, 0, 0)},
        {"parallel above", capsule(P(0, 0, 2), P(5, 0, 2), 1), 0, {}, {}},
        {"stops short", capsule(P(0, 0, 5), P(0, 0, 3), 1), 0, {}, {}},
        {"moving away", capsule(P(0, 0, 5), P(0, 0, 8), 1), 0, {}, {}},
    };
    for (const Case& c : cases) {
        float4 center{}, contact{};
        ASSERT_EQ(qel::ct_sweep_sphere_plane(&center, &contact, c.m, floor), c.code) << c.name;
        if (c.code == 0) continue;
        EXPECT_TRUE(near3(center, c.center, 1e-6f)) << c.name;
        EXPECT_TRUE(near3(contact, c.contact, 1e-6f)) << c.name;
    }
}

TEST(CtPrimitiveSweepSphere, Polygons)
{
    const ct::quadrangle_t q = unit_square();
    const ct::triangle_t t = tri(P(0, 0, 0), P(1, 0, 0), P(0, 1, 0));
    const float edge_z = std::sqrt(0.25f * 0.25f - 0.1f * 0.1f);
    struct Case {
        const char* name;
        ct::capsule_t m;
        int quad_code, tri_code;
        float4 center, contact;
        int quad_face_code, quad_edges_code;
    } cases[] = {
        {"onto the face", capsule(P(0.3f, 0.3f, 2), P(0.3f, 0.3f, -2), 0.25f), 1, 1, P(0.3f, 0.3f, 0.25f),
         P(0.3f, 0.3f, 0), 1, 0},
        {"onto the face from below", capsule(P(0.3f, 0.3f, -2), P(0.3f, 0.3f, 2), 0.25f), 1, 1,
         P(0.3f, 0.3f, -0.25f), P(0.3f, 0.3f, 0), 1, 0},
        {"touching the face at the start", capsule(P(0.3f, 0.3f, 0.2f), P(0.3f, 0.3f, 3), 0.25f), 2, 2,
         P(0.3f, 0.3f, 0.2f), P(0.3f, 0.3f, 0), 2, 0},
        // The face point lies outside: the edge x = 1 takes the sphere.
        {"onto an edge", capsule(P(1.1f, 0.25f, 2), P(1.1f, 0.25f, -2), 0.25f), 1, 1, P(1.1f, 0.25f, edge_z),
         P(1, 0.25f, 0), 0, 1},
        // Starting on the edge x = 0: the edges' answer, with the contact at the start.
        {"starting on an edge", capsule(P(0, 0.25f, 0), P(0, 0.25f, 3), 0.25f), 2, 2, P(0, 0.25f, 0),
         P(0, 0.25f, 0), 0, 2},
        {"moving parallel", capsule(P(0.3f, 0.3f, 1), P(2, 0.3f, 1), 0.25f), 0, 0, {}, {}, 0, 0},
        {"stops above", capsule(P(0.3f, 0.3f, 2), P(0.3f, 0.3f, 0.5f), 0.25f), 0, 0, {}, {}, 0, 0},
    };
    for (const Case& c : cases) {
        float4 center{}, contact{};
        ASSERT_EQ(qel::ct_sweep_sphere_quadrangle(&center, &contact, c.m, q), c.quad_code) << c.name;
        if (c.quad_code != 0) {
            EXPECT_TRUE(near3(center, c.center, 2e-6f)) << c.name;
            EXPECT_TRUE(near3(contact, c.contact, 2e-6f)) << c.name;
        }
        ASSERT_EQ(qel::ct_sweep_sphere_triangle(&center, &contact, c.m, t), c.tri_code) << c.name;
        if (c.tri_code != 0 && c.contact.x + c.contact.y < 1) {
            EXPECT_TRUE(near3(center, c.center, 2e-6f)) << c.name;
            EXPECT_TRUE(near3(contact, c.contact, 2e-6f)) << c.name;
        }
        EXPECT_EQ(qel::ct_sweep_sphere_quadrangle_face(&center, &contact, c.m, q), c.quad_face_code) << c.name;
        EXPECT_EQ(qel::ct_sweep_sphere_quadrangle_edges(&center, &contact, c.m, q), c.quad_edges_code) << c.name;
    }
    // Beside the triangle's long edge, over the square: the triangle's edges decide.
    float4 center, contact;
    ASSERT_EQ(qel::ct_sweep_sphere_triangle(&center, &contact, capsule(P(0.6f, 0.6f, 2), P(0.6f, 0.6f, -2), 0.25f),
                                            t),
              1);
    EXPECT_TRUE(near3(contact, P(0.5f, 0.5f, 0), 2e-6f));
    EXPECT_EQ(qel::ct_sweep_sphere_triangle_face(&center, &contact,
                                                 capsule(P(0.6f, 0.6f, 2), P(0.6f, 0.6f, -2), 0.25f), t),
              0);
    EXPECT_EQ(qel::ct_sweep_sphere_triangle_edges(&center, &contact,
                                                  capsule(P(0.6f, 0.6f, 2), P(0.6f, 0.6f, -2), 0.25f), t),
              1);

    // Past a corner of a tilted quadrangle: the sphere touches the edge v3-v0 first, while the
    // edge v0-v1, touched later, has its contact point nearer the start. The first touch is
    // the one kept: 5.3175907 along the path (the exact touch of the sphere and that edge).
    const ct::quadrangle_t tilted = quad(P(7.12186098f, 19.6442146f, -27.6562862f), P(8.15300751f, 19.1734962f, -26.7819767f),
                                         P(9.70055771f, 21.6963844f, -27.2488346f), P(8.66941071f, 22.1671028f, -28.1231441f));
    const float4 from = P(4.52648544f, 26.3188438f, -29.266037f);
    const ct::capsule_t past = capsule(from, P(15.4895325f, 14.311039f, -25.3859901f), 0.736746013f);
    const auto travelled = [&] {
        const float4 d = P(center.x - from.x, center.y - from.y, center.z - from.z);
        return std::sqrt(dot3(d, d));
    };
    ASSERT_EQ(qel::ct_sweep_sphere_quadrangle(&center, &contact, past, tilted), 1);
    EXPECT_NEAR(travelled(), 5.3175907f, 2e-5f);
    ASSERT_EQ(qel::ct_sweep_sphere_quadrangle_edges(&center, &contact, past, tilted), 1);
    EXPECT_NEAR(travelled(), 5.3175907f, 2e-5f);
}

TEST(CtPrimitiveSweepSphere, SegmentsStartingInside)
{
    const ct::sphere_t ball = sphere(P(0, 0, 0), 1);
    const ct::capsule_t pole = capsule(P(0, 0, -2), P(0, 0, 2), 0.5f);
    const ct::aabox_t box = aabox(P(0, 0, 0), P(1, 1, 1));
    const ct::orbox_t diamond = orbox(P(0, 0, 0), P(1, 1, 1), quat(P(0, 0, 1), M_PI / 4));
    struct Case {
        const char* name;
        ct::segment_t s;
        int ball, pole, box, diamond;
        float4 ball_out, pole_out, box_out, diamond_out;
    } cases[] = {
        {"starting at the centre", seg(P(0, 0, 0.1f), P(5, 0, 0.1f)), 2, 2, 2, 2, P(0, 0, 0.1f), P(0, 0, 0.1f),
         P(0, 0, 0.1f), P(0, 0, 0.1f)},
        {"entering", seg(P(-5, 0, 0), P(5, 0, 0)), 1, 1, 1, 1, P(-1, 0, 0), P(-0.5f, 0, 0), P(-1, 0, 0),
         P(-std::sqrt(2.0f), 0, 0)},
        {"stopping short", seg(P(-5, 0, 0), P(-1.6f, 0, 0)), 0, 0, 0, 0, {}, {}, {}, {}},
        {"passing by", seg(P(-5, 3, 0), P(5, 3, 0)), 0, 0, 0, 0, {}, {}, {}, {}},
    };
    for (const Case& c : cases) {
        float4 out{};
        ASSERT_EQ(qel::ct_hit_segment_sphere_inside(&out, c.s, ball), c.ball) << c.name;
        if (c.ball != 0) {
            EXPECT_TRUE(near3(out, c.ball_out, 2e-6f)) << c.name;
        }
        ASSERT_EQ(qel::ct_hit_segment_capsule_inside(&out, c.s, pole), c.pole) << c.name;
        if (c.pole != 0) {
            EXPECT_TRUE(near3(out, c.pole_out, 2e-6f)) << c.name;
        }
        ASSERT_EQ(qel::ct_hit_segment_aabox_inside(&out, c.s, box), c.box) << c.name;
        if (c.box != 0) {
            EXPECT_TRUE(near3(out, c.box_out, 2e-6f)) << c.name;
        }
        ASSERT_EQ(qel::ct_hit_segment_orbox_inside(&out, c.s, diamond), c.diamond) << c.name;
        if (c.diamond != 0) {
            EXPECT_TRUE(near3(out, c.diamond_out, 2e-6f)) << c.name;
        }
    }
}

TEST(CtPrimitiveSweepSphere, FrontFaceSegments)
{
    const ct::quadrangle_t q = unit_square();
    const ct::triangle_t t = tri(P(0, 0, 0), P(1, 0, 0), P(0, 1, 0));
    const ct::plane_t floor = ct::plane_of(q);
    const ct::segment_t down = seg(P(0.25f, 0.25f, 1), P(0.25f, 0.25f, -1));
    const ct::segment_t up = seg(P(0.25f, 0.25f, -1), P(0.25f, 0.25f, 1));
    const ct::segment_t flat = seg(P(0.25f, 0.25f, 0), P(0.5f, 0.25f, 0));
    float4 out;
    EXPECT_TRUE(qel::ct_hit_segment_plane_front(&out, down, floor));
    EXPECT_TRUE(near3(out, P(0.25f, 0.25f, 0), 1e-6f));
    EXPECT_TRUE(qel::ct_hit_segment_quadrangle_front(&out, down, q));
    EXPECT_TRUE(qel::ct_hit_segment_triangle_front(&out, down, t));
    // Running along the normal, or in the plane, never hits the front.
    EXPECT_FALSE(qel::ct_hit_segment_plane_front(&out, up, floor));
    EXPECT_FALSE(qel::ct_hit_segment_quadrangle_front(&out, up, q));
    EXPECT_FALSE(qel::ct_hit_segment_triangle_front(&out, up, t));
    EXPECT_FALSE(qel::ct_hit_segment_plane_front(&out, flat, floor));
    EXPECT_TRUE(qel::ct_hit_segment_plane_flag(&out, up, floor));
    EXPECT_TRUE(qel::ct_hit_segment_plane_flag(&out, flat, floor));
    EXPECT_FALSE(qel::ct_hit_segment_triangle_front(&out, seg(P(0.75f, 0.75f, 1), P(0.75f, 0.75f, -1)), t));
}

}  // namespace

#endif  // KOVRA_OPTIMIZED
