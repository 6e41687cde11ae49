// The GL context: its reset defaults, glClear, the SDK name key, the end of frame and the
// release of the context's resources.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "gs/qel_gs_render_target.h"
#include "gs/qel_gs_state.h"
#include "port/host_record.h"
#include "port/module_entry.h"
#include "sl/qel_sl_shared_state.h"
#include "port/gl/ktgl.h"
#include "tests/support/gl_context_fixture.h"

namespace {

using GlContext = gl_test::GlContextFixture;

TEST_F(GlContext, TheResetMakesTheDisplayTargetAndTheDefaultObjects)
{
    qel::csl_hash key;
    qel::csl_hash::compute(&key, "xq5_display");
    const uint32_t found = qel::gs::tex_find(&key, 0xF0000000);
    EXPECT_EQ(found, gl_->display_target);
    qel::gs::tex_release(found);
    qel::gs_tex_info_t info{};
    ASSERT_EQ(qel::gs::tex_get_info(&info, gl_->display_target), 0);
    EXPECT_EQ(info.width, 1280u);
    EXPECT_EQ(info.height, 720u);
    EXPECT_EQ(info.format, 0x8110ED57u);
    EXPECT_NE(qel::gs::tex_rt(qel::gs::tex_get(gl_->display_target)), nullptr);

    EXPECT_EQ(gl_->width, 1280u);
    EXPECT_EQ(gl_->height, 720u);
    for (uint32_t u = 0; u < 16; ++u) {
        EXPECT_EQ(gl_->textures.unit_samplers[u].word, 0x10016D80u);
        EXPECT_EQ(gl_->textures.vertex_samplers[u].word, 0x10016D80u);
        EXPECT_NE(ktgl_attribute_pool(u), nullptr);
    }
    // The reset's zero-fill also clears what the creation set.
    EXPECT_EQ(gl_->textures.depth_create_arg, 0u);
    EXPECT_NE(ktgl_index_pool(), nullptr);
    for (qel::cgs_vf* f : gl_->fixed_formats) EXPECT_NE(f, nullptr);
    EXPECT_NE(gl_->white_vertex_buffer, nullptr);
    for (qel::cgs_occlusion_query* q : gl_->queries.objects) EXPECT_NE(q, nullptr);
    EXPECT_EQ(gl_->matrices.mode, GL_MODELVIEW);
    EXPECT_EQ(gl_->server.block.depth_desc[0], 0xFFFF0Bu);  // GL_LESS with writes: mode 8
    EXPECT_EQ(gl_->server.block.depth_mode, 8u);
}

TEST_F(GlContext, ClearMapsTheMaskAndTheClearColour)
{
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);  // the display target, no depth
    ASSERT_EQ(ctx_.targets[0].handle, gl_->display_target);
    struct Case {
        uint32_t mask;
        uint64_t colour_clears;
    };
    const Case cases[] = {{0, 0}, {0x1 | 0x8000, 0}, {GL_COLOR_BUFFER_BIT, 1},
                          {GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT, 1}};
    for (const Case& c : cases) {
        kp_d3d11_clear_record(context_);
        glClear(c.mask);
        EXPECT_EQ(count("ClearRenderTargetView"), c.colour_clears) << std::hex << c.mask;
    }

    glClearColor(1.0f, 0.5f, 0.0f, 1.0f);
    glClear(0x4500);
    const std::vector<uint8_t> pixels = level_bytes(gl_->display_target);
    ASSERT_GE(pixels.size(), 4u);
    // The target is BGRA: blue, green, red, alpha in memory. 127.5 rounds to 128.
    EXPECT_EQ(pixels[2], 255);
    EXPECT_EQ(pixels[1], 128);
    EXPECT_EQ(pixels[0], 0);
    EXPECT_EQ(pixels[3], 255);

    // Outside a frame nothing is cleared.
    outside_frame();
    kp_d3d11_clear_record(context_);
    glClear(0x4500);
    EXPECT_EQ(count("ClearRenderTargetView"), 0u);
}

