// The device context's camera setters (the "SYS_PER_SCENE" rows and the record's matrices) and
// the compute flush over a compute record's resource word and sampler declarations.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "gs/qel_gs.h"
#include "gs/qel_gs_shader.h"
#include "tests/sdk/gs_context_fixture.h"

namespace {

using ctx = qel::cgs_device_context;
constexpr uint32_t kScene = 6;    // first data row of the scene block
constexpr uint32_t kTableCs = 7;  // the compute instance table of the state record

class GsCamera : public gs_test::ContextFixture {
protected:
    const float* row(uint32_t i) { return ctx_.uniforms->data[kScene + i]; }
    void clear_pending() { ctx_.uniforms->pending[0] = ctx_.uniforms->pending[1] = 0; }
    void set_viewport_size(float w, float h)
    {
        const float size[4] = {w, h, w ? 1 / w : 0, h ? 1 / h : 0};
        qel::gs::uniform_write_row(ctx_.uniforms, qel::gs::kBlockPerScene | 29 * 16, size);
    }
};

TEST_F(GsCamera, PerspectiveStoresTransposedRowsAndItsRange)
{
    clear_pending();
    const float pi = 3.14159265358979f;
    ctx::set_perspective(&ctx_, pi / 2, 1.0f, 100.0f, 2.0f);
    const float* p = ctx_.uniforms->projection;
    EXPECT_NEAR(p[0], 0.5f, 1e-6);
    EXPECT_NEAR(p[5], 1.0f, 1e-6);
    EXPECT_FLOAT_EQ(p[10], 100.0f / (1.0f - 100.0f));
    EXPECT_FLOAT_EQ(p[11], -1.0f);
    EXPECT_FLOAT_EQ(p[14], 100.0f / (1.0f - 100.0f));
    // Rows 0-3 hold the columns.
    EXPECT_FLOAT_EQ(row(2)[2], p[10]);
    EXPECT_FLOAT_EQ(row(2)[3], p[14]);
    EXPECT_FLOAT_EQ(row(3)[2], -1.0f);
    EXPECT_FLOAT_EQ(ctx_.uniforms->near_distance, 1.0f);
    EXPECT_FLOAT_EQ(ctx_.uniforms->far_distance, 100.0f);
    EXPECT_TRUE(qel::gs::uniform_pending(ctx_.uniforms, 12));
    EXPECT_EQ((ctx_.uniforms->entries[12] >> 16) & 0xFFF, 31u);

    // The 16-bit angle form is the same camera; a projection set as a matrix gives its range.
    float kept[16];
    std::memcpy(kept, p, sizeof kept);
    ctx::set_perspective_angle(&ctx_, 16384, 1.0f, 100.0f, 2.0f);
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(ctx_.uniforms->projection[i], kept[i], 1e-5) << i;
    ctx_.uniforms->near_distance = ctx_.uniforms->far_distance = 0;
    ctx::set_projection(&ctx_, kept);
    EXPECT_NEAR(ctx_.uniforms->near_distance, 1.0f, 1e-4);
    EXPECT_NEAR(ctx_.uniforms->far_distance, 100.0f, 1e-2);

    // The reversed form maps the near plane to depth 1 and the far plane to 0.
    ctx::set_perspective_reversed(&ctx_, pi / 2, 1.0f, 100.0f, 2.0f);
    const float* r = ctx_.uniforms->projection;
    EXPECT_NEAR((-1.0f * r[10] + r[14]) / 1.0f, 1.0f, 1e-5);
    EXPECT_NEAR((-100.0f * r[10] + r[14]) / 100.0f, 0.0f, 1e-5);
}

TEST_F(GsCamera, AnAspectOfZeroIsTheViewportsAndViewTimesProjectionFollows)
{
    set_viewport_size(640, 480);
    ctx::set_ortho(&ctx_, 2.0f, 0.0f, 10.0f, 0.0f);
    const float* p = ctx_.uniforms->projection;
    EXPECT_FLOAT_EQ(p[0], 2.0f / (2.0f * 640.0f / 480.0f));
    EXPECT_FLOAT_EQ(p[5], 1.0f);
    EXPECT_FLOAT_EQ(p[10], -0.1f);
    EXPECT_FLOAT_EQ(ctx_.uniforms->far_distance, 10.0f);
    set_viewport_size(640, 0);  // no height: square
    ctx::set_ortho(&ctx_, 2.0f, 0.0f, 10.0f, 0.0f);
    EXPECT_FLOAT_EQ(p[0], 1.0f);

    // A view that moves by (1, 2, 3): view times projection in rows 8-11.
    const float view[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1};
    ctx::set_view(&ctx_, view);
    const float* vp = ctx_.uniforms->view_projection;
    EXPECT_FLOAT_EQ(vp[12], 1.0f);  // 1 x p[0]
    EXPECT_FLOAT_EQ(vp[13], 2.0f);
    EXPECT_FLOAT_EQ(vp[14], 3.0f * -0.1f);
    EXPECT_FLOAT_EQ(row(8)[3], vp[12]);
    EXPECT_FLOAT_EQ(row(4)[3], 1.0f);  // the view's column 0 ends in its translation
    const float other[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1};
    ctx::set_view_projection(&ctx_, view, other);
    EXPECT_FLOAT_EQ(ctx_.uniforms->view_projection[12], 2.0f);
}

TEST_F(GsCamera, LookAtKeepsTheEyeAndReportsADegenerateCamera)
{
    const float eye[3] = {0, 0, 5}, target[3] = {0, 0, 0}, up[3] = {0, 1, 0};
    ctx::set_view_lookat(&ctx_, eye, target, up);
    const float* v = ctx_.uniforms->view;
    EXPECT_FLOAT_EQ(v[0], 1.0f);
    EXPECT_FLOAT_EQ(v[10], 1.0f);
    EXPECT_FLOAT_EQ(v[14], -5.0f);
    EXPECT_FLOAT_EQ(row(30)[2], 5.0f);
    log_.clear();
    ctx::set_view_lookat(&ctx_, eye, eye, up);
    const std::string text = log_.text();
    // The SDK formatter writes %f with three decimals.
    EXPECT_NE(text.find("[!qel_lib         !]qel::mm::matrix_lookat invalid param\n"
                        "[!qel_lib         !] location 0.000,0.000,5.000\n"
                        "[!qel_lib         !] interest 0.000,0.000,5.000\n"
                        "[!qel_lib         !] up       0.000,1.000,0.000\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("(NRETAIL_BREAK)"), std::string::npos);
}

class GsComputeFlush : public gs_test::ContextFixture {};

TEST_F(GsComputeFlush, TheComputeRecordsWordAndDeclarationsDriveTheFlush)
{
    // Reads texture 1 and constant buffer 3, one sampler declaration (slot 1, linear filter,
    // clamp), read-only buffer 0 and writes unordered-access slot 2.
    alignas(16) qel::cgs_cs cs{};
    cs.flags = uint64_t(1) << 1 | uint64_t(1) << 19 | uint64_t(1) << 32 | uint64_t(1) << 39 | uint64_t(1) << 49;
    cs.samplers[0] = 1 | 7u << 4 | 3u << 7 | 3u << 10 | 3u << 13;
    slots_[kTableCs][0] = &cs;
    qel::gs::current_state()->handle_tables[kTableCs].free_bitmap[0] &= ~(uint64_t(1) << 63);
    ctx_.cs_id = 1;
    ctx_.dirty[2] |= 1;
    log_.clear();
    ctx::dirty_update_cs(&ctx_);
    EXPECT_EQ(count("CSSetShader"), 1u);
    EXPECT_EQ(ctx_.cs, &cs);
    // The declaration reached slot 1 of the compute table: address modes 3 in the word.
    EXPECT_EQ((ctx_.applied_samplers[5][1].word >> 8) & 0x1FF, 3u | 3u << 3 | 3u << 6);
    EXPECT_EQ(ctx_.applied_samplers[5][1].filter, 7u);
    const std::string text = log_.text();
    const std::string op = "[!qel_lib         !]qel::cgs_device_context::dirty_update_cs() ";
    for (const char* m : {"cs constant buffer slot:3[FREE3] is not bind.\n", "cs ro buffer slot[0] is not bind.\n",
                          "cs ua buffer slot[2] is not bind.\n", "cs texture  slot:1 is not bind.\n"})
        EXPECT_NE(text.find(op + m), std::string::npos) << m << "\n" << text;
    EXPECT_LT(text.find("ro buffer"), text.find("ua buffer"));
    EXPECT_LT(text.find("ua buffer"), text.find("texture  slot"));

    ctx::reset_shaders(&ctx_);
    slots_[kTableCs][0] = nullptr;
    qel::gs::current_state()->handle_tables[kTableCs].free_bitmap[0] |= uint64_t(1) << 63;
}

}  // namespace
