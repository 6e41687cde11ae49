// Writers of the font map file.
#include "tools/datagen/font_writers.h"

namespace datagen {
namespace {

void put32(Bytes& b, uint32_t v)
{
    for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
}

void set32(Bytes& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
}

}  // namespace

Bytes fontmap_image(const std::vector<FontMapFontIn>& fonts)
{
    Bytes b = {0x46, 0x4D, 0x48, 0x33, 0, 0, 0, 0};
    put32(b, uint32_t(fonts.size()));
    put32(b, 16);
    const size_t table = b.size();
    b.resize(b.size() + 4 * fonts.size());
    for (size_t i = 0; i < fonts.size(); ++i) {
        const FontMapFontIn& f = fonts[i];
        const uint32_t at = uint32_t(b.size());
        set32(b, table + 4 * i, at);
        put32(b, f.uid);
        b.insert(b.end(), {f.width, f.height, f.width_with_margin, f.height_with_margin, f.flags, f.min_charcell,
                           f.max_charcell, 0, 0, 0, 0, 0});
        put32(b, f.cells_per_row);
        put32(b, uint32_t(f.chars.size()));
        put32(b, at + 28);
        for (const FontMapCharIn& c : f.chars)
            b.insert(b.end(), {uint8_t(c.code), uint8_t(c.code >> 8), c.half, 0, c.column, c.row, c.offset, c.advance});
    }
    return b;
}

std::vector<FontMapFontIn> sample_fontmap_fonts()
{
    FontMapFontIn small{0, 32, 32, 33, 33, 0, 1, 2, 30, {}};
    FontMapFontIn large{1, 48, 48, 48, 48, 2, 1, 2, 20, {}};
    for (uint8_t i = 0; i < 26; ++i) {
        small.chars.push_back({uint16_t('A' + i), 1, i, 2, 0, 16});
        large.chars.push_back({uint16_t('A' + i), 1, i, 3, 2, 20});
    }
    return {small, large};
}

Bytes sample_fontmap() { return fontmap_image(sample_fontmap_fonts()); }

}  // namespace datagen
