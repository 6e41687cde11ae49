// Writers of the font map file.
#include "tools/datagen/font_writers.h"

#include <cstddef>

namespace datagen {
namespace {

// Builds three font files in byte vectors, with multi-byte numbers low byte first. The font map is
// appended in order, its offset table reserved first and patched as each font's position becomes
// known. The face file works the other way: a glyph's kind and number fix its place, and the
// vector grows to reach it. The sample functions feed fixed letters and digits to these writers.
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
    // Reserved up front because set32 can only overwrite bytes that exist. With two fonts the
    // table takes bytes 16 to 23 and the first record starts at 24.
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
        // The characters follow the 28-byte record directly: for a font at 24 they start at 52,
        // and 26 of them end at 260.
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

namespace datagen {
namespace {

// Half-width numbers must stay below 256 to end before the full-width area. Vertical n shares its
// place with full-width n + 6912.
uint64_t face_offset(FaceGlyph kind, int32_t number)
{
    switch (kind) {
    case FaceGlyph::Half: return uint64_t(number) * 512;
    case FaceGlyph::Full: return 0x20000 + uint64_t(number) * 1024;
    case FaceGlyph::Vertical: return (uint64_t(number) + 7040) * 1024;
    }
    return 0;
}

}  // namespace

uint8_t face_pixel(FaceGlyph kind, int32_t number, int32_t row, int32_t column)
{
    // The remainder is at most 250, so adding 1 still fits a byte. Steps of 3, 5 and 7 are not
    // multiples of 251, so direct neighbours differ.
    return uint8_t((number * 7 + int32_t(kind) * 50 + row * 5 + column * 3) % 251 + 1);
}

Bytes font_face_image(const std::vector<FaceGlyphIn>& glyphs)
{
    Bytes b;
    for (const FaceGlyphIn& g : glyphs) {
        const int32_t width = g.kind == FaceGlyph::Half ? 16 : 32;
        const uint64_t at = face_offset(g.kind, g.number);
        // Growing only when needed lets the glyphs come in any order without cutting off an
        // earlier one.
        if (b.size() < at + uint64_t(width) * 32) b.resize(at + uint64_t(width) * 32, 0);
        for (int32_t r = 0; r < 32; ++r)
            for (int32_t c = 0; c < width; ++c) b[at + uint64_t(r * width + c)] = face_pixel(g.kind, g.number, r, c);
    }
    return b;
}

Bytes sample_font_face()
{
    std::vector<FaceGlyphIn> glyphs;
    for (int32_t c = '0'; c <= '9'; ++c) glyphs.push_back({FaceGlyph::Half, c});
    for (int32_t c = 'A'; c <= 'Z'; ++c) glyphs.push_back({FaceGlyph::Half, c});
    return font_face_image(glyphs);
}

}  // namespace datagen

namespace datagen {

Bytes code_map_image(const std::vector<std::pair<uint16_t, uint16_t>>& font_and_char, bool with_end)
{
    Bytes b;
    auto record = [&](uint16_t font, uint16_t code) {
        b.insert(b.end(), {uint8_t(font), uint8_t(font >> 8), uint8_t(code), uint8_t(code >> 8)});
    };
    for (const auto& [font, code] : font_and_char) record(font, code);
    if (with_end) record(0, 0);
    return b;
}

}  // namespace datagen
