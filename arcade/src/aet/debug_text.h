// The debug text screen: a grid of 177 x 80 characters written during a frame, drawn by the
// debug print pass and then cleared.
#pragma once

#include <cstdarg>
#include <cstdint>

constexpr int32_t kDbgTextColumns = 177;
constexpr int32_t kDbgTextRows = 80;

struct DbgTextScreen {
    uint8_t chars[kDbgTextColumns * kDbgTextRows];  // column by column: c x 80 + r
    uint32_t colors[kDbgTextColumns * kDbgTextRows];
    int32_t cursor_column, cursor_row;
    int32_t line_column, line_row;
    uint32_t color;
    // Every character 0 and every colour white since the last clear: a clear of an untouched
    // grid (most frames write nothing) has nothing to fill.
    bool clean;
    // Rows written since the last clear: every other row is all 0 and white, and neither the
    // draw nor the clear visits it.
    bool row_used[kDbgTextRows];
    // The first and last column written in a row since the last clear (177 and -1 while none):
    // the cells of the row outside them are 0 and white.
    int16_t row_first[kDbgTextRows];
    int16_t row_last[kDbgTextRows];
};

const DbgTextScreen& dbg_text_screen();

// Column and row; negative values count from the right or the bottom. The colour turns white.
void dbg_text_locate(int32_t column, int32_t row);
// 32-bit colour; -1 is white.
void dbg_text_set_color(int32_t color);
int32_t dbg_text_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
int32_t dbg_text_vprintf(const char* format, va_list args);
// Draws the grid into sprite layer 4 while the debug pause mode is on, then clears it.
void dbg_text_draw();
void dbg_text_clear();
