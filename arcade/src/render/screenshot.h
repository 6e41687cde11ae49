// The screenshot writer: named shots requested during the frame, read back and written after
// the render passes as binary PPM or 24-bit BMP, under a ".tmp" name first and then renamed.
#pragma once

#include <cstdint>

// File format: 0 ppm, 1 bmp, 2 tga, 3 yuy2, 4 jpg (only ppm and bmp are written).
void screenshot_set_format(int32_t format);
int32_t screenshot_get_format();
// Capture size: twice the draw area with double_size 1, else the screen size. True.
bool screenshot_init(int32_t double_size);
// Requests the shot prefix + "." + number (at least five digits); false when the name is
// empty or a shot is already pending.
bool screenshot_request_numbered(const char* prefix, int32_t number);
bool screenshot_request(const char* name);
// Writes the pending shot, if any, from the frame read back through the GL layer.
void screenshot_process();
// Writes the pending shot from a frame of capture size (4 bytes a pixel: one unread byte, then
// red, green, blue; row 0 at the top; pitch bytes a row) and ends the request. No pixels, or a
// pitch too small for a row, drop the shot without a file.
void screenshot_write_frame(const uint8_t* pixels, int32_t pitch);
