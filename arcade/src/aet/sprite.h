// The sprite layer's default draw layer.
#pragma once

#include <cstdint>

int32_t spr_get_draw_layer();
void spr_set_draw_layer(int32_t layer);
