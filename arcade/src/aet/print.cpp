// The global text printer over the 63 print fonts.
#include "arcade/src/aet/print.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

#include "arcade/src/aet/debug_text.h"
#include "arcade/src/aet/print_gc.h"
#include "arcade/src/aet/spr_args.h"
#include "arcade/src/render/screen_mode.h"
#include "fw/prj/prj_assert.h"
#include "fw/prj/prj_printf.h"
#include "fw/prj/prj_round.h"
#include "fw/prj/prj_utf.h"
#include "port/gl/ktgl.h"

namespace {

// Lays out text with a current font, cursor and style, and hands the glyphs to the sprite layer.
// Formatted text goes from printf_with_passes, which adds shadow or outline copies, through
// print_vprintf and print_string to print_codes, which picks one of three printers: page fonts,
// font 61, or the batched sprite fonts. They all share the PrintState that g_state points to:
// setters change it and printing moves its cursor. Order matters, because choosing a font resets
// colour, scale, effects, alignment and area, and placing the cursor resets alignment. So pick the
// font first, then the position, then the alignment.
constexpr size_t kMaxCodes = 512;
// Bytes for one formatted text with its terminator, so print_vprintf prints at most 511 bytes at a
// time.
constexpr size_t kFormatSize = 512;

// Bearing and advance of codes 0 to 126 of font 2.
struct WidthTable {
    // Two bytes per code, bearing then advance. 'A' (65) has its bearing 1 at index 130 and its
    // advance 15 at index 131.
    uint8_t entries[127 * 2] = {};
    constexpr WidthTable()
    {
        // The defaults have to be written first, since the calls below overwrite single entries.
        // Codes up to the space take the full 16-pixel cell.
        for (int32_t c = 0; c < 127; ++c) set(c, c <= 32 ? 0 : 1, c <= 32 ? 16 : 15);
        set('#', 0, 16);
        // Narrow glyphs: bearing 5 moves the cell 5 pixels left when drawn, and advance 7 puts the
        // next glyph 7 pixels on instead of 15.
        for (char c : std::string_view("!:;Ii|")) set(c, 5, 7);
        set('l', 4, 9);
        set('1', 2, 10);
        set('[', 6, 10);
        set(']', 1, 10);
        set('`', 1, 10);
        set('{', 5, 11);
        set('}', 1, 11);
        set('^', 1, 13);
        set('(', 7, 9);
        set(')', 1, 9);
        set('"', 1, 12);
        for (char c : std::string_view("',.")) set(c, 1, 7);
    }
    // There is no range check: a code must stay within 0 to 126 or the write leaves the array.
    constexpr void set(int32_t code, uint8_t bearing, uint8_t advance)
    {
        entries[code * 2] = bearing;
        entries[code * 2 + 1] = advance;
    }
};
constexpr WidthTable kWidthTable;

// The entry count is given again as the 20 in kLayoutA, and likewise as the 31 for kPagesB in
// kLayoutB, so an array and its layout have to change together.
const int32_t kPagesA[20] = {440, 441, 422, 423, 424, 425, 426, 427, 428, 429,
                             430, 431, 432, 433, 434, 435, 436, 437, 438, 439};
const int32_t kPagesB[31] = {502, 503, 473, 474, 475, 476, 477, 478, 479, 480, 481, 482, 483, 484, 485, 486,
                             487, 488, 489, 490, 491, 492, 493, 494, 495, 496, 497, 498, 499, 500, 501};
const PrintPageLayout kLayoutA{440, kPagesA, 20, 21, 21, {2, 4, 11, 15}};
const PrintPageLayout kLayoutB{502, kPagesB, 31, 16, 16, {2, 5, 17, 23}};

// A font drawn at its own size: glyph and display size are equal, so set_font gets a ratio of 1.
// Cell 0 of the texture holds the code given by first.
constexpr PrintFontDesc row(int32_t sprite, int16_t w, int16_t h, int16_t first)
{
    return PrintFontDesc{sprite, nullptr, w, h, w, h, first, 0, 8, nullptr};
}

// A page font. The non-null layout is what makes is_page_font true and sends the text to
// print_page_font, so the sprite id stays -1. Display size may differ from glyph size: 20 over 24
// gives a ratio of about 0.83.
constexpr PrintFontDesc page_row(int16_t w, int16_t h, int16_t dw, int16_t dh, const PrintPageLayout* layout)
{
    return PrintFontDesc{-1, nullptr, w, h, dw, dh, 0, 0, 16, layout};
}

// The position in this table is the font number callers pass. Fonts 56 to 60 are the page fonts,
// and the number 61 is tested by value in print_codes and in the begin and end calls, so inserting
// a row in the middle would break those tests.
constinit const PrintFontDesc kFonts[kPrintFontCount] = {
    row(401, 8, 12, 0),      row(399, 10, 16, 0),     {400, kWidthTable.entries, 16, 24, 16, 24, 0, 0, 8, nullptr},
    row(400, 16, 24, 0),     row(880, 10, 20, 32),    row(881, 16, 32, 32),    row(537, 70, 90, 48),
    row(892, 52, 62, 48),    row(679, 16, 22, 48),    row(825, 30, 52, 48),    row(826, 32, 44, 48),
    row(827, 38, 56, 48),    row(31177, 28, 36, 48),  row(31171, 38, 48, 48),  row(31172, 50, 62, 48),
    row(22773, 50, 60, 48),  row(25439, 24, 30, 48),  row(26693, 28, 38, 48),  row(26745, 24, 30, 48),
    row(32916, 30, 52, 48),  row(31538, 30, 52, 48),  row(31402, 28, 40, 48),  row(31407, 30, 52, 48),
    row(31404, 50, 64, 48),  row(31408, 66, 86, 48),  row(31545, 28, 36, 48),  row(31547, 16, 20, 48),
    row(31542, 14, 20, 48),  row(31543, 18, 24, 48),  row(35611, 23, 24, 48),  row(36627, 22, 26, 48),
    row(36624, 36, 56, 48),  row(36625, 38, 52, 48),  row(36671, 46, 68, 48),  row(36673, 76, 118, 48),
    row(36672, 66, 90, 48),  row(36675, 42, 54, 48),  row(36680, 38, 50, 48),  row(36681, 44, 56, 48),
    row(36677, 36, 56, 48),  row(36662, 22, 32, 48),  row(36663, 22, 36, 48),  row(36665, 20, 26, 48),
    row(38959, 26, 32, 48),  row(1291, 16, 32, 32),   row(8386, 12, 16, 48),   row(30376, 18, 20, 48),
    row(8387, 28, 32, 48),   row(1949, 10, 20, 48),   row(1950, 12, 14, 48),   row(1833, 12, 14, 48),
    row(1845, 8, 12, 32),    row(36686, 24, 32, 48),  row(8470, 16, 24, 48),   row(8432, 48, 56, 48),
    row(27352, 10, 20, 48),  page_row(24, 24, 24, 24, &kLayoutA), page_row(24, 24, 20, 20, &kLayoutA),
    page_row(24, 24, 16, 16, &kLayoutA), page_row(24, 24, 12, 12, &kLayoutA), page_row(32, 32, 32, 32, &kLayoutB),
    row(-1, 9, 15, 0),       row(-1, 8, 13, 0),
};

// Two independent printer states. print_reset gives state 0 font 1 and state 1 font 61.
PrintState g_states[2];
PrintState* g_state = &g_states[0];

bool is_page_font(const PrintState& s) { return s.font && s.font->page; }
// Codes that take up width. Control codes and 127 draw nothing and leave the cursor alone, except
// for the line feed.
bool printable(char16_t code) { return code >= 32 && code != 127; }
bool white_space(char16_t code) { return (code >= 9 && code <= 13) || code == 32; }

void screen_size(int32_t mode, float* width, float* height)
{
    ScreenMode record{};
    screen_mode_init(&record, mode);
    *width = float(record.width);
    *height = float(record.height);
}

// Besides the font it resets the whole style, so colour, scale, priority or effects set earlier
// are lost. Cursor, line start, spacing, resolution mode and the pushed colour survive. The number
// is not checked here; callers must pass a valid one.
void set_font(PrintState& s, int32_t font)
{
    const PrintFontDesc& f = kFonts[font];
    s.font_id = font;
    s.font = &f;
    s.scale_x = s.scale_y = 1.0f;
    s.color = 0xFFFFFFFFu;
    s.shadow_color = 0xFF000000u;
    s.priority = 7.0f;
    s.layer_offset = 0;
    s.effects = 0;
    s.skew = 0.0f;
    s.align = 0;
    s.area_set = 0;
    s.area_fade = 0;
    s.in_pass = 0;
    s.glyph_width = f.glyph_width;
    s.glyph_height = f.glyph_height;
    s.display_width = f.display_width;
    s.display_height = f.display_height;
    // Display pixels per texture pixel, with 1 standing in when the glyph size is zero to avoid
    // the division.
    s.ratio_x = f.glyph_width ? float(f.display_width) / float(f.glyph_width) : 1.0f;
    s.ratio_y = f.glyph_height ? float(f.display_height) / float(f.glyph_height) : 1.0f;
    s.width_table = f.width_table;
}

// Unlike set_font alone, this also returns cursor, spacing and the pushed colour to their
// defaults.
void default_state(PrintState& s, int32_t font)
{
    s = PrintState{};
    s.resolution_mode = 9;
    set_font(s, font);
}

// Places cursor and line start, replacing the special positions by the screen's.
void place(float x, float y, int32_t mode)
{
    float sw = 0.0f, sh = 0.0f;
    // The screen mode is looked up only when a special position needs it.
    if (x == kPrintCentreX || x == kPrintRightEdge || y == kPrintCentreY || y == kPrintBottom)
        screen_size(mode, &sw, &sh);
    if (x == kPrintCentreX) x = sw / 2.0f;
    if (x == kPrintRightEdge) x = sw;
    if (y == kPrintCentreY) y = sh / 2.0f;
    if (y == kPrintBottom) y = sh;
    PrintState& s = *g_state;
    // The line start moves with the cursor, so a later line feed returns to this x, and aligned
    // lines are centred on it or end at it.
    s.cursor_x = s.line_x = x;
    s.cursor_y = s.line_y = y;
    s.resolution_mode = mode;
    // Alignment from an earlier text must not carry over, so print_set_align only works when
    // called after positioning.
    s.align = 0;
}

// The advance of a printable code without the character spacing.
float code_advance(const PrintState& s, char16_t code)
{
    float advance = s.glyph_width;
    if (s.width_table && code < s.font->first_code + 127 && code >= s.font->first_code)
        advance = s.width_table[(code - s.font->first_code) * 2 + 1];
    const float half = is_page_font(s) && code < 256 ? 0.5f : 1.0f;
    return s.glyph_width != 0.0f ? advance / s.glyph_width * s.display_width * s.scale_x * half : 0.0f;
}

void apply_line_control(PrintState& s, const char16_t*& p, const char16_t* end);

// Moves the cursor over one code.
void advance_over(PrintState& s, const char16_t*& p, const char16_t* end)
{
    const char16_t code = *p++;
    if (code == u'\n') {
        s.cursor_x = s.line_x;
        s.cursor_y += s.display_height * s.scale_y + s.line_spacing;
        apply_line_control(s, p, end);
    } else if (printable(code)) {
        s.cursor_x += code_advance(s, code) + s.character_spacing;
    }
}

// Code 2 centres and code 3 right-aligns the lines on line start x from here on.
void apply_line_control(PrintState& s, const char16_t*& p, const char16_t* end)
{
    // The codes count only at the start of a line. The choice is kept in the state, so following
    // lines without a code are aligned the same way.
    if (p < end && (*p == 2 || *p == 3)) s.align = *p++ == 2 ? 1 : 2;
    if (s.align != 1 && s.align != 2) return;
    const float x = s.cursor_x, y = s.cursor_y;
    float widest = x;
    // Measures the line by running the cursor ahead to the next line feed, zero code or end. The
    // widest point is kept because negative character spacing can pull the cursor back.
    for (const char16_t* q = p; q < end && *q != u'\n' && *q != 0; ++q) {
        if (printable(*q)) s.cursor_x += code_advance(s, *q) + s.character_spacing;
        widest = std::max(widest, s.cursor_x);
    }
    s.cursor_x = x;
    s.cursor_y = y;
    float w = widest - x;
    if (s.align == 1) w /= 2.0f;
    s.cursor_x = s.line_x - w;
}

// Codes 16 to 21 replace red, green and blue but keep alpha; 17 gives red. The new colour stays in
// the state after the print. During a shadow or outline pass the code is recognised but ignored,
// so the copy keeps the shadow colour.
bool colour_code(PrintState& s, char16_t code)
{
    static const uint32_t kColours[6] = {0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0x000000};
    if (code < 16 || code > 21) return false;
    if (!s.in_pass) s.color = (s.color & 0xFF000000u) | kColours[code - 16];
    return true;
}

// How a glyph lies in the print area. Below ends the print, right-out drops the rest of the line,
// left-out skips the one glyph but still advances, and the fade results carry an alpha factor.
enum AreaResult { kAreaIn = 0, kAreaRightOut = 1, kAreaBelow = 2, kAreaLeftOut = 3, kAreaFadeRight = 4, kAreaFadeLeft = 5 };

// Tests the glyph at the cursor, with a as its advance. The area holds x, y, width and height. The
// fade factor is written only for the two fade results, so the caller has to preset it.
AreaResult area_test(const PrintState& s, float a, float* fade)
{
    const float x = s.cursor_x, y = s.cursor_y;
    const float ax = s.area[0], right = s.area[0] + s.area[2];
    // Tested first because it ends the whole print: a line whose full height, spacing included,
    // does not fit is not started.
    if (y + s.display_height * s.scale_y + s.line_spacing > s.area[1] + s.area[3]) return kAreaBelow;
    if (x < ax) return kAreaLeftOut;
    // The fade zone is one advance wide. With the left edge at 100 and an advance of 20, a glyph
    // at 105 gets 1 - 15 / 20 = 0.25.
    if (s.area_fade && a > 0.0f && x < ax + a) {
        *fade = 1.0f - (ax + a - x) / a;
        return kAreaFadeLeft;
    }
    if (x + a > right) return kAreaRightOut;
    // The same zone at the right edge. With the edge at 300 and an advance of 20, a glyph at 270
    // ends at 290, 10 past the zone start of 280, and gets 0.5.
    if (s.area_fade && a > 0.0f && x + a > right - a) {
        *fade = 1.0f - (x + a - (right - a)) / a;
        return kAreaFadeRight;
    }
    return kAreaIn;
}

// Scales only the alpha byte and truncates: 255 at 0.25 becomes 63.
uint32_t faded(uint32_t color, float fade)
{
    const float alpha = float(color >> 24) * std::clamp(fade, 0.0f, 1.0f);
    return (color & 0x00FFFFFFu) | uint32_t(alpha) << 24;
}

// Copies the style every sprite of a print shares. The caller adds the sprite id and the geometry.
void fill_common(SprArgs& args, const PrintState& s)
{
    args.blend_mode = (s.effects & kPrintBlendAdd) ? 2 : 0;
    args.color = s.color;
    args.skew[0] = s.skew;
    args.resolution_mode = args.size_resolution_mode = s.resolution_mode;
    args.priority = int32_t(s.priority);
    args.layer_offset = s.layer_offset;
    if (s.font_id == 60) args.shader = 45;
}

// Skips the codes up to the line feed that ends the line (the line feed stays).
void skip_line(const char16_t*& p, const char16_t* end)
{
    while (p < end && *p != u'\n') ++p;
}

// The corners of one print's glyphs: a few lines' worth on the stack, more in the heap (a print
// of a few words allocates nothing).
class GlyphQuads {
public:
    void add(const SprArgs::Quad* corners, size_t n)
    {
        // Once the heap holds anything it holds everything, so later calls must not go back to the
        // stack array even if there were room.
        if (heap_.empty() && count_ + n <= kOnStack) {
            std::copy(corners, corners + n, stack_ + count_);
        } else {
            // The corners gathered so far move over first, keeping the drawing order. This happens
            // at the 129th glyph, when 512 + 4 exceeds the stack array.
            if (heap_.empty()) heap_.assign(stack_, stack_ + count_);
            heap_.insert(heap_.end(), corners, corners + n);
        }
        count_ += n;
    }
    bool empty() const { return count_ == 0; }
    size_t size() const { return count_; }
    // The pointer is good only until the next add, which may move the corners to the heap or
    // reallocate it.
    const SprArgs::Quad* data() const { return heap_.empty() ? stack_ : heap_.data(); }

private:
    // Four corners for each of 128 glyphs.
    static constexpr size_t kOnStack = 4 * 128;
    SprArgs::Quad stack_[kOnStack];
    size_t count_ = 0;
    std::vector<SprArgs::Quad> heap_;
};

// Single-byte sprite fonts: one vertex list per print.
void print_batched(PrintState& s, const char16_t* p, const char16_t* end)
{
    apply_line_control(s, p, end);
    GlyphQuads quads;
    const float ux = s.scale_x * s.ratio_x, uy = s.scale_y * s.ratio_y;
    while (p < end) {
        const char16_t code = *p;
        if (!printable(code)) {
            // Only changes the colour; the call below steps over the code and handles a line feed.
            colour_code(s, code);
            advance_over(s, p, end);
            continue;
        }
        uint32_t color = s.color;
        if (s.area_set) {
            float fade = 1.0f;
            const AreaResult r = area_test(s, code_advance(s, code), &fade);
            // Leaves the loop rather than returning, so the lines that did fit are still sent.
            if (r == kAreaBelow) break;
            if (r == kAreaRightOut) {
                // Stops at the line feed, which the next round treats as a control code and so
                // starts the following line.
                skip_line(p, end);
                continue;
            }
            if (r == kAreaFadeLeft || r == kAreaFadeRight) color = faded(color, fade);
            if (r == kAreaLeftOut) {
                advance_over(s, p, end);
                continue;
            }
        }
        const int32_t d = int32_t(code) - s.font->first_code;
        // Codes before the font's first one, such as '-' (45) in a font starting at 48, draw
        // nothing but still advance, leaving a gap.
        if (!white_space(code) && d >= 0) {
            // The texture has 16 cells per row. In a font starting at 48, 'A' (65) gives d = 17,
            // hence column 1, row 1.
            const float column = float(d % 16), row = float((d / 16) % 16);
            float bearing = 0.0f;
            if (s.width_table && code < s.font->first_code + 127) bearing = s.width_table[d * 2];
            // Shifts the cell left by its empty left columns, so the visible part begins at the
            // cursor.
            const float x0 = s.cursor_x - bearing * ux, x1 = x0 + s.glyph_width * ux;
            const float y0 = s.cursor_y, y1 = y0 + s.glyph_height * uy;
            const float tx = column * s.glyph_width, ty = row * s.glyph_height;
            // The state keeps colour as alpha, red, green, blue from the top byte down, while
            // corners take red, green, blue, alpha.
            const uint8_t c[4] = {uint8_t(color >> 16), uint8_t(color >> 8), uint8_t(color), uint8_t(color >> 24)};
            const SprArgs::Quad corners[4] = {
                {x0, y0, 0.0f, tx, ty, {c[0], c[1], c[2], c[3]}},
                {x1, y0, 0.0f, tx + s.glyph_width, ty, {c[0], c[1], c[2], c[3]}},
                {x1, y1, 0.0f, tx + s.glyph_width, ty + s.glyph_height, {c[0], c[1], c[2], c[3]}},
                {x0, y1, 0.0f, tx, ty + s.glyph_height, {c[0], c[1], c[2], c[3]}},
            };
            quads.add(corners, 4);
        }
        advance_over(s, p, end);
    }
    // Text of only spaces, control codes or clipped glyphs sends no sprite.
    if (quads.empty()) return;
    SprArgs args;
    args.id = s.font->sprite_id;
    fill_common(args, s);
    args.set_vertices(quads.data(), quads.size());
    spr_put(args);
}

// Font 61: one text sprite per glyph.
void print_per_glyph(PrintState& s, const char16_t* p, const char16_t* end)
{
    apply_line_control(s, p, end);
    while (p < end) {
        const char16_t code = *p;
        if (!printable(code)) {
            colour_code(s, code);
            advance_over(s, p, end);
            continue;
        }
        if (s.area_set) {
            float fade = 1.0f;
            const AreaResult r = area_test(s, code_advance(s, code), &fade);
            if (r == kAreaBelow) break;
            if (r == kAreaRightOut) {
                skip_line(p, end);
                continue;
            }
            if (r == kAreaLeftOut) {
                advance_over(s, p, end);
                continue;
            }
        }
        if (!white_space(code)) {
            SprArgs args;
            fill_common(args, s);
            args.id = s.font->sprite_id;
            args.position[0] = s.cursor_x;
            args.position[1] = s.cursor_y;
            // The size below is the unscaled glyph cell, so display ratio and user scale both go
            // in here.
            args.scale[0] = s.ratio_x * s.scale_x;
            args.scale[1] = s.ratio_y * s.scale_y;
            args.set_size(s.glyph_width, s.glyph_height);
            spr_put_font(args);
        }
        advance_over(s, p, end);
    }
}

// Page-layout fonts print through a text print context in font-map font 1.
int32_t print_page_font(PrintState& s, const char* text, int32_t length, const char16_t* codes, int32_t count)
{
    app::PrintGCFont font(1);
    font.setSizeWH(s.display_width, s.display_height);
    font.character_spacing = s.character_spacing;
    font.line_spacing = s.line_spacing;
    app::PrintGC gc;
    gc.font = &font;
    gc.priority = int32_t(s.priority);
    gc.layer_offset = 0;
    gc.color[0] = uint8_t(s.color >> 16);
    gc.color[1] = uint8_t(s.color >> 8);
    gc.color[2] = uint8_t(s.color);
    gc.color[3] = uint8_t(s.color >> 24);
    // Only the first unit is inspected for an alignment code. An alignment already set in the
    // state wins over it.
    const uint32_t first = text ? (length > 0 ? uint8_t(text[0]) : 0u) : (count > 0 ? uint32_t(codes[0]) : 0u);
    uint32_t flags = 0;
    if (s.align == 1)
        flags = app::kPrintCentreCursor;
    else if (s.align == 2)
        flags = app::kPrintRight;
    else if (first == 2)
        flags = app::kPrintCentreCursor;
    else if (first == 3)
        flags = app::kPrintRight;
    // The code is removed even when the state's alignment was used, so it is not passed on as
    // text.
    const int32_t skip = (first == 2 || first == 3) ? 1 : 0;
    if (s.area_set) {
        gc.setPrintArea(s.area[0], s.area[1], s.area[2], s.area[3], s.resolution_mode);
    } else {
        gc.cursor_x = gc.line_x = s.cursor_x;
        gc.cursor_y = gc.line_y = s.cursor_y;
        gc.resolution_mode = s.resolution_mode;
    }
    if (text)
        gc.printString(flags, text + skip, length - skip);
    else
        gc.printCodes(flags, codes + skip, count - skip);
    // Brings the cursor back so that a following print continues where this one ended.
    s.cursor_x = gc.cursor_x;
    s.cursor_y = gc.cursor_y;
    return (text ? length : count) - skip;
}

void set_alpha(uint32_t& color, float alpha)
{
    color = (color & 0x00FFFFFFu) | uint32_t(prj::truncate_to_int64(std::clamp(alpha, 0.0f, 1.0f) * 255.0f)) << 24;
}

// Prints the text once per shadow or outline copy, then once more normally, so the real text is
// drawn last. Only one effect applies: shadow before thick shadow before outline.
int32_t printf_with_passes(const char* format, va_list args)
{
    PrintState& s = *g_state;
    const float ux = s.ratio_x * s.scale_x, uy = s.ratio_y * s.scale_y;
    static const float kShadow[1][2] = {{2, 2}};
    static const float kThick[2][2] = {{1, 1}, {2, 2}};
    static const float kOutline[4][2] = {{2, 0}, {-2, 0}, {0, 2}, {0, -2}};
    const float(*offsets)[2] = nullptr;
    int32_t passes = 0;
    if (s.effects & kPrintShadow) {
        offsets = kShadow;
        passes = 1;
    } else if (s.effects & kPrintThickShadow) {
        offsets = kThick;
        passes = 2;
    } else if (s.effects & kPrintOutline) {
        offsets = kOutline;
        passes = 4;
    }
    for (int32_t i = 0; i < passes; ++i) {
        // The whole state is saved because a pass moves the cursor and changes colour and possibly
        // the blend effect. Restoring it starts each pass, and the final print, from the same
        // place.
        const PrintState saved = s;
        s.in_pass = 1;
        // Offsets grow with the text: at scale 2 and ratio 1 the shadow lies 4 pixels right and
        // down.
        s.cursor_x = s.line_x = s.cursor_x + offsets[i][0] * ux;
        s.cursor_y = s.line_y = s.cursor_y + offsets[i][1] * uy;
        s.color = s.shadow_color;
        if (s.effects & kPrintPassBlendAdd) s.effects |= kPrintBlendAdd;
        va_list copy;
        // Formatting consumes the argument list, so each pass needs its own copy and the original
        // is left for the final print.
        va_copy(copy, args);
        print_vprintf(format, copy);
        va_end(copy);
        s = saved;
        s.in_pass = 0;
    }
    return print_vprintf(format, args);
}

}  // namespace

