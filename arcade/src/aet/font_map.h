// The font-map manager: the three bitmap fonts of the text print context, their built-in
// descriptors and the character tables of the font map file "rom/fontmap.bin".
#pragma once

#include <cstdint>
#include <vector>

#include "port/file.h"

namespace app {

// One character of a font: its glyph cell and its proportional metrics.
struct FontCharaData {
    uint8_t valid;    // 1 when a table (default or file) gave the character
    uint8_t half;     // the glyph is half the cell width
    uint8_t column;   // cell column in the font texture
    uint8_t row;      // cell row in the font texture
    uint8_t offset;   // proportional offset
    uint8_t advance;  // proportional advance
};
static_assert(sizeof(FontCharaData) == 6);

// One font: its texture sprite, cell sizes and character table.
struct FontDesc {
    uint32_t sprite_id = 0;  // database sprite id of the font texture
    uint8_t width = 0, height = 0;
    uint8_t width_with_margin = 0, height_with_margin = 0;
    uint8_t min_charcell = 0, max_charcell = 0;
    int32_t fontmap_uid = -1;  // -1: the font has no record in the file
    float column_ratio = 0.0f;  // min_charcell / max_charcell
    int32_t default_cell_count = 0;
    uint32_t cells_per_row = 0;
    std::vector<FontCharaData> chara;  // indexed by character code
    uint8_t proportional = 0;

    void init(uint32_t sprite, uint8_t w, uint8_t h, uint8_t w_margin, uint8_t h_margin, uint8_t min_cell,
              uint8_t max_cell, int32_t uid);
    void setCharCell(uint8_t min_cell, uint8_t max_cell);
    // The entry of the code; a code past the table gives a shared all-zero record.
    const FontCharaData& getCharaData(uint32_t code) const;
};

// The record a caller selects a font by.
struct FontData {
    FontDesc* desc = nullptr;
    int16_t display_width = 0, display_height = 0;
    int16_t character_spacing = 0, line_spacing = 0;
    uint8_t proportional_permission = 0;

    FontData() = default;
    FontData(FontDesc* font_desc, uint8_t permission);
    void setSize(int16_t width, int16_t height);
    void setSpacing(int16_t character, int16_t line);
};

class FontMapMgr {
public:
    FontMapMgr();
    FontMapMgr(const FontMapMgr&) = delete;
    FontMapMgr& operator=(const FontMapMgr&) = delete;

    void load();
    bool isLoading();
    void unload();
    // Replaces the character tables of the fonts the file names; data may be null.
    void parse(const void* data, uint64_t size);
    // The record of font 0, 1 or 2; any other id reports and gives font 0.
    FontData* get_font_data(int32_t font_id);
    void setFontData(int32_t record, int32_t descriptor, uint8_t permission);

    File file;
    uint8_t loaded = 0;
    FontData data[3];
    FontDesc desc[3];
};

}  // namespace app

// The singleton of the start-up and teardown lists.
void font_map_create();
void font_map_destroy();
app::FontMapMgr* get_font_map_mgr();
app::FontData* font_map_get_font_data(int32_t font_id);

// Requests the file unless it is loaded.
void font_map_load();
// True while the request is busy; parses the file once it has arrived.
bool font_map_is_loading();
// Closes the request and clears the loaded flag.
void font_map_unload();
