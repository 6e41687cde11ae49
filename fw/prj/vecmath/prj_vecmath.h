// Vector math of the framework: tuples of two, three and four floats with their point and
// vector forms, colours, the 3x3 matrix, quaternions and axis-angle rotations. The 4x4
// matrix is in matrix4f.h.
//
// Tuples are plain values (their components and nothing else), so they copy as bytes and
// arrays of them hold the components contiguously. Their operations are inline; the 3x3
// matrix, quaternion and axis-angle bodies are compiled once in prj_vecmath_impl.cpp.
// Angles are radians. A misuse (zero length, zero determinant, index out of range) is
// reported as a failed framework assertion and the operation then returns a defined result.
#pragma once

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>

namespace prj {
namespace vecmath {

class Matrix4f;
template <class T> class Matrix3;
template <class T> class Quaternion;
template <class T> class AxisAngle;

// Source units named in the assertion reports of the vector math.
inline constexpr const char kUnitVecmath[] = "fw/prj/vecmath/prj_vecmath";
inline constexpr const char kUnitVecmathImpl[] = "fw/prj/vecmath/prj_vecmath_impl";
inline constexpr const char kUnitMatrix4fImpl[] = "fw/prj/vecmath/matrix4f_impl";

// Reports a misuse as the failed assertion "0" at a fixed site (no report in the Release
// and Retail configurations); the caller then returns its defined result.
void report_misuse(const char* unit, int32_t line);

// 64-bit hash of bytes in memory order: h = (h * 2) XOR (byte sign-extended), from 0.
int64_t hash_code(const void* bytes, size_t length);

// The element test of every epsilon_equals: |b - a| within eps, inclusive. A negative eps
// or a NaN rejects.
inline bool approx_equal(float a, float b, float eps) { return eps >= std::fabs(b - a); }

// Nearest integer, ties to even, for |x| < 2^22: the float sum with 1.5 * 2^23 holds the
// integer in its low mantissa bits.
inline int32_t round_to_int(float x)
{
    return std::bit_cast<int32_t>(x + 12582912.0f) - 0x4B400000;
}

namespace detail {

// The operations every tuple size shares. Self is the tuple class, whose components are
// its first N data members, starting with x.
template <class T, int N, class Self>
class TupleOps {
public:
    using value_type = T;

    void set(const T* a)
    {
        for (int i = 0; i < N; ++i) c(i) = a[i];
    }
    void set(const Self& t) { self() = t; }
    void get(T* out) const
    {
        for (int i = 0; i < N; ++i) out[i] = c(i);
    }
    void get(Self& out) const { out = self(); }

    void add(const Self& a, const Self& b)
    {
        for (int i = 0; i < N; ++i) c(i) = at(a, i) + at(b, i);
    }
    void add(const Self& b) { add(self(), b); }
    Self& operator+=(const Self& b)
    {
        add(b);
        return self();
    }
    void sub(const Self& a, const Self& b)
    {
        for (int i = 0; i < N; ++i) c(i) = at(a, i) - at(b, i);
    }
    void sub(const Self& b) { sub(self(), b); }
    Self& operator-=(const Self& b)
    {
        sub(b);
        return self();
    }
    void negate(const Self& src)
    {
        for (int i = 0; i < N; ++i) c(i) = -at(src, i);
    }
    void negate() { negate(self()); }
    void scale(T s, const Self& src)
    {
        for (int i = 0; i < N; ++i) c(i) = at(src, i) * s;
    }
    void scale(T s) { scale(s, self()); }
    Self& operator*=(T s)
    {
        scale(s);
        return self();
    }
    // this = s * a + b
    void scale_add(T s, const Self& a, const Self& b)
    {
        for (int i = 0; i < N; ++i) c(i) = s * at(a, i) + at(b, i);
    }
    void scale_add(T s, const Self& b) { scale_add(s, self(), b); }
    void absolute(const Self& src)
    {
        for (int i = 0; i < N; ++i) c(i) = std::fabs(at(src, i));
    }
    void absolute() { absolute(self()); }

