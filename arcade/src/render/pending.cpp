// Placeholders of the scene renderer until it exists.
#include "arcade/src/render/screen_mode.h"
#include "arcade/src/render/render_systems.h"

// PENDING(render): not built yet; nothing is created.
void create_render_passes() {}
// PENDING(render): not built yet; nothing to destroy.
void destroy_render_passes() {}

// PENDING(render): not built yet; nothing is created.
void create_post_process() {}
// PENDING(render): not built yet; nothing to destroy.
void destroy_post_process() {}

// PENDING(render): not built yet; nothing is created.
void create_envmap_task() {}
// PENDING(render): not built yet; nothing to destroy.
void destroy_envmap_task() {}

// PENDING(render): no image-filter queue yet.
void imgfilter_clear_queue() {}
// PENDING(render): no image-filter requests are queued yet.
void imgf_run_requests() {}

#include "arcade/src/render/post_process.h"

// PENDING(render): no post-process record exists yet.
PostProcess* get_post_process() { return nullptr; }
// PENDING(render): no post-process record exists yet.
void PostProcess::set_fade_blend(float) {}
// PENDING(render): no post-process record exists yet.
void PostProcess::set_fade_type(uint32_t) {}
// PENDING(render): no post-process record exists yet.
void PostProcess::set_fade_color(float, float, float, float) {}
// PENDING(render): no post-process record exists yet.
void PostProcess::clear_fade_color() {}

#include "arcade/src/render/render_pass.h"
#include "arcade/src/render/texture.h"

// PENDING(render): no render passes yet.
void set_render_pass_enable(int32_t, uint8_t) {}

#include "arcade/src/render/light.h"
#include "arcade/src/render/object_draw.h"
#include "arcade/src/render/screenshot.h"

// PENDING(render): no render passes yet; nothing is created.
void rndpass_create(int32_t, int32_t) {}
// PENDING(render): no render passes yet; nothing is drawn.
void rendpass_render_all_pass() {}
// PENDING(render): no post-process record exists yet.
void PostProcess::set_temporal_count(int32_t) {}
// PENDING(render): no light set yet.
void light_set_reset() {}
// PENDING(render): no image-based lighting yet; no light table is loaded.
void ibl_init() {}

#include "arcade/src/render/screen_mode.h"
#include "arcade/src/render/texture.h"

// PENDING(render): nothing constructed at load yet; to build: the two RenderTexture objects and the filter records of the image filters.
void static_objects_image_filter() {}
// PENDING(render): nothing constructed at load yet; to build: the light set and the six File requests of the light tables.
void static_objects_lighting() {}

#include "arcade/src/render/object_draw.h"

// PENDING(render): no shadow renderer yet.
void shadow_set_self_shadow(bool) {}
// PENDING(render): no environment maps yet.
void request_env_map_rebuild() {}

#include "arcade/src/render/light.h"
#include "arcade/src/render/object_draw.h"
#include "arcade/src/render/render_pass.h"
#include "arcade/src/render/texture.h"

// PENDING(render): no light sets yet.
LightSet* get_light_set(int32_t) { return nullptr; }
// PENDING(render): no light sets yet.
Light* get_light(LightSet*, int32_t) { return nullptr; }
// PENDING(render): no light sets yet.
void light_set_diffuse(Light*, float, float, float, float) {}
// PENDING(render): no light sets yet.
void light_set_specular(Light*, float, float, float, float) {}
// PENDING(render): no render-pass settings yet.
void rendpass_set_flag(uint8_t) {}
// PENDING(render): no light sets yet.
void light_set_type(Light*, int32_t) {}
// PENDING(render): no light sets yet.
void light_set_position(Light*, float, float, float) {}
// PENDING(render): no light sets yet.
void light_set_attenuation(Light*, float, float, float) {}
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
// PENDING(render): no render settings yet.
void rendset_set_reflection_switch(uint8_t) {}
// PENDING(render): no render settings yet.
void rendset_set_refraction_switch(uint8_t) {}
// PENDING(render): no render settings yet.
void rendset_set_reflection_param(int32_t) {}
// PENDING(render): no render settings yet.
void rendset_set_reflection_params(int32_t, int32_t) {}
// PENDING(render): no render settings yet.
void rendset_set_refraction_param(int32_t) {}
// PENDING(render): no render settings yet.
void rendset_set_render_mode(int32_t) {}
// PENDING(render): no render settings yet.
void rendset_set_stage_switch(uint8_t) {}
// PENDING(render): no environment-map task yet; opening always succeeds.
bool open_envmap_task(Task*) { return false; }
// PENDING(render): no environment-map task yet.
void close_envmap_task() {}
// PENDING(render): no display lists yet.
void set_object_entry_cull(ObjectCullFunc) {}
// PENDING(render): no shadow object yet.
Shadow* get_shadow() { return nullptr; }
// PENDING(render): no shadow object yet.
void Shadow::set_dist_attn(Shadow*, float) {}
// PENDING(render): no shadow object yet.
void Shadow::set_second_param(float) {}
// PENDING(render): no shadow object yet.
void Shadow::set_switch(uint8_t) {}
// PENDING(render): no shadow object yet.
ObjectCullFunc Shadow::cull_func(int32_t) const { return nullptr; }

