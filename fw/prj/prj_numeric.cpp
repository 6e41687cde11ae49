#include "fw/prj/prj_numeric.h"

#include <cstring>

namespace prj {
namespace {

// The round constants of the pseudo-DES hash.
constexpr uint32_t kC1[4] = {0xBAA96887u, 0x1E17D32Cu, 0x03BCDC3Cu, 0x0F33D1B2u};
constexpr uint32_t kC2[4] = {0x4B0F3B58u, 0xE874F0C3u, 0x6955C5A6u, 0x55A7CA46u};

float float_of_bits(uint32_t bits) {
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

}  // namespace

float tiny_float_constant() { return float_of_bits(0x3B443E72u); }

void hash_round(uint32_t* right, uint32_t* left, uint32_t c1, uint32_t c2) {
    const uint32_t old_right = *right;
    const uint32_t a = old_right ^ c1;
    const uint32_t lo = a & 0xFFFFu;
    const uint32_t hi = a >> 16;
    const uint32_t b = lo * lo + ~(hi * hi);
    // The mixed word is only shifted down, not rotated.
    *right = *left ^ (((b >> 16) ^ c2) + lo * hi);
    *left = old_right;
}

uint32_t hash_psdes(uint32_t* left_out, uint32_t right, uint32_t left) {
    *left_out = left;
    for (int i = 0; i < 4; ++i) hash_round(&right, left_out, kC1[i], kC2[i]);
    return right;
}

uint32_t hash_random_int(uint32_t* left, uint32_t right) {
    return hash_psdes(left, right, *left);
}

float hash_random_float(uint32_t* left, uint32_t right) {
    const uint32_t r = hash_random_int(left, right);
    return float_of_bits(0x3F800000u | (r >> 9)) - 1.0f;
}

void duration_scope_store(DurationScope& scope) { scope.duration.scaled_negated(*scope.target); }

}  // namespace prj
