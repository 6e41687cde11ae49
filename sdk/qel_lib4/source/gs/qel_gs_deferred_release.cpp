// Deferred release: releases asked for by threads other than the release thread are queued
// in the state record's ring and carried out by the release thread, one batch per frame.
//
// A push takes no lock: it advances the ring's write counter atomically (the host pushes into
// the same ring the same way) and then stores its entry. A flush may hand over a slot whose
// push has reserved it but not yet stored the entry: the release thread empties every slot it
// takes (an entry is never 0) and waits for a slot that is still empty to be filled.
#include <atomic>

#include "gs/qel_gs.h"
#include "gs/qel_gs_buffer.h"
#include "gs/qel_gs_mesh.h"
#include "gs/qel_gs_motion.h"
#include "gs/qel_gs_rwb.h"
#include "gs/qel_gs_texture.h"
#include "sl/qel_sl.h"
#include "sl/qel_sl_file.h"
#include "sl/qel_sl_log.h"
#include "sl/qel_sl_thread.h"

namespace qel {
namespace gs {

namespace {

constexpr uint32_t kRingMask = kReleaseRingSize - 1;
constexpr uint32_t kQueueSlots = 17;  // 16 batches and the slot that tells full from empty
constexpr const char* kDequePath = "sdk/qel_lib4/include/sl/template/implement/qel_template_implement_container_static_deque";

template <class T>
T load(const T& word)
{
    return __atomic_load_n(&word, __ATOMIC_ACQUIRE);
}
template <class T>
void store(T& word, T value)
{
    __atomic_store_n(&word, value, __ATOMIC_RELEASE);
}

uint32_t batch_size(const deferred_release_entry_t& b) { return b.end - b.start; }

// Entries handed to batches and not yet carried out (lock held).
uint32_t queued_entries(const deferred_release_state_t& r)
{
    uint32_t sum = r.release_in_work;
    for (uint32_t i = 0, at = r.batch_head; i < r.batch_count; ++i, at = (at + 1) % kQueueSlots)
        sum += batch_size(r.batches[at]);
    return sum;
}

// Appends the entries pushed since the last flush as a batch (lock held, queue not full).
void append_batch(shared_state* s)
{
    deferred_release_state_t& r = s->release;
    if (r.batch_count >= r.batch_capacity) {
        sl::print("[!qel_lib         !]%s() overflow\n",
                  "qel::t_static_deque<struct qel::gs::deferred_release_entry_t,16>::push_back");
        sl::check_failed(sl::check_kind::NRETAIL_BREAK, kDequePath, 163);
        return;
    }
    const uint32_t written = load(r.release_written);
    r.batches[r.batch_tail] = {r.release_flushed, written};
    r.batch_tail = (r.batch_tail + 1) % kQueueSlots;
    ++r.batch_count;
    r.release_flushed = written;
    const uint32_t waiting = queued_entries(r);
    if (waiting >= kReleaseRingSize) sl::break_to_debugger();
    if (waiting > s->frame_statistics.release_pending_max) s->frame_statistics.release_pending_max = waiting;
}

// Takes the entry of a ring slot and empties the slot; waits while the slot's push has not
// stored it yet. A slot that stays empty (only a ring that overflowed leaves one) gives 0.
uint64_t take_entry(uint64_t& slot)
{
    for (uint32_t waits = 0;; ++waits) {
        const uint64_t entry = __atomic_exchange_n(&slot, 0ull, __ATOMIC_ACQ_REL);
        if (entry != 0) return entry;
        if (waits == (1u << 20)) {
            sl::break_to_debugger();
            return 0;
        }
        sl::thread_yield();
    }
}

void release_now(uint64_t entry)
{
    void* object = reinterpret_cast<void*>(uintptr_t(entry & 0xFFFFFFFFFFFFull));
    switch (uint32_t(entry >> 48)) {
    case 0: tex_release(uint32_t(entry & 0xFFFFFFFFFFFFull)); break;
    case 2: cgs_vb::release(static_cast<cgs_vb*>(object)); break;
    case 3: cgs_ib::release(static_cast<cgs_ib*>(object)); break;
    case 4: cgs_rwb::release(static_cast<cgs_rwb*>(object)); break;
    case 5: cgs_cb::release(static_cast<cgs_cb*>(object)); break;
#if KOVRA_OPTIMIZED
    case 1: mesh_release(static_cast<cgs_mesh*>(object)); break;
    case 6: cgs_motion::release(static_cast<cgs_motion*>(object)); break;
    case 7: motion_pack_release(static_cast<cgs_motion_pack*>(object)); break;
    case 8: cgs_motion_set::release(static_cast<cgs_motion_set*>(object)); break;
#else
    case 1:
    case 6:
    case 7:
    case 8:
#endif
        // Meshes and motions outside the Optimized configuration: nothing pushes them.
        break;
    default: sl::break_to_debugger(); break;
    }
}

int release_thread(void*)
{
    shared_state* s = current_state();
    deferred_release_state_t& r = s->release;
    store(r.release_thread, sl::thread_sid_current());
    for (;;) {
        sl::semaphore_wait(r.release_semaphore);
        r.release_lock.lock();
        if (r.batch_count == 0) break;
        const deferred_release_entry_t batch = r.batches[r.batch_head];
        r.batch_head = (r.batch_head + 1) % kQueueSlots;
        --r.batch_count;
        r.release_in_work = batch_size(batch);
        r.release_lock.unlock();
        for (uint32_t at = batch.start; at != batch.end; ++at) {
            if (const uint64_t entry = take_entry(s->release_ring[at & kRingMask])) release_now(entry);
        }
        r.release_lock.lock();
        r.release_in_work = 0;
        r.release_lock.unlock();
    }
    r.release_lock.unlock();
    store(r.release_thread, 0u);
    return 0;
}

}  // namespace

bool deferred_release_push(void* object, uint32_t kind)
{
    shared_state* s = current_state();
    if (!s) return false;
    deferred_release_state_t& r = s->release;
    const uint32_t active = load(r.release_thread);
    if (active == 0 || sl::thread_sid_current() == active) return false;
    const uint64_t entry = uint64_t(kind) << 48 | (reinterpret_cast<uintptr_t>(object) & 0xFFFFFFFFFFFFull);
    // An empty slot reads 0: texture handle 0 (nothing to release) is released by its caller.
    if (entry == 0) return false;
    // No lock and no fullness test: a flush that finds more entries waiting than the ring holds
    // breaks (the ring is sized so that a frame's releases fit).
    const uint32_t at = __atomic_fetch_add(&r.release_written, 1u, __ATOMIC_ACQ_REL);
    __atomic_store_n(&s->release_ring[at & kRingMask], entry, __ATOMIC_RELEASE);
    return true;
}

void deferred_release_flush()
{
    shared_state* s = current_state();
    if (!s) return;
    deferred_release_state_t& r = s->release;
    r.release_lock.lock();
    while (r.batch_count >= r.batch_capacity) {
        r.release_lock.unlock();
        sl::thread_yield();
        r.release_lock.lock();
    }
    if (r.release_flushed == load(r.release_written)) {
        r.release_lock.unlock();
        return;
    }
    append_batch(s);
    r.release_lock.unlock();
    sl::semaphore_release(r.release_semaphore, 1);
}

void deferred_release_start(bool enable)
{
    shared_state* s = current_state();
    if (!s) return;
    deferred_release_state_t& r = s->release;
    store(r.release_thread, 0u);
    r.release_flushed = 0;
    store(r.release_written, 0u);
    if (!enable || r.release_thread_handle) return;
    sl::semaphore_create(&r.release_semaphore, 0);
    sl::thread_create(&r.release_thread_handle, release_thread, reinterpret_cast<void*>(uintptr_t(10)), "qel::gs_deferred_release()",
                      ~0ull, THREAD_PRIORITY_NORMAL, 256 * 1024);
    if (!r.release_thread_handle) {
        sl::semaphore_destroy(r.release_semaphore);
        r.release_semaphore = 0;
        return;
    }
    while (load(r.release_thread) == 0) sl::thread_yield();
    r.release_thread_saved = load(r.release_thread);
}

void deferred_release_enable(bool on)
{
    shared_state* s = current_state();
    if (!s || !s->release.release_thread_handle) return;
    store(s->release.release_thread, on ? s->release.release_thread_saved : 0u);
}

void deferred_release_stop()
{
    shared_state* s = current_state();
    if (!s) return;
    deferred_release_state_t& r = s->release;
    if (!r.release_thread_handle) return;
    store(r.release_thread, 0u);
    for (;;) {
        r.release_lock.lock();
        if (r.batch_count != 0 || r.release_in_work != 0) {
            r.release_lock.unlock();
            sl::thread_yield();
            continue;
        }
        if (r.release_flushed == load(r.release_written)) {
            r.release_lock.unlock();
            break;
        }
        append_batch(s);
        r.release_lock.unlock();
        sl::semaphore_release(r.release_semaphore, 1);
        sl::thread_yield();
    }
    sl::semaphore_release(r.release_semaphore, 1);
    sl::thread_join(r.release_thread_handle);
    sl::semaphore_destroy(r.release_semaphore);
    r.release_thread_handle = 0;
    r.release_semaphore = 0;
    r.release_thread_saved = 0;
}

}  // namespace gs
}  // namespace qel
