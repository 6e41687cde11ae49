// The render pass driver: the fourteen passes of a frame, each with its enable byte.
#pragma once

#include <cstdint>

#include "arcade/src/render/render_texture.h"
#include "arcade/src/render/screen_mode.h"

// Sets the enable byte of render pass n (0 to 13).
void set_render_pass_enable(int32_t pass, uint8_t on);
// Fills the render-pass record and creates its textures: the post-process supersample switch and,
// in screen mode 9 only, the dot-by-dot switch.
void rndpass_create(int32_t post_scale, int32_t post_variant);
// Runs render passes 0 to 13 in order.
void rendpass_render_all_pass();

// Render settings that the stage task hands over while a stage is loaded.
void rendset_set_reflection_switch(uint8_t on);
void rendset_set_refraction_switch(uint8_t on);
void rendset_set_reflection_param(int32_t a);
void rendset_set_reflection_params(int32_t b, int32_t c);
void rendset_set_refraction_param(int32_t value);
void rendset_set_render_mode(int32_t value);
void rendset_set_stage_switch(uint8_t on);
// A byte option of the render-pass settings.
void rendpass_set_flag(uint8_t value);
// 1: the floor-reflection lists are drawn in the 3D pass; 2: into the reflection texture.
int32_t rndpass_get_reflection_mode();

class Task;
// Opens the environment-map task "ENVMAP" under the parent: false; true (after asking it to end)
// when that task has not been closed.
bool open_envmap_task(Task* parent);
void close_envmap_task();

// A callback of the pre-process render pass (kind 0: the ripple and snow-map passes).
using RendPassCallback = void (*)(void* data);
void rendpass_register_callback(int32_t kind, RendPassCallback func, void* data);
// Removes the callback entries of a kind.
void rendpass_remove_callback(int32_t kind);

// Pass texture n; null when there is none.
RenderTexture* rndpass_get_texture(int32_t n);
// The texture the scene's water and floor shaders read as ripple or snow map.
void rendpass_set_ripple_texture(TEXTURE* texture);
// Copies a texture into a render texture in a full-target pass, tinted by colour (4 floats).
void imgf_no_filter_sub(RenderTexture* dst, int32_t dst_level, const TEXTURE* src, int32_t src_level,
                        const float* color);
// One ripple filter step: destination from the current and the previous field.
void imgf_ripple_filter_sub(RenderTexture* destination, RenderTexture* current, RenderTexture* previous, float a,
                            float b, float c, float d);
// A box-filter pass of kernel variant 0 to 3 from src into dst.
void imgf_box_filter(int32_t variant, RenderTexture* dst, RenderTexture* src, bool swap_params);
// A user-kernel filter pass: taps texel offsets (x, y pairs).
void imgf_user_filter_sub(RenderTexture* dst, RenderTexture* src, int32_t taps, const float* offsets);

