// The image-based lighting file: half decoding, the byte encoding and down-sampling of the cube
// levels, and the header reader's messages and refusals.
#include <gtest/gtest.h>

#include <string>

#include "arcade/src/render/light.h"
#include "port/gl/ktgl.h"
#include "tests/support/gl_context_fixture.h"
#include "tests/support/module_heap_suite.h"
#include "tools/datagen/light_writers.h"

namespace {

TEST(IblHalf, DecodesWithFlushedSubnormalsAndFixedSpecials)
{
    struct Case {
        uint16_t half;
        float value;
    };
    const Case cases[] = {{0x3C00, 1.0f},     {0x4400, 4.0f}, {0xC000, -2.0f},    {0x3555, 0.333251953f},
                          {0x0001, 0.0f},     {0x7C00, 65535.0f}, {0xFC00, -65535.0f}, {0x7E00, 0.0f},
                          {0x7BFF, 65504.0f}, {0x0400, 6.10351562e-05f}};
    for (const Case& c : cases) EXPECT_FLOAT_EQ(ibl_half_to_float(c.half), c.value) << std::hex << c.half;
}

TEST(IblEncode, TexelsCarryTheirScaleInAlpha)
{
    struct Case {
        float r, g, b;
        uint8_t out[4];
    };
    const Case cases[] = {
        {2.0f, 1.0f, 0.5f, {234, 117, 58, 6}},
        {0.5f, 0.25f, 0.1f, {127, 63, 25, 0}},
        {60.0f, 0.0f, 0.0f, {255, 0, 0, 255}},
        {-1.0f, 0.0f, 0.5f, {0, 0, 127, 0}},  // a negative channel gives 0, not a wrapped byte
    };
    for (const Case& c : cases) {
        uint8_t out[4];
        ibl_encode_texel(c.r, c.g, c.b, out);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(out[i], c.out[i]) << c.r << " " << c.g << " " << c.b << " channel " << i;
    }
}

TEST(IblDownsample, WeightsStayInsideTheFace)
{
    // 2 x 2: one texel, the plain average; alpha 1.
    const float two[16] = {1, 2, 3, 9, 3, 4, 5, 9, 5, 6, 7, 9, 7, 8, 9, 9};
    float one[4] = {};
    ibl_downsample_face(one, two, 2);
    EXPECT_FLOAT_EQ(one[0], 4.0f);
    EXPECT_FLOAT_EQ(one[1], 5.0f);
    EXPECT_FLOAT_EQ(one[2], 6.0f);
    EXPECT_FLOAT_EQ(one[3], 1.0f);

    // 4 x 4 with a single bright texel at (1, 1): destination (0, 0) takes it with weight 0.125
    // out of the 0.725 of its taps inside the face; (1, 1) with 0.025 out of 0.725.
    float four[64] = {};
    four[(1 * 4 + 1) * 4] = 1.0f;
    float dst[16] = {};
    ibl_downsample_face(dst, four, 4);
    EXPECT_NEAR(dst[0], 0.125f / 0.725f, 1e-6f);
    EXPECT_NEAR(dst[(1 * 2 + 1) * 4], 0.025f / 0.725f, 1e-6f);

    float untouched[4] = {7, 7, 7, 7};
    ibl_downsample_face(untouched, two, 1);
    EXPECT_FLOAT_EQ(untouched[0], 7.0f);
}

class IblRead : public ModuleHeapSuite {
protected:
    static int32_t read(const datagen::Bytes& bytes)
    {
        return LightTableProc::set_ibl_file(bytes.data(), bytes.size(), "./rom/ibl/tst.ibl");
    }
    static datagen::Bytes text(const std::string& s) { return datagen::Bytes(s.begin(), s.end()); }
};

TEST_F(IblRead, RefusesWhatIsNotAnIblFileBeforeUploading)
{
    testing::internal::CaptureStdout();
    EXPECT_EQ(LightTableProc::set_ibl_file(nullptr, 0, "x.ibl"), -1);
    EXPECT_EQ(read(text("XQ5_IBM\nBINARY\n")), -1);
    // Tags are whole lines: a header with carriage returns fails at its first tag.
    datagen::IblFileIn crlf;
    crlf.line_end = "\r\n";
    EXPECT_EQ(read(datagen::ibl_file(crlf)), -1);
    EXPECT_EQ(read(datagen::ibl_file_raw({"VERSION\r", "20050906\r"}, {})), -1);
    EXPECT_EQ(read(text("XQ5_IBL\nVERSION\n20050906\nEOF\nBINARY\n")), -1);  // "EOF" ends the text
    EXPECT_EQ(read(text("XQ5_IBL\nLIT_DIR\n0\n1 2 3\n")), -1);               // no "BINARY"
    // A negative size, and images longer than the binary part, are refused.
    EXPECT_EQ(read(datagen::ibl_file_raw({"LIGHT_MAP", "2", "RGBA16F_CUBE", "-4 -4"}, {})), -1);
    EXPECT_EQ(read(datagen::ibl_file_raw({"LIGHT_MAP", "5", "RGBA16F_CUBE", "2 2"}, datagen::Bytes(48 * 4 - 1))), -1);
    EXPECT_EQ(read(datagen::ibl_file_raw({"LIGHT_MAP", "0", "RGBA16F_CUBE", "2147483647 1"}, datagen::Bytes(64))), -1);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Not XQ5_IBL file\n"), std::string::npos);
    EXPECT_NE(out.find("LightTableProc::set_ibl_file: unknown tag VERSION\r\n"), std::string::npos) << out;
    EXPECT_NE(out.find("LightTableProc::set_ibl_file: unknown tag \n"), std::string::npos);
    EXPECT_NE(out.find("LightTableProc::set_ibl_file: light map size[-4] is out of range.\n"), std::string::npos);
    EXPECT_NE(out.find("LightTableProc::set_ibl_file: IBL file './rom/ibl/tst.ibl' is too short.\n"),
              std::string::npos);
}

TEST_F(IblRead, ReportsOldVersionsAndBadIndexesAndReadsOn)
{
    testing::internal::CaptureStdout();
    const datagen::Bytes bytes = datagen::ibl_file_raw(
        {"# comment", "VERSION", "20050905", "VERSION", "20050906", "LIT_DIR", "4", "9 9 9", "DIFF_COEF", "0x7", "1",
         "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12", "LIGHT_MAP", "010", "RGBA16F_CUBE", "1 1",
         "LIGHT_MAP", "1", "RGBA8", "1 1"},
        {});
    EXPECT_EQ(read(bytes), 0);
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string f = "LightTableProc::set_ibl_file: ";
    EXPECT_NE(out.find(f + "IBL file './rom/ibl/tst.ibl' is older version.\n"), std::string::npos) << out;
    EXPECT_EQ(out.find("older version"), out.rfind("older version"));  // 0x20050906 itself is current
    EXPECT_NE(out.find(f + "light index[4] is out of range.\n"), std::string::npos);
    EXPECT_NE(out.find(f + "diffuse SH index[7] is out of range.\n"), std::string::npos);
    EXPECT_NE(out.find(f + "light map index[8] is out of range.\n"), std::string::npos);  // octal 010
    EXPECT_NE(out.find(f + "Not supported texture format RGBA8.\n"), std::string::npos);
    EXPECT_EQ(out.find("unknown tag"), std::string::npos);
}

}  // namespace

