// The records of a 2D layout set file, read in place from the loaded file. Every offset field
// is 32 bits; in the stored file it counts from the file's first byte (0: none), and once the
// set is relocated it is self-relative (read with rel_target).
#pragma once

#include <cstddef>
#include <cstdint>

#include "arcade/src/motion/data_reloc.h"

// Key data: count 0 none (the curve is 0); count 1 one value; count n of 2 or more, n frames in
// ascending order followed by n pairs {value, tangent}.
struct AetFCurve {
    uint32_t count;
    int32_t keys;
};

struct AetMarker {
    float frame;
    int32_t name;
};

struct AetVideoSrc {
    int32_t name;  // not read by the player
    uint32_t sprite_id;  // database sprite id
};

struct AetVideo {
    uint8_t red, green, blue;
    uint8_t unused;
    uint16_t width, height;
    float source_rate;  // sources per frame of local time
    uint32_t source_count;
    int32_t sources;  // AetVideoSrc array
};

struct AetLayerVideo3D {
    AetFCurve anchor_z, position_z;
    AetFCurve orientation_x, orientation_y, orientation_z;  // degrees
    AetFCurve rotation_x, rotation_y;                       // degrees
    AetFCurve scale_z;
};

struct AetLayerVideo {
    uint8_t transfer_mode;
    uint8_t unused0;
    uint8_t track_matte;
    uint8_t unused1;
    AetFCurve anchor_x, anchor_y, position_x, position_y;
    AetFCurve rotation;  // degrees
    AetFCurve scale_x, scale_y, opacity;
    int32_t video_3d;  // AetLayerVideo3D; none for a 2D layer
};

struct AetLayerAudio {
    AetFCurve curves[4];
};

struct AetCamera {
    AetFCurve curves[13];  // 0, 1 and 2: x, y and z
};

// Layer flags and item types.
constexpr uint16_t AET_LAYER_VIDEO = 0x1;
constexpr uint16_t AET_LAYER_AUDIO = 0x2;
constexpr uint16_t AET_LAYER_FRAME_BLEND = 0x8;
constexpr uint16_t AET_LAYER_NO_ROTATION = 0x2000;
constexpr uint8_t AET_ITEM_VIDEO = 1;
constexpr uint8_t AET_ITEM_AUDIO = 2;
constexpr uint8_t AET_ITEM_COMP = 3;

struct AetLayer {
    int32_t name;
    // In the enclosing composition's time. The end may come before the start (a layer played
    // alone then plays backwards); a frame that is no number leaves the layer never in range, an
    // infinite one a range without that end (named when the set loads).
    float start_frame;
    float end_frame;  // exclusive
    // Local time = (time - start_frame) * time_scale + offset_frame. Either may be any value:
    // one that is not finite leaves the layer no local time (named when the set loads).
    float offset_frame;
    float time_scale;
    uint16_t flags;
    uint8_t unused;
    uint8_t item_type;
    int32_t item;    // AetVideo, AetAudio or AetComp by the item type
    int32_t parent;  // AetLayer
    uint32_t marker_count;
    int32_t markers;  // AetMarker array
    int32_t video;    // AetLayerVideo; none: no transform block
    int32_t audio;    // AetLayerAudio
};

struct AetComp {
    uint32_t layer_count;
    int32_t layers;  // AetLayer array
};

struct AetScene {
    int32_t name;
    // The end may come before the start (played backwards), and frames may be negative; frames
    // and a rate that are not finite are named when the set loads.
    float start_frame;
    float end_frame;  // exclusive
    // Frames per second: 0 is a still scene, and a negative rate plays away from the end, so
    // that a held object of it never ends.
    float fps;
    uint8_t unused[4];
    uint32_t width;
    uint32_t height;
    int32_t camera;  // AetCamera
    uint32_t comp_count;
    int32_t comps;  // AetComp array; the last is the root composition
    uint32_t video_count;
    int32_t videos;  // AetVideo array
    uint32_t audio_count;
    int32_t audios;  // not entered
};

static_assert(sizeof(AetFCurve) == 8 && offsetof(AetFCurve, keys) == 4);
static_assert(sizeof(AetMarker) == 8 && offsetof(AetMarker, name) == 4);
static_assert(sizeof(AetVideoSrc) == 8 && offsetof(AetVideoSrc, sprite_id) == 4);
static_assert(sizeof(AetVideo) == 20 && offsetof(AetVideo, width) == 4 && offsetof(AetVideo, source_rate) == 8 &&
              offsetof(AetVideo, source_count) == 12 && offsetof(AetVideo, sources) == 16);
static_assert(sizeof(AetLayerVideo3D) == 64 && offsetof(AetLayerVideo3D, scale_z) == 56);
static_assert(sizeof(AetLayerVideo) == 72 && offsetof(AetLayerVideo, track_matte) == 2 &&
              offsetof(AetLayerVideo, anchor_x) == 4 && offsetof(AetLayerVideo, opacity) == 60 &&
              offsetof(AetLayerVideo, video_3d) == 68);
static_assert(sizeof(AetLayerAudio) == 32);
static_assert(sizeof(AetCamera) == 104);
static_assert(sizeof(AetLayer) == 48 && offsetof(AetLayer, start_frame) == 4 && offsetof(AetLayer, time_scale) == 16 &&
              offsetof(AetLayer, flags) == 20 && offsetof(AetLayer, item_type) == 23 && offsetof(AetLayer, item) == 24 &&
              offsetof(AetLayer, parent) == 28 && offsetof(AetLayer, marker_count) == 32 &&
              offsetof(AetLayer, markers) == 36 && offsetof(AetLayer, video) == 40 && offsetof(AetLayer, audio) == 44);
static_assert(sizeof(AetComp) == 8);
static_assert(sizeof(AetScene) == 56 && offsetof(AetScene, width) == 20 && offsetof(AetScene, camera) == 28 &&
              offsetof(AetScene, comp_count) == 32 && offsetof(AetScene, comps) == 36 &&
              offsetof(AetScene, video_count) == 40 && offsetof(AetScene, audio_count) == 48 &&
              offsetof(AetScene, audios) == 52);

// The text of a name field; "" when it has none.
inline const char* aet_name(const int32_t& field)
{
    const char* name = rel_target<char>(field);
    return name ? name : "";
}

// The root composition of a scene: the last of its array; null without compositions.
inline const AetComp* aet_root_comp(const AetScene* scene)
{
    if (!scene || scene->comp_count == 0) return nullptr;
    return rel_target<AetComp>(scene->comps) + (scene->comp_count - 1);
}

// The value of a curve at a frame (Hermite between keys, held outside them).
float aet_curve_eval(const AetFCurve* curve, float frame);

// Checks a loaded set file against its size and relocates it in place: every offset inside
// the file, every record aligned, every layer's item a composition or video of its scene by
// type, every parent a layer of its scene, and no parent or nesting cycle. On success the number
// of scenes is returned through `scene_count`; scene, layer and marker frames and scene rates
// that are not finite are named in one line, and layers whose time offset or time scale is not
// finite in another. A refused file is left as it was loaded and `name` is printed with the
// reason.
bool aet_set_relocate(void* data, uint64_t size, const char* name, uint32_t* scene_count);
