// The screenshot writer: named shots requested during the frame, read back and written after
// the render passes.
#pragma once

#include <cstdint>

// File format: 0 ppm, 1 bmp, 2 tga, 3 yuy2, 4 jpg.
void screenshot_set_format(int32_t format);
// Capture size: twice the draw area with double_size 1, else the screen size. True.
bool screenshot_init(int32_t double_size);
// Requests the shot prefix + "." + number (at least five digits); false when the prefix is
// empty or a shot is already pending.
bool screenshot_request_numbered(const char* prefix, int32_t number);
// Writes the pending shot, if any.
void screenshot_process();
