// The colour-tone filter: the colour transform, the block and pixel passes over their bytes, the
// filter over textures, and the request queue's timing and references.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "gs/qel_gs_state.h"
#include "tests/render/render_pass_fixture.h"

namespace {

ImgfColorToneParams identity()
{
    ImgfColorToneParams p{};
    p.gain[0] = p.gain[1] = p.gain[2] = 1.0f;
    p.saturation = 1.0f;
    p.contrast = 1.0f;
    return p;
}

uint16_t channel_r(uint16_t c) { return c >> 11; }
uint16_t channel_g(uint16_t c) { return (c >> 5) & 63; }
uint16_t channel_b(uint16_t c) { return c & 31; }

TEST(ColorTone, TransformOfSingleColours)
{
    const ImgfColorToneParams id = identity();
    EXPECT_EQ(imgf_color_tone_565(0x0000, &id), 0x0000);
    EXPECT_EQ(imgf_color_tone_565(0xFFFF, &id), 0xFFFF);
    EXPECT_EQ(imgf_color_tone_565(0xF800, &id), 0xF000);

    ImgfColorToneParams inv = identity();
    inv.invert = 1;
    EXPECT_EQ(imgf_color_tone_565(0x0000, &inv), 0xFFFF);

    ImgfColorToneParams grey = identity();
    grey.saturation = 0.0f;
    for (uint16_t c : {uint16_t(0xF800), uint16_t(0x07E0), uint16_t(0x001F), uint16_t(0x1234)}) {
        const uint16_t t = imgf_color_tone_565(c, &grey);
        // R = G = B = Y, packed with 31, 63 and 31 steps.
        EXPECT_NEAR(channel_r(t) / 31.0, channel_g(t) / 63.0, 1.0 / 31.0) << std::hex << c;
        EXPECT_NEAR(channel_b(t) / 31.0, channel_g(t) / 63.0, 1.0 / 31.0) << std::hex << c;
    }

    // A half turn of hue negates both chroma components: red goes towards cyan.
    ImgfColorToneParams half = identity();
    half.hue = 180.0f;
    const uint16_t turned = imgf_color_tone_565(0xF800, &half);
    EXPECT_LT(channel_r(turned), 16);
    EXPECT_GT(channel_g(turned), 16);
    EXPECT_GT(channel_b(turned), 8);
}

TEST(ColorTone, BlocksChangeOnlyTheirEndpointsAndWholeBlocks)
{
    const ImgfColorToneParams id = identity();
    // DXT1: endpoints 0x0000 and 0xFFFF stay, colour 1 >= colour 0, so index 3 becomes 2.
    std::vector<uint8_t> dxt1 = {0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xE4, 0x1B, 0xAB, 0xCD};
    imgf_color_tone_cpu_dxt1(dxt1.size(), dxt1.data(), &id);
    EXPECT_EQ(dxt1[4], 0xAA);  // 3333 -> 2222
    EXPECT_EQ(dxt1[5], 0xAA);
    EXPECT_EQ(dxt1[6], 0xA4);  // indices 0, 1, 2, 3 -> 0, 1, 2, 2
    EXPECT_EQ(dxt1[7], 0x1A);
    EXPECT_EQ(dxt1[8], 0xAB) << "a partial block is left alone";
    EXPECT_EQ(dxt1[9], 0xCD);

    // A four-colour block (colour 0 > colour 1) keeps its indices.
    std::vector<uint8_t> four = {0x00, 0xF8, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF};
    imgf_color_tone_cpu_dxt1(four.size(), four.data(), &id);
    EXPECT_EQ(four[1], 0xF0);
    EXPECT_EQ(four[4], 0xFF);

    // DXT5: the alpha half stays, the colour half is changed like a DXT1 block.
    std::vector<uint8_t> dxt5(16, 0xFF);
    dxt5[8] = 0x00;
    dxt5[9] = 0xF8;
    dxt5[10] = dxt5[11] = 0x00;
    imgf_color_tone_cpu_dxt5(dxt5.size(), dxt5.data(), &id);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(dxt5[size_t(i)], 0xFF);
    EXPECT_EQ(dxt5[9], 0xF0);

    // 16-bit pixels with red in bits 0-4.
    std::vector<uint8_t> raw = {0x1F, 0x00, 0x00, 0x00, 0x77};
    imgf_color_tone_cpu_raw(raw.size(), raw.data(), &id);
    EXPECT_EQ(raw[0] | raw[1] << 8, 0x001E);
    EXPECT_EQ(raw[4], 0x77);
}

class ColorToneQueue : public render_test::RenderPassFixture {
protected:
    TEXTURE* texture(uint32_t id, uint32_t format)
    {
        return create_texture_2d(id, format, 8, 8, 0, nullptr);
    }
};

TEST_F(ColorToneQueue, ARequestRunsOnceTheFrameDelayHasPassed)
{
    qel::gs::shared_state* state = qel::gs::current_state();
    ASSERT_NE(state, nullptr);
    state->frames_in_flight = 2;
    state->frame_counter = 100;
    TEXTURE* t = texture(0x30000001, GL_RGBA8);
    ASSERT_NE(t, nullptr);
    const ImgfColorToneParams p = identity();
    imgf_request_color_tone(t, t, &p);
    EXPECT_EQ(t->ref_count, 3) << "the request holds both of its references";
    for (uint32_t frame : {100u, 101u, 102u}) {
        state->frame_counter = frame;
        imgf_run_requests();
        EXPECT_EQ(imgf_request_count(), 1) << frame;
    }
    state->frame_counter = 103;
    imgf_run_requests();
    EXPECT_EQ(imgf_request_count(), 0);
    EXPECT_EQ(t->ref_count, 1);

    // A cleared request gives its references back without running.
    imgf_request_color_tone(t, t, &p);
    imgf_clear_requests();
    EXPECT_EQ(t->ref_count, 1);
    release_texture(t);
}

TEST_F(ColorToneQueue, OnlyMatchingCompressedTexturesAreRecoloured)
{
    const ImgfColorToneParams p = identity();
    TEXTURE* dxt1 = texture(0x30000002, GL_COMPRESSED_RGB_S3TC_DXT1_EXT);
    TEXTURE* dxt5 = texture(0x30000003, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT);
    ASSERT_NE(dxt1, nullptr);
    ASSERT_NE(dxt5, nullptr);
    kp_d3d11_clear_record(context_);
    imgf_color_tone(dxt5, dxt1, &p);
    EXPECT_EQ(find(events(), "imgf_color_tone"), nullptr);
    imgf_color_tone(dxt1, dxt1, &p);
    const std::vector<render_test::Event> recorded = events();
    const render_test::Event* e = find(recorded, "imgf_color_tone");
    ASSERT_NE(e, nullptr);
    EXPECT_NE(find(e->children, "imgf_color_tone_cpu_dxt1()"), nullptr);
    release_texture(dxt1);
    release_texture(dxt5);
}

}  // namespace
