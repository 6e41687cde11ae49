// Textures: names, image definition and conversion, uploads, read-back, parameters and the
// transfer of the texture units to the device context.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "gs/qel_gs_render_target.h"
#include "mm/qel_mm.h"
#include "port/gl/ktgl.h"
#include "tests/support/gl_context_fixture.h"

namespace {

class GlTexture : public gl_test::GlContextFixture {
protected:
    uint32_t bound_2d()
    {
        uint32_t name = 0;
        KTGLtexture::gen_textures(1, &name);
        glBindTexture(GL_TEXTURE_2D, name);
        return name;
    }
    KtglTexture& entry(uint32_t name) { return gl_->textures.entries[name - 1]; }
};

TEST_F(GlTexture, InternalFormatsAreConvertedBeforeTheUpload)
{
    struct Case {
        uint32_t internal;
        std::vector<uint8_t> source;  // one pixel
        std::vector<uint8_t> stored;  // its bytes in the texture
    };
    const Case cases[] = {
        {GL_RGB5, {0x00, 0xF8}, {0, 0, 255, 255}},           // the word 0xF800: five high bits
        {GL_RGB5, {0x1F, 0x00}, {255, 0, 0, 255}},
        {GL_RGB5, {0xE0, 0x07}, {0, 255, 0, 255}},           // six middle bits
        {GL_RGBA4, {0x21, 0xF0}, {17, 34, 0, 255}},
        {GL_RGB8, {1, 2, 3}, {1, 2, 3, 255}},
        {GL_LUMINANCE8, {9}, {9, 9, 9, 9}},
        {GL_RGBA8, {5, 6, 7, 8}, {5, 6, 7, 8}},
    };
    for (const Case& c : cases) {
        const uint32_t name = bound_2d();
        glTexImage2D(GL_TEXTURE_2D, 0, int32_t(c.internal), 1, 1, 0, 0, 0, c.source.data());
        EXPECT_EQ(level_bytes(entry(name).handle), c.stored) << c.internal;
        EXPECT_TRUE(entry(name).state & KTGL_TEXTURE_DEFINED);
        glDeleteTextures(1, &name);
    }
    // An unknown format defines nothing.
    const uint32_t name = bound_2d();
    const uint8_t pixel[4] = {};
    glTexImage2D(GL_TEXTURE_2D, 0, int32_t(GL_RGBA), 1, 1, 0, 0, 0, pixel);
    EXPECT_EQ(entry(name).handle, 0u);
    glDeleteTextures(1, &name);
}

TEST_F(GlTexture, EmptyTwoDimensionalTexturesAreRenderable)
{
    const uint32_t colour = bound_2d();
    glTexImage2D(GL_TEXTURE_2D, 0, int32_t(GL_RGBA8), 64, 32, 0, 0, 0, nullptr);
    const qel::cgs_tex* t = qel::gs::tex_get(entry(colour).handle);
    ASSERT_NE(t, nullptr);
    EXPECT_NE(qel::gs::tex_rt(t), nullptr);
    const uint32_t depth = bound_2d();
    glTexImage2D(GL_TEXTURE_2D, 0, int32_t(GL_DEPTH_COMPONENT24), 64, 32, 0, 0, 0, nullptr);
    t = qel::gs::tex_get(entry(depth).handle);
    ASSERT_NE(t, nullptr);
    EXPECT_NE(qel::gs::tex_depth(t), nullptr);
    // With pixels it is a plain texture; the rectangle target always is.
    const uint32_t plain = bound_2d();
    const std::vector<uint8_t> pixels(64 * 32 * 4);
    glTexImage2D(GL_TEXTURE_2D, 0, int32_t(GL_RGBA8), 64, 32, 0, 0, 0, pixels.data());
    EXPECT_EQ(qel::gs::tex_rt(qel::gs::tex_get(entry(plain).handle)), nullptr);
    const uint32_t names[3] = {colour, depth, plain};
    glDeleteTextures(3, names);
}

TEST_F(GlTexture, UploadsReadNoMoreThanTheLevelTheyWereGiven)
{
    const uint32_t name = bound_2d();
    const std::vector<uint8_t> small(4 * 4 * 4, 0x40), large(8 * 8 * 4, 0x80);
    glTexImage2D(GL_TEXTURE_2D, 0, int32_t(GL_RGBA8), 8, 8, 0, 0, 0, large.data());
    struct Case {
        const char* what;
        int32_t level, x, y, w, h;
        bool sub;
        uint64_t uploads;
    };
    const Case cases[] = {
        {"same size", 0, 0, 0, 8, 8, false, 1},
        {"storage of another size", 0, 0, 0, 4, 4, false, 0},
        {"level above the storage", 1, 0, 0, 4, 4, false, 0},
        {"whole level", 0, 0, 0, 8, 8, true, 1},
        {"region of the level", 0, 0, 0, 4, 4, true, 0},
        {"offset region", 0, 4, 4, 4, 4, true, 0},
    };
    for (const Case& c : cases) {
        kp_d3d11_clear_record(context_);
        const void* data = c.w == 8 ? large.data() : small.data();
        if (c.sub) glTexSubImage2D(GL_TEXTURE_2D, c.level, c.x, c.y, c.w, c.h, 0, 0, data);
        else glTexImage2D(GL_TEXTURE_2D, c.level, int32_t(GL_RGBA8), c.w, c.h, 0, 0, 0, data);
        EXPECT_EQ(count("UpdateSubresource"), c.uploads) << c.what;
    }
    // A pixel buffer too short for the image defines nothing; one that holds it is read.
    uint32_t buffer = 0;
    KTGLtexture::gen_buffers(1, &buffer);
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, buffer);
    glBufferData(GL_PIXEL_UNPACK_BUFFER, 8 * 8 * 4, nullptr, GL_STREAM_DRAW);
    const uint32_t from_buffer = bound_2d();
    glTexImage2D(GL_TEXTURE_2D, 0, int32_t(GL_RGBA8), 8, 8, 0, 0, 0, reinterpret_cast<const void*>(uintptr_t(4)));
    EXPECT_EQ(entry(from_buffer).handle, 0u);
    glTexImage2D(GL_TEXTURE_2D, 0, int32_t(GL_RGBA8), 8, 8, 0, 0, 0, nullptr);
    EXPECT_NE(entry(from_buffer).handle, 0u);
    EXPECT_EQ(qel::gs::tex_rt(qel::gs::tex_get(entry(from_buffer).handle)), nullptr);  // a plain texture
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
    glDeleteBuffers(1, &buffer);
    const uint32_t names[2] = {name, from_buffer};
    glDeleteTextures(2, names);
}

