// The text print context of menus, windows and HUDs, and its font selection.
#pragma once

#include <cstdint>

namespace app {

struct FontDesc;

class PrintGCFont {
public:
    // Font 0.
    PrintGCFont();
    void setFont(int32_t font_id);
    // 0 fixed cells, 1 half-width cells, 2 proportional (when the font allows it).
    void setSpacingType(int32_t type);
    // Drawn size of one glyph cell, both axes.
    void setSize(float size);

    int32_t font_id = -1;
    const FontDesc* desc = nullptr;
    int32_t spacing_type = 0;
    float glyph_width = 0.0f, glyph_height = 0.0f;
    float pitch_x = 0.0f, pitch_y = 0.0f;
    float display_width = 0.0f, display_height = 0.0f;
    float scale_x = 0.0f, scale_y = 0.0f;
    float character_spacing = 0.0f;  // between two characters, in display units
    float line_spacing = 0.0f;       // between two lines, in display units
};

class PrintGC {
public:
    PrintGC();

    // Stores the area, selects the resolution mode and puts the cursor at the area's top-left.
    void setPrintArea(float x, float y, float width, float height, int32_t resolution_mode);
    // The size of the text as printed, wrapped at the width when it is above 0.
    void measureString(const char* text, int32_t length, float wrap_width, float* width, float* height);
    // Formats and prints at the cursor with the print flags; the formatter's length.
    int32_t printf_flags(uint32_t flags, const char* format, ...) __attribute__((format(printf, 3, 4)));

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
