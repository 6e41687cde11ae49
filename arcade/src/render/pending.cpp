// Placeholders of the scene renderer until it exists.
#include "arcade/src/render/screen_mode.h"
#include "arcade/src/render/render_systems.h"

// PENDING(render): not built yet; nothing is created.
void create_display_list_pool() {}
// PENDING(render): not built yet; nothing to destroy.
void destroy_display_list_pool() {}

// PENDING(render): not built yet; nothing is created.
void create_post_process() {}
// PENDING(render): not built yet; nothing to destroy.
void destroy_post_process() {}

#include "arcade/src/render/post_process.h"

// PENDING(render): no post-process record exists yet.
PostProcess* get_post_process() { return nullptr; }
// PENDING(render): no post-process record exists yet.
void PostProcess::set_fade_blend(float) {}
// PENDING(render): no post-process record exists yet.
void PostProcess::set_fade_type(uint32_t) {}

#include "arcade/src/render/render_pass.h"
#include "arcade/src/render/texture.h"

#include "arcade/src/render/light.h"
#include "arcade/src/render/object_draw.h"
#include "arcade/src/render/screenshot.h"

// PENDING(render): no post-process record exists yet.
void PostProcess::set_temporal_count(int32_t) {}
// PENDING(render): no object manager yet.
void init_object_manager() {}
// PENDING(render): no object manager yet; there are no lists to empty.
void reset_object_lists() {}
// PENDING(render): no object drawing yet.
void init_object_draw() {}
// PENDING(render): no object drawing yet; no counters to roll.
void object_draw_frame_begin() {}
// PENDING(render): no image-based lighting yet; no light table is loaded.
void ibl_init() {}

#include "arcade/src/render/screen_mode.h"
#include "arcade/src/render/texture.h"

// PENDING(render): nothing constructed at load yet; to build: the colour of the debug primitives.
void static_objects_debug_primitive() {}

#include "arcade/src/render/object_draw.h"

namespace {
int g_object_culling_stand_in = 1;
}  // namespace

// PENDING(render): no object manager yet; the switch is only kept.
int object_set_culling(int on)
{
    const int previous = g_object_culling_stand_in;
    g_object_culling_stand_in = on;
    return previous;
}

#include "arcade/src/render/debug_draw.h"

// PENDING(render): no debug drawing yet; the axes are dropped.
void dbg_draw_axis(const prj::vecmath::Matrix4f*, uint32_t, uint32_t, uint32_t) {}

#include "arcade/src/render/light.h"
#include "arcade/src/render/object_draw.h"
#include "arcade/src/render/render_pass.h"
#include "arcade/src/render/texture.h"

// PENDING(render): no display lists yet; the object is dropped.
void entry_object_id_alpha(int32_t, float) {}
// PENDING(render): no display lists yet; the object is dropped.
void entry_object_id_ex(int32_t, ObjectDrawRoutine, void*) {}
// PENDING(render): nothing is being drawn yet.
const ObjectGeometry* get_current_geometry() { return nullptr; }
// PENDING(render): nothing is being drawn yet.
void set_geometry_state(const ObjectGeometry*) {}
// PENDING(render): nothing is being drawn yet.
void draw_mesh_elements(int32_t, int32_t, uint32_t, uint32_t, int32_t, uint32_t) {}
// PENDING(render): nothing is being drawn yet.
void end_geometry_state(const ObjectGeometry*) {}
// PENDING(render): no light files are read yet.
void LightTableProc::request_stage(int32_t) {}
// PENDING(render): no light files are read yet; nothing is loading.
int32_t LightTableProc::poll() { return 0; }
// PENDING(render): no post-process yet.
int32_t PostProcess::lend_texture(TEXTURE*) { return -1; }
// PENDING(render): no post-process yet.
void PostProcess::take_back_texture(TEXTURE*) {}
// PENDING(render): no post-process yet.
void PostProcess::flare(const int32_t*, float, int32_t) {}
// PENDING(render): no display lists yet.
void entry_object_id(int32_t) {}
// PENDING(render): no display lists yet.
void set_object_entry_flags(uint32_t) {}
// PENDING(render): no display lists yet.
void set_object_entry_mode(int32_t) {}
// PENDING(render): no display lists yet.
void set_object_entry_cull(ObjectCullFunc) {}

#include "arcade/src/render/object_draw.h"
#include "arcade/src/render/post_process.h"
#include "arcade/src/render/render_pass.h"

