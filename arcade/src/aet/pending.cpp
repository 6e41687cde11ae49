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
void create_aet_manager() {}
// PENDING(aet): not built yet; nothing to destroy.
void destroy_aet_manager() {}

// PENDING(aet): not built yet; nothing is created.
void create_aet_name_records() {}
// PENDING(aet): not built yet; nothing to destroy.
void destroy_aet_name_records() {}

// PENDING(aet): not built yet; nothing is created.
void create_spr_name_records() {}
// PENDING(aet): not built yet; nothing to destroy.
void destroy_spr_name_records() {}

// PENDING(aet): not built yet; nothing is created.
void create_aet_db() {}
// PENDING(aet): not built yet; nothing to destroy.
void destroy_aet_db() {}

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

#include "arcade/src/aet/aet_object.h"

// PENDING(aet): no layout objects yet; there is nothing to delete.
void aet_free_object(uint32_t) {}
