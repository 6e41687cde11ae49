// Matrix and quaternion helpers of the collision library and the moves of its query records.
#include "ct/qel_ct_transform.h"

#if KOVRA_OPTIMIZED

#include "mm/qel_mm.h"
#include "qel_ct_vector.h"

namespace qel {

using namespace ctv;

namespace mm {

namespace {

// The refined reciprocal square root halved, 0.5 / sqrt(s); 0 for s at most FLT_EPSILON.
float half_rsqrt(float s)
{
    if (s <= FLT_EPSILON) return 0.0f;
    float r = 1.0f / std::sqrt(s);
    // A Newton step, r * (3 - s * r * r) / 2, halved once more, hence 0.25. For s = 4, r is 0.5
    // and the result 0.25.
    return (3.0f - s * r * r) * r * 0.25f;
}

// q times the refined reciprocal square root of q . q (all four lanes).
float4 normalize_quat(float4 q, float n)
{
    // n must be above zero; zero would give infinity times zero, a NaN.
    float r = 1.0f / std::sqrt(n);
    return q * ((3.0f - n * r * r) * r * 0.5f);
}

}  // namespace

// Turns the rotation in rows 0 to 2 into a quaternion, the inverse of quat_to_matrix. Each branch
// solves for a component known to be large: s is four times its square, s * k the component
// itself, and the others come from sums or differences of mirrored elements. The rows must be free
// of scale, with one equal to 1. The identity has t = 3, s = 4, k = 0.25 and so w = 1.
float4 matrix_to_quat(float4 m0, float4 m1, float4 m2, float one)
{
    const float t = m0.x + m1.y + m2.z;
    if (t >= 0.0f) {
        const float s = t + one;
        const float k = half_rsqrt(s);
        return {(m1.z - m2.y) * k, (m2.x - m0.z) * k, (m0.y - m1.x) * k, s * k};
    }
    // With a negative trace w may be near zero, so the largest diagonal element picks x, y or z
    // instead. A half turn about x has diagonal (1, -1, -1), giving s = 4 and x = 1.
    if (m0.x >= m1.y && m0.x >= m2.z) {
        const float s = one + m0.x - m1.y - m2.z;
        const float k = half_rsqrt(s);
        return {s * k, (m0.y + m1.x) * k, (m0.z + m2.x) * k, (m1.z - m2.y) * k};
    }
    if (m1.y >= m2.z) {
        const float s = one - m0.x + m1.y - m2.z;
        const float k = half_rsqrt(s);
        return {(m0.y + m1.x) * k, s * k, (m1.z + m2.y) * k, (m2.x - m0.z) * k};
    }
    const float s = one - m0.x - m1.y + m2.z;
    const float k = half_rsqrt(s);
    return {(m0.z + m2.x) * k, (m1.z + m2.y) * k, s * k, (m0.y - m1.x) * k};
}

float4 quat_from_matrix(const float4x4& m)
{
    const float4 q = matrix_to_quat(m.r[0], m.r[1], m.r[2], 1.0f);
    const float n = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
    if (n == 0.0f) sl::break_to_debugger();
    return normalize_quat(q, n);
}

// Points are row vectors, so the product applies a first and then b. The w lanes of a are not
// read; they are taken as 0, 0, 0, 1.
float4x4 matrix_multiply_affine(const float4x4& a, const float4x4& b)
{
    float4x4 r;
    for (int i = 0; i < 3; ++i) r.r[i] = xform_dir(b, a.r[i]);
    r.r[3] = xform_dir(b, a.r[3]) + b.r[3];
    return r;
}

// The product is complete before it is stored, so out may be a or b.
float4x4* matrix_multiply(float4x4* out, const float4x4& a, const float4x4& b)
{
    *out = matrix_multiply_affine(a, b);
    return out;
}

float4 matrix_column_lengths(const float4x4& m)
{
    // Squares are summed down the rows, lane by lane, which gives column lengths, not row lengths.
    // A rotation scaled uniformly by 2 gives 4, then 2, in x, y and z.
    const float4 s = mul(m.r[0], m.r[0]) + mul(m.r[1], m.r[1]) + mul(m.r[2], m.r[2]);
    return {mm::sqrt(s.x), mm::sqrt(s.y), mm::sqrt(s.z), mm::sqrt(s.w)};
}

float4 matrix_to_unit_quaternion_scaled(const float4x4& m)
{
    float4 s = mul(m.r[0], m.r[0]) + mul(m.r[1], m.r[1]) + mul(m.r[2], m.r[2]);
    // The w lanes of rows 0 to 2 are normally zero; adding 1 keeps the reciprocal root finite
    // there.
    s.w += 1.0f;
    const float4 k = rsqrt(s);
    // Each column is divided by its own length, because matrix_to_quat expects rows without scale.
    const float4 q = matrix_to_quat(mul(m.r[0], k), mul(m.r[1], k), mul(m.r[2], k), 1.0f);
    return normalize_quat(q, q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
}

float4x4* quat_to_matrix(float4x4* out, float4 q)
{
    // frame_of doesn't divide by the length, so q must be a unit quaternion. Its axes become the
    // rows.
    const frame f = frame_of(q);
    out->r[0] = f.x;
    out->r[1] = f.y;
    out->r[2] = f.z;
    out->r[3] = {0.0f, 0.0f, 0.0f, 1.0f};
    return out;
}

// Transposes the rotation and projects the negated translation on the old rows. This is an inverse
// only when the rows are perpendicular and of unit length; use matrix_inverse_affine for a scaled
// matrix. The local result lets out be m itself.
float4x4* matrix_inverse_rigid(float4x4* out, const float4x4& m)
{
    const float4 t = m.r[3];
    float4x4 r;
    r.r[0] = {m.r[0].x, m.r[1].x, m.r[2].x, 0.0f};
    r.r[1] = {m.r[0].y, m.r[1].y, m.r[2].y, 0.0f};
    r.r[2] = {m.r[0].z, m.r[1].z, m.r[2].z, 0.0f};
    r.r[3] = {-dot(t, m.r[0]), -dot(t, m.r[1]), -dot(t, m.r[2]), t.w};
    *out = r;
    return out;
}

// The signed volume spanned by the rows: negative for a mirroring matrix, zero when the rows lie
// in one plane.
float matrix_determinant3(const float4x4& m) { return dot(m.r[0], cross(m.r[1], m.r[2])); }

float4x4* matrix_inverse_affine(float4x4* out, const float4x4& m)
{
    const float det = matrix_determinant3(m);
    if (det == 0.0f) sl::break_to_debugger();
    const float k = 1.0f / det;
    // The crossed row pairs over the determinant are the columns of the inverse; the lines below
    // transpose them into rows.
    const float4 c0 = cross(m.r[1], m.r[2]) * k, c1 = cross(m.r[2], m.r[0]) * k, c2 = cross(m.r[0], m.r[1]) * k;
    float4x4 r;
    r.r[0] = {c0.x, c1.x, c2.x, 0.0f};
    r.r[1] = {c0.y, c1.y, c2.y, 0.0f};
    r.r[2] = {c0.z, c1.z, c2.z, 0.0f};
    const float4 t = m.r[3];
    // The translation goes back through the inverted rows. With scale 2 and translation (4, 0, 0),
    // row 0 is (0.5, 0, 0) and this row starts with -2.
    r.r[3] = with_w(-(r.r[0] * t.x + r.r[1] * t.y + r.r[2] * t.z), 1.0f);
    *out = r;
    return out;
}

// The Hamilton product a b: as a rotation it applies b first, then a.
float4 quat_multiply(float4 a, float4 b)
{
    return {a.w * b.x + b.w * a.x + a.y * b.z - a.z * b.y, a.w * b.y + b.w * a.y + a.z * b.x - a.x * b.z,
            a.w * b.z + b.w * a.z + a.x * b.y - a.y * b.x, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

}  // namespace mm

namespace ct {

namespace {

// The corners of a polygon through the matrix as points, v0 with the plane distance of the
// moved normal.
template <class P>
P* transform_polygon(P* out, const P& in, const mm::float4x4& m)
{
    P r;
    // The normal is neither renormalised nor corrected for scale, so the matrix must be rigid; the
    // scaled variants rebuild it from the corners.
    r.normal = xform_dir(m, in.normal);
    for (int i = 0; i < corners_of<P>; ++i) r.v[i] = xform_point(m, in.v[i]);
    // This must follow the corner loop, which leaves a combination of the matrix's w lanes in
    // v[0].w.
    r.v[0].w = dot(r.v[0], r.normal);
    *out = r;
    return out;
}

}  // namespace

orbox_t* transform_orbox(orbox_t* out, const orbox_t& box, const mm::float4x4& m)
{
    // The matrix's rotation stands on the left, so the box's own orientation applies first.
    const v4 q = mm::quat_multiply(mm::quat_from_matrix(m), box.orientation);
    out->center = with_w(xform_point(m, box.center), box.center.w);
    out->extent = box.extent;
    out->orientation = q;
    return out;
}

quadrangle_t* transform_quadrangle(quadrangle_t* out, const quadrangle_t& q, const mm::float4x4& m)
{
    return transform_polygon(out, q, m);
}

triangle_t* transform_triangle(triangle_t* out, const triangle_t& t, const mm::float4x4& m)
{
    return transform_polygon(out, t, m);
}

}  // namespace ct

ct::segment_t* ct_transform_segment(ct::segment_t* out, const ct::segment_t& s, const mm::float4x4& m)
{
    const v4 start = xform_point(m, s.start);
    const v4 direction = xform_dir(m, s.direction);
    // The length is carried over and the end rebuilt from it, so this suits matrices without
    // scale. It is read before the writes, so out may be s.
    const float len = s.end.w;
    out->start = start;
    out->direction = direction;
    out->end = with_w(start + direction * len, len);
    return out;
}

ct::capsule_t* ct_transform_capsule(ct::capsule_t* out, const ct::capsule_t& c, const mm::float4x4& m)
{
    // start.w holds the radius, which the point transform would overwrite. The displacement of out
    // is not written here.
    const float radius = c.start.w;
    ct::segment_t axis;
    ct_transform_segment(&axis, ct::segment_t{c.start, c.direction, c.end}, m);
    out->start = with_w(axis.start, radius);
    out->direction = axis.direction;
    out->end = axis.end;
    return out;
}

ct::capsule_t* ct::transform_capsule(ct::capsule_t* out, const ct::capsule_t& c, const mm::float4x4& m)
{
    // Moved as a direction, so the translation doesn't enter; ct_transform_capsule leaves this
    // field alone.
    const v4 displacement = with_w(xform_dir(m, c.displacement), 0.0f);
    ct_transform_capsule(out, c, m);
    out->displacement = displacement;
    return out;
}

ct::orbox_t* ct_transform_aabox(ct::orbox_t* out, const ct::aabox_t& box, const mm::float4x4& m)
{
    const v4 q = mm::quat_from_matrix(m);
    out->center = with_w(xform_point(m, box.center), box.center.w);
    out->extent = box.extent;
    out->orientation = q;
    return out;
}

ct::triangle_t* ct_make_triangle(ct::triangle_t* out, v4 v0, v4 v1, v4 v2)
{
    // The winding of the corners sets the side the normal points to. For (0, 0, 5), (1, 0, 5), (0,
    // 1, 5) it is (0, 0, 1) and v[0].w becomes 5. Corners on one line leave a zero normal and
    // distance 0.
    const v4 n = normalize_or_zero(cross(v1 - v0, v2 - v1));
    out->normal = n;
    out->v[0] = with_w(v0, n.x * v0.x + n.y * v0.y + n.z * v0.z);
    out->v[1] = v1;
    out->v[2] = v2;
    return out;
}

namespace {

// Start and end through the matrix; the direction and length rebuilt from them.
void scaled_axis(v4* start, v4* direction, v4* end, const ct::segment_t& s, const mm::float4x4& m)
{
    // Both ends are moved because scale changes the length: a segment of length 2 under scale 3
    // ends up with end.w 6.
    const v4 a = xform_point(m, s.start);
    const v4 b = xform_point(m, s.end);
    const v4 d = b - a;
    *start = a;
    *direction = normalize_or_zero(d);
    *end = with_w(b, length(d));
}

// The box's centre and half extents scaled by the x column's length.
void scaled_box(v4* center, v4* extent, v4 c, v4 e, const mm::float4x4& m)
{
    // One factor serves all three axes, so the scale must be uniform. The centre's w is scaled
    // along as a length, while the extent's w is kept.
    const float scale = mm::matrix_column_lengths(m).x;
    *center = with_w(xform_point(m, c), c.w * scale);
    *extent = with_w(e * scale, e.w);
}

}  // namespace

ct::segment_t* ct_transform_scaled_segment(ct::segment_t* out, const ct::segment_t& s, const mm::float4x4& m)
{
    scaled_axis(&out->start, &out->direction, &out->end, s, m);
    return out;
}

ct::capsule_t* ct_transform_scaled_capsule(ct::capsule_t* out, const ct::capsule_t& c, const mm::float4x4& m)
{
    const float radius = c.start.w * mm::matrix_column_lengths(m).x;
    scaled_axis(&out->start, &out->direction, &out->end, ct::segment_t{c.start, c.direction, c.end}, m);
    // scaled_axis has just overwritten start.w, so the scaled radius goes in afterwards. It was
    // computed first in case out is c.
    out->start.w = radius;
    out->direction.w = 0.0f;
    return out;
}

ct::orbox_t* ct_transform_scaled_aabox(ct::orbox_t* out, const ct::aabox_t& box, const mm::float4x4& m)
{
    const v4 q = mm::matrix_to_unit_quaternion_scaled(m);
    scaled_box(&out->center, &out->extent, box.center, box.extent, m);
    out->orientation = q;
    return out;
}

ct::orbox_t* ct_transform_scaled_orbox(ct::orbox_t* out, const ct::orbox_t& box, const mm::float4x4& m)
{
    const v4 q = mm::quat_multiply(mm::matrix_to_unit_quaternion_scaled(m), box.orientation);
    scaled_box(&out->center, &out->extent, box.center, box.extent, m);
    out->orientation = q;
    return out;
}

ct::triangle_t* ct_transform_scaled_triangle(ct::triangle_t* out, const ct::triangle_t& t, const mm::float4x4& m)
{
    // The normal is rebuilt from the moved corners, so it follows their winding even if the matrix
    // mirrors.
    const v4 a = xform_point(m, t.v[0]), b = xform_point(m, t.v[1]), c = xform_point(m, t.v[2]);
    return ct_make_triangle(out, a, b, c);
}

ct::quadrangle_t* ct_transform_scaled_quadrangle(ct::quadrangle_t* out, const ct::quadrangle_t& q,
                                                 const mm::float4x4& m)
{
    const v4 a = xform_point(m, q.v[0]), b = xform_point(m, q.v[1]), c = xform_point(m, q.v[2]);
    const v4 d = xform_point(m, q.v[3]);
    ct::triangle_t t;
    // The first three corners give the normal and the plane distance in v[0].w; the fourth is
    // taken to lie in the same plane.
    ct_make_triangle(&t, a, b, c);
    out->normal = t.normal;
    for (int i = 0; i < 3; ++i) out->v[i] = t.v[i];
    out->v[3] = d;
    return out;
}

bool ct_unit_rotation(const mm::float4x4& m, v4* q)
{
    const v4 r = mm::matrix_to_quat(m.r[0], m.r[1], m.r[2], 1.0f);
    const float n = r.x * r.x + r.y * r.y + r.z * r.z + r.w * r.w;
    // Written as a negated comparison so that NaN fails too. On failure *q stays untouched, and
    // the caller must look at the result.
    if (!(n > 0.0f) || !std::isfinite(n)) return false;
    const float r0 = 1.0f / std::sqrt(n);
    *q = r * ((3.0f - n * r0 * r0) * (r0 * 0.5f));
    return true;
}

v4 ct_angular_velocity(v4 o, v4 q, float rate)
{
    // The relative rotation conj(o) (x) q, the shorter way.
    v4 d = {o.w * q.x - q.w * o.x - (o.y * q.z - o.z * q.y), o.w * q.y - q.w * o.y - (o.z * q.x - o.x * q.z),
            o.w * q.z - q.w * o.z - (o.x * q.y - o.y * q.x), o.w * q.w + o.x * q.x + o.y * q.y + o.z * q.z};
    // d and -d are the same rotation; a non-negative w picks the one of at most half a turn.
    if (d.w < 0.0f) d = -d;
    const v4 axis = normalize_or_zero(with_w(d, 0.0f));
    const float m = max3(vabs(axis));
    if (!(m > FLT_EPSILON)) return v4{};
    // The ratio of the largest lanes recovers the length of the vector part, the sine of half the
    // angle.
    const float s = max3(vabs(with_w(d, 0.0f))) / m;
    // Twice the half angle, times rate, along the axis as seen in o's own frame. From the identity
    // to a quarter turn about z at rate 60, the angle is 1.571 and the result about (0, 0, 94.2).
    return with_w(axis * (2.0f * mm::atan2(s, d.w) * rate), 0.0f);
}

}  // namespace qel

#endif  // KOVRA_OPTIMIZED
