// The post-process: target sizes from the screen and the viewport, the jittered projection, the
// frame step's passes (the quads it draws with their programs, targets, viewports and
// parameters), the temporal weight, the sun and the screen transition.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include "arcade/src/auth3d/camera.h"
#include "arcade/src/match/game_vs_task.h"
#include "arcade/src/render/post_process.h"
#include "arcade/src/render/render_systems.h"
#include "arcade/src/render/shader.h"
#include "arcade/src/render/texture.h"
#include "gs/qel_gs_primitive.h"
#include "port/gl/gl_program.h"
#include "port/gl/ktgl.h"
#include "port/module_heap.h"
#include "sdk/qel_lib4/include/mm/qel_mm.h"
#include "tests/support/gl_context_fixture.h"

namespace {

// One quad handed to the draw, with the state it was drawn in.
struct Quad {
    float corners[4][3];
    std::vector<std::array<float, 8>> coords;  // per unit: u, v of the four corners
    int32_t shader;
    int32_t params[50];
    int32_t viewport[4];
    float modelview[16];
    const KtglFramebuffer* target;
    float vertex_local[4][4];
    float fragment_local[11][4];
};

std::vector<Quad> g_quads;

void record_quad(const float corners[4][3], const float coordinates[][4][2], int32_t count)
{
    Quad q{};
    std::memcpy(q.corners, corners, sizeof q.corners);
    for (int32_t u = 0; u < count; ++u) {
        std::array<float, 8> c{};
        for (int i = 0; i < 4; ++i) c[i * 2] = coordinates[u][i][0], c[i * 2 + 1] = coordinates[u][i][1];
        q.coords.push_back(c);
    }
    q.shader = get_current_shader();
    for (int32_t i = 0; i < 50; ++i) q.params[i] = get_shader_param(i);
    glGetIntegerv(GL_VIEWPORT, q.viewport);
    glGetFloatv(GL_MODELVIEW_MATRIX, q.modelview);
    KtglContext* gl = ktgl_get_context();
    q.target = gl->framebuffers.current;
    std::memcpy(q.vertex_local, gl->programs.params[32], sizeof q.vertex_local);
    std::memcpy(q.fragment_local, gl->programs.params[64], sizeof q.fragment_local);
    g_quads.push_back(q);
}

class PostProcessTest : public gl_test::GlContextFixture {
protected:
    static void SetUpTestSuite()
    {
        owns_heap_ = !module_heap_exists();
        if (owns_heap_) module_heap_create();
        // The shader table without its archive: programs stay empty, binds are recorded.
        init_shader_table();
    }
    static void TearDownTestSuite()
    {
        static_objects_release_shader_load();
        if (owns_heap_) module_heap_destroy();
    }
    void SetUp() override
    {
        GlContextFixture::SetUp();
        ASSERT_TRUE(qel::gs::primitive_buffers_create());
        create_texture_manager();
        init_texture_manager();
        reset_render_texture_ids();
        reset_shader_state();
        post_process_create();
        pp = get_post_process();
        ASSERT_NE(pp, nullptr);
        post_process_set_quad_draw(record_quad);
        g_quads.clear();
    }
    void TearDown() override
    {
        post_process_set_quad_draw(nullptr);
        post_process_destroy();
        EXPECT_EQ(get_post_process(), nullptr);
        destroy_texture_manager();
        qel::gs::primitive_buffers_release();
        GlContextFixture::TearDown();
    }
    void init(int32_t w, int32_t h, int32_t supersample = 0, int32_t dot_by_dot = 0)
    {
        pp->init(w, h, supersample, dot_by_dot);
        pp->set_viewport(0, 0, w, h);
        pp->init_low_levels();
    }
    const KtglFramebuffer* fbo(const RenderTexture& rt) const
    {
        return rt.m_fb && rt.m_fb[0] ? &gl_->framebuffers.records[rt.m_fb[0] - 1] : nullptr;
    }

