// The font-map manager and the font map file "rom/fontmap.bin".
#include "arcade/src/aet/font_map.h"

#include <cstring>
#include <new>

#include "fw/prj/prj_assert.h"
#include "port/module_heap.h"

namespace {

// Keeps three font descriptors with built-in character tables and replaces the tables from a font
// map file when it can be read. Callers create the manager, start the load, poll
// font_map_is_loading until it is false and then fetch font records. Each record points at a
// descriptor inside the manager, so records must not be used after font_map_destroy. A missing or
// damaged file leaves the built-in tables of the affected fonts in place.
app::FontMapMgr* g_font_map = nullptr;

constexpr uint32_t kTableSize = 65536;
constexpr uint64_t kHeaderSize = 16;
constexpr uint64_t kFontRecordSize = 28;
constexpr uint64_t kCharRecordSize = 8;

// Assembles little-endian values byte by byte, so the offsets in the file need no alignment.
uint32_t read32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

// True when count records of record_size bytes from offset lie inside the file.
bool fits(uint64_t size, uint64_t offset, uint64_t count, uint64_t record_size)
{
    // Dividing the remaining bytes avoids overflow in count x record_size. With 100 bytes, offset
    // 16 and 28-byte records, 84 / 28 = 3 records fit.
    return offset <= size && count <= (size - offset) / record_size;
}

// Codes 0xE000 to 0xE003 and 0xE015 to 0xE018 trade places.
uint32_t stored_code(uint32_t code)
{
    // The offset of 21 works both ways: 0xE001 goes to 0xE016 and 0xE016 back to 0xE001.
    if (code >= 0xE000 && code <= 0xE003) return code + 21;
    if (code >= 0xE015 && code <= 0xE018) return code - 21;
    return code;
}

void check_field(const char* name, uint8_t own, uint8_t file)
{
    // Only reports; parse carries on after a mismatch.
    if (own != file) prj::print("Error: mismatch %s (%d != %d) .\n", name, int(own), int(file));
}

}  // namespace

