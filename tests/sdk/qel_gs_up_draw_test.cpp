// Immediate drawing on the stand-in's record: what each form uploads, binds and draws, the
// shared quad, fan and rectangle index buffers, statistics, and draws the pool cannot take.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gs/qel_gs.h"
#include "gs/qel_gs_buffer.h"
#include "tests/sdk/gs_context_fixture.h"
#include "tests/support/region_access.h"

namespace {

using ctx = qel::cgs_device_context;
// Sixteen bytes, four floats a vertex; the fixture's vertex array is sized by it.
constexpr uint32_t kStride = 16;

// Puts the three shared index buffers in the state slots the draw forms read: 0 quads, 1 fan, 2
// rectangle. The tests compare a recorded draw's index buffer with the same slot of ibs_, so the
// two orders must agree.
class GsUpDraw : public gs_test::ContextFixture {
protected:
    void SetUp() override
    {
        ContextFixture::SetUp();
        // The shared index buffers the primitive set-up makes.
        std::vector<uint16_t> quads, fan;
        // 192 quads of six indices make 1152, and the highest index is 4 * 191 + 3 = 767. One pass
        // over this buffer therefore covers 768 vertices.
        for (uint16_t i = 0; i < 192; ++i)
            for (uint16_t k : {0, 1, 2, 0, 2, 3}) quads.push_back(uint16_t(4 * i + k));
        // 256 triangles around vertex 0 make 768 indices. The highest index is 255 + 2 = 257,
        // which is where the limit of 258 vertices comes from.
        for (uint16_t j = 0; j < 256; ++j)
            for (uint16_t k : {uint16_t(0), uint16_t(j + 1), uint16_t(j + 2)}) fan.push_back(k);
        // As a strip the order 0, 2, 1, 3 gives the triangles 0-2-1 and 2-1-3, so the middle two
        // corners trade places.
        const uint16_t rect[4] = {0, 2, 1, 3};
        ibs_[0] = qel::gs::ib_create(quads.size(), 0x201, 0, quads.data(), "quads");
        ibs_[1] = qel::gs::ib_create(fan.size(), 0x201, 0, fan.data(), "fan");
        ibs_[2] = qel::gs::ib_create(4, 0x201, 0, rect, "rect");
        for (int i = 0; i < 3; ++i) {
            // A failed assertion leaves SetUp early with the later entries still null, which is
            // why TearDown tests each pointer before its release.
            ASSERT_NE(ibs_[i], nullptr);
            qel::gs::current_state()->primitive_index_buffers[i] = ibs_[i];
        }
        vertices_.assign(1000 * kStride / 4, 0.5f);
    }
    void TearDown() override
    {
        for (int i = 0; i < 3; ++i) {
            // The state lets go of the buffer before its release, so it does not keep a pointer to
            // a buffer this fixture has given up.
            qel::gs::current_state()->primitive_index_buffers[i] = nullptr;
            if (ibs_[i]) qel::cgs_ib::release(ibs_[i]);
        }
        ContextFixture::TearDown();
    }
    std::vector<KP_D3D11_DRAW> draws()
    {
        // The first call, with no array, gives the number of recorded draws for sizing; the second
        // fills the array and the size follows what it returned.
        std::vector<KP_D3D11_DRAW> d(kp_d3d11_draws(context_, nullptr, 0));
        d.resize(kp_d3d11_draws(context_, d.data(), UINT(d.size())));
        return d;
    }
    ID3D11Buffer* pool_vb() { return ctx_.up_pool->vb->record.buffer; }

