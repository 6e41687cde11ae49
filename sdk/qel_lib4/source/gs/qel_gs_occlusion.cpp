// Occlusion query objects: a ring of eight device occlusion queries per object, and the list
// of live objects in the state record that the frame end polls.
#include <cstring>
#include <new>

#include "gs/qel_gs.h"
#include "sl/qel_sl_log.h"
#include "sl/qel_sl_memory.h"

namespace qel {
namespace {

constexpr const char* kVectorPath = "sdk/qel_lib4/include/sl/template/implement/qel_template_implement_container_vector";

// Holds the query list's re-entrant lock for a scope (nothing without a state record).
struct list_guard {
    recursive_spinlock_t* lock;
    explicit list_guard(gs::shared_state* s) : lock(s ? &s->occlusion_query_lock : nullptr)
    {
        if (lock) lock->lock();
    }
    ~list_guard()
    {
        if (lock) lock->unlock();
    }
    list_guard(const list_guard&) = delete;
    list_guard& operator=(const list_guard&) = delete;
};

// Appends an object to the list, growing it by half (a multiple of 8) when it is full.
void list_append(gs::shared_state* s, cgs_occlusion_query* query)
{
    gs::array_t& list = s->occlusion_query_list;
    if (list.count == list.capacity) {
        const uint32_t grown = list.capacity + (list.capacity + 1) / 2;
        const uint32_t capacity = grown ? (grown + 7) & ~7u : 8;
        void* entries = s->active_allocator->allocate(capacity * uint32_t(sizeof(void*)), 8);
        if (!entries) {
            sl::print("[!qel_lib         !]%s new[] failed arrays = %d\n",
                      "qel::t_vector<class qel::cgs_occlusion_query *,0,struct qel::gs::allocator_t>::set", capacity);
            sl::check_failed(sl::check_kind::NRETAIL_BREAK, kVectorPath, 171);
            return;
        }
        if (list.entries) {
            std::memcpy(entries, list.entries, list.count * sizeof(void*));
            s->active_allocator->free(list.entries);
        }
        list.entries = entries;
        list.capacity = capacity;
    }
    static_cast<cgs_occlusion_query**>(list.entries)[list.count++] = query;
}

// Removes every entry equal to the object, keeping the others in order; an emptied list
// gives its storage back, so that objects made and released leave nothing allocated.
void list_remove(gs::shared_state* s, const cgs_occlusion_query* query)
{
    gs::array_t& list = s->occlusion_query_list;
    auto** entries = static_cast<cgs_occlusion_query**>(list.entries);
    uint32_t kept = 0;
    for (uint32_t i = 0; i < list.count; ++i)
        if (entries[i] != query) entries[kept++] = entries[i];
    list.count = kept;
    if (!kept && list.entries) {
        s->active_allocator->free(list.entries);
        list.entries = nullptr;
        list.capacity = 0;
    }
}

}  // namespace

cgs_occlusion_query::cgs_occlusion_query() : current_slot(0), latency(0), result(0), ring()
{
    gs::shared_state* s = gs::current_state();
    if (!s) return;
    list_guard hold(s);
    list_append(s, this);
}

cgs_occlusion_query::~cgs_occlusion_query()
{
    gs::shared_state* s = gs::current_state();
    list_guard hold(s);
    if (latency != -1) ring.release();
    if (s) list_remove(s, this);
}

HRESULT cgs_occlusion_query::initialize()
{
    gs::shared_state* s = gs::current_state();
    const uint32_t max_latency = s ? s->device.max_frame_latency() : 0;
    const HRESULT hr = ring.create_occlusion(kRingSize);
    if (hr < 0) return hr;
    latency = max_latency >= 3 ? int32_t(max_latency) : 2;
    return hr;
}

HRESULT cgs_occlusion_query::begin(cgs_device_context* context)
{
    current_slot = (current_slot + 1) % kRingSize;
    return ring.begin(context->d3d_context, current_slot, 2);
}

void cgs_occlusion_query::end(cgs_device_context* context) { ring.end(context->d3d_context, current_slot); }

void cgs_occlusion_query::poll()
{
    if (!ring.entries || (latency & 7) == 7) return;
    // Oldest first, up to the newest slot the latency lets go.
    const uint32_t last = (current_slot - uint32_t(latency) - 1) & 7;
    for (uint32_t slot = (current_slot + 1) & 7;; slot = (slot + 1) & 7) {
        if (ring.status(slot) == E_PENDING) {
            const int64_t count = int64_t(ring.result64(slot));
            if (count >= 0) result = count;
        }
        if (slot == last) break;
    }
}

namespace gs {

cgs_occlusion_query* occlusion_query_create()
{
    shared_state* s = current_state();
    if (!s) return nullptr;
    list_guard hold(s);
    void* memory = s->active_allocator->allocate(sizeof(cgs_occlusion_query), 32);
    if (!memory) return nullptr;
    auto* query = new (memory) cgs_occlusion_query();
    if (query->initialize() < 0) {
        query->~cgs_occlusion_query();
        s->active_allocator->free(memory);
        return nullptr;
    }
    return query;
}

void occlusion_query_release(cgs_occlusion_query* query)
{
    shared_state* s = current_state();
    if (!query || !s) return;
    query->~cgs_occlusion_query();
    s->active_allocator->free(query);
}

}  // namespace gs
}  // namespace qel