TEST(GlNameKey, SumsAndFoldsTheFirstThirtyBytes)
{
    struct Case {
        const char* name;
        uint16_t sum;
        const char* stored;
    };
    const Case cases[] = {
        {"ABC", 0x126, "abc"},
        {"xq5_display", 0, "xq5_display"},
        // The byte after one of 0x80 or more is the second byte of a character: not folded.
        {"\x81" "AB", 0x81 + 'A' + 'b', "\x81" "Ab"},
        {"\x82\x83" "A", 0x82 + 0x83 + 'A', "\x82\x83" "A"},
    };
    for (const Case& c : cases) {
        qel::csl_hash key;
        qel::csl_hash::compute(&key, c.name);
        EXPECT_EQ(std::string(key.name, strnlen(key.name, 30)), c.stored) << c.name;
        uint32_t sum = 0;
        for (const char* p = c.stored; *p; ++p) sum += uint8_t(*p);
        EXPECT_EQ(key.sum, uint16_t(sum)) << c.name;
        if (c.sum) {
            EXPECT_EQ(key.sum, c.sum) << c.name;
        }
    }
    sdk_test::LogCapture log;
    qel::csl_hash key;
    const std::string long_name(31, 'N');
    qel::csl_hash::compute(&key, long_name.c_str());
    EXPECT_EQ(std::string(key.name, 30), std::string(30, 'n'));
    EXPECT_NE(log.text().find("qel::csl_hash::set() too long name '" + long_name + "'"), std::string::npos);
}

TEST_F(GlContext, TheEndOfFrameDropsTheFramebufferTargetAndMarksEveryUnit)
{
    gl_->fbo_color_target = 77;
    gl_->textures.dirty_units = 0;
    glEnable(GL_DEPTH_TEST);
    // No depth target is bound: the device gets depth off, whatever the record says.
    ctx_.state.depth_key = 0;
    ctx_.dirty[0] = 0;
    const uint16_t frame = gl_->lists.frame;
    ktgl_end_frame();
    EXPECT_EQ(gl_->fbo_color_target, 0u);
    EXPECT_EQ(gl_->textures.dirty_units, 0xFFFFFFFFu);
    EXPECT_EQ(ctx_.state.depth_mode, 3u);
    EXPECT_EQ(ctx_.state.depth_key & 0x3F, 0x20u);
    EXPECT_EQ(ctx_.state.depth_key >> 32, 0x81118111u);
    EXPECT_TRUE(ctx_.dirty[0] & 4);
    EXPECT_EQ(gl_->lists.frame, uint16_t(frame + 1));

    // Between frames the units are marked all the same.
    outside_frame();
    gl_->textures.dirty_units = 0;
    ktgl_end_frame();
    EXPECT_EQ(gl_->textures.dirty_units, 0xFFFFFFFFu);
}

TEST_F(GlContext, ReleasingTheResourcesFreesTheMatrixStacks)
{
    EXPECT_EQ(gl_test::live_blocks(), int32_t(KTGL_MATRIX_STACKS));
    const uint32_t display = gl_->display_target;
    outside_frame();
    EXPECT_EQ(ktgl_release_resources(), 0);  // the display target's last reference
    EXPECT_EQ(gl_test::live_blocks(), 0);
    EXPECT_EQ(qel::gs::tex_get(display), nullptr);
    for (const KtglMatrixStack& s : gl_->matrices.stacks) EXPECT_EQ(s.storage, nullptr);
    // A reset makes everything again, and the fixture's tear-down releases it once more.
    ASSERT_TRUE(ktgl_reset_context());
    EXPECT_EQ(gl_test::live_blocks(), int32_t(KTGL_MATRIX_STACKS));
    EXPECT_NE(gl_->display_target, 0u);
}

TEST_F(GlContext, TheAllocatorHooksKeepWhatANullArgumentLeaves)
{
    static int frees = 0;
    ktgl_set_allocator(nullptr, [](void* p) {
        ++frees;
        gl_test::counted_free(p);
    });
    void* p = ktgl_alloc(32);  // still the counting allocator
    ASSERT_NE(p, nullptr);
    ktgl_free(p);
    ktgl_free(nullptr);
    EXPECT_EQ(frees, 1);
    ktgl_set_allocator(gl_test::counted_alloc, gl_test::counted_free);
}

