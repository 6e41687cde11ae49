// The rain: short line streaks from a pool of 5000 drops, one module-wide record.
#pragma once

#include <cstddef>
#include <cstdint>

#include "arcade/src/effect/effect_params.h"

constexpr int32_t kRainCapacity = 5000;

struct RainDrop {
    int32_t alive;
    float position[3];
    float direction[3];  // unit length
    float length;
    float speed;  // units per second
};

// One end of a streak; the draw reads them with stride 28.
struct RainVertex {
    float position[3];
    float color[4];
};
static_assert(sizeof(RainVertex) == 28);
static_assert(offsetof(RainVertex, color) == 12);

struct RainState {
    uint8_t enable;
    float rate;  // the frame-rate control's rate of this frame
    RainParams params;
    int32_t capacity;
    int32_t live_count;
    RainDrop drops[kRainCapacity];
    RainVertex vertices[kRainCapacity * 2];  // head and tail of the live drops, in pool order
};

// The record; null before the module has built it.
RainState* rain_get_state();
// One frame of rain at the record's rate.
void rain_update(RainState* s);
// Spawns the drops of t milliseconds.
void rain_spawn(RainState* s, float t);
// Moves the live drops by t milliseconds; drops below -1 die.
void rain_move(RainState* s, float t);
void rain_build_vertices(RainState* s);
// Queues the draw of the streaks into display list 1.
void rain_entry_draw(RainState* s);
