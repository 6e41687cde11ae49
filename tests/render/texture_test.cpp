// The texture manager: records by id with reference counts, level sizes, memory accounting by
// id category, texture lists, and the CPU DXT5 encoders.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "arcade/src/render/render_systems.h"
#include "arcade/src/render/texture.h"
#include "platform/kovra_platform.h"
#include "port/gl/ktgl.h"
#include "port/module_heap.h"
#include "tests/support/gl_context_fixture.h"
#include "tests/support/module_heap_suite.h"
#include "tools/datagen/render_writers.h"

namespace {

// Returns the debug text gathered since the last call and clears it, so each check sees just the
// messages of the steps before it. A test that calls this twice must expect the second text to
// start afresh.
std::string printed()
{
    std::string s(kp_debug_output_size(), '\0');
    // The size passed counts one byte more than the text, for the terminator that a std::string
    // keeps behind its last character. The returned count then sets the final length.
    s.resize(kp_debug_output_copy(s.data(), s.size() + 1));
    kp_debug_output_clear();
    return s;
}

class TextureManager : public ModuleHeapSuite {
protected:
    void SetUp() override
    {
        create_texture_manager();
        init_texture_manager();
        // Drops whatever the start-up printed, so that the exact text comparisons in the tests
        // start from an empty log.
        printed();
    }
    void TearDown() override { destroy_texture_manager(); }

    // Starts from -1, which is no valid byte count, so a call that leaves the output unwritten
    // can't pass for an empty manager.
    static int32_t bytes()
    {
        int32_t b = -1;
        get_texture_memory_info(&b, nullptr);
        return b;
    }
    static int32_t category_bytes(int32_t category)
    {
        int32_t b = -1;
        get_texture_memory_category_info(category, &b, nullptr);
        return b;
    }
};

TEST_F(TextureManager, SameIdTwiceIsOneRecordCountedOnceAndNeedsTwoReleases)
{
    TEXTURE* a = create_texture_2d(0x10, GL_RGBA8, 16, 16, 0, nullptr);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->ref_count, 1);
    // The second request names another size and format: the record is returned as it is.
    TEXTURE* b = create_texture_2d(0x10, GL_RGB5, 64, 64, 3, nullptr);
    EXPECT_EQ(b, a);
    EXPECT_EQ(a->ref_count, 2);
    EXPECT_EQ(a->width, 16);
    EXPECT_EQ(a->internal_format, GL_RGBA8);
    EXPECT_EQ(a->size, 1024);
    EXPECT_EQ(bytes(), 1024);

    release_texture(a);
    EXPECT_EQ(get_texture(0x10), a);
    EXPECT_EQ(a->ref_count, 1);
    // The second release takes the count to 0 and the record goes away, so from here on the test
    // looks it up by id and no longer reads through the pointer.
    release_texture(a);
    EXPECT_EQ(get_texture(0x10), nullptr);
    int32_t now = -1, peak = -1;
    get_texture_memory_info(&now, &peak);
    EXPECT_EQ(now, 0);
    // The peak also shows that the second request was never counted: a 64 x 64 texture would have
    // pushed it above the 1024 bytes of 16 x 16 x 4.
    EXPECT_EQ(peak, 1024);
    EXPECT_EQ(printed(), "");  // an absent id is no error
}

