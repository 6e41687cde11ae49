// Font images: glyph caches from the brush face file, texts rendered into bitmaps and written
// into the alpha blocks of DXT5 textures.
#include "arcade/src/aet/font_image.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <array>
#include <cstring>
#include <vector>

#include "arcade/src/aet/aet_systems.h"
#include "arcade/src/render/texture.h"
#include "cs/string_array.h"
#include "fw/prj/prj_assert.h"
#include "fw/prj/prj_utf.h"
#include "port/file.h"
#include "port/gl/ktgl.h"
#include "port/module_heap.h"

namespace {

// Turns short texts into glyph bitmaps and writes them into the alpha of DXT5 textures. A table
// maps each 16-bit code to a glyph number, which gives the glyph's place in the face file.
// font_image_load requests that file, and polling font_image_is_loading until it returns false
// copies the glyphs of four fixed strings into the shared caches and closes the file. Drawing then
// reads only the caches, so a glyph that was not copied comes out blank. Each draw renders one
// bitmap, encodes it into a mip level, halves it and goes on to the next level.
constexpr char kSource[] = "arcade/src/font_image";
// Limit on the codes taken from one text; the code buffers have one element more.
constexpr int32_t kMaxCodes = 64;
constexpr uint32_t kFullWidth = 0x80000000u;
constexpr uint32_t kVertical = 0x40000000u;
// Byte offset of the first full-width glyph: 0x20000 / 512 leaves room for 256 half-width glyphs
// before it.
constexpr uint64_t kFullBase = 0x20000;
// Counted in 1024-byte glyphs from the start of the file, unlike kFullBase, which is in bytes.
// Full-width glyphs start at unit 128, so 6912 fit before the variants.
constexpr uint64_t kVerticalBase = 7040;
constexpr int32_t kFullBytes = 32 * 32;
constexpr int32_t kHalfBytes = 16 * 32;

struct Face {
    const char* name;
    const char* file;
};
// font_image_load asks for entry 2 only; the other entries serve the name and path lookups.
const Face kFaces[4] = {
    {"\xE3\x82\xB4\xE3\x82\xB7\xE3\x83\x83\xE3\x82\xAF", "./rom/font_image/font_gothic.bin"},
    {"\xE6\xA5\xB7\xE6\x9B\xB8", "./rom/font_image/font_kaisho.bin"},
    {"\xE5\x8B\x98\xE4\xBA\xAD\xE6\xB5\x81", "./rom/font_image/font_kanteiryu.bin"},
    {"\xE4\xB8\xB8\xE6\x96\x87\xE5\xAD\x97", "./rom/font_image/font_marumoji.bin"},
};

FontImageCaches g_caches;
constinit File g_face_file;
// Set once the poll has finished, even when there was no face data.
uint8_t g_loaded = 0;
// Sized for a full-width glyph, so it can stand in for a half-width one too.
const uint8_t kEmptyGlyph[kFullBytes] = {};

// Runs of codes with consecutive glyph numbers and, where given, consecutive vertical variants.
struct GlyphRun {
    uint32_t first_code;
    uint32_t count;
    int32_t first_glyph;
    int32_t first_variant;  // -1: none
};
// Glyph numbers continue from run to run (236 + 23 = 259, and so on up to 6888). 0x4E00 stands
// apart from 0x4E01 because it has no vertical variant while the next 30 codes do.
const GlyphRun kFullRuns[] = {
    {0x2000, 236, 0, 0},     {0x3000, 23, 236, 236},   {0x3041, 83, 259, 259},   {0x30A1, 94, 342, 342},
    {0x4E00, 1, 436, -1},    {0x4E01, 30, 437, 436},   {0x4E1F, 6355, 467, -1},  {0xFF21, 26, 6822, 466},
    {0xFF41, 26, 6848, 492}, {0xFF10, 10, 6874, 518},  {0xFF01, 5, 6884, 528},
};

// A plain array: the table outlives the module heap, which a vector would allocate from.
const std::array<int32_t, 65536>& glyph_table()
{
    // Built on the first call and constant afterwards. Codes that no loop below sets stay 0,
    // meaning no glyph.
    static const std::array<int32_t, 65536> table = [] {
        std::array<int32_t, 65536> t{};
        for (uint32_t c = 1; c < 32; ++c) t[c] = int32_t(c);
        for (uint32_t c = 32; c < 127; ++c) t[c] = int32_t(c);
        // 0xFF61 to 0xFF9F become half-width glyphs 161 to 223, which stay below the 256 that fit
        // before kFullBase.
        for (uint32_t c = 0xFF61; c <= 0xFF9F; ++c) t[c] = int32_t(c - 0xFF61 + 161);
        for (const GlyphRun& run : kFullRuns) {
            for (uint32_t i = 0; i < run.count; ++i) {
                uint32_t e = kFullWidth | uint32_t(run.first_glyph + int32_t(i));
                // Code 0xFF11 is i = 1 in the run from 0xFF10: glyph 6875 and variant 519 give the
                // entry 0xC2071ADB.
                if (run.first_variant >= 0) e |= kVertical | uint32_t(run.first_variant + int32_t(i)) << 16;
                // Bit 31 makes full-width entries negative, so users convert back to uint32_t
                // before they compare or test bits.
                t[run.first_code + i] = int32_t(e);
            }
        }
        return t;
    }();
    return table;
}

const uint8_t* find(const FontImageCacheEntry* cache, int32_t count, uint16_t code)
{
    // Stops at count rather than capacity, so the zeroed entries behind it cannot match code 0.
    for (int32_t i = 0; i < count; ++i)
        if (cache[i].code == code) return cache[i].bitmap;
    return nullptr;
}

// Copies bytes at offset of the face into the cache unless the code is there, the cache is
// full or the bytes lie outside the face.
void cache_glyph(FontImageCacheEntry* cache, int32_t* count, int32_t capacity, uint16_t code, const uint8_t* face,
                 uint64_t face_size, uint64_t offset, int32_t bytes)
{
    if (find(cache, *count, code) || *count >= capacity) return;
    // Compares against the bytes left, not offset + bytes, which could wrap. With 1000 bytes and
    // offset 900, a 512-byte glyph is refused because only 100 remain.
    if (offset > face_size || uint64_t(bytes) > face_size - offset) return;
    auto* bitmap = static_cast<uint8_t*>(module_heap_alloc(0, size_t(bytes), "make_font_cache", 16));
    // The count has not moved yet, so a failed allocation leaves the cache valid and the glyph
    // just draws blank.
    if (!bitmap) return;
    std::memcpy(bitmap, face + offset, size_t(bytes));
    cache[*count] = {code, bitmap};
    ++*count;
}

int32_t to_codes(char16_t* out, const char* text)
{
    if (!text) return -1;
    // out needs room for kMaxCodes + 1 elements. A negative result is passed on as the error, and
    // the loop below leaves the terminator out of the count.
    const int32_t n = prj::utf8_to_utf16_z(out, text, kMaxCodes);
    if (n < 0) return n;
    int32_t count = 0;
    while (count < n && out[count] != 0) ++count;
    return count;
}

void free_cache(FontImageCacheEntry* cache, int32_t* count, int32_t capacity)
{
    // Walks the whole capacity, so it relies on unused entries holding null. The heap number must
    // match the one in cache_glyph.
    for (int32_t i = 0; i < capacity; ++i) {
        if (cache[i].bitmap) module_heap_free(0, cache[i].bitmap);
        cache[i] = {0, nullptr};
    }
    *count = 0;
}

// A bitmap being drawn: row 0 is the bottom row; writes outside it are dropped.
struct Canvas {
    uint8_t* pixels;
    int32_t width, height;
    bool invert;
    // Pixel at x from the left and y rows down from the top.
    void put(int32_t x, int32_t y, uint8_t v) const
    {
        if (x < 0 || x >= width || y < 0 || y >= height) return;
        // Flips rows, because the bitmap starts at the bottom: y = 0 in a 32-row bitmap is stored
        // as row 31. Inverting here works together with the 255 background in font_image_render.
        pixels[(height - 1 - y) * width + x] = invert ? uint8_t(255 - v) : v;
    }
    // The glyph (w columns, 32 rows) upright at (x, y).
    void upright(const uint8_t* g, int32_t w, int32_t x, int32_t y) const
    {
        for (int32_t r = 0; r < 32; ++r)
            for (int32_t c = 0; c < w; ++c) put(x + c, y + r, g[r * w + c]);
    }
    // The glyph a quarter turn clockwise: w rows of 32 columns from row y down.
    void turned(const uint8_t* g, int32_t w, int32_t y) const
    {
        // The glyph's bottom row lands in column 0 and its top row in column 31, while glyph
        // column i becomes row y + i. A half-width glyph therefore takes 16 rows of the text.
        for (int32_t i = 0; i < w; ++i)
            for (int32_t k = 0; k < 32; ++k) put(k, y + i, g[(31 - k) * w + i]);
    }
};

const uint8_t* full_glyph(uint16_t code)
{
    // Falls back to the blank glyph, so the renderer never gets null and still advances by the
    // glyph's width.
    const uint8_t* g = find(g_caches.cache_hfont, g_caches.hcount, code);
    return g ? g : kEmptyGlyph;
}

const uint8_t* half_glyph(uint16_t code)
{
    const uint8_t* g = find(g_caches.cache_afont, g_caches.acount, code);
    return g ? g : kEmptyGlyph;
}

}  // namespace

