// The render pass driver: the fourteen passes of a frame with their switches and settings, the
// ten pass textures and the pre-process callbacks; the scene passes that draw the display lists.
#pragma once

#include <cstdint>
#include <vector>

#include "arcade/src/render/image_filter.h"
#include "arcade/src/render/render_texture.h"
#include "arcade/src/render/screen_mode.h"
#include "fw/prj/prj_tick_duration.h"

class Shadow;
class PostProcess;
class Task;

constexpr int32_t kRenderPassCount = 14;
constexpr int32_t kPassTextureCount = 10;
constexpr int32_t kPassTextureGroupCount = 9;

// A callback of the pre-process render pass (kind 0: the ripple, fog-map and snow-map passes).
using RendPassCallback = void (*)(void* data);
struct PreProcessFunc {
    int32_t kind;  // the key of its removal
    RendPassCallback func;
    void* data;
};

struct RenderPass {
    uint8_t pass_enable[kRenderPassCount];
    Shadow* shadow;
    uint8_t use_reflection_texture;
    uint8_t use_refraction_texture;
    int32_t reflection_blur_count;
    int32_t reflection_blur_param;
    PostProcess* post_process;
    uint8_t gpu_timing;
    int64_t pass_cpu_time[kRenderPassCount];
    int64_t pass_gpu_time[kRenderPassCount];
    prj::TickDuration pass_timer;
    uint8_t shadow_enable;
    uint8_t sort_opaque;
    uint8_t sort_alpha;
    uint8_t draw_opaque;
    uint8_t draw_alpha;
    uint8_t draw_punch;
    uint8_t depth_prepass_opaque;
    uint8_t depth_prepass_alpha;
    uint8_t debug_show_textures;
    int32_t reflection_mode;
    uint8_t clear_before_post;
    int32_t texture_index[kPassTextureGroupCount];
    RenderTexture textures[kPassTextureCount];
    uint8_t check_gl_state;
    int32_t show_vector_mask;
    float show_vector_params[2];
    std::vector<PreProcessFunc> pre_process_funcs;
    TEXTURE* extra_texture;
    int32_t current_pass;
};

// Start-up and teardown lists: the zeroed record with its ten textures and no callbacks.
void create_render_pass();
void destroy_render_pass();
// Null before create_render_pass.
RenderPass* get_render_pass();
// Fills the record and creates its textures: the post-process supersample switch and, in screen
// mode 9 only, the dot-by-dot switch.
void rndpass_create(int32_t post_scale, int32_t post_variant);
// Releases the pass textures' GL resources, the post-process targets and the shadow.
void rndpass_destroy();
// Runs render passes 0 to 13 in order.
void rendpass_render_all_pass();
// One pass; nothing for n outside 0..13.
void rndpass_render_pass(int32_t n);

// The texture a group (0 reflection, 1 refraction, 2 to 8 work textures) selects by its index;
// null for a group outside 0..8.
RenderTexture* rndpass_get_texture(int32_t group);
// The texture of a group at index 0..2; null outside.
RenderTexture* rndpass_get_texture_at(int32_t group, int32_t index);

// Appends a callback of the pre-process pass; removes the first one of a kind.
void rendpass_register_callback(int32_t kind, RendPassCallback func, void* data);
void rendpass_unregister_callback(int32_t kind);

