// Bit helpers over the fighter's flag words: flag n of a set of 32-bit words is bit n mod 32 of
// word n div 32.
#pragma once

#include <cstdint>

#include "arcade/src/rob/rob_impl.h"
#include "fw/prj/prj_round.h"

inline bool flag_of(const uint32_t* words, int32_t n) { return (words[n / 32] >> (n % 32) & 1u) != 0; }
inline void set_flag_of(uint32_t* words, int32_t n, bool on)
{
    if (on)
        words[n / 32] |= 1u << (n % 32);
    else
        words[n / 32] &= ~(1u << (n % 32));
}
// Motion flag n and action flag n of a state.
inline bool mflag(const RobState& s, int32_t n) { return flag_of(s.mhd.flags, n); }
inline bool aflag(const RobState& s, int32_t n) { return flag_of(s.mhd.head_flags, n); }
inline void set_mflag(RobState& s, int32_t n, bool on) { set_flag_of(s.mhd.flags, n, on); }
inline bool bit_of(uint32_t word, int32_t n) { return (word >> n & 1u) != 0; }
inline int32_t count_bits32(uint32_t word)
{
    int32_t n = 0;
    for (; word; word &= word - 1) ++n;
    return n;
}
// An angle in radians: angle × π / 32768.
inline float rad_from_angle(int32_t angle) { return float(int16_t(angle)) * 3.14159265358979323846f / 32768.0f; }
// A float angle in 16-bit units converted through 32 bits, so that ±32768 wraps to -32768; a
// value with no 32-bit result (NaN, infinite, past the range) is INT32_MIN there, angle 0.
inline int16_t angle_from_float(float units) { return int16_t(uint16_t(uint32_t(prj::truncate_to_int32(units)))); }