TEST_F(GlTexture, CompressedReadBackCopiesWholeBlocksOfSmallLevels)
{
    const uint32_t source = bound_2d();
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 2);  // three levels: 8x8, 4x4, 2x2
    std::vector<uint8_t> level0(32), level1(8), level2(8);
    for (uint32_t i = 0; i < 8; ++i) level2[i] = uint8_t(0xA0 + i);
    glTexImage2D(GL_TEXTURE_2D, 0, int32_t(GL_COMPRESSED_RGB_S3TC_DXT1_EXT), 8, 8, 0, 0, 0, level0.data());
    glTexImage2D(GL_TEXTURE_2D, 1, int32_t(GL_COMPRESSED_RGB_S3TC_DXT1_EXT), 4, 4, 0, 0, 0, level1.data());
    glTexImage2D(GL_TEXTURE_2D, 2, int32_t(GL_COMPRESSED_RGB_S3TC_DXT1_EXT), 2, 2, 0, 0, 0, level2.data());
    qel::gs_tex_info_t info{};
    ASSERT_EQ(qel::gs::tex_get_info(&info, entry(source).handle), 0);
    EXPECT_EQ(info.mips, 3u);

    const uint32_t copy = bound_2d();
    ktgl_texture_duplicate(copy, source);
    ASSERT_NE(entry(copy).readback_handle, 0u);
    EXPECT_EQ(entry(copy).max_level, 2);
    std::vector<uint8_t> out(16, 0xEE);
    glGetCompressedTexImage(GL_TEXTURE_2D, 2, out.data());
    EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + 8), level2);
    EXPECT_EQ(out[8], 0xEE);
    // A texture without a read-back copy writes nothing.
    glBindTexture(GL_TEXTURE_2D, source);
    out.assign(16, 0xEE);
    glGetCompressedTexImage(GL_TEXTURE_2D, 2, out.data());
    EXPECT_EQ(out[0], 0xEE);
    const uint32_t names[2] = {source, copy};
    glDeleteTextures(2, names);
}

