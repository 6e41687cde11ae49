// The fighters' shadows: per caster a silhouette seen from the shadow light, blurred into a
// small mip-mapped map, and a screen-sized self-shadow mask; bound for the main 3D draw.
#pragma once

#include <cstdint>

#include "arcade/src/render/render_texture.h"
#include "fw/prj/vecmath/matrix4f.h"

class Shadow {
public:
    Shadow();
    virtual ~Shadow();

    // The defaults of every setting.
    void reset_params();
    // The seven render targets; 0, or -1 as soon as one cannot be made.
    int32_t create_targets();

    void clear_casters();
    void set_view_matrix(const prj::vecmath::Matrix4f& view);
    void set_light_dir(const float* dir);
    void update_light_cameras();
    void begin_make_silhouette_map(int32_t i);
    void end_make_silhouette_map(int32_t i);
    void begin_make_self_shadow();
    void end_make_self_shadow();
    void clear_maps();
    void end_pass();
    void set_draw_state();
    void draw_debug_maps();

    // A value within 1e-6 of 0 is refused with a message and 1.0 stored.
    static void set_dist_attn(Shadow* shadow, float value);
    void set_second_param(float value) { stage_param = value; }
    // The self-shadow switch.
    void set_switch(uint8_t on) { use_self_shadow = on; }
    // Caster 0 or 1; others are ignored.
    void set_chara_position(int32_t i, const float* point);
    void set_caster_offset(int32_t i, float value);

    // Developer operations: the polygon offset pair of the silhouette render; the light camera
    // of an eye and target loaded into GL_PROJECTION and GL_MODELVIEW; the largest caster
    // distance from the origin (at least 1) times 1.5.
    void get_polygon_offset(float* factor, float* units) const;
    void set_polygon_offset(float factor, float units);
    void load_light_camera(const float* eye_point, const float* target_point) const;
    float caster_radius() const;

    // The light camera of caster i: projection, view and the texture matrix built from them.
    void light_projection(prj::vecmath::Matrix4f* out) const;
    void light_view(int32_t i, prj::vecmath::Matrix4f* out) const;
    void make_texture_matrix(int32_t i, bool flip, prj::vecmath::Matrix4f* out) const;

    RenderTexture targets[7];
    RenderTexture* target_list[7];
    int32_t current_mask;
    float extent;
    float eye[2][3];
    float target[2][3];
    float chara_position[2][3];
    float caster_offset[2];
    float light_distance;
    float light_dir[3];
    float eye_average[3];
    float target_average[3];
    prj::vecmath::Matrix4f view_matrix;
    prj::vecmath::Matrix4f view_matrix_inverse;
    int32_t silhouette_blur_passes;
    int32_t silhouette_blur_kind;
    int32_t mip_debug_kind;
    float dist_attn;
    float stage_param;
    int32_t mask_blur_passes;
    int32_t mask_first_kind;
    float mask_first_scale;
    float mask_first_offset;
    int32_t mask_last_kind;
    float mask_last_offset;
    float near;
    float far;
    float polygon_offset_factor;
    float polygon_offset_units;
    int32_t filter_mode;
    float texel_scale;
    float default_level;
    uint8_t debug;
    int32_t caster_count;
    uint8_t caster[2];
    uint8_t use_self_shadow;
};

// Makes the shadow (an existing one is destroyed first, with its message).
void init_shadow();
// Null before init_shadow.
Shadow* get_shadow();
void destroy_shadow();
// Unbinds the maps of the main draw and turns draw switches 2 and 3 off.
void shadow_clear_draw_state();
// Culling of shadow occluders against the light view of caster 0 or 1: the sphere (centre x, y,
// z in the current modelview's space, radius); true when visible.
bool shadow_cull_caster0(const float* sphere);
bool shadow_cull_caster1(const float* sphere);
// Installs the culling of caster i (0 or 1) as the display lists' cull function.
void shadow_set_cull_func(int32_t i);
// The match flow's self-shadow switch.
void shadow_set_self_shadow(bool on);