    qel::cgs_ib* ibs_[3] = {};
    std::vector<float> vertices_;
};

TEST_F(GsUpDraw, QuadsGoInChunksOfTheQuadIndexBuffer)
{
    // 1000 vertices are 250 quads: 192 fill the first chunk with 1152 indices, and the remaining
    // 58 take 348. The statistics count one draw and 250 quads, not two draws or 500 triangles.
    ctx::draw_quads_up(&ctx_, vertices_.data(), 1000, kStride);
    auto d = draws();
    ASSERT_EQ(d.size(), 2u);
    EXPECT_EQ(d[0].kind, 2u);
    EXPECT_EQ(d[0].count, 1152u);
    EXPECT_EQ(d[1].count, 348u);
    EXPECT_EQ(d[1].base_vertex, 0);
    EXPECT_EQ(d[0].topology, D3D11_PRIMITIVE_TOPOLOGY(4));
    EXPECT_EQ(d[0].index_buffer, ibs_[0]->record.buffer);
    EXPECT_EQ(d[0].vertex_buffers[0], pool_vb());
    EXPECT_EQ(d[0].strides[0], kStride);
    EXPECT_EQ(ctx_.stats.draws, 1u);
    EXPECT_EQ(ctx_.stats.primitive_count, 250u);

    // Written in place once: the chunks differ in their base vertex only.
    kp_d3d11_clear_record(context_);
    // The begin form hands out room for the vertices and the end form draws them, so the 16000
    // bytes must be written between the two calls.
    void* p = ctx::begin_quads_up(&ctx_, 1000, kStride);
    ASSERT_NE(p, nullptr);
    std::memcpy(p, vertices_.data(), 1000 * kStride);
    ctx::end_quads_up(&ctx_);
    d = draws();
    ASSERT_EQ(d.size(), 2u);
    EXPECT_EQ(d[0].base_vertex, 0);
    // 768 is 192 quads of four vertices, the part the first chunk has used. The copying form above
    // starts its second chunk at base vertex 0 instead.
    EXPECT_EQ(d[1].base_vertex, 768);
    EXPECT_EQ(d[1].count, 348u);
    // Clearing the record does not reset the statistics, so these totals include the first draw:
    // 250 + 250 quads.
    EXPECT_EQ(ctx_.stats.draws, 2u);
    EXPECT_EQ(ctx_.stats.primitive_count, 500u);

    kp_d3d11_clear_record(context_);
    ctx::draw_quads_up(&ctx_, vertices_.data(), 4, kStride);
    d = draws();
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0].count, 6u);
}

TEST_F(GsUpDraw, FansTakeThreeTo258Vertices)
{
    // The largest fan: 258 vertices give 256 triangles and use the index buffer to its end.
    ctx::draw_fan_up(&ctx_, vertices_.data(), 258, kStride);
    auto d = draws();
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0].count, 768u);
    EXPECT_EQ(d[0].index_buffer, ibs_[1]->record.buffer);
    EXPECT_EQ(ctx_.stats.primitive_count, 256u);
    // 259 vertices would need a 257th triangle, which the index buffer lacks; 2 and 0 vertices
    // make no triangle.
    for (uint32_t n : {259u, 2u, 0u}) {
        log_.clear();
        kp_d3d11_clear_record(context_);
        ctx::draw_fan_up(&ctx_, vertices_.data(), n, kStride);
        EXPECT_EQ(draws().size(), 0u) << n;
        EXPECT_NE(log_.text().find("sdk/qel_lib4/source/gs/qel_gs_up_draw(160): (ASSERT)"), std::string::npos) << n;
        // A refused begin returns null, so there is nothing to write and no end call follows.
        EXPECT_EQ(ctx::begin_fan_up(&ctx_, n, kStride), nullptr) << n;
    }
    EXPECT_EQ(ctx_.stats.draws, 1u);

    void* p = ctx::begin_fan_up(&ctx_, 5, kStride);
    ASSERT_NE(p, nullptr);
    ctx::end_fan_up(&ctx_);
    d = draws();
    ASSERT_EQ(d.size(), 1u);
    // Five vertices make three triangles, hence nine indices.
    EXPECT_EQ(d[0].count, 9u);
}

