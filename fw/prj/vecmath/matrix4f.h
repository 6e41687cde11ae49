// The 4x4 single-precision matrix of all 3D transforms: 16 floats, row-major (element of
// row r, column c at 4r + c), acting on column vectors (p' = M p), so a transform keeps its
// rotation and scale in the upper 3x3 block and its translation in column 3. In a product
// A B, B applies first. Default construction gives the zero matrix, not the identity.
//
// The per-frame operations (the identity, products, transforms, post-multiplied rotations,
// scale and translate) are inline; the rest is in matrix4f_impl.cpp.
#pragma once

#include "fw/prj/vecmath/prj_vecmath.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace prj {
namespace vecmath {

class Matrix4f {
public:
    float m[16] = {};

    Matrix4f() = default;
    Matrix4f(float m00, float m01, float m02, float m03, float m10, float m11, float m12,
             float m13, float m20, float m21, float m22, float m23, float m30, float m31,
             float m32, float m33);
    explicit Matrix4f(const float* a) { set(a); }

    // --- construction and access ---
    void set(float m00, float m01, float m02, float m03, float m10, float m11, float m12,
             float m13, float m20, float m21, float m22, float m23, float m30, float m31,
             float m32, float m33);
    void set(const float* a);
    void set(const Matrix4f& o) { *this = o; }
    void set_identity();
    void set_zero();
    // Identity with column 3 = t.
    void set_translation(const Vector3<float>& t);
    // Diagonal (s, s, s, 1) with column 3 = s t.
    void set(const Vector3<float>& t, float s);
    // Diagonal (s, s, s, 1).
    void set(float s);
    // Upper 3x3 = r, column 3 = 0, bottom row (0, 0, 0, 1).
    void set(const Matrix3<float>& r);
    // Upper 3x3 = s r, column 3 = t (not scaled), bottom row (0, 0, 0, 1).
    void set(const Matrix3<float>& r, const Vector3<float>& t, float s);
    void set(const Quaternion<float>& q);
    void set(const Quaternion<float>& q, const Vector3<float>& t, float s);
    void set(const AxisAngle<float>& a);
    // The whole matrix becomes the elementary rotation.
    void rot_x(float angle);
    void rot_y(float angle);
    void rot_z(float angle);

    // Index errors are reported: get_element returns 0, get_row and get_column leave the
    // out tuple, the setters write nothing.
    float get_element(int32_t row, int32_t column) const;
    void set_element(int32_t row, int32_t column, float value);
    void get_row(int32_t row, Tuple4<float>& out) const;
    void get_column(int32_t column, Tuple4<float>& out) const;
    void set_row(int32_t row, float x, float y, float z, float w);
    void set_column(int32_t column, float x, float y, float z, float w);
    float* data() { return m; }
    const float* data() const { return m; }

    // --- arithmetic; a destination may be one of the operands ---
    void add(const Matrix4f& a, const Matrix4f& b);
    void add(const Matrix4f& b);
    void add(float s);
    void sub(const Matrix4f& a, const Matrix4f& b);
    void sub(const Matrix4f& b);
    void negate();
    void mul(const Matrix4f& a, const Matrix4f& b);
    void mul(float s);
    void mul_transpose_left(const Matrix4f& a, const Matrix4f& b);
    void mul_transpose_right(const Matrix4f& a, const Matrix4f& b);
    // The nine elements of the 3x3 block times s.
    void mul_rotation_scale(float s);
    Matrix4f& transpose();
    Matrix4f& transpose(const Matrix4f& o);
    float determinant() const;
    // General inverse; a zero determinant is reported and the matrix is left unchanged.
    void invert();
    // Inverse of rotation plus translation (column 3); R is not checked to be orthonormal.
    void invert_rigid();
    void invert_rigid(const Matrix4f& o);
    // The rigid inverses of a source that keeps its translation in row 3.
    void invert_rigid_row(const Matrix4f& o);
    void invert_rigid_transposed(const Matrix4f& o);
    // Each column of the 3x3 block to unit length (a zero column becomes non-finite).
    void normalize();
    // sqrt(sum of the squared 3x3 elements / 3): |s| for a rotation times s.
    float get_scale() const;
    // The 3x3 columns to unit length, then the 3x3 times s.
    void set_scale(float s);
    bool equals(const Matrix4f& o) const;
    bool epsilon_equals(const Matrix4f& o, float eps) const;
    int64_t hash_code() const { return vecmath::hash_code(m, sizeof(m)); }