// Layout 1 is the second layout; any other number gives the first.
const PrintPageLayout& print_page_layout(int32_t layout) { return layout == 1 ? kLayoutB : kLayoutA; }

// Gives null for a number outside the table.
const PrintFontDesc* print_font_desc(int32_t font)
{
    return font >= 0 && font < kPrintFontCount ? &kFonts[font] : nullptr;
}

PrintState* print_get_state() { return g_state; }

void print_reset()
{
    default_state(g_states[0], 1);
    default_state(g_states[1], 61);
    g_state = &g_states[0];
}

void print_init()
{
    print_reset();
    dbg_text_clear();
}

void static_objects_text_print() { print_reset(); }

// Any number other than 1 selects state 0.
void print_select_state(int32_t state) { g_state = &g_states[state == 1 ? 1 : 0]; }

// Selects the state first, since its font decides whether texturing is enabled; fonts 61 and up do
// not enable it.
void print_begin_state(int32_t state)
{
    print_select_state(state);
    if (g_state->font_id < 61) glEnable(GL_TEXTURE_2D);
}

// The parameter is the state to return to. The font test comes first, so it reads the state that
// is ending; between begin and end the font should stay on the same side of 61 to keep enable and
// disable paired.
void print_end_state(int32_t state)
{
    if (g_state->font_id < 61) glDisable(GL_TEXTURE_2D);
    print_select_state(state);
}