TEST_F(TextureManager, LevelsFacesAndSizes)
{
    TEXTURE* flat = create_texture_2d(1, GL_RGBA8, 256, 64, 7, nullptr);
    ASSERT_NE(flat, nullptr);
    EXPECT_EQ(flat->target, GL_TEXTURE_2D);
    EXPECT_EQ(flat->max_level, 7);
    EXPECT_EQ(flat->flags & 1u, 0u);
    EXPECT_EQ(flat->get_width(7), 2);
    // 64 >> 7 is 0, so the height is held at 1, while the width is still 256 >> 7 = 2.
    EXPECT_EQ(flat->get_height(7), 1);
    EXPECT_EQ(flat->get_level_size(7), 2 * 1 * 4);
    // 256x64 + 128x32 + ... + 2x1, 4 bytes a pixel.
    EXPECT_EQ(flat->size, (16384 + 4096 + 1024 + 256 + 64 + 16 + 4 + 2) * 4);

    TEXTURE* blocks = create_texture_2d(2, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 256, 64, 7, nullptr);
    ASSERT_NE(blocks, nullptr);
    EXPECT_EQ(blocks->flags & 1u, 1u);
    // The same 2 x 1 level is reported as 4 x 4 here, because a compressed level can't be smaller
    // than one block.
    EXPECT_EQ(blocks->get_width(7), 4);
    EXPECT_EQ(blocks->get_height(7), 4);
    EXPECT_EQ(blocks->get_level_size(7), 16);  // 2 x 1 counted as one block

    // A cube map of four levels counts all 24 uploads: six faces of 16, 4, 1 and 1 block rows.
    TEXTURE* cube = create_texture_cube(3, GL_RGBA8, 8, 8, 3, nullptr);
    ASSERT_NE(cube, nullptr);
    EXPECT_EQ(cube->target, GL_TEXTURE_CUBE_MAP);
    EXPECT_EQ(cube->max_level, 3);
    EXPECT_EQ(cube->size, 6 * (64 + 16 + 4 + 1) * 4);

    TEXTURE* movie = create_texture_rect(4, GL_LUMINANCE8, 320, 240, 0, nullptr);
    ASSERT_NE(movie, nullptr);
    EXPECT_EQ(movie->target, GL_TEXTURE_RECTANGLE_ARB);
    EXPECT_EQ(movie->size, 320 * 240);
}

// Textures made through the GL layer on the device stand-in, read back level by level.
class TextureUpload : public WithModuleHeap<gl_test::GlContextFixture> {
protected:
    // The GL context has to exist before the manager is created on it, and TearDown undoes the two
    // in the reverse order.
    void SetUp() override
    {
        GlContextFixture::SetUp();
        create_texture_manager();
        init_texture_manager();
    }
    void TearDown() override
    {
        destroy_texture_manager();
        GlContextFixture::TearDown();
    }
    // The first byte of a level of a cube map's device face (+X, -X, +Y, -Y, +Z, -Z).
    uint8_t face_byte(const TEXTURE* t, uint32_t face, uint32_t level)
    {
        // GL names count from 1 and the entries from 0, hence the - 1.
        const std::vector<uint8_t> b = level_bytes(gl_->textures.entries[t->gl_name - 1].handle, level, face);
        // A level with no data reads as 0. The test fills its levels with 1 to 12, so a missing
        // upload can't match an expected value.
        return b.empty() ? 0 : b[0];
    }
};

TEST_F(TextureUpload, CubeFacesGoUpFaceMajorWithNegativeZBeforePositiveZ)
{
    // Pixel entry e (face e / 2, level e % 2) of a 4 x 4 cube map with two levels holds 1 + e,
    // given to the manager as a pointer array and in a texture-set entry.
    std::vector<std::vector<uint8_t>> levels;
    // These point into the buffers of the inner vectors. When the outer vector grows it moves the
    // inner ones, which keeps their buffers in place, so the earlier pointers stay valid.
    const void* pixels[12];
    for (int32_t e = 0; e < 12; ++e) {
        levels.emplace_back(size_t(e % 2 ? 2 * 2 * 4 : 4 * 4 * 4), uint8_t(1 + e));
        pixels[e] = levels.back().data();
    }
    TEXTURE* from_pixels = create_texture_cube(0x300, GL_RGBA8, 4, 4, 1, pixels);
    datagen::TxpTexture desc;
    desc.cube = true;
    desc.levels = 2;
    datagen::Bytes entry = datagen::txp_entry(desc);
    for (uint32_t k = 0; k < 12; ++k) {
        // The sides are worked out from 4 here, so they have to agree with the size that the
        // default description gives the entry.
        const int32_t side = 4 >> (k % 2);
        // Level k is filled with 1 + k, the same value as pixels[k], so one formula below serves
        // both textures.
        std::memset(entry.data() + datagen::txp_entry_level_offset(entry, k) + 24, int(1 + k),
                    size_t(datagen::txp_level_bytes(desc.format_code, side, side)));
    }
    TEXTURE* from_set = create_texture_from_txhd_entry(entry.data(), entry.size(), 0x301);
    ASSERT_NE(from_pixels, nullptr);
    ASSERT_NE(from_set, nullptr);

    // The device's +Z face holds the array's sixth face and -Z its fifth. (Face 0 is not read:
    // the fixture reads a cube's faces from 1 on.)
    const int32_t array_face[6] = {0, 1, 2, 3, 5, 4};
    // The expected byte is 1 + 2 * array face + level. Device face 4 at level 1 gives 1 + 2 * 5 +
    // 1 = 12, and device face 5 at level 0 gives 1 + 2 * 4 + 0 = 9.
    for (const TEXTURE* t : {from_pixels, from_set})
        for (uint32_t face = 1; face < 6; ++face)
            for (uint32_t level = 0; level < 2; ++level)
                EXPECT_EQ(face_byte(t, face, level), 1 + 2 * array_face[face] + int32_t(level))
                    << "texture " << std::hex << t->id << " face " << face << " level " << level;
    release_texture(from_pixels);
    release_texture(from_set);
}

