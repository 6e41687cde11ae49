// Untextured debug sprites between two screen corners.
#pragma once

#include <cstdint>

struct SprArgs;

// A line between two corners (sprite kind 2) and a filled rectangle (kind 3), in a screen mode.
void spr_put_rect(float x0, float y0, float x1, float y1, int32_t resolution_mode, int32_t priority, uint32_t color,
                  int32_t layer_offset);
SprArgs* spr_put_rect_fill(float x0, float y0, float x1, float y1, int32_t resolution_mode, int32_t priority,
                           uint32_t color, int32_t layer_offset);
