// Collision primitives: overlap tests between boxes, spheres, capsules and polygons, and the
// segment tests against polygons. Every test is two-sided and counts touching; the cheap
// rejections (bounding spheres, plane slabs, bounds) come before the exact work.
#include "ct/qel_ct_primitive.h"

#if KOVRA_OPTIMIZED

#include "qel_ct_vector.h"

namespace qel {

using namespace ctv;

namespace {

// Finds where the segment meets the polygon's plane, then decides whether that point belongs to
// the polygon. On a false result *out may already hold the plane crossing, so read it only after a
// true one.
template <class P>
bool overlap_hit_segment(v4* out, const ct::segment_t& s, const P& poly)
{
    int code = ct_hit_segment_plane(out, s, ct::plane_of(poly));
    if (code == 0) return false;
    v4 p = *out;
    if (point_in(p, poly)) return true;
    // Lying in the plane: what is left of the segment within the polygon.
    if (code == 2) return clip_segment(out, s, poly);
    // A crossing within 2^-16 of an edge.
    return point_on_edges(p, poly);
}

// A 3x3 matrix by rows: m[i][j].
struct overlap_mat3 {
    float m[3][3];
};

// Separating-axis test of two boxes of half extents ea and eb, with b's axis j in a's frame as
// column j of r and b's centre at t in a's frame.
bool overlap_box_axes(v4 ea_v, v4 eb_v, const overlap_mat3& r, v4 t_v)
{
    const float ea[3] = {ea_v.x, ea_v.y, ea_v.z}, eb[3] = {eb_v.x, eb_v.y, eb_v.z};
    const float t[3] = {t_v.x, t_v.y, t_v.z};
    float abs_r[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) abs_r[i][j] = std::fabs(r.m[i][j]);
    // Axes of a. The reach of b along axis i is the sum of its half extents weighted by |r|. With
    // all half extents 1 and b turned 45 degrees about z, rb on x is 0.707 + 0.707 = 1.414, so the
    // boxes separate once |t.x| exceeds 2.414. The strict comparison makes touching count as
    // overlap.
    for (int i = 0; i < 3; ++i) {
        float rb = eb[0] * abs_r[i][0] + eb[1] * abs_r[i][1] + eb[2] * abs_r[i][2];
        if (std::fabs(t[i]) > ea[i] + rb) return false;
    }
    // Axes of b: the columns of r carry t and the half extents of a onto them.
    for (int j = 0; j < 3; ++j) {
        float tj = t[0] * r.m[0][j] + t[1] * r.m[1][j] + t[2] * r.m[2][j];
        float ra = ea[0] * abs_r[0][j] + ea[1] * abs_r[1][j] + ea[2] * abs_r[2][j];
        if (std::fabs(tj) > ra + eb[j]) return false;
    }
    // Cross products of an axis of a with an axis of b, which catch boxes separated only edge
    // against edge. The products are not normalised because both sides scale by the same length.
    // For exactly parallel axes both sides are 0 and the pair separates nothing.
    for (int i = 0; i < 3; ++i) {
        const int i1 = (i + 1) % 3, i2 = (i + 2) % 3;
        for (int j = 0; j < 3; ++j) {
            const int j1 = (j + 1) % 3, j2 = (j + 2) % 3;
            float tij = t[i2] * r.m[i1][j] - t[i1] * r.m[i2][j];
            float ra = ea[i1] * abs_r[i2][j] + ea[i2] * abs_r[i1][j];
            float rb = eb[j1] * abs_r[i][j2] + eb[j2] * abs_r[i][j1];
            if (std::fabs(tij) > ra + rb) return false;
        }
    }
    return true;
}

// The early answers of the box pairs: bounding spheres apart (false), inscribed spheres
// overlapping (true); -1 when the axes must decide.
int overlap_box_spheres(v4 ca, v4 ea, v4 cb, v4 eb)
{
    // The centre's w must hold the radius of the box's bounding sphere; a smaller value would
    // reject boxes that overlap.
    float d2 = len_sq(ca - cb);
    float rs = ca.w + cb.w;
    if (rs * rs < d2) return 0;
    // The smallest half extent is the radius of the inscribed sphere. For extents (1, 2, 3) and
    // (1, 1, 1), inner is 2, so centres at most 2 apart overlap whatever the orientations.
    float inner = min3(ea) + min3(eb);
    if (d2 <= inner * inner) return 1;
    return -1;
}

// Hamilton product a (x) b of quaternions (x, y, z, w).
v4 overlap_quat_mul(v4 a, v4 b)
{
    return {a.w * b.x + b.w * a.x + (a.y * b.z - a.z * b.y), a.w * b.y + b.w * a.y + (a.z * b.x - a.x * b.z),
            a.w * b.z + b.w * a.z + (a.x * b.y - a.y * b.x), a.w * b.w - (a.x * b.x + a.y * b.y + a.z * b.z)};
}

// After the rejections, edges are tested both ways. A polygon wholly inside the box is found by
// its own edges; a large polygon that cuts the box without any of its edges reaching it is found
// only by the box's edges.
template <class P>
bool overlap_aabox_polygon(const ct::aabox_t& box, const P& poly)
{
    constexpr int n = corners_of<P>;
    const v4 c = box.center, e = box.extent;
    float s = dot(poly.normal, c) - poly.v[0].w;
    // The right side is the box's reach along the normal: normal (0.6, 0.8, 0) and extent (1, 2,
    // 3) give 0.6 + 1.6 = 2.2.
    if (std::fabs(s) > dot(vabs(poly.normal), e)) return false;
    v4 pc, ph;
    polygon_bounds(poly, &pc, &ph);
    if (!within3(pc - c, e + ph)) return false;
    for (int i = 0; i < n; ++i)
        if (ct::overlap_aabox_segment(make_segment(poly.v[i], poly.v[(i + 1) % n]), box)) return true;
    // Corner pairs whose indices differ in one bit, four pairs for each axis. The table depends on
    // the corner order of ct_aabox_corners and must change with it.
    static constexpr int kEdges[12][2] = {{0, 1}, {2, 3}, {6, 7}, {4, 5}, {0, 2}, {1, 3},
                                          {5, 7}, {4, 6}, {0, 4}, {2, 6}, {3, 7}, {1, 5}};
    v4 k[8];
    ct_aabox_corners(k, box);
    for (const auto& edge : kEdges)
        if (test_segment(make_segment(k[edge[0]], k[edge[1]]), poly)) return true;
    return false;
}

// A polygon moved into the oriented box's frame.
template <class P>
P overlap_to_box_frame(const P& poly, const frame& f, v4 center)
{
    // The plane distance lives in v[0].w and changes with the move, so it is recomputed after the
    // loop, which overwrites v[0].
    P out;
    out.normal = f.to_local(poly.normal);
    for (int i = 0; i < corners_of<P>; ++i) out.v[i] = f.to_local(poly.v[i] - center);
    out.v[0].w = dot(out.normal, out.v[0]);
    return out;
}

// Moves the polygon rather than the box: in the box's own frame the box is axis-aligned at the
// origin with the same extents and bounding radius.
template <class P>
bool overlap_orbox_polygon(const ct::orbox_t& box, const P& poly)
{
    ct::aabox_t local{{0.0f, 0.0f, 0.0f, box.center.w}, box.extent};
    return overlap_aabox_polygon(local, overlap_to_box_frame(poly, frame_of(box.orientation), box.center));
}

template <class P>
bool overlap_sphere_polygon(const ct::sphere_t& sphere, const P& poly)
{
    constexpr int n = corners_of<P>;
    const v4 c = sphere.center;
    const float r2 = c.w * c.w;
    // Signed distance from the centre to the plane, so c + normal * s is the centre's projection;
    // this needs a unit normal. If the projection falls outside the polygon, the nearest point is
    // on an edge and the loop finds it.
    float s = poly.v[0].w - dot(poly.normal, c);
    if (s * s > r2) return false;
    if (point_in(c + poly.normal * s, poly)) return true;
    float best = kFltMax;
    for (int i = 0; i < n; ++i) {
        ct::segment_t e = make_segment(poly.v[i], poly.v[(i + 1) % n]);
        best = fmin1(best, len_sq(closest_on_segment(e, c) - c));
    }
    return best <= r2;
}

// Compares squared distances from the capsule's axis to each edge. An axis that passes through the
// interior farther than the radius from the edges is not reported here.
template <class P>
bool overlap_capsule_edges(const ct::capsule_t& c, const P& poly)
{
    constexpr int n = corners_of<P>;
    const float r = c.start.w;
    const ct::segment_t axis = axis_of(c);
    for (int i = 0; i < n; ++i) {
        v4 pa, pb;
        if (ct_closest_segment_segment(&pa, &pb, make_segment(poly.v[i], poly.v[(i + 1) % n]), axis) <= r * r)
            return true;
    }
    return false;
}

// Treats the capsule as a sphere moving from start to end. If it does not touch at the start, it
// first meets either the polygon's face, when its centre reaches the shifted plane, or an edge.
template <class P>
bool overlap_capsule_polygon(const ct::capsule_t& c, const P& poly)
{
    const v4 a = c.start, b = c.end, u = c.direction, n = poly.normal;
    const float r = a.w, d = poly.v[0].w;
    if (overlap_sphere_polygon(ct::sphere_t{a}, poly)) return true;
    // The polygon moved by the radius toward the capsule's start.
    float side = dot(n, a) - d >= 0.0f ? 1.0f : -1.0f;
    P shifted = poly;
    for (int i = 0; i < corners_of<P>; ++i) shifted.v[i] = poly.v[i] + n * (side * r);
    float d_shifted = dot(n, shifted.v[0]);
    // Must follow the loop, which overwrites v[0], so that the shifted polygon carries its own
    // plane distance.
    shifted.v[0].w = d_shifted;
    float den = dot(u, n);
    // An axis parallel to the plane keeps one distance from it and would make the division below
    // meaningless. Within the radius, a capsule that starts beside the polygon can reach it only
    // across an edge.
    if (std::fabs(den) <= kEps15) {
        if (std::fabs(d - dot(n, a)) > r) return false;
        if (point_in(a + n * (d - dot(n, a)), poly)) return true;
    } else {
        // For the plane z = 0, radius 1 and an axis from z = 5 down to z = -5, d_shifted is 1 and
        // t = (1 - 5) / -1 = 4, so p is at z = 1. The dot product is 4 * -6, negative, which
        // places p between the ends.
        float t = divs(d_shifted - dot(n, a), den);
        v4 p = a + u * t;
        if (point_in(p, shifted) && dot(a - p, b - p) <= 0.0f) return true;
    }
    return overlap_capsule_edges(c, poly);
}

template <class P>
bool overlap_plane_polygon(const ct::plane_t& plane, const P& poly)
{
    constexpr int n = corners_of<P>;
    const v4 na = plane.normal;
    const float da = plane.point.w;
    // Parallel planes, facing the same or opposite ways, meet only if they coincide within kEps16.
    if (std::fabs(dot(na, poly.normal)) > kParallelCos)
        return std::fabs(poly.v[0].w - dot(plane.point, poly.normal)) <= kEps16;
    for (int i = 0; i < n; ++i) {
        ct::segment_t e = make_segment(poly.v[i], poly.v[(i + 1) % n]);
        float den = dot(e.direction, na);
        // An edge parallel to the plane has no single crossing. If it lies in the plane, the
        // neighbouring edges report the shared corners, since a crossing at an end gives a dot
        // product of 0.
        if (std::fabs(den) <= kEps15) continue;
        v4 p = e.start + e.direction * divs(da - dot(na, e.start), den);
        if (dot(e.start - p, e.end - p) <= 0.0f) return true;
    }
    return false;
}

// Each edge of a tested against b.
template <class A, class B>
bool overlap_edges_cross(const A& a, const B& b)
{
    constexpr int n = corners_of<A>;
    for (int i = 0; i < n; ++i)
        if (test_segment(make_segment(a.v[i], a.v[(i + 1) % n]), b)) return true;
    return false;
}

// Edges must be tested both ways: a small polygon may pierce the middle of a larger one whose own
// edges all miss it. Near-parallel planes give no reliable crossings, so those pairs go to the
// coplanar test passed in, or are apart.
template <class A, class B>
bool overlap_polygons(const A& a, const B& b, bool (*coplanar)(const A&, const B&))
{
    v4 ca, ha, cb, hb;
    polygon_bounds(a, &ca, &ha);
    polygon_bounds(b, &cb, &hb);
    if (!within3(ca - cb, ha + hb)) return false;
    if (std::fabs(dot(a.normal, b.normal)) > kParallelCos) {
        if (std::fabs(b.v[0].w - dot(a.v[0], b.normal)) > kEps16) return false;
        return coplanar(a, b);
    }
    return overlap_edges_cross(a, b) || overlap_edges_cross(b, a);
}

}  // namespace

bool ct_hit_segment_triangle(v4* out, const ct::segment_t& s, const ct::triangle_t& t)
{
    return overlap_hit_segment(out, s, t);
}

bool ct_hit_segment_quadrangle(v4* out, const ct::segment_t& s, const ct::quadrangle_t& q)
{
    return overlap_hit_segment(out, s, q);
}

bool ct_test_segment_triangle(const ct::segment_t& s, const ct::triangle_t& t)
{
    v4 p;
    return overlap_hit_segment(&p, s, t);
}

bool ct_test_segment_quadrangle(const ct::segment_t& s, const ct::quadrangle_t& q)
{
    v4 p;
    return overlap_hit_segment(&p, s, q);
}

// The grown box has square edges and corners where the true rounded shape does not, so an entry
// point near them needs an exact distance test.
bool ct_test_aabox_capsule(const ct::aabox_t& box, const ct::capsule_t& c)
{
    const v4 a = c.start, b = c.end;
    const float r = a.w;
    const ct::segment_t axis = axis_of(c);
    // The box grown by the radius; the capsule's axis must enter it before its end.
    v4 grown_e = box.extent + splat(r);
    ct::aabox_t grown{with_w(box.center, length(grown_e)), grown_e};
    v4 q;
    if (!ct_hit_ray_aabox(&q, grown, axis)) return false;
    // A positive product puts the entry point outside the axis segment: the ray reaches the box
    // only past the capsule's end.
    if (dot(a - q, b - q) > 0.0f) return false;
    // The region of the entry point against the box itself.
    v4 bmin = box.center - box.extent, bmax = box.center + box.extent;
    // One bit per axis: lo where the entry point is below the box, hi where it is above.
    int lo = 0, hi = 0;
    for (int i = 0; i < 3; ++i) {
        if (lane(q, i) < lane(bmin, i)) lo |= 1 << i;
        if (lane(q, i) > lane(bmax, i)) hi |= 1 << i;
    }
    const int m = lo | hi;
    const int bits = (m & 1) + ((m >> 1) & 1) + ((m >> 2) & 1);
    // Outside on one axis at most, the entry point faces the box or is in it, so it is within the
    // radius.
    if (bits <= 1) return true;
    v4 k[8];
    ct_aabox_corners(k, box);
    v4 pa, pb;
    // With lo = 1 and hi = 2 the corners are 6 and 2, the ends of the edge along z at minimum x
    // and maximum y. This relies on bit i of a corner's index meaning the maximum side of axis i.
    if (bits == 2)
        return ct_closest_segment_segment(&pa, &pb, make_segment(k[lo ^ 7], k[hi]), axis) <= r * r;
    // Outside on all three axes, hi is the nearest corner, and flipping one bit at a time gives
    // the three edges that meet there.
    for (int flip = 1; flip <= 4; flip <<= 1)
        if (ct_closest_segment_segment(&pa, &pb, make_segment(k[hi], k[hi ^ flip]), axis) <= r * r) return true;
    return false;
}

bool ct_test_aabox_orbox(const ct::aabox_t& a, const ct::orbox_t& b)
{
    int early = overlap_box_spheres(a.center, a.extent, b.center, b.extent);
    if (early >= 0) return early == 1;
    frame f = frame_of(b.orientation);
    overlap_mat3 r;
    // The axes of a are the world axes, so component i of b's axis j is already the dot product
    // that overlap_box_axes expects, and the centre offset needs no rotation.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) r.m[i][j] = lane(f.axis(j), i);
    return overlap_box_axes(a.extent, b.extent, r, b.center - a.center);
}

bool ct_test_orbox_orbox(const ct::orbox_t& a, const ct::orbox_t& b)
{
    int early = overlap_box_spheres(a.center, a.extent, b.center, b.extent);
    if (early >= 0) return early == 1;
    // The relative rotation conj(qb) (x) qa; the transpose of its matrix has A_i . B_j at [i][j].
    const v4 qb = b.orientation;
    // The conjugate is the inverse only for a unit quaternion, so both orientations must be
    // normalised.
    frame rel = frame_of(overlap_quat_mul({-qb.x, -qb.y, -qb.z, qb.w}, a.orientation));
    overlap_mat3 r;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) r.m[i][j] = lane(rel.axis(i), j);
    v4 t = frame_of(a.orientation).to_local(b.center - a.center);
    return overlap_box_axes(a.extent, b.extent, r, t);
}