TEST_F(TextureManager, CalcTextureSizeByFormat)
{
    struct Case {
        uint32_t format;
        int32_t width, height, bytes;
    };
    // Compressed sizes are rounded up to whole 4 x 4 blocks, of 8 bytes for DXT1 and 16 for DXT3
    // and DXT5. So 2 x 2 in DXT1 is one block of 8 bytes, and 8 x 8 in DXT3 is four blocks, 64
    // bytes.
    const Case cases[] = {
        {GL_RGBA8, 16, 16, 1024},
        {GL_COMPRESSED_RGB_S3TC_DXT1_EXT, 2, 2, 8},
        {GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, 8, 4, 16},
        {GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 1, 1, 16},
        {GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, 8, 8, 64},
        {GL_RGBA16F, 4, 4, 128},
        {GL_RGBA32F, 2, 2, 64},
        {GL_RGB8, 2, 2, 16},  // counted at 4 bytes a pixel
        {GL_ALPHA8, 3, 3, 9},
        {GL_RGB5_A1, 4, 2, 16},
        {GL_DEPTH_COMPONENT24, 4, 4, 64},
    };
    for (const Case& c : cases)
        EXPECT_EQ(calc_texture_size(c.format, c.width, c.height), c.bytes) << c.format;
    EXPECT_EQ(printed(), "");

    EXPECT_EQ(calc_texture_size(GL_LUMINANCE8_ALPHA8, 4, 4), 0);
    EXPECT_EQ(printed(), "calc_texture_size(): unsupport texture format.\n");
    // Both start at 1 so that the zeros below prove the outputs are written for an unknown format
    // too.
    uint32_t format = 1, type = 1;
    EXPECT_EQ(get_pixel_format_and_type(12345, &format, &type), 0u);
    EXPECT_EQ(format, 0u);
    EXPECT_EQ(type, 0u);
    EXPECT_EQ(printed(), "get_pixel_format_and_type(): unsupport texture format.\n");
    // The return value is 0 for this known format as well, so 0 alone doesn't mean failure; the
    // format output tells the two apart. The type pointer may be null.
    EXPECT_EQ(get_pixel_format_and_type(GL_COMPRESSED_RGB_S3TC_DXT1_EXT, &format, nullptr), 0u);
    EXPECT_EQ(format, GL_RGB);
}

TEST_F(TextureManager, MemoryIsCountedPerCategoryAndIdsBeyondThemInTheTotalsOnly)
{
    TEXTURE* render = create_texture_2d(kTextureIdRender | 1, GL_RGBA8, 4, 4, 0, nullptr);
    // The id comes to 0x10070000 and is counted in category 1. At one byte a pixel it takes 16
    // bytes, so it can't be mistaken for the 64 of the other two.
    TEXTURE* sprite = create_texture_2d((0x1000u | 7) << 16, GL_ALPHA8, 4, 4, 0, nullptr);
    TEXTURE* stray = create_texture_2d(kTextureIdNone, GL_RGBA8, 4, 4, 0, nullptr);
    ASSERT_TRUE(render && sprite && stray);
    EXPECT_EQ(bytes(), 64 + 16 + 64);
    EXPECT_EQ(category_bytes(0), 0);
    EXPECT_EQ(category_bytes(1), 16);
    EXPECT_EQ(category_bytes(2), 64);
    EXPECT_EQ(category_bytes(3), 0);

    // The stray texture belongs to no category, yet its release must still take its 64 bytes off
    // the total: 144 - 64 - 64 leaves the sprite's 16.
    release_texture(stray);
    release_texture(render);
    EXPECT_EQ(bytes(), 16);
    EXPECT_EQ(category_bytes(2), 0);
    int32_t peak = 0;
    // A category keeps its own peak, which outlasts the release of its textures.
    get_texture_memory_category_info(2, nullptr, &peak);
    EXPECT_EQ(peak, 64);
}

