// Default parameter sets of the fog colour animation, the fog ring and the rain effects.
#include "arcade/src/effect/effect_params.h"

constexpr FogAnimStageRow fog_anim_stage_rows[kFogAnimStageRowCount] = {
    {14, 1, {0.2f, 0.0f, 0.0f, 1.0f}, {0.25f, 0.0f, 0.0f, 1.0f}, {1.5f, 0.0f, 0.0f}},
    {13, 1, {1.0f, 1.0f, 1.0f, 1.0f}, {0.09f, 0.0f, 0.0f, 1.0f}, {0.7f, 0.0f, 0.0f}},
};

constexpr FogRingStageRow fog_ring_stage_row = {
    22, 1, 2000, 16.0f, 0.4f, 0.0f, -0.12f, 15650, {1.0f, 1.0f, 1.0f, 1.0f}, 18.0f, 1.0f, 0.1f,
};

constexpr RainParams rain_default_params = {
    2000,
    {0.83f, 0.84f, 0.87f, 0.4f},
    0.5f,
    {0.59f, 0.54f, 0.6f, 0.0f},
    1.0f,
    0.7f,
    0.1f,
    20.0f,
    5.0f,
    0.0f,
    10.0f,
    0.0f,
    16.0f,
    {0.0f, -1.0f, 0.0f},
    0.07f,
};