// Also ends a print area, which the cell and relative moves leave in force.
void print_locate(float x, float y, int32_t mode)
{
    place(x, y, mode);
    g_state->area_set = 0;
}

// Counts in scaled display cells: in font 1, 10 by 16, column 3 and row 2 give 30 and 32. The
// special positions go through unmultiplied so that place still recognises them.
void print_locate_cell(float column, float row, int32_t mode)
{
    const PrintState& s = *g_state;
    const bool special_x = column == kPrintCentreX || column == kPrintRightEdge || column == 0.0f;
    const bool special_y = row == kPrintCentreY || row == kPrintBottom || row == 0.0f;
    place(special_x ? column : column * s.display_width * s.scale_x,
          special_y ? row : row * s.display_height * s.scale_y, mode);
}

// The target also becomes the new line start, so a later line feed returns there and not to the
// old margin.
void print_locate_rel(float dx, float dy, int32_t mode) { place(g_state->cursor_x + dx, g_state->cursor_y + dy, mode); }

void print_locate_rel_cell(float columns, float rows, int32_t mode)
{
    const PrintState& s = *g_state;
    place(s.cursor_x + columns * s.display_width * s.scale_x, s.cursor_y + rows * s.display_height * s.scale_y, mode);
}

// Starts at the area's top left corner and clips without fading. The area stays until print_locate
// or a font change clears it.
void print_locate_area(const float area[4], int32_t mode)
{
    place(area[0], area[1], mode);
    std::memcpy(g_state->area, area, sizeof g_state->area);
    g_state->area_set = 1;
    g_state->area_fade = 0;
}