    // --- post-multiplication: this = this X, so X acts first on points ---
    void rotate_x(float angle);
    void rotate_y(float angle);
    void rotate_z(float angle);
    void rotate_x(float s, float c);
    void rotate_y(float s, float c);
    void rotate_z(float s, float c);
    // Angles always in the order (x, y, z); a step whose angle is exactly 0 is skipped.
    void rotate_xyz(float ax, float ay, float az);  // Rx Ry Rz
    void rotate_yxz(float ax, float ay, float az);  // Ry Rx Rz
    void rotate_zxy(float ax, float ay, float az);  // Rz Rx Ry
    void rotate_zyx(float ax, float ay, float az);  // Rz Ry Rx
    // Diagonal (sx, sy, sz, 1) on rows 0 to 2 only (row 3 is left as it is).
    void scale(float sx, float sy, float sz);
    void translate(float x, float y, float z);

    // --- decomposition ---
    // r = the 3x3 block with normalised columns, t = column 3; returns the scale taken
    // before the normalisation.
    float get(Matrix3<float>& r, Vector3<float>& t) const;
    void get(Matrix3<float>& r) const;
    void get_rotation_scale(Matrix3<float>& r) const;
    // The normalised quaternion of the 3x3 block.
    void get(Quaternion<float>& q) const;
    // The 3x3 block becomes the rotation times the current scale.
    void set_rotation(const Matrix3<float>& r);
    void set_rotation(const Quaternion<float>& q);
    void set_rotation(const AxisAngle<float>& a);
    // The 3x3 block replaced as given; column 3 and row 3 untouched.
    void set_rotation_scale(const Matrix3<float>& r);
    void set_rotation_scale(const Quaternion<float>& q);
    void set_rotation_scale(const AxisAngle<float>& a);
    void set_rotation_scale(const Matrix4f& o);
    void copy_rotation_scale(const Matrix4f& o) { set_rotation_scale(o); }

    // --- transformation; the output may be the input. Row 3 is not evaluated by the
    // three-component forms and nothing is divided by w. ---
    void transform_point(const Point3<float>& p, Point3<float>& out) const;
    void transform_vector(const Vector3<float>& v, Vector3<float>& out) const;
    void transform(const Tuple4<float>& v, Tuple4<float>& out) const;
    void transform_points(const Point3<float>* src, Point3<float>* dst, int32_t count) const;
    void transform_vectors(const Vector3<float>* src, Vector3<float>* dst, int32_t count) const;
    // R^T (p - t) and R^T v: exact inverses for rigid matrices only.
    void inverse_transform_point(const Point3<float>& p, Point3<float>& out) const;
    void inverse_transform_vector(const Vector3<float>& v, Vector3<float>& out) const;

private:
    // Post-multiplies by the rotation in the plane of columns i and j: (m_ri, m_rj) becomes
    // (m_ri c + m_rj s, m_rj c - m_ri s) in every row. Rx, Ry and Rz are the planes (1, 2),
    // (2, 0) and (0, 1).
    void turn_columns(int i, int j, float s, float c);
    // (a0 b0 + a1 b1) + (a2 b2 + a3 b3): the one evaluation order of products, transforms
    // and translate.
    static float dot4(float a0, float a1, float a2, float a3, float b0, float b1, float b2, float b3)
    {
        return (a0 * b0 + a1 * b1) + (a2 * b2 + a3 * b3);
    }
    // Rows 0 to 2 of M (x, y, z, w).
    void transform3(float x, float y, float z, float w, float out[3]) const
    {
        for (int i = 0; i < 3; ++i) out[i] = dot4(m[4 * i], m[4 * i + 1], m[4 * i + 2], m[4 * i + 3], x, y, z, w);
    }
};

static_assert(sizeof(Matrix4f) == 64, "Matrix4f is 16 floats");

// Rows 0 to 2 of m become those of its general inverse, the same bits as invert gives them; row 3
// is left as it is. For a caller that reads no row 3 of the inverse (transform_point reads rows 0
// to 2). A zero determinant is reported as invert reports it, and m is left unchanged. Returns
// whether m was inverted (its determinant, as determinant() gives it, is not 0).
bool invert_top_rows(Matrix4f& m);

// Sine in sc[0] and cosine in sc[1], from the SDK's polynomial kernel.
void sincos(float angle, float sc[2]);

// ---------------------------------------------------------------------------------------
// Inline bodies of the per-frame operations.

inline void Matrix4f::set_identity()
{
    for (int i = 0; i < 16; ++i) m[i] = i % 5 == 0 ? 1.0f : 0.0f;
}

inline void Matrix4f::mul(const Matrix4f& a, const Matrix4f& b)
{
#if defined(__SSE2__)
    // Row r of the product is (a_r0 B0 + a_r1 B1) + (a_r2 B2 + a_r3 B3) over the rows Bk of b:
    // each lane is one column's dot4, the same products and sums in the same order, and SSE
    // rounds each as the scalar code does (nothing is fused). Each a_rk is spread over the lanes
    // by a word shuffle, which moves bits and computes nothing.
    const __m128 b0 = _mm_loadu_ps(b.m), b1 = _mm_loadu_ps(b.m + 4), b2 = _mm_loadu_ps(b.m + 8),
                 b3 = _mm_loadu_ps(b.m + 12);
    for (int r = 0; r < 4; ++r) {
        const __m128i ar = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a.m + 4 * r));
        const __m128 a0 = _mm_castsi128_ps(_mm_shuffle_epi32(ar, 0x00)), a1 = _mm_castsi128_ps(_mm_shuffle_epi32(ar, 0x55));
        const __m128 a2 = _mm_castsi128_ps(_mm_shuffle_epi32(ar, 0xaa)), a3 = _mm_castsi128_ps(_mm_shuffle_epi32(ar, 0xff));
        const __m128 p01 = _mm_add_ps(_mm_mul_ps(a0, b0), _mm_mul_ps(a1, b1));
        const __m128 p23 = _mm_add_ps(_mm_mul_ps(a2, b2), _mm_mul_ps(a3, b3));
        _mm_storeu_ps(m + 4 * r, _mm_add_ps(p01, p23));
    }
