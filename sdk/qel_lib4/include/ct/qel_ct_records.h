// SDK collision library: the geometric records of the queries and primitive tests. Every
// record is made of 16-byte four-lane vectors; geometry lives in x, y, z and the w lane carries
// the scalar the record names (a radius, a length, a plane distance, a bounding radius).
#pragma once

#if KOVRA_OPTIMIZED

#include <cstddef>
#include <cstdint>

#include "mm/qel_mm.h"

namespace qel {

class ct_shape;

namespace mm {

// The matrix of the collision library: the images of the x, y and z axes, then the translation.
// A point p maps to p.x * r[0] + p.y * r[1] + p.z * r[2] + r[3] (row vectors), a direction
// through r[0] to r[2] alone; the fourth column is (0, 0, 0, 1).
struct float4x4 {
    float4 r[4];
};
static_assert(sizeof(float4x4) == 64 && alignof(float4x4) == 16);

// Four 32-bit lanes as bit patterns (the lane masks of the vector kernels).
struct alignas(16) uint4 {
    uint32_t x, y, z, w;
};
// The lane mask of w: all bits set in w, zero in x, y and z.
uint4 mask_w();

}  // namespace mm

namespace ct {

// Centre with the radius in w.
struct sphere_t {
    mm::float4 center;
};

// Start; unit direction; end with the length |end - start| in w. A ray is a segment of which
// only the start (the origin) and the direction are read.
struct segment_t {
    mm::float4 start;
    mm::float4 direction;
    mm::float4 end;
};

// Axis start with the radius in w; unit axis direction; axis end with the axis length in w;
// displacement end - start. The first 48 bytes are the axis as a segment; first-hit queries
// read the record as a sphere of that radius moving from start to end.
struct capsule_t {
    mm::float4 start;
    mm::float4 direction;
    mm::float4 end;
    mm::float4 displacement;
};

// Centre with the bounding-sphere radius in w; half extents.
struct aabox_t {
    mm::float4 center;
    mm::float4 extent;
};

// Centre with the bounding-sphere radius in w; half extents in the box frame; orientation
// quaternion (x, y, z, w), used as stored.
struct orbox_t {
    mm::float4 center;
    mm::float4 extent;
    mm::float4 orientation;
};

// Unit normal; a point of the plane with the plane distance d in w (the plane holds the
// points p with normal . p = d). The first 32 bytes of a polygon record have this layout.
struct plane_t {
    mm::float4 normal;
    mm::float4 point;
};

// Unit plane normal; corners in one winding, counter-clockwise seen from the normal's side,
// v[0] carrying the plane distance in w. Edge i runs from v[i] to the next corner.
struct triangle_t {
    mm::float4 normal;
    mm::float4 v[3];
};

struct quadrangle_t {
    mm::float4 normal;
    mm::float4 v[4];
};

// An axis-aligned box moving by its displacement over one step; the first 32 bytes are the
// box at the start.
struct moving_aabox_t {
    mm::float4 center;
    mm::float4 extent;
    mm::float4 displacement;
};

static_assert(sizeof(sphere_t) == 16);
static_assert(sizeof(segment_t) == 48 && offsetof(segment_t, end) == 32);
static_assert(sizeof(capsule_t) == 64 && offsetof(capsule_t, displacement) == 48);
static_assert(sizeof(aabox_t) == 32 && offsetof(aabox_t, extent) == 16);
static_assert(sizeof(orbox_t) == 48 && offsetof(orbox_t, orientation) == 32);
static_assert(sizeof(plane_t) == 32 && offsetof(plane_t, point) == 16);
static_assert(sizeof(triangle_t) == 64 && offsetof(triangle_t, v) == 16);
static_assert(sizeof(quadrangle_t) == 80 && offsetof(quadrangle_t, v) == 16);
static_assert(sizeof(moving_aabox_t) == 48 && offsetof(moving_aabox_t, displacement) == 32);

// First-hit record. A query clears it (every field zero, distance FLT_MAX) before any test.
struct alignas(16) hit_t {
    uint32_t flags;       // bit 31 hit; bit 30 touching at the start; bit 24 dynamic owner; bit 18 it moved
    uint32_t shape_kind;  // 1 triangle, 2 quadrangle, 3 aabox, 4 orbox, 5 sphere, 6 capsule
    uint32_t attribute;   // the hit shape's attribute word
    uint32_t sub_index;   // element index of the grouping nodes; otherwise 0
    mm::float4 contact;   // the contact point; w the handle of the node that answered
    mm::float4 normal;    // surface normal at the contact; w the shape's index within that node
    mm::float4 position;  // where the query stood at the contact; w the distance that orders hits
};
static_assert(sizeof(hit_t) == 64 && offsetof(hit_t, contact) == 16 && offsetof(hit_t, position) == 48);

constexpr uint32_t kHitFound = 0x80000000u;
constexpr uint32_t kHitAtStart = 0x40000000u;

// Motion record of a moving node or part: position with the node handle in w; rotation
// quaternion; velocity with the motion flags in w (bit 0: moving); angular velocity (axis times
// angle times rate, in the body's frame).
struct alignas(16) motion_t {
    mm::float4 position;
    mm::float4 rotation;
    mm::float4 velocity;
    mm::float4 angular_velocity;

    // The move of the last `t` of time: the matrix that carries a point moving with the body
    // from where it was t earlier to where it is now (rows: the rotated axes, then the
    // translation). The earlier pose is rotation (x) (-t/2 angular velocity, 1), not
    // renormalised, and position - t velocity. The identity while the record is not moving.
    mm::float4x4 rewind_matrix(float t) const;
};
static_assert(sizeof(motion_t) == 64);

// The filter of the filtered collect queries: asked with each candidate shape and the matrix
// under which the shape is seen (the top of the collector's matrix stack); false keeps it out.
class shape_filter {
public:
    virtual bool accept(const ct_shape* shape, const mm::float4x4* matrix) = 0;

protected:
    ~shape_filter() = default;
};

// The plane of a polygon record (its first 32 bytes).
inline plane_t plane_of(const triangle_t& t) { return {t.normal, t.v[0]}; }
inline plane_t plane_of(const quadrangle_t& q) { return {q.normal, q.v[0]}; }

}  // namespace ct
}  // namespace qel

#endif  // KOVRA_OPTIMIZED