TEST_F(GsUpDraw, TheRectangleLeavesATriangleStrip)
{
    ctx::draw_rect_up(&ctx_, vertices_.data(), kStride);
    // This form draws by the topology already set, here the strip the rectangle left: five
    // vertices make three triangles. The rectangle itself counts as one primitive.
    ctx::draw_up(&ctx_, vertices_.data(), 5, kStride);
    auto d = draws();
    ASSERT_EQ(d.size(), 2u);
    EXPECT_EQ(d[0].kind, 2u);
    EXPECT_EQ(d[0].count, 4u);
    EXPECT_EQ(d[0].topology, D3D11_PRIMITIVE_TOPOLOGY(5));
    EXPECT_EQ(d[0].index_buffer, ibs_[2]->record.buffer);
    EXPECT_EQ(d[1].kind, 1u);
    EXPECT_EQ(d[1].topology, D3D11_PRIMITIVE_TOPOLOGY(5));
    EXPECT_EQ(ctx_.stats.primitive_count, 1u + 3u);
    // The topology was set once.
    EXPECT_EQ(count("IASetPrimitiveTopology"), 1u);

    void* p = ctx::begin_rect_up(&ctx_, kStride);
    ASSERT_NE(p, nullptr);
    ctx::end_rect_up(&ctx_);
    EXPECT_EQ(draws().back().count, 4u);
    EXPECT_EQ(ctx_.stats.draws, 3u);
}

TEST_F(GsUpDraw, IndexedAndInstancedFormsBindThePoolBuffers)
{
    const uint16_t indices[6] = {0, 1, 2, 2, 1, 3};
    // The primitive count comes from this field: as a triangle list, six indices are two
    // triangles.
    ctx_.topology = 4;
    ctx::draw_indexed_up(&ctx_, vertices_.data(), 4, indices, 6, kStride);
    auto d = draws();
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0].count, 6u);
    EXPECT_EQ(d[0].index_buffer, ctx_.up_pool->ib->record.buffer);
    EXPECT_EQ(d[0].index_format, DXGI_FORMAT_R16_UINT);
    EXPECT_EQ(ctx_.stats.primitive_count, 2u);

    // The uploaded data are ten instances of 48 bytes, bound to slot 1. 36 vertices are 12
    // triangles, times ten instances makes the 120 added below.
    ctx::draw_instanced_up(&ctx_, vertices_.data(), 36, 10, 48, 2);
    d = draws();
    EXPECT_EQ(d.back().kind, 3u);
    EXPECT_EQ(d.back().instances, 10u);
    EXPECT_EQ(d.back().start, 2u);
    EXPECT_EQ(d.back().vertex_buffers[1], pool_vb());
    EXPECT_EQ(d.back().strides[1], 48u);
    EXPECT_EQ(ctx_.stats.primitive_count, 2u + 120u);

    ctx::draw_indexed_instanced_up(&ctx_, vertices_.data(), 6, 3, 32, 1, 5);
    EXPECT_EQ(draws().back().kind, 4u);
    EXPECT_EQ(draws().back().base_vertex, 5);

    // A vertex buffer of the caller after a pool draw reaches Direct3D: the cache holds the
    // pool's key.
    qel::cgs_vb* vb = qel::gs::vb_create(0xE00003, 4, 0x101, 0, vertices_.data(), "quad");
    ASSERT_NE(vb, nullptr);
    // The binds are counted from here, so those of the earlier draws do not matter.
    const uint64_t binds = count("IASetVertexBuffers");
    ctx::draw_indexed_up_indices(&ctx_, vb, indices, 6, 0);
    EXPECT_EQ(count("IASetVertexBuffers"), binds + 1);
    EXPECT_EQ(draws().back().vertex_buffers[0], vb->record.buffer);
    ctx::draw_indexed_up_indices(&ctx_, vb, indices, 6, 0);
    EXPECT_EQ(count("IASetVertexBuffers"), binds + 1);  // now the cache holds it
    log_.clear();
    ctx::draw_indexed_up_indices(&ctx_, nullptr, indices, 6, 0);
    EXPECT_NE(log_.text().find("sdk/qel_lib4/include/gs/implement/qel_cgs_device_context_implement"), std::string::npos);
    // The last draw bound this buffer, so the bindings are reset before it is released.
    ctx::reset_bindings(&ctx_);
    qel::cgs_vb::release(vb);
}