    // Upper bound first, lower second, applied in that order: with upper < lower every
    // component ends as lower. A NaN component stays NaN; a NaN bound changes nothing.
    void clamp(T upper, T lower, const Self& src)
    {
        for (int i = 0; i < N; ++i) c(i) = max_of(min_of(at(src, i), upper), lower);
    }
    void clamp(T upper, T lower) { clamp(upper, lower, self()); }
    void clamp_min(T bound, const Self& src)
    {
        for (int i = 0; i < N; ++i) c(i) = max_of(at(src, i), bound);
    }
    void clamp_min(T bound) { clamp_min(bound, self()); }
    void clamp_max(T bound, const Self& src)
    {
        for (int i = 0; i < N; ++i) c(i) = min_of(at(src, i), bound);
    }
    void clamp_max(T bound) { clamp_max(bound, self()); }

    // this = (1 - t) * a + t * b
    void interpolate(const Self& a, const Self& b, T t)
    {
        const T u = 1 - t;
        for (int i = 0; i < N; ++i) c(i) = u * at(a, i) + t * at(b, i);
    }
    void interpolate(const Self& b, T t) { interpolate(self(), b, t); }

    // Exact comparison in component order, stopping at the first difference: +0 equals
    // -0, a NaN makes the tuples unequal.
    bool equals(const Self& t) const
    {
        for (int i = 0; i < N; ++i)
            if (!(c(i) == at(t, i))) return false;
        return true;
    }
    bool operator==(const Self& t) const { return equals(t); }
    bool operator!=(const Self& t) const { return !equals(t); }
    bool epsilon_equals(const Self& t, T eps) const
    {
        for (int i = 0; i < N; ++i)
            if (!approx_equal(c(i), at(t, i), eps)) return false;
        return true;
    }
    int64_t hash_code() const { return vecmath::hash_code(&self(), sizeof(Self)); }

protected:
    Self& self() { return static_cast<Self&>(*this); }
    const Self& self() const { return static_cast<const Self&>(*this); }
    // Component i of this or of another tuple (the components are consecutive members).
    T& c(int i) { return (&self().x)[i]; }
    const T& c(int i) const { return (&self().x)[i]; }
    static const T& at(const Self& t, int i) { return (&t.x)[i]; }
    // The standard minimum and maximum: the first argument unless the second wins.
    static T min_of(T v, T b) { return (b < v) ? b : v; }
    static T max_of(T v, T b) { return (v < b) ? b : v; }
};

// Distances between points, added to a tuple class.
template <class Tup>
class PointOps : public Tup {
public:
    using T = typename Tup::value_type;
    using Tup::Tup;
    PointOps() = default;
    PointOps(const Tup& t) : Tup(t) {}

    T distance_squared(const Tup& p) const
    {
        T sum = 0;
        for (int i = 0; i < Tup::kSize; ++i) {
            const T d = this->c(i) - Tup::at(p, i);
            sum += d * d;
        }
        return sum;
    }
    T distance(const Tup& p) const { return std::sqrt(distance_squared(p)); }
    T distance_l1(const Tup& p) const
    {
        T sum = 0;
        for (int i = 0; i < Tup::kSize; ++i) sum += std::fabs(this->c(i) - Tup::at(p, i));
        return sum;
    }
    // The largest absolute difference, compared left to right.
    T distance_linf(const Tup& p) const
    {
        T m = std::fabs(this->c(0) - Tup::at(p, 0));
        for (int i = 1; i < Tup::kSize; ++i) m = Tup::max_of(m, std::fabs(this->c(i) - Tup::at(p, i)));
        return m;
    }
};

// Lengths, dot product and normalisation, added to a tuple class.
template <class Tup>
class VectorOps : public Tup {
public:
    using T = typename Tup::value_type;
    using Tup::Tup;
    VectorOps() = default;
    VectorOps(const Tup& t) : Tup(t) {}

