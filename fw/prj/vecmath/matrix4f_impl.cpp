// Out-of-line bodies of the 4x4 matrix.
#include "fw/prj/vecmath/matrix4f.h"

#include "fw/prj/vecmath/prj_vecmath_internal.h"
#include "mm/qel_mm.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace prj {
namespace vecmath {

// Sets, combines, inverts and decomposes a row-major 4x4 matrix in its own 16 floats, which are
// the only state its methods share. The scaled transform setters reset the whole matrix first,
// then write the 3x3 block, then scale it, and every rotation form reaches the block through the
// Matrix3 writer. Both general inverses run one template that has an SSE2 body and a scalar body;
// a change to the order of operations in one has to be made in the other to keep their bits equal.
// Methods that would read elements already overwritten copy their source first, so source and
// destination may be the same matrix.
void sincos(float angle, float sc[2])
{
    qel::mm::sincos(&sc[0], &sc[1], angle);
}

// --- construction and access -----------------------------------------------------------

Matrix4f::Matrix4f(float m00, float m01, float m02, float m03, float m10, float m11, float m12,
                   float m13, float m20, float m21, float m22, float m23, float m30, float m31,
                   float m32, float m33)
{
    set(m00, m01, m02, m03, m10, m11, m12, m13, m20, m21, m22, m23, m30, m31, m32, m33);
}

void Matrix4f::set(float m00, float m01, float m02, float m03, float m10, float m11, float m12,
                   float m13, float m20, float m21, float m22, float m23, float m30, float m31,
                   float m32, float m33)
{
    const float v[16] = {m00, m01, m02, m03, m10, m11, m12, m13, m20, m21, m22, m23, m30, m31, m32, m33};
    set(v);
}

// a must point to 16 readable floats in row-major order; there is no null check. Passing the
// matrix's own m is harmless, since each element is copied onto itself.
void Matrix4f::set(const float* a)
{
    for (int i = 0; i < 16; ++i) m[i] = a[i];
}

void Matrix4f::set_zero()
{
    *this = Matrix4f();
}

void Matrix4f::set_translation(const Vector3<float>& t)
{
    // Comes first because it writes all 16 elements and would wipe column 3 if it ran after the
    // stores.
    set_identity();
    m[3] = t.x;
    m[7] = t.y;
    m[11] = t.z;
}

void Matrix4f::set(const Vector3<float>& t, float s)
{
    set(s);
    // Here t is scaled too, unlike in the forms that take a rotation. With t = (1, 2, 3) and s =
    // 2, column 3 becomes (2, 4, 6), so a point p maps to s (p + t).
    m[3] = s * t.x;
    m[7] = s * t.y;
    m[11] = s * t.z;
}

void Matrix4f::set(float s)
{
    set(s, 0, 0, 0, 0, s, 0, 0, 0, 0, s, 0, 0, 0, 0, 1);
}

void Matrix4f::set(const Matrix3<float>& r)
{
    set(r, Vector3<float>(), 1.0f);
}

namespace {

// Identity with column 3 = t, then the 3x3 block = s R for any rotation form R.
template <class Rotation>
void set_transform(Matrix4f& m, const Rotation& r, const Vector3<float>& t, float s)
{
    // Resets everything, so it has to precede the block write. The two steps after it touch only
    // the 3x3 block, which is why t stays unscaled.
    m.set_translation(t);
    m.set_rotation_scale(r);
    m.mul_rotation_scale(s);
}

// The 3x3 block = R times the current scale, for any rotation form R.
template <class Rotation>
void set_rotation_keeping_scale(Matrix4f& m, const Rotation& r)
{
    // Has to be read before the block is overwritten. The result is one non-negative number, so a
    // mirroring or uneven scale is not kept: a block diag(1, 2, 2) gives sqrt(9 / 3), about 1.73,
    // on all three axes. A zero block gives 0 and stays zero whatever R is.
    const float s = m.get_scale();
    m.set_rotation_scale(r);
    m.mul_rotation_scale(s);
}

}  // namespace

void Matrix4f::set(const Matrix3<float>& r, const Vector3<float>& t, float s)
{
    set_transform(*this, r, t, s);
}

void Matrix4f::set(const Quaternion<float>& q)
{
    set(q, Vector3<float>(), 1.0f);
}

void Matrix4f::set(const Quaternion<float>& q, const Vector3<float>& t, float s)
{
    set_transform(*this, q, t, s);
}

void Matrix4f::set(const AxisAngle<float>& a)
{
    set_identity();
    set_rotation_scale(a);
}

// A positive angle turns y towards z: at a quarter turn (s = 1, c = 0) the vector (0, 1, 0) maps
// to (0, 0, 1).
void Matrix4f::rot_x(float angle)
{
    float s, c;
    qel::mm::sincos(&s, &c, angle);
    set(1, 0, 0, 0, 0, c, -s, 0, 0, s, c, 0, 0, 0, 0, 1);
}

// A positive angle turns z towards x, so the minus sign sits below the diagonal here, opposite to
// rot_x and rot_z.
void Matrix4f::rot_y(float angle)
{
    float s, c;
    qel::mm::sincos(&s, &c, angle);
    set(c, 0, s, 0, 0, 1, 0, 0, -s, 0, c, 0, 0, 0, 0, 1);
}

void Matrix4f::rot_z(float angle)
{
    float s, c;
    qel::mm::sincos(&s, &c, angle);
    set(c, -s, 0, 0, s, c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
}

float Matrix4f::get_element(int32_t row, int32_t column) const
{
    // The element is read only after the check passes, so a bad index never reaches past the 16
    // floats.
    return detail::element_ok(row, column, 4, kUnitMatrix4fImpl, 385, 389, 11) ? m[4 * row + column] : 0;
}

void Matrix4f::set_element(int32_t row, int32_t column, float value)
{
    if (detail::element_ok(row, column, 4, kUnitMatrix4fImpl, 950, 954, 11)) m[4 * row + column] = value;
}

void Matrix4f::get_row(int32_t row, Tuple4<float>& out) const
{
    if (detail::index_ok(row, 4, kUnitMatrix4fImpl, 444)) out.set(m + 4 * row);
}

void Matrix4f::get_column(int32_t column, Tuple4<float>& out) const
{
    // A column's elements lie 4 floats apart, so they are passed one by one, while get_row can
    // hand over a pointer to adjacent floats.
    if (detail::index_ok(column, 4, kUnitMatrix4fImpl, 374))
        out.set(m[column], m[4 + column], m[8 + column], m[12 + column]);
}

void Matrix4f::set_row(int32_t row, float x, float y, float z, float w)
{
    if (!detail::index_ok(row, 4, kUnitMatrix4fImpl, 1095)) return;
    m[4 * row] = x;
    m[4 * row + 1] = y;
    m[4 * row + 2] = z;
    m[4 * row + 3] = w;
}

void Matrix4f::set_column(int32_t column, float x, float y, float z, float w)
{
    if (!detail::index_ok(column, 4, kUnitMatrix4fImpl, 939)) return;
    m[column] = x;
    m[4 + column] = y;
    m[8 + column] = z;
    m[12 + column] = w;
}

// --- arithmetic ------------------------------------------------------------------------

void Matrix4f::add(const Matrix4f& a, const Matrix4f& b)
{
    // Each element is read before its own slot is written and no other slot matters, so a or b may
    // be this matrix without a copy. The one-operand forms rely on that.
    for (int i = 0; i < 16; ++i) m[i] = a.m[i] + b.m[i];
}

void Matrix4f::add(const Matrix4f& b)
{
    add(*this, b);
}

void Matrix4f::add(float s)
{
    for (float& e : m) e += s;
}

void Matrix4f::sub(const Matrix4f& a, const Matrix4f& b)
{
    for (int i = 0; i < 16; ++i) m[i] = a.m[i] - b.m[i];
}

void Matrix4f::sub(const Matrix4f& b)
{
    sub(*this, b);
}

void Matrix4f::negate()
{
    for (float& e : m) e = -e;
}

// Row 3 and the translation are multiplied as well, so m[15] = 1 becomes s. To resize a transform
// and keep its translation, mul_rotation_scale is the one to use.
void Matrix4f::mul(float s)
{
    for (float& e : m) e *= s;
}

void Matrix4f::mul_transpose_left(const Matrix4f& a, const Matrix4f& b)
{
    // The two numbers after each operand are its row step and column step: 4, 1 reads it as
    // stored, and 1, 4 reads it transposed, with element (r, c) at r + 4c. Here a is the
    // transposed one.
    detail::product(4, a.m, 1, 4, b.m, 4, 1, m);
}

void Matrix4f::mul_transpose_right(const Matrix4f& a, const Matrix4f& b)
{
    detail::product(4, a.m, 4, 1, b.m, 1, 4, m);
}

void Matrix4f::mul_rotation_scale(float s)
{
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) m[4 * r + c] *= s;
}

Matrix4f& Matrix4f::transpose(const Matrix4f& o)
{
    // The copy is needed because transpose() passes this matrix itself: m[1] = m[4] runs first,
    // and m[4] = m[1] would then read back the new value.
    const Matrix4f s = o;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) m[4 * r + c] = s.m[4 * c + r];
    return *this;
}