#include "arcade/src/render/object_draw.h"
#include "arcade/src/render/post_process.h"
#include "arcade/src/render/render_pass.h"

// PENDING(render): no render passes yet; the callback is never run.
void rendpass_register_callback(int32_t, RendPassCallback, void*) {}
// PENDING(render): no render passes yet.
void rendpass_remove_callback(int32_t) {}
// PENDING(render): no render passes yet; no pass texture.
RenderTexture* rndpass_get_texture(int32_t) { return nullptr; }
// PENDING(render): no render passes yet.
void rendpass_set_ripple_texture(TEXTURE*) {}
// PENDING(render): no image filters yet.
void imgf_no_filter_sub(RenderTexture*, int32_t, const TEXTURE*, int32_t, const float*) {}
// PENDING(render): no image filters yet.
void imgf_box_filter(int32_t, RenderTexture*, RenderTexture*, bool) {}
// PENDING(render): no image filters yet.
void imgf_user_filter_sub(RenderTexture*, RenderTexture*, int32_t, const float*) {}
// PENDING(render): no shader table yet; the selectors are not kept.
void shader_set_selectors(int32_t, int32_t) {}
// PENDING(render): no post-process yet; the display target's height.
int32_t PostProcess::get_render_height() const { return 720; }
// PENDING(render): no image filters yet.
void imgf_ripple_filter_sub(RenderTexture*, RenderTexture*, RenderTexture*, float, float, float, float) {}

#include "arcade/src/render/light.h"

// PENDING(render): no light set yet; every light sits at the origin.
void light_get_position(const Light*, float* out)
{
    if (out) out[0] = out[1] = out[2] = 0.0f;
}
// PENDING(render): no light set yet; the direction is dropped.
void light_set_spot_direction(Light*, float, float, float) {}

#include "arcade/src/render/object_draw.h"

#include "arcade/src/render/object_manager.h"

// PENDING(render): no render-pass record yet; the floor reflection is drawn in the 3D pass.
int32_t rndpass_get_reflection_mode() { return 1; }

#include "arcade/src/render/post_process.h"

// PENDING(render): no post-process record exists yet.
void PostProcess::mult_jittered_perspective(double, double, double, double) {}

#include "arcade/src/render/post_process.h"
#include "arcade/src/render/texture.h"

// PENDING(render): no post-process yet; the exposure is dropped.
void post_process_set_exposure(PostProcess*, float) {}
// PENDING(render): no post-process yet; the gamma is dropped.
void post_process_set_gamma(PostProcess*, float) {}
// PENDING(render): no post-process yet; the saturation is dropped.
void post_process_set_saturation(PostProcess*, float) {}
// PENDING(render): no light set yet; the colour reads black.
void light_get_ambient(const Light*, float* out) { out[0] = out[1] = out[2] = out[3] = 0.0f; }
// PENDING(render): no light set yet; the colour reads black.
void light_get_diffuse(const Light*, float* out) { out[0] = out[1] = out[2] = out[3] = 0.0f; }
// PENDING(render): no light set yet; the colour reads black.
void light_get_specular(const Light*, float* out) { out[0] = out[1] = out[2] = out[3] = 0.0f; }
// PENDING(render): no light set yet; the colour is dropped.
void light_set_ambient_rgba(Light*, const float*) {}
// PENDING(render): no light set yet; the colour is dropped.
void light_set_diffuse_rgba(Light*, const float*) {}
// PENDING(render): no light set yet; the colour is dropped.
void light_set_specular_rgba(Light*, const float*) {}
