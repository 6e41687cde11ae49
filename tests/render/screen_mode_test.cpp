// Screen modes: the chosen mode's records, conversions between modes and the clear colour,
// down to the pixels a target is cleared to.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "arcade/src/render/screen_mode.h"
#include "port/gl/ktgl.h"
#include "tests/support/gl_context_fixture.h"

namespace {

TEST(ScreenModeTest, SetFillsTheScreenAndTheDrawArea)
{
    screen_mode_set(11);
    const ScreenMode* screen = get_screen_mode();
    const ScreenMode* area = get_screen_mode_cur();
    EXPECT_EQ(screen->width, 1920);
    EXPECT_EQ(screen->height, 1200);
    EXPECT_EQ(screen->y, 0);
    EXPECT_EQ(screen->wide, 1);
    EXPECT_DOUBLE_EQ(screen->aspect, 1.6);
    EXPECT_EQ(area->y, 45);
    EXPECT_EQ(area->height, 1080);
    EXPECT_DOUBLE_EQ(area->aspect, 1920.0 / 1080.0);

    // A draw area of 0 x 0 gets aspect 0; modes outside the table change nothing.
    screen_mode_set(8);
    EXPECT_EQ(get_screen_mode()->width, 1024);
    EXPECT_EQ(get_screen_mode_cur()->aspect, 0.0);
    screen_mode_set(15);
    screen_mode_set(-1);
    EXPECT_EQ(get_screen_mode()->mode, 8);

    ScreenMode custom{};
    screen_mode_init(&custom, kScreenModeCustom);
    EXPECT_EQ(custom.mode, 15);
    EXPECT_EQ(custom.width, 1024);
    EXPECT_EQ(custom.height, 600);
    ScreenMode untouched{};
    untouched.width = 7;
    screen_mode_init(&untouched, 16);
    EXPECT_EQ(untouched.width, 7);
}

TEST(ScreenModeTest, ScaleFactorsBetweenModes)
{
    struct Case {
        int32_t to, from;
        float sx, sy;
    };
    const Case cases[] = {
        {13, 9, 1.0f, 1.0f},       // same family, one of them 16:9: uniform width ratio
        {3, 13, 1.0f, 1.0f},       // from 13 across families: 768 / 768
        {13, 3, 1.0f, 1.0f},       // from 3 to 13
        {6, 14, 1.0f, 1.0f},       // from 14 across families: 1200 / 1200
        {1, 3, 0.625f, 0.625f},
        {13, 14, 2.0f / 3.0f, 2.0f / 3.0f},
        {0, 1, 0.5f, 0.5f},
        {9, 7, 1.6f, 1.6f},        // both wide, neither 16:9: 1280 / 800, 768 / 480
        {1, 11, 480.0f / 1200.0f, 480.0f / 1200.0f},
        {15, 3, 1.0f, 1.0f},       // the custom mode: no change
        {3, 99, 1.0f, 1.0f},       // outside the table: no change
    };
    for (const Case& c : cases) {
        float out[2] = {0, 0};
        screen_mode_scale(out, c.to, c.from);
        EXPECT_FLOAT_EQ(out[0], c.sx) << c.to << " from " << c.from;
        EXPECT_FLOAT_EQ(out[1], c.sy) << c.to << " from " << c.from;
    }
    screen_mode_scale(nullptr, 1, 3);
}

TEST(ScreenModeTest, PositionsScaleAboutTheScreenCentres)
{
    float p[2] = {512.0f, 384.0f};
    screen_mode_convert_pos(p, 13, p, 3);  // centred, then 24 up
    EXPECT_FLOAT_EQ(p[0], 640.0f);
    EXPECT_FLOAT_EQ(p[1], 336.0f);

    const float centre14[2] = {960.0f, 540.0f};
    float q[2];
    screen_mode_convert_pos(q, 13, centre14, 14);
    EXPECT_FLOAT_EQ(q[0], 640.0f);
    EXPECT_FLOAT_EQ(q[1], 360.0f);

    const float corner[2] = {0.0f, 0.0f};
    screen_mode_convert_pos(q, 13, corner, 9);  // (0 - 384) + 360, and 24 up from 9 as well
    EXPECT_FLOAT_EQ(q[0], 0.0f);
    EXPECT_FLOAT_EQ(q[1], -48.0f);

    const float any[2] = {12.5f, -3.0f};
    screen_mode_convert_pos(q, 15, any, 3);
    EXPECT_FLOAT_EQ(q[0], 12.5f);
    EXPECT_FLOAT_EQ(q[1], -3.0f);
    screen_mode_convert_pos(nullptr, 13, any, 3);
}

TEST(ScreenModeTest, ClearColourFromAndToArgb)
{
    screen_mode_set(13);
    set_clear_color_argb(0x80FF0000u);
    const float* c = reinterpret_cast<const float*>(get_screen_mode_cur() + 1);
    EXPECT_FLOAT_EQ(c[0], 1.0f);
    EXPECT_FLOAT_EQ(c[1], 0.0f);
    EXPECT_FLOAT_EQ(c[2], 0.0f);
    EXPECT_NEAR(c[3], 0.502f, 0.001f);
    EXPECT_EQ(get_clear_color_argb(), 0x80FF0000u);
    set_clear_color_argb(0xFF003040u);
    EXPECT_EQ(get_clear_color_argb(), 0xFF003040u);
    // A new mode clears it.
    screen_mode_set(13);
    EXPECT_EQ(get_clear_color_argb(), 0u);
}

// The clear colour goes to the GL layer with alpha 0, whatever alpha it holds: a target cleared
// with it reads back red with alpha 0.
using ClearColourTest = gl_test::GlContextFixture;

TEST_F(ClearColourTest, TargetIsClearedWithAlphaZero)
{
    screen_mode_set(13);
    set_clear_color_argb(0x80FF0000u);
    uint32_t texture = 0, framebuffer = 0;
    KTGLtexture::gen_textures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, int32_t(GL_RGBA8), 4, 4, 0, 0, 0, nullptr);
    glGenFramebuffersEXT(1, &framebuffer);
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, framebuffer);
    glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, texture, 0, 1);
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, framebuffer);

    apply_clear_color();
    float value[4] = {};
    glGetFloatv(GL_COLOR_CLEAR_VALUE, value);
    EXPECT_EQ(std::vector<float>(value, value + 4), (std::vector<float>{1.0f, 0.0f, 0.0f, 0.0f}));
    glClear(GL_COLOR_BUFFER_BIT);
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    const std::vector<uint8_t> pixels = level_bytes(gl_->textures.entries[texture - 1].handle);
    ASSERT_EQ(pixels.size(), 4u * 4u * 4u);
    EXPECT_EQ(std::vector<uint8_t>(pixels.begin(), pixels.begin() + 4), (std::vector<uint8_t>{255, 0, 0, 0}));
    glDeleteFramebuffersEXT(1, &framebuffer);
    glDeleteTextures(1, &texture);
}

TEST(TextBufferTest, PrintsWithinItsLimitAndDropsWholeLines)
{
    char region[16];
    std::memset(region, 'x', sizeof(region));
    TextBuffer b;
    b.setup(region, 12, 0, 0);
    b.clear();
    EXPECT_EQ(region[11], 0);
    EXPECT_EQ(region[12], 'x');  // beyond the limit: untouched
    b.print("ab\n%d\n", 42);
    b.mark = b.write;
    b.print("tail");
    EXPECT_STREQ(b.terminate(), "ab\n42\ntail");
    b.print("overflow");  // one byte left: the position stops at the limit
    EXPECT_EQ(b.write, region + 12);
    EXPECT_STREQ(b.terminate(), "ab\n42\ntailo");

    b.write = region + 10;
    b.drop_lines(1);  // from "b": up to the first newline
    EXPECT_EQ(b.write, region + 7);
    EXPECT_EQ(b.mark, region + 3);
    EXPECT_STREQ(b.terminate(), "42\ntail");
    b.drop_lines(4);  // no newline after start + 4: everything goes
    EXPECT_EQ(b.write, region);
    EXPECT_EQ(b.mark, region);
}

}  // namespace
