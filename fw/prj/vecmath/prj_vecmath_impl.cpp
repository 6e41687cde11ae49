// Bodies of the 3x3 matrix, the quaternion and the axis-angle rotation, compiled once for
// float, and the conversions between the rotation forms.
#include <cmath>

#include "fw/prj/vecmath/matrix4f.h"
#include "fw/prj/vecmath/prj_vecmath.h"
#include "fw/prj/vecmath/prj_vecmath_internal.h"

namespace prj {
namespace vecmath {

// ---------------------------------------------------------------------------------------
// Shared matrix pieces

namespace detail {

void quaternion_to_rows(const Quaternion<float>& q, float out[9])
{
    const float x = q.x, y = q.y, z = q.z, w = q.w;
    const float n = q.norm();
    const double k = (n > 0) ? 2.0 / n : 0.0;
    out[0] = static_cast<float>(1.0 - k * (y * y + z * z));
    out[1] = static_cast<float>(k * (x * y - w * z));
    out[2] = static_cast<float>(k * (x * z + w * y));
    out[3] = static_cast<float>(k * (x * y + w * z));
    out[4] = static_cast<float>(1.0 - k * (x * x + z * z));
    out[5] = static_cast<float>(k * (y * z - w * x));
    out[6] = static_cast<float>(k * (x * z - w * y));
    out[7] = static_cast<float>(k * (y * z + w * x));
    out[8] = static_cast<float>(1.0 - k * (x * x + y * y));
}

void axis_angle_to_rows(const AxisAngle<float>& a, float s, float c, float out[9])
{
    AxisAngle<float> u = a;
    u.normalize_axis();
    const float x = u.x, y = u.y, z = u.z;
    const float t = static_cast<float>(1.0 - c);
    out[0] = x * x * t + c;
    out[1] = x * y * t - z * s;
    out[2] = x * z * t + y * s;
    out[3] = x * y * t + z * s;
    out[4] = y * y * t + c;
    out[5] = y * z * t - x * s;
    out[6] = x * z * t - y * s;
    out[7] = y * z * t + x * s;
    out[8] = z * z * t + c;
}

void normalize_columns(float* m, int stride)
{
    for (int j = 0; j < 3; ++j) {
        const float a = m[j], b = m[stride + j], c = m[2 * stride + j];
        const float k = 1.0f / std::sqrt(a * a + b * b + c * c);
        m[j] = a * k;
        m[stride + j] = b * k;
        m[2 * stride + j] = c * k;
    }
}

float block_scale(const float* m, int stride)
{
    float sum = 0;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) sum += m[r * stride + c] * m[r * stride + c];
    return std::sqrt(sum / 3.0f);
}

void product(int n, const float* a, int ar, int ak, const float* b, int br, int bc, float* out)
{
    float res[16];
    for (int r = 0; r < n; ++r) {
        for (int c = 0; c < n; ++c) {
            float p[4] = {};
            for (int k = 0; k < n; ++k) p[k] = a[r * ar + k * ak] * b[k * br + c * bc];
            res[r * n + c] = (n == 3) ? (p[0] + p[1]) + p[2] : (p[0] + p[1]) + (p[2] + p[3]);
        }
    }
    for (int i = 0; i < n * n; ++i) out[i] = res[i];
}

bool index_ok(int32_t i, int32_t n, const char* unit, int32_t line)
{
    if (i >= 0 && i < n) return true;
    report_misuse(unit, line);
    return false;
}

bool element_ok(int32_t row, int32_t column, int32_t n, const char* unit, int32_t row_line, int32_t column_line,
                int32_t column_step)
{
    return index_ok(row, n, unit, row_line) && index_ok(column, n, unit, column_line + row * column_step);
}

bool elements_equal(const float* a, const float* b, int count)
{
    for (int i = 0; i < count; ++i)
        if (!(a[i] == b[i])) return false;
    return true;
}

bool elements_epsilon_equal(const float* own, const float* other, int count, float eps)
{
    for (int i = 0; i < count; ++i)
        if (!approx_equal(own[i], other[i], eps)) return false;
    return true;
}

}  // namespace detail

// ---------------------------------------------------------------------------------------
// Matrix3

template <class T>
Matrix3<T>::Matrix3(T m00, T m01, T m02, T m10, T m11, T m12, T m20, T m21, T m22)
{
    set(m00, m01, m02, m10, m11, m12, m20, m21, m22);
}

template <class T>
Matrix3<T>::Matrix3(const T* a)
{
    set(a);
}

template <class T>
void Matrix3<T>::set(T m00, T m01, T m02, T m10, T m11, T m12, T m20, T m21, T m22)
{
    const T v[9] = {m00, m01, m02, m10, m11, m12, m20, m21, m22};
    set(v);
}

template <class T>
void Matrix3<T>::set(const T* a)
{
    for (int i = 0; i < 9; ++i) m[i] = a[i];
}

template <class T>
void Matrix3<T>::set(T s)
{
    set(s, 0, 0, 0, s, 0, 0, 0, s);
}

template <class T>
void Matrix3<T>::set(const Quaternion<T>& q)
{
    detail::quaternion_to_rows(q, m);
}

template <class T>
void Matrix3<T>::set(const AxisAngle<T>& a)
{
    detail::axis_angle_to_rows(a, std::sin(a.angle), std::cos(a.angle), m);
}

template <class T>
void Matrix3<T>::set_identity()
{
    set(T(1));
}

template <class T>
void Matrix3<T>::set_zero()
{
    set(T(0));
}

template <class T>
void Matrix3<T>::rot_x(T angle)
{
    const T c = std::cos(angle), s = std::sin(angle);
    set(1, 0, 0, 0, c, -s, 0, s, c);
}

template <class T>
void Matrix3<T>::rot_y(T angle)
{
    const T c = std::cos(angle), s = std::sin(angle);
    set(c, 0, s, 0, 1, 0, -s, 0, c);
}

template <class T>
void Matrix3<T>::rot_z(T angle)
{
    const T c = std::cos(angle), s = std::sin(angle);
    set(c, -s, 0, s, c, 0, 0, 0, 1);
}

template <class T>
T Matrix3<T>::get_element(int32_t row, int32_t column) const
{
    return detail::element_ok(row, column, 3, kUnitVecmathImpl, 175, 179, 10) ? m[3 * row + column] : 0;
}

template <class T>
void Matrix3<T>::set_element(int32_t row, int32_t column, T value)
{
    if (detail::element_ok(row, column, 3, kUnitVecmathImpl, 447, 451, 10)) m[3 * row + column] = value;
}

template <class T>
void Matrix3<T>::get_row(int32_t row, Tuple3<T>& out) const
{
    if (detail::index_ok(row, 3, kUnitVecmathImpl, 214)) out.set(m + 3 * row);
}

template <class T>
Tuple3<T> Matrix3<T>::get_row(int32_t row) const
{
    Tuple3<T> out;
    get_row(row, out);
    return out;
}

template <class T>
void Matrix3<T>::get_column(int32_t column, Tuple3<T>& out) const
{
    if (detail::index_ok(column, 3, kUnitVecmathImpl, 164)) out.set(m[column], m[3 + column], m[6 + column]);
}

template <class T>
Tuple3<T> Matrix3<T>::get_column(int32_t column) const
{
    Tuple3<T> out;
    get_column(column, out);
    return out;
}

template <class T>
void Matrix3<T>::set_row(int32_t row, T x, T y, T z)
{
    if (!detail::index_ok(row, 3, kUnitVecmathImpl, 491)) return;
    m[3 * row] = x;
    m[3 * row + 1] = y;
    m[3 * row + 2] = z;
}

template <class T>
void Matrix3<T>::set_row(int32_t row, const Tuple3<T>& v)
{
    set_row(row, v.x, v.y, v.z);
}

template <class T>
void Matrix3<T>::set_row(int32_t row, const T* v)
{
    set_row(row, v[0], v[1], v[2]);
}

template <class T>
void Matrix3<T>::set_column(int32_t column, T x, T y, T z)
{
    if (!detail::index_ok(column, 3, kUnitVecmathImpl, 436)) return;
    m[column] = x;
    m[3 + column] = y;
    m[6 + column] = z;
}

template <class T>
void Matrix3<T>::set_column(int32_t column, const Tuple3<T>& v)
{
    set_column(column, v.x, v.y, v.z);
}

template <class T>
void Matrix3<T>::set_column(int32_t column, const T* v)
{
    set_column(column, v[0], v[1], v[2]);
}

template <class T>
void Matrix3<T>::add(const Matrix3& a, const Matrix3& b)
{
    for (int i = 0; i < 9; ++i) m[i] = a.m[i] + b.m[i];
}

template <class T>
void Matrix3<T>::add(const Matrix3& b)
{
    add(*this, b);
}

template <class T>
void Matrix3<T>::add(T s, const Matrix3& o)
{
    for (int i = 0; i < 9; ++i) m[i] = o.m[i] + s;
}

template <class T>
void Matrix3<T>::add(T s)
{
    add(s, *this);
}

template <class T>
void Matrix3<T>::sub(const Matrix3& a, const Matrix3& b)
{
    for (int i = 0; i < 9; ++i) m[i] = a.m[i] - b.m[i];
}

template <class T>
void Matrix3<T>::sub(const Matrix3& b)
{
    sub(*this, b);
}

template <class T>
void Matrix3<T>::negate(const Matrix3& o)
{
    for (int i = 0; i < 9; ++i) m[i] = -o.m[i];
}

template <class T>
void Matrix3<T>::negate()
{
    negate(*this);
}

template <class T>
void Matrix3<T>::mul(const Matrix3& a, const Matrix3& b)
{
    detail::product(3, a.m, 3, 1, b.m, 3, 1, m);
}

template <class T>
void Matrix3<T>::mul(const Matrix3& b)
{
    mul(*this, b);
}

template <class T>
void Matrix3<T>::mul(T s, const Matrix3& o)
{
    for (int i = 0; i < 9; ++i) m[i] = o.m[i] * s;
}

template <class T>
void Matrix3<T>::mul(T s)
{
    mul(s, *this);
}

template <class T>
void Matrix3<T>::mul_transpose_left(const Matrix3& a, const Matrix3& b)
{
    detail::product(3, a.m, 1, 3, b.m, 3, 1, m);
}

template <class T>
void Matrix3<T>::mul_transpose_right(const Matrix3& a, const Matrix3& b)
{
    detail::product(3, a.m, 3, 1, b.m, 1, 3, m);
}

template <class T>
void Matrix3<T>::mul_transpose_both(const Matrix3& a, const Matrix3& b)
{
    // (b a)^T = a^T b^T
    mul(b, a);
    transpose();
}

template <class T>
void Matrix3<T>::mul_normalize(const Matrix3& a, const Matrix3& b)
{
    mul(a, b);
    normalize();
}

template <class T>
void Matrix3<T>::mul_normalize(const Matrix3& b)
{
    mul_normalize(*this, b);
}

template <class T>
void Matrix3<T>::transpose(const Matrix3& o)
{
    const Matrix3 s = o;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) m[3 * r + c] = s.m[3 * c + r];
}