Matrix4f& Matrix4f::transpose()
{
    return transpose(*this);
}

namespace {

// The 2x2 minors of rows 0-1 (s) and rows 2-3 (c) that the determinant and the adjugate
// share.
struct Minors {
    // The digit names a column pair, the same for s and c: 0 is (0, 1), 1 is (0, 2), 2 is (0, 3),
    // 3 is (1, 2), 4 is (1, 3) and 5 is (2, 3).
    float s0, s1, s2, s3, s4, s5, c0, c1, c2, c3, c4, c5;

    explicit Minors(const float* a)
        : s0(a[0] * a[5] - a[1] * a[4]),
          s1(a[0] * a[6] - a[2] * a[4]),
          s2(a[0] * a[7] - a[3] * a[4]),
          s3(a[1] * a[6] - a[2] * a[5]),
          s4(a[1] * a[7] - a[3] * a[5]),
          s5(a[2] * a[7] - a[3] * a[6]),
          c0(a[8] * a[13] - a[9] * a[12]),
          c1(a[8] * a[14] - a[10] * a[12]),
          c2(a[8] * a[15] - a[11] * a[12]),
          c3(a[9] * a[14] - a[10] * a[13]),
          c4(a[9] * a[15] - a[11] * a[13]),
          c5(a[10] * a[15] - a[11] * a[14])
    {
    }
    // Expansion along the top two rows: each s is paired with the c of the two columns it leaves
    // out, so s0 on columns 0 and 1 meets c5 on columns 2 and 3. For the identity only s0 c5 = 1
    // is non-zero. The SSE2 body adds the terms in this same order.
    float determinant() const { return s0 * c5 - s1 * c4 + s2 * c3 + s3 * c2 - s4 * c1 + s5 * c0; }
};

}  // namespace

