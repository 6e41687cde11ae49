// SDK range allocator: manages address ranges without touching the managed memory, so it can
// manage memory the process cannot address or that belongs to another owner. Every range
// start and size is a multiple of the unit. Its bookkeeping nodes come from 16 KiB chunks of
// a node allocator; free ranges form an address-ordered ring.
#pragma once

#include <cstdint>

#include "platform/kovra_platform.h"
#include "sl/qel_sl_container.h"
#include "sl/qel_sl_memory.h"

QEL_TYPE_NAME(void*, "void *");

namespace qel {

class csl_memory {
public:
    // The allocator of the chunk vector (the shared state's plain allocator).
    struct allocator_t {};

    // One free range.
    struct node_t {
        uint64_t start;
        uint64_t size;
        node_t* next;
        node_t* prev;
    };

    enum : uint32_t { ALLOC_TOP = 1 };  // place at the highest address that fits

    csl_memory();
    ~csl_memory();
    csl_memory(const csl_memory&) = delete;
    csl_memory& operator=(const csl_memory&) = delete;

    // One free range over [start, start + size); node storage from `node_allocator`, or the
    // current shared state's plain allocator when null. E_INVALIDARG for a null start, a size
    // of 0 or below twice the unit plus 32, or a unit that is not a power of two.
    HRESULT initialize(uint64_t start, uint64_t size, uint64_t unit, isl_allocator* node_allocator);
    // The start of a block of `size` (rounded up to the unit) at `alignment` (raised to the
    // unit), from the lowest address or with ALLOC_TOP from the highest; 0 when nothing fits.
    uint64_t alloc(uint64_t size, uint64_t alignment, uint32_t flags);
    // Gives a range back, merged with free neighbours; E_INVALIDARG (nothing changes) for a
    // range outside the managed area or overlapping a free range.
    HRESULT free(uint64_t start, uint64_t size);
    // Extends the managed area to cover the range and frees it.
    HRESULT add_region(uint64_t start, uint64_t size);
    // The first free range and the one after `node`; null at the end.
    const node_t* first_free(uint64_t* start, uint64_t* size) const;
    const node_t* next_free(const node_t* node, uint64_t* start, uint64_t* size) const;
    // Drops every range and returns the node chunks.
    void finalize();

    uint64_t unit() const { return unit_; }

private:
    node_t* take_node();
    void drop_node(node_t* node);
    void link_after(node_t* node, node_t* after);

    uint64_t unit_;
    uint64_t start_;
    node_t* spare_;              // unused bookkeeping nodes
    isl_allocator* allocator_;   // supplies node chunks
    node_t ring_;                // sentinel of the free ranges: next is the lowest, prev the highest
    uint64_t size_;
    t_vector<void*, 0, allocator_t> chunks_;
};

}  // namespace qel
