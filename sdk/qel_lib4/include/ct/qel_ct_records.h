// SDK collision library: the geometric records of the queries and primitive tests. Every
// record is made of 16-byte four-lane vectors; geometry lives in x, y, z and the w lane carries
// the scalar the record names (a radius, a length, a plane distance, a bounding radius).
#pragma once

#if KOVRA_OPTIMIZED

#include <cstddef>

#include "mm/qel_mm.h"

namespace qel {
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

// The plane of a polygon record (its first 32 bytes).
inline plane_t plane_of(const triangle_t& t) { return {t.normal, t.v[0]}; }
inline plane_t plane_of(const quadrangle_t& q) { return {q.normal, q.v[0]}; }

}  // namespace ct
}  // namespace qel

#endif  // KOVRA_OPTIMIZED
