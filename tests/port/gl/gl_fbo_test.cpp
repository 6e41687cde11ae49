// Framebuffer objects, framebuffer copies and occlusion queries.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gs/qel_gs_render_target.h"
#include "gs/qel_gs_state.h"
#include "port/gl/ktgl.h"
#include "tests/support/gl_context_fixture.h"

namespace {

// Drives the GL entry points for framebuffer objects, framebuffer copies and occlusion queries,
// and compares the library's records in gl_ with the device state in ctx_. A texture level is
// attached to a record, binding that record puts its colour target on the device, and binding 0
// afterwards writes the picture back into the level. For this reason the tests bind a framebuffer
// a second time after attaching to it. Names count from 1, so name n is entry n - 1 in the tables.
class GlFbo : public gl_test::GlContextFixture {
protected:
    // An empty (renderable) RGBA8 texture with levels 0..max_level.
    uint32_t target_texture(int32_t w, int32_t h, int32_t max_level)
    {
        uint32_t name = 0;
        KTGLtexture::gen_textures(1, &name);
        // The new texture stays bound after the return, so a caller that works on another texture
        // has to bind that one itself.
        glBindTexture(GL_TEXTURE_2D, name);
        // The last level is set before the image is specified. Levels above 0 get no image call of
        // their own, yet the tests attach levels 1 and 2.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, max_level);
        glTexImage2D(GL_TEXTURE_2D, 0, int32_t(GL_RGBA8), w, h, 0, 0, 0, nullptr);
        return name;
    }
    uint32_t framebuffer()
    {
        uint32_t name = 0;
        glGenFramebuffersEXT(1, &name);
        return name;
    }
    // Name 0 has no entry: the subtraction would wrap around, so pass a generated name.
    uint32_t handle(uint32_t texture) { return gl_->textures.entries[texture - 1].handle; }
};

using GlQuery = gl_test::GlContextFixture;

TEST_F(GlFbo, LevelsOfTheSameSizeShareACachedTarget)
{
    const uint32_t a = target_texture(256, 128, 2), b = target_texture(256, 128, 2);
    const uint32_t fa = framebuffer(), fb = framebuffer();
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, fa);
    // Level 2 of a 256x128 texture measures 256 >> 2 by 128 >> 2, so the target has to be 64x32.
    glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, a, 2, 1);
    const KtglFramebuffer& ra = gl_->framebuffers.records[fa - 1];
    ASSERT_NE(ra.color_target, 0u);
    qel::gs_tex_info_t info{};
    ASSERT_EQ(qel::gs::tex_get_info(&info, ra.color_target), 0);
    EXPECT_EQ(info.width, 64u);
    EXPECT_EQ(info.height, 32u);
    EXPECT_EQ(ra.color_subresource, 2u);
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, fb);
    // Attachment point 3 fills the same colour fields of the record as point 0, and the equal size
    // lets b reuse the target that was made for a.
    glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT + 3, GL_TEXTURE_2D, b, 2, 1);
    EXPECT_EQ(gl_->framebuffers.records[fb - 1].color_target, ra.color_target);
    EXPECT_EQ(gl_->textures.rt_cache.count, 1u);
    // A level beyond the slots of the first attachment is refused with the container's message.
    sdk_test::LogCapture log;
    // Texture a has levels 0 to 2, so 3 is the first index outside it. The framebuffer bound here
    // is still fb, whose record must keep texture b and stay complete.
    glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, a, 3, 1);
    EXPECT_NE(log.text().find("invalid idx 3"), std::string::npos);
    EXPECT_EQ(gl_->framebuffers.records[fb - 1].color_texture, &gl_->textures.entries[b - 1]);
    EXPECT_EQ(glCheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT), GL_FRAMEBUFFER_COMPLETE_EXT);
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    const uint32_t names[2] = {a, b};
    glDeleteTextures(2, names);
}

TEST_F(GlFbo, UnbindingResolvesTheTargetIntoTheTextureLevel)
{
    const uint32_t a = target_texture(16, 16, 1);
    const uint32_t f = framebuffer();
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, f);
    glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, a, 1, 1);
    // At the first bind the record was still empty, so there was no target to put on the device.
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, f);  // bind again with the attachment
    EXPECT_EQ(ctx_.targets[0].handle, gl_->framebuffers.records[f - 1].color_target);
    EXPECT_EQ(gl_->fbo_color_target, ctx_.targets[0].handle);
    glClearColor(0.0f, 1.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    EXPECT_EQ(ctx_.targets[0].handle, gl_->display_target);
    // Level 1 of a 16x16 texture is 8x8 with four bytes a texel, 256 bytes. The green clear gives
    // 0 in byte 0 (red) and 255 in byte 1 (green).
    const std::vector<uint8_t> level1 = level_bytes(handle(a), 1);
    ASSERT_EQ(level1.size(), 8u * 8u * 4u);
    EXPECT_EQ(level1[1], 255);
    EXPECT_EQ(level1[0], 0);

    // Left bound over the end of a frame, the record is not resolved.
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, f);
    glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    ktgl_end_frame();
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    // The level still holds the green of the first round. Had the red clear been resolved, byte 1
    // would be 0.
    EXPECT_EQ(level_bytes(handle(a), 1)[1], 255);

    // A name beyond the table changes nothing.
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 101);
    EXPECT_EQ(gl_->framebuffers.current, nullptr);
    glDeleteFramebuffersEXT(1, &f);
    glDeleteTextures(1, &a);
}

