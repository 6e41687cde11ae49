// Collision shapes: the one-sided contact queries with and without a hit record, the overlap
// queries, the moves by a matrix and the default custom shape.
#include "ct/qel_ct_shape.h"

#if KOVRA_OPTIMIZED

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "ct/qel_ct_transform.h"
#include "tests/ct/ct_geometry.h"
#include "tests/support/sdk_test_pair.h"

namespace {

using namespace ct_test;
namespace ct = qel::ct;
using qel::ct_shape;

// 2^-16 is about 1.53e-5. A resting sphere is expected at r + kPush from the contact along the
// normal, while the moving sphere and the ray get no such gap. The value is just above the 1e-5
// that check() hands to near3, so keep it in the expected positions.
const float kPush = 0x1p-16f;
// About 0.7071, the x and the y of the unit normal that points diagonally off a box edge parallel
// to z.
const float kHalf = std::sqrt(0.5f);

// The shapes of the tables: faces at z = 0 facing +z, solids around the origin.
struct Shapes {
    // Every shape gets an attribute of its own, so check() notices a hit that carries another
    // shape's value. The mask is all ones throughout.
    Shapes()
    {
        quadrangle.initialize(floor_square(1), 0x51, ~0u, 0);
        triangle.initialize(tri(P(-1, -1, 0), P(1, -1, 0), P(0, 1, 0)), 0x52, ~0u, 0);
        box.initialize(aabox(P(0, 0, 0), P(1, 1, 1)), 0x53, ~0u);
        // Turned by 45 degrees about z, the box of half-size 1 points its vertical edges along x
        // and y, where it reaches sqrt(2), about 1.4142, instead of 1.
        turned.initialize(orbox(P(0, 0, 0), P(1, 1, 1), quat(P(0, 0, 1), M_PI / 4)), 0x54, ~0u);
        ball.initialize(sphere(P(0, 0, 0), 1), 0x55, ~0u);
        // The radius of 0.5 applies around the axis from z = -1 to z = 1, so the caps end at z =
        // -1.5 and z = 1.5.
        pill.initialize(capsule(P(0, 0, -1), P(0, 0, 1), 0.5f), 0x56, ~0u);
    }
    qel::ct_shape_quadrangle quadrangle;
    qel::ct_shape_triangle triangle;
    qel::ct_shape_aabox box;
    qel::ct_shape_orbox turned;
    qel::ct_shape_sphere ball;
    qel::ct_shape_capsule pill;
};

// A hit stores its distance in position.w, so the empty record starts there with the largest
// finite float and has zeros elsewhere.
ct::hit_t cleared()
{
    ct::hit_t h{};
    h.position.w = 3.4028235e38f;
    return h;
}

// What a case expects of a hit: the flags (0: no hit), the contact, the normal, the position and
// the distance.
struct Expect {
    // In the tables 0x80000000 goes with a hit found along a path, and 0xC0000000 with a shape
    // that already touches where it stands or starts.
    uint32_t flags;
    float4 contact, normal, position;
    // Compared with position.w. For a resting sphere it runs from its centre to the surface, for a
    // moving sphere or a ray it is the length travelled before the contact.
    float distance;
};

// Both forms of the query decide alike; a miss leaves the cleared record, a hit fills it.
template <class Q>
void check(const char* what, const ct_shape& shape, const Q& query, const Expect& e)
{
    // The tables call check() in a loop, so the trace is what names the failing row.
    SCOPED_TRACE(what);
    ct::hit_t h = cleared();
    const bool plain = shape.collision(query);
    const bool full = shape.collision(h, query);
    EXPECT_EQ(plain, full);
    // Together with the comparison above, this holds the form without a record to the expected
    // answer too.
    EXPECT_EQ(full, e.flags != 0);
    if (!full) {
        const ct::hit_t c = cleared();
        // Compares the bytes of the whole record, so a query that misses may not leave a partial
        // result behind, not even in a field that the hit branch below does not look at.
        EXPECT_EQ(std::memcmp(&h, &c, sizeof h), 0);
        return;
    }
    EXPECT_EQ(h.flags, e.flags);
    EXPECT_EQ(h.shape_kind, shape.kind());
    EXPECT_EQ(h.attribute, shape.attribute());
    EXPECT_TRUE(near3(h.contact, e.contact, 1e-5f));
    EXPECT_TRUE(near3(h.normal, e.normal, 1e-5f));
    EXPECT_TRUE(near3(h.position, e.position, 1e-5f));
    EXPECT_NEAR(h.position.w, e.distance, 1e-5f);
}

// Zero flags make check() return before it reads the other members, so their zeros are
// placeholders and not expected values.
const Expect kMiss{0, {}, {}, {}, 0};

TEST(CtShape, SphereContacts)
{
    const Shapes s;
    const float r = 0.5f;
    struct Case {
        const char* what;
        // A reference, so the shapes object has to be declared before the table and outlive the
        // loop over it.
        const ct_shape& shape;
        float4 center;
        Expect e;
    } cases[] = {
        {"quadrangle touched at exactly r", s.quadrangle, P(0, 0, r), kMiss},
        {"quadrangle within r", s.quadrangle, P(0, 0, 0.25f),
         {0xC0000000, P(0, 0, 0), P(0, 0, 1), P(0, 0, r + kPush), 0.25f}},
        {"quadrangle from behind", s.quadrangle, P(0, 0, -0.25f), kMiss},
        {"triangle within r", s.triangle, P(0, 0, 0.25f), {0xC0000000, P(0, 0, 0), P(0, 0, 1), P(0, 0, r + kPush), 0.25f}},
        {"box face", s.box, P(1.25f, 0, 0), {0xC0000000, P(1, 0, 0), P(1, 0, 0), P(1 + r + kPush, 0, 0), 0.25f}},
        {"box touched at exactly r", s.box, P(1.5f, 0, 0), kMiss},
        {"centre on the box face", s.box, P(1, 0, 0), kMiss},
        {"box edge", s.box, P(1.2f, 1.2f, 0),
         {0xC0000000, P(1, 1, 0), P(kHalf, kHalf, 0), P(1 + (r + kPush) * kHalf, 1 + (r + kPush) * kHalf, 0),
          0.2f * std::sqrt(2.0f)}},
        {"turned box corner", s.turned, P(1.6f, 0, 0),
         {0xC0000000, P(std::sqrt(2.0f), 0, 0), P(1, 0, 0), P(std::sqrt(2.0f) + r + kPush, 0, 0), 1.6f - std::sqrt(2.0f)}},
        {"sphere at R + r", s.ball, P(1.5f, 0, 0), {0xC0000000, P(1, 0, 0), P(1, 0, 0), P(1.5f + kPush, 0, 0), r}},
        {"centre inside the sphere", s.ball, P(0.5f, 0, 0), kMiss},
        {"sphere beyond R + r", s.ball, P(1.6f, 0, 0), kMiss},
        {"capsule at R + r", s.pill, P(0, 1, 0.5f), {0xC0000000, P(0, 0.5f, 0.5f), P(0, 1, 0), P(0, 1 + kPush, 0.5f), r}},
        {"centre inside the capsule", s.pill, P(0, 0.25f, 0), kMiss},
    };
    for (const Case& c : cases) check(c.what, c.shape, sphere(c.center, r), c.e);
}

// The query capsule is the path of a sphere from its start to its end. The distance is what the
// centre covers: from x = 3 to a box face at 1 with r = 0.25 it stops at 1.25, after 1.75. A
// sphere that touches at the start and moves inward reports distance 0 and its own starting
// centre. Moving away is a miss even while touching, and so is a start with the centre inside a
// solid.
TEST(CtShape, MovingSphereContacts)
{
    const Shapes s;
    const float r = 0.25f;
    struct Case {
        const char* what;
        const ct_shape& shape;
        float4 from, to;
        Expect e;
    } cases[] = {
        {"onto the quadrangle", s.quadrangle, P(0, 0, 1), P(0, 0, -1),
         {0x80000000, P(0, 0, 0), P(0, 0, 1), P(0, 0, r), 0.75f}},
        {"touching the quadrangle at the start", s.quadrangle, P(0, 0, 0.1f), P(0, 0, -1),
         {0xC0000000, P(0, 0, 0), P(0, 0, 1), P(0, 0, 0.1f), 0}},
        {"away from the quadrangle", s.quadrangle, P(0, 0, 0.1f), P(0, 0, 1), kMiss},
        {"onto the triangle", s.triangle, P(0, 0, 1), P(0, 0, -1), {0x80000000, P(0, 0, 0), P(0, 0, 1), P(0, 0, r), 0.75f}},
        {"onto the box", s.box, P(3, 0, 0), P(0, 0, 0), {0x80000000, P(1, 0, 0), P(1, 0, 0), P(1 + r, 0, 0), 1.75f}},
        {"touching the box at the start", s.box, P(1.1f, 0, 0), P(0, 0, 0),
         {0xC0000000, P(1, 0, 0), P(1, 0, 0), P(1.1f, 0, 0), 0}},
        {"away from a box it touches", s.box, P(1.1f, 0, 0), P(3, 0, 0), kMiss},
        {"starting inside the box", s.box, P(0, 0, 0), P(3, 0, 0), kMiss},
        {"onto the turned box", s.turned, P(0, 3, 0), P(0, 0, 0),
         {0x80000000, P(0, std::sqrt(2.0f), 0), P(0, 1, 0), P(0, std::sqrt(2.0f) + r, 0), 3 - std::sqrt(2.0f) - r}},
        {"starting inside the turned box", s.turned, P(0.5f, 0, 0), P(3, 0, 0), kMiss},
        {"onto the sphere", s.ball, P(3, 0, 0), P(0, 0, 0), {0x80000000, P(1, 0, 0), P(1, 0, 0), P(1 + r, 0, 0), 1.75f}},
        {"touching the sphere at the start", s.ball, P(1.2f, 0, 0), P(0, 0, 0),
         {0xC0000000, P(1, 0, 0), P(1, 0, 0), P(1.2f, 0, 0), 0}},
        {"starting inside the sphere", s.ball, P(0.5f, 0, 0), P(3, 0, 0), kMiss},
        {"onto the capsule", s.pill, P(3, 0, 0), P(0, 0, 0), {0x80000000, P(0.5f, 0, 0), P(1, 0, 0), P(0.5f + r, 0, 0), 2.25f}},
        {"touching the capsule at the start", s.pill, P(0.6f, 0, 0), P(0, 0, 0),
         {0xC0000000, P(0.5f, 0, 0), P(1, 0, 0), P(0.6f, 0, 0), 0}},
        {"starting inside the capsule", s.pill, P(0.25f, 0, 0), P(3, 0, 0), kMiss},
    };
    // The order of the two ends matters, since it gives the direction of the motion and swapping
    // them turns approaching rows into leaving ones.
    for (const Case& c : cases) check(c.what, c.shape, capsule(c.from, c.to, r), c.e);
}

// A ray has no radius, so the expected position equals the contact. The end of the segment still
// counts: from x = 3 to x = 1 it meets the box face after 2, while stopping at 1.01 is a miss.
// Rays that come from behind the face, run in its plane or start inside a solid give no contact.
TEST(CtShape, RayContacts)
{
    const Shapes s;
    qel::ct_shape_aabox no_radius;
    ct::aabox_t b = aabox(P(0, 0, 0), P(1, 1, 1));
    b.center.w = 0;  // too small a bounding sphere: rays from outside miss the box
    // The radius has to be changed before this call, which hands the geometry to the shape. The
    // attribute 0 is not compared, because the one row that uses this box is a miss.
    no_radius.initialize(b, 0, ~0u);
    struct Case {
        const char* what;
        const ct_shape& shape;
        float4 from, to;
        Expect e;
    } cases[] = {
        {"down onto the quadrangle", s.quadrangle, P(0, 0, 1), P(0, 0, -1), {0x80000000, P(0, 0, 0), P(0, 0, 1), P(0, 0, 0), 1}},
        {"up through the quadrangle", s.quadrangle, P(0, 0, -1), P(0, 0, 1), kMiss},
        {"in the quadrangle's plane", s.quadrangle, P(-2, 0, 0), P(2, 0, 0), kMiss},
        {"down onto the triangle", s.triangle, P(0, 0, 1), P(0, 0, -1), {0x80000000, P(0, 0, 0), P(0, 0, 1), P(0, 0, 0), 1}},
        {"reaching the box at its end", s.box, P(3, 0, 0), P(1, 0, 0), {0x80000000, P(1, 0, 0), P(1, 0, 0), P(1, 0, 0), 2}},
        {"stopping short of the box", s.box, P(3, 0, 0), P(1.01f, 0, 0), kMiss},
        {"starting inside the box", s.box, P(0, 0, 0), P(3, 0, 0), kMiss},
        {"box without a bounding radius", no_radius, P(3, 0, 0), P(-3, 0, 0), kMiss},
        {"into the turned box", s.turned, P(3, 0, 0), P(-3, 0, 0),
         {0x80000000, P(std::sqrt(2.0f), 0, 0), P(1, 0, 0), P(std::sqrt(2.0f), 0, 0), 3 - std::sqrt(2.0f)}},
        {"into the sphere", s.ball, P(3, 0, 0), P(-3, 0, 0), {0x80000000, P(1, 0, 0), P(1, 0, 0), P(1, 0, 0), 2}},
        {"starting inside the sphere", s.ball, P(0, 0, 0), P(3, 0, 0), kMiss},
        {"into the capsule", s.pill, P(3, 0, 0), P(-3, 0, 0), {0x80000000, P(0.5f, 0, 0), P(1, 0, 0), P(0.5f, 0, 0), 2.5f}},
        {"starting inside the capsule", s.pill, P(0, 0, 0.5f), P(3, 0, 0.5f), kMiss},
    };
    for (const Case& c : cases) check(c.what, c.shape, seg(c.from, c.to), c.e);

    // The overlap query is two-sided: the segment in the plane and the one from inside meet.
    EXPECT_TRUE(s.quadrangle.intersect(seg(P(-2, 0, 0), P(2, 0, 0))));
    // The same segment is a miss for collision() in the table above.
    EXPECT_TRUE(s.box.intersect(seg(P(0, 0, 0), P(3, 0, 0))));
}

// Most pairs sit exactly at the touching distance, with values such as 0.5 and 1.5 that a float
// holds exactly, so rounding does not blur the limit. The refused ones are moved slightly apart.
TEST(CtShape, Overlaps)
{
    const Shapes s;
    // Touching counts.
    EXPECT_TRUE(s.ball.intersect(sphere(P(1.5f, 0, 0), 0.5f)));
    EXPECT_FALSE(s.ball.intersect(sphere(P(1.6f, 0, 0), 0.5f)));
    EXPECT_TRUE(s.box.intersect(aabox(P(2, 0, 0), P(1, 1, 1))));
    EXPECT_FALSE(s.box.intersect(aabox(P(2.1f, 0, 0), P(1, 1, 1))));
    EXPECT_TRUE(s.box.intersect(sphere(P(1.5f, 0, 0), 0.5f)));
    // The turned box ends at x = 1.4142, which leaves a gap of about 0.0858 to the centre at 1.5.
    // A radius of 0.1 bridges it and the 0.05 of the next line does not.
    EXPECT_TRUE(s.turned.intersect(sphere(P(1.5f, 0, 0), 0.1f)));
    EXPECT_FALSE(s.turned.intersect(sphere(P(1.5f, 0, 0), 0.05f)));
    // The two axes cross at right angles, 1 apart, which is the sum of the radii.
    EXPECT_TRUE(s.pill.intersect(capsule(P(1, -1, 0), P(1, 1, 0), 0.5f)));
    EXPECT_FALSE(s.pill.intersect(capsule(P(1.1f, -1, 0), P(1.1f, 1, 0), 0.5f)));
    // The segment grazes the surface at (0.5, 0, 1), where the straight side passes into the upper
    // cap.
    EXPECT_TRUE(s.pill.intersect(seg(P(0.5f, -1, 1), P(0.5f, 1, 1))));
    EXPECT_TRUE(s.ball.intersect(capsule(P(1.5f, -1, 0), P(1.5f, 1, 0), 0.5f)));
    EXPECT_TRUE(s.ball.intersect(aabox(P(1.5f, 0, 0), P(0.5f, 0.5f, 0.5f))));
    EXPECT_TRUE(s.quadrangle.intersect(sphere(P(0, 0, 0.5f), 0.5f)));
    EXPECT_TRUE(s.triangle.intersect(floor_square(0.5f)));
    EXPECT_FALSE(s.quadrangle.intersect(floor_square(1, 0.5f)));
}

// Pins byte offsets as well as values. A member added, removed or reordered ahead of the geometry
// breaks it.
TEST(CtShape, LayoutAndAttribute)
{
    qel::ct_shape_quadrangle q;
    const char* base = reinterpret_cast<const char*>(&q);
    EXPECT_EQ(reinterpret_cast<const char*>(&q.word) - base, 8);
    EXPECT_EQ(reinterpret_cast<const char*>(&q.bounds) - base, 16);
    EXPECT_EQ(reinterpret_cast<const char*>(&q.geometry) - base, 48);

    // The caller's value in v3's w gives way to the attribute, which a move keeps.
    ct::quadrangle_t r = floor_square(1);
    r.v[3].w = 1234.0f;
    // The low four bits of the word are the shape's kind: the 0xF passed in comes back as 2, the
    // quadrangle, while the fields at bit 4 and bit 22 stay.
    EXPECT_EQ(q.initialize(r, 0xABCD, 0x10, (7u << 22) | (5u << 4) | 0xF), (7u << 22) | (5u << 4) | 2u);
    uint32_t at124;
    // Byte 124 is the geometry's offset 48 plus 76, the w of v[3] behind a 16-byte normal and
    // three vertices of 16 bytes. memcpy reads it as an integer without a cast between float and
    // integer pointers.
    std::memcpy(&at124, base + 124, 4);
    EXPECT_EQ(at124, 0xABCDu);
    EXPECT_EQ(q.attribute(), 0xABCDu);
    EXPECT_EQ(q.mask, 0x10u);
    EXPECT_TRUE(near3(q.bounds.center, P(0, 0, 0), 0));
    // The w of the bounds' centre is the radius around the whole extent (1, 1, 0), hence sqrt(1 +
    // 1 + 0).
    EXPECT_FLOAT_EQ(q.bounds.center.w, std::sqrt(2.0f));

    // Set to a value other than 0 so that the check after the move can see the owner being
    // cleared.
    q.set_owner(77);
    // Points multiply as rows, with the translation in the last row. The corner (-1, -1, 0) turns
    // to (1, -1, 0) and lands at (6, -1, 0).
    qel::mm::float4x4 m{{P(0, 1, 0), P(-1, 0, 0), P(0, 0, 1), P(5, 0, 0, 1)}};  // a quarter turn, then +x 5
    q.transform(m);
    EXPECT_EQ(q.attribute(), 0xABCDu);
    EXPECT_EQ(q.owner(), 0u);
    EXPECT_TRUE(near3(q.geometry.quadrangle.v[0], P(6, -1, 0), 1e-6f));
    EXPECT_TRUE(near3(q.geometry.quadrangle.normal, P(0, 0, 1), 1e-6f));
    EXPECT_TRUE(near3(q.bounds.center, P(5, 0, 0), 1e-6f));
    q.transform_scaled(m);
    EXPECT_EQ(q.attribute(), 0xABCDu);
}

// A turned box no longer fits the axis-aligned form, so transform() changes the shape in place:
// same address and storage, but another dynamic type, kind and geometry. The mask, the attribute
// and the upper fields of the word survive, the owner does not.
TEST(CtShape, AnAxisAlignedBoxMovesAsAnOrientedBox)
{
    qel::ct_shape_aabox box;
    box.initialize(aabox(P(1, 0, 0), P(2, 1, 1)), 9, 3);
    // This initialize() takes no word, so the extra fields are added afterwards with an or that
    // keeps the kind it set.
    box.word |= (4u << 22) | (6u << 4);
    box.set_owner(12);
    const float c = std::cos(float(M_PI / 4)), s = std::sin(float(M_PI / 4));
    const qel::mm::float4x4 m{{P(c, s, 0), P(-s, c, 0), P(0, 0, 1), P(0, 0, 3, 1)}};
    // Calls go through the base pointer from here on. On the variable itself the compiler may take
    // the declared type for granted and bypass the virtual call.
    ct_shape* shape = &box;
    shape->transform(m);
    // An assertion that ends the test, because the lines below read the geometry as an oriented
    // box.
    ASSERT_NE(dynamic_cast<const qel::ct_shape_orbox*>(shape), nullptr);
    // Kind 4, the oriented box, stands in the low four bits in place of the old kind.
    EXPECT_EQ(shape->word, (4u << 22) | (6u << 4) | 4u);
    EXPECT_EQ(shape->mask, 3u);
    EXPECT_EQ(shape->attribute(), 9u);
    EXPECT_EQ(shape->owner(), 0u);
    const ct::orbox_t& o = shape->geometry.orbox;
    // The centre (1, 0, 0) picks the first row, (c, s, 0), and the translation adds 3 in z.
    EXPECT_TRUE(near3(o.center, P(c, s, 3), 1e-6f));
    EXPECT_TRUE(near3(o.extent, P(2, 1, 1), 0));
    EXPECT_TRUE(near3(o.orientation, quat(P(0, 0, 1), M_PI / 4), 1e-6f));
    // A quaternion holds the cosine of half the angle, so a turn of pi / 4 gives cos(pi / 8).
    EXPECT_NEAR(o.orientation.w, std::cos(M_PI / 8), 1e-6f);
    // Half-sizes 2 and 1 turned by 45 degrees reach 2c + 1s = 3 / sqrt(2), about 2.12, along x and
    // likewise along y. The z half-size stays 1.
    EXPECT_TRUE(near3(shape->bounds.extent, P(3 / std::sqrt(2.0f), 3 / std::sqrt(2.0f), 1), 1e-5f));
    // It answers as the oriented box it became.
    EXPECT_TRUE(shape->collision(sphere(P(c, s, 4.2f), 0.5f)));

    // A sphere moved by a scaled matrix keeps its radius.
    qel::ct_shape_sphere ball;
    ball.initialize(sphere(P(1, 2, 3), 0.5f), 0, ~0u);
    const qel::mm::float4x4 twice{{P(2, 0, 0), P(0, 2, 0), P(0, 0, 2), P(0, 0, 0, 1)}};
    ball.transform_scaled(twice);
    EXPECT_TRUE(near3(ball.geometry.sphere.center, P(2, 4, 6), 0));
    EXPECT_EQ(ball.geometry.sphere.center.w, 0.5f);
    EXPECT_TRUE(near3(ball.bounds.extent, P(0.5f, 0.5f, 0.5f), 0));
    // The bounding radius belongs to the box of half-size 0.5 around the sphere, so it is about
    // 0.866 and not the sphere's own 0.5.
    EXPECT_FLOAT_EQ(ball.bounds.center.w, 0.5f * std::sqrt(3.0f));

    // A capsule keeps its radius under a rigid move and doubles it under a scale of 2.
    qel::ct_shape_capsule pill;
    pill.initialize(capsule(P(0, 0, 0), P(0, 0, 2), 0.5f), 0, ~0u);
    // The axis lies on z, so the turn about z leaves it in place and the move shifts it to run
    // from z = 3 to z = 5.
    pill.transform(m);
    EXPECT_TRUE(near3(pill.geometry.capsule.end, P(0, 0, 5), 1e-6f));
    EXPECT_EQ(pill.geometry.capsule.start.w, 0.5f);
    // Along z the extent is half the axis length plus the radius, 1 + 0.5.
    EXPECT_TRUE(near3(pill.bounds.extent, P(0.5f, 0.5f, 1.5f), 1e-6f));
    pill.transform_scaled(twice);
    EXPECT_EQ(pill.geometry.capsule.start.w, 1.0f);
    // The w of the end is the length of the axis: 2 before the scale, 4 after it, with the ends at
    // z = 6 and z = 10.
    EXPECT_EQ(pill.geometry.capsule.end.w, 4.0f);
}

TEST(CtShape, ACustomShapeReportsWhatItLacks)
{
    // Has to exist before the first call on the custom shape, since the messages are read back
    // from it.
    SdkTestPair pair;
    qel::ct_shape_custom custom;
    EXPECT_EQ(custom.kind(), 7u);
    ct::hit_t h = cleared();
    EXPECT_FALSE(custom.collision(h, sphere(P(0, 0, 0), 1)));
    EXPECT_EQ(pair.console(), "[!qel_lib         !]qel::ct_shape_custom::collision() called method without implementation.\n");
    EXPECT_FALSE(custom.intersect(aabox(P(0, 0, 0), P(1, 1, 1))));
    custom.transform_scaled(qel::mm::float4x4{});
    custom.debug_draw(nullptr, 0, 0, 0);
    // Expects the three later messages without the earlier one, so this relies on console()
    // handing over its text and starting empty again.
    EXPECT_EQ(pair.console(),
              "[!qel_lib         !]qel::ct_shape_custom::intersect() called method without implementation.\n"
              "[!qel_lib         !]qel::ct_shape_custom::transform_scaled() called method without implementation.\n"
              "[!qel_lib         !]qel::ct_shape_custom::debug_draw() called method without implementation.\n");
}

}  // namespace

#endif  // KOVRA_OPTIMIZED
