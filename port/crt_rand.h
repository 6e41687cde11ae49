// The C runtime's rand and srand with the sequence of the system's runtime library: a linear
// congruential generator whose results are bits 16 to 30 of the state (0 to 32767), seed 1
// until srand is called. The game's unattended-play input relies on this exact sequence.
#pragma once

#include <cstdint>

constexpr int32_t kCrtRandMax = 0x7FFF;

int32_t crt_rand();
void crt_srand(uint32_t seed);
