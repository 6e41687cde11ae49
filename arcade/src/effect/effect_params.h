// Default parameter sets of the fog colour animation, the fog ring and the rain effects.
#pragma once

#include <cstdint>

// A stage row of the fog colour animation: the stage it serves, its enable byte, and the base,
// amplitude and per-frame angle speeds (degrees) of the colour cycle.
struct FogAnimStageRow {
    int32_t stage;
    uint8_t enable;
    float base[4];
    float amplitude[4];
    float speed[3];
};

constexpr int32_t kFogAnimStageRowCount = 2;
// Stage 14 (the hue cycle of fog and lights), then stage 13 (the flicker of the lights).
extern const FogAnimStageRow fog_anim_stage_rows[kFogAnimStageRowCount];

// The stage row of the fog ring: stage, enable byte, point count, the area the points live in,
// their drift (x, reserved, z), the point texture, colour, point size, alpha scale and the grey
// level the fog map is cleared to.
struct FogRingStageRow {
    int32_t stage;
    uint8_t enable;
    int32_t count;
    float area_size;
    float drift_x;
    float drift_reserved;
    float drift_z;
    int32_t texture_id;
    float color[4];
    float point_size;
    float alpha_scale;
    float clear_level;
};

extern const FogRingStageRow fog_ring_stage_row;

// The rain's parameters: drops spawned per second; head and tail colours (r, g, b, alpha) each
// followed by its brightness; streak length and speed (base, spread); the spawn offset (x,
// height, z) and radius; the fall direction and its spread.
struct RainParams {
    int32_t drops_per_second;
    float head_color[4];
    float head_brightness;
    float tail_color[4];
    float tail_brightness;
    float length_base;
    float length_spread;
    float speed_base;
    float speed_spread;
    float spawn_x;
    float spawn_height;
    float spawn_z;
    float spawn_radius;
    float direction[3];
    float direction_spread;
};

// The defaults the rain effect copies into its record when it starts.
extern const RainParams rain_default_params;
