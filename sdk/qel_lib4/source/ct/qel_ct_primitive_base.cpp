// Collision primitives: segments, point-in-polygon and point-on-edge tests, closest points,
// and the first hits of rays and segments on planes, spheres, capsules and boxes.
#include "ct/qel_ct_primitive.h"

#if KOVRA_OPTIMIZED

#include "qel_ct_vector.h"

namespace qel {

using namespace ctv;

void ct_make_segment(ct::segment_t* out, v4 p0, v4 p1)
{
    v4 d = p1 - p0;
    // The direction is d times the refined reciprocal length, zero for equal points.
    v4 dir = normalize_or_zero(d);
    float len = std::sqrt(dot(d, d));
    out->start = p0;
    out->direction = dir;
    out->end = with_w(p1, len);
}

namespace {

// Inside when the cross products of the corner vectors seen from p all point one way.
template <class P>
bool base_point_in(v4 p, const P& poly)
{
    constexpr int n = corners_of<P>;
    v4 a[n];
    for (int i = 0; i < n; ++i) a[i] = poly.v[i] - p;
    v4 c1 = cross(a[1], a[2]);
    for (int k = 1; k < n; ++k) {
        v4 ck = cross(a[(k + 1) % n], a[(k + 2) % n]);
        if (!(dot(c1, ck) > 0.0f)) return false;
    }
    return true;
}

template <class P>
bool base_point_on_edges(const v4& p, const P& poly)
{
    constexpr int n = corners_of<P>;
    for (int i = 0; i < n; ++i) {
        ct::segment_t e = make_segment(poly.v[i], poly.v[(i + 1) % n]);
        if (len_sq(closest_on_segment(e, p) - p) <= kEps32) return true;
    }
    return false;
}

// Steps shared by the closest point and the distance: the squared distance, the nearest
// edge point in *edge_point when the projection is outside (else the projection).
template <class P>
float base_polygon_distance(v4 p, const P& poly, v4* nearest, bool* on_edge)
{
    constexpr int n = corners_of<P>;
    float s = poly.v[0].w - dot(poly.normal, p);
    v4 q0 = p + poly.normal * s;
    if (point_in(q0, poly)) {
        *nearest = q0;
        *on_edge = false;
        return s * s;
    }
    float best = 0.0f;
    for (int i = 0; i < n; ++i) {
        v4 e = poly.v[(i + 1) % n] - poly.v[i];
        v4 u = normalize_or_zero(e);
        float t = clampf(dot(u, p - poly.v[i]), 0.0f, length(e));
        v4 c = poly.v[i] + u * t;
        float d = len_sq(c - p);
        if (i == 0 || d < best) {
            best = d;
            *nearest = c;
        }
    }
    *on_edge = true;
    return best;
}

template <class P>
v4 base_centroid(const P& poly);

template <>
v4 base_centroid(const ct::triangle_t& t)
{
    return mul(t.v[0] + t.v[1] + t.v[2], mm::rcp(mm::splat3()));
}

template <>
v4 base_centroid(const ct::quadrangle_t& q)
{
    return (q.v[0] + q.v[1] + q.v[2] + q.v[3]) * 0.25f;
}

template <class P>
float base_closest_point(v4* out, v4 p, const P& poly)
{
    bool on_edge;
    v4 c;
    float d = base_polygon_distance(p, poly, &c, &on_edge);
    // An edge point is moved a little toward the centroid, into the polygon.
    if (on_edge) c = c + normalize_or_zero(base_centroid(poly) - c) * kEps16;
    *out = c;
    return d;
}

// Slab test of a ray from o along d against the box of half extents e centred at o + k.
bool base_ray_slab(float* tmin_out, v4 k, v4 e, v4 d)
{
    float tmin = -kFltMax, tmax = kFltMax;
    bool outside_parallel = false;
    for (int i = 0; i < 3; ++i) {
        float di = lane(d, i), ki = lane(k, i), ei = lane(e, i);
        float lo = -kFltMax, hi = kFltMax;
        if (std::fabs(di) <= kEps16) {
            if (ei < std::fabs(ki)) outside_parallel = true;
        } else {
            float inv = 1.0f / di;
            float t1 = (ki - ei) * inv, t2 = (ki + ei) * inv;
            lo = fmin1(t1, t2);
            hi = fmax1(t1, t2);
        }
        tmin = fmax1(tmin, lo);
        tmax = fmin1(tmax, hi);
    }
    if (tmax < tmin || tmax < 0.0f || outside_parallel) return false;
    *tmin_out = fmax1(tmin, 0.0f);
    return true;
}

// The bounding-sphere rejection before the slabs: a ray heading toward the sphere's centre
// whose line misses the sphere.
bool base_ray_misses_sphere(v4 center, float radius, const ct::segment_t& ray)
{
    v4 m = ray.start - center;
    float c = dot(m, m) - radius * radius;
    float b = dot(m, ray.direction);
    return c > 0.0f && b <= 0.0f && b * b - c <= 0.0f;
}

// The ray in the oriented box's frame; true with the box-frame entry point.
bool base_ray_orbox_local(v4* local_hit, const frame& f, const ct::orbox_t& box, const ct::segment_t& ray)
{
    if (base_ray_misses_sphere(box.center, box.center.w, ray)) return false;
    v4 o = f.to_local(ray.start - box.center);
    v4 d = f.to_local(ray.direction);
    float t;
    if (!base_ray_slab(&t, -o, box.extent, d)) return false;
    *local_hit = o + d * t;
    return true;
}

// A dot product of float vectors in double: each product exact, only the sum rounded.
double dot_d(v4 a, v4 b) { return double(a.x) * b.x + double(a.y) * b.y + double(a.z) * b.z; }

// Separating axes of a segment (midpoint m and half vector h, relative to the box centre) and
// a box of half extents e: the three box axes, then the cross products with the segment.
bool base_segment_box_sat(v4 m, v4 h, v4 slab_e, v4 e)
{
    if (!within3(m, vabs(h) + slab_e)) return false;
    v4 ad = vabs(h) + splat(kEps16);
    v4 w = cross(m, h);
    return std::fabs(w.x) <= e.y * ad.z + e.z * ad.y && std::fabs(w.y) <= e.x * ad.z + e.z * ad.x &&
           std::fabs(w.z) <= e.x * ad.y + e.y * ad.x;
}

}  // namespace

bool ct_point_in_triangle(v4 p, const ct::triangle_t& t) { return base_point_in(p, t); }
bool ct_point_in_quadrangle(v4 p, const ct::quadrangle_t& q) { return base_point_in(p, q); }
bool ct_point_on_triangle_edges(const v4& p, const ct::triangle_t& t) { return base_point_on_edges(p, t); }
bool ct_point_on_quadrangle_edges(const v4& p, const ct::quadrangle_t& q) { return base_point_on_edges(p, q); }

float ct_closest_segment_segment(v4* pa, v4* pb, const ct::segment_t& a, const ct::segment_t& b)
{
    const float la = a.end.w, lb = b.end.w;
    v4 d1 = a.direction * la, d2 = b.direction * lb, r = a.start - b.start;
    float aa = la * la, e = lb * lb;
    const bool a_point = la < kEps16, b_point = lb < kEps16;
    float s, t;
    if (a_point && b_point) {
        *pa = a.start;
        *pb = b.start;
        return len_sq(a.start - b.start);
    }
    if (a_point) {
        s = 0.0f;
        t = clamp01(divs(dot(d2, r), e));
    } else if (b_point) {
        t = 0.0f;
        s = clamp01(divs(-dot(d1, r), aa));
    } else {
        float bb = dot(d1, d2), c = dot(d1, r), f = dot(d2, r);
        float den = aa * e - bb * bb;
        float q = mm::div_unchecked(splat(bb * f - c * e), splat(den)).x;
        s = den != 0.0f ? clamp01(q) : 0.0f;
        float tn = bb * s + f;
        if (tn < 0.0f) {
            t = 0.0f;
            s = clamp01(divs(-c, aa));
        } else if (tn > e) {
            t = 1.0f;
            s = clamp01(divs(bb - c, aa));
        } else {
            t = divs(tn, e);
        }
    }
    *pa = a.start + d1 * s;
    *pb = b.start + d2 * t;
    return len_sq(*pa - *pb);
}

float ct_closest_ray_ray(v4* pa, v4* pb, const ct::segment_t& a, const ct::segment_t& b)
{
    const v4 oa = a.start, ob = b.start, da = a.direction, db = b.direction;
    float k = dot(da, db);
    if (std::fabs(k) >= kParallelCos) {
        *pa = oa + da * fmax1(dot(ob - oa, da), 0.0f);
        *pb = ob + db * fmax1(dot(*pa - ob, db), 0.0f);
    } else {
        float e = dot(ob - oa, da), f = dot(oa - ob, db);
        float i = rcps(1.0f - k * k);
        float s = (e + k * f) * i, t = (f + k * e) * i;
        float s1 = t < 0.0f ? e : s;
        float t1 = s < 0.0f ? f : t;
        *pa = oa + da * fmax1(s1, 0.0f);
        *pb = ob + db * fmax1(t1, 0.0f);
    }
    return len_sq(*pa - *pb);
}

float ct_closest_ray_segment(v4* pr, v4* ps, const ct::segment_t& ray, const ct::segment_t& seg)
{
    const v4 o = ray.start, d = ray.direction, s0 = seg.start, u = seg.direction;
    const float len = seg.end.w;
    float k = dot(d, u);
    float t;
    if (std::fabs(k) >= kParallelCos) {
        t = clampf(dot(o - s0, u), 0.0f, len);
    } else {
        float e = dot(s0 - o, d);
        float k1 = e > 0.0f ? k : 0.0f;
        t = clampf((dot(o - s0, u) + e * k1) * rcps(1.0f - k1 * k1), 0.0f, len);
    }
    *ps = s0 + u * t;
    *pr = o + d * fmax1(dot(*ps - o, d), 0.0f);
    return len_sq(*pr - *ps);
}

float ct_closest_point_triangle(v4* out, v4 p, const ct::triangle_t& t) { return base_closest_point(out, p, t); }
float ct_closest_point_quadrangle(v4* out, v4 p, const ct::quadrangle_t& q) { return base_closest_point(out, p, q); }

float ct_distance_point_triangle(v4 p, const ct::triangle_t& t)
{
    v4 c;
    bool on_edge;
    return base_polygon_distance(p, t, &c, &on_edge);
}

float ct_distance_point_quadrangle(v4 p, const ct::quadrangle_t& q)
{
    v4 c;
    bool on_edge;
    return base_polygon_distance(p, q, &c, &on_edge);
}

int ct_hit_segment_plane(v4* out, const ct::segment_t& s, const ct::plane_t& plane)
{
    const v4 n = plane.normal;
    const float d = plane.point.w;
    float den = dot(s.direction, n);
    if (std::fabs(den) <= kEps15) {
        if (std::fabs(d - dot(s.start, n)) <= kEps16) {
            *out = s.start;
            return 2;
        }
        return 0;
    }
    float t = divs(d - dot(n, s.start), den);
    if (t >= 0.0f && t <= s.end.w) {
        *out = s.start + s.direction * t;
        return 1;
    }
    return 0;
}

bool ct_hit_ray_aabox(v4* out, const ct::aabox_t& box, const ct::segment_t& ray)
{
    if (base_ray_misses_sphere(box.center, box.center.w, ray)) return false;
    float t;
    if (!base_ray_slab(&t, box.center - ray.start, box.extent, ray.direction)) return false;
    *out = ray.start + ray.direction * t;
    return true;
}

bool ct_hit_ray_orbox(v4* out, const ct::orbox_t& box, const ct::segment_t& ray)
{
    frame f = frame_of(box.orientation);
    v4 local;
    if (!base_ray_orbox_local(&local, f, box, ray)) return false;
    *out = box.center + f.to_world(local);
    return true;
}

bool ct_test_orbox_ray(const ct::orbox_t& box, const ct::segment_t& ray)
{
    v4 local;
    return base_ray_orbox_local(&local, frame_of(box.orientation), box, ray);
}

bool ct_hit_segment_sphere(v4* out, const ct::sphere_t& sphere, const ct::segment_t& s)
{
    const float r = sphere.center.w;
    v4 m = s.start - sphere.center;
    float b = dot(m, s.direction);
    float k = dot(m, m) - r * r;
    if (b > 0.0f && k > 0.0f) return false;
    float disc = b * b - k;
    if (disc < 0.0f) return false;
    float t = fmax1(-b - mm::sqrt(disc), 0.0f);
    if (t > s.end.w) return false;
    *out = s.start + s.direction * t;
    return true;
}

bool ct_hit_segment_capsule(v4* out, const ct::segment_t& s, const ct::capsule_t& c)
{
    const float r = c.start.w;
    const v4 p = c.start, q = c.end;
    const ct::sphere_t at_p{with_w(p, r)}, at_q{with_w(q, r)};
    if (c.direction.x == 0.0f && c.direction.y == 0.0f && c.direction.z == 0.0f && c.direction.w == 0.0f)
        return ct_hit_segment_sphere(out, at_p, s);
    v4 ca, cb;
    if (ct_closest_segment_segment(&ca, &cb, s, axis_of(c)) > r * r) return false;

    // The cylinder quadratic carries the axis length to the fourth power and the distances to
    // the square: for an edge of a million or more and a sweep of some thousands its
    // discriminant passes the float range, and |m|^2 - r^2 in float loses the radius. Its terms
    // are taken in double from the float vectors (each product of two floats exact), which
    // gives the same hits within float rounding.
    const v4 sa = s.start;
    v4 dv = q - p, n = s.end - sa, m = sa - p;
    const double md = dot_d(m, dv), nd = dot_d(n, dv), dd = dot_d(dv, dv);
    if (md < 0.0 && md + nd < 0.0) return ct_hit_segment_sphere(out, at_p, s);
    if (md > dd && md + nd > dd) return ct_hit_segment_sphere(out, at_q, s);

    const double nn = dot_d(n, n), mn = dot_d(m, n);
    const double a = dd * nn - nd * nd;
    const double k = dot_d(m, m) - double(r) * r;
    const double cc = dd * k - md * md;
    if (std::fabs(a) <= kEps16) {
        // The segment runs parallel to the axis.
        if (cc > 0.0) return false;
        if (md < 0.0) return ct_hit_segment_sphere(out, at_p, s);
        if (md > dd) return ct_hit_segment_sphere(out, at_q, s);
        *out = sa;
        return true;
    }
    const double b = dd * mn - nd * md;
    const double disc = b * b - a * cc;
    if (disc < 0.0) return false;
    const double t = (-b - mm::sqrt(disc)) / a;
    if (t < 0.0 || t > 1.0) {
        // The cylinder is met outside the segment: the start alone may lie within.
        float w = clampf(dot(sa - p, c.direction), 0.0f, c.end.w);
        if (len_sq(p + c.direction * w - sa) <= r * r) {
            *out = sa;
            return true;
        }
        return false;
    }
    const double sd = md + t * nd;
    if (sd < 0.0) return ct_hit_segment_sphere(out, at_p, s);
    if (sd > dd) return ct_hit_segment_sphere(out, at_q, s);
    *out = sa + n * float(t);
    return true;
}

bool ct_test_orbox_segment(const ct::orbox_t& box, const ct::segment_t& s)
{
    frame f = frame_of(box.orientation);
    v4 a = f.to_local(s.start - box.center), e = f.to_local(s.end - box.center);
    v4 m = (a + e) * 0.5f;
    v4 h = m - a;
    return base_segment_box_sat(m, h, box.extent, box.extent);
}

// The shared bounds test of segment queries (every node class, and the kernels for edges).
bool ct::overlap_aabox_segment(const ct::segment_t& s, const ct::aabox_t& box)
{
    v4 m = (s.start + s.end) * 0.5f - box.center;
    v4 h = (s.end - s.start) * 0.5f;
    return base_segment_box_sat(m, h, vabs(box.extent), box.extent);
}

bool ct::segment_aabox_entry(v4* out, const ct::segment_t& s, const ct::aabox_t& box)
{
    v4 p;
    if (!ct_hit_ray_aabox(&p, box, s) || dot(s.start - p, s.end - p) > 0.0f) return false;
    *out = p;
    return true;
}

bool ct::segment_orbox_entry(v4* out, const ct::segment_t& s, const ct::orbox_t& box)
{
    v4 p;
    if (!ct_hit_ray_orbox(&p, box, s) || dot(s.start - p, s.end - p) > 0.0f) return false;
    *out = p;
    return true;
}

void ct::orbox_bounds(const ct::orbox_t& box, ct::aabox_t* out)
{
    frame f = frame_of(box.orientation);
    const v4 h = box.extent;
    v4 e = vabs(f.x) * h.x + vabs(f.y) * h.y + vabs(f.z) * h.z;
    out->center = with_w(box.center, length(e));
    out->extent = with_w(e, 0.0f);
}

v4 ct::orbox_closest_point(v4 p, const ct::orbox_t& box)
{
    frame f = frame_of(box.orientation);
    v4 q = vmin(vmax(f.to_local(p - box.center), -box.extent), box.extent);
    return box.center + f.to_world(q);
}

float ct::orbox_closest_point_sq(v4* out, v4 p, const ct::orbox_t& box)
{
    frame f = frame_of(box.orientation);
    const v4 local = f.to_local(p - box.center);
    const v4 q = vmin(vmax(local, -box.extent), box.extent);
    *out = box.center + f.to_world(q);
    return len_sq(q - local);
}

namespace {

// The face normal in the box's own frame, for a point relative to the centre.
v4 base_face_normal(v4 local, v4 extent)
{
    const v4 d = vabs(vabs(local) - extent);
    const float nearest = min3(d);
    v4 n{0.0f, 0.0f, 0.0f, 0.0f};
    for (int i = 0; i < 3; ++i) {
        if (lane(d, i) - nearest <= FLT_EPSILON) set_lane(&n, i, lane(local, i) >= 0.0f ? 1.0f : -1.0f);
    }
    return mm::normalize(n);
}

}  // namespace

v4 ct::aabox_face_normal(const ct::aabox_t& box, v4 p) { return base_face_normal(p - box.center, box.extent); }

v4 ct::orbox_face_normal(const ct::orbox_t& box, v4 p)
{
    frame f = frame_of(box.orientation);
    return f.to_world(base_face_normal(f.to_local(p - box.center), box.extent));
}

float ct_closest_distance_triangle(v4* out, v4 p, const ct::triangle_t& t)
{
    return mm::sqrt(ct_closest_point_triangle(out, p, t));
}

float ct_closest_distance_quadrangle(v4* out, v4 p, const ct::quadrangle_t& q)
{
    return mm::sqrt(ct_closest_point_quadrangle(out, p, q));
}

}  // namespace qel

#endif  // KOVRA_OPTIMIZED
