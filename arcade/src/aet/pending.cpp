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
