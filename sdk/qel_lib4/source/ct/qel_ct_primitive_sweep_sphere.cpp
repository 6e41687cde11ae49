// Collision primitives: a sphere swept along a straight path against the other primitives
// (the centre at first contact and the contact point), and the segment tests whose start may
// already lie inside the shape.
#include "ct/qel_ct_primitive.h"

#if KOVRA_OPTIMIZED

#include "qel_ct_vector.h"

namespace qel {

using namespace ctv;

namespace {

// Spheres of radii summing to rsum, the first at offset m from the second and moving by d
// relative to it: 0, 1 with the time, or 2 when they overlap at the start.
int sweep_spheres(float* time, v4 m, v4 d, float rsum)
{
    // The contact time solves |m + t * d| = rsum, a quadratic whose smaller root is the first
    // touch. With m = (3, 0, 0), d = (-4, 0, 0) and rsum = 1: a = 16, b = -12, c = 8, disc = 16,
    // so t = (12 - 4) / 16 = 0.5.
    float a = dot(d, d);
    float r2 = rsum * rsum;
    // With almost no relative motion the division by a is unusable, so just the overlap test at
    // the end decides.
    if (a > kEps16) {
        float b = dot(m, d);
        float c = dot(m, m) - r2;
        float disc = b * b - c * a;
        if (disc < 0.0f) return 0;
        float t = divs(-b - mm::sqrt(disc), a);
        // A negative root means that the contact lies in the past or that the spheres already
        // overlap; the length test below tells the two apart.
        if (t >= 0.0f) {
            if (t > 1.0f) return 0;
            *time = t;
            return 1;
        }
    }
    if (len_sq(m) <= r2) {
        *time = 0.0f;
        return 2;
    }
    return 0;
}

ct::segment_t sweep_path(const ct::capsule_t& m) { return axis_of(m); }

// The axis point of a capsule nearest p.
v4 sweep_axis_point(const ct::capsule_t& c, v4 p) { return closest_on_segment(axis_of(c), p); }

// A swept sphere against a box edge as a capsule of the sphere's radius: the centre at the hit
// and the edge point nearest it.
bool sweep_edge(v4* center, v4* contact, const ct::segment_t& path, v4 a, v4 b, float r)
{
    ct::capsule_t edge = make_capsule(a, b, r);
    v4 m;
    if (!ct_hit_segment_capsule(&m, path, edge)) return false;
    *center = m;
    *contact = sweep_axis_point(edge, m);
    return true;
}

// The sweep against a box; the path is read as start (radius in w), direction, end.
int sweep_box(v4* center, v4* contact, const ct::capsule_t& m, v4 c, v4 h)
{
    const v4 s = m.start, e = m.end;
    const float r = s.w;
    const v4 bmin = c - h, bmax = c + h;
    // The clamp gives the box point nearest the start. A start inside the box clamps to itself, at
    // distance 0, and so also answers 2.
    v4 q = vmin(vmax(s, bmin), bmax);
    if (len_sq(q - s) <= r * r) {
        *center = s;
        *contact = q;
        return 2;
    }
    // The sphere shrinks to its centre and the box grows by r on each axis. The grown box has
    // sharp edges where the true swept shape is rounded, so an entry near an edge or corner is
    // tested again below against capsules.
    v4 grown_e = h + splat(r);
    ct::aabox_t grown{with_w(c, length(grown_e)), grown_e};
    const ct::segment_t path = sweep_path(m);
    v4 p;
    if (!ct_hit_ray_aabox(&p, grown, path)) return 0;
    // The entry point may lie beyond the path; the product is positive when both ends are on the
    // same side of p.
    if (dot(s - p, e - p) > 0.0f) return 0;
    // One bit per axis on which p is outside the original box: one set bit means a face, two an
    // edge, three a corner. With half extents 1 around the origin, r = 0.5 and p = (1.5, 1.2, 0),
    // above is 3 and the edge along z at x = y = 1 decides.
    int above = 0, below = 0;
    for (int i = 0; i < 3; ++i) {
        if (lane(bmax, i) < lane(p, i)) above |= 1 << i;
        if (lane(p, i) < lane(bmin, i)) below |= 1 << i;
    }
    const int outside = above | below;
    const int count = (outside & 1) + ((outside >> 1) & 1) + ((outside >> 2) & 1);
    // The corner (or edge end) on the region's side: max on the axes above, else min.
    v4 v = bmin;
    for (int i = 0; i < 3; ++i)
        if (above & (1 << i)) set_lane(&v, i, lane(bmax, i));
    if (count == 3) {
        // Three edges meet at the corner and the path may touch more than one of them, so the hit
        // nearest the start is kept.
        bool found = false;
        float best = 0.0f;
        for (int i = 0; i < 3; ++i) {
            v4 other = v;
            set_lane(&other, i, (above & (1 << i)) ? lane(bmin, i) : lane(bmax, i));
            v4 hc, hk;
            if (!sweep_edge(&hc, &hk, path, v, other, r)) continue;
            float d = len_sq(hc - s);
            if (!found || d < best) {
                found = true;
                best = d;
                *center = hc;
                *contact = hk;
            }
        }
        return found ? 1 : 0;
    }
    if (count == 2) {
        // The free axis is the one without a bit: outside = 5 (x and z) gives 1, and the edge runs
        // the full height of the box in y.
        int free_axis = (outside & 1) == 0 ? 0 : (outside & 2) == 0 ? 1 : 2;
        v4 a = v, b = v;
        set_lane(&a, free_axis, lane(bmin, free_axis));
        set_lane(&b, free_axis, lane(bmax, free_axis));
        return sweep_edge(center, contact, path, a, b, r) ? 1 : 0;
    }
    *center = p;
    *contact = vmin(vmax(p, bmin), bmax);
    return 1;
}

// The polygon's edges as capsules of the sphere's radius: the first touch along the path, that is
// the hit whose centre is nearest the start (a contact point nearer the start can belong to a
// later touch), 2 when that centre is the start.
template <class P>
int sweep_polygon_edges(v4* center, v4* contact, const ct::capsule_t& m, const P& poly)
{
    constexpr int n = corners_of<P>;
    const ct::segment_t path = sweep_path(m);
    const v4 s = m.start;
    bool found = false;
    float best = 0.0f, best_contact = 0.0f;
    for (int i = 0; i < n; ++i) {
        v4 hc, hk;
        if (!sweep_edge(&hc, &hk, path, poly.v[i], poly.v[(i + 1) % n], s.w)) continue;
        // Two edges touched at once (a start on both): the contact nearer the start.
        float d = len_sq(hc - s), dk = len_sq(hk - s);
        if (!found || d < best || (d == best && dk < best_contact)) {
            found = true;
            best = d;
            best_contact = dk;
            *center = hc;
            *contact = hk;
        }
    }
    if (!found) return 0;
    return best <= kEps32 ? 2 : 1;
}

// The face of the polygon: the start touching it, or the path meeting the plane moved by the
// radius with the contact inside the polygon. -1 when the edges must decide.
template <class P>
int sweep_polygon_face(v4* center, v4* contact, const ct::capsule_t& m, const P& poly, bool move_polygon)
{
    const v4 s = m.start, u = m.direction, e = m.end, n = poly.normal;
    const float r = s.w, d = poly.v[0].w;
    // v[0].w holds the plane's offset along the normal, so dist is signed, positive on the side
    // the normal points to.
    float dist = dot(n, s) - d;
    v4 f = s - n * dist;
    if (std::fabs(dist) <= r) {
        if (point_in(f, poly)) {
            *center = s;
            *contact = f;
            return 2;
        }
        // The sphere reaches the plane but its foot point is off the polygon, where an edge may
        // still touch it.
        return -1;
    }
    float nu = dot(n, u);
    // The start is farther than r from the plane and a parallel path keeps that distance, so the
    // edges are out of reach too and the answer is a final 0.
    if (std::fabs(nu) <= kEps15) return 0;
    // The offset points to the start's side of the plane. For the plane z = 0, a start at z = 5, r
    // = 1 and u = (0, 0, -1), both branches give the centre z = 1 at t = 4 and the contact z = 0.
    v4 o = n * (r * (dist >= 0.0f ? 1.0f : -1.0f));
    v4 p, k;
    if (move_polygon) {
        float t = divs(dot(poly.v[0] + o, n) - dot(n, s), nu);
        p = s + u * t;
        k = p - o;
    } else {
        v4 s1 = s - o;
        float t = divs(dot(poly.v[0], n) - dot(n, s1), nu);
        k = s1 + u * t;
        p = k + o;
    }
    if (dot(s - p, e - p) <= 0.0f && point_in(k, poly)) {
        *center = p;
        *contact = k;
        return 1;
    }
    return -1;
}

// The quadrangle moves its plane by the radius, the triangle moves the path the other way.
constexpr bool kMoveQuadrangle = true;
constexpr bool kMoveTrianglePath = false;

template <class P>
int sweep_polygon(v4* center, v4* contact, const ct::capsule_t& m, const P& poly, bool move_polygon)
{
    int code = sweep_polygon_face(center, contact, m, poly, move_polygon);
    return code >= 0 ? code : sweep_polygon_edges(center, contact, m, poly);
}

template <class P>
int sweep_polygon_face_only(v4* center, v4* contact, const ct::capsule_t& m, const P& poly, bool move_polygon)
{
    int code = sweep_polygon_face(center, contact, m, poly, move_polygon);
    return code >= 0 ? code : 0;
}

}  // namespace

int ct_sweep_sphere_sphere(v4* center, v4* time, const ct::capsule_t& m, const ct::sphere_t& s)
{
    float t = 0.0f;
    int code = sweep_spheres(&t, m.start - s.center, m.displacement, m.start.w + s.center.w);
    // The sum also mixes the w lanes, so the radius is put back. On a miss neither output is
    // written.
    if (code == 1) *center = with_w(m.start + m.displacement * t, m.start.w);
    if (code == 2) *center = m.start;
    if (code != 0) *time = splat(t);
    return code;
}

int ct_sweep_sphere_moving_sphere(v4* center_a, v4* center_b, v4* time, const ct::capsule_t& a,
                                  const ct::capsule_t& b)
{
    float t = 0.0f;
    // Taking b's motion from a's leaves b at rest; both centres are then moved by their own
    // displacement for the one time found.
    int code = sweep_spheres(&t, a.start - b.start, a.displacement - b.displacement, a.start.w + b.start.w);
    if (code == 0) return 0;
    *center_a = code == 1 ? with_w(a.start + a.displacement * t, a.start.w) : a.start;
    *center_b = code == 1 ? with_w(b.start + b.displacement * t, b.start.w) : b.start;
    *time = splat(t);
    return code;
}

int ct_sweep_sphere_aabox(v4* center, v4* contact, const ct::capsule_t& m, const ct::aabox_t& box)
{
    return sweep_box(center, contact, m, box.center, box.extent);
}

int ct_sweep_sphere_moving_aabox(v4* center, v4* box_center, v4* time, const ct::capsule_t& m,
                                 const ct::moving_aabox_t& box)
{
    // The sphere's path relative to the box, against the box at its start.
    const v4 s = m.start;
    v4 rel_d = m.displacement - box.displacement;
    float rel_len = length(rel_d);
    // The capsule carries the radius in start.w and the length in end.w; its direction is zero
    // when sphere and box move alike.
    ct::capsule_t rel{s, normalize_or_zero(rel_d), with_w(s + rel_d, rel_len), rel_d};
    v4 hit, contact;
    int code = sweep_box(&hit, &contact, rel, box.center, box.extent);
    if (code == 0) return 0;
    // sweep_box gives a point, not a time, so the time is taken from the largest axis of the
    // motion: rel_d = (4, 2, 0) and hit - s = (2, 1, 0) give 2 / 4 = 0.5. The hit is relative to a
    // box at rest, so the box's motion up to that time is added back.
    float t = 0.0f;
    float rel_max = max3(vabs(rel_d));
    if (code == 1 && rel_max > kEps16) t = max3(vabs(hit - s)) / rel_max;
    *time = splat(t);
    *box_center = box.center + box.displacement * t;
    *center = hit + box.displacement * t;
    return code;
}

int ct_sweep_sphere_orbox(v4* center, v4* contact, const ct::capsule_t& m, const ct::orbox_t& box)
{
    // In the box's own frame the oriented box is axis-aligned about the origin and sweep_box
    // applies. Direction and length are rebuilt there, and both results are turned back to world
    // space.
    frame f = frame_of(box.orientation);
    v4 s = with_w(f.to_local(m.start - box.center), m.start.w);
    v4 e = f.to_local(m.end - box.center);
    v4 d = e - s;
    ct::capsule_t local{s, normalize_or_zero(d), with_w(e, length(d)), d};
    v4 hit, touch;
    int code = sweep_box(&hit, &touch, local, v4{0.0f, 0.0f, 0.0f, box.center.w}, box.extent);
    if (code != 0) {
        *center = with_w(box.center + f.to_world(hit), m.start.w);
        *contact = box.center + f.to_world(touch);
    }
    return code;
}

int ct_sweep_sphere_capsule(v4* center, v4* contact, const ct::capsule_t& m, const ct::capsule_t& c)
{
    const v4 s = m.start;
    const float r = s.w, rr = c.start.w, rsum = r + rr;
    const ct::segment_t path = sweep_path(m);
    v4 pa, pb;
    // An early way out: when even the closest approach of path and axis exceeds the summed radii,
    // no contact can occur. The returned value is compared as a squared distance.
    if (ct_closest_segment_segment(&pa, &pb, path, axis_of(c)) > rsum * rsum) return 0;
    v4 g = sweep_axis_point(c, s);
    if (len_sq(g - s) <= rsum * rsum) {
        v4 n = s - g;
        // A start on the axis gives no direction to push along, so the contact is placed on the
        // side the sphere came from.
        n = dot(n, n) <= kEps16 ? -m.direction : mm::normalize(n);
        *contact = g + n * rr;
        *center = s;
        return 2;
    }
    ct::capsule_t grown = c;
    grown.start.w = rsum;
    v4 hit;
    if (!ct_hit_segment_capsule(&hit, path, grown)) return 0;
    v4 nearest = sweep_axis_point(c, hit);
    *contact = hit + mm::normalize(nearest - hit) * r;
    *center = with_w(hit, r);
    return 1;
}

int ct_sweep_sphere_segment(v4* center, v4* contact, const ct::capsule_t& m, const ct::segment_t& seg)
{
    const v4 s = m.start;
    v4 p;
    if (ct_hit_segment_sphere(&p, ct::sphere_t{s}, seg)) {
        *contact = p;
        *center = s;
        return 2;
    }
    // The roles are swapped: the segment gets the radius and the sphere becomes a bare path.
    ct::capsule_t around{with_w(seg.start, s.w), seg.direction, seg.end, seg.end - seg.start};
    v4 hit;
    if (!ct_hit_segment_capsule(&hit, sweep_path(m), around)) return 0;
    *contact = closest_on_segment(seg, hit);
    *center = with_w(hit, s.w);
    return 1;
}

int ct_sweep_sphere_plane(v4* center, v4* contact, const ct::capsule_t& m, const ct::plane_t& plane)
{
    const v4 s = m.start, u = m.direction, n = plane.normal;
    const float r = s.w;
    float dist = dot(n, s) - plane.point.w;
    if (std::fabs(dist) <= r) {
        *center = s;
        *contact = s - n * dist;
        return 2;
    }
    float nu = dot(n, u);
    if (std::fabs(nu) <= kEps15) return 0;
    v4 o = n * (r * (dist >= 0.0f ? 1.0f : -1.0f));
    float t = divs(dot(plane.point + o, n) - dot(n, s), nu);
    v4 p = s + u * t;
    // The plane formula solves for the infinite line, so a centre outside the path is refused
    // here.
    if (dot(s - p, m.end - p) > 0.0f) return 0;
    *center = with_w(p, r);
    *contact = p - o;
    return 1;
}

int ct_sweep_sphere_quadrangle(v4* center, v4* contact, const ct::capsule_t& m, const ct::quadrangle_t& q)
{
    return sweep_polygon(center, contact, m, q, kMoveQuadrangle);
}

int ct_sweep_sphere_triangle(v4* center, v4* contact, const ct::capsule_t& m, const ct::triangle_t& t)
{
    return sweep_polygon(center, contact, m, t, kMoveTrianglePath);
}

int ct_sweep_sphere_quadrangle_face(v4* center, v4* contact, const ct::capsule_t& m, const ct::quadrangle_t& q)
{
    // A sphere that would touch just an edge counts as a miss here, since -1 becomes 0.
    return sweep_polygon_face_only(center, contact, m, q, kMoveQuadrangle);
}

int ct_sweep_sphere_triangle_face(v4* center, v4* contact, const ct::capsule_t& m, const ct::triangle_t& t)
{
    return sweep_polygon_face_only(center, contact, m, t, kMoveTrianglePath);
}

int ct_sweep_sphere_quadrangle_edges(v4* center, v4* contact, const ct::capsule_t& m, const ct::quadrangle_t& q)
{
    // The face is not looked at: a path through the middle of the polygon that stays farther than
    // the radius from its edges returns 0.
    return sweep_polygon_edges(center, contact, m, q);
}

int ct_sweep_sphere_triangle_edges(v4* center, v4* contact, const ct::capsule_t& m, const ct::triangle_t& t)
{
    return sweep_polygon_edges(center, contact, m, t);
}

int ct_hit_segment_sphere_inside(v4* out, const ct::segment_t& s, const ct::sphere_t& sphere)
{
    const float r = sphere.center.w;
    // The limit is inclusive, so a start on the surface returns 2 with the start as the point.
    if (len_sq(s.start - sphere.center) <= r * r) {
        *out = s.start;
        return 2;
    }
    return ct_hit_segment_sphere(out, sphere, s) ? 1 : 0;
}

int ct_hit_segment_capsule_inside(v4* out, const ct::segment_t& s, const ct::capsule_t& c)
{
    const float r = c.start.w;
    if (len_sq(sweep_axis_point(c, s.start) - s.start) <= r * r) {
        *out = s.start;
        return 2;
    }
    return ct_hit_segment_capsule(out, s, c) ? 1 : 0;
}

int ct_hit_segment_aabox_inside(v4* out, const ct::segment_t& s, const ct::aabox_t& box)
{
    if (within3(s.start - box.center, box.extent)) {
        *out = s.start;
        return 2;
    }
    return ct::segment_aabox_entry(out, s, box) ? 1 : 0;
}

int ct_hit_segment_orbox_inside(v4* out, const ct::segment_t& s, const ct::orbox_t& box)
{
    if (within3(frame_of(box.orientation).to_local(s.start - box.center), box.extent)) {
        *out = s.start;
        return 2;
    }
    return ct::segment_orbox_entry(out, s, box) ? 1 : 0;
}

bool ct_hit_segment_plane_flag(v4* out, const ct::segment_t& s, const ct::plane_t& plane)
{
    return ct_hit_segment_plane(out, s, plane) != 0;
}

bool ct_hit_segment_plane_front(v4* out, const ct::segment_t& s, const ct::plane_t& plane)
{
    // The sign test comes first, so a segment parallel to the plane or coming from behind returns
    // false and leaves out unwritten.
    return dot(plane.normal, s.direction) < 0.0f && ct_hit_segment_plane_flag(out, s, plane);
}

bool ct_hit_segment_quadrangle_front(v4* out, const ct::segment_t& s, const ct::quadrangle_t& q)
{
    return dot(q.normal, s.direction) < 0.0f && ct_hit_segment_quadrangle(out, s, q);
}

bool ct_hit_segment_triangle_front(v4* out, const ct::segment_t& s, const ct::triangle_t& t)
{
    return dot(t.normal, s.direction) < 0.0f && ct_hit_segment_triangle(out, s, t);
}

}  // namespace qel

#endif  // KOVRA_OPTIMIZED
