// The screen-mode table and records, the conversions between modes and the clear colour.
#include "arcade/src/render/screen_mode.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "arcade/src/render/render_systems.h"
#include "port/gl/ktgl.h"

namespace {

// Keeps a fixed table of screen modes, from which it derives the current screen and draw-area
// records and the scaling of positions between modes; it also holds the clear colour and a bounded
// text buffer. screen_mode_set copies a table row into two shared records, which the getters
// expose and custom-mode records take their size from. Conversions use only the table and
// compile-time factors, so they do not depend on the current mode. Setting a mode also resets the
// clear colour, so a colour must be set after the mode.
struct ScreenModeRow {
    int32_t width;
    int32_t height;
    uint8_t wide;
    int32_t area_x;
    int32_t area_y;
    int32_t area_width;
    int32_t area_height;
};

// The row index is the mode number: row 3 is 1024 by 768, row 13 is 1280 by 720. Other code tests
// these numbers directly, so rows must not be reordered.
constexpr ScreenModeRow kScreenModes[kScreenModeCount] = {
    {320, 240, 0, 0, 0, 320, 225},      {640, 480, 0, 0, 0, 640, 450},      {800, 600, 0, 0, 0, 800, 562},
    {1024, 768, 0, 0, 0, 1024, 768},    {1280, 1024, 0, 0, 0, 0, 0},        {1400, 1050, 0, 0, 0, 0, 0},
    {1600, 1200, 0, 0, 0, 1600, 1125},  {800, 480, 1, 0, 0, 800, 450},      {1024, 600, 1, 0, 0, 0, 0},
    {1280, 768, 1, 0, 0, 1280, 720},    {1360, 768, 1, 0, 0, 1360, 765},    {1920, 1200, 1, 0, 45, 1920, 1080},
    {2560, 1536, 1, 0, 0, 2560, 1440},  {1280, 720, 1, 0, 0, 1280, 720},    {1920, 1080, 1, 0, 0, 1920, 1080},
};

// The draw area and the clear colour that follows it.
struct DrawArea {
    ScreenMode area;
    float clear_color[4];
};

ScreenMode g_screen{};
DrawArea g_draw_area{};

constexpr bool in_table(int32_t mode) { return mode >= 0 && mode < kScreenModeCount; }

// Width over height; rows without a draw area (4, 5 and 8) get 0.
double aspect_of(int32_t width, int32_t height) { return height != 0 ? double(width) / double(height) : 0.0; }

// These are 1360 by 768, 1280 by 720 and 1920 by 1080. Wide modes outside this group have a taller
// shape, such as 1280 by 768.
constexpr bool in_16_9_class(int32_t mode) { return mode == 10 || mode == 13 || mode == 14; }

// The factors of two table modes (from and to differ).
constexpr void table_scale_factors(int32_t to_mode, int32_t from_mode, float* sx, float* sy)
{
    const ScreenModeRow& s = kScreenModes[from_mode];
    const ScreenModeRow& d = kScreenModes[to_mode];
    const float rx = float(d.width) / float(s.width);
    const float ry = float(d.height) / float(s.height);
    // Between narrow and wide, one factor serves both axes to keep shapes undistorted, normally
    // the height ratio: mode 1 to 13 gives 720 / 480 = 1.5.
    if (s.wide != d.wide) {
        float f = ry;
        if (from_mode == 3) f = to_mode == 13 ? 1.0f : ry;
        // Mode 13 is measured as if it were 768 high and mode 14 as if 1200 high, so 13 to 3 gives
        // 768 / 768 = 1 and 14 to 6 gives 1200 / 1200 = 1.
        if (from_mode == 13) f = float(d.height) / 768.0f;
        if (from_mode == 14) f = float(d.height) / 1200.0f;
        *sx = *sy = f;
    } else if (in_16_9_class(to_mode) != in_16_9_class(from_mode)) {
        *sx = *sy = rx;
    } else {
        *sx = rx;
        *sy = ry;
    }
}

struct ScaleFactors {
    float x[kScreenModeCount][kScreenModeCount];
    float y[kScreenModeCount][kScreenModeCount];
};

// Sprites convert between modes many times a frame: the factors of every pair of table modes
// are worked out once, at compile time, by the same single-precision steps (a division of two
// exact values gives the same bits wherever it is done).
constexpr ScaleFactors kScaleFactors = [] {
    ScaleFactors t{};
    for (int32_t to = 0; to < kScreenModeCount; ++to)
        for (int32_t from = 0; from < kScreenModeCount; ++from) {
            // Pairs of equal modes keep this factor of 1.
            t.x[to][from] = t.y[to][from] = 1.0f;
            if (to != from) table_scale_factors(to, from, &t.x[to][from], &t.y[to][from]);
        }
    return t;
}();

// False when the modes give no change: mode 15 on either side, equal modes, or a mode outside the table.
bool scale_factors(int32_t to_mode, int32_t from_mode, float* sx, float* sy)
{
    if (to_mode == from_mode || !in_table(to_mode) || !in_table(from_mode)) {
        *sx = *sy = 1.0f;
        return false;
    }
    *sx = kScaleFactors.x[to_mode][from_mode];
    *sy = kScaleFactors.y[to_mode][from_mode];
    return true;
}

}  // namespace

