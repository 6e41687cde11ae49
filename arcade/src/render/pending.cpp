// Placeholders of the scene renderer until it exists.
#include "arcade/src/render/screen_mode.h"
#include "arcade/src/render/render_systems.h"

// PENDING(render): no screen mode is selected yet; width and height read 0.
const ScreenMode* get_screen_mode()
{
    static const ScreenMode none{};
    return &none;
}
// PENDING(render): no shader program table yet.
void shader_table_build() {}

// PENDING(render): not built yet; nothing is created.
void create_display_list_pool() {}
// PENDING(render): not built yet; nothing to destroy.
void destroy_display_list_pool() {}

// PENDING(render): not built yet; nothing is created.
void create_render_passes() {}
// PENDING(render): not built yet; nothing to destroy.
void destroy_render_passes() {}

// PENDING(render): not built yet; nothing is created.
void create_screenshot_writer() {}
// PENDING(render): not built yet; nothing to destroy.
void destroy_screenshot_writer() {}

// PENDING(render): not built yet; nothing is created.
void create_texture_manager() {}
// PENDING(render): not built yet; nothing to destroy.
void destroy_texture_manager() {}

// PENDING(render): not built yet; nothing is created.
void create_texture_db_loader() {}
// PENDING(render): not built yet; nothing to destroy.
void destroy_texture_db_loader() {}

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

#include "arcade/src/render/post_process.h"

// PENDING(render): no post-process record exists yet.
PostProcess* get_post_process() { return nullptr; }
// PENDING(render): no post-process record exists yet.
void PostProcess::set_fade_blend(float) {}
// PENDING(render): no post-process record exists yet.
void PostProcess::set_fade_type(uint32_t) {}

#include "arcade/src/render/render_pass.h"
#include "arcade/src/render/texture.h"

// PENDING(render): no render passes yet.
void set_render_pass_enable(int32_t, uint8_t) {}
// PENDING(render): no texture manager yet; no texture is created.
TEXTURE* create_texture_rect(uint32_t, uint32_t, int32_t, int32_t, int32_t, const void* const*) { return nullptr; }
// PENDING(render): no texture manager yet.
void release_texture(TEXTURE*) {}
