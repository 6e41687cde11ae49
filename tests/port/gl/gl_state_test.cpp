// Server state: the GL state calls, what they write into the SDK device context inside a
// frame, and the state queries.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "port/gl/ktgl.h"
#include "sl/qel_sl_log.h"
#include "sl/qel_sl_shared_state.h"
#include "tests/support/gl_context_fixture.h"

namespace {

using GlState = gl_test::GlContextFixture;

uint64_t byte_of(uint64_t key, int n) { return (key >> (8 * n)) & 0xFF; }

TEST_F(GlState, EnablesOutsideAFrameAreLost)
{
    outside_frame();
    glEnable(GL_BLEND);
    glDisable(GL_POINT_SPRITE);
    EXPECT_EQ(glIsEnabled(GL_BLEND), 0);
    EXPECT_EQ(glIsEnabled(GL_POINT_SPRITE), 1);  // on after the reset
    EXPECT_EQ(gl_->server.block.changed, 0u);
    // Values are stored all the same.
    glClearColor(-1.0f, 0.5f, 2.0f, NAN);
    float c[4];
    glGetFloatv(GL_COLOR_CLEAR_VALUE, c);
    EXPECT_EQ(c[0], 0.0f);
    EXPECT_EQ(c[1], 0.5f);
    EXPECT_EQ(c[2], 1.0f);
    EXPECT_EQ(c[3], 1.0f);
}

TEST_F(GlState, BlendFactorsAndEquationsBecomeTheDeviceBlend)
{
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    EXPECT_EQ(ctx_.state.blend_key & 0xF, 0u);  // blending is off: mode 0
    ctx_.dirty[0] = 0;
    glEnable(GL_BLEND);
    const uint64_t key = ctx_.state.blend_key;
    EXPECT_EQ(key & 0xF, 0xEu);
    EXPECT_TRUE(ctx_.dirty[0] & 2);
    // Operation RGB, operation alpha, source RGB, destination RGB, source alpha, destination alpha.
    const uint64_t expected[6] = {1, 1, 5, 6, 5, 6};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(byte_of(key, i + 1), expected[i]) << i;

    glBlendEquation(GL_FUNC_REVERSE_SUBTRACT);
    EXPECT_EQ(byte_of(ctx_.state.blend_key, 1), 3u);
    EXPECT_EQ(byte_of(ctx_.state.blend_key, 2), 3u);

    // A constant factor cannot be had: the break hook runs and the factor blends as GL_ONE.
    sdk_test::LogCapture log;
    qel::sl::current_debug()->break_happened = 0;
    glBlendFunc(GL_CONSTANT_ALPHA, GL_ONE);
    EXPECT_EQ(qel::sl::break_happened(), 1u);
    EXPECT_EQ(byte_of(ctx_.state.blend_key, 3), 2u);
    EXPECT_EQ(byte_of(ctx_.state.blend_key, 4), 2u);
    int32_t src = 0;
    glGetIntegerv(GL_BLEND_SRC_RGB, &src);
    EXPECT_EQ(uint32_t(src), GL_CONSTANT_ALPHA);

    glColorMask(true, false, true, false);
    EXPECT_EQ((ctx_.state.blend_key >> 4) & 0xF, 0x5u);
    glDisable(GL_BLEND);
    EXPECT_EQ(ctx_.state.blend_key & 0xF, 0u);
    for (int i = 1; i <= 6; ++i) EXPECT_EQ(byte_of(ctx_.state.blend_key, i), 0xF0u) << i;
}

TEST_F(GlState, DepthModesFollowTheFunctionTheMaskAndTheDepthTarget)
{
    struct Case {
        uint32_t depth_flags;  // of the bound depth target
        uint32_t func;
        bool mask;
        uint32_t mode;  // the device's
    };
    const Case cases[] = {
        {0x10000, GL_LESS, true, 8},      {0x10000, GL_LEQUAL, true, 0},   {0x10000, GL_ALWAYS, false, 3},
        {0x110000, GL_LESS, true, 9},     // read-only depth: no writes
        {0, GL_LEQUAL, true, 3},          // no depth target: depth off
    };
    constexpr uint8_t kBits[16] = {0x13, 0x11, 0x23, 0x20, 0x1F, 0x1D, 0x17, 0x15,
                                   0x0B, 0x09, 0x07, 0x05, 0x0F, 0x0D, 0x1B, 0x19};
    for (const Case& c : cases) {
        ctx_.depth_flags = c.depth_flags;
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(c.func);
        glDepthMask(c.mask);
        EXPECT_EQ(ctx_.state.depth_mode, c.mode) << c.func;
        EXPECT_EQ(ctx_.state.depth_key & 0x3F, kBits[c.mode]) << c.func;
    }
    // Enabling the test copies the record: without stencil the SDK's stencil defaults go in.
    ctx_.depth_flags = 0x10000;
    glDepthFunc(GL_GREATER);
    glDisable(GL_DEPTH_TEST);
    EXPECT_EQ(ctx_.state.depth_mode, 3u);
    ctx_.state.depth_key = 0xFFFFFFFF000000FFull;
    glEnable(GL_DEPTH_TEST);
    EXPECT_EQ(ctx_.state.depth_mode, 6u);
    EXPECT_EQ(uint32_t(ctx_.state.depth_key), 0xFFFF17u);
    EXPECT_EQ(ctx_.state.depth_key >> 32, 0x81118111u);
}

TEST_F(GlState, CullingPolygonModeAndOffsetWriteTheRasterizer)
{
    const uint64_t before = ctx_.state.raster_key;
    glCullFace(GL_FRONT);
    EXPECT_EQ(ctx_.state.raster_key, before);  // culling is off: nothing reaches the device
    glEnable(GL_CULL_FACE);
    EXPECT_EQ(ctx_.state.raster_param[1], 1u);
    EXPECT_EQ((ctx_.state.raster_key >> 2) & 3, 2u);  // front faces culled
    glFrontFace(GL_CW);
    EXPECT_EQ(ctx_.state.raster_param[0], 1u);
    EXPECT_EQ((ctx_.state.raster_key >> 2) & 3, 3u);
    glDisable(GL_CULL_FACE);
    EXPECT_EQ(ctx_.state.raster_param[1], 2u);
    EXPECT_EQ((ctx_.state.raster_key >> 2) & 3, 1u);

    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    EXPECT_EQ(ctx_.state.raster_key & 3, 2u);
    glPolygonMode(GL_BACK, GL_FILL);  // the last call decides, whatever its face
    EXPECT_EQ(ctx_.state.raster_key & 3, 3u);

    glPolygonOffset(1.5f, -2.7f);
    EXPECT_EQ(ctx_.state.raster_key >> 8 & 0xFFFFFF, 0u);
    glEnable(GL_POLYGON_OFFSET_FILL);
    EXPECT_EQ(ctx_.state.raster_key >> 8 & 0xFFFFFF, 0xFFFFFEu);  // -2
    EXPECT_EQ(ctx_.state.raster_key >> 48, 0x3FC0u);            // upper half of 1.5f
    float units = 0;
    glGetFloatv(GL_POLYGON_OFFSET_UNITS, &units);
    EXPECT_EQ(units, -2.7f);
}

TEST_F(GlState, ViewportAndScissorGoToTheDeviceAsGiven)
{
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    glViewport(10, 20, 300, 200);
    EXPECT_EQ(ctx_.viewports[0][0], 10);
    EXPECT_EQ(ctx_.viewports[0][3], 220);
    glViewport(0, 0, 0, 720);  // stored, but the device keeps its viewport
    EXPECT_EQ(ctx_.viewports[0][2], 310);
    int32_t v[4];
    glGetIntegerv(GL_VIEWPORT, v);
    EXPECT_EQ(v[2], 0);
    EXPECT_EQ(v[3], 720);
    glScissor(30, 40, 50, 60);
    EXPECT_EQ(ctx_.scissors[0][0], 30);
    EXPECT_EQ(ctx_.scissors[0][3], 100);
    EXPECT_EQ(ctx_.viewports[0][2], 310);
}

TEST_F(GlState, LightsMaterialsAndFog)
{
    const float direction[4] = {0, 0, 1, 0};
    glLightfv(GL_LIGHT0, GL_POSITION, direction);
    glMatrixMode(GL_MODELVIEW);
    glTranslatef(1, 2, 3);
    glLightfv(GL_LIGHT1, GL_POSITION, direction);  // w = 0: kept as given
    const float point[4] = {1, 1, 1, 1};
    glLightfv(GL_LIGHT2, GL_POSITION, point);  // w = 1: into eye space
    const KtglAttribBlock& b = gl_->server.block;
    EXPECT_EQ(b.lights[1].position[0], 0.0f);
    EXPECT_EQ(b.lights[1].position[2], 1.0f);
    EXPECT_EQ(b.lights[2].position[0], 2.0f);
    EXPECT_EQ(b.lights[2].position[1], 3.0f);
    EXPECT_EQ(b.lights[2].position[2], 4.0f);
    EXPECT_EQ(b.lights[2].position[3], 1.0f);

    glLightf(GL_LIGHT0, GL_SPOT_CUTOFF, 60.0f);
    EXPECT_NEAR(b.lights[0].spot_cos_cutoff, 0.5f, 1e-6f);
    EXPECT_EQ(b.lights[1].spot_cos_cutoff, -1.0f);  // the default cutoff of 180 degrees

    // Light and material products are kept up to date from both sides.
    const float diffuse[4] = {0.5f, 0.5f, 0.5f, 1.0f};
    glMaterialfv(GL_FRONT, GL_DIFFUSE, diffuse);
    EXPECT_EQ(b.lights[0].products[1][0], 0.5f);   // light 0 diffuse (1) x front diffuse
    EXPECT_EQ(b.lights[0].products[4][0], 0.8f);   // x back diffuse, unchanged
    // Given again to both faces: the front keeps its value, the back's changes its products.
    gl_->programs.material_changed[0] = 0;
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, diffuse);
    EXPECT_EQ(gl_->programs.material_changed[0], 1);
    EXPECT_EQ(b.lights[0].products[1][0], 0.5f);
    EXPECT_EQ(b.lights[0].products[4][0], 0.5f);
    // A light change followed by the same material value: the products follow the light.
    const float dim[4] = {0.25f, 0.25f, 0.25f, 1.0f};
    glLightfv(GL_LIGHT0, GL_DIFFUSE, dim);
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, diffuse);
    EXPECT_EQ(b.lights[0].products[1][0], 0.125f);
    EXPECT_EQ(b.lights[0].products[4][0], 0.125f);
    const float shine = 12.0f;
    glMaterialf(GL_BACK, GL_SHININESS, shine);
    float out[4] = {};
    glGetMaterialfv(GL_BACK, GL_SHININESS, out);
    for (float f : out) EXPECT_EQ(f, 12.0f);

    glFogf(GL_FOG_START, 10.0f);
    glFogf(GL_FOG_END, 10.0f);
    EXPECT_EQ(b.fog_scale, 0.0f);
    glFogf(GL_FOG_END, 30.0f);
    EXPECT_EQ(b.fog_scale, 0.05f);
    glFogi(GL_FOG_MODE, int32_t(GL_LINEAR));
    EXPECT_EQ(b.fog_mode, GL_LINEAR);
    EXPECT_EQ(gl_->programs.fog_changed[0], 1);
}

