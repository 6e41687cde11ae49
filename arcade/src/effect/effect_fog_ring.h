// The ground fog ring: 2000 soft points drifting over the floor, pushed aside where a fighter's
// feet, hands or body move fast, drawn into the fog map.
#pragma once

#include <cstddef>
#include <cstdint>

#include "arcade/src/effect/effect_bones.h"

class FrameRateControl;

constexpr int32_t kFogRingPointCount = 2000;
constexpr int32_t kFogRingTrackCount = 5;
constexpr int32_t kFogRingMaxRings = 10;

struct FogRingPoint {
    float x, y, z;
    float drift_x, reserved, drift_z;
    float velocity_x, velocity_y, velocity_z;
    float size;
    float alpha;
};

// What the point draw reads, stride 32.
struct FogRingVertex {
    float position[3];
    float color[4];
    float size;
};
static_assert(sizeof(FogRingVertex) == 32);
static_assert(offsetof(FogRingVertex, color) == 12);
static_assert(offsetof(FogRingVertex, size) == 28);

struct FogRingTrack {
    int32_t bone;
    float previous[3];
};

// A push on the points: kind 0 along its direction, kind 1 away from its centre.
struct FogRing {
    int32_t kind;
    float position[3];
    float radius;
    float radius_sq;
    float direction[3];
    float strength;
};

struct FogRingState {
    uint8_t enable;
    float frame_rate;
    uint8_t reset;  // the next tracking step only records positions
    float area_size;
    float drift_x, drift_reserved, drift_z;
    int32_t texture_id;
    float color[4];
    float point_size;
    int32_t point_capacity;
    int32_t point_count;
    float alpha_scale;
    float clear_level;
    FogRingPoint* points;
    FogRingVertex* vertices;
    int32_t drawn_count;
    FogRingTrack tracks[2][kFogRingTrackCount];
    int32_t ring_count;
    FogRing rings[kFogRingMaxRings];
    uint8_t overlay;
    FrameRateControl* rate_control;
};

// The record of the running fog ring, from its pre_init to its dest; null otherwise.
FogRingState* get_fog_ring_state();
// Forgets both fighters' tracks: the next step only records where the bones are.
void fog_ring_clear(FogRingState* state);
// The tracking step of one fighter slot (a fighter without a matrix for a track's bone leaves
// that track alone). Rings are added to the record; dt in seconds.
void fog_ring_track(FogRingState* state, int32_t slot, EffectBoneSource get_matrix, float dt);
// Moves every point by dt seconds under the record's rings.
void fog_ring_move_points(FogRingState* state, float dt);
