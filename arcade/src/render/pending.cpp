// Placeholders of the scene renderer until it exists.
#include "arcade/src/render/light.h"
#include "arcade/src/render/object_draw.h"
#include "arcade/src/render/post_process.h"
#include "arcade/src/render/render_systems.h"
#include "arcade/src/render/texture.h"

// PENDING(render): not built yet; nothing is created.
void create_post_process() {}
// PENDING(render): not built yet; nothing to destroy.
void destroy_post_process() {}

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

// PENDING(render): no post-process record exists yet.
void PostProcess::set_temporal_count(int32_t) {}
// PENDING(render): no image-based lighting yet; no light table is loaded.
void ibl_init() {}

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
void set_object_entry_cull(ObjectCullFunc) {}

// PENDING(render): no shader table yet; the selectors are not kept.
void shader_set_selectors(int32_t, int32_t) {}
// PENDING(render): no post-process yet; the display target's height.
int32_t PostProcess::get_render_height() const { return 720; }

// PENDING(render): no post-process record exists yet.
void PostProcess::mult_jittered_perspective(double, double, double, double) {}

// PENDING(render): no post-process yet; the exposure is dropped.
void post_process_set_exposure(PostProcess*, float) {}
// PENDING(render): no post-process yet; the gamma is dropped.
void post_process_set_gamma(PostProcess*, float) {}
// PENDING(render): no post-process yet; the saturation is dropped.
void post_process_set_saturation(PostProcess*, float) {}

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
