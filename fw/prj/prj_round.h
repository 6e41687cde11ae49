// Rounding of doubles the way the game expects, and a float truncated to a 32-bit integer
// without an undefined conversion.
#pragma once

#include <cstdint>

namespace prj {

// Half-way values go away from zero: ceil(x - 0.5) below 0, else floor(x + 0.5).
double round(double x);
// Toward zero.
double trunc(double x);
// Toward zero, a value beyond the 32-bit range at the range's limit, NaN 0.
int32_t saturating_trunc_int32(float x);
// Toward zero; a value with no 32-bit result (NaN, or out of range) gives INT32_MIN, what the
// processor's truncating conversion yields, without an undefined conversion.
int32_t truncate_to_int32(float x);

}  // namespace prj