float Matrix4f::determinant() const
{
    return Minors(m).determinant();
}

namespace {

// The general inverse in place, rows 0 to Rows - 1 of it: the adjugate's elements beyond them are
// never computed, and row 3 is left as it is when Rows is 3. The elements written are invert's
// bits, from the same operations in the same order.
#if defined(__SSE2__)

// [a[I], a[I], b[I], b[I]].
template <int I>
__m128 pick_lane(__m128 a, __m128 b)
{
    return _mm_shuffle_ps(a, b, _MM_SHUFFLE(I, I, I, I));
}

// Column I of the rows r0 to r3 with its lanes swapped in pairs: [a[4 + I], a[I], a[12 + I], a[8 + I]].
template <int I>
__m128 swapped_column(__m128 r0, __m128 r1, __m128 r2, __m128 r3)
{
    // The swap is what the adjugate needs: its columns 0, 1, 2, 3 take their factors from source
    // rows 1, 0, 3, 2.
    return _mm_shuffle_ps(pick_lane<I>(r1, r0), pick_lane<I>(r3, r2), _MM_SHUFFLE(2, 0, 2, 0));
}

// Where a lane of b_lanes is set, ((-x1) k1 + x2 k2) - x3 k3; elsewhere (x1 k1 - x2 k2) + x3 k3:
// the two forms the adjugate's elements take, each lane through the same operations in the same
// order as the scalar expression.
__m128 cofactor_row(__m128 b_lanes, __m128 x1, __m128 k1, __m128 x2, __m128 k2, __m128 x3, __m128 k3)
{
    // The mask keeps only the sign bit of -0.0f, so the xor negates x1 in the chosen lanes before
    // the product, as the scalar expressions do.
    const __m128 p = _mm_mul_ps(_mm_xor_ps(x1, _mm_and_ps(b_lanes, _mm_set1_ps(-0.0f))), k1);
    const __m128 q = _mm_mul_ps(x2, k2);
    // Both results are computed and the mask picks one per lane, which takes the place of a
    // branch.
    const __m128 s = _mm_or_ps(_mm_and_ps(b_lanes, _mm_add_ps(p, q)), _mm_andnot_ps(b_lanes, _mm_sub_ps(p, q)));
    const __m128 r = _mm_mul_ps(x3, k3);
    return _mm_or_ps(_mm_and_ps(b_lanes, _mm_sub_ps(s, r)), _mm_andnot_ps(b_lanes, _mm_add_ps(s, r)));
}

// The general inverse in place, rows 0 to Rows - 1 of it, four elements at a time: the minors
// as [c_k, c_k, s_k, s_k], the determinant in the scalar order from them, and each row of the
// adjugate by cofactor_row. Every element is the bits the scalar code gives it.
template <int Rows>
bool invert_rows(float* m)
{
    const __m128 r0 = _mm_loadu_ps(m), r1 = _mm_loadu_ps(m + 4), r2 = _mm_loadu_ps(m + 8), r3 = _mm_loadu_ps(m + 12);
    // l holds rows 2 and 0, h holds rows 3 and 1. The low lanes of l0 h1 - l1 h0 are then a[8]
    // a[13] - a[9] a[12] = c0 and the high lanes are s0, the order in which a row of the adjugate
    // uses them.
    const __m128 l0 = pick_lane<0>(r2, r0), l1 = pick_lane<1>(r2, r0), l2 = pick_lane<2>(r2, r0), l3 = pick_lane<3>(r2, r0);
    const __m128 h0 = pick_lane<0>(r3, r1), h1 = pick_lane<1>(r3, r1), h2 = pick_lane<2>(r3, r1), h3 = pick_lane<3>(r3, r1);
    const __m128 k0 = _mm_sub_ps(_mm_mul_ps(l0, h1), _mm_mul_ps(l1, h0));
    const __m128 k1 = _mm_sub_ps(_mm_mul_ps(l0, h2), _mm_mul_ps(l2, h0));
    const __m128 k2 = _mm_sub_ps(_mm_mul_ps(l0, h3), _mm_mul_ps(l3, h0));
    const __m128 k3 = _mm_sub_ps(_mm_mul_ps(l1, h2), _mm_mul_ps(l2, h1));
    const __m128 k4 = _mm_sub_ps(_mm_mul_ps(l1, h3), _mm_mul_ps(l3, h1));
    const __m128 k5 = _mm_sub_ps(_mm_mul_ps(l2, h3), _mm_mul_ps(l3, h2));
    auto c = [](__m128 k) { return _mm_cvtss_f32(k); };
    // movehl brings lane 2, where the s minor sits, down to lane 0 so that it can be read as a
    // scalar.
    auto s = [](__m128 k) { return _mm_cvtss_f32(_mm_movehl_ps(k, k)); };
    const float d = s(k0) * c(k5) - s(k1) * c(k4) + s(k2) * c(k3) + s(k3) * c(k2) - s(k4) * c(k1) + s(k5) * c(k0);
    // Only an exact zero is refused, and before anything is stored. A nearly singular matrix goes
    // through with huge elements, and a NaN determinant passes the test and spreads. A tiny scale
    // can be refused: diagonal (s, s, s, 1) with s = 1e-16 has determinant 1e-48, which underflows
    // to 0.
    if (d == 0) {
        report_misuse(kUnitMatrix4fImpl, 466);
        return false;
    }
    const __m128 x0 = swapped_column<0>(r0, r1, r2, r3), x1 = swapped_column<1>(r0, r1, r2, r3);
    const __m128 x2 = swapped_column<2>(r0, r1, r2, r3), x3 = swapped_column<3>(r0, r1, r2, r3);
    // The arguments run from the highest lane down, so odd selects lanes 1 and 3 and even selects
    // lanes 0 and 2. They mark the elements whose cofactor starts with a minus, and alternate from
    // row to row.
    const __m128 odd = _mm_castsi128_ps(_mm_set_epi32(-1, 0, -1, 0));
    const __m128 even = _mm_castsi128_ps(_mm_set_epi32(0, -1, 0, -1));
    // Multiplying by the reciprocal can round differently from dividing each element, so both
    // bodies do it this way.
    const __m128 r = _mm_set1_ps(1.0f / d);
    // Row i of the adjugate leaves out source column i, hence x1, x2, x3 here and x0, x2, x3 in
    // the next row. The stores may overwrite m because the source rows are already in registers.
    _mm_storeu_ps(m, _mm_mul_ps(cofactor_row(odd, x1, k5, x2, k4, x3, k3), r));
    _mm_storeu_ps(m + 4, _mm_mul_ps(cofactor_row(even, x0, k5, x2, k2, x3, k1), r));
    _mm_storeu_ps(m + 8, _mm_mul_ps(cofactor_row(odd, x0, k4, x1, k2, x3, k0), r));
    if (Rows == 4) _mm_storeu_ps(m + 12, _mm_mul_ps(cofactor_row(even, x0, k3, x1, k1, x2, k0), r));
    return true;
}

#else

template <int Rows>
bool invert_rows(float* m)
{
    const Minors k(m);
    const float d = k.determinant();
    if (d == 0) {
        report_misuse(kUnitMatrix4fImpl, 466);
        return false;
    }
    const float* a = m;
    // Completed before m is written, because a points at m. For diagonal (2, 2, 2, 1) with column
    // 3 = (4, 0, 0), d is 8: element 0 is a[5] c5 = 4, giving 0.5, and element 3 is a[10] s4 =
    // -16, giving -2.
    const float adj[16] = {
        a[5] * k.c5 - a[6] * k.c4 + a[7] * k.c3,
        -a[1] * k.c5 + a[2] * k.c4 - a[3] * k.c3,
        a[13] * k.s5 - a[14] * k.s4 + a[15] * k.s3,
        -a[9] * k.s5 + a[10] * k.s4 - a[11] * k.s3,
        -a[4] * k.c5 + a[6] * k.c2 - a[7] * k.c1,
        a[0] * k.c5 - a[2] * k.c2 + a[3] * k.c1,
        -a[12] * k.s5 + a[14] * k.s2 - a[15] * k.s1,
        a[8] * k.s5 - a[10] * k.s2 + a[11] * k.s1,
        a[4] * k.c4 - a[5] * k.c2 + a[7] * k.c0,
        -a[0] * k.c4 + a[1] * k.c2 - a[3] * k.c0,
        a[12] * k.s4 - a[13] * k.s2 + a[15] * k.s0,
        -a[8] * k.s4 + a[9] * k.s2 - a[11] * k.s0,
        Rows < 4 ? 0.0f : -a[4] * k.c3 + a[5] * k.c1 - a[6] * k.c0,
        Rows < 4 ? 0.0f : a[0] * k.c3 - a[1] * k.c1 + a[2] * k.c0,
        Rows < 4 ? 0.0f : -a[12] * k.s3 + a[13] * k.s1 - a[14] * k.s0,
        Rows < 4 ? 0.0f : a[8] * k.s3 - a[9] * k.s1 + a[10] * k.s0,
    };
    const float r = 1.0f / d;
    // With Rows = 3 this stops after 12 elements, so the zero placeholders of row 3 are never
    // copied.
    for (int i = 0; i < 4 * Rows; ++i) m[i] = adj[i] * r;
    return true;
}

#endif

}  // namespace

