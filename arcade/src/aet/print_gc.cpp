// The text print context: lines of glyph quads cut from a font-map font, one sprite draw a line.
#include "arcade/src/aet/print_gc.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "arcade/src/aet/font_map.h"
#include "arcade/src/aet/spr_args.h"
#include "arcade/src/aet/sprite.h"
#include "arcade/src/render/screen_mode.h"
#include "fw/prj/prj_assert.h"
#include "fw/prj/prj_printf.h"
#include "fw/prj/prj_utf.h"

namespace {

// Turns UTF-8 text into UTF-16 codes, splits it at line feeds, and lays out each piece as textured
// quads that go to the sprite manager in one record. Layout runs in glyph texels relative to the
// cursor, and the font's scale converts to display units only at the end. The measuring methods
// walk the codes with the same metrics but draw nothing. Contexts point to a font instead of
// owning it; a new one copies this shared pointer, so the default font has to be created before
// the contexts that rely on it and outlive their use of it.
app::PrintGCFont* g_default_font = nullptr;

// The limit covers a whole text, line feeds included, not each line. The code buffers hold one
// element more than this.
constexpr size_t kMaxCodes = 512;
constexpr size_t kFormatSize = 1024;

// Converts at most 512 codes; the count, or -1 for malformed text.
int32_t to_codes(char16_t* out, const char* text, int32_t length)
{
    if (!text) return -1;
    const size_t in_length = length < 0 ? std::strlen(text) : size_t(length);
    return prj::utf8_to_utf16(out, text, kMaxCodes, in_length);
}

bool printable(char16_t code) { return code >= 32 && code != 127; }

void screen_size(int32_t mode, float* width, float* height)
{
    ScreenMode record{};
    screen_mode_init(&record, mode);
    *width = float(record.width);
    *height = float(record.height);
}

}  // namespace

