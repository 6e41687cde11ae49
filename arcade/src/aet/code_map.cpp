// The code map of the page-layout fonts and their cell lookup.
#include <cstring>
#include <new>

#include "arcade/src/aet/print.h"
#include "port/file.h"
#include "port/module_heap.h"

namespace {

// Builds the table from character codes to font codes and page cells, and computes a font code's
// cell on a page. code_map_load starts the file read, and code_map_is_loading, polled until it
// returns false, builds the map from the data; until then get_code_map gives null. All of them
// share the one g_code_map state, which code_map_free deletes together with the map.
struct CodeMapState {
    File file;
    uint8_t loaded = 0;
    CodeMap map;
};
CodeMapState* g_code_map = nullptr;

// First codes and the index of each double-byte block.
struct Block {
    uint16_t first, last;
};
// Both bounds are inclusive, and the position of a block here is also its index into
// layout.first_page.
const Block kBlocks[4] = {{0x8140, 0x84BE}, {0x889F, 0x9872}, {0x989F, 0x9FFC}, {0xE040, 0xE040 + 2660}};

// Font code first, character code second. One font code may serve two characters, as 0x8160 does
// for 0x3030 and 0xFF5E.
const uint16_t kBuiltInPairs[13][2] = {
    {0x5C, 0x5C},     {0x5C, 0xA5},     {0x7E, 0x7E},     {0x8150, 0x203E}, {0x815C, 0x2014},
    {0x815F, 0xFF3C}, {0x8160, 0x3030}, {0x8160, 0xFF5E}, {0x8161, 0x2225}, {0x817C, 0xFF0D},
    {0x8191, 0xFFE0}, {0x8192, 0xFFE1}, {0x81CA, 0xFFE2},
};

}  // namespace

bool print_page_cell(const PrintPageLayout& layout, uint16_t font_code, PageCell* cell)
{
    if (font_code < 256) {
        // Code 0x41 gives {1, 2, 0}: 65 % 16 = 1 and 65 / 16 - 2 = 2.
        if (font_code >= 0x20 && font_code <= 0x7E) {
            *cell = {uint8_t(font_code % 16), uint8_t((font_code / 16 - 2) % 16), 0};
            return true;
        }
        if (font_code >= 0xA0 && font_code <= 0xDF) {
            *cell = {uint8_t(font_code % 16), uint8_t((font_code / 16 + 6) % 16), 1};
            return true;
        }
        return false;
    }
    for (int32_t b = 0; b < 4; ++b) {
        const Block& block = kBlocks[b];
        if (font_code < block.first || font_code > block.last) continue;
        // Each high byte spans 189 low bytes, 0x40 to 0xFC. In the block from 0x889F, 0x8940 gives
        // 189 + (64 - 159) = 94, right after 0x88FC at 93.
        const int32_t n = ((font_code >> 8) - (block.first >> 8)) * 189 + ((font_code & 0xFF) - (block.first & 0xFF));
        const int32_t k = layout.columns * layout.rows;
        // Rejecting an empty layout here keeps the divisions below from dividing by zero.
        if (n < 0 || k <= 0) return false;
        *cell = {uint8_t((n % k) % layout.columns), uint8_t((n % k) / layout.rows),
                 uint8_t(layout.first_page[b] + n / k)};
        return true;
    }
    return false;
}

CodeMap::CodeMap()
{
    std::memset(font_codes, 0, sizeof font_codes);
    std::memset(cells, 0xFF, sizeof cells);
}

// Replaces any earlier entry for the code. A font code with no cell in a layout is stored as all
// 0xFF.
void CodeMap::set(uint16_t font, uint16_t code)
{
    font_codes[code] = font;
    for (int32_t l = 0; l < 2; ++l) {
        PageCell c{0xFF, 0xFF, 0xFF};
        if (!print_page_cell(print_page_layout(l), font, &c)) c = {0xFF, 0xFF, 0xFF};
        cells[l][code] = c;
    }
}

// Records are two little-endian 16-bit values, font then character: bytes 60 81 30 30 map 0x3030
// to 0x8160. Character 0 ends the list.
void CodeMap::build(const uint8_t* data, uint64_t size)
{
    for (uint16_t c = 0; c < 32; ++c) set(c, c);
    // Only whole records inside the data are read; a file without its end record ends at its
    // last whole record.
    for (uint64_t at = 0; data && at + 4 <= size; at += 4) {
        const uint16_t font = uint16_t(data[at] | data[at + 1] << 8);
        const uint16_t code = uint16_t(data[at + 2] | data[at + 3] << 8);
        if (code == 0) break;
        set(font, code);
    }
    // Applied last, so these pairs win over the file's.
    for (const auto& pair : kBuiltInPairs) set(pair[0], pair[1]);
}

void code_map_load()
{
    if (!g_code_map) g_code_map = new (std::nothrow) CodeMapState;
    if (!g_code_map || g_code_map->loaded) return;
    static const char kPath[] = "./rom/code_map.bin";
    if (file_exists(kPath)) g_code_map->file.load_file(kPath, 0);
}

bool code_map_is_loading()
{
    if (!g_code_map || g_code_map->loaded) return false;
    if (g_code_map->file.is_busy()) return true;
    if (const void* data = g_code_map->file.get_data()) {
        const ModuleHeapReading reading(g_code_map->file.get_name());
        g_code_map->map.build(static_cast<const uint8_t*>(data), g_code_map->file.get_size());
    }
    // The build reads the file's data, so closing comes after it. Without data the map still
    // counts as loaded, with its constructor values.
    g_code_map->file.close(true);
    g_code_map->loaded = 1;
    return false;
}

// Pointers obtained from get_code_map dangle after this.
void code_map_free()
{
    delete g_code_map;
    g_code_map = nullptr;
}

CodeMap* get_code_map() { return g_code_map && g_code_map->loaded ? &g_code_map->map : nullptr; }
