// Bindings of the device context that the GL layer drives: vertex and index buffers at an
// offset through the key cache, constant buffers on vertex and pixel slots, the vertex uniform
// block and its attribute-constant mask.
#include <gtest/gtest.h>

#include <string>

#include "gs/qel_gs.h"
#include "gs/qel_gs_buffer.h"
#include "tests/sdk/gs_context_fixture.h"

namespace {

using ctx = qel::cgs_device_context;

// Drives the buffer, constant and uniform setters of one fixture context and checks how many D3D11
// calls reach the recording device. A repeated setter should cost nothing, so the tests compare
// call counts with the state the context keeps about each slot. Rejected arguments show up as
// assert lines in the captured log while the test runs on.
class GsContextBindings : public gs_test::ContextFixture {};

TEST_F(GsContextBindings, VertexAndIndexBuffersBindThroughTheKeyCache)
{
    const float data[8] = {};
    qel::cgs_vb* vb = qel::gs::vb_create(4, 2, 0x101, 0, data, nullptr);
    const uint16_t indices[4] = {0, 1, 2, 3};
    qel::cgs_ib* ib = qel::gs::ib_create(4, 0x201, 0, indices, nullptr);
    ASSERT_NE(vb, nullptr);
    ASSERT_NE(ib, nullptr);

    ctx::set_vb(&ctx_, vb, 5, 16, 0);
    ctx::set_vb(&ctx_, vb, 5, 16, 12);  // the stride alone does not rebind
    EXPECT_EQ(count("IASetVertexBuffers"), 1u);
    // The skipped call leaves the recorded stride alone too: the slot keeps the 0 of the first
    // bind, not 12.
    EXPECT_EQ(ctx_.vb_stride[5], 0u);
    ctx::set_vb(&ctx_, vb, 5, 0, 16);
    EXPECT_EQ(count("IASetVertexBuffers"), 2u);
    EXPECT_EQ(ctx_.stats.vb_binds, 2u);

    ctx::set_ib_at(&ctx_, ib, 4);
    ctx::set_ib_at(&ctx_, ib, 4);
    // Offsets 4, 4 and 0 give two binds, as the repeat in the middle is skipped.
    ctx::set_ib_at(&ctx_, ib, 0);
    EXPECT_EQ(count("IASetIndexBuffer"), 2u);
    EXPECT_EQ(ctx_.ib_offset, 0u);

    ctx::set_vb(&ctx_, nullptr, 0, 0, 0);
    ctx::set_ib_at(&ctx_, nullptr, 0);
    const std::string text = log_.text();
    EXPECT_NE(text.find("qel_cgs_device_context_implement(810): (ASSERT)"), std::string::npos);
    EXPECT_NE(text.find("qel_cgs_device_context_implement(893): (ASSERT)"), std::string::npos);
    qel::cgs_vb::release(vb);
    qel::cgs_ib::release(ib);
}

TEST_F(GsContextBindings, ConstantBuffersSkipTheBufferTheSlotHolds)
{
    const float rows[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    qel::cgs_cb* cb = ctx::cb_create_from_rows(&ctx_, 2, 2, rows);
    ASSERT_NE(cb, nullptr);
    ctx::set_vs_cb(&ctx_, cb, 2);
    ctx::set_vs_cb(&ctx_, cb, 2);
    ctx::set_ps_cb(&ctx_, cb, 2);
    EXPECT_EQ(count("VSSetConstantBuffers"), 1u);
    EXPECT_EQ(count("PSSetConstantBuffers"), 1u);
    EXPECT_EQ(ctx_.applied_cb_record[0][2], cb);

    qel::cgs_cb* alpha = ctx::set_ps_cb_rows(&ctx_, 7, 1, rows);
    // The pool files the buffer for pixel slot 7 under 23, which is 16 above the slot number.
    EXPECT_EQ(alpha, qel::cgs_cb_pool::get(ctx_.cb_pool, 23, 1));
    EXPECT_EQ(ctx_.applied_cb_record[1][7], alpha);

    ctx::set_vs_cb(&ctx_, nullptr, 0);
    ctx::set_ps_cb(&ctx_, cb, 14);
    const std::string text = log_.text();
    EXPECT_NE(text.find("qel_cgs_device_context_implement(1124): (ASSERT)"), std::string::npos);
    // The two calls are the earlier binds of slots 2 and 7, so the request for slot 14 reached the
    // device with nothing.
    EXPECT_EQ(count("PSSetConstantBuffers"), 2u);
}

TEST_F(GsContextBindings, TheAttributeMaskMarksItsRowOnlyWhenItChanges)
{
    qel::gs::uniform_record_t* u = ctx_.uniforms;
    // Cleared by hand so that a bit seen later can come only from the mask setter.
    u->pending[0] = 0;
    ctx::set_attribute_mask(&ctx_, 0);
    EXPECT_EQ(u->pending[0], 0u);
    ctx::set_attribute_mask(&ctx_, 0x28);
    EXPECT_EQ(ctx::attribute_mask(&ctx_), 0x28u);
    EXPECT_EQ(u->pending[0], uint64_t(1) << 50);
    EXPECT_EQ(u->entries[13], 0x1010Du);

    const float rows[64] = {9};
    // 256 bytes are the 64 floats of rows; they mark block 9 and land from data row 818 on.
    ctx::set_uniform_rows(&ctx_, rows, 256);
    EXPECT_TRUE(qel::gs::uniform_pending(u, 9));
    EXPECT_EQ(u->data[818][0], 9.0f);
    ctx::set_uniform_rows(&ctx_, rows, 528);
    EXPECT_NE(log_.text().find("qel_gs_shader_uniform(465): (ASSERT)"), std::string::npos);
}

}  // namespace