template <class T>
void Matrix3<T>::transpose()
{
    transpose(*this);
}

template <class T>
T Matrix3<T>::determinant() const
{
    return m[0] * (m[4] * m[8] - m[5] * m[7]) - m[1] * (m[3] * m[8] - m[5] * m[6]) +
           m[2] * (m[3] * m[7] - m[4] * m[6]);
}

template <class T>
void Matrix3<T>::invert()
{
    const T d = determinant();
    if (d == 0) {
        report_misuse(kUnitVecmathImpl, 242);
        return;
    }
    const T adj[9] = {
        m[4] * m[8] - m[5] * m[7], m[2] * m[7] - m[1] * m[8], m[1] * m[5] - m[2] * m[4],
        m[5] * m[6] - m[3] * m[8], m[0] * m[8] - m[2] * m[6], m[2] * m[3] - m[0] * m[5],
        m[3] * m[7] - m[4] * m[6], m[1] * m[6] - m[0] * m[7], m[0] * m[4] - m[1] * m[3],
    };
    const T r = 1 / d;
    for (int i = 0; i < 9; ++i) m[i] = adj[i] * r;
}

template <class T>
void Matrix3<T>::invert(const Matrix3& o)
{
    set(o);
    invert();
}

template <class T>
void Matrix3<T>::normalize()
{
    detail::normalize_columns(m, 3);
}