TEST_F(GlTexture, NamesRunOutWhole)
{
    std::vector<uint32_t> names(KTGL_TEXTURE_MAX - 2);
    KTGLtexture::gen_textures(int32_t(names.size()), names.data());
    EXPECT_EQ(names.back(), KTGL_TEXTURE_MAX - 2);
    sdk_test::LogCapture log;
    uint32_t three[3] = {9, 9, 9};
    KTGLtexture::gen_textures(3, three);
    EXPECT_EQ(three[0], 0u);
    EXPECT_EQ(three[2], 0u);
    EXPECT_EQ(glIsTexture(KTGL_TEXTURE_MAX - 1), 0);
    EXPECT_EQ(glIsTexture(KTGL_TEXTURE_MAX), 0);
    EXPECT_NE(log.text().find("KTGLtexture::gen_textures() can't gen texture. KTGL_TEXTURE_MAX=1200, n=3\n"),
              std::string::npos);
    glDeleteTextures(int32_t(names.size()), names.data());
    EXPECT_EQ(glIsTexture(1), 0);
}

TEST_F(GlTexture, ParametersBecomeSamplerWordsOfTheActiveUnit)
{
    glActiveTexture(GL_TEXTURE0 + 1);
    const uint32_t name = bound_2d();
    const KtglSampler& unit = gl_->textures.unit_samplers[1];
    EXPECT_EQ(unit.word, (0x10016D80u & ~0xFF80u) | 1u << 7 | 1u << 10 | 1u << 13);  // repeat after the first bind
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, int32_t(GL_LINEAR_MIPMAP_LINEAR));
    EXPECT_EQ(entry(name).filter, 7u);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, int32_t(GL_NEAREST));
    EXPECT_EQ(entry(name).filter, 0u);  // one code for both, the last wins
    EXPECT_EQ((unit.word >> 4) & 7, 0u);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, int32_t(GL_CLAMP_TO_BORDER));
    const float border[4] = {1.0f, 0.0f, 0.0f, 1.0f};
    glTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, border);
    EXPECT_EQ((unit.word >> 20) & 7, 0u);  // the selector follows at the next bind
    glBindTexture(GL_TEXTURE_2D, name);
    EXPECT_EQ((unit.word >> 20) & 7, 2u);
    EXPECT_EQ((unit.word >> 10) & 7, 4u);
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, 32.0f);
    EXPECT_EQ(unit.anisotropy_minus_one, 15);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, 12345);  // unknown value: unchanged
    EXPECT_EQ(entry(name).wrap[0], 1u);
    int32_t out[4] = {};
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, out);
    EXPECT_EQ(uint32_t(out[0]), GL_LINEAR_MIPMAP_LINEAR);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, out);
    EXPECT_EQ(uint32_t(out[0]), GL_COMPARE_R_TO_TEXTURE);

    // The max level set before the first image decides the mip count; afterwards only the LOD.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, int32_t(GL_RGBA8), 8, 8, 0, 0, 0, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 3);
    qel::gs_tex_info_t info{};
    ASSERT_EQ(qel::gs::tex_get_info(&info, entry(name).handle), 0);
    EXPECT_EQ(info.mips, 2u);
    EXPECT_EQ(unit.max_lod, 3.0f);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 2, GL_TEXTURE_WIDTH, out);
    EXPECT_EQ(out[0], 2);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 5, GL_TEXTURE_HEIGHT, out);
    EXPECT_EQ(out[0], 1);
    glDeleteTextures(1, &name);
    EXPECT_EQ(gl_->textures.unit_entry[1], nullptr);
    EXPECT_EQ(gl_->textures.current[KTGL_SLOT_2D], nullptr);
}

