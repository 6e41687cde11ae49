// The debug text screen.
#include "arcade/src/aet/debug_text.h"

#include <algorithm>
#include <iterator>

#include "arcade/src/aet/print.h"
#include "arcade/src/aet/sprite.h"
#include "arcade/src/render/screen_mode.h"
#include "fw/prj/prj_printf.h"
#include "port/debug_print.h"
#include "port/frame_timer.h"

namespace {

// Holds a character grid that the print calls write into and that dbg_text_draw sends to the
// sprite printer, one character at a time. dbg_text_locate sets the cursor and the column that
// line feeds return to, dbg_text_vprintf stores characters and colours and marks the columns it
// touched in each row, and the draw and the clear visit only those marked spans. The grid, cursor
// and current colour are shared state, so text continues where the previous call left off until a
// locate or a clear. Drawing ends with a clear, whether or not anything was shown.
DbgTextScreen g_screen;
bool g_filled = false;  // the whole grid filled once

// The display size of the current print font in whole pixels, never 0 (a font is chosen by
// print_init; before it the size reads 0).
void cell_size(int32_t* width, int32_t* height)
{
    float w = 0.0f, h = 0.0f;
    // Fractions are cut off, so 10.8 becomes 10; the floor of 1 keeps the divisions in
    // dbg_text_locate defined.
    print_get_cell_size(&w, &h);
    *width = std::max(int32_t(w), 1);
    *height = std::max(int32_t(h), 1);
}

}  // namespace

const DbgTextScreen& dbg_text_screen() { return g_screen; }

void dbg_text_clear()
{
    // Zeroed static storage is not the empty state: row_first must be 177 and row_last -1, so that
    // the min and max in mark_run take the first column written.
    if (!g_filled) {
        // The first clear fills the whole grid; from then on only written rows differ.
        std::fill(std::begin(g_screen.chars), std::end(g_screen.chars), uint8_t(0));
        std::fill(std::begin(g_screen.colors), std::end(g_screen.colors), 0xFFFFFFFFu);
        std::fill(std::begin(g_screen.row_used), std::end(g_screen.row_used), false);
        std::fill(std::begin(g_screen.row_first), std::end(g_screen.row_first), int16_t(kDbgTextColumns));
        std::fill(std::begin(g_screen.row_last), std::end(g_screen.row_last), int16_t(-1));
        g_screen.clean = true;
        g_filled = true;
    }
    if (!g_screen.clean) {
        for (int32_t r = 0; r < kDbgTextRows; ++r) {
            if (!g_screen.row_used[r]) continue;
            // The marked span is enough, because vprintf records the columns it stores to. The
            // span is reset after this loop, which still reads it.
            for (int32_t c = g_screen.row_first[r]; c <= g_screen.row_last[r]; ++c) {
                g_screen.chars[c * kDbgTextRows + r] = 0;
                g_screen.colors[c * kDbgTextRows + r] = 0xFFFFFFFFu;
            }
            g_screen.row_used[r] = false;
            g_screen.row_first[r] = int16_t(kDbgTextColumns);
            g_screen.row_last[r] = int16_t(-1);
        }
        g_screen.clean = true;
    }
    // Done even for a clean grid, since locate and set_color change these without touching the
    // clean flag.
    g_screen.color = 0xFFFFFFFFu;
    g_screen.cursor_column = g_screen.cursor_row = 0;
    g_screen.line_column = g_screen.line_row = 0;
}

void dbg_text_locate(int32_t column, int32_t row)
{
    // With a 1280-pixel screen and 10-pixel cells, column -1 becomes 128 - 1 = 127. The result is
    // not clamped; vprintf drops characters that fall outside the grid.
    if (column < 0 || row < 0) {
        const ScreenMode* screen = get_screen_mode();
        int32_t w, h;
        cell_size(&w, &h);
        if (column < 0) column += screen->width / w;
        if (row < 0) row += screen->height / h;
    }
    g_screen.cursor_column = g_screen.line_column = column;
    g_screen.cursor_row = g_screen.line_row = row;
    g_screen.color = 0xFFFFFFFFu;
}