bool ct_test_aabox_triangle(const ct::aabox_t& box, const ct::triangle_t& t) { return overlap_aabox_polygon(box, t); }
bool ct_test_aabox_quadrangle(const ct::aabox_t& box, const ct::quadrangle_t& q)
{
    return overlap_aabox_polygon(box, q);
}

// The move into the box's frame is rigid, so the radius passes unchanged while make_capsule
// rebuilds the rest from the moved ends.
bool ct_test_orbox_capsule(const ct::orbox_t& box, const ct::capsule_t& c)
{
    frame f = frame_of(box.orientation);
    ct::capsule_t local = make_capsule(f.to_local(c.start - box.center), f.to_local(c.end - box.center), c.start.w);
    ct::aabox_t local_box{{0.0f, 0.0f, 0.0f, box.center.w}, box.extent};
    return ct_test_aabox_capsule(local_box, local);
}

bool ct_test_orbox_triangle(const ct::orbox_t& box, const ct::triangle_t& t) { return overlap_orbox_polygon(box, t); }
bool ct_test_orbox_quadrangle(const ct::orbox_t& box, const ct::quadrangle_t& q)
{
    return overlap_orbox_polygon(box, q);
}

bool ct_test_sphere_triangle(const ct::sphere_t& s, const ct::triangle_t& t) { return overlap_sphere_polygon(s, t); }
bool ct_test_sphere_quadrangle(const ct::sphere_t& s, const ct::quadrangle_t& q)
{
    return overlap_sphere_polygon(s, q);
}