TEST_F(GlTexture, StorageOfANameBoundWithoutGenIsGivenBack)
{
    const std::vector<uint8_t> pixels(4 * 4 * 4);
    glBindTexture(GL_TEXTURE_2D, 3);  // binding does not look at the allocated bit
    glTexImage2D(GL_TEXTURE_2D, 0, int32_t(GL_RGBA8), 4, 4, 0, 0, 0, pixels.data());
    const uint32_t first = entry(3).handle;
    ASSERT_NE(first, 0u);
    std::vector<uint32_t> names(3);
    KTGLtexture::gen_textures(3, names.data());  // the third takes entry 2 over
    EXPECT_EQ(names[2], 3u);
    EXPECT_EQ(entry(3).handle, 0u);
    EXPECT_EQ(qel::gs::tex_get(first), nullptr);
    EXPECT_EQ(gl_->textures.current[KTGL_SLOT_2D], nullptr);
    glDeleteTextures(3, names.data());

    glBindTexture(GL_TEXTURE_2D, 3);
    glTexImage2D(GL_TEXTURE_2D, 0, int32_t(GL_RGBA8), 4, 4, 0, 0, 0, pixels.data());
    const uint32_t second = entry(3).handle;
    ASSERT_NE(second, 0u);
    const uint32_t three = 3;
    glDeleteTextures(1, &three);
    EXPECT_EQ(qel::gs::tex_get(second), nullptr);
}

TEST_F(GlTexture, UserFlagsAnswerEveryBit)
{
    const uint32_t name = bound_2d();
    for (int32_t bit : {0, 7, 8, 9, 31, 40}) {
        ktgl_texture_set_flag(name, bit, true);
        EXPECT_TRUE(ktgl_texture_test_flag(name, bit)) << bit;
        ktgl_texture_set_flag(name, bit, false);
        EXPECT_FALSE(ktgl_texture_test_flag(name, bit)) << bit;
    }
    ktgl_texture_set_flag(name + 1, 3, true);  // not allocated: nothing
    EXPECT_FALSE(ktgl_texture_test_flag(name + 1, 3));
    glDeleteTextures(1, &name);
}