    T dot(const Tup& v) const
    {
        T sum = 0;
        for (int i = 0; i < Tup::kSize; ++i) sum += this->c(i) * Tup::at(v, i);
        return sum;
    }
    T length_squared() const { return dot(*this); }
    T length() const { return std::sqrt(length_squared()); }
    // A zero length is reported and leaves the vector as it is (for the source form: the
    // copy of the source).
    void normalize()
    {
        const T len = length();
        if (len == 0) {
            report_misuse(kUnitVecmath, Tup::kSize == 2 ? 2030 : Tup::kSize == 3 ? 2115 : 2214);
            return;
        }
        this->scale(1 / len);
    }
    void normalize(const Tup& src)
    {
        this->set(src);
        normalize();
    }
};

}  // namespace detail

template <class T>
class Tuple2 : public detail::TupleOps<T, 2, Tuple2<T>> {
public:
    static constexpr int kSize = 2;
    T x = 0, y = 0;

    using detail::TupleOps<T, 2, Tuple2<T>>::set;
    Tuple2() = default;
    constexpr Tuple2(T x_, T y_) : x(x_), y(y_) {}
    explicit Tuple2(const T* a) : x(a[0]), y(a[1]) {}
    void set(T x_, T y_)
    {
        x = x_;
        y = y_;
    }
};

template <class T>
class Tuple3 : public detail::TupleOps<T, 3, Tuple3<T>> {
public:
    static constexpr int kSize = 3;
    T x = 0, y = 0, z = 0;

    using detail::TupleOps<T, 3, Tuple3<T>>::set;
    Tuple3() = default;
    constexpr Tuple3(T x_, T y_, T z_) : x(x_), y(y_), z(z_) {}
    explicit Tuple3(const T* a) : x(a[0]), y(a[1]), z(a[2]) {}
    void set(T x_, T y_, T z_)
    {
        x = x_;
        y = y_;
        z = z_;
    }
};

template <class T>
class Tuple4 : public detail::TupleOps<T, 4, Tuple4<T>> {
public:
    static constexpr int kSize = 4;
    T x = 0, y = 0, z = 0, w = 0;

    using detail::TupleOps<T, 4, Tuple4<T>>::set;
    Tuple4() = default;
    constexpr Tuple4(T x_, T y_, T z_, T w_) : x(x_), y(y_), z(z_), w(w_) {}
    explicit Tuple4(const T* a) : x(a[0]), y(a[1]), z(a[2]), w(a[3]) {}
    void set(T x_, T y_, T z_, T w_)
    {
        x = x_;
        y = y_;
        z = z_;
        w = w_;
    }
};

using Tuple3f = Tuple3<float>;

template <class T>
class Point2 : public detail::PointOps<Tuple2<T>> {
public:
    using detail::PointOps<Tuple2<T>>::PointOps;
};

template <class T>
class Point3 : public detail::PointOps<Tuple3<T>> {
public:
    using detail::PointOps<Tuple3<T>>::PointOps;

    // this = (p.x / p.w, p.y / p.w, p.z / p.w); w is not tested.
    void project(const Tuple4<T>& p) { this->set(p.x / p.w, p.y / p.w, p.z / p.w); }
};

template <class T>
class Point4 : public detail::PointOps<Tuple4<T>> {
public:
    using detail::PointOps<Tuple4<T>>::PointOps;
    using detail::PointOps<Tuple4<T>>::set;
    // A point from three components has w = 1.
    Point4(const Tuple3<T>& t) : detail::PointOps<Tuple4<T>>(t.x, t.y, t.z, 1) {}
    void set(const Tuple3<T>& t) { this->set(t.x, t.y, t.z, 1); }

    void project(const Tuple4<T>& p) { this->set(p.x / p.w, p.y / p.w, p.z / p.w, 1); }
};

template <class T>
class Vector2 : public detail::VectorOps<Tuple2<T>> {
public:
    using detail::VectorOps<Tuple2<T>>::VectorOps;