void Matrix4f::invert()
{
    // The result is dropped, so a caller of invert learns of a zero determinant only through the
    // report; invert_top_rows returns it.
    invert_rows<4>(m);
}

bool invert_top_rows(Matrix4f& m)
{
    return invert_rows<3>(m.m);
}

void Matrix4f::invert_rigid(const Matrix4f& o)
{
    const Matrix4f s = o;
    const float tx = s.m[3], ty = s.m[7], tz = s.m[11];
    for (int i = 0; i < 3; ++i) {
        // Row i of the result is column i of R; its translation is -(column i) . t.
        const float c0 = s.m[i], c1 = s.m[4 + i], c2 = s.m[8 + i];
        m[4 * i] = c0;
        m[4 * i + 1] = c1;
        m[4 * i + 2] = c2;
        // From p' = R p + t follows p = R^T p' - R^T t. For a quarter turn about z with t = (1, 2,
        // 0), columns 0 and 1 of R are (0, 1, 0) and (-1, 0, 0), so the new translation is (-2, 1,
        // 0).
        m[4 * i + 3] = -((c0 * tx + c1 * ty) + c2 * tz);
    }
    for (int c = 0; c < 4; ++c) m[12 + c] = s.m[12 + c];
}

void Matrix4f::invert_rigid()
{
    invert_rigid(*this);
}