int32_t font_image_glyph_entry(uint32_t code) { return code < 65536 ? glyph_table()[code] : 0; }

const FontImageCaches& font_image_caches() { return g_caches; }

void font_image_reset()
{
    // Forgets the bitmap pointers without returning them to the heap; font_image_cache_free is the
    // call that releases them.
    std::memset(&g_caches, 0, sizeof g_caches);
    g_loaded = 0;
}

void static_objects_font_image() { font_image_reset(); }

void font_image_load()
{
    const char* path = kFaces[2].file;
    // A missing face is not asked of the file layer, which would stop on it.
    if (!file_exists(path)) {
        prj::print("File::load(): not found(%s).\n", path + 2);
        return;
    }
    g_face_file.load_file(path, 1);
}

bool font_image_is_loading()
{
    if (g_loaded) return false;
    if (g_face_file.is_busy()) return true;
    const auto* face = static_cast<const uint8_t*>(g_face_file.get_data());
    const uint64_t size = g_face_file.get_size();
    if (face) {
        const ModuleHeapReading reading(kFaces[2].file + 2);
        // The order matters once a cache fills up: glyphs of the earlier strings take the slots
        // first.
        for (int32_t id : {743, 744, 742, 741}) make_font_cache(face, size, string_array_get(id));
    }
    // The caches own copies of the glyphs, so the file can go. Glyphs not copied by now stay
    // blank.
    g_face_file.close(true);
    g_loaded = 1;
    return false;
}

