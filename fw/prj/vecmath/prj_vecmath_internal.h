// Pieces shared by the 3x3 and 4x4 matrix bodies. A "block" is the upper-left 3x3 of a
// row-major matrix whose rows are stride floats apart (3 for Matrix3, 4 for Matrix4f).
#pragma once

#include "fw/prj/vecmath/prj_vecmath.h"

namespace prj {
namespace vecmath {
namespace detail {

// The nine rotation elements (row-major) of a quaternion; a zero or NaN norm gives the
// identity.
void quaternion_to_rows(const Quaternion<float>& q, float out[9]);
// The nine rotation elements of an axis-angle, with the sine and cosine of its angle
// already taken; the axis is normalised first (a zero axis is reported).
void axis_angle_to_rows(const AxisAngle<float>& a, float s, float c, float out[9]);

// Each column of the block multiplied by 1 / its length.
void normalize_columns(float* m, int stride);
// sqrt(sum of the nine squared elements / 3).
float block_scale(const float* m, int stride);
// out = A B over n x n matrices, where A's element (r, k) is a[r * ar + k * ak] and B's
// element (k, c) is b[k * br + c * bc]; out (row-major n x n) may alias an operand.
void product(int n, const float* a, int ar, int ak, const float* b, int br, int bc, float* out);
// True when 0 <= i < n; otherwise reports unit:line and returns false.
bool index_ok(int32_t i, int32_t n, const char* unit, int32_t line);
// The same for an element of an n x n matrix: a bad row reports row_line, a bad column in
// row r reports column_line + r * column_step.
bool element_ok(int32_t row, int32_t column, int32_t n, const char* unit, int32_t row_line, int32_t column_line,
                int32_t column_step);
// Element-wise exact and within-eps comparisons of count floats.
bool elements_equal(const float* a, const float* b, int count);
bool elements_epsilon_equal(const float* own, const float* other, int count, float eps);

}  // namespace detail
}  // namespace vecmath
}  // namespace prj
