// Font images: the glyph table, the caches filled from a face file, texts rendered into
// bitmaps (horizontal, vertical upright and turned, inverted) and the DXT5 alpha encoding.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "arcade/src/aet/font_image.h"
#include "platform/kovra_platform.h"
#include "tests/aet/text_fixture.h"
#include "tests/support/module_heap_suite.h"
#include "tools/datagen/font_writers.h"

namespace {

using datagen::FaceGlyph;

class FontImageTest : public ModuleHeapSuite {
protected:
    void SetUp() override
    {
        font_image_cache_free();
        printed();
    }
    void TearDown() override { font_image_cache_free(); }
    // Pixel at x from the left and y rows down from the top of a W x H bitmap.
    static uint8_t at(const std::vector<uint8_t>& b, int32_t w, int32_t h, int32_t x, int32_t y)
    {
        return b[size_t((h - 1 - y) * w + x)];
    }
};

TEST_F(FontImageTest, GlyphTableRowsAndCounts)
{
    struct Row {
        uint32_t code;
        int32_t full, variant;  // -1: none
    } rows[] = {{0x3000, 236, 236}, {0x3001, 237, 237}, {0x3042, 260, 260}, {0x4E00, 436, -1}, {0xFF21, 6822, 466}};
    for (const Row& r : rows) {
        const uint32_t e = uint32_t(font_image_glyph_entry(r.code));
        EXPECT_TRUE(e & 0x80000000u) << std::hex << r.code;
        EXPECT_EQ(int32_t(e & 0xFFFF), r.full) << std::hex << r.code;
        EXPECT_EQ((e & 0x40000000u) ? int32_t((e >> 16) & 0xFFF) : -1, r.variant) << std::hex << r.code;
    }
    EXPECT_EQ(font_image_glyph_entry('A'), 65);
    EXPECT_EQ(font_image_glyph_entry(0xFF61), 161);
    EXPECT_EQ(font_image_glyph_entry(0xFF9F), 223);
    int32_t space = 0, half = 0, full = 0, variants = 0;
    std::vector<bool> numbers(6889, false), variant_numbers(533, false);
    for (uint32_t c = 0; c < 65536; ++c) {
        const uint32_t e = uint32_t(font_image_glyph_entry(c));
        if (e == 0) continue;
        if (e & 0x80000000u) {
            ++full;
            ASSERT_LT(e & 0xFFFF, 6889u);
            numbers[e & 0xFFFF] = true;
            if (e & 0x40000000u) {
                ++variants;
                ASSERT_LT((e >> 16) & 0xFFF, 533u);
                variant_numbers[(e >> 16) & 0xFFF] = true;
            }
        } else {
            (e < 32 ? space : half)++;
        }
    }
    EXPECT_EQ(space, 31);
    EXPECT_EQ(half, 158);
    EXPECT_EQ(full, 6889);
    EXPECT_EQ(variants, 533);
    EXPECT_EQ(std::count(numbers.begin(), numbers.end(), true), 6889) << "every number once";
    EXPECT_EQ(std::count(variant_numbers.begin(), variant_numbers.end(), true), 533);
}

TEST_F(FontImageTest, CachesTakeOnlyGlyphsInsideTheFaceAndStopWhenFull)
{
    const datagen::Bytes face = datagen::font_face_image({{FaceGlyph::Half, 'A'}, {FaceGlyph::Full, 260}});
    // "A", U+3042 (its variant lies past the end), U+4E00 (past the end), "A" again.
    make_font_cache(face.data(), face.size(), "A\xE3\x81\x82\xE4\xB8\x80" "A");
    EXPECT_NE(printed().find("make_font_cache H:1 V:0 A:1\n"), std::string::npos);
    const FontImageCaches& c = font_image_caches();
    ASSERT_EQ(c.hcount, 1);
    EXPECT_EQ(c.cache_hfont[0].code, 0x3042);
    EXPECT_EQ(c.cache_hfont[0].bitmap[33], datagen::face_pixel(FaceGlyph::Full, 260, 1, 1));
    EXPECT_EQ(c.cache_afont[0].bitmap[17], datagen::face_pixel(FaceGlyph::Half, 'A', 1, 1));

    // Fifty full-width codes (U+2000 to U+2031, glyphs 0 to 49): the cache stops at 46.
    std::vector<datagen::FaceGlyphIn> many;
    std::string text;
    for (int32_t n = 0; n < 50; ++n) {
        many.push_back({FaceGlyph::Full, n});
        text += "\xE2\x80";
        text += char(0x80 + n);
    }
    const datagen::Bytes big = datagen::font_face_image(many);
    make_font_cache(big.data(), big.size(), text.c_str());
    EXPECT_EQ(c.hcount, 46);
    make_font_cache(nullptr, 0, "A");  // a face that never arrived caches nothing
    EXPECT_EQ(c.acount, 1);

    EXPECT_EQ(font_image_text_width("A\xE3\x81\x82"), 3);
    EXPECT_EQ(font_image_text_width("\xFF"), -1);
    EXPECT_NE(printed().find("invalid string!!\n"), std::string::npos);
    EXPECT_STREQ(font_image_path(2), "./rom/font_image/font_kanteiryu.bin");
    EXPECT_STREQ(font_image_path(9), "./rom/font_image/font_gothic.bin");
}

TEST_F(FontImageTest, HorizontalTextStopsAtTheFirstMisfitAndInverts)
{
    const datagen::Bytes face = datagen::font_face_image({{FaceGlyph::Half, 'A'}, {FaceGlyph::Half, 'B'}});
    make_font_cache(face.data(), face.size(), "AB");
    const char16_t codes[] = {u'A', 1, u'B', u'A'};
    std::vector<uint8_t> b(40 * 32);
    font_image_render(codes, 4, false, false, 40, 32, b.data());
    EXPECT_EQ(at(b, 40, 32, 0, 0), datagen::face_pixel(FaceGlyph::Half, 'A', 0, 0));
    EXPECT_EQ(at(b, 40, 32, 15, 31), datagen::face_pixel(FaceGlyph::Half, 'A', 31, 15));
    EXPECT_EQ(at(b, 40, 32, 16, 5), 0) << "the white space";
    EXPECT_EQ(at(b, 40, 32, 32, 0), 0) << "'B' would pass the width";
    font_image_render(codes, 1, false, true, 40, 32, b.data());
    EXPECT_EQ(at(b, 40, 32, 3, 2), 255 - datagen::face_pixel(FaceGlyph::Half, 'A', 2, 3));
    EXPECT_EQ(at(b, 40, 32, 20, 2), 255);
}

TEST_F(FontImageTest, VerticalTextUprightWithVariantsOrTurned)
{
    const datagen::Bytes face = datagen::font_face_image({{FaceGlyph::Half, 'A'},
                                                          {FaceGlyph::Full, 237},
                                                          {FaceGlyph::Vertical, 237},
                                                          {FaceGlyph::Full, 260}});
    make_font_cache(face.data(), face.size(), "A\xE3\x80\x81\xE3\x81\x82");
    const char16_t upright[] = {0x3001, 0x3042};
    std::vector<uint8_t> b(32 * 64);
    font_image_render(upright, 2, true, false, 32, 64, b.data());
    EXPECT_EQ(at(b, 32, 64, 4, 2), datagen::face_pixel(FaceGlyph::Vertical, 237, 2, 4)) << "U+3001 uses its variant";
    EXPECT_EQ(at(b, 32, 64, 4, 34), datagen::face_pixel(FaceGlyph::Full, 260, 2, 4))
        << "U+3042's variant is not cached: its full-width glyph";

    // A half-width letter turns every glyph: output row i, column k = glyph row 31 - k, column i.
    const char16_t mixed[] = {u'A', 0x3001};
    font_image_render(mixed, 2, true, false, 32, 64, b.data());
    EXPECT_EQ(at(b, 32, 64, 0, 0), datagen::face_pixel(FaceGlyph::Half, 'A', 31, 0));
    EXPECT_EQ(at(b, 32, 64, 5, 7), datagen::face_pixel(FaceGlyph::Half, 'A', 26, 7));
    EXPECT_EQ(at(b, 32, 64, 5, 16 + 20), datagen::face_pixel(FaceGlyph::Full, 237, 26, 20));

    // A texture narrower than a glyph: the glyph is clipped to the bitmap.
    std::vector<uint8_t> narrow(8 * 64);
    font_image_render(mixed, 2, true, false, 8, 64, narrow.data());
    EXPECT_EQ(at(narrow, 8, 64, 7, 0), datagen::face_pixel(FaceGlyph::Half, 'A', 24, 0));
}

TEST_F(FontImageTest, AlphaBlocksAndMipLevels)
{
    uint8_t values[16];
    uint8_t out[8];
    std::fill(values, values + 16, 77);
    font_image_encode_alpha_block(values, out);
    EXPECT_EQ(std::vector<uint8_t>(out, out + 8), (std::vector<uint8_t>{77, 77, 0, 0, 0, 0, 0, 0}));
    std::fill(values, values + 16, 255);
    values[0] = 0;
    values[9] = 0;
    font_image_encode_alpha_block(values, out);
    // 255 is index 0, 0 is index 1: pixels 0 and 9 set their low index bit.
    EXPECT_EQ(std::vector<uint8_t>(out, out + 8), (std::vector<uint8_t>{255, 0, 1, 0, 0, 8, 0, 0}));

    // An 8 x 6 bitmap of one glyph pixel: the colour halves are kept, the blocks past the data
    // size are not written, and the reductions go 4 x 3, 2 x 1, then stay.
    std::vector<uint8_t> bitmap(8 * 6, 0);
    bitmap[0] = 200;
    std::vector<uint8_t> level(3 * 16, 0xAB);  // room for 3 of the 4 blocks
    font_image_encode_level(bitmap.data(), 8, 6, 0, level.data(), int32_t(level.size()));
    EXPECT_EQ(level[0], 200);
    EXPECT_EQ(level[1], 0);
    EXPECT_EQ(level[8], 0xAB) << "the colour half";
    EXPECT_EQ(level[16], 0) << "the second block: all zero";
    EXPECT_EQ(level[32], 0) << "the third block: the padding rows count as the fill";
    int32_t w = 8, h = 6;
    bitmap[1] = 100;
    bitmap[8] = 4;
    font_image_reduce(bitmap.data(), &w, &h);
    EXPECT_EQ(w, 4);
    EXPECT_EQ(h, 3);
    EXPECT_EQ(bitmap[0], (200 + 100 + 4 + 0) / 4);
    font_image_reduce(bitmap.data(), &w, &h);
    font_image_reduce(bitmap.data(), &w, &h);
    EXPECT_EQ(w, 2);
    EXPECT_EQ(h, 1);
}

}  // namespace