void make_font_cache(const uint8_t* face, uint64_t face_size, const char* text)
{
    char16_t codes[kMaxCodes + 1];
    // A null face or unreadable text gives -1, so the loop is skipped and only the counts are
    // printed.
    const int32_t count = face ? to_codes(codes, text) : -1;
    for (int32_t i = 0; i < count; ++i) {
        const uint16_t code = codes[i];
        const uint32_t e = uint32_t(font_image_glyph_entry(code));
        if (e & kFullWidth) {
            // Glyph 259 (code 0x3041) lies at 0x20000 + 259 x 1024 = 396288.
            cache_glyph(g_caches.cache_hfont, &g_caches.hcount, kFontImageFullCache, code, face, face_size,
                        kFullBase + uint64_t(e & 0xFFFF) * kFullBytes, kFullBytes);
            // A code with a variant goes into both caches, because vertical text falls back to the
            // upright glyph. The mask drops the two flag bits, which the shift leaves above the
            // variant number.
            if (e & kVertical)
                cache_glyph(g_caches.cache_vfont, &g_caches.vcount, kFontImageFullCache, code, face, face_size,
                            (uint64_t((e >> 16) & 0xFFF) + kVerticalBase) * kFullBytes, kFullBytes);
        } else {
            // For 'A' the entry is 65, so its glyph is at 65 x 512 = 33280.
            cache_glyph(g_caches.cache_afont, &g_caches.acount, kFontImageHalfCache, code, face, face_size,
                        uint64_t(e) * kHalfBytes, kHalfBytes);
        }
    }
    prj::print("%s H:%d V:%d A:%d\n", "make_font_cache", int(g_caches.hcount), int(g_caches.vcount),
               int(g_caches.acount));
}

void font_image_cache_free()
{
    free_cache(g_caches.cache_hfont, &g_caches.hcount, kFontImageFullCache);
    free_cache(g_caches.cache_vfont, &g_caches.vcount, kFontImageFullCache);
    free_cache(g_caches.cache_afont, &g_caches.acount, kFontImageHalfCache);
    // Lets a later font_image_load and its polling fill the caches again.
    g_loaded = 0;
}

int32_t font_image_text_width(const char* text)
{
    char16_t codes[kMaxCodes + 1];
    const int32_t count = to_codes(codes, text);
    if (count < 0) {
        prj::print("invalid string!!\n");
        return -1;
    }
    int32_t width = 0;
    // One full-width code followed by "AB" measures 2 + 1 + 1 = 4. Codes without a glyph count as
    // 1 here, although the renderer skips them.
    for (int32_t i = 0; i < count; ++i) width += (uint32_t(font_image_glyph_entry(codes[i])) & kFullWidth) ? 2 : 1;
    return width;
}

