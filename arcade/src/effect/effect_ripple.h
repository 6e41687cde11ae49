// The water surface of the water stages: a wave simulation over three small height textures in
// rotation, disturbed by point emits (fighters' bones, falling spray, rain drops) and handed to
// the stage's water shaders every frame. The state lives from module start to module stop; the
// water height it keeps is what cloth and spring bones float on.
#pragma once

#include <cstdint>

#include "arcade/src/render/render_pass.h"

// A batch of disturbances drawn into the height field with the "RIPEMIT" program. Positions are
// in ripple-field units (x and z from -1 to 1); the top byte of a colour word is the strength.
struct RippleEmitList {
    int32_t selector_a;
    int32_t selector_b;
    int32_t count;
    float* positions;   // count x 3 floats
    uint32_t* colors;   // count words
    float point_size;
};

struct RippleParam {
    int32_t stage;
    int32_t drops;
    float drop_min;
    float drop_max;
    float water_height;
    float scale;
    float filter_a;
    float filter_b;
    int32_t texture;
    uint8_t rain_mode;
    float point_size;
};

constexpr int32_t kRippleParamCount = 2;
extern const RippleParam ripple_params[kRippleParamCount];

struct RippleBoneTrack {
    int32_t bone;  // -1 idle
    float radius;
    float prev_position[3];
};

constexpr float kNoWater = -1001.0f;
constexpr int32_t kRippleBoneCount = 14;
constexpr int32_t kRippleListSmall = 128;
constexpr int32_t kRippleSeedCount = 2048;
constexpr int32_t kRippleListLarge = 256;

struct RippleState {
    uint8_t updated;
    int32_t drops;
    float drop_min;
    float drop_max;
    float water_height;
    float scale;
    int32_t texture;
    uint8_t rain_mode;
    int32_t warm_up;
    float point_size;
    RippleEmitList list_a;  // bone emits (normal mode) or trails and the seed (rain mode)
    RippleEmitList list_b;  // rain mode: the wakes of the trails
    RippleEmitList list_c;  // drops
    RippleEmitList list_d;  // emits of other effects
    int32_t bone_count;
    RippleBoneTrack* tracks[2];
    RenderTexture copy_target;
    int32_t field_index;
    float filter[4];

    // The fixed arrays behind the lists.
    float a_positions[kRippleListSmall * 3];
    uint32_t a_colors[kRippleListSmall];
    float seed_positions[kRippleSeedCount * 3];
    uint32_t seed_colors[kRippleSeedCount];
    float b_positions[kRippleListSmall * 3];
    uint32_t b_colors[kRippleListSmall];
    float c_positions[kRippleListLarge * 3];
    uint32_t c_colors[kRippleListLarge];
    float d_positions[kRippleListLarge * 3];
    uint32_t d_colors[kRippleListLarge];
};

// Made at module start, freed at module stop.
void ripple_create();
void ripple_destroy();
// Null before start-up and after the stop.
RippleState* ripple_get_state();
// The water height of the running stage; -1001 without water.
float effect_ripple_get_water_level();
// World units to ripple-field units; 0 without water.
float ripple_get_scale();

void ripple_setup(RippleState* state, int32_t stage);
void ripple_clear_fields(RippleState* state);
void ripple_disp(RippleState* state);
void ripple_bone_emits(RippleState* state);
void ripple_trail(RippleState* state, const float* p, const float* prev, float radius, RippleEmitList* a,
                  RippleEmitList* b);
// Frees both fighters' bone tracks and forgets them.
void ripple_free_tracks(RippleState* state);
// Queues the list into display list 22 when it holds emits.
void ripple_queue_emits(RippleState* state, RippleEmitList* list);
// The display-list draw of one list.
void ripple_draw_emits(void* list);
// The render pass of the ripple: draws the queued emits, runs the filter, publishes the field.
void ripple_pass(void* state);
// The pass texture (2 to 7) the pass publishes for the current field index.
int32_t ripple_published_texture(const RippleState* state);
// The filter parameters of this frame's step (gentler during the warm-up).
void ripple_filter_params(const RippleState* state, float* out);

// Emits of other effects into the external list.
void ripple_add_emit(const float* position, float strength);
void ripple_add_emit_near(const float* position, float strength, float tolerance);
void ripple_reset_external();