// The start may differ from the area's corner, for example left of it for text scrolling through;
// glyphs near the side edges fade.
void print_locate_area_fade(float x, float y, const float area[4], int32_t mode)
{
    place(x, y, mode);
    std::memcpy(g_state->area, area, sizeof g_state->area);
    g_state->area_set = 1;
    g_state->area_fade = 1;
}

// An invalid number leaves font and style untouched.
void print_set_font(int32_t font)
{
    if (font < 0 || font >= kPrintFontCount) return;
    set_font(*g_state, font);
}

// Returns the old colour so the caller can put it back.
uint32_t print_set_color(uint32_t color)
{
    const uint32_t previous = g_state->color;
    g_state->color = color;
    return previous;
}

void print_set_color_rgba(uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
    g_state->color = uint32_t(a) << 24 | uint32_t(r) << 16 | uint32_t(g) << 8 | b;
}

void print_set_alpha(float alpha) { set_alpha(g_state->color, alpha); }

// There is one slot, not a stack: a second push before the pop overwrites the first saved colour.
void print_push_color(uint32_t color)
{
    g_state->saved_color = g_state->color;
    g_state->color = color;
}

void print_pop_color() { g_state->color = g_state->saved_color; }

void print_set_shadow_color(uint32_t color) { g_state->shadow_color = color; }