template <class T>
void Matrix3<T>::normalize(const Matrix3& o)
{
    set(o);
    normalize();
}

template <class T>
void Matrix3<T>::normalize_cp()
{
    Vector3<T> c0(m[0], m[3], m[6]), c1(m[1], m[4], m[7]);
    c0.scale(1 / std::sqrt(c0.length_squared()));
    c1.scale(1 / std::sqrt(c1.length_squared()));
    Vector3<T> c2;
    c2.cross(c0, c1);
    set_column(0, c0);
    set_column(1, c1);
    set_column(2, c2);
}

template <class T>
void Matrix3<T>::normalize_cp(const Matrix3& o)
{
    set(o);
    normalize_cp();
}

template <class T>
T Matrix3<T>::get_scale() const
{
    return detail::block_scale(m, 3);
}

template <class T>
void Matrix3<T>::set_scale(T s)
{
    normalize();
    mul(s);
}

template <class T>
void Matrix3<T>::transform(const Tuple3<T>& v, Tuple3<T>& out) const
{
    const T x = v.x, y = v.y, z = v.z;
    out.set((m[0] * x + m[1] * y) + m[2] * z, (m[3] * x + m[4] * y) + m[5] * z,
            (m[6] * x + m[7] * y) + m[8] * z);
}

template <class T>
void Matrix3<T>::transform(Tuple3<T>& v) const
{
    transform(v, v);
}

