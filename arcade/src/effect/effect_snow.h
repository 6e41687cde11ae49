// The snow of stages 16 and 21: simulated flakes over the ring that burst into floor bits, and a
// static cloud of points around it animated in the vertex program.
#pragma once

#include <cstddef>
#include <cstdint>

struct SnowParam {
    int32_t stage;
    int32_t texture;
    int32_t mode;  // 1 or 2
    int32_t flake_count;
    int32_t static_count;
    float static_attenuation;
    float color[4];
    float flake_box[3];   // half width x, spawn height, half depth z
    float static_box[3];  // half width x, height, half depth z
    float wind[3];
    float spread[3];
};

// One point of the flake, trail and bit arrays; drawn directly with stride 64.
struct alignas(16) SnowPoint {
    float position[4];
    float size;  // 0 marks a free bit
    float alpha;
    int32_t countdown;  // frames until the next wind change
    uint8_t spare[4];
    float velocity[4];  // the second point of a flake pair: its offset from the first
    float acceleration[4];
};
static_assert(sizeof(SnowPoint) == 64);
static_assert(offsetof(SnowPoint, size) == 16);
static_assert(offsetof(SnowPoint, alpha) == 20);
static_assert(offsetof(SnowPoint, countdown) == 24);
static_assert(offsetof(SnowPoint, velocity) == 32);
static_assert(offsetof(SnowPoint, acceleration) == 48);

constexpr int32_t kSnowTrailCapacity = 3072;
constexpr int32_t kSnowBitCapacity = 3072;

struct SnowState {
    const SnowParam* row;  // null when none is active
    SnowPoint* flakes;
    SnowPoint* trail;
    int32_t trail_count;
    SnowPoint* bits;
    int32_t bit_count;
    int32_t bit_cursor;
    uint32_t static_buffer;
    float frame_rate;
    uint8_t enable;
    int32_t frame_counter;  // 0 to 360
    float sway;
    float gust;
    float time;  // 0 to 2000
    float min_point_size;
    float largest_flake_size;
    float max_point_size;
};

// The built-in rows, ended by stage -1.
extern const SnowParam snow_params[3];
SnowState* get_snow_state();
// The point sizes for a render height in pixels.
void snow_set_size_limits(SnowState* s, float render_height);
// Refills flakes, bits and the static cloud from scratch.
void snow_reset();
void snow_update();
// The index of a free floor bit, taken; -1 when the pool is full.
int32_t snow_alloc_bit();
// Drawn by the scene renderer once per frame between its alpha pre-pass and its alpha pass.
void snow_draw();