TEST_F(TextureManager, UniqueIdsAndCopies)
{
    EXPECT_EQ(create_texture_uid(kTextureIdUnique), 0x30000000u);
    // Unique ids aren't handed out for this base. The refused call uses up no number either, as
    // the next id is 0x30000001.
    EXPECT_EQ(create_texture_uid(0x20000000), kTextureIdNone);
    EXPECT_EQ(create_texture_uid(kTextureIdUnique), 0x30000001u);

    TEXTURE* source = create_texture_2d(0x40, GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, 8, 8, 1, nullptr);
    ASSERT_NE(source, nullptr);
    // The caller picks the id of a copy. It also decides where the copy is counted: the source has
    // a low id, but the copy's bytes land in category 3.
    TEXTURE* copy = copy_texture(0x30000002, source);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, source);
    EXPECT_EQ(copy->width, 8);
    EXPECT_EQ(copy->max_level, 1);
    EXPECT_EQ(copy->size, source->size);
    EXPECT_EQ(copy->flags & 1u, 1u);
    EXPECT_EQ(category_bytes(3), source->size);

    TEXTURE* cube = create_texture_cube(0x41, GL_RGBA8, 4, 4, 0, nullptr);
    // Cube maps are not copied, and the refusal leaves no record behind under the requested id.
    EXPECT_EQ(copy_texture(0x30000003, cube), nullptr);
    EXPECT_EQ(get_texture(0x30000003), nullptr);
}

TEST_F(TextureManager, ReleaseListStopsAtTheFirstNullAndFreesTheList)
{
    TEXTURE* a = create_texture_2d(0x51, GL_RGBA8, 4, 4, 0, nullptr);
    TEXTURE* b = create_texture_2d(0x52, GL_RGBA8, 4, 4, 0, nullptr);
    // The list must come from the module heap, since release_texture_list frees it. It must not be
    // read after that call.
    auto** list = static_cast<TEXTURE**>(module_heap_alloc(0, 4 * sizeof(TEXTURE*), "TXHD", 0));
    list[0] = a;
    list[1] = nullptr;
    list[2] = b;
    list[3] = nullptr;
    release_texture_list(list);
    EXPECT_EQ(get_texture(0x51), nullptr);
    EXPECT_EQ(get_texture(0x52), b);
    EXPECT_EQ(b->ref_count, 1);
    release_texture_list(nullptr);

    // A record already at 0 references (or null) is left alone.
    TEXTURE zero{};
    // The id is that of the live texture b. If the release went by id and ignored the count of 0,
    // b would lose its reference and the last lookup would fail.
    zero.id = 0x52;
    release_texture(&zero);
    release_texture(nullptr);
    EXPECT_EQ(get_texture(0x52), b);
}

TEST_F(TextureManager, UnavailableManagerAnswersNeutrallyWithItsMessage)
{
    // SetUp has already initialized the manager, so this is the second call; it reports an error
    // and changes nothing the test relies on.
    init_texture_manager();
    EXPECT_EQ(printed(), "Error: initialize twice (init_texture_manager)\n");
    dest_texture_manager();
    EXPECT_EQ(get_texture(1), nullptr);
    EXPECT_EQ(create_texture_2d(1, GL_RGBA8, 4, 4, 0, nullptr), nullptr);
    EXPECT_EQ(create_texture_uid(kTextureIdUnique), kTextureIdNone);
    // The failed creation is reported under alloc_texture_handle, not under the function that was
    // called. The exact match also shows that the first dest_texture_manager call printed nothing.
    EXPECT_EQ(printed(),
              "Error: texmgr not available (get_texture)\n"
              "Error: texmgr not available (alloc_texture_handle)\n"
              "Error: texmgr not available (create_texture_uid)\n");
    TEXTURE stray{};
    stray.ref_count = 1;
    auto** list = static_cast<TEXTURE**>(module_heap_alloc(0, 3 * sizeof(TEXTURE*), "TXHD", 0));
    list[0] = &stray;
    // The same record is listed twice so that two messages show the walk going on after a refused
    // release.
    list[1] = &stray;
    list[2] = nullptr;
    release_texture_list(list);  // nothing is released, the list is still freed
    EXPECT_EQ(stray.ref_count, 1);
    EXPECT_EQ(printed(), "Error: texmgr not available (release_texture)\nError: texmgr not available (release_texture)\n");
    dest_texture_manager();
    EXPECT_EQ(printed(), "Error: finalize twice (dest_texture_manager)\n");
}