template <class T>
bool Matrix3<T>::equals(const Matrix3& o) const
{
    return detail::elements_equal(m, o.m, 9);
}

template <class T>
bool Matrix3<T>::epsilon_equals(const Matrix3& o, T eps) const
{
    return detail::elements_epsilon_equal(m, o.m, 9, eps);
}

// ---------------------------------------------------------------------------------------
// Quaternion

template <class T>
void Quaternion<T>::set(const Matrix3<T>& mat)
{
    const T* e = mat.m;
    const T m00 = e[0], m01 = e[1], m02 = e[2], m10 = e[3], m11 = e[4], m12 = e[5], m20 = e[6],
            m21 = e[7], m22 = e[8];
    // r and its half and reciprocal half go through double precision.
    auto root = [](T v) { return static_cast<T>(std::sqrt(static_cast<double>(v))); };
    auto half = [](T r) { return static_cast<T>(r / 2.0); };
    auto factor = [](T r) { return static_cast<T>(0.5 / r); };

    const T tr = m00 + m11 + m22;
    if (tr >= 0) {
        const T r = root(tr + 1), f = factor(r);
        this->set((m21 - m12) * f, (m02 - m20) * f, (m10 - m01) * f, half(r));
        return;
    }
    T big = m00;
    if (m00 < m11) big = m11;
    if (m22 > big) big = m22;
    if (big == m00) {
        const T r = root(m00 - (m22 + m11) + 1), f = factor(r);
        this->set(half(r), (m01 + m10) * f, (m02 + m20) * f, (m21 - m12) * f);
    } else if (big == m11) {
        const T r = root(m11 - (m00 + m22) + 1), f = factor(r);
        this->set((m01 + m10) * f, half(r), (m12 + m21) * f, (m02 - m20) * f);
    } else {
        const T r = root(m22 - (m00 + m11) + 1), f = factor(r);
        this->set((m02 + m20) * f, (m12 + m21) * f, half(r), (m10 - m01) * f);
    }
}

template <class T>
void Quaternion<T>::set(const Matrix4f& mat)
{
    Matrix3<T> r;
    mat.get_rotation_scale(r);
    set(r);
}

template <class T>
void Quaternion<T>::set(const AxisAngle<T>& a)
{
    AxisAngle<T> u = a;
    u.normalize_axis();
    const double h = u.angle * 0.5;
    const double s = std::sin(h), c = std::cos(h);
    this->set(static_cast<T>(u.x * s), static_cast<T>(u.y * s), static_cast<T>(u.z * s), static_cast<T>(c));
}

template <class T>
void Quaternion<T>::conjugate(const Quaternion& q)
{
    this->set(-q.x, -q.y, -q.z, q.w);
}

template <class T>
void Quaternion<T>::conjugate()
{
    conjugate(*this);
}

template <class T>
T Quaternion<T>::norm() const
{
    return this->x * this->x + this->y * this->y + this->z * this->z + this->w * this->w;
}

// Writes the inverse of q into out; a zero norm is reported at line and nothing is written.
template <class T>
static bool inverse_of(const Quaternion<T>& q, Quaternion<T>& out, int32_t line)
{
    const T n = q.norm();
    if (n == 0) {
        report_misuse(kUnitVecmathImpl, line);
        return false;
    }
    out.set(-q.x / n, -q.y / n, -q.z / n, q.w / n);
    return true;
}

