// Small numeric helpers: the shared gravity-scale constant, a four-round pseudo-DES hash of
// two 32-bit words, and the store of a duration scope.
#pragma once

#include <cstddef>
#include <cstdint>

#include "fw/prj/prj_tick_duration.h"

namespace prj {

// The single-precision constant with the bits 0x3B443E72 (about 0.0029944447).
float tiny_float_constant();

// One hash round with the constants c1, c2 on the words (left, right).
void hash_round(uint32_t* right, uint32_t* left, uint32_t c1, uint32_t c2);
// Four rounds on (left, right): returns the final right word; *left_out receives the final
// left word.
uint32_t hash_psdes(uint32_t* left_out, uint32_t right, uint32_t left);
// The final right word of four rounds on (*left, right); *left is updated.
uint32_t hash_random_int(uint32_t* left, uint32_t right);
// A float in [0, 1) from the upper 23 bits of hash_random_int.
float hash_random_float(uint32_t* left, uint32_t right);

// A timed scope: its duration's reading goes into the target when the scope ends.
struct DurationScope {
    TickDuration duration;
    int64_t* target;
};
static_assert(sizeof(DurationScope) == 24);
static_assert(offsetof(DurationScope, target) == 16);

// Writes the scope's reading (TickDuration::scaled_negated) into its target.
void duration_scope_store(DurationScope& scope);

}  // namespace prj
