/*
 * Generates pseudo-random numbers from separately seeded Mersenne Twister streams.
 * random_streams_create must run first; until then, and for a stream number out of range,
 * stream_at gives null and the draws return 0 or false. A draw advances only its own stream, so
 * the number and order of draws decide what later callers of that stream get.
 */
#include "port/random_stream.h"

namespace {

constexpr uint32_t kN = 624;
constexpr uint32_t kM = 397;
constexpr uint32_t kDefaultKey[3] = {123456789u, 987654321u, 246801347u};

RandState* g_streams = nullptr;

RandState* stream_at(int32_t stream)
{
    if (!g_streams || stream < 0 || stream >= kRandomStreamCount) return nullptr;
    return &g_streams[stream];
}

// The top 24 bits fit a float exactly, so the result stays below 1: 0xFFFFFFFF gives
// 16777215/16777216.
float unit_float(uint32_t v) { return static_cast<float>(v >> 8) * (1.0f / 16777216.0f); }

}  // namespace

MtRandom::MtRandom() { seed(19650218u); }
MtRandom::MtRandom(uint32_t value) { seed(value); }
MtRandom::MtRandom(const uint32_t* key, uint32_t length) { seed_by_array(key, length); }

void MtRandom::seed(uint32_t value)
{
    state_[0] = value;
    for (uint32_t i = 1; i < kN; ++i) state_[i] = 1812433253u * (state_[i - 1] ^ (state_[i - 1] >> 30)) + i;
    index_ = 0;
}

void MtRandom::seed_by_array(const uint32_t* key, uint32_t length)
{
    seed(19650218u);
    uint32_t i = 1, j = 0;
    // Takes more than 624 steps for a longer key, so that every key word is used. The length must
    // be at least 1, since key[0] is read at once.
    for (uint32_t k = kN > length ? kN : length; k; --k) {
        state_[i] = (state_[i] ^ ((state_[i - 1] ^ (state_[i - 1] >> 30)) * 1664525u)) + key[j] + j;
        ++i;
        ++j;
        if (i >= kN) {
            state_[0] = state_[kN - 1];
            i = 1;
        }
        if (j >= length) j = 0;
    }
    for (uint32_t k = kN - 1; k; --k) {
        state_[i] = (state_[i] ^ ((state_[i - 1] ^ (state_[i - 1] >> 30)) * 1566083941u)) - i;
        ++i;
        if (i >= kN) {
            state_[0] = state_[kN - 1];
            i = 1;
        }
    }
    state_[0] = 0x80000000u;
    index_ = 0;
}

// One state word is refreshed per output, so the sequence equals the block-twisting form.
uint32_t MtRandom::next()
{
    const uint32_t i = index_;
    const uint32_t i1 = i + 1 < kN ? i + 1 : 0;
    const uint32_t im = i + kM < kN ? i + kM : i + kM - kN;
    // The word after i is still the old one, except at i = 623, which uses the refreshed word 0.
    // The index im wraps too: i = 300 reads word 73.
    const uint32_t y = (state_[i] & 0x80000000u) | (state_[i1] & 0x7FFFFFFFu);
    state_[i] = state_[im] ^ (y >> 1) ^ ((y & 1u) ? 0x9908B0DFu : 0u);
    uint32_t v = state_[i];
    index_ = i1;
    v ^= v >> 11;
    v ^= (v << 7) & 0x9D2C5680u;
    v ^= (v << 15) & 0xEFC60000u;
    v ^= v >> 18;
    return v;
}

void random_streams_create()
{
    if (g_streams) return;
    g_streams = new RandState[kRandomStreamCount];
    random_reset_stream(0);
    // The seeds come from stream 0, which therefore starts five draws in; a later
    // random_reset_stream(0) returns it to its very first draw.
    for (int32_t s = 1; s < kRandomStreamCount; ++s) random_seed(g_streams[0].generator.next(), s);
}

void random_streams_destroy()
{
    delete[] g_streams;
    g_streams = nullptr;
}

void random_seed(uint32_t value, int32_t stream)
{
    RandState* r = stream_at(stream);
    if (!r) return;
    r->seed = value;
    r->seeded = 1;
    r->generator.seed(value);
}

void random_reset_stream(int32_t stream)
{
    RandState* r = stream_at(stream);
    if (!r) return;
    r->seed = 0;
    r->seeded = 0;
    r->generator.seed_by_array(kDefaultKey, 3);
}

uint32_t random_get_seed(int32_t stream)
{
    RandState* r = stream_at(stream);
    return r ? r->seed : 0;
}

const RandState* random_get_state(int32_t stream) { return stream_at(stream); }

uint32_t random_u32(int32_t stream)
{
    RandState* r = stream_at(stream);
    return r ? r->generator.next() : 0;
}

uint32_t random_range(uint32_t low, uint32_t high, int32_t stream)
{
    RandState* r = stream_at(stream);
    if (!r || high < low) return 0;
    // The 64-bit span keeps the full range 0 to 0xFFFFFFFF from wrapping to 0. With low 10, high
    // 19 and a draw of 0x80000000, the scaled part is 5 and the result 15.
    const uint64_t span = static_cast<uint64_t>(high - low) + 1;
    return low + static_cast<uint32_t>((r->generator.next() * span) >> 32);
}

float random_float(int32_t stream)
{
    RandState* r = stream_at(stream);
    return r ? unit_float(r->generator.next()) : 0.0f;
}

double random_double(int32_t stream)
{
    RandState* r = stream_at(stream);
    return r ? r->generator.next() * (1.0 / 4294967296.0) : 0.0;
}

bool random_chance(uint64_t threshold, int32_t stream)
{
    RandState* r = stream_at(stream);
    // The threshold counts in units of 1/2^32: 0x40000000 is a chance of a quarter, and 2^32 is
    // always true.
    return r && r->generator.next() < threshold;
}

bool random_below(float fraction, int32_t stream)
{
    RandState* r = stream_at(stream);
    return r && fraction > unit_float(r->generator.next());
}

bool random_one_in(uint64_t n, int32_t stream)
{
    RandState* r = stream_at(stream);
    if (!r || n == 0) return false;
    // Adding 1 in 64 bits keeps the draw 0xFFFFFFFF from wrapping to 0, a multiple of every n.
    return (static_cast<uint64_t>(r->generator.next()) + 1) % n == 0;
}

uint32_t random_pick_weighted(const float* weights, uint32_t count, int32_t stream)
{
    RandState* r = stream_at(stream);
    if (!r) return 0;
    // Drawn before the table is checked, so an empty table advances the stream as well.
    const float u = unit_float(r->generator.next());
    if (!weights || count == 0) return 0;
    float sum = 0.0f;
    // Weights are fractions of 1: with 0.2, 0.3, 0.5 and u = 0.4, the sums 0.2 and 0.5 pick index
    // 1.
    for (uint32_t i = 0; i < count; ++i) {
        sum += weights[i];
        if (sum > u) return i;
    }
    return count - 1;
}

uint32_t random_pick_weighted_int(const uint64_t* weights, uint32_t count, int32_t stream)
{
    RandState* r = stream_at(stream);
    if (!r) return 0;
    const uint64_t u = r->generator.next();
    if (!weights || count <= 1) return 0;
    uint64_t sum = 0;
    for (uint32_t i = 0; i < count; ++i) {
        sum += weights[i];
        if (sum > u) return i;
    }
    // The last entry also takes whatever the weights leave short of 2^32.
    return count - 1;
}