const char* font_image_face_name(int32_t face) { return kFaces[face >= 0 && face <= 3 ? face : 0].name; }
const char* font_image_path(int32_t face) { return kFaces[face >= 0 && face <= 3 ? face : 0].file; }

// The bitmap must hold width x height bytes. Both directions move a pen by 32 for a full-width
// glyph and 16 for a half-width one, and stop at the first glyph that does not fit whole.
void font_image_render(const char16_t* codes, int32_t count, bool mixed, bool invert, int32_t width,
                       int32_t height, uint8_t* bitmap)
{
    // The background has to equal an inverted 0, or every glyph cell would show as a box.
    std::memset(bitmap, invert ? 255 : 0, size_t(width) * size_t(height));
    const Canvas canvas{bitmap, width, height, invert};
    if (height == 32) {
        int32_t pen = 0;
        for (int32_t i = 0; i < count; ++i) {
            const uint32_t e = uint32_t(font_image_glyph_entry(codes[i]));
            // No glyph and no advance, unlike codes 1 to 31 below, which leave a gap of 16.
            if (e == 0) continue;
            if (e < 32) {
                pen += 16;
                continue;
            }
            const bool full = (e & kFullWidth) != 0;
            const int32_t w = full ? 32 : 16;
            // In a width of 80, two full-width glyphs fill 0 to 63; a third would end at 96, so
            // drawing stops, even if a narrower glyph follows.
            if (pen + w > width) break;
            canvas.upright(full ? full_glyph(codes[i]) : half_glyph(codes[i]), w, pen, 0);
            pen += w;
        }
        return;
    }
    // One code of 32 or above without a full-width glyph turns the whole text, so that full-width
    // and half-width glyphs lie the same way.
    bool turn = false;
    if (mixed)
        for (int32_t i = 0; i < count; ++i)
            if (codes[i] >= 32 && !(uint32_t(font_image_glyph_entry(codes[i])) & kFullWidth)) turn = true;
    int32_t pen = 0;
    for (int32_t i = 0; i < count; ++i) {
        const uint32_t e = uint32_t(font_image_glyph_entry(codes[i]));
        if (e == 0) continue;
        if (e < 32) {
            pen += 16;
            continue;
        }
        const bool full = (e & kFullWidth) != 0;
        const int32_t rows = full ? 32 : 16;
        if (pen + rows > height) break;
        // Half-width glyphs are turned even when mixed is off; that flag only decides about the
        // full-width ones.
        if (!full) {
            canvas.turned(half_glyph(codes[i]), 16, pen);
        } else if (turn) {
            canvas.turned(full_glyph(codes[i]), 32, pen);
        } else {
            // The variant is used only in unturned vertical text; when it is not cached, the
            // ordinary upright glyph takes its place.
            const uint8_t* v = (e & kVertical) ? find(g_caches.cache_vfont, g_caches.vcount, codes[i]) : nullptr;
            canvas.upright(v ? v : full_glyph(codes[i]), 32, 0, pen);
        }
        pen += rows;
    }
}

void font_image_encode_alpha_block(const uint8_t values[16], uint8_t out[8])
{
    const uint8_t high = *std::max_element(values, values + 16);
    const uint8_t low = *std::min_element(values, values + 16);
    std::memset(out, 0, 8);
    // With the first end value greater than the second, DXT5 decodes the block with six steps
    // between them.
    out[0] = high;
    out[1] = low;
    // All indexes are 0 and select the first value, which is exact; this also avoids dividing by a
    // zero step.
    if (high == low) return;
    const float step = float(high - low) / 7.0f;
    uint64_t bits = 0;
    for (int32_t i = 0; i < 16; ++i) {
        const int32_t a = int32_t(std::round(float(values[i] - low) / step));
        // Index 0 is high, 1 is low, and 2 to 7 run down from high to low. For 0 to 255 the step
        // is about 36.4, so 100 rounds to 3 and gets index 5, which decodes to about 109.
        const uint64_t index = a == 0 ? 1 : a == 7 ? 0 : uint64_t(8 - a);
        bits |= index << (3 * i);
    }
    // Sixteen 3-bit indexes make 48 bits, stored lowest byte first.
    for (int32_t i = 0; i < 6; ++i) out[2 + i] = uint8_t(bits >> (8 * i));
}

