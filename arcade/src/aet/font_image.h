// Font images: short texts rendered into the alpha channel of block-compressed item textures,
// from glyph caches filled once at boot from the brush face file.
#pragma once

#include <cstdint>

struct TEXTURE;

// Glyph table entries: 0 none, 1 to 31 white space, 32 and above a half-width glyph number;
// bit 31 a full-width glyph (number in bits 0 to 15), with bit 30 also a vertical variant
// (number in bits 16 to 27).
int32_t font_image_glyph_entry(uint32_t code);

struct FontImageCacheEntry {
    uint16_t code;
    uint8_t* bitmap;
};
constexpr int32_t kFontImageFullCache = 46;
constexpr int32_t kFontImageHalfCache = 92;
struct FontImageCaches {
    FontImageCacheEntry cache_hfont[kFontImageFullCache];  // full-width, 32 x 32
    FontImageCacheEntry cache_vfont[kFontImageFullCache];  // vertical variants, 32 x 32
    FontImageCacheEntry cache_afont[kFontImageHalfCache];  // half-width and all other codes, 16 x 32
    int32_t hcount, vcount, acount;
};
const FontImageCaches& font_image_caches();

// Empties the three glyph caches and clears the loaded flag; once at game initialisation.
void font_image_reset();
// Requests the face file of the font images.
void font_image_load();
// True while loading; builds the caches once the file has arrived.
bool font_image_is_loading();
// Copies the glyphs of a UTF-8 text from the face data into the caches; glyphs outside the
// data and glyphs beyond a full cache are left out.
void make_font_cache(const uint8_t* face, uint64_t face_size, const char* text);
// Returns the cached bitmaps to the module heap and empties the caches.
void font_image_cache_free();
// The width of a UTF-8 text in half-width columns; -1 for malformed text.
int32_t font_image_text_width(const char* text);
const char* font_image_face_name(int32_t face);
const char* font_image_path(int32_t face);

// Renders codes into a W x H bitmap (row 0 the bottom row): horizontal when H is 32, else
// vertical writing, turned when mixed is set and a code has no full-width glyph.
void font_image_render(const char16_t* codes, int32_t count, bool mixed, bool invert, int32_t width,
                       int32_t height, uint8_t* bitmap);
// One DXT5 alpha block (8 bytes) of 16 values, row by row.
void font_image_encode_alpha_block(const uint8_t values[16], uint8_t out[8]);
// Writes the bitmap's alpha into the alpha halves of a DXT5 level of the same size; pixels
// outside the bitmap count as fill; writes stay inside data_size.
void font_image_encode_level(const uint8_t* bitmap, int32_t width, int32_t height, uint8_t fill, uint8_t* data,
                             int32_t data_size);
// Halves the bitmap in place by 2 x 2 averages (rounded down), never below 1 x 1.
void font_image_reduce(uint8_t* bitmap, int32_t* width, int32_t* height);

// Draws codes into every mip level of a 2D DXT5 texture.
void draw_font_image_txhd(TEXTURE* texture, const char16_t* codes, int32_t count, int32_t face, bool mixed,
                          bool invert);
// Draws a UTF-8 text (at most 64 codes) with vertical mixing allowed.
void draw_font_image(TEXTURE* texture, const char* text, int32_t face, bool invert);
