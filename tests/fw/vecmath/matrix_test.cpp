// The 4x4 and 3x3 matrices of the vector math.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>
#include <type_traits>

#include "fw/prj/vecmath/matrix4f.h"
#include "tests/fw/vecmath/vecmath_test_util.h"

namespace {

using namespace prj::vecmath;
using vecmath_test::near;
using vecmath_test::report_line;
using vecmath_test::reports;

const float kPi = std::numbers::pi_v<float>;

// 64 bytes that copy as bytes; the 3x3 is 9 floats.
static_assert(std::is_trivially_copyable_v<Matrix4f> && sizeof(Matrix3<float>) == 36);

// A default matrix is all zeros, so the identity has to be set explicitly before anything is
// multiplied onto it.
Matrix4f identity4()
{
    Matrix4f m;
    m.set_identity();
    return m;
}

// A dense matrix with determinant 55 and its inverse.
const Matrix4f kA(2, 1, 0, 1, 1, 3, 1, 0, 0, 1, 4, 2, 1, 0, 2, 5);
const Matrix4f kAInv(43 / 55.f, -18 / 55.f, 1 / 5.f, -13 / 55.f, -18 / 55.f, 28 / 55.f, -1 / 5.f, 8 / 55.f, 1 / 5.f,
                     -1 / 5.f, 2 / 5.f, -1 / 5.f, -13 / 55.f, 8 / 55.f, -1 / 5.f, 18 / 55.f);
const Matrix4f kB(1, 2, 0, 0, 0, 1, 3, 0, 4, 0, 1, 5, 0, 2, 0, 1);
// The product kA * kB, in small integers that floats hold exactly, so the tests can use equals
// without a tolerance. Element (0, 1), for example, is 2*2 + 1*1 + 0*0 + 1*2 = 7.
const Matrix4f kAB(2, 7, 3, 1, 5, 5, 10, 5, 16, 5, 7, 22, 9, 12, 2, 15);

// A rigid transform: a rotation about an oblique axis, then a translation.
Matrix4f rigid()
{
    // set_translation fills in the whole translation matrix, so no identity is needed before it.
    // The rotations are multiplied on the right and leave column 3 at (1, 2, 3), which the
    // decomposition test relies on.
    Matrix4f m;
    m.set_translation(Vector3<float>(1, 2, 3));
    m.rotate_z(0.7f);
    m.rotate_x(-0.4f);
    return m;
}

TEST(VecmathMatrix4f, LayoutAndDefault)
{
    const Matrix4f zero;
    for (float e : zero.m) EXPECT_EQ(e, 0.0f);
    Point3<float> p(1, 2, 3);
    // Source and destination are the same point, so the result must not depend on coordinates
    // already overwritten.
    zero.transform_point(p, p);
    EXPECT_EQ(p, Tuple3f(0, 0, 0));

    // Row-major: element (r, c) at 4r + c, translation in column 3.
    Matrix4f t;
    t.set_translation(Vector3<float>(7, 8, 9));
    EXPECT_EQ(t.data()[3], 7.0f);
    EXPECT_EQ(t.data()[11], 9.0f);
    EXPECT_EQ(t.get_element(1, 3), 8.0f);
    EXPECT_TRUE(near(identity4(), Matrix4f(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1), 0));
}

TEST(VecmathMatrix4f, ProductsAllowAliasing)
{
    Matrix4f c;
    c.mul(kA, kB);
    EXPECT_TRUE(c.equals(kAB));
    // The destination is in turn the left operand, the right operand and both. A product that
    // wrote elements before it had read all its inputs would go wrong in these cases.
    Matrix4f a = kA;
    a.mul(a, kB);
    EXPECT_TRUE(a.equals(kAB));
    Matrix4f b = kB;
    b.mul(kA, b);
    EXPECT_TRUE(b.equals(kAB));
    Matrix4f sq = kA, want;
    want.mul(kA, kA);
    sq.mul(sq, sq);
    EXPECT_TRUE(sq.equals(want));

    // Transposed products against explicit transposes.
    Matrix4f at, bt, l, r;
    at.transpose(kA);
    bt.transpose(kB);
    want.mul(at, kB);
    l.mul_transpose_left(kA, kB);
    EXPECT_TRUE(l.equals(want));
    want.mul(kA, bt);
    r.mul_transpose_right(kA, kB);
    EXPECT_TRUE(r.equals(want));
    // Here r is the destination and both operands, so the expected value is kA times its own
    // transpose.
    r = kA;
    r.mul_transpose_right(r, r);
    want.mul(kA, at);
    EXPECT_TRUE(r.equals(want));
}

TEST(VecmathMatrix4f, DeterminantAndInverse)
{
    // With integer elements the determinant comes out exactly. The inverse holds fractions of 55,
    // which floats can only approximate, so it is compared with a tolerance.
    EXPECT_EQ(kA.determinant(), 55.0f);
    Matrix4f inv = kA;
    inv.invert();
    EXPECT_TRUE(near(inv, kAInv, 1e-6f));
    Matrix4f back;
    back.mul(kA, inv);
    EXPECT_TRUE(near(back, identity4()));

    // The diagonal holds powers of two, whose reciprocals are exact, so equals is enough here.
    Matrix4f d(2, 0, 0, 0, 0, 4, 0, 0, 0, 0, 8, 0, 0, 0, 0, 1);
    d.invert();
    EXPECT_TRUE(d.equals(Matrix4f(0.5f, 0, 0, 0, 0, 0.25f, 0, 0, 0, 0, 0.125f, 0, 0, 0, 0, 1)));

    // A singular matrix is reported and keeps its elements.
    Matrix4f zero;
    EXPECT_EQ(reports([&] { zero.invert(); }), report_line(kUnitMatrix4fImpl, 466));
    EXPECT_TRUE(zero.equals(Matrix4f()));
    Matrix4f singular = kA;
    singular.set_row(3, 2, 1, 0, 1);  // row 3 = row 0
    EXPECT_EQ(reports([&] { singular.invert(); }), report_line(kUnitMatrix4fImpl, 466));
    EXPECT_EQ(singular.get_element(3, 0), 2.0f);

    // The top-rows inverse: rows 0 to 2 bit for bit those of invert, row 3 left as it was; a
    // singular matrix reported the same way and left unchanged; the answer says which it was.
    Matrix4f top = kA;
    EXPECT_TRUE(invert_top_rows(top));
    // Rows are stored one after another, so the first 12 floats are rows 0 to 2 and m + 12 is
    // where row 3 starts. The reference is inv, the full inverse of the same kA computed above.
    EXPECT_EQ(std::memcmp(top.m, inv.m, 12 * sizeof(float)), 0);
    EXPECT_EQ(std::memcmp(top.m + 12, kA.m + 12, 4 * sizeof(float)), 0);
    Matrix4f top_singular = singular;
    EXPECT_EQ(reports([&] { EXPECT_FALSE(invert_top_rows(top_singular)); }), report_line(kUnitMatrix4fImpl, 466));
    EXPECT_TRUE(top_singular.equals(singular));
}

// The inverse's bits are those of the cofactor expansion evaluated in its written order: the 2x2
// minors, the determinant from them, each adjugate element as +-x k1 -+ y k2 +- z k3, each times
// 1 / det (the expected words were worked out in that order, one rounding per operation). The
// first matrix gives adjugate elements of -0.
TEST(VecmathMatrix4f, InverseBitsFollowTheCofactorOrder)
{
    // The expected inverse is kept as 32-bit words rather than floats, because a float comparison
    // treats -0 (0x80000000) and +0 as equal and would miss a changed sign.
    struct Case {
        float m[16];
        uint32_t inverse[16];
    };
    const Case cases[] = {
        {{0.8f, -0.6f, 0.0f, 1.25f, 0.6f, 0.8f, 0.0f, -3.5f, 0.0f, 0.0f, 1.0f, 0.75f, 0.0f, 0.0f, 0.0f, 1.0f},
         {0x3f4ccccd, 0x3f19999a, 0x80000000, 0x3f8cccce, 0xbf19999a, 0x3f4ccccd, 0x00000000, 0x40633333, 0x00000000,
          0x80000000, 0x3f800000, 0xbf400000, 0x00000000, 0x00000000, 0x00000000, 0x3f800000}},
        {{1.5f, 0.3f, -2.25f, 0.1f, -0.7f, 2.0f, 0.45f, 5.0f, 0.2f, -1.1f, 0.9f, -2.0f, 0.05f, 0.3f, -0.4f, 1.0f},
         {0x3f672a63, 0x3f4372c0, 0x3fa0238a, 0xbfb3e6b5, 0x3f167bf8, 0x3f134fb7, 0xbf8db6ad, 0xc0a4ceb6, 0x3e6bb2c0,
          0x3f16365a, 0x3f360814, 0xbfc4720b, 0xbe0488f1, 0x3cc3cf92, 0x3f0dd3af, 0x400017ca}},
    };
    for (const Case& c : cases) {
        Matrix4f inv(c.m), top(c.m);
        inv.invert();
        EXPECT_TRUE(invert_top_rows(top));
        EXPECT_EQ(std::memcmp(inv.m, c.inverse, sizeof(inv.m)), 0);
        // The top-rows form has to match the first 12 words of the same table, while its last four
        // floats stay those of the input, not of the inverse.
        EXPECT_EQ(std::memcmp(top.m, c.inverse, 12 * sizeof(float)), 0);
        EXPECT_EQ(std::memcmp(top.m + 12, c.m + 12, 4 * sizeof(float)), 0);
    }
}

TEST(VecmathMatrix4f, RigidInverses)
{
    const Matrix4f m = rigid();
    // Two rigid forms are covered: r is inverted in place and from takes its source as an
    // argument. They must agree exactly with each other, but only within a tolerance with the
    // general inverse, which rounds differently.
    Matrix4f general = m, r = m, from;
    general.invert();
    r.invert_rigid();
    from.invert_rigid(m);
    EXPECT_TRUE(near(r, general));
    EXPECT_TRUE(r.equals(from));

    const Point3<float> p(-4, 0.5f, 9);
    Point3<float> q, back;
    m.transform_point(p, q);
    m.inverse_transform_point(q, back);
    EXPECT_TRUE(near(back, p));
    Vector3<float> v(1, -2, 3), w;
    m.transform_vector(v, w);
    // The vector is transformed back in place. Translation plays no part for vectors, so the
    // rotation block alone has to undo itself.
    m.inverse_transform_vector(w, w);
    EXPECT_TRUE(near(w, v));

    // The same transform kept with its translation in row 3.
    Matrix4f rows, inv_rows, want;
    // Transposing m moves its translation into row 3. invert_rigid_row keeps that layout, so it is
    // compared with the transpose of r; invert_rigid_transposed reads the same layout but returns
    // the translation in column 3, so it is compared with r itself.
    rows.transpose(m);
    inv_rows.invert_rigid_row(rows);
    want.transpose(r);
    EXPECT_TRUE(near(inv_rows, want));
    inv_rows.invert_rigid_transposed(rows);
    EXPECT_TRUE(near(inv_rows, r));
}

TEST(VecmathMatrix4f, RotationsTurnTheAxes)
{
    struct Case {
        void (Matrix4f::*rotate)(float);
        Point3<float> from, to;
    };
    // Positive angles turn Y to Z, Z to X and X to Y, the right-handed convention for column
    // vectors. A sign error in one rotation would send its axis to the opposite direction.
    const Case cases[] = {
        {&Matrix4f::rotate_x, Point3<float>(0, 1, 0), Point3<float>(0, 0, 1)},
        {&Matrix4f::rotate_y, Point3<float>(0, 0, 1), Point3<float>(1, 0, 0)},
        {&Matrix4f::rotate_z, Point3<float>(1, 0, 0), Point3<float>(0, 1, 0)},
    };
    for (const Case& c : cases) {
        Matrix4f m = identity4();
        (m.*c.rotate)(kPi / 2);
        Point3<float> out;
        m.transform_point(c.from, out);
        EXPECT_TRUE(near(out, c.to));
    }

    // The setters give the same matrices as rotating the identity.
    Matrix4f set, turned = identity4();
    set.rot_y(0.3f);
    turned.rotate_y(0.3f);
    EXPECT_TRUE(set.equals(turned));
    // set still holds the Y rotation here. The expected matrix has no trace of it, so the setter
    // replaces every element instead of multiplying.
    set.rot_x(2.5f);
    EXPECT_TRUE(near(set, Matrix4f(1, 0, 0, 0, 0, std::cos(2.5f), -std::sin(2.5f), 0, 0, std::sin(2.5f),
                                   std::cos(2.5f), 0, 0, 0, 0, 1)));
    float sc[2];
    // The sine goes to element 0 and the cosine to element 1.
    sincos(0.5f, sc);
    EXPECT_NEAR(sc[0], std::sin(0.5f), 1e-6f);
    EXPECT_NEAR(sc[1], std::cos(0.5f), 1e-6f);
}

TEST(VecmathMatrix4f, ThreeAngleFormsPostMultiplyInTheirOrder)
{
    const float ax = 0.3f, ay = -1.1f, az = 2.0f;
    Matrix4f rx, ry, rz;
    rx.rot_x(ax);
    ry.rot_y(ay);
    rz.rot_z(az);
    struct Case {
        void (Matrix4f::*rotate)(float, float, float);
        const Matrix4f *first, *second, *third;
    };
    // The letters in each name give the multiplication order from left to right, while the
    // arguments are passed as x, y, z angles in every case. So rotate_zxy gives M * Rz * Rx * Ry,
    // and a column vector meets Ry first.
    const Case cases[] = {
        {&Matrix4f::rotate_xyz, &rx, &ry, &rz},
        {&Matrix4f::rotate_yxz, &ry, &rx, &rz},
        {&Matrix4f::rotate_zxy, &rz, &rx, &ry},
        {&Matrix4f::rotate_zyx, &rz, &ry, &rx},
    };
    for (const Case& c : cases) {
        // Starting from a rotated and translated matrix makes the side matter; from the identity,
        // multiplying on the left or the right would give the same result.
        Matrix4f want = rigid();
        want.mul(want, *c.first);
        want.mul(want, *c.second);
        want.mul(want, *c.third);
        Matrix4f got = rigid();
        (got.*c.rotate)(ax, ay, az);
        EXPECT_TRUE(near(got, want));
    }

    // Zero angles compute nothing: every bit stays, -0 included.
    Matrix4f m = kA;
    // A real multiplication by the identity would lose this sign: row 2 times column 2 is 0*0 +
    // 1*0 + -0*1 + 2*0, which sums to +0. The byte comparison therefore shows that zero angles
    // skip the work.
    m.set_element(2, 2, -0.0f);
    const Matrix4f before = m;
    m.rotate_xyz(0, 0, 0);
    m.rotate_zyx(0, 0, 0);
    EXPECT_EQ(std::memcmp(&m, &before, sizeof(m)), 0);
}

TEST(VecmathMatrix4f, ScaleAndTranslatePostMultiply)
{
    Matrix4f a = identity4();
    // Each call is multiplied on the right, so the later translation passes through the earlier
    // scale and 1 becomes 2. In the reverse order below, the scale leaves column 3 untouched and 1
    // stays 1.
    a.scale(2, 2, 2);
    a.translate(1, 0, 0);
    Tuple4<float> col;
    a.get_column(3, col);
    EXPECT_EQ(col, Tuple4<float>(2, 0, 0, 1));

    Matrix4f b = identity4();
    b.translate(1, 0, 0);
    b.scale(2, 2, 2);
    b.get_column(3, col);
    EXPECT_EQ(col, Tuple4<float>(1, 0, 0, 1));

    // translate is the product with a translation matrix; scale leaves row 3 alone.
    Matrix4f t, want, got = kA;
    t.set_translation(Vector3<float>(3, -1, 2));
    want.mul(kA, t);
    got.translate(3, -1, 2);
    EXPECT_TRUE(got.equals(want));
    got = kA;
    // Columns 0 to 2 are multiplied by 2, 3 and 4 in the top three rows only: row 0 goes from (2,
    // 1, 0) to (4, 3, 0). Row 3 stays (1, 0, 2, 5), where a full product with a scale matrix would
    // give (2, 0, 8, 5).
    got.scale(2, 3, 4);
    EXPECT_TRUE(got.equals(Matrix4f(4, 3, 0, 1, 2, 9, 4, 0, 0, 3, 16, 2, 1, 0, 2, 5)));
}

TEST(VecmathMatrix4f, Setters)
{
    Matrix4f m;
    Tuple4<float> col;
    // This form scales the translation as well, giving (2, 4, 6). The form below that takes a 3x3
    // block scales only the block and keeps (1, 2, 3).
    m.set(Vector3<float>(1, 2, 3), 2);
    m.get_column(3, col);
    EXPECT_EQ(col, Tuple4<float>(2, 4, 6, 1));
    EXPECT_EQ(m.get_element(1, 1), 2.0f);

    Matrix3<float> i3;
    i3.set_identity();
    m.set(i3, Vector3<float>(1, 2, 3), 2);
    m.get_column(3, col);
    EXPECT_EQ(col, Tuple4<float>(1, 2, 3, 1));
    EXPECT_EQ(m.get_element(2, 2), 2.0f);

    m.set(5.0f);
    EXPECT_TRUE(m.equals(Matrix4f(5, 0, 0, 0, 0, 5, 0, 0, 0, 0, 5, 0, 0, 0, 0, 1)));
    // Starting from kA, which has values in row 3 and column 3, shows that this setter resets both
    // to those of the identity.
    m = kA;
    m.set(Matrix3<float>(1, 2, 3, 4, 5, 6, 7, 8, 9));
    EXPECT_TRUE(m.equals(Matrix4f(1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0, 0, 0, 0, 1)));
}

TEST(VecmathMatrix4f, IndexErrorsAreReportedWithDefinedResults)
{
    struct Case {
        int32_t row, column, line;
    };
    // A bad row is reported at one line whatever the column. A bad column is reported at a line
    // that depends on the row, 11 apart: 389, 400, 411 and 422. The setter table follows the same
    // pattern from 954.
    const Case get_cases[] = {{4, 0, 385}, {-1, 2, 385}, {0, 4, 389}, {1, 7, 400}, {2, -1, 411}, {3, 4, 422}};
    for (const Case& c : get_cases) {
        // Starting at 1 shows that the 0 comes from the failed call.
        float got = 1;
        EXPECT_EQ(reports([&] { got = kA.get_element(c.row, c.column); }), report_line(kUnitMatrix4fImpl, c.line));
        EXPECT_EQ(got, 0.0f);
    }
    const Case set_cases[] = {{4, 0, 950}, {0, 4, 954}, {1, 4, 965}, {2, 4, 976}, {3, -1, 987}};
    for (const Case& c : set_cases) {
        Matrix4f m = kA;
        EXPECT_EQ(reports([&] { m.set_element(c.row, c.column, 99); }), report_line(kUnitMatrix4fImpl, c.line));
        EXPECT_TRUE(m.equals(kA));
    }

    Matrix4f m = kA;
    // The sevens show that a failed get_row or get_column leaves the caller's tuple as it was.
    Tuple4<float> t(7, 7, 7, 7);
    EXPECT_EQ(reports([&] { m.get_row(4, t); }), report_line(kUnitMatrix4fImpl, 444));
    EXPECT_EQ(reports([&] { m.get_column(-1, t); }), report_line(kUnitMatrix4fImpl, 374));
    EXPECT_EQ(t, Tuple4<float>(7, 7, 7, 7));
    EXPECT_EQ(reports([&] { m.set_row(4, 1, 1, 1, 1); }), report_line(kUnitMatrix4fImpl, 1095));
    EXPECT_EQ(reports([&] { m.set_column(4, 1, 1, 1, 1); }), report_line(kUnitMatrix4fImpl, 939));
    EXPECT_TRUE(m.equals(kA));

    m.get_row(2, t);
    EXPECT_EQ(t, Tuple4<float>(0, 1, 4, 2));
    m.set_column(1, 9, 8, 7, 6);
    EXPECT_EQ(m.get_element(3, 1), 6.0f);
}

TEST(VecmathMatrix4f, Transforms)
{
    // A projective bottom row: the three-component forms do not divide, transform does
    // evaluate row 3.
    const Matrix4f proj(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 1, 0);
    Point3<float> p(2, 4, 8);
    // Row 3 would give w = z = 8. Dividing by it would turn the point into (0.25, 0.5, 1), so an
    // unchanged point proves that no division takes place.
    proj.transform_point(p, p);
    EXPECT_EQ(p, Tuple3f(2, 4, 8));
    Tuple4<float> h(2, 4, 8, 1);
    proj.transform(h, h);
    EXPECT_EQ(h, Tuple4<float>(2, 4, 8, 8));

    Vector3<float> v;
    // Each component is the sum of a row's first three elements: 2+1+0, 1+3+1 and 0+1+4. The point
    // below also adds column 3, (1, 0, 2), giving (4, 5, 7).
    kA.transform_vector(Vector3<float>(1, 1, 1), v);
    EXPECT_EQ(v, Tuple3f(3, 5, 5));  // column 3 ignored
    kA.transform_point(Point3<float>(1, 1, 1), p);
    EXPECT_EQ(p, Tuple3f(4, 5, 7));

    Point3<float> pts[3] = {Point3<float>(1, 1, 1), Point3<float>(0, 0, 0), Point3<float>(1, 0, 0)};
    // The array is transformed in place. The origin yields column 3 itself, and (1, 0, 0) yields
    // column 0 plus column 3: (2, 1, 0) + (1, 0, 2) = (3, 1, 2).
    kA.transform_points(pts, pts, 3);
    EXPECT_EQ(pts[0], Tuple3f(4, 5, 7));
    EXPECT_EQ(pts[1], Tuple3f(1, 0, 2));
    EXPECT_EQ(pts[2], Tuple3f(3, 1, 2));
    Vector3<float> vs[2] = {Vector3<float>(0, 0, 1), Vector3<float>(0, 1, 0)};
    kA.transform_vectors(vs, vs, 2);
    EXPECT_EQ(vs[0], Tuple3f(0, 1, 4));
    EXPECT_EQ(vs[1], Tuple3f(1, 3, 1));
}

TEST(VecmathMatrix4f, ScaleAndDecomposition)
{
    Matrix4f m = rigid();
    m.set_scale(3);
    EXPECT_NEAR(m.get_scale(), 3.0f, 1e-5f);

    Matrix3<float> r;
    Vector3<float> t;
    // get splits the matrix into three parts: it returns the scale and writes the rotation with
    // that scale removed, along with the translation. That is why r is compared with the block of
    // an unscaled rigid().
    EXPECT_NEAR(m.get(r, t), 3.0f, 1e-5f);
    EXPECT_EQ(t, Tuple3f(1, 2, 3));
    Matrix3<float> want;
    rigid().get_rotation_scale(want);
    EXPECT_TRUE(near(r, want));

    // set_rotation keeps the scale and the translation.
    Matrix3<float> rz;
    rz.rot_z(1.0f);
    m.set_rotation(rz);
    EXPECT_NEAR(m.get_scale(), 3.0f, 1e-5f);
    Matrix4f expect;
    expect.set(rz, Vector3<float>(1, 2, 3), 3);
    EXPECT_TRUE(near(m, expect));

    // The factor multiplies the scale already there, 3 * 0.5 = 1.5, whereas set_scale replaces it.
    m.mul_rotation_scale(0.5f);
    EXPECT_NEAR(m.get_scale(), 1.5f, 1e-5f);
    m.normalize();
    EXPECT_NEAR(m.get_scale(), 1.0f, 1e-6f);
    Matrix4f copy;
    // Only the 3x3 block is copied, so the translation of the default matrix stays 0.
    copy.copy_rotation_scale(m);
    EXPECT_EQ(copy.get_element(0, 1), m.get_element(0, 1));
    EXPECT_EQ(copy.get_element(0, 3), 0.0f);
}

TEST(VecmathMatrix4f, Comparison)
{
    Matrix4f m = kA;
    EXPECT_TRUE(m.epsilon_equals(kA, 0));
    // A NaN is neither equal to itself nor within any tolerance of another value, so a matrix
    // holding one does not even equal itself.
    m.set_element(3, 3, std::numeric_limits<float>::quiet_NaN());
    EXPECT_FALSE(m.epsilon_equals(kA, 0));
    EXPECT_FALSE(m.equals(m));
    Matrix4f n;
    // Negating zeros gives -0, which compares equal to 0 but hashes differently. Matrices that
    // equals accepts can therefore have different hash codes, which matters if they are used as
    // hash keys.
    n.negate();
    EXPECT_TRUE(std::signbit(n.m[5]));
    EXPECT_TRUE(n.equals(Matrix4f()));
    EXPECT_NE(n.hash_code(), Matrix4f().hash_code());
}

TEST(VecmathMatrix3, ProductsInverseAndAccess)
{
    const Matrix3<float> a(2, 1, 0, 1, 3, 1, 0, 1, 4), b(1, 2, 0, 0, 1, 3, 4, 0, 1);
    Matrix3<float> p = a;
    p *= b;
    EXPECT_EQ(p, Matrix3<float>(2, 5, 3, 5, 5, 10, 16, 1, 7));

    Matrix3<float> at, bt, want, got;
    at.transpose(a);
    bt.transpose(b);
    want.mul(at, bt);
    // The result is the transpose of a times the transpose of b, in that order. It is not the
    // transpose of a * b, which would reverse the factors.
    got.mul_transpose_both(a, b);
    EXPECT_EQ(got, want);
    want.mul(at, b);
    got.mul_transpose_left(a, b);
    EXPECT_EQ(got, want);
    want.mul(a, bt);
    got.mul_transpose_right(a, b);
    EXPECT_EQ(got, want);

    EXPECT_EQ(a.determinant(), 18.0f);
    Matrix3<float> inv;
    inv.invert(a);
    Matrix3<float> i3, id;
    i3.mul(a, inv);
    id.set_identity();
    EXPECT_TRUE(near(i3, id));

    Matrix3<float> zero;
    EXPECT_EQ(reports([&] { inv.invert(zero); }), report_line(kUnitVecmathImpl, 242));
    EXPECT_EQ(inv, zero);  // holds the copied source

    // All the failing setter calls below act on this copy, so the later comparison with a shows
    // that none of them wrote anything.
    Matrix3<float> m = a;
    Tuple3f t(5, 5, 5);
    EXPECT_EQ(reports([&] { m.get_row(3, t); }), report_line(kUnitVecmathImpl, 214));
    EXPECT_EQ(t, Tuple3f(5, 5, 5));
    // Unlike the form with an output argument, which leaves the tuple alone, the form that returns
    // a value has to return something: a zero tuple.
    EXPECT_EQ(reports([&] { t = m.get_column(-1); }), report_line(kUnitVecmathImpl, 164));
    EXPECT_EQ(t, Tuple3f(0, 0, 0));
    EXPECT_EQ(reports([&] { EXPECT_EQ(m.get_element(3, 0), 0.0f); }), report_line(kUnitVecmathImpl, 175));
    EXPECT_EQ(reports([&] { m.get_element(2, 3); }), report_line(kUnitVecmathImpl, 199));
    EXPECT_EQ(reports([&] { m.set_element(1, -1, 0); }), report_line(kUnitVecmathImpl, 461));
    EXPECT_EQ(reports([&] { m.set_element(-1, 0, 0); }), report_line(kUnitVecmathImpl, 447));
    EXPECT_EQ(reports([&] { m.set_row(3, t); }), report_line(kUnitVecmathImpl, 491));
    EXPECT_EQ(reports([&] { m.set_column(3, t); }), report_line(kUnitVecmathImpl, 436));
    EXPECT_EQ(m, a);
    EXPECT_EQ(m.get_row(1), Tuple3f(1, 3, 1));
    EXPECT_EQ(m.get_column(2), Tuple3f(0, 1, 4));
}

TEST(VecmathMatrix3, NormalisationAndTransform)
{
    // The columns have lengths 2, 4 and 3. Normalising brings each to length 1 and keeps its
    // direction, so (0, 0, -4) becomes (0, 0, -1).
    Matrix3<float> m(2, 0, 0, 0, 0, 3, 0, -4, 0);
    Matrix3<float> n;
    n.normalize(m);
    EXPECT_EQ(n, Matrix3<float>(1, 0, 0, 0, 0, 1, 0, -1, 0));
    EXPECT_NEAR(n.get_scale(), 1.0f, 1e-6f);
    n.set_scale(2);
    EXPECT_NEAR(n.get_scale(), 2.0f, 1e-6f);

    // normalize_cp rebuilds column 2 from columns 0 and 1.
    Matrix3<float> cp;
    // The nines in column 2 are ignored: columns 0 and 1 normalise to the X and Y axes, and their
    // cross product gives (0, 0, 1).
    cp.normalize_cp(Matrix3<float>(3, 0, 9, 0, 5, 9, 0, 0, 9));
    EXPECT_EQ(cp, Matrix3<float>(1, 0, 0, 0, 1, 0, 0, 0, 1));

    // The 3x3 elementary rotations match the 4x4 ones.
    Matrix3<float> rx;
    rx.rot_x(kPi / 2);
    Tuple3f v(0, 1, 0);
    rx.transform(v);
    EXPECT_TRUE(near(v, Tuple3f(0, 0, 1)));
    Matrix4f r4;
    // The setter is called on a default, all-zero matrix, so it has to write the whole block
    // without relying on an identity.
    r4.rot_z(0.8f);
    Matrix3<float> r3, r4block;
    r3.rot_z(0.8f);
    r4.get_rotation_scale(r4block);
    EXPECT_TRUE(near(r3, r4block, 1e-6f));
}

}  // namespace
