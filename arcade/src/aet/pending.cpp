// Placeholders of the 2D layout, sprite and text layer until it exists.
#include "arcade/src/aet/debug_text.h"
#include "arcade/src/aet/aet_systems.h"

// PENDING(aet): no debug text screen yet.
void dbg_text_locate(int32_t, int32_t) {}
// PENDING(aet): no debug text screen yet.
void dbg_text_set_color(int32_t) {}
// PENDING(aet): no debug text screen yet; the text is dropped.
void dbg_text_printf(const char*, ...) {}

// PENDING(aet): not built yet; nothing is created.
void create_spr_name_records() {}
// PENDING(aet): not built yet; nothing to destroy.
void destroy_spr_name_records() {}

// PENDING(aet): not built yet; nothing is created.
void create_sprite_sets() {}
// PENDING(aet): not built yet; nothing to destroy.
void destroy_sprite_sets() {}

// PENDING(aet): not built yet; nothing is created.
void create_sprite_db() {}
// PENDING(aet): not built yet; nothing to destroy.
void destroy_sprite_db() {}

// PENDING(aet): not built yet; nothing is created.
void create_font_map_manager() {}
// PENDING(aet): not built yet; nothing to destroy.
void destroy_font_map_manager() {}

// PENDING(aet): not built yet; nothing is created.
void create_print_font() {}
// PENDING(aet): not built yet; nothing to destroy.
void destroy_print_font() {}

#include "arcade/src/aet/print.h"
#include "arcade/src/aet/sprite.h"

// PENDING(aet): no text printer yet.
void print_set_font(int32_t) {}
// PENDING(aet): no text printer yet.
void print_set_color_rgba(uint8_t, uint8_t, uint8_t, uint8_t) {}
// PENDING(aet): no text printer yet.
void print_set_flags(uint32_t) {}
// PENDING(aet): no text printer yet.
void print_locate(float, float, int32_t) {}
// PENDING(aet): no text printer yet.
void print_move(float, float, int32_t) {}
// PENDING(aet): no text printer yet.
void print_set_scale(float, float) {}
// PENDING(aet): no print font yet; its glyph size reads 0 by 0.
void print_get_glyph_size(float* width, float* height)
{
    if (width) *width = 0.0f;
    if (height) *height = 0.0f;
}
// PENDING(aet): no text printer yet; nothing is printed.
int32_t print_string(const char*, int32_t) { return 0; }
// PENDING(aet): no text printer yet; nothing is printed.
int32_t print_vprintf(const char*, va_list) { return 0; }
// PENDING(aet): no sprite layer yet; the default layer reads 0.
int32_t spr_get_draw_layer() { return 0; }
// PENDING(aet): no sprite layer yet.
void spr_set_draw_layer(int32_t) {}

#include "arcade/src/aet/spr_args.h"

// PENDING(aet): no text printer yet.
void print_set_color(uint32_t) {}
// PENDING(aet): no text printer yet.
void print_set_priority(int32_t) {}
// PENDING(aet): no text printer yet; nothing is printed.
int32_t print_printf(const char*, ...) { return 0; }
// PENDING(aet): no sprite manager yet; nothing is stored.
SprArgs* spr_put(SprArgs&) { return nullptr; }
// PENDING(aet): no sprite manager yet; records are never stored, so there is nothing to link.
void SprArgs::link(SprArgs*) {}

// PENDING(aet): no sprite manager yet; nothing is loaded.
void spr_load_set(uint32_t) {}
// PENDING(aet): no sprite manager yet; nothing to release.
void spr_unload_set(uint32_t) {}
// PENDING(aet): no sprite manager yet; a set never waits for its file.
bool spr_is_set_loading(uint32_t) { return false; }

#include "arcade/src/aet/font_image.h"

// PENDING(aet): no text printer yet.
void print_init() {}
// PENDING(aet): no sprite manager yet; there are no lists to empty.
void spr_clear_all() {}
// PENDING(aet): no font images yet; there are no caches to empty.
void font_image_reset() {}

// PENDING(aet): no sprite manager yet; no set entries are made.
void spr_init_sets() {}
// PENDING(aet): no sprite database yet; nothing is loaded.
void spr_db_load() {}
// PENDING(aet): no sprite database yet.
void spr_db_clear() {}
// PENDING(aet): no effect, as in the finished sprite layer.
void removed_module_request_a() {}
// PENDING(aet): no effect, as in the finished sprite layer.
void removed_module_request_b() {}
// PENDING(aet): never loading, as in the finished sprite layer.
bool removed_module_is_loading() { return false; }
// PENDING(aet): no effect, as in the finished sprite layer.
void removed_module_finish() {}
// PENDING(aet): no effect, as in the finished sprite layer.
void removed_module_release() {}
// PENDING(aet): no font images yet; nothing is requested.
void font_image_load() {}
// PENDING(aet): no font images yet; nothing is loading.
bool font_image_is_loading() { return false; }

#include "arcade/src/aet/font_map.h"

// PENDING(aet): no font-map manager yet; nothing is requested.
void font_map_load() {}
// PENDING(aet): no font-map manager yet; nothing is loading.
bool font_map_is_loading() { return false; }
// PENDING(aet): no font-map manager yet.
void font_map_unload() {}

#include "arcade/src/aet/print_gc.h"

// PENDING(aet): no font maps yet; the font keeps its cleared fields.
app::PrintGCFont::PrintGCFont() {}
// PENDING(aet): no font maps yet.
void app::PrintGCFont::setFont(int32_t) {}
// PENDING(aet): no font maps yet.
void app::PrintGCFont::setSpacingType(int32_t) {}
// PENDING(aet): no font maps yet.
void app::PrintGCFont::setSize(float) {}
// PENDING(aet): no text print context yet; it keeps its defaults.
app::PrintGC::PrintGC() {}
// PENDING(aet): no text print context yet.
void app::PrintGC::setPrintArea(float, float, float, float, int32_t) {}
// PENDING(aet): no fonts yet; every text measures 0 by 0.
void app::PrintGC::measureString(const char*, int32_t, float, float* width, float* height)
{
    if (width) *width = 0.0f;
    if (height) *height = 0.0f;
}
// PENDING(aet): no text print context yet; nothing is printed.
int32_t app::PrintGC::printf_flags(uint32_t, const char*, ...) { return 0; }

// PENDING(aet): nothing constructed at load yet; to build: the File request of the font images.
void static_objects_font_image() {}
// PENDING(aet): nothing constructed at load yet; to build: the state words of the text print.
void static_objects_text_print() {}
// PENDING(aet): nothing constructed at load yet; to build: the table of 32768 sprite-argument entries.
void static_objects_sprite() {}

#include "arcade/src/aet/debug_sprite.h"

// PENDING(aet): no sprite layer yet; the rectangle is dropped.
void spr_put_rect(float, float, float, float, int32_t, int32_t, uint32_t, int32_t) {}
// PENDING(aet): no sprite layer yet; the rectangle is dropped.
void spr_put_rect_fill(float, float, float, float, int32_t, int32_t, uint32_t, int32_t) {}

#include "arcade/src/aet/sprite.h"

// PENDING(aet): no sprite database yet; every sprite measures 0 by 0.
void spr_get_size(int32_t, float* width, float* height)
{
    if (width) *width = 0.0f;
    if (height) *height = 0.0f;
}
