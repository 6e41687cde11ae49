// Deferred release with a running release thread, and read-write buffers.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "gs/qel_gs.h"
#include "gs/qel_gs_buffer.h"
#include "gs/qel_gs_rwb.h"
#include "tests/sdk/gs_shader_fixture.h"
#include "tests/support/default_library.h"

namespace {

using gs_test::ShaderFixture;

// The release thread and its semaphore are SDK handles: the library is up around each test.
class ReleaseFixture : public ShaderFixture {
protected:
    void SetUp() override
    {
        library_ = std::make_unique<DefaultLibraryUp>();
        ASSERT_TRUE(library_->ok);
        ShaderFixture::SetUp();
        // The built-in graphics record outlives the tests: its ring starts empty, as the
        // library's start leaves it, whatever an earlier test pushed.
        qel::gs::deferred_release_start(false);
    }
    void TearDown() override
    {
        qel::gs::deferred_release_stop();
        ShaderFixture::TearDown();
        library_.reset();
    }
    std::unique_ptr<DefaultLibraryUp> library_;
};

class GsDeferredRelease : public ReleaseFixture {
protected:
    qel::gs::deferred_release_state_t& r() { return qel::gs::current_state()->release; }
    uint32_t in_work()
    {
        r().release_lock.lock();
        const uint32_t n = r().release_in_work;
        r().release_lock.unlock();
        return n;
    }
    int32_t live(uint32_t kind) { return qel::gs::current_debug()->statistics[kind][0].objects; }
    qel::cgs_vb* vb() { return qel::gs::vb_create(0, 64, 0x10A, 0, nullptr, nullptr); }
    qel::cgs_cb* cb() { return qel::gs::cb_create(64, 0x40A, 0, nullptr, nullptr); }
    // Waits (at most two seconds) until the thread has worked off everything handed to it.
    void settle()
    {
        for (int i = 0; i < 2000; ++i) {
            r().release_lock.lock();
            const bool idle = r().batch_count == 0 && r().release_in_work == 0;
            r().release_lock.unlock();
            if (idle) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ADD_FAILURE() << "the release thread did not finish";
    }
};

TEST_F(GsDeferredRelease, OffReleasesAtOnceAndOnQueuesUntilTheFlush)
{
    // Off: nothing is stored, the caller releases.
    int dummy = 0;
    EXPECT_FALSE(qel::gs::deferred_release_push(&dummy, 2));
    EXPECT_EQ(r().release_written, 0u);

    qel::gs::deferred_release_start(true);
    ASSERT_NE(r().release_thread_handle, 0u);
    EXPECT_NE(r().release_thread, 0u);
    EXPECT_EQ(r().release_thread_saved, r().release_thread);

    const int32_t before = live(2);
    qel::cgs_vb* a = vb();
    qel::cgs_vb* shared = vb();
    qel::cgs_vb::add_ref(shared);
    EXPECT_EQ(qel::cgs_vb::release(a), 1);  // queued
    EXPECT_EQ(qel::cgs_vb::release(shared), 1);
    EXPECT_EQ(r().release_written, 2u);
    EXPECT_EQ(qel::gs::current_state()->release_ring[0] >> 48, 2u);
    EXPECT_EQ(live(2), before + 2);  // nothing happens before the flush

    // A flush without pushes appends no batch.
    qel::gs::deferred_release_flush();
    const uint32_t tail = r().batch_tail;
    settle();
    qel::gs::deferred_release_flush();
    EXPECT_EQ(r().batch_tail, tail);

    // On the thread the release functions' own pushes answer false: both releases happened.
    EXPECT_EQ(live(2), before + 1);
    EXPECT_EQ(shared->ref_count, 1);

    // Switched off, the caller releases again; switched on, queued again.
    qel::gs::deferred_release_enable(false);
    EXPECT_EQ(r().release_thread, 0u);
    qel::cgs_vb::add_ref(shared);
    EXPECT_EQ(qel::cgs_vb::release(shared), 1);
    EXPECT_EQ(shared->ref_count, 1);
    qel::gs::deferred_release_enable(true);
    EXPECT_EQ(qel::cgs_vb::release(shared), 1);
    EXPECT_EQ(live(2), before + 1);
    qel::gs::deferred_release_stop();
    EXPECT_EQ(live(2), before);
    EXPECT_EQ(r().release_thread_handle, 0u);
    EXPECT_EQ(r().release_semaphore, 0u);
    EXPECT_EQ(r().release_thread_saved, 0u);
}

TEST_F(GsDeferredRelease, SeventeenthFlushWaitsForTheBlockedThread)
{
    qel::gs::deferred_release_start(true);
    const int32_t vbs = live(2), cbs = live(4);
    // The thread blocks on the vertex-buffer lock inside its first release.
    auto& vb_lock = qel::gs::current_state()->vb_ref_lock.lock;
    vb_lock.lock();
    qel::cgs_vb::release(vb());
    qel::gs::deferred_release_flush();
    for (int i = 0; i < 2000 && in_work() == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(in_work(), 1u);

    for (int frame = 0; frame < 16; ++frame) {
        qel::cgs_cb::release(cb());
        qel::gs::deferred_release_flush();
    }
    r().release_lock.lock();
    EXPECT_EQ(r().batch_count, 16u);
    r().release_lock.unlock();
    qel::cgs_cb::release(cb());
    std::atomic<bool> done{false};
    std::thread frame17([&] {
        qel::gs::deferred_release_flush();
        done = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(done.load());
    vb_lock.unlock();
    frame17.join();
    EXPECT_TRUE(done.load());
    settle();
    EXPECT_EQ(live(2), vbs);
    EXPECT_EQ(live(4), cbs);
    EXPECT_GE(qel::gs::current_state()->frame_statistics.release_pending_max, 16u);
}

TEST_F(GsDeferredRelease, UnknownKindIsSkippedAndStopCarriesOutTheRest)
{
    qel::gs::deferred_release_start(true);
    const int32_t cbs = live(4);
    int dummy = 0;
    EXPECT_TRUE(qel::gs::deferred_release_push(&dummy, 9));
    for (int i = 0; i < 5; ++i) qel::cgs_cb::release(cb());
    qel::gs::deferred_release_flush();
    settle();
    EXPECT_EQ(live(4), cbs);

    // Queued and never flushed: stop carries them out before the thread ends.
    for (int i = 0; i < 3; ++i) qel::cgs_cb::release(cb());
    EXPECT_EQ(live(4), cbs + 3);
    qel::gs::deferred_release_stop();
    EXPECT_EQ(live(4), cbs);
    // Off again: releases happen in the caller.
    EXPECT_EQ(qel::cgs_cb::release(cb()), 0);
}

TEST_F(GsDeferredRelease, AFullRingKeepsQueuingInFrameOrder)
{
    qel::gs::deferred_release_start(true);
    // Kind 1 entries release nothing here; 0x3FFFE of them fill the ring but two slots.
    for (uint32_t i = 0; i < 0x3FFFE; ++i) ASSERT_TRUE(qel::gs::deferred_release_push(nullptr, 1));
    const int32_t cbs = live(4);
    EXPECT_EQ(qel::cgs_cb::release(cb()), 1);  // still queued, behind the others
    EXPECT_EQ(live(4), cbs + 1);
    EXPECT_EQ(r().release_written, 0x3FFFFu);
    qel::gs::deferred_release_flush();
    settle();
    EXPECT_EQ(live(4), cbs);
    EXPECT_EQ(qel::gs::current_state()->frame_statistics.release_pending_max, 0x3FFFFu);
    // Worked off: the ring takes entries again across its end, and the thread empties the
    // slots it took.
    for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(qel::cgs_cb::release(cb()), 1);
    EXPECT_NE(qel::gs::current_state()->release_ring[0], 0u);
    qel::gs::deferred_release_flush();
    settle();
    EXPECT_EQ(qel::gs::current_state()->release_ring[0], 0u);
    EXPECT_EQ(live(4), cbs);
    // Texture handle 0 would read as an empty slot: its caller releases it (there is nothing).
    EXPECT_FALSE(qel::gs::deferred_release_push(nullptr, 0));
}

// The module's push and a host's push (an atomic add on the shared write counter, then the
// entry) meet in one ring: no count is lost and no slot taken twice, so every release of the
// shared buffer is carried out exactly once.
TEST_F(GsDeferredRelease, ModuleAndHostPushesReleaseEveryResourceExactlyOnce)
{
    constexpr int kPushes = 1000000;
    qel::gs::deferred_release_start(true);
    qel::cgs_vb* shared = vb();
    ASSERT_NE(shared, nullptr);
    for (int i = 0; i < 2 * kPushes; ++i) qel::cgs_vb::add_ref(shared);
    auto* state = qel::gs::current_state();
    // Entries handed over or pushed and not yet carried out.
    auto waiting = [&] {
        r().release_lock.lock();
        uint32_t n = __atomic_load_n(&r().release_written, __ATOMIC_ACQUIRE) - r().release_flushed + r().release_in_work;
        for (uint32_t i = 0, at = r().batch_head; i < r().batch_count; ++i, at = (at + 1) % 17)
            n += r().batches[at].end - r().batches[at].start;
        r().release_lock.unlock();
        return n;
    };
    // Producers stay well inside the ring: the test is about counts, not about an overflow.
    auto throttle = [&](int i) {
        if (i % 1024 == 0)
            while (waiting() > 0x20000) std::this_thread::yield();
    };
    std::atomic<bool> stop{false};
    std::thread frames([&] {
        while (!stop) qel::gs::deferred_release_flush();
    });
    std::thread module([&] {
        for (int i = 0; i < kPushes; ++i) {
            throttle(i);
            if (qel::cgs_vb::release(shared) != 1) ADD_FAILURE() << "not queued at " << i;
        }
    });
    std::thread host([&] {
        const uint64_t entry = uint64_t(2) << 48 | reinterpret_cast<uintptr_t>(shared);
        for (int i = 0; i < kPushes; ++i) {
            throttle(i);
            const uint32_t at = __atomic_fetch_add(&r().release_written, 1u, __ATOMIC_ACQ_REL);
            __atomic_store_n(&state->release_ring[at & (qel::gs::kReleaseRingSize - 1)], entry, __ATOMIC_RELEASE);
        }
    });
    module.join();
    host.join();
    stop = true;
    frames.join();
    qel::gs::deferred_release_stop();
    EXPECT_EQ(r().release_written, uint32_t(2 * kPushes));
    EXPECT_EQ(shared->ref_count, 1);
    qel::cgs_vb::release(shared);
}

TEST_F(GsDeferredRelease, PushesFromManyThreadsAreAllCarriedOut)
{
    qel::gs::deferred_release_start(true);
    const int32_t cbs = live(4);
    std::vector<qel::cgs_cb*> made;
    for (int i = 0; i < 64; ++i) made.push_back(cb());
    std::atomic<bool> stop{false};
    std::thread frames([&] {
        while (!stop) qel::gs::deferred_release_flush();
    });
    std::vector<std::thread> producers;
    for (int t = 0; t < 4; ++t)
        producers.emplace_back([&, t] {
            for (int i = t; i < 64; i += 4) EXPECT_EQ(qel::cgs_cb::release(made[i]), 1);
        });
    for (auto& p : producers) p.join();
    stop = true;
    frames.join();
    qel::gs::deferred_release_stop();
    EXPECT_EQ(live(4), cbs);
}

// ---- read-write buffers ----

using GsRwb = ReleaseFixture;

TEST_F(GsRwb, KindsSizesAndViews)
{
    qel::gs::stats_bucket_t& bucket = qel::gs::current_debug()->statistics[5][0];
    const auto before = bucket;
    qel::cgs_rwb* raw = qel::gs::rwb_create(10, 4, qel::gs::kRwbRaw, 0, nullptr, nullptr);
    ASSERT_NE(raw, nullptr);
    EXPECT_EQ(raw->byte_size, 40u);
    EXPECT_EQ(raw->refcount, 1);
    EXPECT_EQ(raw->reserved_minus_one, -1);
    EXPECT_EQ(raw->key, reinterpret_cast<uint64_t>(raw) & 0xFFFFFFFFFFFFull);
    D3D11_UNORDERED_ACCESS_VIEW_DESC uav{};
    raw->record.uav->GetDesc(&uav);
    EXPECT_EQ(uav.Format, DXGI_FORMAT_R32_TYPELESS);
    EXPECT_EQ(uav.Buffer.NumElements, 10u);
    EXPECT_EQ(uav.Buffer.Flags, D3D11_BUFFER_UAV_FLAG_RAW);
    D3D11_SHADER_RESOURCE_VIEW_DESC srv{};
    raw->record.srv->GetDesc(&srv);
    EXPECT_EQ(srv.ViewDimension, D3D11_SRV_DIMENSION_BUFFEREX);
    EXPECT_EQ(srv.BufferEx.Flags, 1u);
    EXPECT_EQ(raw->record.descriptor, 0x8820u | 3u << 16 | 1u << 27);
    EXPECT_EQ(bucket.objects, before.objects + 1);
    EXPECT_EQ(bucket.record_bytes, before.record_bytes + 32);
    EXPECT_EQ(bucket.device_bytes, before.device_bytes + 40);
    char name[32] = {};
    UINT size = sizeof name;
    ASSERT_EQ(raw->record.buffer->GetPrivateData(WKPDID_D3DDebugObjectName, &size, name), S_OK);
    EXPECT_EQ(std::string(name, size), "<qel::rwb>");
    EXPECT_EQ(qel::cgs_rwb::add_ref(raw), 2);
    EXPECT_EQ(qel::cgs_rwb::release(raw), 1);
    EXPECT_EQ(qel::cgs_rwb::release(raw), 0);
    EXPECT_EQ(bucket.objects, before.objects);
    EXPECT_EQ(bucket.device_bytes, before.device_bytes);

    // Raw creation directly from 10 bytes covers 3 elements.
    qel::gs_buffer_resource direct{};
    ASSERT_EQ(qel::gs_buffer_resource::create_raw(&direct, nullptr, 10, 0x8820, 0), S_OK);
    direct.uav->GetDesc(&uav);
    EXPECT_EQ(uav.Buffer.NumElements, 3u);
    qel::gs_buffer_resource::release_views(&direct);

    // Typed: the element size comes from the format.
    qel::cgs_rwb* typed = qel::gs::rwb_create(100, 0x811093A9, qel::gs::kRwbStructured, qel::gs::kRwbTyped, nullptr, "t");
    ASSERT_NE(typed, nullptr);
    EXPECT_EQ(typed->stride, 4u);
    EXPECT_EQ(typed->byte_size, 400u);
    typed->record.srv->GetDesc(&srv);
    EXPECT_EQ(srv.Format, DXGI_FORMAT(0x29));  // R32_FLOAT
    EXPECT_EQ(qel::cgs_rwb::release(typed), 0);

    // Structured, counter, append, staging and read-only kinds.
    const uint32_t data[16] = {};
    struct Case {
        uint32_t kind, count, stride;
        const void* data;
        uint32_t uav_flags;
        bool views;
    } cases[] = {
        {qel::gs::kRwbStructured, 4, 16, nullptr, 0, true}, {qel::gs::kRwbCounter, 4, 16, nullptr, 4, true},
        {qel::gs::kRwbAppend, 4, 16, nullptr, 2, true},     {qel::gs::kRwbStaging, 4, 16, nullptr, 0, false},
        {qel::gs::kRwbReadOnly, 4, 16, data, 0, false},      {qel::gs::kRwbVertex, 16, 4, nullptr, 1, true},
    };
    for (const Case& c : cases) {
        qel::cgs_rwb* b = qel::gs::rwb_create(c.count, c.stride, c.kind, 0, c.data, nullptr);
        ASSERT_NE(b, nullptr) << std::hex << c.kind;
        EXPECT_EQ(b->byte_size, c.count * c.stride);
        EXPECT_EQ(b->record.uav != nullptr, c.views) << std::hex << c.kind;
        if (b->record.uav) {
            b->record.uav->GetDesc(&uav);
            EXPECT_EQ(uav.Buffer.Flags, c.uav_flags) << std::hex << c.kind;
        }
        if (c.kind == qel::gs::kRwbReadOnly) {
            EXPECT_NE(b->record.srv, nullptr);
        }
        EXPECT_EQ(qel::cgs_rwb::release(b), 0);
    }
}

TEST_F(GsRwb, RefusalsGiveNoObject)
{
    qel::gs_buffer_resource r{};
    // The typed flag on a kind that has no typed form; stride past 2048.
    EXPECT_EQ(qel::gs::rwb_create(4, 0x811093A9, qel::gs::kRwbCounter, qel::gs::kRwbTyped, nullptr, nullptr), nullptr);
    EXPECT_EQ(qel::gs::rwb_create(4, 2052, qel::gs::kRwbCounter, 0, nullptr, nullptr), nullptr);
    EXPECT_EQ(qel::gs_buffer_resource::create_counter(&r, nullptr, 4, 2052, 0x8820, 0), E_INVALIDARG);
    EXPECT_EQ(qel::gs_buffer_resource::create_structured(&r, nullptr, 0, 16, 0x8820, 0), E_INVALIDARG);
    EXPECT_EQ(qel::gs_buffer_resource::create_structured(&r, nullptr, 4, 16, 0x0820, 0), E_INVALIDARG);
    EXPECT_EQ(qel::gs_buffer_resource::create_typed(&r, nullptr, 0, 4, 0x8820, 0), E_INVALIDARG);
    EXPECT_EQ(qel::gs_buffer_resource::create_raw(&r, nullptr, 0, 0x8820, 0), E_INVALIDARG);
    EXPECT_EQ(r.buffer, nullptr);
    // An unknown format, a read-only buffer without data, a size past 32 bits.
    EXPECT_EQ(qel::gs::rwb_create(4, 0x81109300, qel::gs::kRwbStructured, qel::gs::kRwbTyped, nullptr, nullptr), nullptr);
    EXPECT_EQ(qel::gs::rwb_create(4, 16, qel::gs::kRwbReadOnly, 0, nullptr, nullptr), nullptr);
    EXPECT_EQ(qel::gs::rwb_create(0x40000000, 16, qel::gs::kRwbStructured, 0, nullptr, nullptr), nullptr);
    EXPECT_EQ(qel::gs::rwb_create(4, 16, 0x52570007, 0, nullptr, nullptr), nullptr);
    // A stride that is not a multiple of 4 is reported.
    log_.clear();
    EXPECT_EQ(qel::gs::rwb_create(4, 6, qel::gs::kRwbStructured, 0, nullptr, nullptr), nullptr);
    EXPECT_NE(log_.text().find("qel_gs_rwb(88): (ASSERT)"), std::string::npos);
    EXPECT_EQ(qel::gs::current_debug()->statistics[5][0].objects, 0);
}

TEST_F(GsRwb, ReleaseFromAnotherThreadWaitsForTheQueue)
{
    qel::gs::deferred_release_start(true);
    qel::cgs_rwb* b = qel::gs::rwb_create(8, 16, qel::gs::kRwbStructured, 0, nullptr, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(qel::cgs_rwb::release(b), 1);
    EXPECT_EQ(b->refcount, 1);
    EXPECT_EQ(qel::gs::current_debug()->statistics[5][0].objects, 1);
    qel::gs::deferred_release_stop();
    EXPECT_EQ(qel::gs::current_debug()->statistics[5][0].objects, 0);
}

}  // namespace
