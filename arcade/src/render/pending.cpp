// Placeholders of the scene renderer until it exists.
#include "arcade/src/render/object_draw.h"

// PENDING(render): no shader table yet; the selectors are not kept.
void shader_set_selectors(int32_t, int32_t) {}
