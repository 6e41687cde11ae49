// SDK collision library: the primitive tests under every collision query. Free functions
// without state: outputs first (written through pointers, meaningful only with a positive
// result unless said otherwise), records by reference, vectors by value. Dot products and
// lengths use x, y, z only; the w lanes carry what the records say and never decide.
//
// Thresholds: 2^-16 (distance), 2^-15 (parallel, on a dot product with a unit direction),
// 2^-32 (squared distance) and the parallel cosine 0.999969482421875.
//
// Result codes of the sweeps and inside tests: 0 no contact, 1 first contact on the way,
// 2 touching or overlapping at the start.
#pragma once

#if KOVRA_OPTIMIZED

#include "ct/qel_ct_records.h"

namespace qel {

// ---- foundations ---------------------------------------------------------------------------

// Start p0 (all lanes), unit direction (zero for equal points), end p1 with the length in w.
void ct_make_segment(ct::segment_t* out, mm::float4 p0, mm::float4 p1);
// A sweep from `start` by `displacement`: the record's own radius (start w) kept, the unit
// direction (zero for a zero displacement), the end with the length in w, the displacement as
// the fourth lane. A non-finite displacement is reported (vector-math header, line 1474).
void ct_make_sweep(ct::capsule_t* out, mm::float4 start, mm::float4 displacement);

// Strictly inside a convex polygon, for a point already on its plane (either winding).
bool ct_point_in_triangle(mm::float4 p, const ct::triangle_t& t);
bool ct_point_in_quadrangle(mm::float4 p, const ct::quadrangle_t& q);
// Within 2^-16 of an edge.
bool ct_point_on_triangle_edges(const mm::float4& p, const ct::triangle_t& t);
bool ct_point_on_quadrangle_edges(const mm::float4& p, const ct::quadrangle_t& q);

// Closest points (always written) and their squared distance.
float ct_closest_segment_segment(mm::float4* pa, mm::float4* pb, const ct::segment_t& a, const ct::segment_t& b);
float ct_closest_ray_ray(mm::float4* pa, mm::float4* pb, const ct::segment_t& a, const ct::segment_t& b);
float ct_closest_ray_segment(mm::float4* pr, mm::float4* ps, const ct::segment_t& ray, const ct::segment_t& s);
// The polygon point nearest p (an edge point is moved 2^-16 toward the centroid) and the
// squared distance measured before that move.
float ct_closest_point_triangle(mm::float4* out, mm::float4 p, const ct::triangle_t& t);
float ct_closest_point_quadrangle(mm::float4* out, mm::float4 p, const ct::quadrangle_t& q);
float ct_distance_point_triangle(mm::float4 p, const ct::triangle_t& t);
float ct_distance_point_quadrangle(mm::float4 p, const ct::quadrangle_t& q);

// 0 no hit, 1 crossing (ends included), 2 the segment lies in the plane (out = its start).
int ct_hit_segment_plane(mm::float4* out, const ct::segment_t& s, const ct::plane_t& plane);
// First point of the box along the ray (its origin when inside); the length is not read.
bool ct_hit_ray_aabox(mm::float4* out, const ct::aabox_t& box, const ct::segment_t& ray);
bool ct_hit_ray_orbox(mm::float4* out, const ct::orbox_t& box, const ct::segment_t& ray);
bool ct_test_orbox_ray(const ct::orbox_t& box, const ct::segment_t& ray);
// Entry point (the start when it lies inside).
bool ct_hit_segment_sphere(mm::float4* out, const ct::sphere_t& sphere, const ct::segment_t& s);
bool ct_hit_segment_capsule(mm::float4* out, const ct::segment_t& s, const ct::capsule_t& c);
// Separating-axis tests of a segment (start to end) and a box.
bool ct_test_orbox_segment(const ct::orbox_t& box, const ct::segment_t& s);
namespace ct {
// The segment (start and end) against the axis-aligned box: the separating-axis test with the
// half segment widened by 2^-16, the bounds test of every node's segment queries.
bool overlap_aabox_segment(const segment_t& s, const aabox_t& box);
// The ray hit of the segment's start and direction, kept when it lies within the segment.
bool segment_aabox_entry(mm::float4* out, const segment_t& s, const aabox_t& box);
bool segment_orbox_entry(mm::float4* out, const segment_t& s, const orbox_t& box);

// The axis-aligned box around an oriented box (centre w = the length of the half extents).
void orbox_bounds(const orbox_t& box, aabox_t* out);
// The point of the oriented box nearest p.
mm::float4 orbox_closest_point(mm::float4 p, const orbox_t& box);
// The same point written out, and its squared distance from p.
float orbox_closest_point_sq(mm::float4* out, mm::float4 p, const orbox_t& box);
// The outward normal of the face nearest a point on or near the box: every axis whose face
// distance is within FLT_EPSILON of the smallest contributes +1 or -1 by the point's side, and
// the sum is normalised (the diagonal on an edge or a corner).
mm::float4 aabox_face_normal(const aabox_t& box, mm::float4 p);
mm::float4 orbox_face_normal(const orbox_t& box, mm::float4 p);
}  // namespace ct
// The distance from p to the polygon (checked square root of the closest-point distance), the
// closest point written out.
float ct_closest_distance_triangle(mm::float4* out, mm::float4 p, const ct::triangle_t& t);
float ct_closest_distance_quadrangle(mm::float4* out, mm::float4 p, const ct::quadrangle_t& q);

// ---- overlap tests (two-sided, touching counts) ----------------------------------------------

bool ct_hit_segment_triangle(mm::float4* out, const ct::segment_t& s, const ct::triangle_t& t);
bool ct_hit_segment_quadrangle(mm::float4* out, const ct::segment_t& s, const ct::quadrangle_t& q);
bool ct_test_segment_triangle(const ct::segment_t& s, const ct::triangle_t& t);
bool ct_test_segment_quadrangle(const ct::segment_t& s, const ct::quadrangle_t& q);
bool ct_test_aabox_capsule(const ct::aabox_t& box, const ct::capsule_t& c);
bool ct_test_aabox_orbox(const ct::aabox_t& a, const ct::orbox_t& b);
bool ct_test_orbox_orbox(const ct::orbox_t& a, const ct::orbox_t& b);
bool ct_test_aabox_triangle(const ct::aabox_t& box, const ct::triangle_t& t);
bool ct_test_aabox_quadrangle(const ct::aabox_t& box, const ct::quadrangle_t& q);
bool ct_test_orbox_capsule(const ct::orbox_t& box, const ct::capsule_t& c);
bool ct_test_orbox_triangle(const ct::orbox_t& box, const ct::triangle_t& t);
bool ct_test_orbox_quadrangle(const ct::orbox_t& box, const ct::quadrangle_t& q);
bool ct_test_sphere_triangle(const ct::sphere_t& s, const ct::triangle_t& t);
bool ct_test_sphere_quadrangle(const ct::sphere_t& s, const ct::quadrangle_t& q);
bool ct_test_capsule_triangle(const ct::capsule_t& c, const ct::triangle_t& t);
bool ct_test_capsule_quadrangle(const ct::capsule_t& c, const ct::quadrangle_t& q);
bool ct_test_capsule_triangle_edges(const ct::capsule_t& c, const ct::triangle_t& t);
bool ct_test_capsule_quadrangle_edges(const ct::capsule_t& c, const ct::quadrangle_t& q);
// Parallel planes count as meeting when they coincide, wherever the polygon lies in them.
bool ct_test_plane_triangle(const ct::plane_t& plane, const ct::triangle_t& t);
bool ct_test_plane_quadrangle(const ct::plane_t& plane, const ct::quadrangle_t& q);
bool ct_test_quadrangle_quadrangle(const ct::quadrangle_t& a, const ct::quadrangle_t& b);
bool ct_test_triangle_triangle(const ct::triangle_t& a, const ct::triangle_t& b);
bool ct_test_triangle_quadrangle(const ct::triangle_t& a, const ct::quadrangle_t& b);

// ---- box faces and coplanar clipping ---------------------------------------------------------
// Corners are numbered by bits (bit 0 x, bit 1 y, bit 2 z; a set bit takes the maximum side);
// faces run +x, -x, +y, -y, +z, -z, their corners counter-clockwise about the outward normal.

ct::quadrangle_t* ct_aabox_face(ct::quadrangle_t* out, const ct::aabox_t& box, int face);
ct::quadrangle_t* ct_orbox_face(ct::quadrangle_t* out, const ct::orbox_t& box, int face);
// The outward normal of an oriented box's face, in the world.
mm::float4 ct_orbox_face_normal(const ct::orbox_t& box, int face);
mm::float4* ct_aabox_corners(mm::float4 out[8], const ct::aabox_t& box);
mm::float4* ct_orbox_corners(mm::float4 out[8], const ct::orbox_t& box);
// The segment (start to end) clipped by the polygon's side planes; the midpoint of what is left.
bool ct_clip_segment_quadrangle(mm::float4* out, const ct::segment_t& s, const ct::quadrangle_t& q);
bool ct_clip_segment_triangle(mm::float4* out, const ct::segment_t& s, const ct::triangle_t& t);
bool ct_test_coplanar_segment_quadrangle(const ct::segment_t& s, const ct::quadrangle_t& q);
bool ct_test_coplanar_segment_triangle(const ct::segment_t& s, const ct::triangle_t& t);
// Polygon a clipped by the side planes of b; the average of the corners left.
bool ct_clip_quadrangle_quadrangle(mm::float4* out, const ct::quadrangle_t& a, const ct::quadrangle_t& b);
bool ct_clip_triangle_quadrangle(mm::float4* out, const ct::triangle_t& a, const ct::quadrangle_t& b);
bool ct_clip_triangle_triangle(mm::float4* out, const ct::triangle_t& a, const ct::triangle_t& b);
bool ct_test_coplanar_quadrangle_quadrangle(const ct::quadrangle_t& a, const ct::quadrangle_t& b);
bool ct_test_coplanar_triangle_quadrangle(const ct::triangle_t& a, const ct::quadrangle_t& b);
bool ct_test_coplanar_triangle_triangle(const ct::triangle_t& a, const ct::triangle_t& b);

// ---- swept spheres and segments ---------------------------------------------------------------
// The moving sphere is a capsule record: the start's radius swept from start to end.

int ct_sweep_sphere_sphere(mm::float4* center, mm::float4* time, const ct::capsule_t& m, const ct::sphere_t& s);
int ct_sweep_sphere_moving_sphere(mm::float4* center_a, mm::float4* center_b, mm::float4* time,
                                  const ct::capsule_t& a, const ct::capsule_t& b);
int ct_sweep_sphere_aabox(mm::float4* center, mm::float4* contact, const ct::capsule_t& m, const ct::aabox_t& box);
int ct_sweep_sphere_moving_aabox(mm::float4* center, mm::float4* box_center, mm::float4* time,
                                 const ct::capsule_t& m, const ct::moving_aabox_t& box);
int ct_sweep_sphere_orbox(mm::float4* center, mm::float4* contact, const ct::capsule_t& m, const ct::orbox_t& box);
int ct_sweep_sphere_capsule(mm::float4* center, mm::float4* contact, const ct::capsule_t& m, const ct::capsule_t& c);
int ct_sweep_sphere_segment(mm::float4* center, mm::float4* contact, const ct::capsule_t& m, const ct::segment_t& s);
int ct_sweep_sphere_plane(mm::float4* center, mm::float4* contact, const ct::capsule_t& m, const ct::plane_t& plane);
int ct_sweep_sphere_quadrangle(mm::float4* center, mm::float4* contact, const ct::capsule_t& m,
                               const ct::quadrangle_t& q);
int ct_sweep_sphere_triangle(mm::float4* center, mm::float4* contact, const ct::capsule_t& m, const ct::triangle_t& t);
int ct_sweep_sphere_quadrangle_face(mm::float4* center, mm::float4* contact, const ct::capsule_t& m,
                                    const ct::quadrangle_t& q);
int ct_sweep_sphere_triangle_face(mm::float4* center, mm::float4* contact, const ct::capsule_t& m,
                                  const ct::triangle_t& t);
int ct_sweep_sphere_quadrangle_edges(mm::float4* center, mm::float4* contact, const ct::capsule_t& m,
                                     const ct::quadrangle_t& q);
int ct_sweep_sphere_triangle_edges(mm::float4* center, mm::float4* contact, const ct::capsule_t& m,
                                   const ct::triangle_t& t);
int ct_hit_segment_sphere_inside(mm::float4* out, const ct::segment_t& s, const ct::sphere_t& sphere);
int ct_hit_segment_capsule_inside(mm::float4* out, const ct::segment_t& s, const ct::capsule_t& c);
int ct_hit_segment_aabox_inside(mm::float4* out, const ct::segment_t& s, const ct::aabox_t& box);
int ct_hit_segment_orbox_inside(mm::float4* out, const ct::segment_t& s, const ct::orbox_t& box);
bool ct_hit_segment_plane_flag(mm::float4* out, const ct::segment_t& s, const ct::plane_t& plane);
// Only a segment running against the normal hits.
bool ct_hit_segment_plane_front(mm::float4* out, const ct::segment_t& s, const ct::plane_t& plane);
bool ct_hit_segment_quadrangle_front(mm::float4* out, const ct::segment_t& s, const ct::quadrangle_t& q);
bool ct_hit_segment_triangle_front(mm::float4* out, const ct::segment_t& s, const ct::triangle_t& t);

// ---- swept boxes ------------------------------------------------------------------------------
// Times are fractions of the displacement, written to all lanes.

int ct_sweep_aabox_aabox(mm::float4* pos_a, mm::float4* pos_b, mm::float4* time, const ct::moving_aabox_t& a,
                         const ct::moving_aabox_t& b);
int ct_sweep_aabox_orbox(mm::float4* pos, mm::float4* contact, mm::float4* time, const ct::moving_aabox_t& box,
                         const ct::orbox_t& o);
int ct_sweep_aabox_plane(mm::float4* pos, mm::float4* contact, mm::float4* time, const ct::moving_aabox_t& box,
                         const ct::plane_t& plane);
int ct_sweep_aabox_quadrangle(mm::float4* center, mm::float4* contact, mm::float4* time,
                              const ct::moving_aabox_t& box, const ct::quadrangle_t& q);
int ct_sweep_aabox_triangle(mm::float4* center, mm::float4* contact, mm::float4* time,
                            const ct::moving_aabox_t& box, const ct::triangle_t& t);
// The general search over the leading faces' features alone: 0 or 1.
int ct_sweep_aabox_quadrangle_features(mm::float4* center, mm::float4* contact, mm::float4* time,
                                       const ct::moving_aabox_t& box, const ct::quadrangle_t& q);
int ct_sweep_aabox_triangle_features(mm::float4* center, mm::float4* contact, mm::float4* time,
                                     const ct::moving_aabox_t& box, const ct::triangle_t& t);

}  // namespace qel

#endif  // KOVRA_OPTIMIZED