    // Radians in [0, pi].
    T angle(const Tuple2<T>& v) const
    {
        return std::fabs(std::atan2(this->x * v.y - this->y * v.x, this->x * v.x + this->y * v.y));
    }
};

template <class T>
class Vector3 : public detail::VectorOps<Tuple3<T>> {
public:
    using detail::VectorOps<Tuple3<T>>::VectorOps;

    // this = a x b; a or b may be this.
    void cross(const Tuple3<T>& a, const Tuple3<T>& b)
    {
        this->set(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
    }
    // Radians in [0, pi]: atan2(|this x v|, this . v).
    T angle(const Tuple3<T>& v) const
    {
        Vector3 n;
        n.cross(*this, v);
        return std::fabs(std::atan2(n.length(), this->dot(v)));
    }
    // this = a - (a . n) n, with n taken to be of unit length.
    void project_on_plane(const Tuple3<T>& a, const Tuple3<T>& n)
    {
        const T d = Vector3(a).dot(n);
        this->scale_add(-d, n, a);
    }
    void project_on_plane(const Tuple3<T>& n) { project_on_plane(Tuple3<T>(*this), n); }
    // this = d ((a . d) / |d|^2); the zero vector when |d|^2 is below 0.000001.
    void project_on_vector(const Tuple3<T>& a, const Tuple3<T>& d)
    {
        const Vector3 dv(d);
        const T q = dv.length_squared();
        if (static_cast<double>(q) < 0.000001) {
            this->set(0, 0, 0);
            return;
        }
        this->scale(dv.dot(a) / q, d);
    }
    void project_on_vector(const Tuple3<T>& d) { project_on_vector(Tuple3<T>(*this), d); }
};

template <class T>
class Vector4 : public detail::VectorOps<Tuple4<T>> {
public:
    using detail::VectorOps<Tuple4<T>>::VectorOps;
    using detail::VectorOps<Tuple4<T>>::set;
    // A vector from three components has w = 0.
    Vector4(const Tuple3<T>& t) : detail::VectorOps<Tuple4<T>>(t.x, t.y, t.z, 0) {}
    void set(const Tuple3<T>& t) { this->set(t.x, t.y, t.z, 0); }

    // acos(this . v / (|this| |v|)), unclamped: a zero vector gives NaN.
    T angle(const Tuple4<T>& v) const
    {
        return std::acos(this->dot(v) / (this->length() * Vector4(v).length()));
    }
};

// Byte colour: r, g, b, a; 255 is full intensity and full opacity.
struct Color4b {
    uint8_t r, g, b, a;

    constexpr Color4b(uint8_t r_, uint8_t g_, uint8_t b_, uint8_t a_) : r(r_), g(g_), b(b_), a(a_) {}
    bool operator==(const Color4b& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }

    static const Color4b BLACK, BLUE, RED, MAGENTA, GREEN, CYAN, YELLOW, WHITE, GRAY;
};

template <class T>
class Color3 : public Tuple3<T> {
public:
    Color3() = default;
    Color3(const Tuple3<T>& t) : Tuple3<T>(t) {}
    explicit Color3(const T* a) : Tuple3<T>(a) {}
};

template <class T>
class Color4 : public Tuple4<T> {
public:
    Color4() = default;
    constexpr Color4(T r, T g, T b, T a) : Tuple4<T>(r, g, b, a) {}
    Color4(const Tuple4<T>& t) : Tuple4<T>(t) {}
    explicit Color4(const T* a) : Tuple4<T>(a) {}

