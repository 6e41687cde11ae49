// The render pass driver: the fourteen passes of a frame, each with its enable byte.
#pragma once

#include <cstdint>

// Sets the enable byte of render pass n (0 to 13).
void set_render_pass_enable(int32_t pass, uint8_t on);
// Fills the render-pass record and creates its textures: the post-process supersample switch and,
// in screen mode 9 only, the dot-by-dot switch.
void rndpass_create(int32_t post_scale, int32_t post_variant);
// Runs render passes 0 to 13 in order.
void rendpass_render_all_pass();
