// The snow height map of the ring floor, in which the fighters' tracked bones leave marks.
#pragma once

#include <cstdint>

#include "arcade/src/effect/effect_bones.h"

struct TEXTURE;

struct SnowRingParam {
    int32_t stage;
    float snow_height;
    float depth;
    float ring_size;  // the map covers -ring_size / 2 to ring_size / 2 in x and z
    float point_size;
    int32_t base_texture;       // the untouched snow map
    int32_t footprint_texture;  // the sprite
    int32_t normal_texture;     // receives the normals, then the filtered light map
    int32_t light_texture;      // second input of the light map
    int32_t floor_object;
    int32_t filter_mode;
};
extern const SnowRingParam snow_ring_param;

constexpr int32_t kSnowRingTrackCount = 16;
constexpr int32_t kSnowRingFootprints = 64;
constexpr int32_t kSnowRingExternalFootprints = 256;
extern const int32_t snow_ring_bones[kSnowRingTrackCount];

struct SnowRingTrack {
    int32_t bone;  // -1 idle
    float previous[3];
};

// The points drawn into the snow map this frame. The list points at its own 64-entry arrays, or
// at a caller's 256-entry set after snow_ring_reset_external.
struct SnowRingFootprints {
    int32_t count;
    int32_t capacity;
    float (*positions)[3];
    uint32_t* colors;
    float point_size;
    TEXTURE* texture;
    float* sizes;
};

struct SnowRingExternal {
    float positions[kSnowRingExternalFootprints][3];
    uint32_t colors[kSnowRingExternalFootprints];
    float sizes[kSnowRingExternalFootprints];
};

struct SnowRing {
    uint8_t active;
    uint8_t footprints_on;
    uint8_t filtered_copy;
    int32_t filter_mode;
    float snow_height;
    float depth;
    float scale;
    float point_size;
    int32_t base_texture;
    int32_t footprint_texture;
    int32_t normal_texture;
    int32_t light_texture;
    int32_t floor_object;
    SnowRingFootprints list;
    float own_positions[kSnowRingFootprints][3];
    uint32_t own_colors[kSnowRingFootprints];
    float own_sizes[kSnowRingFootprints];
    int32_t track_count;
    SnowRingTrack* tracks[2];
};

// The running snow ring; null when none.
SnowRing* get_snow_ring();
void snow_ring_setup(SnowRing* ring);
void snow_ring_release(SnowRing* ring);
// Restores the map from the base texture.
void snow_ring_reset_map(SnowRing* ring);
// The same as a hook entry of event 4 (object: the SnowRing).
void snow_ring_reset_map_hook(void* ring, void* record);
// The list back on its own arrays, emptied; false when the footprint texture is missing.
bool snow_ring_reset_footprints(SnowRing* ring);
// The tracks of one fighter slot: marks where a bone dips into the snow and has moved.
void snow_ring_track_fighter(SnowRing* ring, int32_t slot, EffectBoneSource get_matrix);
// The per-frame step: both fighters, then the list queued for the snow map.
void snow_ring_footprints(SnowRing* ring);
// Display-list 22 callback: the list's points drawn into the snow map (red channel lowered).
void snow_ring_draw_footprints(void* list);
// Render-pass callback: the snow map, its normal and light maps and the filtered copy, the map
// published as the floor's extra texture; nothing unless active with footprints on.
void snow_ring_pass(void* ring);
// Points the list at a 256-entry set (emptied).
void snow_ring_reset_external(SnowRing* ring, SnowRingExternal* set);
// Appends (scale x, 0, scale z) when |y - snow height| < tolerance and the list has room.
void snow_ring_add_footprint(SnowRing* ring, const float* position, float tolerance);
void snow_ring_add_footprint(const float* position, float tolerance);