namespace {

// -(row i of R) . u for a source whose translation u lies in row 3.
float neg_row_dot_u(const float* s, int i)
{
    // Such a source acts on row vectors, p' = p R + u, so the inverse translation is -u R^T, and
    // its element i is u against row i of R.
    return -((s[4 * i] * s[12] + s[4 * i + 1] * s[13]) + s[4 * i + 2] * s[14]);
}

}  // namespace

void Matrix4f::invert_rigid_row(const Matrix4f& o)
{
    const Matrix4f s = o;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) m[4 * r + c] = s.m[4 * c + r];
    for (int i = 0; i < 3; ++i) {
        // The result keeps the source's layout, with the new translation in row 3 and column 3
        // carried over unchanged.
        m[12 + i] = neg_row_dot_u(s.m, i);
        m[4 * i + 3] = s.m[4 * i + 3];
    }
    m[15] = s.m[15];
}

void Matrix4f::invert_rigid_transposed(const Matrix4f& o)
{
    const Matrix4f s = o;
    for (int i = 0; i < 3; ++i) {
        // The result is the transpose of what invert_rigid_row gives. The block would be
        // transposed twice, so it is copied as it stands, while the translation moves to column 3
        // and the source's column 3 to row 3.
        for (int c = 0; c < 3; ++c) m[4 * i + c] = s.m[4 * i + c];
        m[4 * i + 3] = neg_row_dot_u(s.m, i);
        m[12 + i] = s.m[4 * i + 3];
    }
    m[15] = s.m[15];
}

