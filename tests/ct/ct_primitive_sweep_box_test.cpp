// Collision primitives: a moving axis-aligned box against boxes, planes and polygons.
#include "ct/qel_ct_primitive.h"

#if KOVRA_OPTIMIZED

#include <gtest/gtest.h>

#include <cmath>

#include "tests/ct/ct_geometry.h"
#include "tests/sdk/sdk_log_capture.h"

namespace {

using namespace ct_test;
namespace ct = qel::ct;

const float4 kUnit = {1, 1, 1, 0};
const float4 kNone = {0, 0, 0, 0};
const float4 kSentinel = {-7, -7, -7, -7};

TEST(CtPrimitiveSweepBox, BoxAgainstBox)
{
    struct Case {
        const char* name;
        ct::moving_aabox_t a, b;
        int code;
        float time;
        float4 pos_a, pos_b;
    } cases[] = {
        {"overlapping", moving_box(P(0.5f, 0, 0), kUnit, P(3, 0, 0)), moving_box(P(1, 0.5f, 0), kUnit, kNone), 2, 0,
         P(0.5f, 0, 0), P(1, 0.5f, 0)},
        {"sharing a face", moving_box(P(0, 0, 0), kUnit, kNone), moving_box(P(2, 0, 0), kUnit, kNone), 2, 0,
         P(0, 0, 0), P(2, 0, 0)},
        // Only x closes; y and z keep their default entry 0 and exit 1.
        {"meeting half way", moving_box(P(-3, 0, 0), kUnit, P(8, 0, 0)), moving_box(P(3, 0.5f, 0), kUnit, kNone), 1,
         0.5f, P(1, 0, 0), P(3, 0.5f, 0)},
        {"both moving", moving_box(P(-3, 0, 0), kUnit, P(4, 0, 0)), moving_box(P(3, 0, 0), kUnit, P(-4, 0, 0)), 1,
         0.5f, P(-1, 0, 0), P(1, 0, 0)},
        {"after the step", moving_box(P(-3, 0, 0), kUnit, P(2, 0, 0)), moving_box(P(3, 0, 0), kUnit, kNone), 0, 0,
         {}, {}},
        {"moving apart", moving_box(P(-3, 0, 0), kUnit, P(-1, 0, 0)), moving_box(P(3, 0, 0), kUnit, kNone), 0, 0,
         {}, {}},
        {"passing by", moving_box(P(-3, 3, 0), kUnit, P(8, 0, 0)), moving_box(P(0, 0, 0), kUnit, kNone), 0, 0, {},
         {}},
        // Closing on x, but leaving the other box's y slab before reaching it.
        {"crossing past", moving_box(P(-3, 0, 0), kUnit, P(8, 8, 0)), moving_box(P(3, 0, 0), kUnit, kNone), 0, 0,
         {}, {}},
    };
    for (const Case& c : cases) {
        float4 pa{}, pb{}, t{};
        ASSERT_EQ(qel::ct_sweep_aabox_aabox(&pa, &pb, &t, c.a, c.b), c.code) << c.name;
        if (c.code == 0) continue;
        EXPECT_EQ(t.x, c.time) << c.name;
        EXPECT_EQ(t.w, c.time) << c.name;
        EXPECT_TRUE(near3(pa, c.pos_a, 1e-6f)) << c.name;
        EXPECT_TRUE(near3(pb, c.pos_b, 1e-6f)) << c.name;
    }
}

TEST(CtPrimitiveSweepBox, BoxAgainstPlane)
{
    const ct::plane_t floor = plane(P(0, 0, 1), 0);
    // Rising with y: the corner (-1, -1) side of the box's bottom meets it first.
    const ct::plane_t slope = plane(P(0, 0.6f, 0.8f), 0);
    struct Case {
        const char* name;
        ct::moving_aabox_t box;
        const ct::plane_t* pl;
        int code;
        float time;
        float4 pos, contact;
    } cases[] = {
        {"resting", moving_box(P(0, 0, 1), kUnit, P(0, 0, -1)), &floor, 2, 0, P(0, 0, 1), P(0, 0, 0)},
        {"falling", moving_box(P(2, 3, 3), kUnit, P(0, 0, -4)), &floor, 1, 0.5f, P(2, 3, 1), P(2, 3, 0)},
        {"falling onto a slope", moving_box(P(0, 0, 5), kUnit, P(0, 0, -10)), &slope, 1, 0.325f, P(0, 0, 1.75f),
         P(0, -1, 0.75f)},
        {"rising from below", moving_box(P(0, 0, -3), kUnit, P(0, 0, 4)), &floor, 1, 0.5f, P(0, 0, -1),
         P(0, 0, 0)},
        {"sliding along", moving_box(P(0, 0, 3), kUnit, P(5, 0, 0)), &floor, 0, 0, {}, {}},
        {"moving away", moving_box(P(0, 0, 3), kUnit, P(0, 0, 1)), &floor, 0, 0, {}, {}},
        {"stopping short", moving_box(P(0, 0, 5), kUnit, P(0, 0, -2)), &floor, 0, 0, {}, {}},
    };
    for (const Case& c : cases) {
        float4 pos{}, contact{}, t{};
        ASSERT_EQ(qel::ct_sweep_aabox_plane(&pos, &contact, &t, c.box, *c.pl), c.code) << c.name;
        if (c.code == 0) continue;
        EXPECT_NEAR(t.x, c.time, 1e-6f) << c.name;
        EXPECT_TRUE(near3(pos, c.pos, 1e-6f)) << c.name;
        EXPECT_TRUE(near3(contact, c.contact, 1e-6f)) << c.name;
    }
}

// A square of half size s in the plane through the origin with unit normal n.
ct::quadrangle_t tilted_square(float4 n, float s)
{
    // Two unit vectors in the plane, in double precision.
    double ax = 0, ay = -n.z, az = n.y;  // n x (1, 0, 0), n has no zero y or z here
    double la = std::sqrt(ay * ay + az * az);
    ay /= la;
    az /= la;
    double bx = n.y * az - n.z * ay, by = n.z * ax - n.x * az, bz = n.x * ay - n.y * ax;
    auto corner = [&](double u, double v) {
        return P(float(s * (u * ax + v * bx)), float(s * (u * ay + v * by)), float(s * (u * az + v * bz)));
    };
    return quad(corner(-1, -1), corner(1, -1), corner(1, 1), corner(-1, 1));
}

TEST(CtPrimitiveSweepBox, BoxAgainstPolygon)
{
    const ct::quadrangle_t floor = floor_square(5);
    float4 center, contact, t;

    // Resting on the floor: touching at the start, the contact in the floor under the box.
    ASSERT_EQ(qel::ct_sweep_aabox_quadrangle(&center, &contact, &t, moving_box(P(1, 2, 1), kUnit, P(0, 0, -1)),
                                             floor),
              2);
    EXPECT_EQ(t.x, 0.0f);
    EXPECT_TRUE(near3(center, P(1, 2, 1), 0));
    EXPECT_TRUE(near3(contact, P(1, 2, 0), 1e-6f));

    // Falling flat: its bottom face lands at half the step; the contact is the middle of the
    // part of the floor under it.
    ASSERT_EQ(qel::ct_sweep_aabox_quadrangle(&center, &contact, &t, moving_box(P(1, 0.5f, 3), kUnit, P(0, 0, -4)),
                                             floor),
              1);
    EXPECT_EQ(t.x, 0.5f);
    EXPECT_TRUE(near3(center, P(1, 0.5f, 1), 1e-6f));
    EXPECT_TRUE(near3(contact, P(1, 0.5f, 0), 1e-6f));
    // Hanging over the floor's edge, the contact is the middle of the part under the box.
    ASSERT_EQ(qel::ct_sweep_aabox_quadrangle(&center, &contact, &t, moving_box(P(4.5f, 0, 3), kUnit, P(0, 0, -4)),
                                             floor),
              1);
    EXPECT_TRUE(near3(contact, P(4.25f, 0, 0), 1e-6f));

    // A tilted plane: the lowest corner lands first, inside the polygon.
    const float4 n = polygon_normal(P(0, 0, 0), P(1, 0, -0.2f), P(1, 1, -0.5f));
    const ct::quadrangle_t tilted = tilted_square(n, 6);
    ASSERT_GT(n.x, 0.1f);
    ASSERT_GT(n.y, 0.1f);
    const float sum = n.x + n.y + n.z;
    const float expect_t = (5 - sum / n.z) / 10;
    ASSERT_EQ(qel::ct_sweep_aabox_quadrangle(&center, &contact, &t, moving_box(P(0, 0, 5), kUnit, P(0, 0, -10)),
                                             tilted),
              1);
    EXPECT_NEAR(t.x, expect_t, 1e-6f);
    EXPECT_TRUE(near3(center, P(0, 0, 5 - 10 * expect_t), 1e-5f));
    EXPECT_TRUE(near3(contact, P(-1, -1, 4 - 10 * expect_t), 1e-5f));

    // Tilted about x only: the bottom edge along x lands first; its middle is the contact.
    const ct::quadrangle_t slope = quad(P(-5, -5, 3.75f), P(5, -5, 3.75f), P(5, 5, -3.75f), P(-5, 5, -3.75f));
    ASSERT_EQ(qel::ct_sweep_aabox_quadrangle(&center, &contact, &t, moving_box(P(0, 0, 5), kUnit, P(0, 0, -10)),
                                             slope),
              1);
    EXPECT_NEAR(t.x, 0.325f, 1e-6f);
    EXPECT_TRUE(near3(contact, P(0, -1, 0.75f), 1e-5f));

    // Sliding above the floor, missing it, or standing still.
    EXPECT_EQ(qel::ct_sweep_aabox_quadrangle(&center, &contact, &t, moving_box(P(0, 0, 3), kUnit, P(5, 0, 0)), floor),
              0);
    EXPECT_EQ(qel::ct_sweep_aabox_quadrangle(&center, &contact, &t, moving_box(P(9, 0, 3), kUnit, P(0, 9, -4)),
                                             floor),
              0);
    EXPECT_EQ(qel::ct_sweep_aabox_quadrangle(&center, &contact, &t, moving_box(P(0, 0, 0.5f), kUnit, kNone), floor),
              2);
    EXPECT_EQ(qel::ct_sweep_aabox_quadrangle(&center, &contact, &t, moving_box(P(0, 0, 3), kUnit, kNone), floor), 0);

    // Triangles take the same steps.
    const ct::triangle_t ground = tri(P(-5, -5, 0), P(5, -5, 0), P(0, 5, 0));
    ASSERT_EQ(qel::ct_sweep_aabox_triangle(&center, &contact, &t, moving_box(P(0, 0, 3), kUnit, P(0, 0, -4)),
                                           ground),
              1);
    EXPECT_EQ(t.x, 0.5f);
    EXPECT_TRUE(near3(contact, P(0, 0, 0), 1e-6f));
}

TEST(CtPrimitiveSweepBox, FeatureSearch)
{
    float4 center, contact, t;
    // An upright triangle pointing at the box: only its corner (3, 0, 0) meets the leading face.
    const ct::triangle_t point = tri(P(3, 0, 0), P(8, 0, 2), P(8, 0, -2));
    const ct::moving_aabox_t box = moving_box(P(0, 0, 0), kUnit, P(4, 0, 0));
    ASSERT_EQ(qel::ct_sweep_aabox_triangle(&center, &contact, &t, box, point), 1);
    EXPECT_EQ(t.x, 0.5f);
    EXPECT_TRUE(near3(center, P(2, 0, 0), 0));
    EXPECT_TRUE(near3(contact, P(3, 0, 0), 0));
    ASSERT_EQ(qel::ct_sweep_aabox_triangle_features(&center, &contact, &t, box, point), 1);
    EXPECT_TRUE(near3(contact, P(3, 0, 0), 0));

    // A flat triangle whose edge x = 3 spans the box's path: the box's vertical leading edges
    // meet that edge at half the step; the first one in the list (y = -1) is kept.
    const ct::triangle_t blade = tri(P(3, -5, 0.5f), P(3, 5, 0.5f), P(10, 0, 0.5f));
    ASSERT_EQ(qel::ct_sweep_aabox_triangle(&center, &contact, &t, box, blade), 1);
    EXPECT_NEAR(t.x, 0.5f, 1e-6f);
    EXPECT_TRUE(near3(center, P(2, 0, 0), 1e-6f));
    EXPECT_TRUE(near3(contact, P(3, -1, 0.5f), 1e-6f));
    const ct::quadrangle_t plate = quad(P(3, -5, 0.5f), P(3, 5, 0.5f), P(10, 5, 0.5f), P(10, -5, 0.5f));
    ASSERT_EQ(qel::ct_sweep_aabox_quadrangle_features(&center, &contact, &t, box, plate), 1);
    EXPECT_TRUE(near3(contact, P(3, -1, 0.5f), 1e-6f));

    // Without a displacement there is no leading face: 0, the outputs left as they were.
    center = contact = t = kSentinel;
    EXPECT_EQ(qel::ct_sweep_aabox_quadrangle_features(&center, &contact, &t, moving_box(P(0, 0, 0), kUnit, kNone),
                                                      plate),
              0);
    EXPECT_TRUE(near3(center, kSentinel, 0));
    EXPECT_TRUE(near3(contact, kSentinel, 0));
    EXPECT_EQ(t.x, kSentinel.x);
}

// A polygon edge of zero length (a repeated corner) or along the normal has no side plane and
// yields no candidate: a quadrangle that repeats a corner of the triangle finds what the
// triangle finds, and every sweep over such polygons runs with no check fired and no undefined
// value.
TEST(CtPrimitiveSweepBox, EdgesWithoutASidePlaneYieldNoCandidate)
{
    sdk_test::LogCapture log;
    const float4 a = P(3, -5, 0.5f), b = P(3, 5, 0.5f), c = P(10, 0, 0.5f);
    const ct::triangle_t blade = tri(a, b, c);
    auto with_normal = [&](float4 v0, float4 v1, float4 v2, float4 v3) {
        ct::quadrangle_t q{blade.normal, {v0, v1, v2, v3}};
        q.v[0].w = blade.v[0].w;
        return q;
    };
    const ct::quadrangle_t repeats[] = {with_normal(a, b, c, c), with_normal(a, a, b, c), with_normal(a, b, b, c)};
    const ct::quadrangle_t along = with_normal(a, b, c, P(10, 0, 1.5f));
    const ct::moving_aabox_t boxes[] = {
        moving_box(P(0, 0, 0), kUnit, P(4, 0, 0)),        // its leading edges meet the edge x = 3
        moving_box(P(6, 0, 3), kUnit, P(0, 0, -4)),       // falling onto the face
        moving_box(P(0, -8, 2), kUnit, P(12, 10, -3)),    // across, into a corner
        moving_box(P(9.5f, 0, 0.5f), kUnit, P(1, 0, 0)),  // touching at the start
    };
    auto finite = [](float4 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); };
    for (size_t k = 0; k < std::size(boxes); ++k) {
        SCOPED_TRACE(k);
        float4 tc = kSentinel, tk = kSentinel, tt = kSentinel;
        const int by_triangle = qel::ct_sweep_aabox_triangle_features(&tc, &tk, &tt, boxes[k], blade);
        for (const ct::quadrangle_t& q : repeats) {
            float4 qc = kSentinel, qk = kSentinel, qt = kSentinel;
            EXPECT_EQ(qel::ct_sweep_aabox_quadrangle_features(&qc, &qk, &qt, boxes[k], q), by_triangle);
            EXPECT_TRUE(near3(qc, tc, 0) && near3(qk, tk, 0) && qt.x == tt.x);
        }
        for (const ct::quadrangle_t& q : {repeats[0], repeats[1], repeats[2], along}) {
            float4 center, contact, t;
            if (qel::ct_sweep_aabox_quadrangle(&center, &contact, &t, boxes[k], q) != 0) {
                EXPECT_TRUE(finite(center) && finite(contact) && std::isfinite(t.x));
            }
            if (qel::ct_sweep_aabox_quadrangle_features(&center, &contact, &t, boxes[k], along) != 0) {
                EXPECT_TRUE(finite(center) && finite(contact) && std::isfinite(t.x));
            }
        }
    }
    // The first box finds the triangle's edge (the triangle's own case in FeatureSearch).
    float4 center, contact, t;
    ASSERT_EQ(qel::ct_sweep_aabox_quadrangle_features(&center, &contact, &t, boxes[0], repeats[0]), 1);
    EXPECT_TRUE(near3(contact, P(3, -1, 0.5f), 1e-6f));
    EXPECT_EQ(log.text(), "");
}

