// The global text printer: prints at a cursor with the current font, colour, scale and flags.
#pragma once

#include <cstdarg>
#include <cstdint>

// Both print states to their defaults, the main state current, the debug text screen cleared;
// once at game initialisation.
void print_init();
// Selects a print font (scale back to 1 by 1, colour white).
void print_set_font(int32_t font);
// Sets the text colour from red, green, blue and alpha bytes.
void print_set_color_rgba(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha);
// Sets the text printer's flag word.
void print_set_flags(uint32_t flags);
// Places the cursor at (x, y) of a screen mode; x -10000 centres.
void print_locate(float x, float y, int32_t screen_mode);
// Moves the cursor by (dx, dy) in a screen mode.
void print_move(float dx, float dy, int32_t screen_mode);
void print_set_scale(float x, float y);
// The glyph size of the current font.
void print_get_glyph_size(float* width, float* height);
// Prints length bytes of UTF-8 text at the cursor; the number of characters printed, or -1.
int32_t print_string(const char* text, int32_t length);
// Formats and prints at the cursor with the current font, colour and flags; the printer's result.
int32_t print_vprintf(const char* format, va_list args);
// Sets the text colour (0xAARRGGBB).
void print_set_color(uint32_t color);
// Sets the draw priority of printed text.
void print_set_priority(int32_t priority);
// Formats and prints at the cursor with the current font, colour and flags; the printer's result.
int32_t print_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