void Matrix4f::normalize()
{
    detail::normalize_columns(m, 4);
}

float Matrix4f::get_scale() const
{
    return detail::block_scale(m, 4);
}

void Matrix4f::set_scale(float s)
{
    // Removes the old scale first, so s replaces it instead of multiplying it: columns of length
    // 2, 3 and 4 all end at length |s|.
    normalize();
    mul_rotation_scale(s);
}

bool Matrix4f::equals(const Matrix4f& o) const
{
    return detail::elements_equal(m, o.m, 16);
}

bool Matrix4f::epsilon_equals(const Matrix4f& o, float eps) const
{
    return detail::elements_epsilon_equal(m, o.m, 16, eps);
}

// --- post-multiplication ---------------------------------------------------------------

void Matrix4f::rotate_x(float angle)
{
    float s, c;
    qel::mm::sincos(&s, &c, angle);
    rotate_x(s, c);
}

void Matrix4f::rotate_y(float angle)
{
    float s, c;
    qel::mm::sincos(&s, &c, angle);
    rotate_y(s, c);
}

void Matrix4f::rotate_z(float angle)
{
    float s, c;
    qel::mm::sincos(&s, &c, angle);
    rotate_z(s, c);
}

namespace {

using RotateStep = void (Matrix4f::*)(float);

// Runs the single-axis steps in order; an angle of exactly 0 computes nothing and leaves
// the matrix bit for bit as it was (a NaN angle is not skipped).
void rotate_steps(Matrix4f& m, RotateStep f0, float a0, RotateStep f1, float a1, RotateStep f2, float a2)
{
    if (a0 != 0) (m.*f0)(a0);
    if (a1 != 0) (m.*f1)(a1);
    if (a2 != 0) (m.*f2)(a2);
}

// The casts select the overload that takes one angle, not the one that takes a sine and a cosine.
const RotateStep kRotX = static_cast<RotateStep>(&Matrix4f::rotate_x);
const RotateStep kRotY = static_cast<RotateStep>(&Matrix4f::rotate_y);
const RotateStep kRotZ = static_cast<RotateStep>(&Matrix4f::rotate_z);

}  // namespace

void Matrix4f::rotate_xyz(float ax, float ay, float az)
{
    // The first step is the leftmost factor, so points are turned about z first and about x last.
    rotate_steps(*this, kRotX, ax, kRotY, ay, kRotZ, az);
}