// The first contact of the box with the oriented box: touching at the reported position and
// apart a little earlier on the way.
void expect_first_contact(const ct::moving_aabox_t& box, const ct::orbox_t& o, float4 pos, float time)
{
    const float4 d = box.displacement;
    EXPECT_TRUE(near3(pos, P(box.center.x + time * d.x, box.center.y + time * d.y, box.center.z + time * d.z), 1e-5f));
    auto at = [&](float f) { return aabox(P(pos.x + f * d.x, pos.y + f * d.y, pos.z + f * d.z), box.extent); };
    EXPECT_TRUE(qel::ct_test_aabox_orbox(at(1e-3f), o));
    EXPECT_FALSE(qel::ct_test_aabox_orbox(at(-1e-3f), o));
}

TEST(CtPrimitiveSweepBox, BoxAgainstOrientedBox)
{
    float4 pos, contact, t;
    // Falling flat onto the top face of an unturned box: the contact is the middle of the
    // part of that face under the box's bottom.
    const ct::orbox_t table = orbox(P(0, 0, 0), P(2, 2, 1), kIdentity);
    const ct::moving_aabox_t falling = moving_box(P(0.5f, 0, 5), kUnit, P(0, 0, -6));
    ASSERT_EQ(qel::ct_sweep_aabox_orbox(&pos, &contact, &t, falling, table), 1);
    EXPECT_EQ(t.x, 0.5f);
    EXPECT_TRUE(near3(pos, P(0.5f, 0, 2), 1e-6f));
    EXPECT_TRUE(near3(contact, P(0.5f, 0, 1), 1e-6f));

    // Overlapping at the start: the oriented box's point nearest the box centre.
    ASSERT_EQ(qel::ct_sweep_aabox_orbox(&pos, &contact, &t, moving_box(P(0, 0.5f, 1.5f), kUnit, kNone), table), 2);
    EXPECT_EQ(t.x, 0.0f);
    EXPECT_TRUE(near3(contact, P(0, 0.5f, 1), 1e-6f));

    // Missing it, beside or short of it.
    EXPECT_EQ(qel::ct_sweep_aabox_orbox(&pos, &contact, &t, moving_box(P(5, 0, 5), kUnit, P(0, 0, -10)), table), 0);
    EXPECT_EQ(qel::ct_sweep_aabox_orbox(&pos, &contact, &t, moving_box(P(0, 0, 5), kUnit, P(0, 0, -2)), table), 0);

    // A turned box, met by the moving box's corner, edge or face first, and by the oriented box's
    // own corner or edge first.
    const ct::orbox_t turned = orbox(P(0.3f, -0.2f, 0.1f), P(1.5f, 1, 0.7f), quat(P(1, 2, 3), 0.7));
    const ct::orbox_t diamond = orbox(P(0, 0, 0), P(1, 1, 1), quat(P(0, 0, 1), M_PI / 4));
    struct Case {
        const char* name;
        ct::moving_aabox_t box;
        const ct::orbox_t* o;
    } cases[] = {
        {"turned, from above", moving_box(P(0.2f, 0.1f, 6), kUnit, P(0, 0, -8)), &turned},
        {"turned, from the side", moving_box(P(-6, 0.4f, 0.2f), P(0.5f, 0.8f, 0.6f), P(9, 0, 0)), &turned},
        {"turned, slanting", moving_box(P(5, 4, -3), P(0.7f, 0.5f, 0.4f), P(-8, -6, 4)), &turned},
        {"diamond tip into a face", moving_box(P(-5, 0, 0), kUnit, P(6, 0, 0)), &diamond},
        {"box edge into a diamond face", moving_box(P(-5, 1.2f, 0), kUnit, P(6, 0, 0)), &diamond},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(qel::ct_sweep_aabox_orbox(&pos, &contact, &t, c.box, *c.o), 1);
        expect_first_contact(c.box, *c.o, pos, t.x);
    }
}

}  // namespace

#endif  // KOVRA_OPTIMIZED