TEST_F(GlState, QueriesAnswerTheStoredStateAndReportTheRest)
{
    glActiveTexture(GL_TEXTURE0 + 15);
    int32_t unit = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &unit);
    EXPECT_EQ(unit, 556);
    glPointParameterf(GL_POINT_SIZE_MIN, -1.0f);  // negative sizes are ignored
    glPointParameteri(GL_POINT_SPRITE_COORD_ORIGIN, int32_t(GL_LOWER_LEFT));
    EXPECT_EQ(gl_->server.block.point_size_min, 1.0f);
    EXPECT_EQ(gl_->server.block.point_origin, GL_LOWER_LEFT);

    sdk_test::LogCapture log;
    float untouched = 7.0f;
    glGetFloatv(GL_MODELVIEW_STACK_DEPTH, &untouched);
    EXPECT_EQ(untouched, 7.0f);
    EXPECT_NE(log.text().find("FIXME:glGetFloatv:158 under construction\n"), std::string::npos);
    int32_t i = 5;
    glGetIntegerv(GL_MAX_LIGHTS, &i);
    EXPECT_NE(log.text().find("FIXME:glGetIntegerv:238 under construction\n"), std::string::npos);
    EXPECT_EQ(i, 5);
}

// A vector parameter named through a single-value call reads the value and zeros, never the
// caller's memory past it (the sanitizer watches these reads).
TEST_F(GlState, SingleValueCallsOfVectorParametersReadOneBlock)
{
    glFogf(GL_FOG_COLOR, 0.5f);
    glLightf(GL_LIGHT3, GL_DIFFUSE, 0.25f);
    glMaterialf(GL_FRONT, GL_EMISSION, 0.75f);
    glPointParameterf(GL_POINT_DISTANCE_ATTENUATION, 2.0f);
    const KtglAttribBlock& b = gl_->server.block;
    EXPECT_EQ(b.fog_color[0], 0.5f);
    EXPECT_EQ(b.fog_color[3], 0.0f);
    EXPECT_EQ(b.lights[3].diffuse[0], 0.25f);
    EXPECT_EQ(b.lights[3].diffuse[3], 0.0f);
    EXPECT_EQ(b.materials[0].emission[0], 0.75f);
    EXPECT_EQ(b.materials[0].emission[1], 0.0f);
    EXPECT_EQ(b.point_attenuation[0], 2.0f);
    EXPECT_EQ(b.point_attenuation[2], 0.0f);
    uint32_t name = 0;
    KTGLtexture::gen_textures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, 1.0f);
    EXPECT_EQ(gl_->textures.entries[name - 1].border[0], 255);
    EXPECT_EQ(gl_->textures.entries[name - 1].border[1], 0);
    glDeleteTextures(1, &name);
}

}  // namespace

