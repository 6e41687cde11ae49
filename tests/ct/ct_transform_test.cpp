// Matrix and quaternion helpers and the moves of query records by rigid and scaled matrices.
#include "ct/qel_ct_transform.h"

#if KOVRA_OPTIMIZED

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "tests/ct/ct_geometry.h"

namespace {

using namespace ct_test;
namespace ct = qel::ct;
namespace mm = qel::mm;
using mm::float4x4;

// Vectors are rows here: a point p maps to p.x * r[0] + p.y * r[1] + p.z * r[2] + r[3]. The move
// therefore sits in the last row, whose w is 1.
const float4x4 kIdentityMatrix{{P(1, 0, 0), P(0, 1, 0), P(0, 0, 1), P(0, 0, 0, 1)}};

// A rotation about z by `angle`, every axis scaled by (sx, sy, sz), then moved by t.
float4x4 turn_z(double angle, float4 scale, float4 t)
{
    // Each row is the image of one axis with its own scale, so scaling happens before the turn and
    // the move comes last. With angle pi/2 and scale 2, x maps to (0, 2, 0) and y to (-2, 0, 0),
    // up to rounding.
    const float c = float(std::cos(angle)), s = float(std::sin(angle));
    return {{P(c * scale.x, s * scale.x, 0), P(-s * scale.y, c * scale.y, 0), P(0, 0, scale.z), P(t.x, t.y, t.z, 1)}};
}

// Compares raw bytes, so w lanes count, and 0.0f and -0.0f differ. This is stricter than a float
// comparison with zero tolerance.
bool same(const void* a, const void* b, size_t n) { return std::memcmp(a, b, n) == 0; }

TEST(CtTransform, Quaternions)
{
    // Half turns take the diagonal branches and still give unit quaternions.
    struct Case {
        // Goes into the failure message, because the loop reports every case from the same lines.
        const char* what;
        float4x4 m;
        // Stored as (x, y, z, w) with the real part last; a turn by angle t about a unit axis is
        // (axis * sin(t/2), cos(t/2)).
        float4 q;
    } cases[] = {
        {"identity", kIdentityMatrix, P(0, 0, 0, 1)},
        {"half turn about z", {{P(-1, 0, 0), P(0, -1, 0), P(0, 0, 1), P(0, 0, 0, 1)}}, P(0, 0, 1, 0)},
        {"half turn about x", {{P(1, 0, 0), P(0, -1, 0), P(0, 0, -1), P(0, 0, 0, 1)}}, P(1, 0, 0, 0)},
        {"half turn about y", {{P(-1, 0, 0), P(0, 1, 0), P(0, 0, -1), P(0, 0, 0, 1)}}, P(0, 1, 0, 0)},
        {"quarter turn about z", turn_z(M_PI / 2, P(1, 1, 1), P(0, 0, 0)), quat(P(0, 0, 1), M_PI / 2)},
        {"45 degrees about z", turn_z(M_PI / 4, P(1, 1, 1), P(0, 0, 0)), quat(P(0, 0, 1), M_PI / 4)},
    };
    for (const Case& c : cases) {
        const float4 q = mm::quat_from_matrix(c.m);
        // q and -q describe the same rotation, yet this comparison accepts only one sign. The
        // expected values have w >= 0, and where w is 0 in a half turn the axis lane is positive.
        EXPECT_TRUE(near3(q, c.q, 1e-6f)) << c.what;
        EXPECT_NEAR(q.w, c.q.w, 1e-6f) << c.what;
        EXPECT_NEAR(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w, 1.0f, 1e-6f) << c.what;
    }
    // The product: a then b.
    float4x4 ab;
    // The moves of a and b differ so that the order shows. Going through a first, the origin moves
    // to (1, 0, 0), b turns that to (0, 1, 0) and adds (0, 0, 5), giving (0, 1, 5). The other
    // order would give (1, 0, 5).
    mm::float4x4 a = turn_z(M_PI / 2, P(1, 1, 1), P(1, 0, 0));
    const mm::float4x4 b = turn_z(M_PI / 2, P(1, 1, 1), P(0, 0, 5));
    mm::matrix_multiply(&ab, a, b);
    EXPECT_TRUE(near3(ab.r[0], P(-1, 0, 0), 1e-6f));
    EXPECT_TRUE(near3(ab.r[3], P(0, 1, 5), 1e-6f));
    // The w lanes of a's rows are not read.
    for (auto& row : a.r) row.w = 7.0f;
    // The affine form has to take the rows' w as 0, 0, 0, 1. If it used the 7 set above, row 0
    // would gain 7 times b's move, (0, 0, 35), and the zero tolerance would fail.
    const mm::float4x4 by_value = mm::matrix_multiply_affine(a, b);
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(near3(by_value.r[i], ab.r[i], 0)) << i;
}

TEST(CtTransform, RigidCapsuleMovesWithOrWithoutItsFourthLane)
{
    // A quarter turn about z, then a move by (0, 0, 5): the radius is kept, the axis and the
    // displacement turn; only the collision form writes the displacement.
    const float4x4 m = turn_z(M_PI / 2, P(1, 1, 1), P(0, 0, 5));
    // The w lanes carry scalars: start.w is the radius, 0.5, and end.w the length of the axis, 4 -
    // 1 = 3.
    ct::capsule_t c = capsule(P(1, 0, 0), P(4, 0, 0), 0.5f);
    c.displacement = P(0, 2, 0, 9);
    ct::capsule_t three, four;
    // A marker value: the output starts out different from the input's displacement, so a write by
    // the first form would show below.
    three.displacement = P(7, 7, 7, 7);
    qel::ct_transform_capsule(&three, c, m);
    ct::transform_capsule(&four, c, m);
    for (const ct::capsule_t* o : {&three, &four}) {
        EXPECT_TRUE(near3(o->start, P(0, 1, 5), 1e-6f));
        EXPECT_EQ(o->start.w, 0.5f);
        EXPECT_TRUE(near3(o->direction, P(0, 1, 0), 1e-6f));
        // The far end (4, 0, 0) turns to (0, 4, 0) and then rises by 5; the direction above takes
        // the turn but not the move.
        EXPECT_TRUE(near3(o->end, P(0, 4, 5), 1e-6f));
        EXPECT_EQ(o->end.w, 3.0f);
    }
    EXPECT_TRUE(near3(three.displacement, P(7, 7, 7), 0));
    EXPECT_TRUE(near3(four.displacement, P(-2, 0, 0), 1e-6f));
    // The input's w was 9, so the collision form clears this lane instead of carrying it over.
    EXPECT_EQ(four.displacement.w, 0.0f);
}

TEST(CtTransform, IdentityRebuildsWhatIsDerived)
{
    // The 9 in the start's w is there to be dropped: the output's start.w must be 1 even under the
    // identity, while all 16 bytes of end come back unchanged.
    const ct::segment_t s = seg(P(1, 2, 3, 9), P(1, 2, 7));
    ct::segment_t so;
    qel::ct_transform_scaled_segment(&so, s, kIdentityMatrix);
    EXPECT_TRUE(near3(so.direction, s.direction, 0));
    EXPECT_TRUE(same(&so.end, &s.end, 16));
    EXPECT_TRUE(near3(so.start, s.start, 0));
    EXPECT_EQ(so.start.w, 1.0f);

    // A 3-4-5 triangle: the axis has length 5 and direction (0.6, 0.8, 0). The direction is
    // compared with a small tolerance because those components are not exact in float.
    ct::capsule_t c = capsule(P(0, 0, 0), P(3, 4, 0), 0.5f);
    ct::capsule_t co;
    co.displacement = P(7, 7, 7, 7);
    qel::ct_transform_scaled_capsule(&co, c, kIdentityMatrix);
    EXPECT_TRUE(same(&co.start, &c.start, 16) && same(&co.end, &c.end, 16));
    EXPECT_TRUE(near3(co.direction, c.direction, 1e-7f));
    EXPECT_TRUE(near3(co.displacement, P(7, 7, 7), 0));  // neither read nor written

    ct::orbox_t o;
    // An axis-aligned box has no rotation of its own, so the output's orientation comes from the
    // matrix alone, here the identity quaternion (0, 0, 0, 1).
    qel::ct_transform_scaled_aabox(&o, aabox(P(1, 2, 3), P(1, 2, 3)), kIdentityMatrix);
    EXPECT_TRUE(near3(o.orientation, P(0, 0, 0), 0));
    EXPECT_EQ(o.orientation.w, 1.0f);
    EXPECT_TRUE(near3(o.extent, P(1, 2, 3), 0));

    ct::quadrangle_t q = floor_square(1, 2);
    // v[0].w holds the plane distance, the dot product of normal and v[0]. The w of v[3] is no
    // such value, and the 77 put there must come out as 1.
    q.v[3].w = 77;
    ct::quadrangle_t qo;
    qel::ct_transform_scaled_quadrangle(&qo, q, kIdentityMatrix);
    EXPECT_TRUE(near3(qo.normal, q.normal, 0));
    EXPECT_EQ(qo.v[0].w, 2.0f);
    EXPECT_EQ(qo.v[3].w, 1.0f);
}

TEST(CtTransform, ScaledMatrices)
{
    // Uniform scale 2 with a quarter turn about z.
    const float4x4 two = turn_z(M_PI / 2, P(2, 2, 2), P(0, 0, 1));
    const float4 quarter = quat(P(0, 0, 1), M_PI / 2);
    EXPECT_TRUE(near3(mm::matrix_column_lengths(two), P(2, 2, 2), 1e-6f));
    ct::capsule_t c = capsule(P(1, 0, 0), P(2, 0, 0), 0.5f);
    // Source and destination are the same object. The start (1, 0, 0) scales and turns to (0, 2,
    // 0), then moves to (0, 2, 1); the radius doubles from 0.5 to 1 and the length from 1 to 2.
    qel::ct_transform_scaled_capsule(&c, c, two);
    EXPECT_TRUE(near3(c.start, P(0, 2, 1), 1e-6f));
    EXPECT_TRUE(near3(c.direction, P(0, 1, 0), 1e-6f));
    EXPECT_FLOAT_EQ(c.start.w, 1.0f);
    EXPECT_FLOAT_EQ(c.end.w, 2.0f);
    ct::orbox_t o;
    qel::ct_transform_scaled_aabox(&o, aabox(P(1, 0, 0), P(1, 2, 3)), two);
    EXPECT_TRUE(near3(o.extent, P(2, 4, 6), 1e-6f));
    // center.w is the length of the half extents, the radius of the sphere around the box: |(2, 4,
    // 6)| = sqrt(56) = 2 * sqrt(14).
    EXPECT_FLOAT_EQ(o.center.w, 2 * std::sqrt(14.0f));
    // The scale has to be divided out before the quaternion is taken, so a matrix scaled by 2
    // gives the same orientation as the plain quarter turn.
    EXPECT_TRUE(near3(o.orientation, quarter, 1e-6f));
    // An oriented box combines its own rotation with the matrix's.
    ct::orbox_t turned = orbox(P(0, 0, 0), P(1, 1, 1), quarter);
    // Two quarter turns about z add up to a half turn, whose quaternion is (0, 0, 1, 0).
    qel::ct_transform_scaled_orbox(&turned, turned, two);
    EXPECT_TRUE(near3(turned.orientation, P(0, 0, 1), 1e-6f));

    // Non-uniform (2, 1, 1): points exact, radii by the x column's length alone.
    const float4x4 stretch = turn_z(0, P(2, 1, 1), P(0, 0, 0));
    ct::capsule_t s = capsule(P(0, 1, 0), P(1, 1, 0), 0.5f);
    // The end's x doubles to 2 and the radius becomes 0.5 * 2 = 1, although y and z are not
    // stretched. The capsule stays a capsule, so its one radius cannot follow three scales.
    qel::ct_transform_scaled_capsule(&s, s, stretch);
    EXPECT_TRUE(near3(s.end, P(2, 1, 0), 0));
    EXPECT_FLOAT_EQ(s.start.w, 1.0f);
    ct::triangle_t t = tri(P(0, 0, 0), P(1, 0, 0), P(0, 1, 0));
    qel::ct_transform_scaled_triangle(&t, t, stretch);
    EXPECT_TRUE(near3(t.v[1], P(2, 0, 0), 0));
    EXPECT_TRUE(near3(t.normal, P(0, 0, 1), 1e-6f));

    // A mirror in x: the corners keep their order, so the front side turns over.
    const float4x4 mirror = turn_z(0, P(-1, 1, 1), P(0, 0, 0));
    // Lengths carry no sign, so a mirror cannot be told from the identity by this result.
    EXPECT_TRUE(near3(mm::matrix_column_lengths(mirror), P(1, 1, 1), 0));
    ct::triangle_t m = tri(P(0, 0, 0), P(1, 0, 0), P(0, 0, 1));  // normal -y
    // The normal is rebuilt from the moved corners: the edges (-1, 0, 0) and (0, 0, 1) have the
    // cross product (0, 1, 0), where the unmirrored edges gave (0, -1, 0).
    qel::ct_transform_scaled_triangle(&m, m, mirror);
    EXPECT_TRUE(near3(m.normal, P(0, 1, 0), 1e-6f));
}

// Callers may pass one object as source and destination, so a transform must not read a source
// lane after overwriting it. The byte comparison over the whole struct also requires the separate
// output to have all its lanes written.
TEST(CtTransform, InPlaceEqualsSeparate)
{
    const float4x4 m = turn_z(0.3, P(1.5f, 1.5f, 1.5f), P(1, -2, 3));
    const ct::quadrangle_t q = quad(P(0, 0, 0), P(1, 0, 0), P(1, 1, 0.5f), P(0, 1, 0.5f));
    ct::quadrangle_t a = q, b;
    qel::ct_transform_scaled_quadrangle(&a, a, m);
    qel::ct_transform_scaled_quadrangle(&b, q, m);
    EXPECT_TRUE(same(&a, &b, sizeof a));
    const ct::orbox_t o = orbox(P(1, 2, 3), P(1, 2, 3), quat(P(1, 1, 0), 0.7));
    ct::orbox_t oa = o, ob;
    qel::ct_transform_scaled_orbox(&oa, oa, m);
    qel::ct_transform_scaled_orbox(&ob, o, m);
    EXPECT_TRUE(same(&oa, &ob, sizeof oa));
    const ct::segment_t s = seg(P(0, 0, 0), P(1, 2, 3));
    ct::segment_t sa = s, sb;
    qel::ct_transform_scaled_segment(&sa, sa, m);
    qel::ct_transform_scaled_segment(&sb, s, m);
    EXPECT_TRUE(same(&sa, &sb, sizeof sa));

    // The rigid moves likewise, with the plane distance recomputed.
    const float4x4 rigid = turn_z(0.3, P(1, 1, 1), P(1, -2, 3));
    ct::quadrangle_t ra = q, rb;
    ct::transform_quadrangle(&ra, ra, rigid);
    ct::transform_quadrangle(&rb, q, rigid);
    EXPECT_TRUE(same(&ra, &rb, sizeof ra));
    // Both operands are taken after the move, so a distance copied from the untransformed
    // quadrangle would not match.
    EXPECT_NEAR(ra.v[0].w, dot3(ra.normal, ra.v[0]), 1e-6f);
    ct::orbox_t rooa;
    ct::transform_orbox(&rooa, o, rigid);
    // A rigid move changes no lengths, so the extent and the radius in center.w must come through
    // exactly, without rounding.
    EXPECT_TRUE(near3(rooa.extent, o.extent, 0));
    EXPECT_EQ(rooa.center.w, o.center.w);
}

}  // namespace

#endif  // KOVRA_OPTIMIZED
