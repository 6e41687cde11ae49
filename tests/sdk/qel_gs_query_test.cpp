// Query pools of the device layer and the occlusion query objects over them.
#include <gtest/gtest.h>

#include <vector>

#include "gs/qel_gs.h"
#include "gs/vemo_query.h"
#include "tests/sdk/gs_context_fixture.h"

namespace {

using gs_test::ContextFixture;
using pool_t = vemo::cquery_pool;

class GsQueryPool : public ContextFixture {
protected:
    void TearDown() override
    {
        pool_.release();
        ContextFixture::TearDown();
    }
    // count triangles drawn on the immediate context.
    void draw(UINT triangles)
    {
        context_->IASetPrimitiveTopology(4);  // triangle list
        context_->Draw(triangles * 3, 0);
    }
    pool_t pool_;
};

TEST_F(GsQueryPool, CreationRefusals)
{
    EXPECT_EQ(pool_.create_occlusion(0), E_INVALIDARG);
    EXPECT_EQ(pool_.entries, nullptr);
    ASSERT_EQ(pool_.create_occlusion(3), S_OK);
    EXPECT_EQ(pool_.count, 3u);
    EXPECT_EQ(pool_.type, D3D11_QUERY_OCCLUSION);
    EXPECT_EQ(pool_.create_occlusion(3), CO_E_ALREADYINITIALIZED);
    pool_.release();
    EXPECT_EQ(pool_.count, 0u);
    EXPECT_EQ(pool_.entries, nullptr);
    // Without a device no query can be made: nothing is left behind.
    vemo::device_binding_t b{};
    vemo::get_globals(&b);
    vemo::device_binding_t none = b;
    none.device = nullptr;
    vemo::set_globals(&none);
    EXPECT_LT(pool_.create_event(2), 0);
    vemo::set_globals(&b);
    EXPECT_EQ(pool_.entries, nullptr);
}

TEST_F(GsQueryPool, OcclusionCountIsPendingThenTaken)
{
    ASSERT_EQ(pool_.create_occlusion(2), S_OK);
    EXPECT_EQ(pool_.status(0), S_OK);
    EXPECT_EQ(pool_.result32(0), 0u);          // never ended
    EXPECT_EQ(pool_.result64(0), ~uint64_t(0));
    EXPECT_EQ(pool_.begin(context_, 0, 0), S_OK);
    EXPECT_EQ(pool_.entries[0].state, pool_t::kBegun);
    EXPECT_EQ(pool_.status(0), E_FAIL);
    draw(5);
    pool_.end(context_, 0);
    EXPECT_EQ(pool_.status(0), E_PENDING);
    EXPECT_EQ(pool_.result32(0), 0u);  // the GPU has not reached it
    EXPECT_EQ(pool_.entries[0].state, pool_t::kPending);
    EXPECT_EQ(pool_.status(0), E_PENDING);
    EXPECT_EQ(pool_.result32(0), 5u);
    EXPECT_EQ(pool_.entries[0].state, pool_t::kTaken);
    EXPECT_EQ(pool_.status(0), S_OK);

    // Mode 0 refuses an entry whose result was not taken; mode 2 reports it missing and
    // begins anyway; an end needs a begun entry.
    pool_.end(context_, 1);
    EXPECT_EQ(pool_.entries[1].state, pool_t::kIdle);
    ASSERT_EQ(pool_.begin(context_, 1, 0), S_OK);
    pool_.end(context_, 1);
    EXPECT_LT(pool_.begin(context_, 1, 0), 0);
    EXPECT_EQ(pool_.begin(context_, 1, 2), 1);
    EXPECT_EQ(pool_.entries[1].state, pool_t::kBegun);
    EXPECT_LT(pool_.begin(context_, 1, 2), 0);  // already begun
    pool_.end(context_, 1);

    // An index past the count is refused, not used.
    EXPECT_EQ(pool_.begin(context_, 2, 0), E_INVALIDARG);
    EXPECT_EQ(pool_.status(2), E_INVALIDARG);
    EXPECT_EQ(pool_.result64(2), ~uint64_t(0));
}

TEST_F(GsQueryPool, ModeOneReplacesTheQueryAndWaitEndsOnZero)
{
    ASSERT_EQ(pool_.create_occlusion(1), S_OK);
    const uint64_t live = kp_d3d11_live_objects();
    ID3D11Query* old = pool_.entries[0].query;
    old->AddRef();
    ASSERT_EQ(pool_.begin(context_, 0, 1), S_OK);
    EXPECT_NE(pool_.entries[0].query, old);
    EXPECT_EQ(old->Release(), 0u);  // the pool gave its reference back
    EXPECT_EQ(kp_d3d11_live_objects(), live);
    pool_.end(context_, 0);
    // Nothing drawn: the count is 0 and the wait still ends.
    EXPECT_EQ(pool_.wait(0), 0u);
    EXPECT_EQ(pool_.entries[0].state, pool_t::kTaken);
}

TEST_F(GsQueryPool, CurrentFramePredicationTakesTheSlotsPredicate)
{
    // Only a predicate pool predicates: an occlusion pool is refused and nothing is set.
    ASSERT_EQ(pool_.create_occlusion(1), S_OK);
    pool_.set_predication_current(context_, 1);
    EXPECT_EQ(kp_d3d11_call_count(context_, "SetPredication"), 0u);
    pool_.release();

    ASSERT_EQ(pool_.create(2, D3D11_QUERY_OCCLUSION_PREDICATE, 0), S_OK);
    ASSERT_GE(pool_.begin_current(context_), 0);  // slot 0 without a device object
    draw(2);
    pool_.end_current(context_);
    pool_.set_predication_current(context_, 1);
    BOOL value = 0;
    EXPECT_EQ(kp_d3d11_predication(context_, &value), static_cast<ID3D11Predicate*>(pool_.entries[0].query));
    EXPECT_EQ(value, 1);
    EXPECT_EQ(pool_.entries[0].state, pool_t::kTaken);
    context_->ClearState();
    EXPECT_EQ(kp_d3d11_predication(context_, nullptr), nullptr);
}

TEST_F(GsQueryPool, TimestampsFollowThePerformanceCounter)
{
    ASSERT_EQ(pool_.create_timestamp(2), S_OK);
    LARGE_INTEGER before{};
    QueryPerformanceCounter(&before);
    ASSERT_EQ(pool_.end_fresh(context_, 0, 0), S_OK);
    ASSERT_EQ(pool_.end_fresh(context_, 1, 0), S_OK);
    context_->Flush();
    const uint64_t t0 = pool_.result64(0), t1 = pool_.result64(1);
    EXPECT_GE(t0, uint64_t(before.QuadPart));
    EXPECT_GE(t1, t0);
    EXPECT_NE(t1, ~uint64_t(0));
}

// ---- occlusion query objects ----

class GsOcclusionQuery : public ContextFixture {
protected:
    void SetUp() override
    {
        ContextFixture::SetUp();
        // Start from an empty list without storage.
        qel::gs::shared_state* s = qel::gs::current_state();
        ASSERT_EQ(s->occlusion_query_list.count, 0u);
        if (s->occlusion_query_list.entries) s->active_allocator->free(s->occlusion_query_list.entries);
        s->occlusion_query_list = qel::gs::array_t{};
    }
    qel::gs::array_t& list() { return qel::gs::current_state()->occlusion_query_list; }
    qel::cgs_occlusion_query* listed(uint32_t i) { return static_cast<qel::cgs_occlusion_query**>(list().entries)[i]; }
    // A begin and an end on the next slot with a count the device will report.
    void run(qel::cgs_occlusion_query* q, uint64_t count)
    {
        q->begin(&ctx_);
        q->end(&ctx_);
        kp_d3d11_set_occlusion_count(q->ring.entries[q->current_slot].query, count);
    }
};

TEST_F(GsOcclusionQuery, SlotsAdvanceAndPollReadsOnlyOldEnoughSlots)
{
    qel::cgs_occlusion_query* q = qel::gs::occlusion_query_create();
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(list().count, 1u);
    EXPECT_EQ(listed(0), q);
    EXPECT_GE(q->latency, 2);
    q->latency = 2;  // the usual latency, whatever device record earlier tests left behind
    EXPECT_EQ(q->ring.count, 8u);
    EXPECT_EQ(q->current_slot, 0u);
    run(q, 100);
    EXPECT_EQ(q->current_slot, 1u);
    for (uint32_t i = 0; i < 7; ++i) run(q, 100 + (q->current_slot + 1) % 8);
    EXPECT_EQ(q->current_slot, 0u);
    // Five more: slot 5 is the current one, every slot holds an unread count 100 + slot.
    for (uint32_t i = 0; i < 5; ++i) run(q, 100 + (q->current_slot + 1) % 8);
    ASSERT_EQ(q->current_slot, 5u);

    // The first poll meets counts the device has not delivered yet (pending, result kept).
    q->poll();
    EXPECT_EQ(q->result, 0);
    for (uint32_t slot : {6u, 7u, 0u, 1u, 2u}) EXPECT_EQ(q->ring.entries[slot].state, pool_t::kPending) << slot;
    for (uint32_t slot : {3u, 4u, 5u}) EXPECT_EQ(q->ring.entries[slot].state, pool_t::kEnded) << slot;
    // The second takes them in the order 6, 7, 0, 1, 2: the last one read is the result.
    q->poll();
    EXPECT_EQ(q->result, 102);
    for (uint32_t slot : {6u, 7u, 0u, 1u, 2u}) EXPECT_EQ(q->ring.entries[slot].state, pool_t::kTaken) << slot;
    for (uint32_t slot : {3u, 4u, 5u}) EXPECT_EQ(q->ring.entries[slot].state, pool_t::kEnded) << slot;
    // Nothing new: the result stays.
    q->poll();
    EXPECT_EQ(q->result, 102);

    // A latency of 7 (mod 8) polls nothing.
    q->latency = 7;
    run(q, 555);
    q->poll();
    q->poll();
    EXPECT_EQ(q->result, 102);
    q->latency = 2;
    qel::gs::occlusion_query_release(q);
    EXPECT_EQ(list().count, 0u);
}

TEST_F(GsOcclusionQuery, ListGrowsAndDestructionUnlistsEveryCopy)
{
    std::vector<qel::cgs_occlusion_query*> made;
    made.push_back(qel::gs::occlusion_query_create());
    EXPECT_EQ(list().capacity, 8u);
    for (int i = 1; i < 8; ++i) made.push_back(qel::gs::occlusion_query_create());
    EXPECT_EQ(list().capacity, 8u);
    made.push_back(qel::gs::occlusion_query_create());
    EXPECT_EQ(list().capacity, 16u);
    EXPECT_EQ(list().count, 9u);
    for (uint32_t i = 0; i < 9; ++i) EXPECT_EQ(listed(i), made[i]);

    // Listed twice: both entries go, the others keep their order.
    static_cast<qel::cgs_occlusion_query**>(list().entries)[list().count++] = made[3];
    qel::gs::occlusion_query_release(made[3]);
    EXPECT_EQ(list().count, 8u);
    EXPECT_EQ(listed(3), made[4]);
    EXPECT_EQ(listed(7), made[8]);
    for (auto* q : made)
        if (q != made[3]) qel::gs::occlusion_query_release(q);
    EXPECT_EQ(list().count, 0u);

    // The ring cannot be made: no object, nothing listed.
    vemo::device_binding_t b{};
    vemo::get_globals(&b);
    vemo::device_binding_t none = b;
    none.device = nullptr;
    vemo::set_globals(&none);
    EXPECT_EQ(qel::gs::occlusion_query_create(), nullptr);
    vemo::set_globals(&b);
    EXPECT_EQ(list().count, 0u);
}

TEST_F(GsOcclusionQuery, LatencyFollowsTheDeviceRecord)
{
    WNDCLASSW c{};
    c.lpfnWndProc = DefWindowProcW;
    c.hInstance = GetModuleHandleW(nullptr);
    c.lpszClassName = u"occlusion-test";
    RegisterClassW(&c);
    HWND window = CreateWindowExW(0, u"occlusion-test", u"q", WS_OVERLAPPEDWINDOW, 0, 0, 64, 64, nullptr, nullptr,
                                  GetModuleHandleW(nullptr), nullptr);
    vemo::device_binding_t saved{};
    vemo::get_globals(&saved);
    qel::gs::shared_state* s = qel::gs::current_state();
    for (uint32_t latency : {1u, 2u, 4u}) {
        kp_dxgi_set_frame_latency(latency);
        const vemo::create_params_t p{0x0021B3BF, 0x100, window, 0, 60, 1, 0};
        ASSERT_EQ(s->device.create(&p, qel::cqel_vemo_allocator::instance()), S_OK);
        ASSERT_EQ(s->device.max_frame_latency(), latency);
        qel::cgs_occlusion_query* q = qel::gs::occlusion_query_create();
        ASSERT_NE(q, nullptr);
        EXPECT_EQ(q->latency, latency == 4 ? 4 : 2);
        qel::gs::occlusion_query_release(q);
        s->device.destroy();
        vemo::set_globals(&saved);
    }
    kp_dxgi_set_frame_latency(0);
    DestroyWindow(window);
}

}  // namespace