TEST_F(GsUpDraw, EndDrawsTheLastReservationByTheCurrentTopology)
{
    // The topology is set in the context's own field and on Direct3D directly, so both agree
    // without a draw form. Value 2 is a line list: six vertices make three lines.
    ctx_.topology = 2;
    context_->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY(2));
    ASSERT_NE(qel::cgs_up_pool::alloc_vertices(ctx_.up_pool, &ctx_, 6, kStride), nullptr);
    ctx::end_up(&ctx_);
    auto d = draws();
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0].kind, 1u);
    EXPECT_EQ(d[0].count, 6u);
    EXPECT_EQ(ctx_.stats.primitive_count, 3u);
    // The reservation holds the buffer's lock until the end call, which must give it back.
    EXPECT_EQ(ctx_.up_pool->vb->lock.word, 0u);
}

using GsUpDrawDeathTest = GsUpDraw;

// In a child each: a byte written past a slice of the upload pool while it is mapped, and an
// earlier slice read while the buffer is mapped for the next one. Unmapped, the bytes are the
// device's again.
TEST_F(GsUpDrawDeathTest, PastASliceAndInAnEarlierSliceTheSanitizerReports)
{
    if (!region_probe::present()) GTEST_SKIP() << "not the sanitizer build";
    // In this style the child runs the test again from its start, so it makes its own reservation
    // before reaching the checked statement.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Stands in for the end call: it undoes the mapping and the lock a reservation leaves, without
    // drawing.
    auto unmap = [this] {
        context_->Unmap(pool_vb(), 0);
        ctx_.up_pool->vb->lock.unlock();
    };
    // Three vertices of 20 bytes make 60, so offset 59 is the last one that may be written and 60
    // the first past the slice.
    auto* first = static_cast<uint8_t*>(qel::cgs_up_pool::alloc_vertices(ctx_.up_pool, &ctx_, 3, 20));
    ASSERT_NE(first, nullptr);
    checked_write_byte(first + 59);
    EXPECT_DEATH(checked_write_byte(first + 60), kPoisonedWrite);
    unmap();
    EXPECT_EQ(checked_read_byte(first + 59), 0x5A);
    ASSERT_NE(qel::cgs_up_pool::alloc_vertices(ctx_.up_pool, &ctx_, 1, kStride), nullptr);
    EXPECT_DEATH(checked_read_byte(first), kPoisonedRead);
    unmap();
}

TEST_F(GsUpDraw, ADrawThePoolCannotTakeDrawsNothing)
{
    std::vector<float> big(5000 * kStride / 4, 1.0f);  // 80000 bytes, the pool holds 65536
    ctx::draw_up(&ctx_, big.data(), 5000, kStride);
    // 258 * 512 = 132096 bytes, and the quads below need 768 * 128 = 98304. Both exceed the pool
    // and also the source array, so the refusal must come before any copy.
    ctx::draw_fan_up(&ctx_, big.data(), 258, 512);
    ctx::draw_quads_up(&ctx_, big.data(), 768, 128);
    EXPECT_EQ(draws().size(), 0u);
    const std::string text = log_.text();
    EXPECT_NE(text.find("sdk/qel_lib4/source/gs/qel_gs_up_pool(95): (NRETAIL_BREAK)"), std::string::npos);
    EXPECT_NE(text.find("sdk/qel_lib4/source/gs/qel_gs_up_draw(15): (ASSERT)"), std::string::npos);
    // A refused reservation must not leave the lock held, or the next draw could not take it.
    EXPECT_EQ(ctx_.up_pool->vb->lock.word, 0u);
    // The pool keeps working.
    ctx::draw_up(&ctx_, vertices_.data(), 3, kStride);
    EXPECT_EQ(draws().size(), 1u);
}

}  // namespace