void static_objects_screen_mode()
{
    g_screen = ScreenMode{};
    g_draw_area = DrawArea{};
}

// Fills a record with the full screen size, not the draw area. A null record or an unknown mode is
// returned untouched, so the caller's old contents remain.
ScreenMode* screen_mode_init(ScreenMode* record, int32_t mode)
{
    if (!record) return record;
    // A custom record takes a snapshot of the current screen; it does not follow a later
    // screen_mode_set and has to be initialised again.
    if (mode == kScreenModeCustom) {
        record->mode = mode;
        record->x = record->y = 0;
        record->width = g_screen.width;
        record->height = g_screen.height;
        record->aspect = g_screen.aspect;
        record->wide = g_screen.wide;
        return record;
    }
    if (!in_table(mode)) return record;
    const ScreenModeRow& row = kScreenModes[mode];
    record->mode = mode;
    record->x = record->y = 0;
    record->width = row.width;
    record->height = row.height;
    record->aspect = aspect_of(row.width, row.height);
    record->wide = row.wide;
    return record;
}

// An unknown mode changes nothing. Mode 11 shows the difference between the two records: the
// screen is 1920 by 1200, the draw area 1920 by 1080 starting at y = 45.
void screen_mode_set(int32_t mode)
{
    if (!in_table(mode)) return;
    screen_mode_init(&g_screen, mode);
    const ScreenModeRow& row = kScreenModes[mode];
    ScreenMode& a = g_draw_area.area;
    a.mode = mode;
    a.x = row.area_x;
    a.y = row.area_y;
    a.width = row.area_width;
    a.height = row.area_height;
    a.aspect = aspect_of(row.area_width, row.area_height);
    a.wide = row.wide;
    std::memset(g_draw_area.clear_color, 0, sizeof(g_draw_area.clear_color));
}

const ScreenMode* get_screen_mode() { return &g_screen; }
// The pointer is writable, but writing through it changes the number alone, not the sizes or the
// draw area.
int32_t* get_screen_mode_id() { return &g_screen.mode; }
// Gives the draw area, whereas get_screen_mode gives the whole screen.
const ScreenMode* get_screen_mode_cur() { return &g_draw_area.area; }

void screen_mode_scale(float* out, int32_t to_mode, int32_t from_mode)
{
    if (!out) return;
    scale_factors(to_mode, from_mode, &out[0], &out[1]);
}

