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

// A render target over a texture level.
class RenderTexture {
public:
    // Negative when rendering into it cannot begin.
    int32_t begin_render(int32_t level);
    void end_render();
    // Points the target at a level of a texture.
    void bind_texture_level(uint32_t texture_name, int32_t level);
    int32_t get_width() const { return width; }
    int32_t get_height() const { return height; }
    uint32_t get_texture_name() const { return texture_name; }

    uint32_t texture_name = 0;
    int32_t width = 0;
    int32_t height = 0;
};

// The render texture of pass texture n; null when there is none.
RenderTexture* rndpass_get_texture(int32_t n);
// A callback the pre-process pass runs once per frame (kind 0: the ripple and snow-map passes).
void rendpass_register_callback(int32_t kind, void (*func)(void*), void* data);
void rendpass_remove_callback(int32_t kind);
// The texture the water and floor shaders read as ripple or snow map.
void rendpass_set_ripple_texture(RenderTexture* texture);
// One ripple filter step: destination from the current and the previous field.
void imgf_ripple_filter_sub(RenderTexture* destination, RenderTexture* current, RenderTexture* previous, float a,
                            float b, float c, float d);
// Copies a render texture in a full-target pass.
void imgf_no_filter_sub(RenderTexture* destination, int32_t destination_level, RenderTexture* source,
                        int32_t source_level, const float* color);
