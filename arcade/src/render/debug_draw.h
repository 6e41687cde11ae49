// Debug drawings of the scene renderer.
#pragma once

#include <cstdint>

#include "fw/prj/vecmath/matrix4f.h"

// The three axes of m (their length is m's scale) in the given colours.
void dbg_draw_axis(const prj::vecmath::Matrix4f* m, uint32_t color_x, uint32_t color_y, uint32_t color_z);
// The same in red, green and blue.
void dbg_draw_axes(const prj::vecmath::Matrix4f* m);