// Switches and settings; a pass number outside 0..13 is ignored (and reads 0).
void set_render_pass_enable(int32_t pass, uint8_t on);
uint8_t get_render_pass_enable(int32_t pass);
void rndpass_shadow_off();
void rndpass_shadow_on();
uint8_t rndpass_get_shadow_enable();
void rndpass_set_sort_opaque(uint8_t on);
uint8_t rndpass_get_sort_opaque();
void rndpass_set_sort_alpha(uint8_t on);
uint8_t rndpass_get_sort_alpha();
// k 0 opaque, 1 translucent, 2 punch-through.
void rndpass_set_draw_enable(int32_t k, uint8_t on);
uint8_t rndpass_get_draw_enable(int32_t k);
void rndpass_set_depth_prepass_opaque(uint8_t on);
uint8_t rndpass_get_depth_prepass_opaque();
void rndpass_set_depth_prepass_alpha(uint8_t on);
uint8_t rndpass_get_depth_prepass_alpha();
void rndpass_set_use_reflection_texture(uint8_t on);
void rndpass_set_use_refraction_texture(uint8_t on);
void rndpass_set_reflection_blur(int32_t count, int32_t param);
void rndpass_get_reflection_blur(int32_t* count, int32_t* param);
// Index 0..2 within the reflection or refraction group; others are ignored.
void rndpass_set_reflection_texture_index(int32_t i);
int32_t rndpass_get_reflection_texture_index();
void rndpass_set_refraction_texture_index(int32_t i);
int32_t rndpass_get_refraction_texture_index();
// 1: the floor-reflection lists drawn in the 3D pass; 2: into the reflection texture.
void rndpass_set_reflection_mode(int32_t mode);
int32_t rndpass_get_reflection_mode();
void rndpass_set_clear_before_post(uint8_t on);
uint8_t rndpass_get_clear_before_post();
// The texture bound on unit 14 during the scene draw (the water and floor maps of effects).
void rndpass_set_extra_texture(TEXTURE* texture);
TEXTURE* rndpass_get_extra_texture();
void rndpass_set_debug_show_textures(uint8_t on);
uint8_t rndpass_get_debug_show_textures();
void rndpass_set_check_gl_state(uint8_t on);
// Clamped to 0..7.
void rndpass_set_show_vector_mask(int32_t mask);
void rndpass_get_show_vector_mask(int32_t* out);
// a is stored only when a >= 0, b only when b <= 0.
void rndpass_set_show_vector_params(float a, float b);
void rndpass_get_show_vector_params(float* a, float* b);
void rndpass_set_gpu_timing(uint8_t on);
uint8_t rndpass_get_gpu_timing();
// Low 32 bits of the pass's two time slots; null outputs are skipped.
void rndpass_get_pass_time(int32_t n, uint32_t* cpu, uint32_t* gpu);
int32_t rndpass_get_current_pass();
// A byte option of the render-pass settings that the water ring clears.
void rendpass_set_flag(uint8_t value);
// 1: the floor-reflection lists are drawn in the 3D pass; 2: into the reflection texture.
int32_t rndpass_get_reflection_mode();

// Prints a GL error with this file's source path and the line (the GL layer reports none).
void rndpass_check_gl(int32_t line);

// The scene passes.
void pass_shadow(RenderPass* rp);
// Forgets which light 0 of no length the shadow pass has reported: the next one is reported
// again (at each module start, and when a lighting file sets light 0 anew).
void shadow_light_reset();
void pass_reflect(RenderPass* rp);
void pass_refract(RenderPass* rp);
// The object drawing of the 3D pass; envmap leaves out the shadow and the pass textures.
void rndpass_draw_objects(bool envmap);

// The environment cube map task "ENVMAP".
void envmap_create();
void envmap_destroy();
// Opens the task under the parent: false; true (after asking it to end) when it has not been closed.
bool open_envmap_task(Task* parent);
void close_envmap_task();
void envmap_request_update();
// At the start of the clear pass: redraws the cube faces when asked and the stage changed.
void envmap_update();
// Reads an environment-map colour correction text of size bytes (no trailing zero needed): nine
// numbers.
void envmap_load_correction(const void* text, uint64_t size);
bool envmap_is_alive();
// The 76-byte correction record out and in; the stage number of the last drawing (-1 none).
void envmap_get_correction(ImgfColorToneParams* out);
void envmap_set_correction(const ImgfColorToneParams* in);
int32_t envmap_get_last_stage();
// The developer display of the six previews; the field reset of the opening.
uint8_t envmap_get_show_previews();
void envmap_set_show_previews(uint8_t on);
void envmap_reset();
// The correction defaults.
void envmap_reset_correction(ImgfColorToneParams* c);
// The drawing of one face (0 to 5) into a given cube texture.
void envmap_render_face(int32_t face, TEXTURE* cube);
// Copies the current target's full size into level 0 of a cube face (0 to 5) of the texture.
void envmap_copy_to_face(TEXTURE* cube, int32_t face);
// Reads the stage's correction file again: 0 from "media/ram/light_param/", 1 from
// "media/rom/light_param/", and prints what was read or that it could not be opened.
void envmap_reload_correction(int32_t which);
