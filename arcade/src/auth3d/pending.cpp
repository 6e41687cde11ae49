// Placeholders of the cut-scene animation and cameras until it exists.
#include <cstdint>

#include "arcade/src/auth3d/auth3d.h"

// PENDING(auth3d): no scene database value of that name yet; no category value.
int32_t a3d::get_category_value(int32_t) { return 0; }
// PENDING(auth3d): no scene flag of that name yet.
void a3d::handle_set_alpha_flag(int32_t, uint8_t) {}
