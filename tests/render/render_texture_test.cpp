// Render textures: their textures and ids, framebuffer arrays and level checks, and what a
// level publishes to the programs when drawing starts.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "arcade/src/render/render_systems.h"
#include "arcade/src/render/render_texture.h"
#include "platform/kovra_platform.h"
#include "port/gl/gl_program.h"
#include "port/gl/ktgl.h"
#include "tests/support/gl_context_fixture.h"
#include "tests/support/module_heap_suite.h"

namespace {

class RenderTextureTest : public WithModuleHeap<gl_test::GlContextFixture> {
protected:
    void SetUp() override
    {
        GlContextFixture::SetUp();
        create_texture_manager();
        init_texture_manager();
        reset_render_texture_ids();
    }
    void TearDown() override
    {
        destroy_texture_manager();
        GlContextFixture::TearDown();
    }

    // Vertex environment parameter 21 and fragment environment parameter 24, which must agree.
    static std::vector<float> target_size()
    {
        float vertex[4] = {-1.0f, -1.0f, -1.0f, -1.0f};
        float fragment[4] = {-2.0f, -2.0f, -2.0f, -2.0f};
        glGetProgramEnvParameterfvARB(GL_VERTEX_PROGRAM_ARB, 21, vertex);
        glGetProgramEnvParameterfvARB(GL_FRAGMENT_PROGRAM_ARB, 24, fragment);
        EXPECT_EQ(std::vector<float>(vertex, vertex + 4), std::vector<float>(fragment, fragment + 4));
        return std::vector<float>(vertex, vertex + 4);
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
    EXPECT_EQ(target_size(), (std::vector<float>{256.0f, 256.0f, 0.00390625f, 0.00390625f}));
    RenderTexture::end_render();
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
    EXPECT_EQ(target_size(), (std::vector<float>{256.0f, 128.0f, 1.0f / 256.0f, 1.0f / 128.0f}));
    RenderTexture::end_render();
    EXPECT_EQ(rt.begin_render(3), -1);

    // A depth-only target takes its sizes from the depth texture.
    RenderTexture depth;
    ASSERT_EQ(depth.set_render_target(128, 64, 0, 0, GL_DEPTH_COMPONENT16, 1), 0);
    EXPECT_EQ(depth.color_texture, nullptr);
    EXPECT_EQ(depth.get_texture(), depth.depth_texture);
    ASSERT_EQ(depth.begin_render(0), 0);
    EXPECT_EQ(target_size(), (std::vector<float>{128.0f, 64.0f, 1.0f / 128.0f, 1.0f / 64.0f}));
    RenderTexture::end_render();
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
    // The release deletes all six framebuffers, not only the attached level's: the next six
    // names the layer hands out are the same ones.
    const std::vector<uint32_t> reserved(names, names + 6);
    EXPECT_EQ(std::count(reserved.begin(), reserved.end(), 0u), 0);
    cube.release();
    EXPECT_EQ(cube.m_fb, nullptr);
    EXPECT_EQ(cube.fbo_count, 0);
    EXPECT_EQ(get_texture(0x2A000000), nullptr);  // owned since attached
    std::vector<uint32_t> again(6);
    glGenFramebuffersEXT(6, again.data());
    EXPECT_EQ(again, reserved);
    glDeleteFramebuffersEXT(6, again.data());
}

}  // namespace
