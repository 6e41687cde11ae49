// The text print context of menus, windows and HUDs, and its font selection.
#pragma once

#include <cstdarg>
#include <cstdint>

namespace app {

struct FontDesc;

// Glyph metrics in texels of the font texture.
struct CharMetrics {
    float tex_x, tex_y;
    float width, height;
    float offset, advance;
};

class PrintGCFont {
public:
    // Font 0.
    PrintGCFont();
    explicit PrintGCFont(int32_t font_id);
    // The font at a display size.
    PrintGCFont(int32_t font_id, float width, float height);
    void setFont(int32_t font_id);
    // 0 fixed cells, 1 half-width cells, 2 proportional (when the font allows it).
    void setSpacingType(int32_t type);
    // Drawn size of one glyph cell, both axes.
    void setSize(float size);
    void setSizeWH(float width, float height);
    float getWidth() const { return display_width; }
    uint32_t getSpriteId() const;
    // A scaled font without gaps between its cells samples half a texel inside each cell.
    bool needsTexelInset() const;
    CharMetrics getCharMetrics(uint32_t code) const;

    int32_t font_id = -1;
    const FontDesc* desc = nullptr;
    int32_t spacing_type = 0;
    float glyph_width = 0.0f, glyph_height = 0.0f;
    float pitch_x = 0.0f, pitch_y = 0.0f;
    float display_width = 0.0f, display_height = 0.0f;
    float scale_x = 0.0f, scale_y = 0.0f;
    float character_spacing = 0.0f;  // between two characters, in display units
    float line_spacing = 0.0f;       // between two lines, in display units

private:
    void update_scale();
};

// Print flags.
constexpr uint32_t kPrintAdvance = 0x1;
constexpr uint32_t kPrintRight = 0x2;
constexpr uint32_t kPrintCentreArea = 0x4;
constexpr uint32_t kPrintCentreCursor = 0x8;
constexpr uint32_t kPrintMiddleArea = 0x10;
constexpr uint32_t kPrintMiddleCursor = 0x20;
constexpr uint32_t kPrintClip = 0x200;
constexpr uint32_t kPrintTexelInset = 0x400;
constexpr uint32_t kPrintWrap = 0x800;
constexpr uint32_t kPrintWrapSpaces = 0x1000;

class PrintGC {
public:
    PrintGC();
    virtual ~PrintGC() = default;

    // Stores the area, selects the resolution mode and puts the cursor at the area's top-left.
    void setPrintArea(float x, float y, float width, float height, int32_t resolution_mode);
    void locateCell(float column, float row, int32_t resolution_mode);
    // Prints UTF-8 text (a negative length: up to the terminator); nothing when it is malformed.
    void printString(uint32_t flags, const char* text, int32_t length);
    // Formats and prints at the cursor with the print flags; the formatter's length.
    int32_t printf_flags(uint32_t flags, const char* format, ...) __attribute__((format(printf, 3, 4)));
    int32_t printf(const char* format, ...) __attribute__((format(printf, 2, 3)));
    int32_t vprintf(uint32_t flags, const char* format, va_list args);
    void printCodes(uint32_t flags, const char16_t* codes, int32_t count);
    // One line of codes (no line feed) as one sprite draw; its width and height.
    virtual void drawLine(uint32_t flags, const char16_t* begin, const char16_t* end, float* width, float* height);
    // The size of the text as printed, wrapped at the width when it is above 0.
    void measureString(const char* text, int32_t length, float wrap_width, float* width, float* height);
    void measureCodes(const char16_t* codes, int32_t count, float wrap_width, float* width, float* height);
    void measureLine(const char16_t* begin, const char16_t* end, float wrap_width, float* width, float* height);
    // A rectangle outline in the text colour and a filled one in the background colour (x, y, w, h).
    void drawRect(const float rect[4], int32_t resolution_mode);
    void fillRect(const float rect[4], int32_t resolution_mode);

    uint8_t color[4] = {255, 255, 255, 255};  // red, green, blue, alpha
    uint8_t background[4] = {128, 128, 128, 255};
    uint8_t area_set = 0;
    float area_x = 0.0f, area_y = 0.0f, area_width = 0.0f, area_height = 0.0f;
    int32_t priority = 7;
    int32_t layer_offset = 0;
    int32_t resolution_mode = 9;
    uint32_t effect_flags = 0;
    float cursor_x = 0.0f, cursor_y = 0.0f;
    float line_x = 0.0f, line_y = 0.0f;
    PrintGCFont* font = nullptr;
};

}  // namespace app

// The shared default font (font 0) of every new context.
void print_gc_default_font_create();
void print_gc_default_font_destroy();
app::PrintGCFont* print_gc_default_font();
