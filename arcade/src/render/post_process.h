// The post-process of the scene renderer: the high-dynamic-range scene target the 3D passes draw
// into, and the frame step that turns it into the host's frame (reduction chain, glow, adapted
// brightness, tone curve, sun glare and lens flare, fades and transitions, magnification).
#pragma once

#include <cstdint>

#include "arcade/src/render/render_texture.h"

struct TEXTURE;

// The shaders of the post-process steps (ids of the shader table).
constexpr int32_t kPostShaderTonemap = 18;
constexpr int32_t kPostShaderReduce = 19;
constexpr int32_t kPostShaderMagnify = 20;
constexpr int32_t kPostShaderGauss = 21;
constexpr int32_t kPostShaderSun = 22;
constexpr int32_t kPostShaderFade = 23;

// The sun's textures of one frame (GL names): first glare, second glare, ghost atlas.
struct SunTextures {
    uint32_t glare;
    uint32_t glare2;
    uint32_t ghosts;
};

class PostProcess {
public:
    PostProcess();
    ~PostProcess();
    PostProcess(const PostProcess&) = delete;
    PostProcess& operator=(const PostProcess&) = delete;

    // Set-up by the render-pass creation: sizes and the full-size targets, then the viewport,
    // then the small levels, the history, luminance and tone-curve textures and the sun queries.
    void init(int32_t width, int32_t height, int32_t supersample_on, int32_t dot_by_dot_on);
    void set_viewport(int32_t x, int32_t y, int32_t w, int32_t h);
    void init_low_levels();
    // Releases every texture, framebuffer and GL texture of the object (the queries are kept).
    void release_targets();
    // The used sizes of the chain from the viewport; keep also sets the render size of dot-by-dot.
    void compute_sizes(int32_t keep);

    // The 3D passes draw between these two into the scene target.
    void begin_scene();
    void end_scene();
    // Render pass 9: the frame step.
    void render();
    // Inside the 3D pass: the sun disc and its occlusion queries.
    void measure_sun();
    // Multiplies the current GL matrix by the frame's perspective (depth 0..1), shifted by a
    // quarter pixel that alternates between the temporal slots.
    void mult_jittered_perspective(double fovy, double aspect, double near_z, double far_z);
    // Writes the drawn scene size into each non-null pointer.
    void get_scene_size(float* w, float* h) const;
    // The height the scene is rendered at.
    int32_t get_render_height() const { return render_height; }

    // Parameters.
    void set_exposure(float value) { exposure = value; }
    void set_gamma(float value);
    void set_saturate_power(int32_t value);
    void set_flare(float a, float b, float c);
    void set_sigma(float r, float g, float b);
    void set_intensity(float r, float g, float b);
    void set_exposure_rate(float value) { exposure_rate = value; }
    void set_gamma_rate(float value);
    void set_saturate(float value);
    void set_fade_color(float r, float g, float b, float a);
    void clear_fade_color();
    void set_fade_rgb(float r, float g, float b);
    void set_fade_alpha(float a) { fade_color[3] = a; }
    // Transition strength: -1 off, above 1 take the snapshot, 0 to 1 draw it.
    void set_fade_blend(float blend) { fade_blend = blend; }
    // Transition program 0 to 5; values above 5 become 0.
    void set_fade_type(uint32_t type);
    // Highest temporal slot (0 switches the alternation off); restarts the blend.
    void set_temporal_count(int32_t count);
    void set_magnify_mode(int32_t mode) { magnify_mode = mode; }
    void set_tonemap_variant(int32_t value) { tonemap_variant = value; }
    void set_tone_param(int32_t value) { tone_param = value; }
    // The sun of this frame: nothing when t is null or its first name is 0 or 0xFFFFFFFF.
    void set_sun(const SunTextures* t, float intensity, int32_t count);
    // A texture the frame step copies the picture into: the first free of four slots, -1 when
    // none is free. remove_capture gives the slot of that texture back.
    int32_t add_capture(TEXTURE* texture);
    void remove_capture(TEXTURE* texture);

