// Pools of Direct3D 11 queries of the device layer.
#include <cstring>

#include "gs/vemo.h"
#include "gs/vemo_query.h"
#include "sl/qel_sl_thread.h"

namespace vemo {

namespace {

// Keeps a fixed array of Direct3D 11 queries and tracks how far each entry has got: begun, ended,
// pending or taken. After create, an entry is either begun and ended, or just ended through
// end_fresh; result64, result32 and wait then read it and move it to taken. The methods ending in
// _current work on the entry at the device's present slot. Device and allocator are fetched from
// device_binding() at each use, not stored in the pool, so the binding has to stay in place until
// release has run.
ID3D11Device* query_device() { return device_binding().device; }

// A new query of the pool's type for an entry.
HRESULT make_query(uint32_t type, uint32_t flags, ID3D11Query** out)
{
    ID3D11Device* device = query_device();
    if (!device) return E_FAIL;
    const D3D11_QUERY_DESC desc{D3D11_QUERY(type), flags};
    // SetPredication takes an ID3D11Predicate, which only CreatePredicate returns. It derives from
    // ID3D11Query, so the entry can hold it as a plain query and set_predication_current can cast
    // it back.
    if (type == D3D11_QUERY_OCCLUSION_PREDICATE) {
        ID3D11Predicate* p = nullptr;
        const HRESULT hr = device->CreatePredicate(&desc, &p);
        *out = p;
        return hr;
    }
    return device->CreateQuery(&desc, out);
}

// The entry's result without flushing the immediate context: S_OK with the value, S_FALSE
// while it is not there.
HRESULT read_entry(cquery_pool::entry_t& e, uint64_t* value)
{
    ID3D11Device* device = query_device();
    if (!device || !e.query) return E_FAIL;
    ID3D11DeviceContext* context = nullptr;
    // GetImmediateContext adds a reference, hence the Release after the read.
    device->GetImmediateContext(&context);
    if (!context) return E_FAIL;
    // Starts at zero because GetData fills only GetDataSize() bytes: a 4-byte BOOL leaves the
    // upper half of the value zero.
    uint64_t data = 0;
    const HRESULT hr = context->GetData(e.query, &data, e.query->GetDataSize(), D3D11_ASYNC_GETDATA_DONOTFLUSH);
    context->Release();
    *value = data;
    return hr;
}

}  // namespace

HRESULT cquery_pool::create(uint32_t n, uint32_t query_type, uint32_t flags)
{
    if (n < 1) {
        debug_break();
        return E_INVALIDARG;
    }
    if (entries) {
        debug_break();
        return CO_E_ALREADYINITIALIZED;
    }
    allocator_t* a = device_binding().allocator;
    void* block = a ? a->allocate(uint64_t(n) * sizeof(entry_t), 16, 0) : nullptr;
    if (!block) {
        debug_break();
        return E_OUTOFMEMORY;
    }
    // Zeroed so that release can tell entries without a query. With n = 3 and a failure at index
    // 1, it releases query 0 and skips the null ones.
    std::memset(block, 0, uint64_t(n) * sizeof(entry_t));
    // The array and its count are set before the loop, since release depends on both when a query
    // fails halfway.
    entries = static_cast<entry_t*>(block);
    count = n;
    type = uint8_t(query_type);
    state = 0;
    for (uint32_t i = 0; i < n; ++i) {
        entries[i].type = uint8_t(query_type);
        const HRESULT hr = make_query(query_type, flags, &entries[i].query);
        if (hr < 0) {
            release();
            debug_break();
            return hr;
        }
    }
    return S_OK;
}

HRESULT cquery_pool::create_predicate()
{
    cdevice* device = device_binding().current;
    // Without a current device the count is 0, which create refuses with E_INVALIDARG.
    return create(device ? device->max_frame_latency() : 0, D3D11_QUERY_OCCLUSION_PREDICATE, 0);
}

void cquery_pool::release()
{
    if (entries) {
        for (uint32_t i = 0; i < count; ++i)
            if (entries[i].query) entries[i].query->Release();
        if (allocator_t* a = device_binding().allocator) a->free(entries, 0, 0);
    }
    entries = nullptr;
    count = 0;
    state = 0;
}

namespace {

// The checked entry of an index, or null after the debug break.
cquery_pool::entry_t* entry_at(cquery_pool* pool, uint32_t index)
{
    if (!pool->entries || index >= pool->count) {
        debug_break();
        return nullptr;
    }
    return &pool->entries[index];
}

// What begin and end_fresh do before their call: negative when refused, 1 when mode 2 found
// the previous result missing, else 0.
HRESULT prepare(cquery_pool::entry_t* e, uint32_t mode)
{
    if (e->state == cquery_pool::kBegun) {
        debug_break();
        return E_FAIL;
    }
    switch (mode) {
    case 0:
        // Mode 0 refuses an entry whose result is still unread, so an ended query has to be taken
        // before its reuse.
        if (e->state != cquery_pool::kIdle && e->state != cquery_pool::kTaken) {
            debug_break();
            return E_FAIL;
        }
        return 0;
    case 1: {
        ID3D11Query* fresh = nullptr;
        // The new query is made before the old one is released, so a failure leaves the entry as
        // it was.
        const HRESULT hr = make_query(e->type, 0, &fresh);
        if (hr < 0) {
            debug_break();
            return hr;
        }
        if (e->query) e->query->Release();
        e->query = fresh;
        return 0;
    }
    case 2: {
        // Only an ended or pending entry can have an unread result. The value read here is
        // dropped; the read just tells whether reuse overtakes the GPU.
        if (e->state != cquery_pool::kEnded && e->state != cquery_pool::kPending) return 0;
        uint64_t value = 0;
        return read_entry(*e, &value) == S_OK ? 0 : 1;
    }
    default: debug_break(); return E_INVALIDARG;
    }
}

}  // namespace

HRESULT cquery_pool::begin(ID3D11DeviceContext* context, uint32_t index, uint32_t mode)
{
    entry_t* e = entry_at(this, index);
    if (!e) return E_INVALIDARG;
    const HRESULT hr = prepare(e, mode);
    // The 1 from mode 2 is not negative, so the query is begun anyway and the caller gets the 1 as
    // a notice.
    if (hr < 0) return hr;
    context->Begin(e->query);
    e->state = kBegun;
    state = 0;
    return hr;
}

void cquery_pool::end(ID3D11DeviceContext* context, uint32_t index)
{
    entry_t* e = entry_at(this, index);
    if (!e) return;
    // Predicates are exempt from the begun check; other types must have gone through begin.
    if (e->type != D3D11_QUERY_OCCLUSION_PREDICATE && e->state != kBegun) {
        debug_break();
        return;
    }
    context->End(e->query);
    e->state = kEnded;
}

HRESULT cquery_pool::end_fresh(ID3D11DeviceContext* context, uint32_t index, uint32_t mode)
{
    entry_t* e = entry_at(this, index);
    if (!e) return E_INVALIDARG;
    const HRESULT hr = prepare(e, mode);
    if (hr < 0) return hr;
    context->End(e->query);
    e->state = kEnded;
    state = 0;
    return hr;
}

HRESULT cquery_pool::status(uint32_t index) const
{
    if (!entries || index >= count) {
        debug_break();
        return E_INVALIDARG;
    }
    // Reports the recorded state and does not ask the GPU, so an ended entry stays E_PENDING until
    // result64 has read it.
    switch (entries[index].state) {
    case kBegun: return E_FAIL;
    case kEnded:
    case kPending: return E_PENDING;
    default: return 0;
    }
}

uint64_t cquery_pool::result64(uint32_t index)
{
    if (state == kTaken) return 1;
    entry_t* e = entry_at(this, index);
    // All bits set stands for "no result". A taken entry may be read again.
    if (!e || (e->state != kEnded && e->state != kPending && e->state != kTaken)) return ~uint64_t(0);
    uint64_t value = 0;
    if (read_entry(*e, &value) != S_OK) {
        e->state = kPending;
        return ~uint64_t(0);
    }
    e->state = kTaken;
    return value;
}

uint32_t cquery_pool::result32(uint32_t index)
{
    if (state == kTaken) return 1;
    const uint64_t value = result64(index);
    // Folds "no result" into 0, so a caller can't tell it from a real count of 0; wait looks at
    // the entry's state for that reason.
    return value == ~uint64_t(0) ? 0 : uint32_t(value);
}

uint32_t cquery_pool::wait(uint32_t index)
{
    entry_t* e = entry_at(this, index);
    if (!e || (e->state != kEnded && e->state != kPending && e->state != kTaken)) return 0;
    ID3D11Device* device = query_device();
    if (!device) return 0;
    ID3D11DeviceContext* context = nullptr;
    device->GetImmediateContext(&context);
    if (!context) return 0;
    // The reads pass DONOTFLUSH, so without this Flush the End could stay in the command buffer
    // while the loop polls for it.
    context->Flush();
    context->Release();
    // Ends when the result is there, whatever it is (a count of 0 included).
    for (;;) {
        const uint32_t value = result32(index);
        if (e->state == kTaken || state == kTaken) return value;
        qel::sl::thread_yield();
    }
}

HRESULT cquery_pool::begin_current(ID3D11DeviceContext* context)
{
    cdevice* device = device_binding().current;
    // Mode 2 lets the frame go on when the slot's previous result has not arrived: begin then
    // returns 1 instead of failing.
    return begin(context, device ? device->present_slot() : 0, 2);
}

void cquery_pool::end_current(ID3D11DeviceContext* context)
{
    cdevice* device = device_binding().current;
    end(context, device ? device->present_slot() : 0);
}

void cquery_pool::set_predication_current(ID3D11DeviceContext* context, BOOL value)
{
    cdevice* device = device_binding().current;
    const uint32_t index = device ? device->present_slot() : 0;
    // The type check guards the cast below, which holds only for queries made by CreatePredicate.
    if (!context || !entries || index >= count || type != D3D11_QUERY_OCCLUSION_PREDICATE) {
        debug_break();
        return;
    }
    entry_t& e = entries[index];
    context->SetPredication(static_cast<ID3D11Predicate*>(e.query), value);
    // Using the predicate counts as taking its result, so a later begin in mode 0 accepts the
    // entry without a read.
    e.state = kTaken;
}

}  // namespace vemo
