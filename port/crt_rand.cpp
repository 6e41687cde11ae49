/*
 * Steps one shared state per call; from seed 1, 2745024 >> 16 yields 41.
 */
#include "port/crt_rand.h"

namespace {
uint32_t g_rand_state = 1;
}

int32_t crt_rand()
{
    g_rand_state = g_rand_state * 214013u + 2531011u;
    return static_cast<int32_t>((g_rand_state >> 16) & kCrtRandMax);
}

void crt_srand(uint32_t seed) { g_rand_state = seed; }
