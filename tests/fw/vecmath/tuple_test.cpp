// Tuples, points and vectors of the vector math.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>
#include <type_traits>
#include <vector>

#include "fw/prj/vecmath/prj_vecmath.h"
#include "tests/fw/vecmath/vecmath_test_util.h"

namespace {

using namespace prj::vecmath;
using vecmath_test::near;
using vecmath_test::report_line;
using vecmath_test::reports;

// NaN compares unequal to everything, itself included, so the tests check a NaN result with
// std::isnan or EXPECT_FALSE and never with EXPECT_EQ.
const float kNaN = std::numeric_limits<float>::quiet_NaN();

// Plain values: the components and nothing else, contiguous in arrays.
static_assert(sizeof(Tuple2<float>) == 8 && sizeof(Point3<float>) == 12 && sizeof(Vector4<float>) == 16);
// Trivially copyable points with standard layout are what allow an array of them to be handed over
// as a flat run of floats, as the ConstructionAndTheFourthComponent test does.
static_assert(std::is_trivially_copyable_v<Point3<float>> && std::is_standard_layout_v<Vector3<float>>);
static_assert(sizeof(Quaternion<float>) == 16 && sizeof(AxisAngle<float>) == 16 && sizeof(Color3<float>) == 12);

TEST(VecmathTuple, ConstructionAndTheFourthComponent)
{
    EXPECT_EQ(Vector3<float>(), Tuple3f(0, 0, 0));

    const Tuple3f t(1, 2, 3);
    EXPECT_EQ(Point4<float>(t), Tuple4<float>(1, 2, 3, 1));
    EXPECT_EQ(Vector4<float>(t), Tuple4<float>(1, 2, 3, 0));
    // The 9s make a skipped fourth component visible: set from a three-component tuple must
    // overwrite w too, with 1 for a point and 0 for a vector.
    Point4<float> p(9, 9, 9, 9);
    Vector4<float> v(9, 9, 9, 9);
    p.set(t);
    v.set(t);
    EXPECT_EQ(p, Tuple4<float>(1, 2, 3, 1));
    EXPECT_EQ(v, Tuple4<float>(1, 2, 3, 0));

    // From a four-float array w is taken as given, so it stays 7 and is not forced to 1.
    const float a[4] = {4, 5, 6, 7};
    EXPECT_EQ(Point4<float>(a), Tuple4<float>(4, 5, 6, 7));
    std::vector<Point3<float>> pts{Point3<float>(1, 2, 3), Point3<float>(4, 5, 6)};
    // Three floats per point and no padding put index 4 at the second point's y, which is 5.
    EXPECT_EQ(reinterpret_cast<const float*>(pts.data())[4], 5.0f);
    float out[3];
    pts[1].get(out);
    EXPECT_EQ(out[2], 6.0f);
}

TEST(VecmathTuple, Arithmetic)
{
    Vector3<float> v(1, 2, 3);
    // Comparing addresses shows that += returns the object itself and not a copy.
    EXPECT_EQ(&(v += Tuple3f(1, 1, 1)), &v);
    EXPECT_EQ(v, Tuple3f(2, 3, 4));
    v -= Tuple3f(2, 2, 2);
    EXPECT_EQ(v, Tuple3f(0, 1, 2));
    v *= 3;
    EXPECT_EQ(v, Tuple3f(0, 3, 6));
    v.scale_add(2, Tuple3f(1, 1, 1));  // 2 * this + b
    EXPECT_EQ(v, Tuple3f(1, 7, 13));
    // The three-argument form ignores the old value of v: -1 * (1, 2, 3) + (1, 1, 1) = (0, -1,
    // -2).
    v.scale_add(-1, Tuple3f(1, 2, 3), Tuple3f(1, 1, 1));
    EXPECT_EQ(v, Tuple3f(0, -1, -2));
    v.absolute();
    EXPECT_EQ(v, Tuple3f(0, 1, 2));

    // Negation flips sign bits, so +0 becomes -0.
    v.negate();
    // The sign bit has to be read directly, because -0 == +0 and the tuple comparison below would
    // pass with either zero.
    EXPECT_TRUE(std::signbit(v.x));
    EXPECT_EQ(v, Tuple3f(0, -1, -2));

    Tuple2<float> a(2, 4), b;
    // The second argument is subtracted from the first: (1 - 2, 1 - 4) = (-1, -3).
    b.sub(Tuple2<float>(1, 1), a);
    EXPECT_EQ(b, Tuple2<float>(-1, -3));
    b.add(a, a);
    EXPECT_EQ(b, Tuple2<float>(4, 8));
}

TEST(VecmathTuple, InterpolateReachesBothEnds)
{
    // Components of very different size and sign are compared exactly at t = 0 and t = 1. A form
    // such as a + t * (b - a) may round in the subtraction and miss b, while (1 - t) * a + t * b
    // gives each end back unchanged.
    const Tuple4<float> a(1, -2, 3.5f, 1e-7f), b(-7, 0.1f, 1e6f, 3);
    Tuple4<float> r;
    r.interpolate(a, b, 0);
    EXPECT_EQ(r, a);
    r.interpolate(a, b, 1);
    EXPECT_EQ(r, b);
    r.interpolate(Tuple4<float>(0, 0, 0, 0), Tuple4<float>(4, 8, 12, 16), 0.25f);
    EXPECT_EQ(r, Tuple4<float>(1, 2, 3, 4));
    r.set(0, 0, 0, 0);
    r.interpolate(Tuple4<float>(4, 8, 12, 16), 0.75f);  // t * b + (1 - t) * this
    EXPECT_EQ(r, Tuple4<float>(3, 6, 9, 12));
}

TEST(VecmathTuple, Clamps)
{
    // The bounds stand in the argument order of clamp, upper before lower. The second case fixes
    // the order of the steps: 3 is first cut to the upper bound 0 and then raised to the lower
    // bound 1; the reverse order would end at 0.
    struct Case {
        float upper, lower;
        Tuple3f want;
    };
    const Case cases[] = {
        {1, 0, Tuple3f(0, 0.5f, 1)},
        {0, 1, Tuple3f(1, 1, 1)},  // upper < lower: everything ends as lower
    };
    for (const Case& c : cases) {
        Tuple3f t;
        t.clamp(c.upper, c.lower, Tuple3f(-2, 0.5f, 3));
        EXPECT_EQ(t, c.want) << c.upper << " " << c.lower;
    }
    Tuple2<float> t(-1, 2);
    t.clamp_min(0);
    EXPECT_EQ(t, Tuple2<float>(0, 2));
    t.clamp_max(0, Tuple2<float>(-1, 2));
    EXPECT_EQ(t, Tuple2<float>(-1, 0));

    // A NaN component stays NaN; a NaN bound changes nothing.
    Tuple2<float> n(kNaN, 5);
    // Only y moves, from 5 to the upper bound 1. The comparisons with NaN are false, so x is not
    // replaced by a bound.
    n.clamp(1, 0);
    EXPECT_TRUE(std::isnan(n.x));
    EXPECT_EQ(n.y, 1.0f);
    n.set(-3, 5);
    n.clamp(kNaN, kNaN);
    EXPECT_EQ(n, Tuple2<float>(-3, 5));
}

TEST(VecmathTuple, ComparisonAndHash)
{
    EXPECT_TRUE(Tuple3f(0, 0, 0).equals(Tuple3f(-0.0f, 0, 0)));
    EXPECT_FALSE(Tuple3f(kNaN, 0, 0) == Tuple3f(kNaN, 0, 0));
    EXPECT_TRUE(Tuple3f(1, 2, 3) != Tuple3f(1, 2, 4));

    // The tolerance is inclusive: the difference is exactly 0.5 and still passes. For the same
    // reason a tolerance of 0 accepts equal tuples, while a negative one rejects even those.
    EXPECT_TRUE(Tuple2<float>(1, 2).epsilon_equals(Tuple2<float>(1.5f, 2), 0.5f));
    EXPECT_FALSE(Tuple2<float>(1, 2).epsilon_equals(Tuple2<float>(1.5f, 2), 0.4f));
    EXPECT_TRUE(Tuple2<float>(1, 2).epsilon_equals(Tuple2<float>(1, 2), 0));
    EXPECT_FALSE(Tuple2<float>(1, 2).epsilon_equals(Tuple2<float>(1, 2), -1));
    EXPECT_FALSE(approx_equal(kNaN, 0, 1e30f));

    // The expected values follow h = (h << 1) ^ byte, with the bytes taken as signed and h
    // starting at 0, so leading zero bytes leave it at 0.
    EXPECT_EQ(Tuple2<float>(0, 0).hash_code(), 0);
    // 1.0f is stored as 00 00 80 3F in little-endian order, which gives (-128 * 2) ^ 63 = -193.
    // The four zero bytes of y then double that four times: -193 * 16 = -3088.
    EXPECT_EQ(Tuple2<float>(1, 0).hash_code(), -3088);
    EXPECT_EQ(Tuple2<float>(0, 1).hash_code(), -193);
    const unsigned char bytes[] = {0x00, 0x00, 0x80, 0x3F};
    EXPECT_EQ(hash_code(bytes, sizeof(bytes)), -193);
    // Long inputs shift the early bytes out (no overflow): 0x5555... after 200 bytes of -1.
    const std::vector<unsigned char> many(200, 0xFF);
    // Each 0xFF byte turns h into ~(2 * h): -1, 1, -3, 5 and so on. The alternating bits fill all
    // 64 positions, and an even number of bytes ends on the positive pattern.
    EXPECT_EQ(hash_code(many.data(), many.size()), INT64_C(6148914691236517205));
}

TEST(VecmathPoint, Distances)
{
    // The component differences are 1, 3 and 2 in size: the largest is 3, the sum 6 and the sum of
    // squares 14.
    const Point3<float> a(0, 0, 0), b(1, -3, 2);
    EXPECT_EQ(a.distance_linf(b), 3.0f);
    EXPECT_EQ(a.distance_l1(b), 6.0f);
    EXPECT_EQ(a.distance_squared(b), 14.0f);
    EXPECT_FLOAT_EQ(a.distance(b), std::sqrt(14.0f));
    // The fourth component counts like the others; here |1 - (-4)| = 5 decides the result.
    EXPECT_EQ(Point4<float>(1, 1, 1, 1).distance_linf(Point4<float>(1, 2, 1, -4)), 5.0f);
    EXPECT_EQ(Point2<float>(0, 0).distance(Point2<float>(3, 4)), 5.0f);

    Point3<float> p;
    // Projection divides by the fourth component, here 2. The four-component point below also gets
    // w = 1.
    p.project(Tuple4<float>(2, 4, 6, 2));
    EXPECT_EQ(p, Tuple3f(1, 2, 3));
    Point4<float> q;
    q.project(Tuple4<float>(2, 4, 6, 2));
    EXPECT_EQ(q, Tuple4<float>(1, 2, 3, 1));
}

TEST(VecmathVector, LengthDotCross)
{
    EXPECT_EQ(Vector2<float>(3, 4).length(), 5.0f);
    EXPECT_EQ(Vector4<float>(1, 2, 3, 4).length_squared(), 30.0f);
    EXPECT_EQ(Vector3<float>(1, 2, 3).dot(Tuple3f(4, -5, 6)), 12.0f);

    Vector3<float> c;
    c.cross(Tuple3f(1, 0, 0), Tuple3f(0, 1, 0));
    EXPECT_EQ(c, Tuple3f(0, 0, 1));
    Vector3<float> a(1, 2, 3);
    // With a as its own destination, x must not be stored before y is computed: y = 3 * 4 - 1 * 6
    // = 6, but with the new x of -3 it would become 12 + 18 = 30.
    a.cross(a, Tuple3f(4, 5, 6));  // the destination may be an operand
    EXPECT_EQ(a, Tuple3f(-3, 6, -3));
}

TEST(VecmathVector, NormalizeReportsAZeroLength)
{
    Vector2<float> v2(3, 4);
    v2.normalize();
    EXPECT_TRUE(near(v2, Vector2<float>(0.6f, 0.8f)));

    Vector3<float> v3;
    v3.normalize(Tuple3f(0, 0, 7));
    EXPECT_EQ(v3, Tuple3f(0, 0, 1));

    // Each size reports its own line and leaves the zeros (or the copied source).
    Vector2<float> z2(5, 5);
    Vector3<float> z3;
    Vector4<float> z4;
    // The whole captured output is compared, so one call must print exactly one report. z2 starts
    // as (5, 5), which lets the later check for zeros prove that the source was copied although
    // its length is zero.
    EXPECT_EQ(reports([&] { z2.normalize(Tuple2<float>(0, 0)); }), report_line(kUnitVecmath, 2030));
    EXPECT_EQ(reports([&] { z3.normalize(); }), report_line(kUnitVecmath, 2115));
    EXPECT_EQ(reports([&] { z4.normalize(); }), report_line(kUnitVecmath, 2214));
    EXPECT_EQ(z2, Tuple2<float>(0, 0));
    EXPECT_EQ(z3, Tuple3f(0, 0, 0));
}

TEST(VecmathVector, Angles)
{
    const float pi = std::numbers::pi_v<float>;
    // The angle has no direction: a clockwise quarter turn also gives +pi/2.
    EXPECT_FLOAT_EQ(Vector2<float>(1, 0).angle(Tuple2<float>(0, -1)), pi / 2);
    EXPECT_FLOAT_EQ(Vector3<float>(1, 0, 0).angle(Tuple3f(-1, 0, 0)), pi);
    EXPECT_FLOAT_EQ(Vector3<float>(1, 0, 0).angle(Tuple3f(1, 1, 0)), pi / 4);
    EXPECT_FLOAT_EQ(Vector4<float>(1, 0, 0, 0).angle(Tuple4<float>(0, 0, 0, 3)), pi / 2);
    // Two zero vectors have no angle, and the result is NaN, not 0.
    EXPECT_TRUE(std::isnan(Vector4<float>().angle(Tuple4<float>())));
}

TEST(VecmathVector, Projections)
{
    Vector3<float> v;
    // The squared length is 2.5e-7, so the result is zero and not the exact projection (3, 0, 0).
    v.project_on_vector(Tuple3f(3, 4, 5), Tuple3f(0.0005f, 0, 0));  // |d|^2 below 1e-6
    EXPECT_EQ(v, Tuple3f(0, 0, 0));
    // The direction need not have unit length: 6 / 4 = 1.5 times (2, 0, 0) gives (3, 0, 0).
    v.project_on_vector(Tuple3f(3, 4, 5), Tuple3f(2, 0, 0));
    EXPECT_EQ(v, Tuple3f(3, 0, 0));
    v.set(1, 1, 0);
    v.project_on_vector(Tuple3f(0, 2, 0));
    EXPECT_EQ(v, Tuple3f(0, 1, 0));

    v.project_on_plane(Tuple3f(3, 4, 5), Tuple3f(0, 0, 1));
    EXPECT_EQ(v, Tuple3f(3, 4, 0));
    v.set(1, 2, 3);
    v.project_on_plane(Tuple3f(1, 0, 0));
    EXPECT_EQ(v, Tuple3f(0, 2, 3));
}

TEST(VecmathTuple, RoundToIntTiesToEven)
{
    // 2.5 and -2.5 tell ties-to-even from rounding half away from zero, which would give 3 and -3;
    // 1.6 and -3.7 rule out plain truncation.
    const struct {
        float x;
        int32_t want;
    } cases[] = {{0.0f, 0}, {1.4f, 1}, {1.6f, 2}, {2.5f, 2}, {3.5f, 4}, {-2.5f, -2}, {-3.7f, -4}, {4194303.0f, 4194303}};
    for (const auto& c : cases) EXPECT_EQ(round_to_int(c.x), c.want) << c.x;
}

}  // namespace
