// The render pass driver: the fourteen passes of a frame, each with its enable byte.
#pragma once

#include <cstdint>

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

class Task;
// Opens the environment-map task "ENVMAP" under the parent: false; true (after asking it to end)
// when that task has not been closed.
bool open_envmap_task(Task* parent);
void close_envmap_task();