void print_set_shadow_color_rgba(uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
    g_state->shadow_color = uint32_t(a) << 24 | uint32_t(r) << 16 | uint32_t(g) << 8 | b;
}

void print_set_shadow_alpha(float alpha) { set_alpha(g_state->shadow_color, alpha); }
void print_set_priority(int32_t priority) { g_state->priority = float(priority); }
void print_set_layer_offset(int32_t offset) { g_state->layer_offset = offset; }

void print_set_scale(float x, float y)
{
    g_state->scale_x = x;
    g_state->scale_y = y;
}

void print_set_align(int32_t mode) { g_state->align = mode; }

// Bits accumulate and only 0 clears them. To go from shadow to outline, clear first, or the shadow
// still takes precedence.
void print_set_effects(uint32_t bits)
{
    if (bits == 0)
        g_state->effects = 0;
    else
        g_state->effects |= bits;
}

int32_t print_get_priority() { return int32_t(g_state->priority); }
uint32_t print_get_color() { return g_state->color; }
uint32_t print_get_effects() { return g_state->effects; }
int32_t print_get_align() { return g_state->align; }
int32_t print_get_layer_offset() { return g_state->layer_offset; }
int32_t print_get_screen_mode() { return g_state->resolution_mode; }

void print_get_pos(float* x, float* y)
{
    if (x) *x = g_state->cursor_x;
    if (y) *y = g_state->cursor_y;
}

