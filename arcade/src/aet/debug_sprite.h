// Untextured debug sprites between two screen corners.
#pragma once

#include <cstdint>

// A rectangle outline (sprite kind 2) and a filled rectangle (kind 3).
void spr_put_rect(float x0, float y0, float x1, float y1, int32_t layer, int32_t priority, uint32_t color, int32_t flags);
void spr_put_rect_fill(float x0, float y0, float x1, float y1, int32_t layer, int32_t priority, uint32_t color,
                       int32_t flags);
