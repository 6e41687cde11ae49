// Placeholders of the 2D layout, sprite and text layer until it exists.
#include "arcade/src/aet/debug_text.h"

// PENDING(aet): no debug text screen yet.
void dbg_text_locate(int32_t, int32_t) {}
// PENDING(aet): no debug text screen yet.
void dbg_text_set_color(int32_t) {}
// PENDING(aet): no debug text screen yet; the text is dropped.
void dbg_text_printf(const char*, ...) {}