// ---- DXT5 encoders ----

std::vector<uint8_t> block_pixels(uint8_t r, uint8_t g, uint8_t b, int bpp)
{
    // With 4 bytes a pixel the fourth byte stays 0, as the loop sets three channels only.
    std::vector<uint8_t> p(size_t(16 * bpp));
    for (int i = 0; i < 16; ++i) {
        p[size_t(i * bpp)] = r;
        p[size_t(i * bpp + 1)] = g;
        p[size_t(i * bpp + 2)] = b;
    }
    return p;
}

TEST(TextureEncoders, TwoChannelCarriesRedInAlphaAndGreenInTheColourBlock)
{
    // Pixel 0 is black, the other fifteen red 70 and green 255.
    std::vector<uint8_t> p = block_pixels(70, 255, 9, 3);
    // Blue stays at 9 in every pixel. The encoder drops it: the colour end below is 0x07E0, full
    // green with no blue bits.
    p[0] = p[1] = 0;
    uint8_t out[16];
    encode_dxt5_two_channel(4, 4, GL_RGB8, out, p.data(), 0);
    // The alpha ends are 70 and 0, and the colour ends 0x07E0 and 0x0000, low byte first. In both
    // index fields the lowest bits belong to pixel 0, so 0x01 gives it the second end, while the
    // other fifteen have index 0 and take the first.
    const uint8_t expected[16] = {70, 0, 0x01, 0, 0, 0, 0, 0, 0xE0, 0x07, 0x00, 0x00, 0x01, 0, 0, 0};
    EXPECT_EQ(std::memcmp(out, expected, 16), 0);

    // A flat block: equal ends, no indices.
    const std::vector<uint8_t> flat = block_pixels(100, 64, 0, 4);
    encode_dxt5_two_channel(4, 4, GL_RGBA8, out, flat.data(), 0);
    // Green 64 becomes 16 in the six-bit field, and 16 << 5 is 0x0200, stored as 0x00, 0x02.
    const uint8_t flat_expected[16] = {100, 100, 0, 0, 0, 0, 0, 0, 0x00, 0x02, 0x00, 0x02, 0, 0, 0, 0};
    EXPECT_EQ(std::memcmp(out, flat_expected, 16), 0);
}

TEST(TextureEncoders, YCbCrOfGreyAndTheNeutralBlocks)
{
    const std::vector<uint8_t> grey = block_pixels(128, 128, 128, 3);
    uint8_t out[32];
    encode_dxt5_ycbcr(4, 4, GL_RGB8, out, grey.data(), 0);
    // 0x8400 holds 16 in the five red bits, 32 in the six green bits and no blue. Grey 128 has
    // luma and both chroma values at 128, so this block can't show which channel carries which.
    const uint8_t expected[16] = {128, 128, 0, 0, 0, 0, 0, 0, 0x00, 0x84, 0x00, 0x84, 0, 0, 0, 0};
    EXPECT_EQ(std::memcmp(out, expected, 16), 0);

    // A width that is not a multiple of 4: every one of the 8 x 4 / 16 blocks is neutral.
    std::vector<uint8_t> wide(8 * 4 * 3, 200);
    // The fill makes bytes left unwritten stand out in the comparisons.
    std::memset(out, 0xAA, sizeof(out));
    encode_dxt5_ycbcr(8, 4, GL_RGB8, out, wide.data(), 1);
    // 0x0400 is 32 in the green bits with red and blue at 0, so this block differs from the grey
    // one above in its red field. The pixel value 200 doesn't show in it.
    const uint8_t neutral[16] = {0x80, 0x80, 0, 0, 0, 0, 0, 0, 0x00, 0x04, 0x00, 0x04, 0, 0, 0, 0};
    EXPECT_EQ(std::memcmp(out, neutral, 16), 0);
    EXPECT_EQ(std::memcmp(out + 16, neutral, 16), 0);

    // Any other format writes nothing.
    std::memset(out, 0xAA, sizeof(out));
    encode_dxt5_two_channel(4, 4, GL_ALPHA8, out, grey.data(), 0);
    EXPECT_EQ(out[0], 0xAA);
}

}  // namespace
