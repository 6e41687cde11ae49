// The attribute stacks and the matrix stacks.
#include <gtest/gtest.h>

#include <cmath>

#include "port/gl/ktgl.h"
#include "tests/support/gl_context_fixture.h"

namespace {

using GlAttrib = gl_test::GlContextFixture;
using GlMatrix = gl_test::GlContextFixture;

// Checks that the attribute and matrix stacks save, restore and stop at their limits, through GL
// calls compared with the state in gl_ and ctx_. An attribute push saves the server block and a
// pop sets again the groups that were changed since, so an untouched group causes no device call.
// Matrix calls work on the stack that the mode selects, and for textures that choice also depends
// on the active unit. Pushes beyond the capacity and pops at the bottom are ignored in both kinds.
TEST_F(GlAttrib, APopRestoresOnlyWhatChangedSinceItsPush)
{
    glPushAttrib(GL_ENABLE_BIT);
    glEnable(GL_BLEND);
    EXPECT_EQ(glIsEnabled(GL_BLEND), 1);
    glPopAttrib();
    EXPECT_EQ(glIsEnabled(GL_BLEND), 0);
    EXPECT_EQ(ctx_.state.blend_key & 0xF, 0u);

    // Nothing changed: no setter runs, so the device keeps what it was given meanwhile.
    glPushAttrib(GL_ENABLE_BIT);
    // Written straight into the device state, behind GL's back. If the pop ran the blend setter,
    // these bits would be lost.
    ctx_.state.blend_key |= 0xE;
    glPopAttrib();
    EXPECT_EQ(ctx_.state.blend_key & 0xF, 0xEu);
    // Puts the device back in step with GL, where blending is off, before the next case.
    ctx_.state.blend_key &= ~uint64_t(0xF);

    // A whole-block push skips the enable group, but enabling blend marked the colour group,
    // which restores blending too.
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glEnable(GL_BLEND);
    glPopAttrib();
    EXPECT_EQ(glIsEnabled(GL_BLEND), 0);

    // The viewport group sets the depth range and the viewport again.
    glPushAttrib(GL_VIEWPORT_BIT | GL_ENABLE_BIT);
    glViewport(1, 2, 3, 4);
    glDepthRange(0.5, 0.25);
    glPopAttrib();
    int32_t v[4];
    glGetIntegerv(GL_VIEWPORT, v);
    // 1280x720 is the viewport in force before the push.
    EXPECT_EQ(v[2], 1280);
    EXPECT_EQ(v[3], 720);
    EXPECT_EQ(gl_->server.block.depth_range[0], 0.0f);
    EXPECT_EQ(gl_->server.block.changed, 0u);
}

TEST_F(GlAttrib, APopOutsideAFrameRestoresValuesButNoEnables)
{
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glEnable(GL_BLEND);
    glLineWidth(3.0f);
    outside_frame();
    glPopAttrib();
    // The width goes from 3 back to 1, while blending, switched on after the same push, stays on.
    EXPECT_EQ(gl_->server.block.line_width, 1.0f);
    EXPECT_EQ(glIsEnabled(GL_BLEND), 1);
}

TEST_F(GlAttrib, SeventeenPushesLoseTheLastOne)
{
    // Push number i + 1 saves the width i. The last one, with width 16, finds 16 levels in use and
    // is dropped, so the first pop brings back 15.
    for (int i = 0; i < 17; ++i) {
        glLineWidth(float(i));
        glPushAttrib(GL_LINE_BIT);
    }
    EXPECT_EQ(gl_->server_stack.depth, 16);
    glLineWidth(99.0f);
    glPopAttrib();
    EXPECT_EQ(gl_->server.block.line_width, 15.0f);  // the sixteenth push's
    EXPECT_EQ(gl_->server_stack.depth, 15);
    // Fifteen levels are left for twenty pops; the five extra ones must leave the depth at 0.
    for (int i = 0; i < 20; ++i) glPopAttrib();
    EXPECT_EQ(gl_->server_stack.depth, 0);
}

TEST_F(GlAttrib, TheTextureGroupKeepsTheBindingAndClientPushesTakeALevel)
{
    uint32_t name = 0;
    KTGLtexture::gen_textures(1, &name);
    glPushAttrib(GL_TEXTURE_BIT);
    glBindTexture(GL_TEXTURE_2D, name);
    glPopAttrib();
    int32_t bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    // Popping the texture group does not go back to the earlier binding: the texture bound after
    // the push stays.
    EXPECT_EQ(uint32_t(bound), name);

    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    EXPECT_EQ(gl_->client_stack.depth, 1);
    gl_->client.active_unit = 3;
    glPopClientAttrib();
    EXPECT_EQ(gl_->client_stack.depth, 0);
    EXPECT_EQ(gl_->client.active_unit, 3u);  // mask without the array bit: nothing restored
    glDeleteTextures(1, &name);
}

TEST_F(GlAttrib, TheResetAppliesTheDefaults)
{
    // The reference is read without any GL call before it, so these are the values that the
    // fixture's setup leaves.
    const KtglAttribBlock& b = gl_->server.block;
    EXPECT_EQ(b.point_size_max, 64.0f);
    EXPECT_EQ(b.point_origin, GL_UPPER_LEFT);
    EXPECT_EQ(b.front_face, GL_CCW);
    EXPECT_EQ(b.cull_mode, GL_BACK);
    EXPECT_EQ(b.lights[0].diffuse[0], 1.0f);
    EXPECT_EQ(b.lights[1].diffuse[0], 0.0f);
    EXPECT_EQ(b.lights[0].products[0][0], 0.0f);          // ambient 0 x material 0.2
    EXPECT_FLOAT_EQ(b.lights[0].products[1][0], 0.8f);    // diffuse 1 x material 0.8
    EXPECT_EQ(b.fog_mode, GL_EXP);
    EXPECT_EQ(b.scissor[2], 1280);
    const uint8_t codes[6] = {1, 1, 2, 1, 2, 1};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(b.blend_codes[i], codes[i]);
    EXPECT_EQ(b.dither, 1);
    EXPECT_EQ(b.changed, 0u);
}

TEST_F(GlMatrix, PushesStopAtTheCapacityAndPopsAtTheBottom)
{
    glMatrixMode(GL_MODELVIEW);
    for (int i = 0; i < 40; ++i) {
        glTranslatef(1.0f, 0.0f, 0.0f);
        glPushMatrix();
    }
    // Of the 40 pushes 31 are kept. The nine refused ones do not stop the translations.
    EXPECT_EQ(gl_->matrices.stacks[0].depth, 31u);
    float m[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, m);
    EXPECT_EQ(m[12], 40.0f);  // the top keeps changing
    glPopMatrix();
    glGetFloatv(GL_MODELVIEW_MATRIX, m);
    EXPECT_EQ(m[12], 31.0f);  // the 31st push copied the matrix of 31 translations
    // Thirty levels remain, so the last ten pops do nothing. The bottom holds the matrix saved by
    // the first push, after one translation.
    for (int i = 0; i < 40; ++i) glPopMatrix();
    EXPECT_EQ(gl_->matrices.stacks[0].depth, 0u);
    glGetFloatv(GL_MODELVIEW_MATRIX, m);
    EXPECT_EQ(m[12], 1.0f);
}

TEST_F(GlMatrix, RotationsProjectionsAndTheirDegenerateCases)
{
    const auto top = [] {
        float m[16];
        glGetFloatv(GL_CURRENT_MATRIX_ARB, m);
        return std::vector<float>(m, m + 16);
    };
    glMatrixMode(GL_PROJECTION);
    // A quarter turn about -z is a turn by -90 degrees about z: the sine, -1, goes to element 1
    // and its opposite to element 4.
    glRotatef(90.0f, 0.0f, 0.0f, -1.0f);
    std::vector<float> m = top();
    EXPECT_NEAR(m[1], -1.0f, 1e-6f);
    EXPECT_NEAR(m[4], 1.0f, 1e-6f);
    glLoadIdentity();
    // An axis of almost no length and then an angle of almost nothing: both have to be ignored
    // outright, since the comparison with the identity below is exact.
    glRotatef(45.0f, 1e-7f, 0.0f, 0.0f);
    glRotatef(1e-6f, 1.0f, 0.0f, 0.0f);
    glFrustum(-1, 1, -1, 1, 2, 2);   // near = far
    glFrustum(-1, 1, -1, 1, -1, 3);  // near below 0
    glOrtho(0, 0, 0, 1, 0, 1);       // left = right
    EXPECT_EQ(top(), std::vector<float>({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}));

    glFrustum(-1, 1, -1, 1, 1, 3);
    m = top();
    // Depth maps to 0..1 and not to GL's usual -1..1. With near 1 and far 3, element 10 is -3 / (3
    // - 1) and element 14 is -3 * 1 / (3 - 1), both -1.5.
    EXPECT_EQ(m[10], -1.5f);
    EXPECT_EQ(m[14], -1.5f);
    EXPECT_EQ(m[11], -1.0f);
    glLoadIdentity();
    glOrtho(0, 1280, 720, 0, 0, 1);
    m = top();
    // Bottom 720 and top 0 turn the y axis over: 2 / (0 - 720) is the scale, and the offset is 720
    // / 720 = 1. Elements 10 and 14 again follow a 0..1 depth range.
    EXPECT_FLOAT_EQ(m[5], -2.0f / 720.0f);
    EXPECT_EQ(m[13], 1.0f);
    EXPECT_EQ(m[10], -1.0f);
    EXPECT_EQ(m[14], 0.0f);

    // The transposed forms: a row-major translation lands in elements 12-14.
    const float row_major[16] = {1, 0, 0, 5, 0, 1, 0, 6, 0, 0, 1, 7, 0, 0, 0, 1};
    glLoadTransposeMatrixf(row_major);
    m = top();
    EXPECT_EQ(m[12], 5.0f);
    EXPECT_EQ(m[14], 7.0f);
    // The same translation applied twice adds up: 6 + 6 = 12 in y.
    glMultTransposeMatrixf(row_major);
    EXPECT_EQ(top()[13], 12.0f);
    // A null matrix is ignored, and the top keeps its value.
    glMultMatrixf(nullptr);
    EXPECT_EQ(top()[13], 12.0f);
}

TEST_F(GlMatrix, TheTextureModeFollowsTheActiveUnit)
{
    glActiveTexture(GL_TEXTURE0);
    glMatrixMode(GL_TEXTURE);
    glActiveTexture(GL_TEXTURE0 + 3);
    // Changing the unit alone moves the current stack, with no second glMatrixMode: unit 3 uses
    // stack 6.
    EXPECT_EQ(gl_->matrices.current, &gl_->matrices.stacks[6]);
    glScalef(2.0f, 3.0f, 4.0f);
    float m[16];
    glGetFloatv(GL_TEXTURE_MATRIX, m);
    EXPECT_EQ(m[5], 3.0f);
    glMatrixMode(GL_COLOR);  // no mode selects the colour stack
    EXPECT_EQ(gl_->matrices.current, &gl_->matrices.stacks[6]);
    glMatrixMode(GL_MATRIX0_ARB + 7);
    EXPECT_EQ(gl_->matrices.current, &gl_->matrices.stacks[26]);
    // Program matrix 7 is the last one with a stack; 8 is refused and the selection stays.
    glMatrixMode(GL_MATRIX0_ARB + 8);
    EXPECT_EQ(gl_->matrices.current, &gl_->matrices.stacks[26]);
}

}  // namespace
