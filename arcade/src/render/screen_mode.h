// Screen modes: the table of fixed resolutions, the records of the chosen mode (the screen and
// its draw area), conversions of 2D positions and scales between modes, and the clear colour.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>

#include "arcade/src/render/shader.h"

struct ScreenMode {
    int32_t mode;    // 0..15 (15: the current custom size)
    int32_t x;       // left of the area
    int32_t y;       // top of the area
    int32_t width;
    int32_t height;
    double aspect;   // width / height
    uint8_t wide;    // 1 for the wide-screen family
};
static_assert(offsetof(ScreenMode, mode) == 0);
static_assert(offsetof(ScreenMode, x) == 4);
static_assert(offsetof(ScreenMode, y) == 8);
static_assert(offsetof(ScreenMode, width) == 12);
static_assert(offsetof(ScreenMode, height) == 16);
static_assert(offsetof(ScreenMode, aspect) == 24);
static_assert(offsetof(ScreenMode, wide) == 32);

constexpr int32_t kScreenModeCount = 15;
constexpr int32_t kScreenModeCustom = 15;

// Fills a record for mode (mode 15 copies the current screen record's size); returns it.
ScreenMode* screen_mode_init(ScreenMode* record, int32_t mode);
// Selects the game's screen mode (0 to 14) once at start-up; other modes are ignored.
void screen_mode_set(int32_t mode);
// The screen record.
const ScreenMode* get_screen_mode();
// The screen record's mode number, which the sprite manager swaps while it flushes a layer.
int32_t* get_screen_mode_id();
// The draw-area record, followed by the clear colour (four floats).
const ScreenMode* get_screen_mode_cur();
// Scale factors (x, y) mapping sizes authored for from_mode onto to_mode.
void screen_mode_scale(float* out, int32_t to_mode, int32_t from_mode);
// Converts a 2D position authored in from_mode to to_mode; dst may be src.
void screen_mode_convert_pos(float* dst, int32_t to_mode, const float* src, int32_t from_mode);
// Sets the clear colour from a packed 0xAARRGGBB value.
void set_clear_color_argb(uint32_t argb);
uint32_t get_clear_color_argb();
// Clears to the stored red, green and blue with alpha 0.
void apply_clear_color();

// A bounded text buffer over a caller's byte region: start, limit, write position and a mark.
struct TextBuffer {
    char* start = nullptr;
    char* limit = nullptr;
    char* write = nullptr;
    char* mark = nullptr;

    void setup(char* base, size_t limit_offset, size_t mark_offset, size_t write_offset);
    // Write position and mark back to the start; the region zeroed.
    void clear();
    // Formats at the write position (at most up to the limit); the position never passes the limit.
    void print(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void vprint(const char* format, va_list args);
    // Ends the text with a zero byte (at limit - 1 when full); the start.
    char* terminate();
    // Drops the text before the line that follows start + n.
    void drop_lines(size_t n);
};

