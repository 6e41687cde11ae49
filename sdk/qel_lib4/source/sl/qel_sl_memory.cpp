// SDK allocation entry points: the memory hooks of the current shared state, every block
// recorded in the allocation tracker of the current debug table; the allocator interface
// and the plain allocator; the temp work area.
#include <cstring>

#include "sl/qel_sl_log.h"
#include "sl/qel_sl_memory.h"
#include "sl/qel_sl_poison.h"
#include "sl/qel_sl_shared_state.h"

namespace qel {

isl_allocator::~isl_allocator() = default;

// The base version breaks into the debugger and reports 0, so an allocator whose sizes are queried
// has to override it.
uint32_t isl_allocator::get_size(void*)
{
    sl::break_to_debugger();
    return 0;
}

void isl_allocator::reserved_1() {}
void isl_allocator::reserved_2() {}

// Forwards to mem_alloc and its relatives, so these blocks pass through the same hooks and tracker
// as direct calls and may be freed by either route.
void* csl_allocator::allocate(uint32_t size, uint32_t alignment) { return sl::mem_alloc(size, alignment); }
void* csl_allocator::reallocate(void* block, uint32_t size, uint32_t alignment)
{
    return sl::mem_realloc(block, size, alignment);
}
void csl_allocator::free(void* block) { sl::mem_free(block); }
uint32_t csl_allocator::get_size(void* block) { return static_cast<uint32_t>(sl::mem_size(block)); }

namespace sl {

// The default hooks belong together: a block from _aligned_malloc must go back through
// _aligned_free, so replacing one hook means replacing the whole set.
void* default_alloc_hook(uint64_t size, uint64_t alignment) { return _aligned_malloc(size, alignment); }
void* default_realloc_hook(void* block, uint64_t size, uint64_t alignment)
{
    return _aligned_realloc(block, size, alignment);
}
void default_free_hook(void* block) { _aligned_free(block); }
// Null is answered here with 0, because _aligned_msize treats a null block as an invalid
// parameter.
uint64_t default_size_hook(void* block) { return block ? _aligned_msize(block, 16, 0) : 0; }

namespace {

// Lifts small alignments, including 0, to 16 and leaves larger ones alone: 8 becomes 16, 64 stays
// 64.
uint64_t raised(uint64_t alignment) { return alignment < 16 ? 16 : alignment; }

}  // namespace

void* mem_alloc(uint64_t size, uint64_t alignment)
{
    void* block = current_state()->alloc_hook(size, raised(alignment));
    // Failed allocations are not recorded; the size noted is the requested one.
    if (block) current_debug()->alloc_tracker.add(reinterpret_cast<uint64_t>(block), size);
    return block;
}

void* mem_calloc(uint64_t size, uint64_t alignment)
{
    void* block = current_state()->alloc_hook(size, raised(alignment));
    if (!block) return nullptr;
    std::memset(block, 0, size);
    current_debug()->alloc_tracker.add(reinterpret_cast<uint64_t>(block), size);
    return block;
}

void mem_free(void* block)
{
    // The record goes before the memory does. Once freed, the address may be handed to another
    // thread, and a late remove would drop that thread's new record.
    if (block) current_debug()->alloc_tracker.remove(reinterpret_cast<uint64_t>(block));
    current_state()->free_hook(block);
}

// A moved block gets a new record in place of the old one, while a block resized in place keeps
// its record and only changes the size. A null block has no old record to remove.
void* mem_realloc(void* block, uint64_t size, uint64_t alignment)
{
    void* moved = current_state()->realloc_hook(block, size, raised(alignment));
    // On a null result the tracker is left as it was.
    if (!moved) return nullptr;
    alloc_tracker_t& tracker = current_debug()->alloc_tracker;
    if (moved != block) {
        if (block) tracker.remove(reinterpret_cast<uint64_t>(block));
        tracker.add(reinterpret_cast<uint64_t>(moved), size);
    } else if (!tracker.resize(reinterpret_cast<uint64_t>(moved), size)) {
        check_failed(check_kind::NRETAIL_BREAK, "sdk/qel_lib4/include/sl/implement/qel_sl_debug_memory_tracker", 268);
    }
    return moved;
}

uint64_t mem_size(void* block) { return current_state()->size_hook(block); }

void mem_get_stats(mem_stats_t* out) { current_debug()->alloc_tracker.get_stats(&out->count, &out->bytes); }
void kernel_memory_get_stats(mem_stats_t* out) { current_debug()->kernel_tracker.get_stats(&out->count, &out->bytes); }

// ---- temp work ----

HRESULT temp_work_initialize(uint32_t size)
{
    void* area = kernel_memory_alloc_core(size, 0);
    if (!area) return E_FAIL;
    // Only what is handed out of the area is live; nothing is yet (the sanitizer build).
    region_poison(area, size);
    // Overwrites the previous address and size, so an existing area must be finalized before this
    // is called again.
    current_state()->temp_work_address = area;
    current_state()->temp_work_size = size;
    return S_OK;
}

void temp_work_finalize()
{
    shared_state* state = current_state();
    // Without an area there is nothing to do, which also makes a repeated call harmless.
    if (!state->temp_work_address) return;
    if (current_debug()->temp_work_lock != 0) {
        print("%s() temp_work locked\n", "qel::sl::temp_work_finalize");
        check_failed(check_kind::DEBUG_BREAK, "sdk/qel_lib4/source/sl/qel_sl_memory", 188);
    }
    // The range is unpoisoned while it is still mapped and its size still known; the fields are
    // cleared only after the pages are returned.
    region_unpoison(state->temp_work_address, state->temp_work_size);
    kernel_memory_free(state->temp_work_address);
    state->temp_work_address = nullptr;
    state->temp_work_size = 0;
}

}  // namespace sl
}  // namespace qel