bool ct_test_capsule_triangle(const ct::capsule_t& c, const ct::triangle_t& t)
{
    return overlap_capsule_polygon(c, t);
}

bool ct_test_capsule_quadrangle(const ct::capsule_t& c, const ct::quadrangle_t& q)
{
    return overlap_capsule_polygon(c, q);
}

// Answers for the outline only: a capsule through the middle of a large triangle, clear of its
// edges, gives false here but true in ct_test_capsule_triangle.
bool ct_test_capsule_triangle_edges(const ct::capsule_t& c, const ct::triangle_t& t)
{
    return overlap_capsule_edges(c, t);
}

bool ct_test_capsule_quadrangle_edges(const ct::capsule_t& c, const ct::quadrangle_t& q)
{
    return overlap_capsule_edges(c, q);
}

bool ct_test_plane_triangle(const ct::plane_t& plane, const ct::triangle_t& t)
{
    return overlap_plane_polygon(plane, t);
}

bool ct_test_plane_quadrangle(const ct::plane_t& plane, const ct::quadrangle_t& q)
{
    return overlap_plane_polygon(plane, q);
}

bool ct_test_quadrangle_quadrangle(const ct::quadrangle_t& a, const ct::quadrangle_t& b)
{
    return overlap_polygons(a, b, ct_test_coplanar_quadrangle_quadrangle);
}

bool ct_test_triangle_triangle(const ct::triangle_t& a, const ct::triangle_t& b)
{
    return overlap_polygons(a, b, ct_test_coplanar_triangle_triangle);
}

// The coplanar test must take its arguments in this same order, triangle first.
bool ct_test_triangle_quadrangle(const ct::triangle_t& a, const ct::quadrangle_t& b)
{
    return overlap_polygons(a, b, ct_test_coplanar_triangle_quadrangle);
}

}  // namespace qel

#endif  // KOVRA_OPTIMIZED