void dbg_text_set_color(int32_t color) { g_screen.color = uint32_t(color); }

int32_t dbg_text_vprintf(const char* format, va_list args)
{
    char text[kDbgTextColumns];
    const int32_t length = prj::vsnprintf(text, sizeof text, format, args);
    if (length < 0) return length;
    // The length can exceed the buffer, so at most 176 characters are placed, while the caller
    // still gets the uncut length.
    const int32_t placed = std::min(length, kDbgTextColumns - 1);
    // Every character of a run between line feeds lands in the next column of one row, so the
    // row is marked once per run with the columns of the run that lie in the grid.
    int32_t run_start = g_screen.cursor_column;
    const auto mark_run = [&run_start]() {
        const int32_t r = g_screen.cursor_row;
        const int32_t first = std::max(run_start, 0);
        // Five characters from column -3 leave the cursor at 2 and mark 0 to 1; five from 175 mark
        // 175 to 176. An empty run gives first > last and marks nothing.
        const int32_t last = std::min(g_screen.cursor_column - 1, kDbgTextColumns - 1);
        if (first > last || r < 0 || r >= kDbgTextRows) return;
        g_screen.clean = false;
        g_screen.row_used[r] = true;
        g_screen.row_first[r] = std::min(g_screen.row_first[r], int16_t(first));
        g_screen.row_last[r] = std::max(g_screen.row_last[r], int16_t(last));
    };
    for (int32_t i = 0; i < placed && text[i] != 0; ++i) {
        if (text[i] == '\n') {
            mark_run();
            // Returns to the column of the last locate, not to 0, so several lines stay aligned as
            // a block.
            g_screen.cursor_column = run_start = g_screen.line_column;
            ++g_screen.cursor_row;
            continue;
        }
        const int32_t c = g_screen.cursor_column, r = g_screen.cursor_row;
        if (c >= 0 && c < kDbgTextColumns && r >= 0 && r < kDbgTextRows) {
            g_screen.chars[c * kDbgTextRows + r] = uint8_t(text[i]);
            g_screen.colors[c * kDbgTextRows + r] = g_screen.color;
        }
        // Advances for dropped characters too, so text starting left of the grid enters it at the
        // right place.
        ++g_screen.cursor_column;
    }
    mark_run();
    return length;
}

int32_t dbg_text_printf(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const int32_t length = dbg_text_vprintf(format, args);
    va_end(args);
    return length;
}

void dbg_text_draw()
{
    if (kDebugPrintPass && get_pause_mode() != 0) {
        const int32_t layer = spr_get_draw_layer();
        spr_set_draw_layer(4);
        print_set_font(1);
        print_set_layer_offset(0);
        uint32_t last = 0xFF000000u;
        // Sets the printer to the same value as last, so that the colour test below starts from a
        // known state.
        print_set_color(last);
        const ScreenMode* screen = get_screen_mode();
        int32_t w, h;
        cell_size(&w, &h);
        for (int32_t r = 0; r < kDbgTextRows && r * h <= screen->height; ++r) {
            if (!g_screen.row_used[r]) continue;
            // The cells before the row's first written column are empty; the walk still stops
            // at the screen's right edge.
            const int32_t last_column = g_screen.row_last[r];
            for (int32_t c = g_screen.row_first[r]; c <= last_column && c * w <= screen->width; ++c) {
                const uint8_t ch = g_screen.chars[c * kDbgTextRows + r];
                // Zero cells inside the span are gaps between separate writes to one row.
                if (ch == 0) continue;
                const uint32_t color = g_screen.colors[c * kDbgTextRows + r];
                if (color != last) {
                    print_set_color(color);
                    last = color;
                }
                print_locate(float(c * w) + 0.4f, float(r * h), 15);
                const char one[2] = {char(ch), 0};
                print_string(one, 1);
            }
        }
        print_set_layer_offset(0);
        spr_set_draw_layer(layer);
    }
    // Outside the condition, so text written while the pass is off does not pile up and appear
    // later.
    dbg_text_clear();
}