namespace app {

void FontDesc::init(uint32_t sprite, uint8_t w, uint8_t h, uint8_t w_margin, uint8_t h_margin, uint8_t min_cell,
                    uint8_t max_cell, int32_t uid)
{
    sprite_id = sprite;
    width = w;
    height = h;
    width_with_margin = w_margin;
    height_with_margin = h_margin;
    fontmap_uid = uid;
    // Must come before the loop, which reads max_charcell.
    setCharCell(min_cell, max_cell);
    default_cell_count = 256;
    cells_per_row = 16;
    for (int32_t i = 0; i < default_cell_count; ++i) {
        // Cells follow the code in rows of 16, so code 65 is column 1, row 4. The entries are
        // appended, so chara has to be empty beforehand.
        const FontCharaData c{1, uint8_t(max_charcell != 1 ? 1 : 0), uint8_t(i % 16), uint8_t(i / 16), 0, width};
        chara.push_back(c);
    }
}

void FontDesc::setCharCell(uint8_t min_cell, uint8_t max_cell)
{
    min_charcell = min_cell;
    max_charcell = max_cell;
    // Cells of 1 and 2 give 0.5; a maximum of 0 gives 0 instead of a division by zero.
    column_ratio = max_cell ? float(min_cell) / float(max_cell) : 0.0f;
}

const FontCharaData& FontDesc::getCharaData(uint32_t code) const
{
    static const FontCharaData none{};
    // Covers 256 codes before the file is parsed and 65536 after. Parsing refills the table, so a
    // reference must not be kept across it.
    return code < chara.size() ? chara[code] : none;
}

FontData::FontData(FontDesc* font_desc, uint8_t permission) : desc(font_desc), proportional_permission(permission)
{
    if (desc) setSize(desc->width, desc->height);
}

void FontData::setSize(int16_t width, int16_t height)
{
    display_width = width;
    display_height = height;
}

void FontData::setSpacing(int16_t character, int16_t line)
{
    character_spacing = character;
    line_spacing = line;
}

FontMapMgr::FontMapMgr()
{
    // A uid of -1 marks a font that the file cannot replace, since parse skips it when matching.
    desc[0].init(399, 10, 16, 10, 16, 1, 1, -1);
    desc[1].init(54029, 32, 32, 33, 33, 1, 2, 0);
    desc[2].init(54235, 48, 48, 48, 48, 1, 2, 1);
    setFontData(0, 0, 0);
    setFontData(1, 1, 0);
    setFontData(2, 2, 1);
    // Has to follow setFontData, which overwrites the whole record, spacing included.
    data[2].setSpacing(3, 0);
}

void FontMapMgr::setFontData(int32_t record, int32_t descriptor, uint8_t permission)
{
    if (record < 0 || record > 2 || descriptor < 0 || descriptor > 2) return;
    data[record] = FontData(&desc[descriptor], permission);
}

FontData* FontMapMgr::get_font_data(int32_t font_id)
{
    // A bad id is reported and answered with record 0, so the result is never null.
    if (font_id < 0 || font_id > 2) {
        prj::print("Error:%s: font_id invalid (%d)\n", "app::FontMapMgr::get_font_data", int(font_id));
        return &data[0];
    }
    return &data[font_id];
}

void FontMapMgr::load()
{
    if (loaded) return;
    static const char kPath[] = "rom/fontmap.bin";
    // A missing file is not asked of the file layer, which would stop on it; the poll then
    // finds no data and keeps the built-in tables.
    if (file_exists(kPath))
        file.load_file(kPath, 0);
    else
        prj::print("File::load(): not found(%s).\n", kPath);
    loaded = 0;
}

bool FontMapMgr::isLoading()
{
    if (loaded) return false;
    if (file.is_busy()) return true;
    {
        const ModuleHeapReading reading(file.get_name());
        // Runs before the close, because it reads the file's own bytes; what it keeps goes into
        // the descriptors.
        parse(file.get_data(), file.get_size());
    }
    file.close(true);
    // Set even if parsing failed, so that polling ends.
    loaded = 1;
    return false;
}

void FontMapMgr::unload()
{
    // Parsed tables stay in the descriptors; only the file is released, and load may run again.
    file.close(true);
    loaded = 0;
}

void FontMapMgr::parse(const void* bytes, uint64_t size)
{
    const uint8_t* p = static_cast<const uint8_t*>(bytes);
    // The null and size tests come first, so the signature bytes are read only when a whole header
    // is there.
    if (!p || size < kHeaderSize || p[0] != 0x46 || p[1] != 0x4D || p[2] != 0x48 || p[3] != 0x33) {
        prj::print("Error: %s header wrong.\n", file.get_name() ? file.get_name() : "rom/fontmap.bin");
        return;
    }
    const uint32_t count = read32(p + 8);
    const uint32_t table = read32(p + 12);
    if (!fits(size, table, count, 4)) {
        prj::print("Warning: fontmap offset table (%u fonts at 0x%x) out of the file.\n", count, table);
        return;
    }
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t at = read32(p + table + uint64_t(i) * 4);
        // A bad record is skipped by itself; the fonts after it are still read.
        if (!fits(size, at, 1, kFontRecordSize)) {
            prj::print("Warning: fontmap font record %u out of the file.\n", i);
            continue;
        }
        const uint8_t* r = p + at;
        const int32_t uid = int32_t(read32(r));
        FontDesc* d = nullptr;
        for (FontDesc& candidate : desc)
            if (candidate.fontmap_uid != -1 && candidate.fontmap_uid == uid) d = &candidate;
        if (!d) {
            prj::print("Warning: Ignore unknown fontmap_uid(%d) data.\n", int(uid));
            continue;
        }
        const uint32_t chars = read32(r + 20);
        const uint32_t chars_at = read32(r + 24);
        // Checked before the descriptor is changed, so a record whose characters do not fit leaves
        // the font's present table whole.
        if (!fits(size, chars_at, chars, kCharRecordSize)) {
            prj::print("Warning: fontmap characters of uid %d out of the file.\n", int(uid));
            continue;
        }
        check_field("width", d->width, r[4]);
        check_field("height", d->height, r[5]);
        check_field("width_with_margin", d->width_with_margin, r[6]);
        check_field("height_with_margin", d->height_with_margin, r[7]);
        check_field("min_charcell", d->min_charcell, r[9]);
        check_field("max_charcell", d->max_charcell, r[10]);
        // Cell counts are taken from the file, after the comparison with the built-in ones. Widths
        // and heights are only compared and keep their built-in values.
        d->setCharCell(r[9], r[10]);
        d->cells_per_row = read32(r + 16);
        d->proportional = (r[8] & 2) ? 1 : 0;
        // Drops the earlier table completely, so codes the file does not list become zeroed
        // entries.
        d->chara.assign(kTableSize, FontCharaData{});
        for (uint32_t c = 0; c < chars; ++c) {
            const uint8_t* e = p + chars_at + uint64_t(c) * kCharRecordSize;
            const uint32_t code = uint32_t(e[0]) | uint32_t(e[1]) << 8;
            if (code >= d->chara.size()) {
                prj::print("Warning: Too large code (%u > %u) .\n", code, uint32_t(d->chara.size()));
                continue;
            }
            // The code is remapped before it is used as an index. When two entries reach the same
            // slot, the later one stays.
            d->chara[stored_code(code)] = FontCharaData{1, e[2], e[4], e[5], e[6], e[7]};
        }
    }
}

}  // namespace app

void font_map_create()
{
    // A second call keeps the existing manager. A failed allocation leaves the pointer null, which
    // the functions below accept.
    if (!g_font_map) g_font_map = new (std::nothrow) app::FontMapMgr();
}

void font_map_destroy()
{
    delete g_font_map;
    g_font_map = nullptr;
}

app::FontMapMgr* get_font_map_mgr() { return g_font_map; }

app::FontData* font_map_get_font_data(int32_t font_id)
{
    // Null means there is no manager; an invalid id still gives record 0.
    return g_font_map ? g_font_map->get_font_data(font_id) : nullptr;
}

void font_map_load()
{
    if (g_font_map) g_font_map->load();
}

// False without a manager, so a caller waiting on it does not wait forever.
bool font_map_is_loading() { return g_font_map && g_font_map->isLoading(); }

void font_map_unload()
{
    if (g_font_map) g_font_map->unload();
}
