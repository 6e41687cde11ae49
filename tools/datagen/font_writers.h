// Writers of the font map file "fontmap.bin": a header, an offset table, font records and
// their character records.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

namespace datagen {

using Bytes = std::vector<uint8_t>;

struct FontMapCharIn {
    uint16_t code;
    uint8_t half, column, row, offset, advance;
};

struct FontMapFontIn {
    uint32_t uid;
    uint8_t width, height, width_with_margin, height_with_margin;
    uint8_t flags;  // bit 1: proportional metrics
    uint8_t min_charcell, max_charcell;
    uint32_t cells_per_row;
    std::vector<FontMapCharIn> chars;
};

// Magic "FMH3", the font count and the offset of the offset table (16), the offset table,
// then each font record (28 bytes) followed by its character records (8 bytes each).
Bytes fontmap_image(const std::vector<FontMapFontIn>& fonts);
// The fonts with uid 0 (32 x 32 in 33 x 33 cells) and 1 (48 x 48, proportional) as the
// module builds them, each with the letters "A" to "Z" in a row of their own.
std::vector<FontMapFontIn> sample_fontmap_fonts();
Bytes sample_fontmap();

}  // namespace datagen

namespace datagen {

// Glyph places of a font image face file: half-width glyph n at n x 512 (16 x 32 bytes),
// full-width glyph n at 0x20000 + n x 1024, vertical variant n at (n + 7040) x 1024 (32 x 32).
enum class FaceGlyph { Half, Full, Vertical };
struct FaceGlyphIn {
    FaceGlyph kind;
    int32_t number;
};
// The recognisable value of a glyph pixel: never 0, different for neighbouring pixels and glyphs.
uint8_t face_pixel(FaceGlyph kind, int32_t number, int32_t row, int32_t column);
// A face file long enough for the furthest glyph listed; the listed glyphs hold face_pixel
// values, every other byte is 0.
Bytes font_face_image(const std::vector<FaceGlyphIn>& glyphs);
// The half-width letters "A" to "Z" and digits "0" to "9".
Bytes sample_font_face();

}  // namespace datagen

namespace datagen {

// The code map "code_map.bin": 4-byte records of a font code and a character code, ended by a
// record with character code 0 when with_end is set.
Bytes code_map_image(const std::vector<std::pair<uint16_t, uint16_t>>& font_and_char, bool with_end = true);

}  // namespace datagen