    static const Color4 BLACK, BLUE, RED, MAGENTA, GREEN, CYAN, YELLOW, WHITE, GRAY;
};

template <> const Color4<float> Color4<float>::BLACK;
template <> const Color4<float> Color4<float>::BLUE;
template <> const Color4<float> Color4<float>::RED;
template <> const Color4<float> Color4<float>::MAGENTA;
template <> const Color4<float> Color4<float>::GREEN;
template <> const Color4<float> Color4<float>::CYAN;
template <> const Color4<float> Color4<float>::YELLOW;
template <> const Color4<float> Color4<float>::WHITE;
template <> const Color4<float> Color4<float>::GRAY;

// Rotation as a quaternion (x, y, z, w), scalar part last. A rotation has unit length;
// q and -q are the same rotation. The tuple operations apply, except that interpolate is
// spherical.
template <class T>
class Quaternion : public Tuple4<T> {
public:
    using Tuple4<T>::Tuple4;
    using Tuple4<T>::set;
    Quaternion() = default;
    Quaternion(const Tuple4<T>& t) : Tuple4<T>(t) {}

    // The rotation of a matrix (its 3x3 block), not normalised.
    void set(const Matrix3<T>& m);
    void set(const Matrix4f& m);
    void set(const AxisAngle<T>& a);

    void conjugate();
    void conjugate(const Quaternion& q);
    // Conjugate divided by norm; a zero norm is reported and nothing is written.
    void inverse();
    void inverse(const Quaternion& q);
    // Hamilton product this = a * b (b acts first); a or b may be this.
    void mul(const Quaternion& a, const Quaternion& b);
    void mul(const Quaternion& b);
    Quaternion& operator*=(const Quaternion& q);
    // this = a * b^-1; a zero b is reported and nothing is written.
    void mul_inverse(const Quaternion& a, const Quaternion& b);
    void mul_inverse(const Quaternion& b);
    // Squared length.
    T norm() const;
    // A zero quaternion is reported and left as it is.
    void normalize();
    void normalize(const Quaternion& q);
    // Spherical interpolation of the normalised operands (no sign flip: opposite
    // hemispheres take the longer arc). When the operands are parallel the result is the
    // normalised a.
    void interpolate(const Quaternion& a, const Quaternion& b, T t);
    void interpolate(const Quaternion& b, T t);
};

// Rotation by angle radians about the axis (x, y, z), right-handed.
template <class T>
class AxisAngle {
public:
    T x = 0, y = 0, z = 1, angle = 0;

    AxisAngle() = default;
    AxisAngle(const Vector3<T>& axis, T angle_) : x(axis.x), y(axis.y), z(axis.z), angle(angle_) {}
    AxisAngle(T x_, T y_, T z_, T angle_) : x(x_), y(y_), z(z_), angle(angle_) {}
    explicit AxisAngle(const T* a) : x(a[0]), y(a[1]), z(a[2]), angle(a[3]) {}

    void set(const AxisAngle& a) { *this = a; }
    void set(const Vector3<T>& axis, T angle_) { *this = AxisAngle(axis, angle_); }
    void set(T x_, T y_, T z_, T angle_) { *this = AxisAngle(x_, y_, z_, angle_); }
    void set(const T* a) { *this = AxisAngle(a); }
    void set(const Matrix3<T>& m);
    void set(const Matrix4f& m);
    void set(const Quaternion<T>& q);
    void get(T* out) const
    {
        out[0] = x;
        out[1] = y;
        out[2] = z;
        out[3] = angle;
    }

    // The axis scaled to unit length; a zero axis is reported and left as it is.
    void normalize_axis();

    bool equals(const AxisAngle& o) const { return as_tuple().equals(o.as_tuple()); }
    bool operator==(const AxisAngle& o) const { return equals(o); }
    bool operator!=(const AxisAngle& o) const { return !equals(o); }
    bool epsilon_equals(const AxisAngle& o, T eps) const
    {
        return as_tuple().epsilon_equals(o.as_tuple(), eps);
    }
    int64_t hash_code() const { return vecmath::hash_code(this, sizeof(*this)); }

private:
    Tuple4<T> as_tuple() const { return Tuple4<T>(x, y, z, angle); }
};

// 3x3 matrix, row-major (element of row r, column c at 3r + c), acting on column vectors.
// Default construction gives the zero matrix.
template <class T>
class Matrix3 {
public:
    T m[9] = {};

    Matrix3() = default;
    Matrix3(T m00, T m01, T m02, T m10, T m11, T m12, T m20, T m21, T m22);
    explicit Matrix3(const T* a);

