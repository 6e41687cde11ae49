// Quaternions, axis-angle rotations and their conversions to and from matrices.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "fw/prj/vecmath/matrix4f.h"
#include "tests/fw/vecmath/vecmath_test_util.h"

namespace {

using namespace prj::vecmath;
using vecmath_test::near;
using vecmath_test::report_line;
using vecmath_test::reports;
using Quat = Quaternion<float>;
using Axis = AxisAngle<float>;

const float kPi = std::numbers::pi_v<float>;
const float kS45 = std::sin(kPi / 4);

Matrix3<float> block(const Matrix4f& m)
{
    Matrix3<float> r;
    m.get_rotation_scale(r);
    return r;
}

Matrix3<float> identity3()
{
    Matrix3<float> r;
    r.set_identity();
    return r;
}

TEST(VecmathQuaternion, HamiltonProduct)
{
    const Quat quarter_z(0, 0, kS45, kS45);
    Quat q;
    q.mul(quarter_z, quarter_z);
    EXPECT_TRUE(near(q, Quat(0, 0, 1, 0)));

    // i j = k, j i = -k; the destination may be an operand.
    Quat i(1, 0, 0, 0), j(0, 1, 0, 0);
    q.mul(i, j);
    EXPECT_EQ(q, Quat(0, 0, 1, 0));
    j *= i;
    EXPECT_EQ(j, Quat(0, 0, -1, 0));

    // The matrix of a product is the product of the matrices (b acts first).
    Quat a(0.1f, 0.7f, -0.2f, 0.5f), b(-0.6f, 0.2f, 0.3f, 0.4f), ab;
    a.normalize();
    b.normalize();
    ab.mul(a, b);
    Matrix4f ma, mb, mab, prod;
    ma.set(a);
    mb.set(b);
    mab.set(ab);
    prod.mul(ma, mb);
    EXPECT_TRUE(near(mab, prod));
}

TEST(VecmathQuaternion, InverseAndNormalize)
{
    Quat q(1, 2, 3, 4);
    q.inverse();
    EXPECT_TRUE(near(q, Quat(-1 / 30.f, -2 / 30.f, -3 / 30.f, 4 / 30.f), 1e-7f));
    Quat c;
    c.conjugate(Quat(1, 2, 3, 4));
    EXPECT_EQ(c, Quat(-1, -2, -3, 4));

    const Quat r(0.3f, -1.5f, 2, 0.25f);
    Quat self;
    self.mul_inverse(r, r);
    EXPECT_TRUE(near(self, Quat(0, 0, 0, 1)));
    self = r;
    self.mul_inverse(r);
    EXPECT_TRUE(near(self, Quat(0, 0, 0, 1)));

    // A zero quaternion cannot be inverted: reported, nothing written.
    const Quat zero;
    Quat out(5, 5, 5, 5);
    EXPECT_EQ(reports([&] { out.mul_inverse(r, zero); }), report_line(kUnitVecmathImpl, 1572));
    EXPECT_EQ(reports([&] { out.mul_inverse(zero); }), report_line(kUnitVecmathImpl, 1559));
    EXPECT_EQ(out, Quat(5, 5, 5, 5));
    EXPECT_EQ(reports([&] { out.inverse(zero); }), report_line(kUnitVecmathImpl, 1531));
    EXPECT_EQ(out, zero);  // the source form copied its source first

    Quat n(0, 0, 0, 2);
    n.normalize();
    EXPECT_EQ(n, Quat(0, 0, 0, 1));
    n.set(0, 0, 0, 0);
    EXPECT_EQ(reports([&] { n.normalize(); }), report_line(kUnitVecmathImpl, 1585));
    EXPECT_EQ(n, zero);
    EXPECT_EQ(Quat(1, 2, 3, 4).norm(), 30.0f);
}

TEST(VecmathQuaternion, SphericalInterpolation)
{
    const Quat id(0, 0, 0, 1), half_z(0, 0, 1, 0);
    Quat q;
    q.interpolate(id, half_z, 0.5f);
    EXPECT_TRUE(near(q, Quat(0, 0, kS45, kS45)));
    q.interpolate(id, half_z, 0.25f);  // an eighth turn of the way: angle pi / 4
    EXPECT_TRUE(near(q, Quat(0, 0, std::sin(kPi / 8), std::cos(kPi / 8))));
    q = id;
    q.interpolate(half_z, 1);
    EXPECT_TRUE(near(q, half_z));

    // Unnormalised operands are normalised first; parallel ones leave the normalised a.
    q.interpolate(Quat(0, 0, 0, 3), Quat(0, 0, 4, 0), 0.5f);
    EXPECT_TRUE(near(q, Quat(0, 0, kS45, kS45)));
    const Quat a(0, 6, 0, 8);
    Quat dest(9, 9, 9, 9);
    dest.interpolate(a, a, 0.5f);
    EXPECT_TRUE(near(dest, Quat(0, 0.6f, 0, 0.8f)));
    Quat one = a;
    one.interpolate(a, 0.3f);
    EXPECT_TRUE(near(one, Quat(0, 0.6f, 0, 0.8f)));

    // No sign flip: q and -q give a path through the other hemisphere.
    q.interpolate(id, Quat(0, 0, 0, -1), 0.5f);
    EXPECT_FALSE(q.epsilon_equals(id, 1e-3f));
}

TEST(VecmathQuaternion, FromMatrix)
{
    struct Case {
        const char* name;
        Matrix3<float> m;
        Quat want;
    };
    const Case cases[] = {
        {"identity", identity3(), Quat(0, 0, 0, 1)},
        {"half turn x", Matrix3<float>(1, 0, 0, 0, -1, 0, 0, 0, -1), Quat(1, 0, 0, 0)},
        {"half turn y", Matrix3<float>(-1, 0, 0, 0, 1, 0, 0, 0, -1), Quat(0, 1, 0, 0)},
        {"half turn z", Matrix3<float>(-1, 0, 0, 0, -1, 0, 0, 0, 1), Quat(0, 0, 1, 0)},
        {"quarter turn z", Matrix3<float>(0, -1, 0, 1, 0, 0, 0, 0, 1), Quat(0, 0, kS45, kS45)},
    };
    for (const Case& c : cases) {
        Quat q;
        q.set(c.m);
        EXPECT_TRUE(near(q, c.want)) << c.name;
    }

    // Round trips through every branch of the conversion, each a rotation by 2.6 rad.
    const Tuple3f axes[] = {Tuple3f(0.2f, 0.3f, 0.9f), Tuple3f(0.9f, 0.2f, 0.1f), Tuple3f(0.1f, -0.9f, 0.3f),
                            Tuple3f(-0.2f, 0.1f, 0.9f)};
    for (const Tuple3f& ax : axes) {
        Quat q;
        q.set(Axis(Vector3<float>(ax), 2.6f));
        Matrix3<float> m;
        m.set(q);
        Quat back;
        back.set(m);
        if (back.w * q.w < 0) back.negate();
        EXPECT_TRUE(near(back, q)) << ax.x << " " << ax.y << " " << ax.z;
    }

    // The 4x4 form reads the 3x3 block and normalises.
    Matrix4f m4;
    m4.rot_z(kPi / 2);
    m4.translate(5, 6, 7);
    Quat q4;
    m4.get(q4);
    EXPECT_TRUE(near(q4, Quat(0, 0, kS45, kS45)));
    q4.set(m4);
    EXPECT_TRUE(near(q4, Quat(0, 0, kS45, kS45)));
}

TEST(VecmathQuaternion, ToMatrix)
{
    // A quarter turn about Z as a quaternion is the elementary Rz; a zero quaternion is
    // the identity; a non-unit quaternion is the rotation of its normalised form.
    Matrix4f rz, m;
    rz.rot_z(kPi / 2);
    m.set(Quat(0, 0, kS45, kS45));
    EXPECT_TRUE(near(m, rz));
    m.set(Quat(0, 0, 3, 3));
    EXPECT_TRUE(near(m, rz));
    Matrix3<float> m3;
    m3.set(Quat());
    EXPECT_EQ(m3, identity3());

    m.set(Quat(0, 0, kS45, kS45), Vector3<float>(1, 2, 3), 2);
    Matrix4f want = rz;
    want.mul_rotation_scale(2);
    want.set_column(3, 1, 2, 3, 1);
    EXPECT_TRUE(near(m, want));

    // set_rotation keeps scale and translation; set_rotation_scale replaces the block.
    m.set_rotation(Quat(0, 0, 0, 1));
    EXPECT_TRUE(near(m, Matrix4f(2, 0, 0, 1, 0, 2, 0, 2, 0, 0, 2, 3, 0, 0, 0, 1)));
    m.set_rotation_scale(Quat(0, 0, 0, 1));
    EXPECT_TRUE(near(m, Matrix4f(1, 0, 0, 1, 0, 1, 0, 2, 0, 0, 1, 3, 0, 0, 0, 1)));
}

TEST(VecmathAxisAngle, ToMatrixAndQuaternion)
{
    EXPECT_EQ(Axis(), Axis(0, 0, 1, 0));
    Matrix3<float> m3;
    m3.set(Axis());
    EXPECT_EQ(m3, identity3());

    // About an unnormalised X axis: the elementary Rx, in both matrix types.
    Matrix4f rx, m4;
    rx.rot_x(0.9f);
    m4.set(Axis(3, 0, 0, 0.9f));
    EXPECT_TRUE(near(m4, rx));
    m3.set(Axis(3, 0, 0, 0.9f));
    EXPECT_TRUE(near(m3, block(rx)));

    // An oblique axis: the matrix, the quaternion's matrix and the 4x4 setters agree.
    const Axis a(1, 2, -2, 1.3f);
    Quat q;
    q.set(a);
    Matrix3<float> from_q, from_a;
    from_q.set(q);
    from_a.set(a);
    EXPECT_TRUE(near(from_q, from_a));
    m4.set_identity();
    m4.set_rotation_scale(a);
    EXPECT_TRUE(near(block(m4), from_a));
    m4.set(a);
    EXPECT_TRUE(near(block(m4), from_a));
    Vector3<float> axis(1, 2, -2);
    axis.normalize();
    Vector3<float> turned;
    m4.transform_vector(axis, turned);
    EXPECT_TRUE(near(turned, axis));  // the axis is left in place

    // A zero axis is reported and gives cos(angle) times the identity.
    EXPECT_EQ(reports([&] { m3.set(Axis(0, 0, 0, 2.0f)); }), report_line(kUnitVecmathImpl, 85));
    Matrix3<float> want;
    want.set(std::cos(2.0f));
    EXPECT_TRUE(near(m3, want));

    Axis n(0, 3, 4, 1);
    n.normalize_axis();
    EXPECT_TRUE(n.epsilon_equals(Axis(0, 0.6f, 0.8f, 1), 1e-6f));
    float out[4];
    n.get(out);
    EXPECT_EQ(out[3], 1.0f);
}

TEST(VecmathAxisAngle, FromMatrixAndQuaternion)
{
    Axis a;
    Matrix3<float> rz;
    rz.rot_z(kPi / 2);
    a.set(rz);
    EXPECT_TRUE(a.epsilon_equals(Axis(0, 0, 1, kPi / 2), 1e-6f));
    Matrix4f m4;
    m4.rot_y(-1.0f);
    a.set(m4);
    EXPECT_TRUE(a.epsilon_equals(Axis(0, -1, 0, 1.0f), 1e-5f));

    // No rotation and a half turn have no axis to recover: reported, zero axis.
    EXPECT_EQ(reports([&] { a.set(identity3()); }), report_line(kUnitVecmath, 2115));
    EXPECT_EQ(a, Axis(0, 0, 0, 0));
    EXPECT_EQ(reports([&] { a.set(Matrix3<float>(1, 0, 0, 0, -1, 0, 0, 0, -1)); }), report_line(kUnitVecmath, 2115));
    EXPECT_TRUE(a.epsilon_equals(Axis(0, 0, 0, kPi), 1e-6f));

    a.set(Quat(0, 0, 0, 1));
    EXPECT_EQ(a, Axis(0, 0, 0, 0));
    a.set(Quat(0, kS45, 0, kS45));
    EXPECT_TRUE(a.epsilon_equals(Axis(0, 1, 0, kPi / 2), 1e-6f));
    EXPECT_NE(a.hash_code(), Axis().hash_code());
}

}  // namespace
