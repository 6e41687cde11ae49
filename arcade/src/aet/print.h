// The global text printer: prints at a cursor with one of 63 print fonts, a colour, a scale
// and effects, into the sprite draw lists of the frame.
#pragma once

#include <cstdarg>
#include <cstdint>

// The double-byte page layout of the page-layout fonts (56 to 60).
struct PrintPageLayout {
    int32_t page0_sprite;
    const int32_t* page_sprites;  // one per page
    int64_t page_count;
    int16_t columns, rows;
    uint8_t first_page[4];  // of the code blocks 0x8140, 0x889F, 0x989F and 0xE040
};

// One row of the print font table.
struct PrintFontDesc {
    int32_t sprite_id;            // database sprite id; -1 for fonts 56 to 62
    const uint8_t* width_table;   // bearing and advance per code, font 2 only
    int16_t glyph_width, glyph_height;
    int16_t display_width, display_height;
    int16_t first_code;  // the code of cell 0
    int16_t zero;
    int16_t unused;
    const PrintPageLayout* page;
};

struct PrintState {
    float cursor_x, cursor_y;
    float line_x, line_y;
    float character_spacing;
    float line_spacing;
    float scale_x, scale_y;
    float ratio_x, ratio_y;
    float glyph_height, glyph_width;
    float display_width, display_height;
    uint32_t color;
    uint32_t shadow_color;
    uint32_t effects;
    float skew;
    int32_t align;
    uint32_t saved_color;
    float priority;
    int32_t layer_offset;
    int32_t font_id;
    uint8_t area_set;
    float area[4];
    uint8_t area_fade;
    const uint8_t* width_table;
    const PrintFontDesc* font;
    int32_t resolution_mode;
    uint8_t in_pass;
};

// Effect bits.
constexpr uint32_t kPrintShadow = 0x2;
constexpr uint32_t kPrintThickShadow = 0x4;
constexpr uint32_t kPrintOutline = 0x8;
constexpr uint32_t kPrintBlendAdd = 0x10;
constexpr uint32_t kPrintPassBlendAdd = 0x20;

// Special positions, replaced by the screen's centre and edges.
constexpr float kPrintCentreX = -10000.0f;
constexpr float kPrintCentreY = -10001.0f;
constexpr float kPrintBottom = -10002.0f;
constexpr float kPrintRightEdge = -10003.0f;

constexpr int32_t kPrintFontCount = 63;
const PrintFontDesc* print_font_desc(int32_t font);
// The current state.
PrintState* print_get_state();

// Both print states to their defaults, the main state current, the debug text screen cleared;
// once at game initialisation. print_reset leaves the debug text screen.
void print_init();
void print_reset();
void print_select_state(int32_t state);
void print_begin_state(int32_t state);
void print_end_state(int32_t state);

void print_locate(float x, float y, int32_t screen_mode);
void print_locate_cell(float column, float row, int32_t screen_mode);
void print_locate_rel(float dx, float dy, int32_t screen_mode);
void print_locate_rel_cell(float columns, float rows, int32_t screen_mode);
void print_locate_area(const float area[4], int32_t screen_mode);
void print_locate_area_fade(float x, float y, const float area[4], int32_t screen_mode);

// Selects a print font (0 to 62; others are ignored) and returns the state to its defaults.
void print_set_font(int32_t font);
uint32_t print_set_color(uint32_t color);
void print_set_color_rgba(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha);
void print_set_alpha(float alpha);
void print_push_color(uint32_t color);
void print_pop_color();
void print_set_shadow_color(uint32_t color);
void print_set_shadow_color_rgba(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha);
void print_set_shadow_alpha(float alpha);
void print_set_priority(int32_t priority);
void print_set_layer_offset(int32_t offset);
void print_set_scale(float x, float y);
void print_set_align(int32_t mode);
// 0 clears the effect bits; other values are or-ed in.
void print_set_effects(uint32_t bits);

int32_t print_get_priority();
uint32_t print_get_color();
uint32_t print_get_effects();
int32_t print_get_align();
int32_t print_get_layer_offset();
int32_t print_get_screen_mode();
void print_get_pos(float* x, float* y);
void print_get_scale(float* x, float* y);
// The display size of the current font.
void print_get_cell_size(float* width, float* height);
float print_get_alpha();
float print_get_shadow_alpha();

// Prints UTF-8 text at the cursor; the number of characters printed, or -1.
int32_t print_string(const char* text, int32_t length);
int32_t print_codes(const char16_t* codes, int32_t count);
// Formats and prints without the effect passes; the length printed.
int32_t print_vprintf(const char* format, va_list args);
// Prints the effect passes, then the text; the length printed.
int32_t print_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
// As print_printf with the layer offset 0 before and after.
int32_t print_printf_no_offset(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The rectangle (0, 0, width, height) the text covers from the cursor; the cursor stays.
void print_get_rect(const char* text, float rect[4]);
void print_get_rect_codes(const char16_t* codes, int32_t count, float rect[4]);


// The code map "./rom/code_map.bin" of the page-layout fonts: font codes by character code and
// the cells of layouts A and B precomputed from them.
struct PageCell {
    uint8_t column, row, page;  // page 0xFF: no glyph
};
class CodeMap {
public:
    CodeMap();
    // Builds the tables from the file's records (a 16-bit font code, a 16-bit character code;
    // ended by character code 0 or by the end of the data) and the built-in pairs.
    void build(const uint8_t* data, uint64_t size);
    uint16_t font_code(uint16_t code) const { return font_codes[code]; }
    PageCell cell(int32_t layout, uint16_t code) const { return cells[layout == 1 ? 1 : 0][code]; }

    uint16_t font_codes[65536];
    PageCell cells[2][65536];

private:
    void set(uint16_t font_code, uint16_t code);
};
// The cell of a font code in a page layout; false when it has none.
bool print_page_cell(const PrintPageLayout& layout, uint16_t font_code, PageCell* cell);
const PrintPageLayout& print_page_layout(int32_t layout);  // 0: A, 1: B
void code_map_load();
bool code_map_is_loading();
void code_map_free();
CodeMap* get_code_map();