#else
    float bm[16];
    for (int i = 0; i < 16; ++i) bm[i] = b.m[i];
    for (int r = 0; r < 4; ++r) {
        const float a0 = a.m[4 * r], a1 = a.m[4 * r + 1], a2 = a.m[4 * r + 2], a3 = a.m[4 * r + 3];
        for (int c = 0; c < 4; ++c) m[4 * r + c] = dot4(a0, a1, a2, a3, bm[c], bm[4 + c], bm[8 + c], bm[12 + c]);
    }
#endif
}

inline void Matrix4f::turn_columns(int i, int j, float s, float c)
{
    for (int r = 0; r < 4; ++r) {
        float* row = m + 4 * r;
        const float mi = row[i], mj = row[j];
        row[i] = mi * c + mj * s;
        row[j] = mj * c - mi * s;
    }
}

inline void Matrix4f::rotate_x(float s, float c) { turn_columns(1, 2, s, c); }
inline void Matrix4f::rotate_y(float s, float c) { turn_columns(2, 0, s, c); }
inline void Matrix4f::rotate_z(float s, float c) { turn_columns(0, 1, s, c); }

inline void Matrix4f::scale(float sx, float sy, float sz)
{
    for (int r = 0; r < 3; ++r) {
        m[4 * r] *= sx;
        m[4 * r + 1] *= sy;
        m[4 * r + 2] *= sz;
    }
}

inline void Matrix4f::translate(float x, float y, float z)
{
    for (int r = 0; r < 4; ++r) m[4 * r + 3] = dot4(m[4 * r], m[4 * r + 1], m[4 * r + 2], m[4 * r + 3], x, y, z, 1.0f);
}

inline void Matrix4f::transform_point(const Point3<float>& p, Point3<float>& out) const
{
    float o[3];
    transform3(p.x, p.y, p.z, 1.0f, o);
    out.set(o);
}

inline void Matrix4f::transform_vector(const Vector3<float>& v, Vector3<float>& out) const
{
    float o[3];
    transform3(v.x, v.y, v.z, 0.0f, o);
    out.set(o);
}

inline void Matrix4f::transform(const Tuple4<float>& v, Tuple4<float>& out) const
{
    float o[4];
    for (int i = 0; i < 4; ++i) o[i] = dot4(m[4 * i], m[4 * i + 1], m[4 * i + 2], m[4 * i + 3], v.x, v.y, v.z, v.w);
    out.set(o);
}

}  // namespace vecmath
}  // namespace prj
