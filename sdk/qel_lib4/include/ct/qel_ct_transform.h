// SDK collision library: matrix and quaternion helpers and the moves of the query records by
// a matrix, rigid (rotation and translation) or with a uniform scale.
#pragma once

#if KOVRA_OPTIMIZED

#include "ct/qel_ct_records.h"

namespace qel {
namespace mm {

// The rotation quaternion (x, y, z, w) of rows 0 to 2 (only x, y, z read), not normalised;
// `one` is 1. A trace at or above 0 takes w first; otherwise the largest diagonal element (a
// tie going to m00, then m11). The whole result is 0 when its radicand is at most FLT_EPSILON.
float4 matrix_to_quat(float4 row0, float4 row1, float4 row2, float one);
// The unit rotation quaternion of the matrix's rows 0 to 2; a zero quaternion (rows without a
// rotation) breaks into the debugger.
float4 quat_from_matrix(const float4x4& m);
// a then b: rows 0-2 of a carried through b as directions, row 3 as a point (w of a's rows
// not read). The scaled and bone instances and the debug drawing take the product by value,
// the plain instance through `out`, which may be a or b.
float4x4 matrix_multiply_affine(const float4x4& a, const float4x4& b);
float4x4* matrix_multiply(float4x4* out, const float4x4& a, const float4x4& b);
// Lengths of the x, y and z columns of the 3x3 part; w the same of the rows' w lanes.
float4 matrix_column_lengths(const float4x4& m);
// The unit quaternion of the matrix with each column of its 3x3 part normalised.
float4 matrix_to_unit_quaternion_scaled(const float4x4& m);
// Rotation rows of a quaternion (not normalised); row 3 (0, 0, 0, 1).
float4x4* quat_to_matrix(float4x4* out, float4 q);
// The inverse of a rigid matrix: the 3x3 part transposed, the translation
// (-t.row0, -t.row1, -t.row2) with t's w.
float4x4* matrix_inverse_rigid(float4x4* out, const float4x4& m);
// The inverse of an affine matrix with any invertible 3x3 part (cofactors over the
// determinant; the translation -(t.x inv0 + t.y inv1 + t.z inv2) with w 1). A determinant of 0
// breaks into the debugger: callers refuse such a matrix first.
float4x4* matrix_inverse_affine(float4x4* out, const float4x4& m);
// The determinant of the 3x3 part, row0 . (row1 x row2).
float matrix_determinant3(const float4x4& m);
// Hamilton product a (x) b: the rotation b applied first, then a.
float4 quat_multiply(float4 a, float4 b);

}  // namespace mm

namespace ct {

// Rigid moves (rotation and translation): the centre as a point (w kept), the half extents
// copied, the orientation q(m) (x) q.
orbox_t* transform_orbox(orbox_t* out, const orbox_t& box, const mm::float4x4& m);
// The normal as a direction; v0 as a point with w the recomputed plane distance; the other
// corners as points. out may be the input.
quadrangle_t* transform_quadrangle(quadrangle_t* out, const quadrangle_t& q, const mm::float4x4& m);
triangle_t* transform_triangle(triangle_t* out, const triangle_t& t, const mm::float4x4& m);
// A capsule of the collision queries moved rigidly, all four lanes: the three lanes as
// ct_transform_capsule, and the fourth (end - start, the sweep's displacement) rotated as a
// direction with w 0.
capsule_t* transform_capsule(capsule_t* out, const capsule_t& c, const mm::float4x4& m);

}  // namespace ct

// The unit rotation of rows 0-2 into `q` (the quaternion normalised with one refined
// reciprocal root); false, with `q` unchanged, when the rows carry none (a zero or non-finite
// quaternion), where quat_from_matrix would stop in the debugger and give no number.
bool ct_unit_rotation(const mm::float4x4& m, mm::float4* q);

// The angular velocity of a turn from rotation `from` to `to` (unit quaternions): the relative
// rotation conj(from) (x) to, taken the shorter way; its axis (in from's frame) times its angle
// times `rate`, w 0; zero without an axis.
mm::float4 ct_angular_velocity(mm::float4 from, mm::float4 to, float rate);

// Rigid moves of the query records: the start as a point (the capsule's radius kept), the
// direction rotated, the end rebuilt as start + direction x length (w kept); the capsule's
// fourth lane is not built (ct::transform_capsule builds it). An axis-aligned box becomes an
// oriented box with the matrix's rotation.
ct::segment_t* ct_transform_segment(ct::segment_t* out, const ct::segment_t& s, const mm::float4x4& m);
ct::capsule_t* ct_transform_capsule(ct::capsule_t* out, const ct::capsule_t& c, const mm::float4x4& m);
ct::orbox_t* ct_transform_aabox(ct::orbox_t* out, const ct::aabox_t& box, const mm::float4x4& m);

// A triangle of three corners: the normal of (v1 - v0) x (v2 - v1) (zero for collinear corners),
// v0 with the plane distance in w, v1 and v2 as given.
ct::triangle_t* ct_make_triangle(ct::triangle_t* out, mm::float4 v0, mm::float4 v1, mm::float4 v2);

// Moves by a matrix whose axes may carry a scale: points map exactly (all four lanes), radii
// and half extents are multiplied by the x column's length, directions, lengths, normals and
// plane distances are rebuilt from the moved points. Each may write over its input, except the
// aabox form, which makes an oriented box.
ct::segment_t* ct_transform_scaled_segment(ct::segment_t* out, const ct::segment_t& s, const mm::float4x4& m);
ct::capsule_t* ct_transform_scaled_capsule(ct::capsule_t* out, const ct::capsule_t& c, const mm::float4x4& m);
ct::orbox_t* ct_transform_scaled_aabox(ct::orbox_t* out, const ct::aabox_t& box, const mm::float4x4& m);
ct::orbox_t* ct_transform_scaled_orbox(ct::orbox_t* out, const ct::orbox_t& box, const mm::float4x4& m);
ct::triangle_t* ct_transform_scaled_triangle(ct::triangle_t* out, const ct::triangle_t& t, const mm::float4x4& m);
ct::quadrangle_t* ct_transform_scaled_quadrangle(ct::quadrangle_t* out, const ct::quadrangle_t& q,
                                                 const mm::float4x4& m);

}  // namespace qel

#endif  // KOVRA_OPTIMIZED