namespace {

// The cube uploads on a GL context: bytes of cube texture 0 and the encoded mip levels of the
// others.
class IblCube : public gl_test::GlContextFixture {
protected:
    static void SetUpTestSuite()
    {
        owns_heap_ = !module_heap_exists();
        if (owns_heap_) module_heap_create();
    }
    static void TearDownTestSuite()
    {
        if (owns_heap_) module_heap_destroy();
    }
    void SetUp() override
    {
        GlContextFixture::SetUp();
        testing::internal::CaptureStdout();
        ibl_init();  // the five names; no root, so the test stage's file is refused
        EXPECT_NE(testing::internal::GetCapturedStdout().find("Not XQ5_IBL file\n"), std::string::npos);
    }
    void TearDown() override
    {
        LightTableProc::delete_own_cube_textures();
        GlContextFixture::TearDown();
    }
    uint32_t cube_handle(int i) const
    {
        return gl_->textures.entries[LightTableProc::get_cube_textures()[i] - 1].handle;
    }
    static inline bool owns_heap_ = false;
};

TEST_F(IblCube, HalvesBecomeBytesAndMipsCarryTheirScale)
{
    datagen::IblFileIn in;
    in.images[0] = {2, {0x3C00, 0x4400, 0x7E00, 0x7C00}};
    in.images[1] = {1, {0x3C00, 0x3C00, 0x3C00, 0x3C00}};
    in.images[2] = {4, {0x4000, 0x3C00, 0x3800, 0x3C00}};  // (2, 1, 0.5)
    const datagen::Bytes bytes = datagen::ibl_file(in);
    ASSERT_EQ(LightTableProc::set_ibl_file(bytes.data(), bytes.size(), "t.ibl"), 0);

    std::vector<uint8_t> face = level_bytes(cube_handle(0), 0, 5);
    ASSERT_EQ(face.size(), 2u * 2u * 4u);
    EXPECT_EQ(face[0], 63);
    EXPECT_EQ(face[1], 255);
    EXPECT_EQ(face[2], 0);
    EXPECT_EQ(face[3], 255);
    face = level_bytes(cube_handle(0), 1, 5);
    ASSERT_EQ(face.size(), 4u);
    EXPECT_EQ(face[0], 63);

    // Cube texture 1: three levels (4, 2, 1) of the same texel encoded with its scale.
    for (uint32_t level = 0; level < 3; ++level) {
        face = level_bytes(cube_handle(1), level, 3);
        ASSERT_EQ(face.size(), size_t(4 >> level) * size_t(4 >> level) * 4u) << level;
        EXPECT_EQ(face[0], 234) << level;
        EXPECT_EQ(face[1], 117) << level;
        EXPECT_EQ(face[2], 58) << level;
        EXPECT_EQ(face[3], 6) << level;
    }
    EXPECT_EQ(gl_->textures.active_unit, 0u);

    // Only "BINARY" after the first line: every size 0, and the file is accepted.
    const datagen::Bytes empty = datagen::ibl_file_raw({}, {});
    EXPECT_EQ(LightTableProc::set_ibl_file(empty.data(), empty.size(), "e.ibl"), 0);
}

}  // namespace
