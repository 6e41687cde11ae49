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

#include "arcade/src/aet/spr_args.h"

// PENDING(aet): no text printer yet.
void print_set_color(uint32_t) {}
// PENDING(aet): no text printer yet.
void print_set_priority(int32_t) {}
// PENDING(aet): no text printer yet; nothing is printed.
int32_t print_printf(const char*, ...) { return 0; }

#include "arcade/src/aet/font_image.h"

// PENDING(aet): no text printer yet.
void print_init() {}
// PENDING(aet): no font images yet; there are no caches to empty.
void font_image_reset() {}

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