namespace app {

PrintGCFont::PrintGCFont() { setFont(0); }

PrintGCFont::PrintGCFont(int32_t id) { setFont(id); }

PrintGCFont::PrintGCFont(int32_t id, float width, float height)
{
    setFont(id);
    setSizeWH(width, height);
}

// Has to run after every change of glyph or display size. A 24-texel glyph shown at 12 units gives
// 0.5. A zero glyph size gives scale 0 instead of a division by zero, and drawLine and measureLine
// take that as nothing to lay out.
void PrintGCFont::update_scale()
{
    scale_x = glyph_width != 0.0f ? display_width / glyph_width : 0.0f;
    scale_y = glyph_height != 0.0f ? display_height / glyph_height : 0.0f;
}

// Replaces the display size, both spacings and the spacing type with the font's own, so setSizeWH
// and setSpacingType belong after it, as in the constructor with a size. For an id without font
// data only font_id changes.
void PrintGCFont::setFont(int32_t id)
{
    font_id = id;
    const FontData* data = font_map_get_font_data(id);
    if (!data || !data->desc) return;
    desc = data->desc;
    glyph_width = desc->width;
    glyph_height = desc->height;
    pitch_x = desc->width_with_margin;
    pitch_y = desc->height_with_margin;
    display_width = data->display_width;
    display_height = data->display_height;
    character_spacing = data->character_spacing;
    line_spacing = data->line_spacing;
    update_scale();
    spacing_type = 0;
    if (desc->min_charcell != desc->max_charcell) spacing_type = 1;
    // Proportional spacing needs both the font data's permission and a proportional descriptor,
    // and it overrides the half-width choice made just above.
    if (data->proportional_permission && desc->proportional) spacing_type = 2;
}

void PrintGCFont::setSize(float size) { setSizeWH(size, size); }

void PrintGCFont::setSizeWH(float width, float height)
{
    display_width = width;
    display_height = height;
    update_scale();
}

void PrintGCFont::setSpacingType(int32_t type)
{
    if (!desc) {
        prj::print("Error:%s: desc is NULL\n", "app::PrintGCFont::setSpacingType");
        spacing_type = 0;
        return;
    }
    // Half-width cells exist only when the smallest and largest cell counts differ. A request for
    // proportional spacing falls back to this value when the descriptor is not proportional.
    const int32_t cells = desc->min_charcell != desc->max_charcell ? 1 : 0;
    if (type == 1)
        spacing_type = cells;
    else if (type == 2)
        spacing_type = desc->proportional ? 2 : cells;
    else
        spacing_type = 0;
}

uint32_t PrintGCFont::getSpriteId() const { return desc ? desc->sprite_id : 0; }

bool PrintGCFont::needsTexelInset() const
{
    return (display_width != glyph_width || display_height != glyph_height) && pitch_x == glyph_width &&
           pitch_y == glyph_height;
}

CharMetrics PrintGCFont::getCharMetrics(uint32_t code) const
{
    CharMetrics m{};
    if (!desc) return m;
    const FontCharaData& c = desc->getCharaData(code);
    // Cells are found by pitch, which includes the margin, while the size taken is the glyph
    // alone: column 3 at a pitch of 26 starts at texel 78.
    m.tex_x = float(c.column) * pitch_x;
    m.tex_y = float(c.row) * pitch_y;
    m.width = c.half ? glyph_width / 2.0f : glyph_width;
    m.height = glyph_height;
    m.offset = 0.0f;
    m.advance = m.width;
    // Only the pen step and the left shift become proportional. The quad keeps its cell width, so
    // neighbouring quads may overlap.
    if (spacing_type == 2) {
        m.offset = c.offset;
        m.advance = c.advance;
    }
    return m;
}

PrintGC::PrintGC() : font(g_default_font) {}

void PrintGC::setPrintArea(float x, float y, float width, float height, int32_t mode)
{
    area_x = x;
    area_y = y;
    area_width = width;
    area_height = height;
    area_set = 1;
    resolution_mode = mode;
    // The line start moves along with the cursor, because printCodes returns to line_x after each
    // line feed.
    cursor_x = line_x = x;
    cursor_y = line_y = y;
}

void PrintGC::locateCell(float column, float row, int32_t mode)
{
    if (!font) return;
    // A column is the font's column ratio times the display width, plus the character spacing.
    // With ratio 0.5, width 24 and spacing 2, column 3 lies at 3 * 14 = 42.
    const float ratio = font->desc ? font->desc->column_ratio : 0.0f;
    cursor_x = line_x = column * (ratio * font->display_width + font->character_spacing);
    cursor_y = line_y = row * (font->display_height + font->line_spacing);
    resolution_mode = mode;
}

void PrintGC::printString(uint32_t flags, const char* text, int32_t length)
{
    char16_t codes[kMaxCodes + 1];
    const int32_t count = to_codes(codes, text, length);
    if (count < 0) {
        prj::print("can't print string !!:\n");
        return;
    }
    printCodes(flags, codes, count);
}

int32_t PrintGC::vprintf(uint32_t flags, const char* format, va_list args)
{
    char text[kFormatSize];
    const int32_t length = prj::vsnprintf(text, sizeof text, format, args);
    if (length < 0) return length;
    // Takes the shorter of the reported length and the text really in the buffer, so the
    // conversion stays inside the terminated text.
    const int32_t used = int32_t(std::min<size_t>(size_t(length), std::strlen(text)));
    char16_t codes[kMaxCodes + 1];
    const int32_t count = prj::utf8_to_utf16(codes, text, kMaxCodes, size_t(used));
    if (count < 0) {
        prj::print("can't print string !!:\n");
        // The result is the formatter's length in bytes, even when the conversion fails and
        // nothing is printed; it is not a count of characters drawn.
        return length;
    }
    printCodes(flags, codes, count);
    return length;
}

int32_t PrintGC::printf_flags(uint32_t flags, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const int32_t length = vprintf(flags, format, args);
    va_end(args);
    return length;
}

int32_t PrintGC::printf(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    // The advance flag leaves the cursor behind the text, so consecutive calls continue on the
    // same line.
    const int32_t length = vprintf(kPrintAdvance, format, args);
    va_end(args);
    return length;
}

void PrintGC::printCodes(uint32_t flags, const char16_t* codes, int32_t count)
{
    if (!font || !codes || count < 0) return;
    // Once an area has been set, every print is clipped to it, whether or not the caller passes
    // the clip flag.
    if (area_set) flags |= kPrintClip;
    if (font->needsTexelInset()) flags |= kPrintTexelInset;
    const char16_t* end = codes + count;
    const char16_t* piece = codes;
    for (const char16_t* p = codes; p < end; ++p) {
        if (*p != u'\n') continue;
        float w = 0.0f, h = 0.0f;
        drawLine(flags, piece, p, &w, &h);
        cursor_x = line_x;
        // The height from drawLine includes the lines it wrapped, so the next piece starts below
        // all of them. An empty piece that passes the clip test still has the display height,
        // which keeps blank lines open.
        cursor_y = cursor_y + h + font->line_spacing;
        line_y = cursor_y;
        piece = p + 1;
        // A line feed at the very end moves the cursor down but draws no empty piece after it.
        if (piece == end) return;
    }
    float w = 0.0f, h = 0.0f;
    drawLine(flags, piece, end, &w, &h);
}

void PrintGC::drawLine(uint32_t flags, const char16_t* begin, const char16_t* end, float* out_width,
                       float* out_height)
{
    if (out_width) *out_width = 0.0f;
    if (out_height) *out_height = 0.0f;
    const PrintGCFont* f = font;
    if (!f || f->scale_x == 0.0f || f->scale_y == 0.0f) return;
    const bool clip = (flags & kPrintClip) != 0;
    // The test uses the cursor before any alignment, and a piece whose first line is not wholly
    // inside the area vertically is dropped, with both sizes left at 0.
    if (clip && (cursor_y < area_y || cursor_y + f->display_height > area_y + area_height)) return;

    std::vector<SprArgs::Quad> quads;
    quads.reserve(256);
    // Display units are divided by the scale because the whole layout is scaled up again later:
    // spacing 2 and height 12 at scale 0.5 give 28 texels, which are drawn as 14 units.
    const float line_advance = (f->line_spacing + f->display_height) / f->scale_y;
    const bool wrap = clip && (flags & kPrintWrap) != 0 && line_advance > 0.0f;
    const float spacing = f->character_spacing / f->scale_x;
    // The area's edges as seen from the cursor, in texels. With the cursor at 100, the area at 80,
    // width 200 and scale 0.5, they are -40 and 360.
    const float left = (area_x - cursor_x) / f->scale_x;
    const float right = (area_x - cursor_x + area_width) / f->scale_x;
    float pen = 0.0f, e = 0.0f, widest = 0.0f;
    char16_t previous = 0;
    const char16_t* line_first = begin;   // first code of the current wrapped line
    const char16_t* after_space = nullptr;  // the code after the last space drawn on it
    size_t space_vertices = 0;

    auto push_glyph_quad = [&](const CharMetrics& m) {
        float tx = m.tex_x, ty = m.tex_y, tw = m.width, th = m.height;
        // Only the sampled rectangle shrinks, by half a texel on each side; the drawn quad keeps
        // its size. A 24-texel cell at 48 is sampled from 48.5 to 71.5.
        if (flags & kPrintTexelInset) {
            tx += 0.5f;
            ty += 0.5f;
            tw -= 1.0f;
            th -= 1.0f;
        }
        const float x0 = pen - m.offset, x1 = x0 + m.width;
        const float y0 = e, y1 = e + f->glyph_height;
        const SprArgs::Quad corners[4] = {
            {x0, y0, 0.0f, tx, ty, {color[0], color[1], color[2], color[3]}},
            {x1, y0, 0.0f, tx + tw, ty, {color[0], color[1], color[2], color[3]}},
            {x1, y1, 0.0f, tx + tw, ty + th, {color[0], color[1], color[2], color[3]}},
            {x0, y1, 0.0f, tx, ty + th, {color[0], color[1], color[2], color[3]}},
        };
        quads.insert(quads.end(), corners, corners + 4);
    };

    for (const char16_t* p = begin; p < end;) {
        const char16_t code = *p;
        // Control codes and 127 take no quad and no advance, but a non-zero one still counts as
        // the previous character, so spacing is added before the next glyph.
        if (!printable(code)) {
            previous = code;
            ++p;
            continue;
        }
        const CharMetrics m = f->getCharMetrics(code);
        // Spacing goes between characters. Previous is 0 at the start of the piece and again after
        // a wrap, so a line's first glyph sits at the pen origin.
        if (previous != 0) pen += spacing;
        const bool fits = !clip || (pen >= left && pen + m.advance <= right);
        if (fits) {
            push_glyph_quad(m);
            pen += m.advance;
            previous = code;
            ++p;
            if (code == u' ') {
                after_space = p;
                space_vertices = quads.size();
            }
            continue;
        }
        if (wrap && f->display_height + f->line_spacing + e * f->scale_y <= area_height) {
            if (p == line_first) {
                // Wider than the whole area: it goes alone on its line, so the text moves on.
                push_glyph_quad(m);
                pen += m.advance;
                previous = code;
                ++p;
                continue;
            }
            // By default the character that did not fit opens the next line. With
            // kPrintWrapSpaces, a space that does not fit is swallowed instead.
            const char16_t* resume = p;
            if ((flags & kPrintWrapSpaces) && code == u' ') {
                resume = p + 1;
            } else if ((flags & kPrintWrapSpaces) && after_space) {
                // Takes back the quads of the unfinished word, which is laid out again on the next
                // line and would otherwise be drawn twice. If the second "d" of "ab cdd"
                // overflows, 20 vertices are cut to 12 and the text resumes at "c".
                quads.resize(space_vertices);
                resume = after_space;
            }
            widest = std::max(widest, pen);
            // Pen 0 is the cursor's x, so wrapped lines start below the cursor and not at the
            // area's left edge.
            pen = 0.0f;
            e += line_advance;
            previous = 0;
            p = line_first = resume;
            after_space = nullptr;
            continue;
        }
        // Without a wrap, text past the right edge ends the line. A glyph left of the area or
        // across its right edge is skipped but still advances the pen, so later glyphs keep their
        // places and the width counts it.
        if (pen > right) break;
        pen += m.advance;
        previous = code;
        ++p;
    }
    widest = std::max(widest, pen);
    const float width = widest * f->scale_x;
    const float height = e * f->scale_y + f->display_height;

    float x = cursor_x, y = cursor_y;
    // The horizontal flags exclude one another in this order, so advance wins over any alignment.
    // Alignment shifts only the drawn position, never the cursor.
    if (flags & kPrintAdvance) {
        cursor_x += width;
    } else if (flags & kPrintRight) {
        x -= width;
    } else if (flags & kPrintCentreArea) {
        if (clip) {
            x = area_x + area_width / 2.0f - width / 2.0f;
        } else {
            float sw, sh;
            screen_size(resolution_mode, &sw, &sh);
            x = sw / 2.0f - width / 2.0f;
        }
    } else if (flags & kPrintCentreCursor) {
        x -= width / 2.0f;
    }
    // Vertical placement is independent of the horizontal flags. The area or screen form centres
    // the full wrapped height, the cursor form only half of one line's display height.
    if (flags & kPrintMiddleArea) {
        if (clip) {
            y = area_y + area_height / 2.0f - height / 2.0f;
        } else {
            float sw, sh;
            screen_size(resolution_mode, &sw, &sh);
            y = sh / 2.0f - height / 2.0f;
        }
    } else if (flags & kPrintMiddleCursor) {
        y -= f->display_height / 2.0f;
    }

    if (!quads.empty()) {
        SprArgs args;
        args.id = int32_t(f->getSpriteId());
        args.position[0] = x;
        args.position[1] = y;
        args.scale[0] = f->scale_x;
        args.scale[1] = f->scale_y;
        // Effect bit 0x10 selects SPR_BLEND_ADD; otherwise the blend is normal.
        args.blend_mode = (effect_flags & 0x10) ? 2 : 0;
        args.resolution_mode = args.size_resolution_mode = resolution_mode;
        args.priority = priority;
        args.layer_offset = layer_offset;
        // Position and scale must be filled in before this call, which applies them to the
        // vertices and then neutralises them. The vertices are copied to the frame's pool, so the
        // local vector may go away afterwards.
        args.set_vertices(quads.data(), quads.size());
        spr_put(args);
    }
    if (out_width) *out_width = width;
    if (out_height) *out_height = height;
}

// Follows the pen rules of drawLine, but breaks between characters at the wrap width and knows no
// area or print flags. Without a font, or with a zero scale, both sizes are 0.
void PrintGC::measureLine(const char16_t* begin, const char16_t* end, float wrap_width, float* out_width,
                          float* out_height)
{
    const PrintGCFont* f = font;
    float widest = 0.0f, line = 0.0f, e = 0.0f;
    if (f && f->scale_x != 0.0f && f->scale_y != 0.0f) {
        const bool wrap = wrap_width > 0.0f;
        const float limit = wrap_width / f->scale_x;
        const float spacing = f->character_spacing / f->scale_x;
        char16_t previous = 0;
        bool line_empty = true;
        for (const char16_t* p = begin; p < end;) {
            const char16_t code = *p;
            if (!printable(code)) {
                previous = code;
                ++p;
                continue;
            }
            const CharMetrics m = f->getCharMetrics(code);
            if (previous != 0) line += spacing;
            // A character wider than the limit stays alone on its line instead of wrapping again.
            if (wrap && !line_empty && line + m.advance > limit) {
                widest = std::max(widest, line);
                line = 0.0f;
                e += (f->line_spacing + f->display_height) / f->scale_y;
                previous = 0;
                line_empty = true;
                // The character is not consumed: it is measured again as the first of the new
                // line, this time without spacing before it.
                continue;
            }
            line += m.advance;
            line_empty = false;
            previous = code;
            ++p;
        }
        widest = std::max(widest, line);
        if (out_width) *out_width = widest * f->scale_x;
        if (out_height) *out_height = e * f->scale_y + f->display_height;
        return;
    }
    if (out_width) *out_width = 0.0f;
    if (out_height) *out_height = 0.0f;
}

void PrintGC::measureCodes(const char16_t* codes, int32_t count, float wrap_width, float* out_width,
                           float* out_height)
{
    float width = 0.0f, height = 0.0f;
    if (codes && count > 0 && font) {
        const char16_t* end = codes + count;
        const char16_t* piece = codes;
        bool first = true;
        while (piece < end) {
            const char16_t* stop = std::find(piece, end, u'\n');
            float w = 0.0f, h = 0.0f;
            measureLine(piece, stop, wrap_width, &w, &h);
            width = std::max(width, w);
            // Line spacing counts only between lines: two lines of height 20 with spacing 4
            // measure 44. A line feed at the end adds nothing, since no piece follows it.
            height += first ? h : h + font->line_spacing;
            first = false;
            piece = stop == end ? end : stop + 1;
        }
    }
    if (out_width) *out_width = width;
    if (out_height) *out_height = height;
}

void PrintGC::measureString(const char* text, int32_t length, float wrap_width, float* width, float* height)
{
    char16_t codes[kMaxCodes + 1];
    const int32_t count = to_codes(codes, text, length);
    if (count < 0) {
        prj::print("can't print string !!\n");
        // Malformed text still writes both results, so a caller never reads unset sizes.
        if (width) *width = 0.0f;
        if (height) *height = 0.0f;
        return;
    }
    measureCodes(codes, count, wrap_width, width, height);
}

void PrintGC::drawRect(const float rect[4], int32_t mode)
{
    // Packs the red, green, blue, alpha bytes as 0xAARRGGBB: {255, 128, 0, 255} becomes
    // 0xFFFF8000. The casts keep the shift by 24 out of signed arithmetic.
    const uint32_t argb = uint32_t(color[3]) << 24 | uint32_t(color[0]) << 16 | uint32_t(color[1]) << 8 | color[2];
    // The frame takes two opposite corners, so {10, 20, 100, 50} is passed as 10, 20, 110, 70,
    // whereas fillRect hands its rectangle on unchanged.
    spr_put_rect_frame(rect[0], rect[1], rect[0] + rect[2], rect[1] + rect[3], mode, priority, argb, 0);
}

void PrintGC::fillRect(const float rect[4], int32_t mode) { spr_put_box(rect, mode, priority, background, 0); }

}  // namespace app

void print_gc_default_font_create()
{
    // Repeated calls keep the existing font, and a failed allocation leaves the pointer null. The
    // constructor selects font 0, so the font map must have its data by then; otherwise the scale
    // stays 0 and nothing is drawn with it.
    if (!g_default_font) g_default_font = new (std::nothrow) app::PrintGCFont();
}

void print_gc_default_font_destroy()
{
    // Contexts keep their own copy of this pointer, so none may print or measure with it after
    // this.
    delete g_default_font;
    g_default_font = nullptr;
}

app::PrintGCFont* print_gc_default_font() { return g_default_font; }