void print_get_scale(float* x, float* y)
{
    if (x) *x = g_state->scale_x;
    if (y) *y = g_state->scale_y;
}

// The display size without scale or spacing.
void print_get_cell_size(float* width, float* height)
{
    if (width) *width = g_state->display_width;
    if (height) *height = g_state->display_height;
}

float print_get_alpha() { return float(g_state->color >> 24) / 255.0f; }
float print_get_shadow_alpha() { return float(g_state->shadow_color >> 24) / 255.0f; }

// Returns 0 for null or empty input or before a font is set. The printers for sprite fonts and
// font 61 report the full count even when the area clipped some glyphs.
int32_t print_codes(const char16_t* codes, int32_t count)
{
    PrintState& s = *g_state;
    if (!codes || count <= 0 || !s.font) return 0;
    if (is_page_font(s)) return print_page_font(s, nullptr, 0, codes, count);
    if (s.font_id == 61)
        print_per_glyph(s, codes, codes + count);
    else
        print_batched(s, codes, codes + count);
    return count;
}

// The length matters only for page fonts, where a negative value means up to the terminator; other
// fonts convert the terminated text. Returns 0 for null text and -1 when the conversion fails.
// Shadow and outline are not applied on this path.
int32_t print_string(const char* text, int32_t length)
{
    PrintState& s = *g_state;
    if (!text) return 0;
    if (is_page_font(s)) {
        if (length < 0) length = int32_t(std::strlen(text));
        return print_page_font(s, text, length, nullptr, 0);
    }
    char16_t codes[kMaxCodes + 1];
    const int32_t count = prj::utf8_to_utf16_z(codes, text, kMaxCodes);
    if (count < 0) {
        prj::print("can't print string !!\n");
        return -1;
    }
    // The terminated conversion counts the terminator when it fits.
    int32_t n = 0;
    while (n < count && codes[n] != 0) ++n;
    return print_codes(codes, n);
}