void screen_mode_convert_pos(float* dst, int32_t to_mode, const float* src, int32_t from_mode)
{
    if (!dst || !src) return;
    float sx = 1.0f;
    float sy = 1.0f;
    if (!scale_factors(to_mode, from_mode, &sx, &sy)) {
        dst[0] = src[0];
        dst[1] = src[1];
        return;
    }
    const ScreenModeRow& s = kScreenModes[from_mode];
    const ScreenModeRow& d = kScreenModes[to_mode];
    // Scaling is about the screen centres, so centre maps to centre. From mode 1 to 13 the factor
    // is 1.5: (320, 240) becomes (640, 360), and (0, 0) becomes (160, 0), leaving side margins.
    const float x = (src[0] - float(s.width) * 0.5f) * sx + float(d.width) * 0.5f;
    float y = (src[1] - float(s.height) * 0.5f) * sy + float(d.height) * 0.5f;
    // From 768 to 720 lines this takes off a further 24, which lines up the bottom edges: y = 768
    // becomes 720 and y = 48 becomes 0.
    if ((from_mode == 9 || from_mode == 3) && to_mode == 13) y -= float(s.height - d.height) * 0.5f;
    dst[0] = x;
    dst[1] = y;
}

void set_clear_color_argb(uint32_t argb)
{
    constexpr float kByte = 0.003921569f;
    // Stored as red, green, blue, alpha, though alpha is the top byte of the argument.
    float* c = g_draw_area.clear_color;
    c[0] = float((argb >> 16) & 0xFF) * kByte;
    c[1] = float((argb >> 8) & 0xFF) * kByte;
    c[2] = float(argb & 0xFF) * kByte;
    c[3] = float(argb >> 24) * kByte;
}

uint32_t get_clear_color_argb()
{
    const float* c = g_draw_area.clear_color;
    auto channel = [](float v) { return uint32_t(v * 255.0f) & 0xFF; };
    return channel(c[3]) << 24 | channel(c[0]) << 16 | channel(c[1]) << 8 | channel(c[2]);
}

void apply_clear_color()
{
    const float* c = g_draw_area.clear_color;
    // GL gets alpha 0 whatever alpha is stored; the stored one is only seen through
    // get_clear_color_argb.
    glClearColor(c[0], c[1], c[2], 0.0f);
}

// ---- bounded text buffer ----

void TextBuffer::setup(char* base, size_t limit_offset, size_t mark_offset, size_t write_offset)
{
    start = base;
    limit = base + limit_offset;
    mark = base + mark_offset;
    write = base + write_offset;
}

void TextBuffer::clear()
{
    write = mark = start;
    if (limit > start) std::memset(start, 0, size_t(limit - start));
}

void TextBuffer::print(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    vprint(format, args);
    va_end(args);
}

void TextBuffer::vprint(const char* format, va_list args)
{
    if (write >= limit) return;
    const size_t room = size_t(limit - write);
    const int n = std::vsnprintf(write, room, format, args);
    // vsnprintf returns the length the full text would need. With room for 10, a text of 4 moves
    // write by 4, while one of 25 is cut to 9 characters plus a zero and moves write to limit, so
    // later prints do nothing.
    if (n > 0) write += std::min(size_t(n), room);
}

char* TextBuffer::terminate()
{
    // write does not move, so later text overwrites the zero. A full buffer gives up its last byte
    // for it.
    if (write < limit) {
        *write = 0;
    } else if (limit > start) {
        limit[-1] = 0;
    }
    return start;
}

// n counts bytes, not lines: text is dropped through the first newline at or after offset n. With
// "ab\ncd\nef" and n = 1, "cd\nef" remains. If no newline follows, or n reaches the end of the
// text, everything goes.
void TextBuffer::drop_lines(size_t n)
{
    char* from = write;
    if (start + n < write) {
        char* newline = static_cast<char*>(std::memchr(start + n, '\n', size_t(write - (start + n))));
        if (newline) from = newline + 1;
    }
    const size_t distance = size_t(from - start);
    // The ranges can overlap, hence memmove. No zero is written after the shortened text;
    // terminate does that.
    std::memmove(start, from, size_t(write - from));
    write -= distance;
    // The mark moves along with its text, or goes to the start when its text was dropped.
    mark = mark - start >= ptrdiff_t(distance) ? mark - distance : start;
}