template <class T>
void Quaternion<T>::inverse()
{
    inverse_of(*this, *this, 1531);
}

template <class T>
void Quaternion<T>::inverse(const Quaternion& q)
{
    this->set(q);
    inverse();
}

template <class T>
void Quaternion<T>::mul(const Quaternion& a, const Quaternion& b)
{
    this->set(a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y + a.y * b.w + a.z * b.x - a.x * b.z,
              a.w * b.z + a.z * b.w + a.x * b.y - a.y * b.x, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z);
}

template <class T>
void Quaternion<T>::mul(const Quaternion& b)
{
    mul(*this, b);
}

template <class T>
Quaternion<T>& Quaternion<T>::operator*=(const Quaternion& q)
{
    mul(q);
    return *this;
}

template <class T>
void Quaternion<T>::mul_inverse(const Quaternion& a, const Quaternion& b)
{
    Quaternion inv;
    if (inverse_of(b, inv, 1572)) mul(a, inv);
}

template <class T>
void Quaternion<T>::mul_inverse(const Quaternion& b)
{
    Quaternion inv;
    if (inverse_of(b, inv, 1559)) mul(inv);
}

template <class T>
void Quaternion<T>::normalize()
{
    const T n = norm();
    if (n == 0) {
        report_misuse(kUnitVecmathImpl, 1585);
        return;
    }
    const T len = std::sqrt(n);
    this->set(this->x / len, this->y / len, this->z / len, this->w / len);
}

template <class T>
void Quaternion<T>::normalize(const Quaternion& q)
{
    this->set(q);
    normalize();
}

template <class T>
void Quaternion<T>::interpolate(const Quaternion& a, const Quaternion& b, T t)
{
    Quaternion qa, qb;
    qa.normalize(a);
    qb.normalize(b);
    const T d = qa.x * qb.x + qa.y * qb.y + qa.z * qb.z + qa.w * qb.w;
    // Parallel operands (or a rounding that gives no sine) leave the normalised a.
    this->set(qa);
    if (d >= 1) return;
    const T omega = std::acos(d);
    const T s = std::sin(omega);
    if (s == 0) return;
    const T k1 = std::sin((1 - t) * omega) / s;
    const T k2 = std::sin(t * omega) / s;
    this->set(k1 * qa.x + k2 * qb.x, k1 * qa.y + k2 * qb.y, k1 * qa.z + k2 * qb.z, k1 * qa.w + k2 * qb.w);
}

template <class T>
void Quaternion<T>::interpolate(const Quaternion& b, T t)
{
    interpolate(*this, b, t);
}

// ---------------------------------------------------------------------------------------
// AxisAngle

template <class T>
void AxisAngle<T>::normalize_axis()
{
    const T len = std::sqrt(x * x + y * y + z * z);
    if (len == 0) {
        report_misuse(kUnitVecmathImpl, 85);
        return;
    }
    const T r = static_cast<T>(1.0 / len);
    x *= r;
    y *= r;
    z *= r;
}

template <class T>
void AxisAngle<T>::set(const Matrix3<T>& mat)
{
    const T* e = mat.m;
    Vector3<T> axis(e[7] - e[5], e[2] - e[6], e[3] - e[1]);
    axis.normalize();
    const double tr = e[0] + e[4] + e[8];
    *this = AxisAngle(axis, std::acos(static_cast<T>((tr - 1.0) * 0.5)));
}

template <class T>
void AxisAngle<T>::set(const Matrix4f& mat)
{
    Matrix3<T> r;
    mat.get_rotation_scale(r);
    set(r);
}

template <class T>
void AxisAngle<T>::set(const Quaternion<T>& q)
{
    angle = static_cast<T>(2.0 * std::acos(q.w));
    const T s = static_cast<T>(std::sqrt(1.0 - static_cast<double>(q.w) * q.w));
    if (s == 0) {
        x = q.x;
        y = q.y;
        z = q.z;
    } else {
        x = q.x / s;
        y = q.y / s;
        z = q.z / s;
    }
}

template class Matrix3<float>;
template class Quaternion<float>;
template class AxisAngle<float>;

}  // namespace vecmath
}  // namespace prj
