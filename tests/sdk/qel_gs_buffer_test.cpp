// Buffers, the upload pool, the constant-buffer pool and uniform writes on the stand-in.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "gs/qel_gs.h"
#include "tests/sdk/gs_context_fixture.h"

namespace {

using gs_test::ContextFixture;
using ctx = qel::cgs_device_context;

class GsBuffer : public ContextFixture {
protected:
    qel::gs::stats_bucket_t bucket(uint32_t kind, uint32_t category = 0)
    {
        return qel::gs::current_debug()->statistics[kind][category];
    }
    // Bytes of a pooled buffer, read back through a staging copy.
    std::vector<uint8_t> contents(ID3D11Buffer* b, uint32_t size)
    {
        D3D11_BUFFER_DESC d{size, D3D11_USAGE_STAGING, 0, D3D11_CPU_ACCESS_READ, 0, 0};
        ID3D11Buffer* staging = nullptr;
        EXPECT_EQ(device_->CreateBuffer(&d, nullptr, &staging), S_OK);
        context_->CopyResource(staging, b);
        D3D11_MAPPED_SUBRESOURCE m{};
        EXPECT_EQ(context_->Map(staging, 0, D3D11_MAP_READ, 0, &m), S_OK);
        std::vector<uint8_t> out(static_cast<uint8_t*>(m.pData), static_cast<uint8_t*>(m.pData) + size);
        context_->Unmap(staging, 0);
        staging->Release();
        return out;
    }
};

TEST_F(GsBuffer, CreationCountsSizesAndRefusals)
{
    const float data[12] = {};
    const auto before = bucket(4);
    qel::cgs_cb* counted = qel::gs::cb_create(48, 0x401, 0, data, "consts");
    ASSERT_NE(counted, nullptr);
    EXPECT_EQ(bucket(4).objects, before.objects + 1);
    EXPECT_EQ(bucket(4).record_bytes, before.record_bytes + 32);
    EXPECT_EQ(bucket(4).device_bytes, before.device_bytes + 48);
    qel::cgs_cb* quiet = qel::gs::cb_create(48, 0x401, 0x20000, data, nullptr);
    EXPECT_EQ(bucket(4).objects, before.objects + 1);
    EXPECT_EQ(qel::gs::cb_create(40, 0x401, 0, data, nullptr), nullptr);  // not a multiple of 16
    qel::cgs_cb::release(counted);
    qel::cgs_cb::release(quiet);
    EXPECT_EQ(bucket(4).objects, before.objects);

    // A staging constant buffer is not bindable.
    qel::cgs_cb* staging = qel::gs::cb_create(64, 59, 0, nullptr, nullptr);
    ASSERT_NE(staging, nullptr);
    log_.clear();
    qel::cgs_cb::get_buffer(staging);
    EXPECT_NE(log_.text().find("qel_cgs_cb_implement(41): (ASSERT)"), std::string::npos);
    qel::cgs_cb::release(staging);

    // Vertex buffers: stride from the format; sizes past 32 bits are refused.
    const auto vb_before = bucket(2);
    qel::cgs_vb* vb = qel::gs::vb_create(0xE00003, 8, 0x10A, 0, nullptr, nullptr);
    ASSERT_NE(vb, nullptr);
    EXPECT_EQ(vb->stride, 16u);
    EXPECT_EQ(vb->byte_size, 128u);
    EXPECT_EQ(bucket(2).device_bytes, vb_before.device_bytes + 128);
    EXPECT_EQ(qel::gs::vb_create(0, uint64_t(1) << 32, 0x10A, 0, nullptr, nullptr), nullptr);
    EXPECT_EQ(qel::gs::ib_create(uint64_t(1) << 31, 0x20A, 0, nullptr, nullptr), nullptr);
    // A count below 1 on a live buffer is reported and still dropped.
    vb->ref_count = 0;
    log_.clear();
    EXPECT_EQ(qel::cgs_vb::release(vb), -1);
    EXPECT_NE(log_.text().find("qel_sl_implement(315): (NRETAIL_ASSERT)"), std::string::npos);
    vb->ref_count = 1;
    EXPECT_EQ(qel::cgs_vb::release(vb), 0);
    EXPECT_EQ(bucket(2).objects, vb_before.objects);
}

// The device width is rounded up to 4 bytes: the initial data is read only as far as the caller
// gave it and the rest is zero (three 16-bit indices in a block of exactly six bytes).
TEST_F(GsBuffer, RoundedWidthReadsOnlyTheCallersBytes)
{
    const std::unique_ptr<uint16_t[]> indices(new uint16_t[3]{0x1111, 0x2222, 0x3333});
    qel::cgs_ib* ib = qel::gs::ib_create(3, 0x201, 0, indices.get(), nullptr);
    ASSERT_NE(ib, nullptr);
    EXPECT_EQ(ib->record.byte_width, 8u);
    const std::vector<uint8_t> bytes = contents(ib->record.buffer, 8);
    EXPECT_EQ(std::memcmp(bytes.data(), indices.get(), 6), 0);
    EXPECT_EQ(bytes[6], 0);
    EXPECT_EQ(bytes[7], 0);
    qel::cgs_ib::release(ib);
}

TEST_F(GsBuffer, PoolBucketsShareBuffers)
{
    qel::cgs_cb_pool* pool = ctx_.cb_pool;
    const struct {
        uint32_t a, b, rows;
    } pairs[] = {{33, 40, 40}, {289, 300, 304}, {1, 1, 1}, {800, 800, 800}};
    for (const auto& p : pairs) {
        qel::cgs_cb* x = qel::cgs_cb_pool::get(pool, 7, p.a);
        ASSERT_NE(x, nullptr);
        EXPECT_EQ(x, qel::cgs_cb_pool::get(pool, 7, p.b));
        EXPECT_EQ(x->byte_size, p.rows * 16) << p.a;
    }
    log_.clear();
    EXPECT_EQ(qel::cgs_cb_pool::get(pool, 7, 801), nullptr);
    EXPECT_EQ(qel::cgs_cb_pool::get(pool, 7, 0), nullptr);
    EXPECT_EQ(qel::cgs_cb_pool::get(pool, 96, 1), nullptr);  // past the table's lanes
    EXPECT_NE(log_.text().find("qel_gs_cb_pool(33): (ASSERT)"), std::string::npos);
    EXPECT_NE(log_.text().find("qel_gs_cb_pool(34): (ASSERT)"), std::string::npos);
}

TEST_F(GsBuffer, RowsRewriteAPooledBufferUnlessTheMapFails)
{
    const float rows[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    qel::cgs_cb* cb = ctx::cb_create_from_rows(&ctx_, 3, 3, rows);
    ASSERT_NE(cb, nullptr);
    EXPECT_EQ(cb->self >> 48, 1u);
    EXPECT_EQ(ctx::cb_create_from_rows(&ctx_, 3, 3, rows), cb);
    EXPECT_EQ(cb->self >> 48, 2u);
    EXPECT_EQ(std::memcmp(contents(cb->record.buffer, 48).data(), rows, 48), 0);

    const float other[12] = {};
    kp_d3d11_fail_maps(1);
    EXPECT_EQ(ctx::cb_create_from_rows(&ctx_, 3, 3, other), cb);
    EXPECT_EQ(std::memcmp(contents(cb->record.buffer, 48).data(), rows, 48), 0);
    EXPECT_EQ(cb->lock.word, 0u);

    log_.clear();
    EXPECT_EQ(ctx::cb_create_from_rows(&ctx_, 3, 3, nullptr), nullptr);
    EXPECT_EQ(ctx::cb_create_from_rows(&ctx_, 3, 900, rows), nullptr);
    EXPECT_NE(log_.text().find("qel_gs_cb(29): (ASSERT)"), std::string::npos);
    EXPECT_NE(log_.text().find("qel_gs_cb(36): (ASSERT)"), std::string::npos);
}

TEST_F(GsBuffer, UploadPoolSlicesDiscardsAndLimits)
{
    qel::cgs_up_pool* pool = qel::cgs_up_pool::create(200, 100);
    ASSERT_NE(pool, nullptr);
    EXPECT_EQ(pool->vertex_size, 256u);
    EXPECT_EQ(pool->index_size, 128u);
    EXPECT_EQ(pool->vb->count, 16u);
    EXPECT_EQ(pool->ib->count, 64u);
    qel::gs::shared_state* s = qel::gs::current_state();
    const auto take = [&](uint64_t count, uint64_t stride) -> int64_t {
        void* p = qel::cgs_up_pool::alloc_vertices(pool, &ctx_, count, stride);
        if (!p) return -1;
        context_->Unmap(pool->vb->record.buffer, 0);
        pool->vb->lock.unlock();
        return pool->last_vertex_offset;
    };
    EXPECT_EQ(take(1, 24), 0);
    EXPECT_EQ(take(1, 24), 64);
    EXPECT_EQ(take(1, 24), 128);
    EXPECT_EQ(take(2, 64), 0);  // past the end: discarded within the frame
    s->frame_counter++;
    EXPECT_EQ(take(1, 24), 0);  // a new frame starts over
    EXPECT_EQ(take(1, 256), 0);  // an exact fit
    log_.clear();
    EXPECT_EQ(take(1, 257), -1);  // one byte more
    EXPECT_EQ(take(uint64_t(1) << 32, uint64_t(1) << 32), -1);
    EXPECT_NE(log_.text().find("qel_gs_up_pool(95): (NRETAIL_BREAK)"), std::string::npos);
    kp_d3d11_fail_maps(1);
    EXPECT_EQ(take(1, 16), -1);
    EXPECT_EQ(pool->vb->lock.word, 0u);
    EXPECT_NE(log_.text().find("qel_gs_up_pool(120): (NRETAIL_ASSERT)"), std::string::npos);

    ASSERT_NE(qel::cgs_up_pool::alloc_indices(pool, &ctx_, 3), nullptr);
    context_->Unmap(pool->ib->record.buffer, 0);
    pool->ib->lock.unlock();
    EXPECT_EQ(pool->index_used, 64u);
    qel::cgs_up_pool::destroy(pool);
    qel::gs::free(pool);
}

TEST_F(GsBuffer, UniformWritesMarkOnceAndUploadInBlockOrder)
{
    flush();
    kp_d3d11_clear_record(context_);
    qel::gs::uniform_record_t* u = ctx_.uniforms;
    const float row[4] = {1, 0, 0, 1};
    qel::gs::uniform_write_row(u, qel::gs::kBlockPerScene, row);
    qel::gs::uniform_write_row(u, qel::gs::kBlockMaterial, row);
    EXPECT_TRUE(qel::gs::uniform_pending(u, 12));
    flush();
    qel::gs::uniform_write_row(u, qel::gs::kBlockMaterial, row);  // same value: nothing
    EXPECT_FALSE(qel::gs::uniform_pending(u, 8));
    // Block 8 (VS, PS, GS) then block 12; each uploaded once.
    const auto vs = calls("VSSetConstantBuffers");
    ASSERT_EQ(vs.size(), 2u);
    EXPECT_EQ(vs[0].start, 8u);
    EXPECT_EQ(vs[1].start, 12u);
    EXPECT_EQ(count("Map"), 2u);
    EXPECT_EQ(calls("PSSetConstantBuffers").size(), 2u);

    // A 16-byte user write then a 64-byte one upload 4 rows into the 4-row buffer; a later
    // 16-byte write uses the lane's 1-row buffer.
    float user[16] = {};
    ctx::set_vs_user(&ctx_, user, 16);
    ctx::set_vs_user(&ctx_, user, 64);
    flush();
    qel::cgs_cb* four = qel::cgs_cb_pool::get(ctx_.cb_pool, 9, 4);
    EXPECT_EQ(ctx_.applied_cb_record[0][9], four);
    ctx::set_vs_user(&ctx_, user, 16);
    flush();
    EXPECT_EQ(ctx_.applied_cb_record[0][9], qel::cgs_cb_pool::get(ctx_.cb_pool, 9, 1));

    // Each stage's user block reaches its own stage only (CS block 57, HS block 73).
    kp_d3d11_clear_record(context_);
    ctx::set_cs_user(&ctx_, user, 16);
    ctx::set_hs_user(&ctx_, user, 32);
    flush();
    ASSERT_EQ(calls("CSSetConstantBuffers").size(), 1u);
    EXPECT_EQ(calls("CSSetConstantBuffers")[0].start, 9u);
    EXPECT_EQ(calls("HSSetConstantBuffers").size(), 1u);
    EXPECT_EQ(calls("VSSetConstantBuffers").size(), 0u);

    // A block on every stage is bound stage by stage in the table order, compute last (its
    // mask bit, 8, lies between the geometry and hull bits); the mask's bits 6 and 7 name none.
    ctx::reset_bindings(&ctx_, false);
    kp_d3d11_clear_record(context_);
    const uint64_t everywhere = (qel::gs::kBlockPerScene & ~(uint64_t(0xFF) << 24)) | uint64_t(0xFF) << 24;
    const float other[4] = {2, 0, 0, 1};
    qel::gs::uniform_write_row(u, everywhere, other);
    flush();
    std::vector<std::string> order;
    for (const auto& c : calls())
        if (std::strstr(c.method, "SetConstantBuffers") && c.start == 12) order.push_back(std::string(c.method, 2) + std::to_string(c.start));
    EXPECT_EQ(order, (std::vector<std::string>{"VS12", "PS12", "GS12", "HS12", "DS12", "CS12"}));

    // Writes past their block or the table's size are refused.
    log_.clear();
    float big[200] = {};
    ctx::set_vs_user(&ctx_, big, 528);
    qel::gs::uniform_write_block(u, qel::gs::kBlockCustomMaterial1, big, 48);
    std::vector<float> table(257 * 12);
    ctx::set_matrix_table(&ctx_, table.data(), 257);
    EXPECT_FALSE(qel::gs::uniform_pending(u, 5));
    EXPECT_FALSE(qel::gs::uniform_pending(u, 10));
    EXPECT_NE(log_.text().find("(ASSERT)"), std::string::npos);
    ctx::set_matrix_table(&ctx_, table.data(), 256);
    EXPECT_EQ((u->entries[10] >> 16) & 0xFFF, 768u);
    flush();
    EXPECT_EQ(qel::cgs_cb_pool::get(ctx_.cb_pool, 10, 768)->byte_size, 768u * 16);
}

}  // namespace

namespace {

// Contexts of several threads take and give back pools at once: every element stays on the
// list exactly once.
TEST(GsFreeList, ThreadsPopAndPushWithoutLosingElements)
{
    struct alignas(16) element {
        uint64_t link;
        uint32_t taken;
    };
    constexpr int kElements = 8, kThreads = 4, kRounds = 2000;
    std::vector<element> pool(kElements);
    uint64_t list = 0;
    for (element& e : pool) qel::gs::free_list_push(&list, &e, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&list] {
            for (int i = 0; i < kRounds; ++i) {
                auto* e = static_cast<element*>(qel::gs::free_list_pop(&list, 0));
                if (!e) continue;
                EXPECT_EQ(__atomic_fetch_add(&e->taken, 1, __ATOMIC_ACQ_REL), 0u);
                __atomic_fetch_sub(&e->taken, 1, __ATOMIC_ACQ_REL);
                qel::gs::free_list_push(&list, e, 0);
            }
        });
    for (auto& t : threads) t.join();
    int count = 0;
    while (qel::gs::free_list_pop(&list, 0)) ++count;
    EXPECT_EQ(count, kElements);
    EXPECT_EQ(list & 0xFFFFFFFFFFFFull, 0u);
}

}  // namespace
