// Four-lane vector arithmetic shared by the primitive tests. Lane-wise operations act on all
// four lanes; dot products, lengths and per-axis decisions use x, y, z only.
#pragma once

#if KOVRA_OPTIMIZED

#include <cfloat>
#include <cmath>
#include <cstring>

#include "ct/qel_ct_primitive.h"
#include "sl/qel_sl_log.h"

namespace qel {
namespace ctv {

using v4 = mm::float4;

constexpr float kEps16 = 0x1p-16f;  // distance epsilon
constexpr float kEps15 = 0x1p-15f;  // parallel threshold on a dot product with a unit direction
constexpr float kEps32 = 0x1p-32f;  // squared-distance epsilon
constexpr float kParallelCos = 0.999969482421875f;
constexpr float kFltMax = FLT_MAX;

// The vector-math header named by the kernels' checks.
constexpr const char* kVectorMathPath = "sdk/qel_lib4/include/mm/implement/qel_mm_xq128_implement";

// A failed non-retail assertion at a path and line (where the configuration has them).
inline void nretail_assert(const char* path, int line)
{
    if (sl::check_enabled(sl::check_kind::NRETAIL_ASSERT)) sl::check_failed(sl::check_kind::NRETAIL_ASSERT, path, line);
}

// A 32-bit word kept in a float lane (handles, masks and flag words) and back.
inline float word_as_float(uint32_t u)
{
    float f;
    std::memcpy(&f, &u, sizeof f);
    return f;
}
inline uint32_t float_as_word(float f)
{
    uint32_t u;
    std::memcpy(&u, &f, sizeof u);
    return u;
}

inline v4 operator+(v4 a, v4 b) { return {a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w}; }
inline v4 operator-(v4 a, v4 b) { return {a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w}; }
inline v4 operator-(v4 a) { return {-a.x, -a.y, -a.z, -a.w}; }
inline v4 operator*(v4 a, float s) { return {a.x * s, a.y * s, a.z * s, a.w * s}; }
inline v4 operator*(float s, v4 a) { return {a.x * s, a.y * s, a.z * s, a.w * s}; }
inline v4 mul(v4 a, v4 b) { return {a.x * b.x, a.y * b.y, a.z * b.z, a.w * b.w}; }
inline v4 splat(float s) { return {s, s, s, s}; }
inline v4 with_w(v4 a, float w) { return {a.x, a.y, a.z, w}; }
inline v4 vabs(v4 a) { return {std::fabs(a.x), std::fabs(a.y), std::fabs(a.z), std::fabs(a.w)}; }
// Per-lane minimum and maximum; a NaN first operand gives the second.
inline float fmin1(float a, float b) { return a < b ? a : b; }
inline float fmax1(float a, float b) { return a > b ? a : b; }
inline v4 vmin(v4 a, v4 b) { return {fmin1(a.x, b.x), fmin1(a.y, b.y), fmin1(a.z, b.z), fmin1(a.w, b.w)}; }
inline v4 vmax(v4 a, v4 b) { return {fmax1(a.x, b.x), fmax1(a.y, b.y), fmax1(a.z, b.z), fmax1(a.w, b.w)}; }

inline float dot(v4 a, v4 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline float len_sq(v4 a) { return dot(a, a); }
inline float length(v4 a) { return std::sqrt(dot(a, a)); }
inline v4 cross(v4 a, v4 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x, 0.0f}; }
inline float max3(v4 a) { return fmax1(fmax1(a.x, a.y), a.z); }
// Whether the vector can be normalised on every thread: its largest coordinate at or above
// 2^-63, whose square, 2^-126, is the smallest normal float (the SDK's threads flush smaller
// values to zero, which leaves a shorter vector no length). A polygon's side normal (its normal
// crossed with an edge) has none for an edge of zero length or along the normal: such an edge
// has no side plane.
inline bool has_direction(v4 a) { return std::fmax(std::fabs(a.x), std::fmax(std::fabs(a.y), std::fabs(a.z))) >= 0x1p-63f; }
inline float min3(v4 a) { return fmin1(fmin1(a.x, a.y), a.z); }
inline float lane(v4 a, int i) { return i == 0 ? a.x : i == 1 ? a.y : a.z; }
inline void set_lane(v4* a, int i, float f) { (i == 0 ? a->x : i == 1 ? a->y : a->z) = f; }
// x, y and z of a within b (|a_i| <= b_i).
inline bool within3(v4 a, v4 b) { return std::fabs(a.x) <= b.x && std::fabs(a.y) <= b.y && std::fabs(a.z) <= b.z; }

// clamp(x, lo, hi) as min(max(x, lo), hi): a NaN x gives lo.
inline float clampf(float x, float lo, float hi) { return fmin1(fmax1(x, lo), hi); }
inline float clamp01(float x) { return clampf(x, 0.0f, 1.0f); }

// Scalar forms of the checked kernels, on broadcast vectors.
inline float divs(float a, float b) { return mm::div(splat(a), splat(b)).x; }
inline float rcps(float a) { return mm::rcp(splat(a)).x; }
inline v4 normalize_or_zero(v4 a) { return mm::normalize3_or(a, v4{0.0f, 0.0f, 0.0f, 0.0f}); }

// A point through a matrix (all four lanes: w is the combination of the rows' w lanes) and a
// direction through its rows 0 to 2.
inline v4 xform_point(const mm::float4x4& m, v4 p) { return m.r[0] * p.x + m.r[1] * p.y + m.r[2] * p.z + m.r[3]; }
inline v4 xform_dir(const mm::float4x4& m, v4 d) { return m.r[0] * d.x + m.r[1] * d.y + m.r[2] * d.z; }

// The point of a segment nearest p (its projection clamped to the segment).
inline v4 closest_on_segment(const ct::segment_t& s, v4 p)
{
    float t = clampf(dot(s.direction, p - s.start), 0.0f, s.end.w);
    return s.start + s.direction * t;
}

inline ct::segment_t make_segment(v4 p0, v4 p1)
{
    ct::segment_t s;
    ct_make_segment(&s, p0, p1);
    return s;
}

// A capsule of radius r around the segment from a to b.
inline ct::capsule_t make_capsule(v4 a, v4 b, float r)
{
    ct::segment_t s = make_segment(a, b);
    return {with_w(s.start, r), s.direction, s.end, b - a};
}

inline ct::segment_t axis_of(const ct::capsule_t& c) { return {c.start, c.direction, c.end}; }

// The rotation of a quaternion as the box axes in world space (the matrix columns).
struct frame {
    v4 x, y, z;
    v4 to_local(v4 v) const { return {dot(x, v), dot(y, v), dot(z, v), 0.0f}; }
    v4 to_world(v4 q) const { return x * q.x + y * q.y + z * q.z; }
    v4 axis(int i) const { return i == 0 ? x : i == 1 ? y : z; }
};

inline frame frame_of(v4 q)
{
    frame f;
    f.x = {1.0f - 2.0f * (q.y * q.y + q.z * q.z), 2.0f * (q.x * q.y + q.w * q.z), 2.0f * (q.x * q.z - q.w * q.y), 0.0f};
    f.y = {2.0f * (q.x * q.y - q.w * q.z), 1.0f - 2.0f * (q.x * q.x + q.z * q.z), 2.0f * (q.y * q.z + q.w * q.x), 0.0f};
    f.z = {2.0f * (q.x * q.z + q.w * q.y), 2.0f * (q.y * q.z - q.w * q.x), 1.0f - 2.0f * (q.x * q.x + q.y * q.y), 0.0f};
    return f;
}

// Polygon records by corner count.
template <class P>
constexpr int corners_of = sizeof(P{}.v) / sizeof(v4);

// Per-axis bounds of a polygon as centre and half extents.
template <class P>
void polygon_bounds(const P& p, v4* center, v4* half)
{
    v4 lo = p.v[0], hi = p.v[0];
    for (int i = 1; i < corners_of<P>; ++i) {
        lo = vmin(lo, p.v[i]);
        hi = vmax(hi, p.v[i]);
    }
    *center = (lo + hi) * 0.5f;
    *half = (hi - lo) * 0.5f;
}

// The named tests of each polygon kind under one name, for the steps shared by both kinds.
inline bool point_in(v4 p, const ct::triangle_t& t) { return ct_point_in_triangle(p, t); }
inline bool point_in(v4 p, const ct::quadrangle_t& q) { return ct_point_in_quadrangle(p, q); }
inline bool point_on_edges(const v4& p, const ct::triangle_t& t) { return ct_point_on_triangle_edges(p, t); }
inline bool point_on_edges(const v4& p, const ct::quadrangle_t& q) { return ct_point_on_quadrangle_edges(p, q); }
inline bool clip_segment(v4* out, const ct::segment_t& s, const ct::triangle_t& t)
{
    return ct_clip_segment_triangle(out, s, t);
}
inline bool clip_segment(v4* out, const ct::segment_t& s, const ct::quadrangle_t& q)
{
    return ct_clip_segment_quadrangle(out, s, q);
}
inline bool hit_segment(v4* out, const ct::segment_t& s, const ct::triangle_t& t)
{
    return ct_hit_segment_triangle(out, s, t);
}
inline bool hit_segment(v4* out, const ct::segment_t& s, const ct::quadrangle_t& q)
{
    return ct_hit_segment_quadrangle(out, s, q);
}
inline bool test_segment(const ct::segment_t& s, const ct::triangle_t& t) { return ct_test_segment_triangle(s, t); }
inline bool test_segment(const ct::segment_t& s, const ct::quadrangle_t& q) { return ct_test_segment_quadrangle(s, q); }
inline bool test_aabox(const ct::aabox_t& b, const ct::triangle_t& t) { return ct_test_aabox_triangle(b, t); }
inline bool test_aabox(const ct::aabox_t& b, const ct::quadrangle_t& q) { return ct_test_aabox_quadrangle(b, q); }
inline bool clip_by_box_face(v4* out, const ct::triangle_t& t, const ct::quadrangle_t& face)
{
    return ct_clip_triangle_quadrangle(out, t, face);
}
inline bool clip_by_box_face(v4* out, const ct::quadrangle_t& q, const ct::quadrangle_t& face)
{
    return ct_clip_quadrangle_quadrangle(out, q, face);
}

}  // namespace ctv
}  // namespace qel

#endif  // KOVRA_OPTIMIZED
