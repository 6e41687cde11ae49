// The post-process and screen filters of the scene renderer.
#pragma once

#include <cstdint>

struct TEXTURE;

class PostProcess {
public:
    // The two halves of the set-up: the screen size with the supersample and dot-by-dot switches,
    // then (after the pass textures exist) the low levels.
    void init(int32_t width, int32_t height, int32_t supersample, int32_t dot_by_dot);
    void set_viewport(int32_t x, int32_t y, int32_t width, int32_t height);
    void init_low_levels();
    void release_targets();
    // The scene target: begin makes it the draw target with its viewport; end restores.
    void begin_scene();
    void end_scene();
    // The frame step of the post-process pass.
    void render();
    // The sun's visibility, measured inside the 3D pass.
    void measure_sun();
    // Full-screen fade strength; -1.0 turns the fade off.
    void set_fade_blend(float blend);
    // Fade type 0 to 5; values above 5 become 0.
    void set_fade_type(uint32_t type);
    // The colour drawn over the frame (authored fades); clearing sets (0, 0, 0, 0).
    void set_fade_color(float r, float g, float b, float a);
    void clear_fade_color();
    // Frames of the temporal screen filter (0 switches it off); resets the blend weight to -1.0.
    void set_temporal_count(int32_t count);
    // Lends a texture into the first free of four slots; -1 when none is free.
    int32_t lend_texture(TEXTURE* texture);
    // Takes a lent texture back.
    void take_back_texture(TEXTURE* texture);
    // The lens flare of three object ids (nothing when the first is 0 or -1).
    void flare(const int32_t* ids, float strength, int32_t parameter);
    // The height in pixels the scene is rendered at.
    int32_t get_render_height() const;
    // Multiplies the current GL matrix by the frame's perspective (depth 0..1), shifted by a
    // quarter pixel while the temporal filter runs.
    void mult_jittered_perspective(double fovy, double aspect, double near_z, double far_z);
};

// The post-process record; null until it has been created.
PostProcess* get_post_process();

// The exposure, gamma and saturation of the post-process pass.
void post_process_set_exposure(PostProcess* pp, float value);
void post_process_set_gamma(PostProcess* pp, float value);
void post_process_set_saturation(PostProcess* pp, float value);
