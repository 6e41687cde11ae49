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
// processor's truncating conversion yields, without an undefined conversion. Every float that a
// file's value may reach goes to an integer of 32 bits or fewer through it (a narrower integer
// takes its low bits, as the processor's conversion to one does).
int32_t truncate_to_int32(float x);
// The same to 64 bits (INT64_MIN without a result): the conversion to int64_t, and to uint32_t,
// which takes the low 32 bits of the 64-bit truncation as the processor computes it.
int64_t truncate_to_int64(float x);

}  // namespace prj
