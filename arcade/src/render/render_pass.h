// The render pass driver: the fourteen passes of a frame, each with its enable byte.
#pragma once

#include <cstdint>

// Sets the enable byte of render pass n (0 to 13).
void set_render_pass_enable(int32_t pass, uint8_t on);