TEST_F(GlTexture, TheFlushBindsTheSampledUnitsAndDescribesTheirSamplers)
{
    const uint32_t name = bound_2d();  // unit 0
    glTexImage2D(GL_TEXTURE_2D, 0, int32_t(GL_RGBA8), 4, 4, 0, 0, 0, nullptr);
    glActiveTexture(GL_TEXTURE0 + 2);
    glBindTexture(GL_TEXTURE_2D, 0);  // unit 2 left without a texture
    gl_->programs.fragment_flags = 0x5;  // the fragment program samples units 0 and 2
    ctx_.dirty[0] = 0;
    ktgl_texture_flush();
    EXPECT_EQ(ctx_.texture_handle[1][0], entry(name).handle);
    EXPECT_EQ(ctx_.texture_handle[1][2], 5u);  // the library's texture for empty units
    const qel::cgs_device_context::sampler_set_t& set = ctx_.sampler_sets[0];
    EXPECT_EQ(set.count, 2u);
    EXPECT_EQ(set.slot_mask, 0x5u);
    EXPECT_EQ(set.declaration[0], (gl_->textures.unit_samplers[0].word & ~0xFu) | 0);
    EXPECT_EQ(set.declaration[1], 0x10086D80u | 2);
    uint8_t bytes[4 + 8];
    const uint16_t head[2] = {2, 5};
    std::memcpy(bytes, head, 4);
    std::memcpy(bytes + 4, set.declaration, 8);
    EXPECT_EQ(set.stamp, ~qel::mm::crc32c(0xFFFFFFFFu, bytes, sizeof bytes));
    EXPECT_TRUE(ctx_.dirty[0] & 0x200);
    EXPECT_TRUE(ctx_.dirty[0] & (uint64_t(1) << 16));
    // The empty unit stays dirty; the other is done until it changes.
    EXPECT_EQ(gl_->textures.dirty_units & 0x5, 0x4u);

    // LOD values out of range are reported, then clamped so that no field wraps.
    sdk_test::LogCapture log;
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, name);  // unit 2's unbinding emptied the target's slot
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_LOD_BIAS, 16.0f);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 20);
    ktgl_texture_flush();
    const uint32_t lod = uint32_t(ctx_.samplers[0][0].word >> 32);
    EXPECT_EQ(lod & 0xFFF, 0x7FFu);         // +16 stays positive
    EXPECT_EQ(lod >> 22, 960u);             // 15 x 64
    EXPECT_EQ((lod >> 12) & 0x3FF, 0u);
    EXPECT_NE(log.text().find("qel_gs_private(823): (ASSERT)"), std::string::npos);
    glDeleteTextures(1, &name);
}

}  // namespace

namespace {

// The LOD bias field of a sampler slot is round(128 x bias) with halves away from zero, as the
// C runtime's lround gives it, over every bias the clamp lets through: the quarter steps of the
// field around each whole value, and the floats just below and above each half.
TEST_F(GlTexture, TheLodBiasFieldRoundsHalvesAwayFromZero)
{
    const uint32_t name = bound_2d();  // unit 0
    glTexImage2D(GL_TEXTURE_2D, 0, int32_t(GL_RGBA8), 4, 4, 0, 0, 0, nullptr);
    gl_->programs.fragment_flags = 0x1;
    std::vector<float> products;
    for (int32_t q = -4 * 2048; q <= 4 * 2048; ++q) products.push_back(float(q) / 4.0f);
    for (float half : {0.5f, 1.5f, 2.5f, 1023.5f, 2046.5f})
        for (float sign : {1.0f, -1.0f}) {
            products.push_back(sign * std::nextafter(half, 0.0f));
            products.push_back(sign * std::nextafter(half, 4096.0f));
        }
    for (float product : products) {
        const float bias = product / 128.0f;  // exact: a power of two
        glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_LOD_BIAS, bias);
        ktgl_texture_flush();
        const long rounded = std::lround(128.0f * bias);
        const uint32_t expected = uint32_t(rounded > 2047 ? 2047 : rounded) & 0xFFF;
        const uint32_t lod = uint32_t(ctx_.samplers[0][0].word >> 32);
        ASSERT_EQ(lod & 0xFFF, expected) << product;
        // The bias written straight onto the slot rounds the same way and keeps the slot's
        // minimum and maximum LOD.
        glTexEnvf(GL_TEXTURE_FILTER_CONTROL, GL_TEXTURE_LOD_BIAS, -bias);
        const long negated = std::lround(-128.0f * bias);
        const uint32_t direct = uint32_t(ctx_.samplers[0][0].word >> 32);
        ASSERT_EQ(direct & 0xFFF, uint32_t(negated > 2047 ? 2047 : negated) & 0xFFF) << product;
        ASSERT_EQ(direct >> 12, lod >> 12) << product;
    }
    glDeleteTextures(1, &name);
}

}  // namespace
