// The game's six random streams, each an MT19937 generator.
#pragma once

#include <cstdint>

class MtRandom {
public:
    MtRandom();  // one-word seeding with 19650218
    explicit MtRandom(uint32_t seed);
    MtRandom(const uint32_t* key, uint32_t length);
    virtual ~MtRandom() = default;

    void seed(uint32_t value);
    void seed_by_array(const uint32_t* key, uint32_t length);
    uint32_t next();

private:
    uint32_t state_[624];
    uint32_t index_;
};

class RandState {
public:
    RandState() : seed(0), seeded(0) {}
    virtual ~RandState() = default;

    MtRandom generator;
    uint32_t seed;   // 0 when seeded by the key array
    uint8_t seeded;  // 1 when seeded by one word
};

constexpr int32_t kRandomStreamCount = 6;

void random_streams_create();
void random_streams_destroy();
void random_seed(uint32_t value, int32_t stream);
void random_reset_stream(int32_t stream);
uint32_t random_get_seed(int32_t stream);
// A stream's generator as it stands (null outside 0 to 5 or before the streams exist).
const RandState* random_get_state(int32_t stream);
uint32_t random_u32(int32_t stream);
uint32_t random_range(uint32_t low, uint32_t high, int32_t stream);
float random_float(int32_t stream);
double random_double(int32_t stream);
bool random_chance(uint64_t threshold, int32_t stream);
bool random_below(float fraction, int32_t stream);
bool random_one_in(uint64_t n, int32_t stream);
uint32_t random_pick_weighted(const float* weights, uint32_t count, int32_t stream);
uint32_t random_pick_weighted_int(const uint64_t* weights, uint32_t count, int32_t stream);
