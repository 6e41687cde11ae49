// The debug text screen.
#pragma once

#include <cstdint>

// Column and row; negative values count from the right or the bottom.
void dbg_text_locate(int32_t column, int32_t row);
// 32-bit colour; -1 is white.
void dbg_text_set_color(int32_t color);
void dbg_text_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
