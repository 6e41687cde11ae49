// Test helper: collision records built from corners and ends, and vector comparisons.
#pragma once

#if KOVRA_OPTIMIZED

#include <gtest/gtest.h>

#include <cmath>

#include "ct/qel_ct_primitive.h"

namespace ct_test {

using qel::mm::float4;

inline float4 P(float x, float y, float z, float w = 0.0f) { return {x, y, z, w}; }

// Plane normal (v1 - v0) x (v2 - v1), normalised in double precision.
inline float4 polygon_normal(float4 a, float4 b, float4 c)
{
    double ux = b.x - a.x, uy = b.y - a.y, uz = b.z - a.z;
    double vx = c.x - b.x, vy = c.y - b.y, vz = c.z - b.z;
    double nx = uy * vz - uz * vy, ny = uz * vx - ux * vz, nz = ux * vy - uy * vx;
    double l = std::sqrt(nx * nx + ny * ny + nz * nz);
    return {float(nx / l), float(ny / l), float(nz / l), 0.0f};
}

inline float dot3(float4 a, float4 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

inline qel::ct::quadrangle_t quad(float4 a, float4 b, float4 c, float4 d)
{
    qel::ct::quadrangle_t q{polygon_normal(a, b, c), {a, b, c, d}};
    q.v[0].w = dot3(q.normal, a);
    return q;
}

inline qel::ct::triangle_t tri(float4 a, float4 b, float4 c)
{
    qel::ct::triangle_t t{polygon_normal(a, b, c), {a, b, c}};
    t.v[0].w = dot3(t.normal, a);
    return t;
}

// The unit square [0, 1] x [0, 1] at z = 0, counter-clockwise about +z.
inline qel::ct::quadrangle_t unit_square() { return quad(P(0, 0, 0), P(1, 0, 0), P(1, 1, 0), P(0, 1, 0)); }
// The square [-s, s] x [-s, s] at height z, counter-clockwise about +z.
inline qel::ct::quadrangle_t floor_square(float s, float z = 0.0f)
{
    return quad(P(-s, -s, z), P(s, -s, z), P(s, s, z), P(-s, s, z));
}

inline qel::ct::segment_t seg(float4 a, float4 b)
{
    qel::ct::segment_t s;
    qel::ct_make_segment(&s, a, b);
    return s;
}

// A capsule (or a moving sphere) of radius r from a to b.
inline qel::ct::capsule_t capsule(float4 a, float4 b, float r)
{
    qel::ct::segment_t s = seg(a, b);
    return {{a.x, a.y, a.z, r}, s.direction, s.end, {b.x - a.x, b.y - a.y, b.z - a.z, 0.0f}};
}

inline qel::ct::sphere_t sphere(float4 c, float r) { return {{c.x, c.y, c.z, r}}; }

// Boxes with the bounding-sphere radius |e| in the centre's w lane.
inline qel::ct::aabox_t aabox(float4 c, float4 e)
{
    return {{c.x, c.y, c.z, std::sqrt(dot3(e, e))}, {e.x, e.y, e.z, 0.0f}};
}

inline qel::ct::orbox_t orbox(float4 c, float4 e, float4 q)
{
    return {{c.x, c.y, c.z, std::sqrt(dot3(e, e))}, {e.x, e.y, e.z, 0.0f}, q};
}

inline qel::ct::moving_aabox_t moving_box(float4 c, float4 e, float4 d)
{
    return {{c.x, c.y, c.z, std::sqrt(dot3(e, e))}, {e.x, e.y, e.z, 0.0f}, d};
}

inline qel::ct::plane_t plane(float4 n, float d) { return {n, {n.x * d, n.y * d, n.z * d, d}}; }

inline constexpr float4 kIdentity{0.0f, 0.0f, 0.0f, 1.0f};

// Unit quaternion of a rotation by angle (radians) about an axis.
inline float4 quat(float4 axis, double angle)
{
    double l = std::sqrt(double(axis.x) * axis.x + double(axis.y) * axis.y + double(axis.z) * axis.z);
    double s = std::sin(angle / 2) / l;
    return {float(axis.x * s), float(axis.y * s), float(axis.z * s), float(std::cos(angle / 2))};
}

inline ::testing::AssertionResult near3(float4 v, float4 e, float tol)
{
    if (std::fabs(v.x - e.x) <= tol && std::fabs(v.y - e.y) <= tol && std::fabs(v.z - e.z) <= tol)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << v.x << ", " << v.y << ", " << v.z << ") is not (" << e.x << ", "
                                         << e.y << ", " << e.z << ") within " << tol;
}

}  // namespace ct_test

#endif  // KOVRA_OPTIMIZED