    void set(T m00, T m01, T m02, T m10, T m11, T m12, T m20, T m21, T m22);
    void set(const T* a);
    void set(const Matrix3& o) { *this = o; }
    // Diagonal (s, s, s).
    void set(T s);
    void set(const Quaternion<T>& q);
    // The rotation of an axis-angle (sine and cosine from the C runtime).
    void set(const AxisAngle<T>& a);
    void set_identity();
    void set_zero();
    void rot_x(T angle);
    void rot_y(T angle);
    void rot_z(T angle);

    // Index errors are reported: get_element returns 0, the getters leave the out tuple
    // (the returning forms give (0, 0, 0)), the setters write nothing.
    T get_element(int32_t row, int32_t column) const;
    void set_element(int32_t row, int32_t column, T value);
    void get_row(int32_t row, Tuple3<T>& out) const;
    Tuple3<T> get_row(int32_t row) const;
    void get_column(int32_t column, Tuple3<T>& out) const;
    Tuple3<T> get_column(int32_t column) const;
    void set_row(int32_t row, T x, T y, T z);
    void set_row(int32_t row, const Tuple3<T>& v);
    void set_row(int32_t row, const T* v);
    void set_column(int32_t column, T x, T y, T z);
    void set_column(int32_t column, const Tuple3<T>& v);
    void set_column(int32_t column, const T* v);
    T* data() { return m; }
    const T* data() const { return m; }

    void add(const Matrix3& a, const Matrix3& b);
    void add(const Matrix3& b);
    void add(T s);
    void add(T s, const Matrix3& o);
    void sub(const Matrix3& a, const Matrix3& b);
    void sub(const Matrix3& b);
    void negate();
    void negate(const Matrix3& o);
    // Products; the destination may be either operand.
    void mul(const Matrix3& a, const Matrix3& b);
    void mul(const Matrix3& b);
    void mul(T s);
    void mul(T s, const Matrix3& o);
    void mul_transpose_left(const Matrix3& a, const Matrix3& b);
    void mul_transpose_right(const Matrix3& a, const Matrix3& b);
    void mul_transpose_both(const Matrix3& a, const Matrix3& b);
    void mul_normalize(const Matrix3& a, const Matrix3& b);
    void mul_normalize(const Matrix3& b);
    void transpose();
    void transpose(const Matrix3& o);
    T determinant() const;
    // A zero determinant is reported and the matrix is left unchanged (the source form
    // holds the copy of its source).
    void invert();
    void invert(const Matrix3& o);
    // Each column to unit length (a zero column becomes non-finite).
    void normalize();
    void normalize(const Matrix3& o);
    // Columns 0 and 1 to unit length, column 2 = column 0 x column 1.
    void normalize_cp();
    void normalize_cp(const Matrix3& o);
    // sqrt(sum of the squared elements / 3): |s| for a rotation times s.
    T get_scale() const;
    void set_scale(T s);
    void transform(const Tuple3<T>& v, Tuple3<T>& out) const;
    void transform(Tuple3<T>& v) const;

    bool equals(const Matrix3& o) const;
    bool epsilon_equals(const Matrix3& o, T eps) const;
    int64_t hash_code() const { return vecmath::hash_code(m, sizeof(m)); }
    Matrix3& operator*=(const Matrix3& b)
    {
        mul(b);
        return *this;
    }
    Matrix3& operator*=(T s)
    {
        mul(s);
        return *this;
    }
    Matrix3& operator+=(const Matrix3& b)
    {
        add(b);
        return *this;
    }
    Matrix3& operator-=(const Matrix3& b)
    {
        sub(b);
        return *this;
    }
    bool operator==(const Matrix3& o) const { return equals(o); }
    bool operator!=(const Matrix3& o) const { return !equals(o); }
};

extern template class Matrix3<float>;
extern template class Quaternion<float>;
extern template class AxisAngle<float>;

}  // namespace vecmath
}  // namespace prj