    // Steps of the frame (each also used on its own).
    void setup_2d();
    void draw_quad(float tw, float th, float extent, float p, int32_t flip);
    void draw_quad2(float tw, float th, float a);
    void draw_plain_quad(float a);
    void reduce_chain();
    void blur_glow();
    void set_gauss_weights(float x0, float dx, int32_t n);
    void update_luminance();
    void build_tone_curve();
    void tone_map();
    void update_temporal_weight();
    void draw_ghosts();
    // The glare part of the tone map: units 4 and 5 and their texture matrices, shader parameter
    // 14; true when the second glare was bound. unbind_glare undoes the matrices.
    bool bind_glare();
    void unbind_glare(bool second);
    void draw_sun_quad(float h);
    void draw_ghost_quad(int32_t i);
    void take_snapshot();
    void draw_transition();

    int32_t level_count = 0;
    int32_t glow_level = 0;
    int32_t supersample = 0;
    int32_t temporal_count = 0;
    int32_t dot_by_dot = 0;
    RenderTexture chain[9];
    RenderTexture output[3];
    TEXTURE* output_textures[3] = {};
    TEXTURE* output_depth = nullptr;
    RenderTexture glow_a[3];
    uint32_t glow_a_names[3] = {};
    RenderTexture glow_b[3];
    RenderTexture luminance_target;
    TEXTURE* history_texture = nullptr;
    RenderTexture glow_source;
    RenderTexture snapshot;
    int32_t texture_counter = 0;
    uint32_t chain_names[9] = {};
    uint32_t output_names[3] = {};
    uint32_t glow_b_names[3] = {};
    uint32_t luminance_name = 0;
    uint32_t history_name = 0;
    uint32_t glow_source_name = 0;
    uint32_t snapshot_name = 0;
    uint32_t tone_curve_name = 0;
    uint32_t sun_queries_inner[4] = {};
    uint32_t sun_queries_outer[4] = {};
    int32_t sun_samples_inner[4] = {};
    int32_t sun_samples_outer[4] = {};
    uint32_t sun_glare = 0;
    uint32_t sun_glare2 = 0;
    uint32_t ghost_texture = 0;
    int32_t ghost_count = 0;
    int32_t init_width = 0;
    int32_t init_height = 0;
    int32_t render_width = 0;
    int32_t render_height = 0;
    int32_t used_width[9] = {};
    int32_t used_height[9] = {};
    int32_t alloc_width[9] = {};
    int32_t alloc_height[9] = {};
    int32_t temporal_index = 0;
    int32_t shown_slot = 0;
    float blend_weight = 0.0f;
    float prev_view_point[3] = {};
    float prev_interest[3] = {};
    int32_t viewport_x = 0;
    int32_t viewport_y = 0;
    int32_t viewport_w = 0;
    int32_t viewport_h = 0;
    int32_t tone_dirty = 1;
    int32_t history_index = 0;
    int32_t query_index = 0;
    float sun_screen[3] = {};
    float glare_scale = 0.0f;
    float sun_intensity = 1.0f;
    float sun_visibility = 0.0f;
    TEXTURE* captures[4] = {};
    RenderTexture capture_targets[4];
    int32_t tonemap_variant = 0;
    float exposure = 2.0f;
    float exposure_rate = 1.0f;
    int32_t tone_param = 1;
    float gamma = 1.0f;
    float gamma_rate = 1.0f;
    int32_t saturate_power = 1;
    float saturate = 1.0f;
    int32_t magnify_mode = 1;
    float fade_color[4] = {};
    float fade_blend = -1.0f;
    int32_t fade_type = 0;
    float flare[3] = {1.0f, 1.0f, 1.0f};
    float sigma[3] = {2.0f, 2.0f, 2.0f};
    float intensity[3] = {1.0f, 1.0f, 1.0f};
};

// The one post-process object; null before post_process_create and after post_process_destroy.
PostProcess* get_post_process();
// Start-up and teardown lists.
void post_process_create();
void post_process_destroy();

// The quad draw of the post-process steps (spr_draw_multi_texture); tests put a recorder in its
// place, null puts the sprite draw back.
using PostQuadDraw = void (*)(const float corners[4][3], const float coordinates[][4][2], int32_t count);
void post_process_set_quad_draw(PostQuadDraw draw);
void post_process_draw_quad(const float corners[4][3], const float coordinates[][4][2], int32_t count);