    // The bytes of a one-row texture (four bytes a texel), read through a staging copy.
    std::vector<uint8_t> bytes_1d(uint32_t handle)
    {
        qel::gs_tex_info_t info{};
        std::vector<uint8_t> out;
        if (qel::gs::tex_get_info(&info, handle) < 0) return out;
        const uint32_t staging = qel::gs::tex_create(qel::kTex1d, info.width, 1, 1, info.mips, info.format,
                                                     qel::kTexUsageStaging, &qel::gs::tex_unnamed_key(), 0, nullptr);
        if (!staging) return out;
        context_->CopyResource(qel::gs::tex_get_resource(staging)->resource, qel::gs::tex_get_resource(handle)->resource);
        const uint32_t selector = 0;
        qel::gs_tex_mapped_t m{};
        if (const auto* p = static_cast<const uint8_t*>(
                qel::cgs_device_context::tex_map_read(&ctx_, &m, staging, 0x49, &selector))) {
            out.assign(p, p + m.width * 4);
            qel::cgs_device_context::tex_unmap(&ctx_, staging, &selector);
        }
        qel::gs::tex_release(staging);
        return out;
    }

    PostProcess* pp = nullptr;
    static inline bool owns_heap_ = false;
};

TEST_F(PostProcessTest, ChainSizesFollowTheScreen)
{
    struct Case {
        int32_t w, h, supersample, dot_by_dot;
        int32_t level_count, glow_level, render_w, render_h, magnify;
        int32_t used[9][2];
    };
    const Case cases[] = {
        {1280, 720, 0, 0, 7, 3, 1280, 720, 1,
         {{1280, 720}, {640, 360}, {320, 180}, {160, 90}, {80, 45}, {40, 23}, {20, 12}, {10, 6}}},
        {1280, 720, 1, 0, 8, 4, 2560, 1440, 1,
         {{2560, 1440}, {1280, 720}, {640, 360}, {320, 180}, {160, 90}, {80, 45}, {40, 23}, {20, 12}, {10, 6}}},
        {1366, 768, 0, 0, 7, 3, 1366, 768, 1,
         {{1376, 768}, {688, 384}, {344, 192}, {172, 96}, {86, 48}, {43, 24}, {22, 12}, {11, 6}}},
        // Dot by dot on a screen of 683 lines or more: a fixed 960 x 544 scene.
        {1280, 720, 0, 1, 7, 3, 960, 544, 4,
         {{960, 544}, {480, 272}, {240, 136}, {120, 68}, {60, 34}, {30, 17}, {15, 9}, {8, 5}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " ss " << c.supersample << " dbd " << c.dot_by_dot);
        init(c.w, c.h, c.supersample, c.dot_by_dot);
        EXPECT_EQ(pp->level_count, c.level_count);
        EXPECT_EQ(pp->glow_level, c.glow_level);
        EXPECT_EQ(pp->render_width, c.render_w);
        EXPECT_EQ(pp->render_height, c.render_h);
        EXPECT_EQ(pp->magnify_mode, c.magnify);
        EXPECT_EQ(pp->temporal_count, 1);
        for (int32_t i = 0; i <= c.level_count; ++i) {
            EXPECT_EQ(pp->used_width[i], c.used[i][0]) << "level " << i;
            EXPECT_EQ(pp->used_height[i], c.used[i][1]) << "level " << i;
            EXPECT_EQ(pp->alloc_width[i], c.used[i][0]);
            ASSERT_NE(pp->chain[i].color_texture, nullptr) << "level " << i;
            EXPECT_EQ(pp->chain[i].get_width(), c.used[i][0]);
            EXPECT_NE(pp->chain_names[i], 0u);
        }
        EXPECT_NE(pp->chain[0].depth_texture, nullptr);
        float env[4];
        glGetProgramEnvParameterfvARB(GL_FRAGMENT_PROGRAM_ARB, 0, env);
        EXPECT_FLOAT_EQ(env[2], float(c.used[0][0]));
        EXPECT_FLOAT_EQ(env[0], 1.0f / float(c.used[0][0]));
        // Output slots, history and the post-process's own texture ids.
        EXPECT_EQ(pp->output_depth->id, 0x25000000u);
        EXPECT_EQ(pp->output_textures[2]->id, 0x25000003u);
        EXPECT_EQ(pp->history_texture->id, 0x25000004u);
        EXPECT_EQ(pp->texture_counter, 5);
        EXPECT_EQ(pp->glow_source.get_width(), 512);
        EXPECT_EQ(pp->sun_samples_outer[3], -1);
        pp->release_targets();
        EXPECT_EQ(pp->texture_counter, 0);
        EXPECT_EQ(pp->chain_names[0], 0u);
    }
}

TEST_F(PostProcessTest, ViewportDrawsIntoTheCornerOfTheLevelsAndRestartsTheBlend)
{
    init(1280, 720);
    pp->blend_weight = 0.5f;
    pp->set_viewport(100, 50, 520, 720);  // the customize preview
    EXPECT_EQ(pp->used_width[0], 528);
    EXPECT_EQ(pp->used_height[0], 720);
    EXPECT_EQ(pp->alloc_width[0], 1280);
    EXPECT_EQ(pp->chain[0].get_width(), 1280);
    EXPECT_FLOAT_EQ(pp->blend_weight, -1.0f);

    pp->set_viewport(0, 0, 4000, 900);
    EXPECT_EQ(pp->viewport_w, 1280);
    EXPECT_EQ(pp->viewport_h, 720);

    // The smallest levels stay at 2 x 2.
    pp->set_viewport(0, 0, 16, 16);
    EXPECT_EQ(pp->used_width[4], 2);
    EXPECT_EQ(pp->used_height[7], 2);
    pp->release_targets();

    // Dot by dot at 682 lines or less: at most 896 x 512, in steps of 16.
    init(1280, 720, 0, 1);
    pp->set_viewport(0, 0, 1280, 682);
    EXPECT_EQ(pp->used_width[0], 896);
    EXPECT_EQ(pp->used_height[0], 512);
    pp->set_viewport(0, 0, 500, 300);
    EXPECT_EQ(pp->used_width[0], 512);
    EXPECT_EQ(pp->used_height[0], 304);
    EXPECT_EQ(pp->render_width, 960);  // the render size is set only by init
}

TEST_F(PostProcessTest, PerspectiveIsJitteredByAQuarterPixelPerTemporalSlot)
{
    init(1280, 720);
    auto projection = [&](int32_t count, int32_t index) {
        pp->temporal_count = count;
        pp->temporal_index = index;
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        pp->mult_jittered_perspective(60.0, 16.0 / 9.0, 1.0, 101.0);
        std::array<float, 16> m{};
        glGetFloatv(GL_PROJECTION_MATRIX, m.data());
        return m;
    };
    const auto plain = projection(0, 1);
    const double top = std::tan(60.0 * 3.141592653589793 / 360.0);
    EXPECT_NEAR(plain[5], 1.0 / top, 1e-5);
    EXPECT_NEAR(plain[0], 1.0 / (top * 16.0 / 9.0), 1e-5);
    EXPECT_FLOAT_EQ(plain[8], 0.0f);
    EXPECT_FLOAT_EQ(plain[9], 0.0f);
    EXPECT_FLOAT_EQ(plain[10], -1.01f);
    EXPECT_FLOAT_EQ(plain[11], -1.0f);
    EXPECT_FLOAT_EQ(plain[14], -1.01f);
    // m8 = (r + l) / (r - l) = 2 dx / (r - l) = 2 o / used width.
    const auto slot0 = projection(1, 0);
    const auto slot1 = projection(1, 1);
    EXPECT_NEAR(slot0[8], 2.0 * 0.25 / 1280.0, 1e-7);
    EXPECT_NEAR(slot0[9], 2.0 * 0.25 / 720.0, 1e-7);
    EXPECT_NEAR(slot1[8], -2.0 * 0.25 / 1280.0, 1e-7);
    EXPECT_NEAR(slot1[9], -2.0 * 0.25 / 720.0, 1e-7);
}

TEST_F(PostProcessTest, ParametersAndTheirTonePolicy)
{
    pp->tone_dirty = 0;
    pp->set_exposure(3.0f);
    pp->set_exposure_rate(0.5f);
    pp->set_flare(1, 2, 3);
    EXPECT_EQ(pp->tone_dirty, 0);
    pp->set_gamma_rate(0.9f);
    EXPECT_EQ(pp->tone_dirty, 1);
    pp->set_fade_type(9);
    EXPECT_EQ(pp->fade_type, 0);
    pp->set_fade_type(5);
    EXPECT_EQ(pp->fade_type, 5);
    pp->set_fade_color(1, 1, 1, 0.5f);
    pp->clear_fade_color();
    EXPECT_FLOAT_EQ(pp->fade_color[0], 0.0f);
    pp->blend_weight = 0.5f;
    pp->set_temporal_count(0);
    EXPECT_FLOAT_EQ(pp->blend_weight, -1.0f);

    // Captures: four slots, the fifth refused; a slot given back is free again.
    init(1280, 720);
    TEXTURE* t[5];
    for (uint32_t i = 0; i < 5; ++i) t[i] = create_texture_2d(0x30000100 + i, GL_RGBA8, 64, 32, 0, nullptr);
    for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(pp->add_capture(t[i]), i);
    EXPECT_EQ(pp->add_capture(t[4]), -1);
    pp->remove_capture(t[1]);
    EXPECT_EQ(pp->add_capture(t[4]), 1);
    pp->render();
    int32_t capture_quads = 0;
    for (const Quad& q : g_quads)
        if (q.params[27] == 3 && q.shader == 19) {
            ++capture_quads;
            EXPECT_EQ(q.viewport[2], 64);
            EXPECT_EQ(q.viewport[3], 32);
        }
    EXPECT_EQ(capture_quads, 4);
    for (TEXTURE* x : t) pp->remove_capture(x);
    for (TEXTURE* x : t) release_texture(x);
}

TEST_F(PostProcessTest, FrameReducesBlursMeasuresTonesAndMagnifies)
{
    init(1280, 720);
    pp->history_index = 31;
    pp->render();
    // Chain levels 1 to 5 and 7 (level 6 is skipped, 7 reads level 5), then the glow (three
    // blurs each way and the sum), the brightness into one pixel and its history, the tone map
    // and the magnification.
    ASSERT_EQ(g_quads.size(), 17u);
    struct Step {
        int32_t shader, reduce, target_level, vp_w, vp_h;
    };
    const Step chain[] = {{19, 2, 1, 640, 360}, {19, 4, 2, 320, 180}, {19, 0, 3, 160, 90},
                          {19, 0, 4, 80, 45},   {19, 0, 5, 40, 23},   {19, 1, 7, 10, 6}};
    for (int i = 0; i < 6; ++i) {
        const Quad& q = g_quads[size_t(i)];
        SCOPED_TRACE(i);
        EXPECT_EQ(q.shader, chain[i].shader);
        EXPECT_EQ(q.params[27], chain[i].reduce);
        EXPECT_EQ(q.target, fbo(pp->chain[chain[i].target_level]));
        EXPECT_EQ(q.viewport[2], chain[i].vp_w);
        EXPECT_EQ(q.viewport[3], chain[i].vp_h);
        EXPECT_FLOAT_EQ(q.fragment_local[2][0], 1.0f);  // the weight vector off stage 19
        EXPECT_FLOAT_EQ(q.fragment_local[2][3], 0.0f);
    }
    // The level-7 quad reads level 5: its texel size is level 5's allocation.
    EXPECT_FLOAT_EQ(g_quads[5].fragment_local[0][0], 1.0f / 40.0f);
    // Glow: GAUSS along one axis into glow_b, the other into glow_a; then REDUCE 7 into glow_b[0].
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(g_quads[size_t(6 + k)].shader, 21);
        EXPECT_EQ(g_quads[size_t(6 + k)].target, fbo(pp->glow_b[k]));
        EXPECT_FLOAT_EQ(g_quads[size_t(6 + k)].fragment_local[1][2], 1.0f);
        EXPECT_EQ(g_quads[size_t(9 + k)].target, fbo(pp->glow_a[k]));
        EXPECT_FLOAT_EQ(g_quads[size_t(9 + k)].fragment_local[1][3], 1.0f);
    }
    EXPECT_NEAR(g_quads[6].fragment_local[4][0], 0.1768f, 1e-4f);  // Gauss tap 0 with sigma 2
    EXPECT_EQ(g_quads[12].params[27], 7);
    EXPECT_EQ(g_quads[12].target, fbo(pp->glow_b[0]));
    // Brightness: into the scratch pixel, then the history into the luminance target.
    EXPECT_EQ(g_quads[13].params[27], 8);
    EXPECT_EQ(g_quads[13].target, fbo(pp->glow_a[0]));
    EXPECT_EQ(g_quads[13].viewport[2], 1);
    EXPECT_EQ(g_quads[14].params[27], 9);
    EXPECT_EQ(g_quads[14].target, fbo(pp->luminance_target));
    EXPECT_EQ(pp->history_index, 0);  // wrapped from 31
    // The tone map into output slot 0 with the exposure and two coordinate sets.
    const Quad& tone = g_quads[15];
    EXPECT_EQ(tone.shader, 18);
    EXPECT_EQ(tone.target, fbo(pp->output[0]));
    EXPECT_EQ(tone.params[12], 0);
    EXPECT_EQ(tone.params[35], 1);
    EXPECT_FLOAT_EQ(tone.vertex_local[1][0], 2.0f);
    EXPECT_FLOAT_EQ(tone.vertex_local[1][1], 0.0625f);
    ASSERT_EQ(tone.coords.size(), 2u);
    EXPECT_FLOAT_EQ(tone.coords[1][1], 720.0f / 1280.0f);
    // The first frame after a restart shows its slot unblended into the frame.
    const Quad& out = g_quads[16];
    EXPECT_EQ(out.shader, 20);
    EXPECT_EQ(out.target, nullptr);
    EXPECT_EQ(out.params[36], 0);
    EXPECT_EQ(out.params[20], 0);
    EXPECT_FLOAT_EQ(out.vertex_local[0][3], 1.0f);
    EXPECT_EQ(out.viewport[2], 1280);
    EXPECT_FLOAT_EQ(pp->blend_weight, 1.0f);
    EXPECT_EQ(pp->temporal_index, 1);
    EXPECT_EQ(pp->tone_dirty, 0);

    // A blended frame shows slot 2's flag; the magnification blends the current slot with the
    // previous one (slot 2 is never drawn).
    g_quads.clear();
    camera_get_view_point(pp->prev_view_point);
    camera_get_interest(pp->prev_interest);
    pp->render();
    EXPECT_FLOAT_EQ(pp->blend_weight, 0.5f);  // a still camera outside a match
    EXPECT_EQ(pp->shown_slot, 2);
    EXPECT_EQ(g_quads.back().params[36], 1);
    EXPECT_FLOAT_EQ(g_quads.back().vertex_local[0][3], 0.5f);
    EXPECT_EQ(g_quads[15].target, fbo(pp->output[1]));
    EXPECT_EQ(pp->temporal_index, 0);

    // Magnify modes 2 and 5 draw nothing into the frame without temporal alternation.
    for (int32_t mode : {2, 5}) {
        g_quads.clear();
        pp->set_temporal_count(0);
        pp->set_magnify_mode(mode);
        pp->render();
        EXPECT_EQ(g_quads.back().shader, 18) << mode;
    }
}

TEST_F(PostProcessTest, TemporalWeightFollowsTheCameraAndTheMatchState)
{
    camera_reset();
    float eye[3];
    float target[3];
    camera_get_view_point(eye);
    camera_get_interest(target);
    struct Case {
        float moved;
        bool in_match;  // the versus task in its states 8 to 14
        float weight;
    };
    const Case cases[] = {{0.001f, false, 0.5f},  {0.003f, false, 0.75f}, {0.05f, false, 1.0f},
                          {0.0005f, true, 0.5f},  {0.003f, true, 0.75f},  {0.01f, true, 0.875f},
                          {0.03f, true, 1.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.moved << " " << c.in_match);
        if (c.in_match) {
            create_game_vs();
            get_game_vs()->state = 10;
        }
        pp->prev_view_point[0] = eye[0] + c.moved;
        pp->prev_view_point[1] = eye[1];
        pp->prev_view_point[2] = eye[2];
        for (int i = 0; i < 3; ++i) pp->prev_interest[i] = target[i];
        pp->magnify_mode = 3;
        pp->update_temporal_weight();
        EXPECT_FLOAT_EQ(pp->blend_weight, c.weight);
        EXPECT_EQ(pp->magnify_mode, 1);
        EXPECT_FLOAT_EQ(pp->prev_view_point[0], eye[0]);
        if (c.in_match) destroy_game_vs();
    }
}

TEST_F(PostProcessTest, GaussWeightsAndToneCurve)
{
    init(1280, 720);
    float before[4];
    std::memcpy(before, gl_->programs.params[64 + 4], sizeof before);
    pp->set_gauss_weights(0.0f, 1.0f, 21);
    EXPECT_EQ(std::memcmp(before, gl_->programs.params[64 + 4], sizeof before), 0);
    pp->set_sigma(2.0f, 1.0f, 2.0f);
    pp->set_intensity(1.0f, 1.0f, 2.0f);
    pp->set_gauss_weights(0.0f, 1.0f, 7);
    const float* tap0 = gl_->programs.params[64 + 4];
    EXPECT_NEAR(tap0[0], 0.5f / (2.0f * std::sqrt(2.0f)), 1e-6f);
    EXPECT_NEAR(tap0[1], 0.25f, 1e-6f);
    EXPECT_NEAR(tap0[2], 2.0f * 0.5f / (2.0f * std::sqrt(2.0f)), 1e-6f);
    const float* tap1 = gl_->programs.params[64 + 5];
    EXPECT_NEAR(tap1[1], 0.25f * std::exp(-0.5f), 1e-6f);
    // Asked again with another sigma or another start, the weights follow at once.
    pp->set_sigma(1.0f, 1.0f, 1.0f);
    pp->set_gauss_weights(0.0f, 1.0f, 7);
    EXPECT_NEAR(tap0[0], 0.25f, 1e-6f);
    EXPECT_NEAR(tap0[2], 0.5f, 1e-6f);
    EXPECT_NEAR(tap1[0], 0.25f * std::exp(-0.5f), 1e-6f);
    pp->set_gauss_weights(1.0f, 1.0f, 7);
    EXPECT_NEAR(tap0[0], 0.25f * std::exp(-0.5f), 1e-6f);

    // The tone curve: texel 32 (x = 1) has luminance (1 - 1/e)^1.5 with the defaults.
    glActiveTexture(GL_TEXTURE0 + 2);
    glBindTexture(GL_TEXTURE_1D, pp->tone_curve_name);
    pp->build_tone_curve();
    const KtglTexture& curve = gl_->textures.entries[pp->tone_curve_name - 1];
    const std::vector<uint8_t> bytes = bytes_1d(curve.handle);
    ASSERT_GE(bytes.size(), 33u * 4u);
    const uint16_t luminance = uint16_t(bytes[32 * 4] | bytes[32 * 4 + 1] << 8);
    EXPECT_EQ(luminance, qel::mm::float_to_half(std::pow(1.0f - std::exp(-1.0f), 1.5f)));
    EXPECT_NEAR(std::pow(1.0f - std::exp(-1.0f), 1.5f), 0.5026f, 1e-4f);
    glBindTexture(GL_TEXTURE_1D, 0);
    glActiveTexture(GL_TEXTURE0);
}

// The tone curve squares d = 2c - 1 4 × saturate_power times, the count exact for every power
// (no 32-bit wrap past 2^29) and at no cost beyond the squarings that can change d: each texel
// matches a reference that squares min(count, 256) times (within 256 squarings every float has
// become 0, 1, infinity or NaN), and the powers of 2^20 and more build at once (2^28 squared in
// full would take an hour).
TEST_F(PostProcessTest, ToneCurveSquaresTheExactCountOfAnyPower)
{
    init(1280, 720);
    glActiveTexture(GL_TEXTURE0 + 2);
    glBindTexture(GL_TEXTURE_1D, pp->tone_curve_name);
    const int32_t powers[] = {INT32_MIN, -1, 0, 1, 2, 3, 7, 1 << 20, 1 << 28, 1 << 29, (1 << 29) + 1, 0x40000001,
                              INT32_MAX};
    for (const int32_t power : powers) {
        SCOPED_TRACE(power);
        pp->set_saturate_power(power);
        pp->build_tone_curve();
        const std::vector<uint8_t> bytes = bytes_1d(gl_->textures.entries[pp->tone_curve_name - 1].handle);
        ASSERT_EQ(bytes.size(), 512u * 4u);
        const uint64_t count = power <= 0 ? 0 : std::min<uint64_t>(uint64_t(power) * 4u, 256);
        int mismatched = 0;
        for (int i = 1; i < 512; ++i) {
            const float x = float(i) * 16.0f / 512.0f;
            const float c = std::pow(1.0f - std::exp(-x), 1.5f);
            float d = 2.0f * c - 1.0f;
            for (uint64_t k = 0; k < count; ++k) d *= d;
            const uint16_t alpha = uint16_t(bytes[i * 4 + 2] | bytes[i * 4 + 3] << 8);
            if (alpha != qel::mm::float_to_half(c / x * (1.0f - d))) ++mismatched;
        }
        EXPECT_EQ(mismatched, 0);
    }
    glBindTexture(GL_TEXTURE_1D, 0);
    glActiveTexture(GL_TEXTURE0);
}

TEST_F(PostProcessTest, ColourFadeAndScreenTransition)
{
    init(1280, 720);
    struct Case {
        float alpha;
        int32_t param12;
    };
    for (const Case c : {Case{0.01f, 0}, Case{0.02f, 1}}) {
        g_quads.clear();
        pp->set_fade_color(1.0f, 0.5f, 0.25f, c.alpha);
        pp->render();
        EXPECT_EQ(g_quads[15].params[12], c.param12) << c.alpha;
        if (c.param12) {
            EXPECT_FLOAT_EQ(g_quads[15].fragment_local[2][1], 0.5f);
        }
    }
    pp->clear_fade_color();

    // Blend above 1: the snapshot is taken (nothing drawn over the frame); 0 to 1: the snapshot
    // is drawn over the frame with that strength, 1.0 included, without a new snapshot.
    struct Frame {
        float blend;
        bool snapshot;
        bool transition;
    };
    pp->set_fade_type(3);
    for (const Frame f : {Frame{2.0f, true, false}, Frame{0.5f, false, true}, Frame{1.0f, false, true},
                          Frame{0.0f, false, true}, Frame{-1.0f, false, false}}) {
        SCOPED_TRACE(f.blend);
        g_quads.clear();
        pp->set_fade_blend(f.blend);
        pp->render();
        bool snapshot = false;
        for (const Quad& q : g_quads)
            if (q.target == fbo(pp->snapshot)) {
                snapshot = true;
                EXPECT_EQ(q.params[27], 2);
                EXPECT_EQ(q.viewport[2], 512);
            }
        EXPECT_EQ(snapshot, f.snapshot);
        const Quad& last = g_quads.back();
        EXPECT_EQ(last.shader == 23, f.transition);
        if (f.transition) {
            EXPECT_EQ(last.params[13], 3);
            EXPECT_EQ(last.target, nullptr);
            EXPECT_FLOAT_EQ(last.fragment_local[3][3], f.blend);
            EXPECT_FLOAT_EQ(last.coords[0][0], 0.0f);
            EXPECT_FLOAT_EQ(last.coords[0][1], 1.0f);
        }
    }
}

TEST_F(PostProcessTest, SunTexturesGhostsAndGlare)
{
    init(1280, 720);
    const SunTextures none[] = {{0, 7, 8}, {0xFFFFFFFFu, 7, 8}};
    for (const SunTextures& t : none) {
        pp->set_sun(&t, 1.0f, 4);
        EXPECT_EQ(pp->sun_glare, 0u);
    }
    pp->set_sun(nullptr, 1.0f, 4);
    EXPECT_EQ(pp->sun_glare, 0u);

    // A sun at the screen centre: the ghosts lie on the centre, turned by -90 degrees, and
    // ghost 4 is the largest; 12 ghosts are clamped to 8.
    const SunTextures sun{pp->chain_names[1], pp->chain_names[2], pp->chain_names[3]};
    pp->set_sun(&sun, 1.0f, 12);
    pp->sun_screen[0] = 640.0f;
    pp->sun_screen[1] = 360.0f;
    pp->sun_visibility = 1.0f;
    pp->glare_scale = 100.0f;
    pp->render();
    EXPECT_EQ(pp->ghost_count, 8);
    EXPECT_EQ(pp->sun_glare, 0u);  // cleared at the end of every frame
    ASSERT_GE(g_quads.size(), 8u);
    for (int i = 0; i < 8; ++i) {
        const Quad& q = g_quads[size_t(i)];
        EXPECT_EQ(q.target, fbo(pp->chain[0]));
        EXPECT_EQ(q.params[27], 5);
        EXPECT_FLOAT_EQ(q.corners[0][1], 1280.0f * 0.5f / 720.0f);
    }
    EXPECT_NEAR(g_quads[4].fragment_local[3][3], 1.1f * 0.4f, 1e-6f);
    const float size = 1.1f * 1.1f * 0.03f + 0.02f;
    float largest = 0.0f;
    for (int i = 0; i < 8; ++i) {
        const float* m = g_quads[size_t(i)].modelview;
        EXPECT_NEAR(m[12], 0.5f, 1e-6f);
        EXPECT_NEAR(m[13], 0.5f, 1e-6f);
        EXPECT_NEAR(m[0], 0.0f, 1e-6f);  // turned by -90 degrees: x goes to -y
        largest = std::max(largest, -m[1]);
    }
    EXPECT_NEAR(-g_quads[4].modelview[1], size * 2.5f, 1e-6f);
    EXPECT_FLOAT_EQ(largest, -g_quads[4].modelview[1]);
    // Only the first glare: parameter 14 is 1 while the glare scale is 50 or more.
    EXPECT_EQ(g_quads[8 + 15].params[14], 1);

    // Without the sun texture (object set 21 is not loaded) nothing is measured: the last
    // visibility and glare scale stay.
    pp->set_sun(&sun, 1.0f, 4);
    pp->sun_visibility = 0.3f;
    pp->glare_scale = 7.0f;
    pp->measure_sun();
    EXPECT_FLOAT_EQ(pp->sun_visibility, 0.3f);
    EXPECT_FLOAT_EQ(pp->glare_scale, 7.0f);
    EXPECT_EQ(pp->sun_glare, sun.glare);

    g_quads.clear();
    pp->set_sun(&sun, 1.0f, 0);
    pp->glare_scale = 10.0f;
    pp->render();
    EXPECT_EQ(g_quads[15].params[14], 2);
    EXPECT_EQ(g_quads[15].shader, 18);
}

}  // namespace