// PENDING(render): no display lists yet; the entry is dropped.
void entry_object_func(ObjectDrawFunc, void*, int32_t) {}
// PENDING(render): no display lists yet; every list is empty.
int32_t display_list_count(int32_t) { return 0; }
// PENDING(render): no display lists yet.
void display_list_draw(int32_t) {}
// PENDING(render): no shader table yet; the selectors are not kept.
void shader_set_selectors(int32_t, int32_t) {}
// PENDING(render): no post-process yet; the display target's height.
int32_t PostProcess::get_render_height() const { return 720; }
// PENDING(render): no display lists yet; the instances are dropped.
void entry_object_instances(int32_t, const prj::vecmath::Matrix4f*, int32_t, float) {}

#include "arcade/src/render/light.h"

#include "arcade/src/render/post_process.h"

// PENDING(render): no post-process record exists yet.
void PostProcess::mult_jittered_perspective(double, double, double, double) {}

// PENDING(render): no display lists yet; the skinned object is not entered.
void entry_object_id_matrix(int32_t, const prj::vecmath::Matrix4f*) {}
// PENDING(render): no display lists yet.
void set_object_texture_change(int32_t, const uint64_t*) {}
namespace {
// PENDING(render): the colour parameters are kept here until the object manager exists.
float g_object_colors[4][4] = {{1, 1, 1, 1}, {0, 0, 0, 0}, {1, 1, 1, 1}, {0, 0, 0, 0}};
void put_color(int n, const float* rgba)
{
    for (int i = 0; i < 4; ++i) g_object_colors[n][i] = rgba[i];
}
void take_color(int n, float* rgba)
{
    for (int i = 0; i < 4; ++i) rgba[i] = g_object_colors[n][i];
}
}  // namespace
// PENDING(render): stored until the object manager exists.
void set_object_color(const float* rgba) { put_color(0, rgba); }
// PENDING(render): stored until the object manager exists.
void set_object_color2(const float* rgba) { put_color(1, rgba); }
// PENDING(render): stored until the object manager exists.
void set_object_color3(const float* rgba) { put_color(2, rgba); }
// PENDING(render): stored until the object manager exists.
void set_object_color4(const float* rgba) { put_color(3, rgba); }
// PENDING(render): the stored parameter.
void get_object_color(float* rgba) { take_color(0, rgba); }
// PENDING(render): the stored parameter.
void get_object_color2(float* rgba) { take_color(1, rgba); }
// PENDING(render): the stored parameter.
void get_object_color3(float* rgba) { take_color(2, rgba); }
// PENDING(render): the stored parameter.
void get_object_color4(float* rgba) { take_color(3, rgba); }

#include "arcade/src/render/post_process.h"
#include "arcade/src/render/texture.h"

// PENDING(render): no post-process yet; the exposure is dropped.
void post_process_set_exposure(PostProcess*, float) {}
// PENDING(render): no post-process yet; the gamma is dropped.
void post_process_set_gamma(PostProcess*, float) {}
// PENDING(render): no post-process yet; the saturation is dropped.
void post_process_set_saturation(PostProcess*, float) {}

// PENDING(render): the display lists are not drawn yet.
void disp_object(int32_t, int32_t, int32_t) {}
// PENDING(render): the display lists are not sorted yet.
void disp_object_zsort(int32_t, int32_t) {}
// PENDING(render): no display lists yet; every list is empty.
int32_t object_list_count(int32_t) { return 0; }
// PENDING(render): no object shader yet.
void set_object_shader(const char*) {}
// PENDING(render): no draw switches yet.
void set_draw_switch(int32_t, uint8_t) {}
// PENDING(render): no object culling yet; the test is dropped.
void set_object_cull_func(ObjectSphereCullFunc) {}

// PENDING(render): no post-process yet; nothing is set up.
void PostProcess::init(int32_t, int32_t, int32_t, int32_t) {}
// PENDING(render): no post-process yet.
void PostProcess::set_viewport(int32_t, int32_t, int32_t, int32_t) {}
// PENDING(render): no post-process yet.
void PostProcess::init_low_levels() {}
// PENDING(render): no post-process yet; no targets.
void PostProcess::release_targets() {}
// PENDING(render): no post-process yet; the scene draws into the current target.
void PostProcess::begin_scene() {}
// PENDING(render): no post-process yet.
void PostProcess::end_scene() {}
// PENDING(render): no post-process yet; nothing is drawn.
void PostProcess::render() {}
// PENDING(render): no sun yet.
void PostProcess::measure_sun() {}
