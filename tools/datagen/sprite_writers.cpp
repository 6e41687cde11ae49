// Sprite database and sprite set writers.
#include "tools/datagen/sprite_writers.h"

#include <algorithm>
#include <cstring>

#include "tools/datagen/debug_font.h"
#include "tools/datagen/farc_writer.h"
#include "tools/datagen/font_writers.h"

namespace datagen {
namespace {

void put32(Bytes& b, size_t at, uint32_t v)
{
    if (b.size() < at + 4) b.resize(at + 4);
    for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(v >> (8 * i));
}

void putf(Bytes& b, size_t at, float v)
{
    uint32_t u;
    std::memcpy(&u, &v, 4);
    put32(b, at, u);
}

// Appends a zero-terminated name; its offset.
uint32_t add_name(Bytes& b, const std::string& name)
{
    const uint32_t at = uint32_t(b.size());
    b.insert(b.end(), name.begin(), name.end());
    b.push_back(0);
    return at;
}

// One texture entry: signature, level count 1, info word, the level's offset, then the level
// header (signature, width, height, format: 2 = RGBA8 for one colour, two words) and its pixels.
Bytes texture_entry(const SprTextureIn& t)
{
    Bytes e;
    put32(e, 0, 0x03505854);
    put32(e, 4, 1);
    put32(e, 8, 0);
    put32(e, 12, 16);
    put32(e, 16, 0);
    put32(e, 20, uint32_t(t.width));
    put32(e, 24, uint32_t(t.height));
    put32(e, 28, t.pixels.empty() ? 2 : uint32_t(t.format));
    put32(e, 32, 0);
    put32(e, 36, 0);
    if (!t.pixels.empty()) {
        e.insert(e.end(), t.pixels.begin(), t.pixels.end());
        return e;
    }
    for (int32_t i = 0; i < t.width * t.height; ++i)
        for (int k = 0; k < 4; ++k) e.push_back(uint8_t(t.rgba >> (24 - 8 * k)));
    return e;
}

}  // namespace

Bytes spr_db_image(const std::vector<SprDbSetIn>& sets, const std::vector<SprDbSpriteIn>& sprites)
{
    Bytes b;
    const uint32_t set_table = 16;
    const uint32_t sprite_table = set_table + 16 * uint32_t(sets.size());
    put32(b, 0, uint32_t(sets.size()));
    put32(b, 4, sets.empty() ? 0 : set_table);
    put32(b, 8, uint32_t(sprites.size()));
    put32(b, 12, sprites.empty() ? 0 : sprite_table);
    b.resize(sprite_table + 12 * sprites.size());
    for (size_t i = 0; i < sets.size(); ++i) {
        const size_t at = set_table + 16 * i;
        put32(b, at, uint32_t(sets[i].id));
        put32(b, at + 4, add_name(b, sets[i].name));
        put32(b, at + 8, add_name(b, sets[i].file_name));
        put32(b, at + 12, uint32_t(sets[i].index));
    }
    for (size_t i = 0; i < sprites.size(); ++i) {
        const size_t at = sprite_table + 12 * i;
        put32(b, at, uint32_t(sprites[i].id));
        put32(b, at + 4, add_name(b, sprites[i].name));
        put32(b, at + 8, uint32_t(sprites[i].key));
    }
    return b;
}

Bytes txhd_image(const std::vector<SprTextureIn>& textures)
{
    Bytes b;
    put32(b, 0, 0x04505854);
    put32(b, 4, uint32_t(textures.size()));
    put32(b, 8, 0);
    b.resize(12 + 4 * textures.size());
    for (size_t i = 0; i < textures.size(); ++i) {
        put32(b, 12 + 4 * i, uint32_t(b.size()));
        const Bytes e = texture_entry(textures[i]);
        b.insert(b.end(), e.begin(), e.end());
    }
    return b;
}

Bytes spr_set_image(const std::vector<SprTextureIn>& textures, const std::vector<SprSpriteIn>& sprites)
{
    const uint32_t n_tex = uint32_t(textures.size());
    const uint32_t n_spr = uint32_t(sprites.size());
    const uint32_t info = 32;
    const uint32_t tex_names = info + 40 * n_spr;
    const uint32_t spr_names = tex_names + 4 * n_tex;
    const uint32_t attrs = spr_names + 4 * n_spr;
    Bytes b(attrs + 8 * n_spr, 0);
    put32(b, 8, n_tex);
    put32(b, 12, n_spr);
    put32(b, 16, n_spr ? info : 0);
    put32(b, 20, n_tex ? tex_names : 0);
    put32(b, 24, n_spr ? spr_names : 0);
    put32(b, 28, n_spr ? attrs : 0);
    for (uint32_t i = 0; i < n_spr; ++i) {
        const SprSpriteIn& s = sprites[i];
        put32(b, info + 40 * i, uint32_t(s.texture));
        putf(b, info + 40 * i + 24, s.x);
        putf(b, info + 40 * i + 28, s.y);
        putf(b, info + 40 * i + 32, s.width);
        putf(b, info + 40 * i + 36, s.height);
        put32(b, attrs + 8 * i, uint32_t(s.attr));
        put32(b, attrs + 8 * i + 4, uint32_t(s.resolution_mode));
    }
    for (uint32_t i = 0; i < n_tex; ++i) put32(b, tex_names + 4 * i, add_name(b, textures[i].name));
    for (uint32_t i = 0; i < n_spr; ++i) put32(b, spr_names + 4 * i, add_name(b, sprites[i].name));
    while (b.size() % 16) b.push_back(0);
    put32(b, 4, uint32_t(b.size()));
    const Bytes txhd = txhd_image(textures);
    b.insert(b.end(), txhd.begin(), txhd.end());
    return b;
}

Bytes spr_set_farc(const std::string& file_name, const Bytes& set)
{
    return test_support::farc_image({{file_name, set, true}}).bytes;
}

std::vector<SprTextureIn> sample_spr_textures()
{
    return {{"SAMPLE_TEX0", 16, 8, 0xFF8040FFu}, {"SAMPLE_TEX1", 4, 4, 0x20FF20FFu}};
}

std::vector<SprSpriteIn> sample_spr_sprites()
{
    return {{"SAMPLE_A", 0, 0.0f, 0.0f, 8.0f, 8.0f, 0, 9},
            {"SAMPLE_B", 0, 8.5f, 0.0f, 7.5f, 8.0f, 1, 9},
            {"SAMPLE_C", 1, 0.0f, 0.0f, 4.0f, 4.0f, 2, 13}};
}

namespace {

// A font sheet: a cell of pitch_x x pitch_y texels per glyph, columns x rows cells, one alpha
// byte per texel (255 lit, 0 clear); each listed character's glyph, the debug font's glyph of its
// code (0x20-0x7E; other codes stay clear) scaled by whole texels to fit box_width x box_height,
// stands in the top-left corner of its cell (column, row).
struct FontSheetCell {
    uint16_t code;
    int32_t column, row;
};

Bytes font_sheet_alpha(int32_t pitch_x, int32_t pitch_y, int32_t columns, int32_t rows, int32_t box_width,
                       int32_t box_height, const std::vector<FontSheetCell>& cells)
{
    // The debug font: 8 x 8 cells of codes 0x20 to 0x7E, 16 to a row of its 128 x 64 bitmap.
    static const std::vector<uint8_t> font = debug_font_bitmap();
    const int32_t width = pitch_x * columns, height = pitch_y * rows;
    Bytes sheet(size_t(width) * size_t(height), 0);
    const int32_t sx = std::max(1, box_width / 8), sy = std::max(1, box_height / 8);
    for (const FontSheetCell& c : cells) {
        if (c.code < 0x20 || c.code > 0x7E || c.column < 0 || c.column >= columns || c.row < 0 || c.row >= rows)
            continue;
        const int32_t n = c.code - 0x20, fx = (n % 16) * 8, fy = (n / 16) * 8;
        for (int32_t y = 0; y < 8 * sy && y < pitch_y; ++y)
            for (int32_t x = 0; x < 8 * sx && x < pitch_x; ++x)
                if (font[size_t((fy + y / sy) * 128 + fx + x / sx)])
                    sheet[size_t((c.row * pitch_y + y) * width + c.column * pitch_x + x)] = 255;
    }
    return sheet;
}

// The sprites of the fonts, in the resident set 10: print fonts 0 to 3 (sprites 401, 399 and
// 400: codes 0 to 255 in 16 x 16 cells of the glyph size) and fonts 1 and 2 of the text print
// context (sprites 54029 and 54235: the letters of the sample font map at their cells; the sheet
// covers the 16 x 16 cells of the built-in tables too), each on an alpha texture of its own that
// it covers whole.
constexpr int32_t kFontSprSet = 10;

struct FontSheetIn {
    int32_t id;
    std::string name;
    int32_t width, height;
    Bytes alpha;
};

// A print font: codes 0 to 255 in 16 x 16 cells of the glyph size.
FontSheetIn print_font_sheet(int32_t id, const char* name, int32_t glyph_width, int32_t glyph_height)
{
    std::vector<FontSheetCell> cells;
    for (uint16_t code = 0x20; code <= 0x7E; ++code) cells.push_back({code, code % 16, code / 16});
    return {id, name, 16 * glyph_width, 16 * glyph_height,
            font_sheet_alpha(glyph_width, glyph_height, 16, 16, glyph_width, glyph_height, cells)};
}

// A font of the text print context: the sample font map's characters of uid at their cells,
// half-width ones in the left half of the cell; at least 16 x 16 cells, the built-in table's.
FontSheetIn context_font_sheet(int32_t id, const char* name, uint32_t uid)
{
    for (const FontMapFontIn& f : sample_fontmap_fonts()) {
        if (f.uid != uid) continue;
        int32_t columns = 16, rows = 16;
        std::vector<FontSheetCell> cells;
        bool half = false;
        for (const FontMapCharIn& c : f.chars) {
            columns = std::max(columns, int32_t(c.column) + 1);
            rows = std::max(rows, int32_t(c.row) + 1);
            cells.push_back({c.code, c.column, c.row});
            half = half || c.half;
        }
        const int32_t box = half ? f.width / 2 : f.width;
        return {id, name, columns * f.width_with_margin, rows * f.height_with_margin,
                font_sheet_alpha(f.width_with_margin, f.height_with_margin, columns, rows, box, f.height, cells)};
    }
    return {};
}

const std::vector<FontSheetIn>& font_sheets()
{
    static const std::vector<FontSheetIn> sheets = {
        print_font_sheet(401, "PRINT_FONT_8X12", 8, 12),
        print_font_sheet(399, "PRINT_FONT_10X16", 10, 16),
        print_font_sheet(400, "PRINT_FONT_16X24", 16, 24),
        context_font_sheet(54029, "FONTMAP_FONT_32X32", 0),
        context_font_sheet(54235, "FONTMAP_FONT_48X48", 1),
    };
    return sheets;
}


// The screens' own sprites, each on a small texture of its own that it covers whole: a solid
// colour, or for a digit the debug font's glyph on an alpha sheet. The match HUD's (life and
// trail gauges, name plates, the digit rows of the timer, the drink points and the score) are in
// set 302, loaded at the boot with the HUD's layout set 303 and kept; the icons that the menus
// and the select and customize screens share (partner mark, licence class icons, route and
// character icons) in the resident set 611; the customize screen's own (part categories, markers,
// costume plates, the sample item icon 0) in its common set 619; the command demo's in
// training's set 618.
struct OwnSpriteIn {
    int32_t id;
    std::string name;
    int32_t width, height;
    uint32_t rgba;  // the colour of every texel when alpha is empty
    Bytes alpha = {};
};

void add_solid(std::vector<OwnSpriteIn>* list, int32_t first, int32_t last, int32_t width, int32_t height,
               uint32_t rgba, const char* name)
{
    for (int32_t id = first; id <= last; ++id)
        list->push_back({id, std::string(name) + "_" + std::to_string(id), width, height, rgba});
}

// Ten digit sprites, 0 to 9 from first on.
void add_digits(std::vector<OwnSpriteIn>* list, int32_t first, int32_t width, int32_t height, const char* name)
{
    for (int32_t d = 0; d < 10; ++d)
        list->push_back({first + d, std::string(name) + "_" + std::to_string(d), width, height, 0,
                         font_sheet_alpha(width, height, 1, 1, width, height, {{uint16_t('0' + d), 0, 0}})});
}

constexpr int32_t kHudSprSet = 302;
constexpr int32_t kSharedIconSprSet = 611;
constexpr int32_t kTrainingSprSet = 618;
constexpr int32_t kCustomizeSprSet = 619;

const std::vector<OwnSpriteIn>& own_sprites(int32_t set)
{
    static const std::vector<OwnSpriteIn> none, fonts = [] {
        std::vector<OwnSpriteIn> list;
        for (const FontSheetIn& f : font_sheets()) list.push_back({f.id, f.name, f.width, f.height, 0, f.alpha});
        return list;
    }();
    static const std::vector<OwnSpriteIn> hud = [] {
        std::vector<OwnSpriteIn> list;
        add_solid(&list, 1296, 1296, 16, 24, 0xF0D030FFu, "HUD_LIFE_CAP");
        add_solid(&list, 1297, 1297, 16, 24, 0xE03020FFu, "HUD_TRAIL_CAP");
        add_solid(&list, 1298, 1298, 8, 24, 0xF0D030FFu, "HUD_LIFE_BODY");
        add_solid(&list, 1299, 1299, 8, 24, 0xE03020FFu, "HUD_TRAIL_BODY");
        add_solid(&list, 1320, 1320, 8, 32, 0x203060FFu, "HUD_PLATE_BODY");
        add_solid(&list, 1321, 1321, 16, 32, 0x203060FFu, "HUD_PLATE_END");
        add_digits(&list, 1322, 16, 24, "HUD_DRINK_DIGIT");
        add_digits(&list, 1332, 32, 48, "HUD_TIMER_LARGE_DIGIT");
        add_digits(&list, 1342, 16, 24, "HUD_TIMER_SMALL_DIGIT");
        add_digits(&list, 1427, 16, 24, "HUD_SCORE_DIGIT");
        return list;
    }();
    static const std::vector<OwnSpriteIn> icons = [] {
        std::vector<OwnSpriteIn> list;
        add_solid(&list, 54392, 54397, 32, 32, 0x40A0E0FFu, "LICENCE_CLASS_ICON");
        add_solid(&list, 54454, 54454, 32, 32, 0xE08020FFu, "SEL_PARTNER_MARK");
        add_solid(&list, 54670, 54689, 32, 32, 0x80C0FFFFu, "CHARA_ICON");
        add_solid(&list, 54756, 54758, 32, 32, 0xC0FF80FFu, "ROUTE_ICON");
        return list;
    }();
    static const std::vector<OwnSpriteIn> training = [] {
        std::vector<OwnSpriteIn> list;
        add_solid(&list, 54495, 54495, 32, 32, 0x60E0A0FFu, "TRN_CMD_DEMO");
        return list;
    }();
    static const std::vector<OwnSpriteIn> customize = [] {
        std::vector<OwnSpriteIn> list;
        add_solid(&list, 0, 0, 32, 32, 0xA0A0A0FFu, "ITEM_ICON");
        add_solid(&list, 34, 41, 64, 16, 0x806040FFu, "COSTUME_PLATE");
        add_solid(&list, 54703, 54717, 32, 32, 0x60A0E0FFu, "CUST_PART_ICON");
        add_solid(&list, 54725, 54725, 16, 16, 0xE04040FFu, "CUST_REMOVED_MARK");
        add_solid(&list, 54727, 54727, 16, 16, 0x40E040FFu, "CUST_SET_MARK");
        add_solid(&list, 54737, 54741, 32, 32, 0x3060A0FFu, "CUST_PART_EMPTY");
        return list;
    }();
    switch (set) {
    case kFontSprSet: return fonts;
    case kHudSprSet: return hud;
    case kSharedIconSprSet: return icons;
    case kTrainingSprSet: return training;
    case kCustomizeSprSet: return customize;
    default: return none;
    }
}


// The ids of the sets a run asks for besides set 0, as the runs of the request log showed them,
// and the customize screen's sets (one per character, and the common one, 619); 620 the online
// lobby's.
// Sets 306, 309, 320, 427 and 332 to 347 hold the characters' one-player loading art; 37 the
// result sheet's; 69, 78, 109, 137, 413 and 122 to 136 the versus loading art.
// The card information display's sprites, in a set of their own: the name plates, the rank bar's
// three kinds and its blink, the rank messages and their alternatives.
constexpr int32_t kCardInfoSprSet = 621;
constexpr int32_t kCardInfoSprites[] = {29, 31, 1439, 1440, 1441, 1445, 1446, 1447, 13953, 55108, 55109, 55110};
std::string card_sprite_name(int32_t id) { return "CARD_INFO_" + std::to_string(id); }

constexpr int32_t kScreenSprSets[] = {10, 29, 33, 37, 38, 45, 46, 47, 48, 49, 50, 51, 52, 53, 54, 55, 56, 57, 58, 59, 60, 61, 68, 69, 78, 109, 137, 299, 302, 306, 309, 320, 324, 326, 332, 333, 334, 335, 336, 337, 338, 339, 340, 341, 342, 343, 344, 345, 346, 347, 350, 351, 352, 353, 413, 427, 455, 456, 611, 613, 614, 616, 617, 618, 619, 612, 620, kCardInfoSprSet,
                                      122, 123, 124, 125, 126, 127, 128, 129, 130, 131, 132, 133, 134, 135, 136};

std::string screen_set_member(int32_t id) { return "spr_" + std::to_string(id) + ".bin"; }


}  // namespace

Bytes sample_spr_db()
{
    std::vector<SprDbSetIn> sets{{0, "SPR_SAMPLE", "spr_sample.bin", 0}};
    std::vector<SprDbSpriteIn> sprites{{100, "SAMPLE_A", 0},
                                       {101, "SAMPLE_B", 1},
                                       {102, "SAMPLE_C", 2},
                                       {200, "SAMPLE_TEX0", 0x10000000},
                                       {201, "SAMPLE_TEX1", 0x10000001}};
    int32_t index = 1;
    for (int32_t id : kScreenSprSets) {
        const std::string name = "SPR_SET_" + std::to_string(id);
        sets.push_back({id, name, screen_set_member(id), index});
        if (id == kCardInfoSprSet) {
            for (size_t k = 0; k < std::size(kCardInfoSprites); ++k)
                sprites.push_back({kCardInfoSprites[k], card_sprite_name(kCardInfoSprites[k]), (index << 16) + int32_t(k)});
            ++index;
            continue;
        }
        // Sprite and texture ids of their own, above the sample set's.
        sprites.push_back({100000 + id, name + "_A", index << 16});
        sprites.push_back({200000 + id, name + "_TEX", (index << 16) + 0x10000000});
        // A set's own sprites (the fonts', the screens') follow its first one, in their order.
        for (size_t k = 0; k < own_sprites(id).size(); ++k)
            sprites.push_back({own_sprites(id)[k].id, own_sprites(id)[k].name, (index << 16) + 1 + int32_t(k)});
        ++index;
    }
    return spr_db_image(sets, sprites);
}

const std::vector<SampleSprSetFile>& sample_spr_set_files()
{
    static const std::vector<SampleSprSetFile> files = [] {
        std::vector<SampleSprSetFile> list;
        for (int32_t id : kScreenSprSets)
            list.push_back({id, "rom/2d/spr_" + std::to_string(id) + ".farc",
                            "sprite set " + std::to_string(id) + ": one 4 x 4 texture and " +
                                (id == kCardInfoSprSet ? "the card information display's sprites"
                                 : id == kFontSprSet   ? "one sprite, and the fonts' sheets and sprites"
                                 : !own_sprites(id).empty() ? "one sprite, and the screens' own sprites and textures"
                                                            : "one sprite")});
        return list;
    }();
    return files;
}

Bytes sample_spr_set_farc_of(int32_t id)
{
    const std::string name = "SPR_SET_" + std::to_string(id);
    if (id == kCardInfoSprSet) {
        std::vector<SprSpriteIn> sprites;
        for (int32_t sprite : kCardInfoSprites) sprites.push_back({card_sprite_name(sprite), 0, 0.0f, 0.0f, 4.0f, 4.0f, 0, 9});
        return spr_set_farc(screen_set_member(id), spr_set_image({{name + "_TEX", 4, 4, 0xFFFFFFFFu}}, sprites));
    }
    std::vector<SprTextureIn> textures{{name + "_TEX", 4, 4, 0xFFFFFFFFu}};
    std::vector<SprSpriteIn> sprites{{name + "_A", 0, 0.0f, 0.0f, 4.0f, 4.0f, 0, 9}};
    for (const OwnSpriteIn& o : own_sprites(id)) {
        sprites.push_back({o.name, int32_t(textures.size()), 0.0f, 0.0f, float(o.width), float(o.height), 0, 9});
        if (o.alpha.empty()) textures.push_back({o.name, o.width, o.height, o.rgba});
        else textures.push_back({o.name, o.width, o.height, 0, 0, o.alpha});
    }
    return spr_set_farc(screen_set_member(id), spr_set_image(textures, sprites));
}

Bytes sample_spr_set_farc()
{
    return spr_set_farc("spr_sample.bin", spr_set_image(sample_spr_textures(), sample_spr_sprites()));
}

}  // namespace datagen