TEST_F(GlContext, StubsAnswerWithoutSideEffects)
{
    uint32_t usec = 5;
    EXPECT_FALSE(ktgl_get_frame_time_usec(&usec));
    EXPECT_EQ(usec, 0u);
    void* pixels = &usec;
    int32_t pitch = 9;
    EXPECT_EQ(ktgl_map_frame_pixels(&pixels, &pitch), 0);
    EXPECT_EQ(pixels, nullptr);
    EXPECT_EQ(pitch, 0);
    EXPECT_EQ(glGenLists(4), 0u);
    EXPECT_EQ(glIsList(3), 1);
    EXPECT_EQ(glCheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT), GL_FRAMEBUFFER_COMPLETE_EXT);
}

// The developer overlay, while the frame record asks for it: the draw counter and the hook,
// which pad 0 of the SDK state moves and which wraps to 0 outside 0..65536.
TEST_F(GlContext, TheOverlayShowsTheDrawCounterAndThePadMovesTheHook)
{
    qel::gs::shared_state* s = qel::gs::current_state();
    qel::sl::shared_state* sl = qel::sl::current_state();
    void* const saved_buffer = s->debug_text_buffer;
    const uint32_t saved_capacity = s->debug_text_capacity, saved_enabled = s->debug_text_enabled;
    void* const saved_pads = sl->pads;
    const uint32_t saved_pad_count = sl->pad_count;
    std::vector<uint8_t> text(4096), pad(384);
    s->debug_text_buffer = text.data();
    s->debug_text_capacity = uint32_t(text.size());
    s->debug_text_enabled = 1;
    sl->pads = pad.data();
    sl->pad_count = 1;
    FrameRecord record{};
    record.flags = FRAME_FLAG_MEMORY_OVERLAY;
    current_frame_record = &record;
    const auto frame = [&](uint32_t pad_flags, int draws) {
        std::memcpy(pad.data() + 4, &pad_flags, 4);
        for (int i = 0; i < draws; ++i) ktgl_pre_draw();
        s->debug_text_used = 0;
        s->debug_text_count = 0;
        s->debug_text_newest = nullptr;
        ktgl_end_frame();
        const auto* newest = static_cast<const char*>(s->debug_text_newest);
        return newest ? std::string(newest + 20) : std::string();
    };
    frame(0x200000, 0);  // whatever the counter was: now 0, and the hook below 0 wraps to 0
    EXPECT_EQ(frame(0x800000, 2), "COUNT=2 HOOK=0");
    EXPECT_EQ(frame(0x100000, 0), "COUNT=0 HOOK=10");
    // The eleventh draw is the hooked one: drawn with the highlight shader.
    gl_->programs.dirty = 0;
    for (int i = 0; i < 10; ++i) ktgl_pre_draw();
    EXPECT_EQ(gl_->programs.dirty & 2, 0u);
    ktgl_pre_draw();
    EXPECT_EQ(gl_->programs.dirty & 2, 2u);
    EXPECT_TRUE(ctx_.dirty[0] & 0x20);
    EXPECT_EQ(frame(0x400000, 0), "COUNT=11 HOOK=11");
    EXPECT_EQ(frame(0x200000, 0), "COUNT=0 HOOK=1");  // back to 0 for the tests after this one

    current_frame_record = nullptr;
    EXPECT_EQ(frame(0, 0), "");  // not asked for: nothing is printed
    sl->pads = saved_pads;
    sl->pad_count = saved_pad_count;
    s->debug_text_buffer = saved_buffer;
    s->debug_text_newest = nullptr;
    s->debug_text_capacity = saved_capacity;
    s->debug_text_used = 0;
    s->debug_text_enabled = saved_enabled;
    s->debug_text_count = 0;
}

}  // namespace
