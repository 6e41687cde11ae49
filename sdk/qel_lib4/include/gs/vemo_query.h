// Pools of Direct3D 11 queries of the device layer: event queries, occlusion counters,
// timestamps and occlusion predicates, each entry with its own state.
#pragma once

#include <cstdint>

#include "platform/kovra_d3d11.h"

namespace vemo {

class cquery_pool {
public:
    // Entry states.
    enum : uint8_t { kIdle = 0, kBegun = 1, kEnded = 2, kPending = 3, kTaken = 4 };

    struct entry_t {
        ID3D11Query* query;  // an ID3D11Predicate for type 5
        uint8_t state;
        uint8_t type;
        uint8_t reserved_0[2];
        uint32_t reserved_1;
    };

    entry_t* entries = nullptr;
    uint8_t state = 0;  // kTaken: every result was taken
    uint8_t type = 0;
    uint32_t count = 0;

    // count entries (at least 1) of a D3D11_QUERY type, on an empty pool; E_INVALIDARG,
    // CO_E_ALREADYINITIALIZED or the device's code.
    HRESULT create(uint32_t count, uint32_t type, uint32_t flags);
    HRESULT create_event(uint32_t count) { return create(count, D3D11_QUERY_EVENT, 0); }
    HRESULT create_occlusion(uint32_t count) { return create(count, D3D11_QUERY_OCCLUSION, 0); }
    HRESULT create_timestamp(uint32_t count) { return create(count, D3D11_QUERY_TIMESTAMP, 0); }
    // As many predicates as the current device's maximum frame latency.
    HRESULT create_predicate();
    void release();

    // mode 0: the entry must be idle or taken; 1: a fresh query replaces the entry's; 2: looks
    // whether the previous result is there first (result 1 when it was not). Negative when
    // refused.
    HRESULT begin(ID3D11DeviceContext* context, uint32_t index, uint32_t mode);
    void end(ID3D11DeviceContext* context, uint32_t index);
    // The preparation of begin, then End alone (timestamps).
    HRESULT end_fresh(ID3D11DeviceContext* context, uint32_t index, uint32_t mode);
    // E_FAIL begun, E_PENDING ended or pending, 0 otherwise.
    HRESULT status(uint32_t index) const;
    // Without flushing: 0 (32-bit) or -1 (64-bit) while not there; 1 once the pool is taken.
    uint32_t result32(uint32_t index);
    uint64_t result64(uint32_t index);
    // Flushes and polls until the result is there; the result.
    uint32_t wait(uint32_t index);

    // Begin (mode 2) and end on the entry of the current device's present slot.
    HRESULT begin_current(ID3D11DeviceContext* context);
    void end_current(ID3D11DeviceContext* context);
    // Predicates the context's draws on the current slot's predicate (a predicate pool only)
    // and marks the entry taken.
    void set_predication_current(ID3D11DeviceContext* context, BOOL value);
};
static_assert(sizeof(cquery_pool::entry_t) == 16);
static_assert(sizeof(cquery_pool) == 16);

}  // namespace vemo