namespace {

// Every light product stays the light's value times the material's, bit for bit, whichever
// side is given what: a new value, the same value again, a value that differs only in the
// sign of a zero, the block's own storage handed back, and a lighting group popped.
TEST_F(GlState, LightProductsFollowEveryChangeOfTheirFactorsBits)
{
    const KtglAttribBlock& b = gl_->server.block;
    const auto check = [&](const char* step) {
        for (uint32_t l = 0; l < 8; ++l)
            for (uint32_t face = 0; face < 2; ++face)
                for (uint32_t k = 0; k < 3; ++k) {
                    const KtglLight& light = b.lights[l];
                    const KtglMaterial& m = b.materials[face];
                    const float* lv = k == 0 ? light.ambient : k == 1 ? light.diffuse : light.specular;
                    const float* mv = k == 0 ? m.ambient : k == 1 ? m.diffuse : m.specular;
                    float expected[4];
                    for (int i = 0; i < 4; ++i) expected[i] = lv[i] * mv[i];
                    EXPECT_EQ(std::memcmp(light.products[3 * face + k], expected, 16), 0)
                        << step << ": light " << l << ", face " << face << ", kind " << k;
                }
    };
    check("reset");
    const float negative_zero[4] = {-0.0f, 0.0f, 0.0f, 1.0f};
    const float warm[4] = {0.9f, 0.6f, 0.3f, 1.0f};
    glLightfv(GL_LIGHT2, GL_AMBIENT, negative_zero);  // equal to the default, other bits
    check("a zero of the other sign");
    glLightfv(GL_LIGHT2, GL_DIFFUSE, warm);
    check("a new value");
    glLightfv(GL_LIGHT2, GL_DIFFUSE, warm);
    check("the same value again");
    glMaterialfv(GL_BACK, GL_DIFFUSE, warm);
    check("a material");
    glLightfv(GL_LIGHT2, GL_DIFFUSE, b.lights[2].diffuse);
    glLightfv(GL_LIGHT5, GL_SPECULAR, b.lights[0].specular);
    check("the block's own values");
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, negative_zero);
    check("a material zero of the other sign");
    glPushAttrib(GL_LIGHTING_BIT);
    glLightfv(GL_LIGHT3, GL_SPECULAR, warm);
    glMaterialfv(GL_FRONT, GL_SPECULAR, warm);
    glPopAttrib();
    check("a popped lighting group");
}

}  // namespace