void font_image_encode_level(const uint8_t* bitmap, int32_t width, int32_t height, uint8_t fill, uint8_t* data,
                             int32_t data_size)
{
    // Rounds up, so a width of 30 needs 8 blocks; pixels past the edge take the fill value.
    const int32_t blocks_x = (width + 3) / 4, blocks_y = (height + 3) / 4;
    for (int32_t by = 0; by < blocks_y; ++by) {
        for (int32_t bx = 0; bx < blocks_x; ++bx) {
            // Blocks are 16 bytes with alpha in the first 8. The colour half is left as it was in
            // data.
            const int64_t at = (int64_t(by) * blocks_x + bx) * 16;
            if (at + 8 > data_size) return;
            uint8_t values[16];
            for (int32_t y = 0; y < 4; ++y) {
                for (int32_t x = 0; x < 4; ++x) {
                    const int32_t px = bx * 4 + x, py = by * 4 + y;
                    values[y * 4 + x] = px < width && py < height ? bitmap[py * width + px] : fill;
                }
            }
            font_image_encode_alpha_block(values, data + at);
        }
    }
}

void font_image_reduce(uint8_t* bitmap, int32_t* width, int32_t* height)
{
    const int32_t w = *width, h = *height;
    if (w <= 1 || h <= 1) return;
    const int32_t nw = w / 2, nh = h / 2;
    for (int32_t y = 0; y < nh; ++y) {
        for (int32_t x = 0; x < nw; ++x) {
            const uint8_t* s = bitmap + (2 * y) * w + 2 * x;
            // Working in place is possible because the target index never passes a source byte
            // still to be read. The sum is an int: 10, 20, 30 and 41 give 101 / 4 = 25.
            bitmap[y * nw + x] = uint8_t((s[0] + s[1] + s[w] + s[w + 1]) / 4);
        }
    }
    *width = nw;
    *height = nh;
}

void draw_font_image_txhd(TEXTURE* texture, const char16_t* codes, int32_t count, int32_t face, bool mixed,
                          bool invert)
{
    // The face number only decides whether to draw; the glyphs come from the caches whatever it
    // is.
    if (!texture || !codes || face > 3) return;
    if (texture->internal_format != GL_COMPRESSED_RGBA_S3TC_DXT5_EXT || texture->target != GL_TEXTURE_2D) return;
    int32_t width = texture->width, height = texture->height;
    if (width <= 0 || height <= 0) return;
    // Level 0 is the largest, so its buffer serves the smaller levels too.
    const int32_t data_size = texture->get_level_size(0);
    auto* data = static_cast<uint8_t*>(module_heap_alloc(1, size_t(std::max(data_size, 1)), "draw_font_image_txhd", 16));
    auto* bitmap = static_cast<uint8_t*>(module_heap_alloc(1, size_t(width) * size_t(height), "draw_font_image_txhd", 16));
    if (data && bitmap) {
        font_image_render(codes, count, mixed, invert, width, height, bitmap);
        glBindTexture(GL_TEXTURE_2D, texture->gl_name);
        for (int32_t level = 0; level <= texture->max_level; ++level) {
            const int32_t size = std::min(texture->get_level_size(level), data_size);
            // Reads the level back first, so that uploading whole blocks keeps the existing colour
            // halves.
            glGetCompressedTexImage(GL_TEXTURE_2D, level, data);
            font_image_encode_level(bitmap, width, height, invert ? 255 : 0, data, size);
            glCompressedTexSubImage2D(GL_TEXTURE_2D, level, 0, 0, width, height, texture->internal_format, size, data);
            // Must follow the upload, which still needs this level's size; the smaller bitmap is
            // for the next level.
            font_image_reduce(bitmap, &width, &height);
            if (const uint32_t error = glGetError()) {
                char text[16];
                std::snprintf(text, sizeof text, "0x%04x", unsigned(error));
                prj::print("** OpenGL ERROR:%s:%d: %s\n", kSource, 614, text);
            }
        }
        // Samples beyond the edge take the zero border instead of repeating the text's outer
        // pixels.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, int32_t(GL_CLAMP_TO_BORDER));
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, int32_t(GL_CLAMP_TO_BORDER));
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_R, int32_t(GL_CLAMP_TO_BORDER));
        const float border[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        glTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, border);
        glBindTexture(GL_TEXTURE_2D, 0);
    }
    // Each buffer is tested on its own, since one allocation may have succeeded without the other.
    if (data) module_heap_free(1, data);
    if (bitmap) module_heap_free(1, bitmap);
}

void draw_font_image(TEXTURE* texture, const char* text, int32_t face, bool invert)
{
    char16_t codes[kMaxCodes + 1];
    const int32_t count = to_codes(codes, text);
    // Null or malformed text leaves the texture alone, but an empty text still draws and resets
    // the alpha to the background.
    if (count < 0) return;
    draw_font_image_txhd(texture, codes, count, face, true, invert);
}