void Matrix4f::rotate_yxz(float ax, float ay, float az)
{
    rotate_steps(*this, kRotY, ay, kRotX, ax, kRotZ, az);
}

void Matrix4f::rotate_zxy(float ax, float ay, float az)
{
    rotate_steps(*this, kRotZ, az, kRotX, ax, kRotY, ay);
}

void Matrix4f::rotate_zyx(float ax, float ay, float az)
{
    rotate_steps(*this, kRotZ, az, kRotY, ay, kRotX, ax);
}

// --- decomposition ---------------------------------------------------------------------

void Matrix4f::get_rotation_scale(Matrix3<float>& r) const
{
    r.set(m[0], m[1], m[2], m[4], m[5], m[6], m[8], m[9], m[10]);
}

void Matrix4f::get(Matrix3<float>& r) const
{
    get_rotation_scale(r);
    r.normalize();
}

float Matrix4f::get(Matrix3<float>& r, Vector3<float>& t) const
{
    // For a block that is a rotation times a positive uniform scale, passing r, t and this value
    // to set(r, t, s) rebuilds rows 0 to 2, up to rounding.
    const float s = get_scale();
    get(r);
    t.set(m[3], m[7], m[11]);
    return s;
}

void Matrix4f::get(Quaternion<float>& q) const
{
    q.set(*this);
    q.normalize();
}

void Matrix4f::set_rotation_scale(const Matrix3<float>& r)
{
    // The two strides differ: r packs 3 floats to a row, while this matrix skips the column 3
    // element after each three.
    for (int i = 0; i < 3; ++i)
        for (int c = 0; c < 3; ++c) m[4 * i + c] = r.m[3 * i + c];
}

void Matrix4f::set_rotation_scale(const Quaternion<float>& q)
{
    Matrix3<float> r;
    detail::quaternion_to_rows(q, r.m);
    set_rotation_scale(r);
}

void Matrix4f::set_rotation_scale(const AxisAngle<float>& a)
{
    float s, c;
    qel::mm::sincos(&s, &c, a.angle);
    Matrix3<float> r;
    detail::axis_angle_to_rows(a, s, c, r.m);
    set_rotation_scale(r);
}

void Matrix4f::set_rotation_scale(const Matrix4f& o)
{
    Matrix3<float> r;
    o.get_rotation_scale(r);
    set_rotation_scale(r);
}

void Matrix4f::set_rotation(const Matrix3<float>& r)
{
    set_rotation_keeping_scale(*this, r);
}

void Matrix4f::set_rotation(const Quaternion<float>& q)
{
    set_rotation_keeping_scale(*this, q);
}

void Matrix4f::set_rotation(const AxisAngle<float>& a)
{
    set_rotation_keeping_scale(*this, a);
}

// --- transformation --------------------------------------------------------------------

void Matrix4f::transform_points(const Point3<float>* src, Point3<float>* dst, int32_t count) const
{
    // A count of zero or less does nothing. dst may equal src, but a dst that starts further
    // inside src would overwrite points not yet read.
    for (int32_t i = 0; i < count; ++i) transform_point(src[i], dst[i]);
}

void Matrix4f::transform_vectors(const Vector3<float>* src, Vector3<float>* dst, int32_t count) const
{
    for (int32_t i = 0; i < count; ++i) transform_vector(src[i], dst[i]);
}

void Matrix4f::inverse_transform_vector(const Vector3<float>& v, Vector3<float>& out) const
{
    const float x = v.x, y = v.y, z = v.z;
    float o[3];
    // Column i of the block against v, which is R^T v. A scale is applied again, not undone: with
    // a block 2R, transforming a vector and then calling this returns 4 times the vector.
    for (int i = 0; i < 3; ++i) o[i] = (m[i] * x + m[4 + i] * y) + m[8 + i] * z;
    out.set(o);
}

void Matrix4f::inverse_transform_point(const Point3<float>& p, Point3<float>& out) const
{
    // The translation was added last on the way out, so it comes off before the rotation is
    // undone.
    Vector3<float> d(p.x - m[3], p.y - m[7], p.z - m[11]);
    inverse_transform_vector(d, d);
    out.set(d);
}

}  // namespace vecmath
}  // namespace prj
