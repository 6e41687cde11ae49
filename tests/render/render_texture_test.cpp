// Render textures: their textures and ids, framebuffer arrays and level checks, and what a
// level publishes to the programs when drawing starts.
#include <gtest/gtest.h>

#include "arcade/src/render/render_systems.h"
#include "arcade/src/render/render_texture.h"
#include "platform/kovra_platform.h"
#include "port/gl/gl_program.h"
#include "port/gl/ktgl.h"
#include "tests/support/module_heap_suite.h"

namespace {

class RenderTextureTest : public ModuleHeapSuite {
protected:
    void SetUp() override
    {
        create_texture_manager();
        init_texture_manager();
        reset_render_texture_ids();
    }
    void TearDown() override { destroy_texture_manager(); }

    // Vertex environment parameter 21 and fragment environment parameter 24, when the GL layer
    // keeps them (its placeholder keeps nothing and leaves the values at -1).
    static void target_size(float* vertex, float* fragment)
    {
        for (int i = 0; i < 4; ++i) vertex[i] = fragment[i] = -1.0f;
        glGetProgramEnvParameterfvARB(GL_VERTEX_PROGRAM_ARB, 21, vertex);
        glGetProgramEnvParameterfvARB(GL_FRAGMENT_PROGRAM_ARB, 24, fragment);
    }
};

TEST_F(RenderTextureTest, ColourAndDepthTargetTakesConsecutiveIdsAndPublishesItsSize)
{
    RenderTexture rt;
    ASSERT_EQ(rt.set_render_target(256, 256, 0, GL_RGBA8, GL_DEPTH_COMPONENT24, 1), 0);
    ASSERT_NE(rt.color_texture, nullptr);
    ASSERT_NE(rt.depth_texture, nullptr);
    EXPECT_EQ(rt.color_texture->id, kTextureIdRender | 0);
    EXPECT_EQ(rt.depth_texture->id, kTextureIdRender | 1);
    EXPECT_EQ(rt.depth_texture->internal_format, GL_DEPTH_COMPONENT24);
    EXPECT_EQ(rt.fbo_count, 1);
    EXPECT_EQ(rt.max_level, 0);
    EXPECT_EQ(rt.get_width(), 256);

    ASSERT_EQ(rt.begin_render(0), 0);
    float vertex[4], fragment[4];
    target_size(vertex, fragment);
    RenderTexture::end_render();
    if (vertex[0] >= 0.0f) {
        const float expected[4] = {256.0f, 256.0f, 0.00390625f, 0.00390625f};
        for (int i = 0; i < 4; ++i) {
            EXPECT_FLOAT_EQ(vertex[i], expected[i]);
            EXPECT_FLOAT_EQ(fragment[i], expected[i]);
        }
    }
    EXPECT_EQ(rt.begin_render(1), -1);
    EXPECT_EQ(rt.begin_render(-1), -1);

    // Made again with other sizes: the old textures go, the ids count on.
    ASSERT_EQ(rt.set_render_target(64, 32, 0, GL_RGBA8, 0, 1), 0);
    EXPECT_EQ(get_texture(kTextureIdRender | 0), nullptr);
    EXPECT_EQ(rt.color_texture->id, kTextureIdRender | 2);
    EXPECT_EQ(rt.depth_texture, nullptr);
}

TEST_F(RenderTextureTest, MipmappedColourTargetHasOneFramebufferPerLevel)
{
    RenderTexture rt;
    ASSERT_EQ(rt.set_render_target(512, 256, 2, GL_RGBA16F, 0, 1), 0);
    EXPECT_EQ(rt.fbo_count, 3);
    EXPECT_EQ(rt.color_texture->max_level, 2);
    ASSERT_EQ(rt.begin_render(1), 0);
    float vertex[4], fragment[4];
    target_size(vertex, fragment);
    if (vertex[0] >= 0.0f) {
        EXPECT_FLOAT_EQ(vertex[0], 256.0f);
        EXPECT_FLOAT_EQ(vertex[1], 128.0f);
        EXPECT_FLOAT_EQ(vertex[2], 1.0f / 256.0f);
        EXPECT_FLOAT_EQ(vertex[3], 1.0f / 128.0f);
    }
    EXPECT_EQ(rt.begin_render(3), -1);

    // A depth-only target takes its sizes from the depth texture.
    RenderTexture depth;
    ASSERT_EQ(depth.set_render_target(128, 64, 0, 0, GL_DEPTH_COMPONENT16, 1), 0);
    EXPECT_EQ(depth.color_texture, nullptr);
    EXPECT_EQ(depth.get_texture(), depth.depth_texture);
    ASSERT_EQ(depth.begin_render(0), 0);
    target_size(vertex, fragment);
    if (vertex[0] >= 0.0f) {
        EXPECT_FLOAT_EQ(vertex[1], 64.0f);
    }
}

TEST_F(RenderTextureTest, FailuresLeaveTheTargetAsItWas)
{
    RenderTexture rt;
    ASSERT_EQ(rt.set_render_target(16, 16, 0, GL_RGBA8, 0, 1), 0);
    TEXTURE* kept = rt.color_texture;
    EXPECT_EQ(rt.set_render_target(32, 32, -1, GL_RGBA8, 0, 1), -1);
    EXPECT_EQ(rt.color_texture, kept);
    EXPECT_EQ(get_texture(kTextureIdRender | 0), kept);

    // Reserved framebuffers stay reserved: a second reserve changes nothing.
    RenderTexture cube;
    ASSERT_EQ(cube.reserve_fbo(5), 0);
    EXPECT_EQ(cube.fbo_count, 6);
    uint32_t* names = cube.m_fb;
    kp_debug_output_clear();
    EXPECT_EQ(cube.reserve_fbo(2), 0);
    EXPECT_EQ(cube.m_fb, names);
    EXPECT_EQ(cube.fbo_count, 6);
    TEXTURE* face = create_texture_2d(0x2A000000, GL_RGBA8, 8, 8, 0, nullptr);
    EXPECT_EQ(cube.attach_textures(GL_TEXTURE_CUBE_MAP_POSITIVE_X, face, 0, nullptr), 0);
    EXPECT_EQ(cube.color_texture, face);
    // Levels beyond the framebuffer array are refused.
    EXPECT_EQ(cube.attach_level(GL_TEXTURE_2D, face->gl_name, 6, 0, 1), -1);
    cube.release();
    EXPECT_EQ(cube.m_fb, nullptr);
    EXPECT_EQ(cube.fbo_count, 0);
    EXPECT_EQ(get_texture(0x2A000000), nullptr);  // owned since attached
}

}  // namespace