TEST_F(GlFbo, CopiesFromTheFramebufferAreDirectOrDrawn)
{
    const uint32_t a = target_texture(32, 32, 0), dest = target_texture(32, 32, 0);
    const uint32_t f = framebuffer();
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, f);
    glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, a, 0, 1);
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, f);
    // Kept to show below that the drawn copy puts this target back.
    const uint32_t source = gl_->fbo_color_target;
    glClearColor(0.0f, 0.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glBindTexture(GL_TEXTURE_2D, dest);

    // The whole source at offset 0: copied directly.
    kp_d3d11_clear_record(context_);
    glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, 32, 32);
    EXPECT_EQ(kp_d3d11_draws(context_, nullptr, 0), 0u);
    EXPECT_EQ(level_bytes(handle(dest))[2], 255);

    // A part is drawn as a quad into the destination with the library's copy shaders; the
    // targets and state come back afterwards.
    ctx_.vs_id = 3;
    // Marker ids: the quad needs shaders of its own, and these values show whether the previous
    // ones return.
    ctx_.ps_id = 4;
    kp_d3d11_clear_record(context_);
    glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 4, 4, 0, 0, 8, 8);
    // The first call, without an array, gives the number of draws; the second fills the vector
    // sized by it.
    std::vector<KP_D3D11_DRAW> draws(kp_d3d11_draws(context_, nullptr, 0));
    draws.resize(kp_d3d11_draws(context_, draws.data(), UINT(draws.size())));
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].kind, 2u);  // indexed: one quad, two triangles
    EXPECT_EQ(draws[0].count, 6u);
    EXPECT_EQ(ctx_.targets[0].handle, source);
    EXPECT_EQ(ctx_.vs_id, 3u);
    EXPECT_EQ(ctx_.ps_id, 4u);

    // A record that has only a depth attachment binds no colour target and copies nothing.
    const uint32_t depth_name = [] {
        uint32_t n = 0;
        KTGLtexture::gen_textures(1, &n);
        // This bind displaces dest, which is why dest is bound again before the copy below.
        glBindTexture(GL_TEXTURE_2D, n);
        glTexImage2D(GL_TEXTURE_2D, 0, int32_t(GL_DEPTH_COMPONENT24), 32, 32, 0, 0, 0, nullptr);
        return n;
    }();
    glBindTexture(GL_TEXTURE_2D, dest);
    const uint32_t d = framebuffer();
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, d);
    glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT, GL_TEXTURE_2D, depth_name, 0, 1);
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, d);
    EXPECT_EQ(gl_->fbo_color_target, 0u);
    EXPECT_NE(ctx_.depth_target, nullptr);
    kp_d3d11_clear_record(context_);
    // The same rectangle drew a quad above, so the absence of a draw comes from the missing colour
    // target.
    glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 4, 4, 0, 0, 8, 8);
    EXPECT_EQ(kp_d3d11_draws(context_, nullptr, 0), 0u);
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    const uint32_t names[3] = {a, dest, depth_name};
    glDeleteTextures(3, names);
}

TEST_F(GlQuery, NamesResultsAndTheActiveQuery)
{
    std::vector<uint32_t> names(31);
    glGenQueries(31, names.data());
    EXPECT_EQ(names[30], 31u);
    EXPECT_EQ(gl_->queries.in_use, 31u);
    uint32_t more = 77;
    glGenQueries(1, &more);  // would bring the count to 32
    // A refused request leaves the caller's array as it was, so the marker 77 survives.
    EXPECT_EQ(more, 77u);

    // Never begun: available, with the new object's result 0.
    int32_t available = -1, result = -1;
    glGetQueryObjectiv(5, GL_QUERY_RESULT_AVAILABLE, &available);
    glGetQueryObjectiv(5, GL_QUERY_RESULT, &result);
    EXPECT_EQ(available, 1);
    EXPECT_EQ(result, 0);
    result = -1;
    // Name 32 was refused above. No query answers to it, and the marker -1 stays in place.
    glGetQueryObjectiv(32, GL_QUERY_RESULT, &result);
    EXPECT_EQ(result, -1);
    EXPECT_EQ(glIsQuery(5), 1);
    EXPECT_EQ(glIsQuery(32), 0);

    // The pointer is read again after name 5 is deleted, so the test relies on glDeleteQueries
    // keeping the object itself.
    const qel::cgs_occlusion_query* object = gl_->queries.objects[4];
    ASSERT_NE(object, nullptr);
    // current_slot is read anew at each call, so the state belongs to the ring entry the query
    // uses at that moment.
    const auto state = [object] { return object->ring.entries[object->current_slot].state; };
    glBeginQuery(GL_SAMPLES_PASSED, 5);
    EXPECT_EQ(state(), vemo::cquery_pool::kBegun);
    EXPECT_EQ(gl_->queries.active, &gl_->queries.records[4]);
    glEndQuery(GL_SAMPLES_PASSED);
    EXPECT_EQ(state(), vemo::cquery_pool::kEnded);
    // A query ended in this frame answers the count collected before (none yet: 0).
    glGetQueryObjectiv(5, GL_QUERY_RESULT, &result);
    EXPECT_EQ(result, 0);
    const uint32_t five = 5;
    glDeleteQueries(1, &five);
    EXPECT_EQ(gl_->queries.in_use, 30u);
    const uint32_t slot = object->current_slot;
    glBeginQuery(GL_SAMPLES_PASSED, 5);  // deleted: nothing begins
    glEndQuery(GL_SAMPLES_PASSED);       // nor ends
    EXPECT_EQ(object->current_slot, slot);
    EXPECT_EQ(state(), vemo::cquery_pool::kEnded);
    // The list names query 5 again. With 30 in use, counting that name a second time would take
    // the count below 0.
    glDeleteQueries(31, names.data());
    EXPECT_EQ(gl_->queries.in_use, 0u);
}

}  // namespace