int32_t print_vprintf(const char* format, va_list args)
{
    char text[kFormatSize];
    const int32_t length = prj::vsnprintf(text, sizeof text, format, args);
    if (length < 0) return length;
    // The string length caps the count in case the formatter reports more than the buffer holds.
    const int32_t used = int32_t(std::min<size_t>(size_t(length), std::strlen(text)));
    print_string(text, used);
    return used;
}

int32_t print_printf(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const int32_t length = printf_with_passes(format, args);
    va_end(args);
    return length;
}

// The layer offset is left at 0 afterwards; the earlier value is not restored.
int32_t print_printf_no_offset(const char* format, ...)
{
    g_state->layer_offset = 0;
    va_list args;
    va_start(args, format);
    const int32_t length = printf_with_passes(format, args);
    va_end(args);
    g_state->layer_offset = 0;
    return length;
}

// Measures with the same cursor movement as printing, then restores the state, so nothing visible
// changes. It stops at a zero code, which lets the count include a terminator. The rectangle is
// relative to the cursor, with its corner at 0, 0.
void print_get_rect_codes(const char16_t* codes, int32_t count, float rect[4])
{
    if (!rect) return;
    PrintState& s = *g_state;
    const PrintState saved = s;
    float widest = s.cursor_x;
    const char16_t* end = codes ? codes + std::max(count, 0) : nullptr;
    for (const char16_t* p = codes; p && p < end && *p != 0;) {
        advance_over(s, p, end);
        widest = std::max(widest, s.cursor_x);
    }
    // An extra line feed adds the last line's height: one line in font 1 at scale 1 without line
    // spacing measures 16, and empty text also counts as one line.
    const char16_t feed[1] = {u'\n'};
    const char16_t* f = feed;
    advance_over(s, f, feed + 1);
    rect[0] = 0.0f;
    rect[1] = 0.0f;
    rect[2] = widest - saved.cursor_x;
    rect[3] = s.cursor_y - saved.cursor_y;
    s = saved;
}

// On null text or a failed conversion the rectangle is left as it was, so callers should preset
// it.
void print_get_rect(const char* text, float rect[4])
{
    char16_t codes[kMaxCodes + 1];
    const int32_t count = text ? prj::utf8_to_utf16_z(codes, text, kMaxCodes) : -1;
    if (count < 0) {
        prj::print("can't get print rectangle !!\n");
        return;
    }
    print_get_rect_codes(codes, count, rect);
}
