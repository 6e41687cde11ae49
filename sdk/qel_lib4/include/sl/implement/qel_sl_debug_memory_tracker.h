// The record of every live block, kept inside the debug table. Its layout is shared with
// the host. Entries live in chunks of OS pages and the chunk array on the process heap, so
// the tracker never allocates through the hooks it observes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/kovra_platform.h"

namespace qel {
namespace sl {

// One tracked block (32 bytes).
struct dbg_memory_entry_t {
    uint64_t address;
    uint64_t size;
    uint64_t serial;
    dbg_memory_entry_t* next;  // in the bucket or the free list
};
static_assert(sizeof(dbg_memory_entry_t) == 32);

// N0 entries in the first chunk, N1 in each later chunk, B buckets, G growth of the chunk array.
template <uint32_t N0, uint32_t N1, uint32_t B, uint32_t G>
class t_dbg_memory_tracker {
public:
    t_dbg_memory_tracker();
    ~t_dbg_memory_tracker() { finalize(); }
    t_dbg_memory_tracker(const t_dbg_memory_tracker&) = delete;
    t_dbg_memory_tracker& operator=(const t_dbg_memory_tracker&) = delete;

    void add(uint64_t address, uint64_t size);
    void remove(uint64_t address);
    // Changes the size of a tracked block; false when the address is not tracked.
    bool resize(uint64_t address, uint64_t size);
    void get_stats(uint64_t* count, uint64_t* bytes);
    // Leak report, then every chunk back to the OS.
    void finalize();
    // The qualified name used in messages.
    static const char* name();
    static uint32_t bucket_of(uint64_t address) { return crc32c_u64(address) & (B - 1); }
    static uint32_t crc32c_u64(uint64_t value);

    uint64_t break_address;
    int64_t break_size;
    uint64_t break_serial;
    uint64_t next_serial;
    uint64_t total_bytes;
    uint64_t live_count;
    CRITICAL_SECTION lock;
    uint64_t reserved_58;
    dbg_memory_entry_t* buckets[B];
    dbg_memory_entry_t* free_list;
    dbg_memory_entry_t** chunks;
    uint32_t chunks_used;
    uint32_t chunks_capacity;

private:
    bool grow();
};

using alloc_tracker_t = t_dbg_memory_tracker<65536, 8192, 262144, 16>;
using kernel_tracker_t = t_dbg_memory_tracker<1024, 512, 256, 16>;

extern template class t_dbg_memory_tracker<65536, 8192, 262144, 16>;
extern template class t_dbg_memory_tracker<1024, 512, 256, 16>;

static_assert(offsetof(kernel_tracker_t, break_address) == 0x00);
static_assert(offsetof(kernel_tracker_t, break_size) == 0x08);
static_assert(offsetof(kernel_tracker_t, break_serial) == 0x10);
static_assert(offsetof(kernel_tracker_t, next_serial) == 0x18);
static_assert(offsetof(kernel_tracker_t, total_bytes) == 0x20);
static_assert(offsetof(kernel_tracker_t, live_count) == 0x28);
static_assert(offsetof(kernel_tracker_t, lock) == 0x30);
static_assert(offsetof(kernel_tracker_t, buckets) == 0x60);
static_assert(offsetof(kernel_tracker_t, free_list) == 0x60 + 8 * 256);
static_assert(offsetof(kernel_tracker_t, chunks) == 0x68 + 8 * 256);
static_assert(offsetof(kernel_tracker_t, chunks_used) == 0x70 + 8 * 256);
static_assert(offsetof(kernel_tracker_t, chunks_capacity) == 0x74 + 8 * 256);
static_assert(sizeof(kernel_tracker_t) == 0x878);
static_assert(offsetof(alloc_tracker_t, buckets) == 0x60);
static_assert(offsetof(alloc_tracker_t, free_list) == 0x60 + 8 * 262144);
static_assert(offsetof(alloc_tracker_t, chunks) == 0x68 + 8 * 262144);
static_assert(offsetof(alloc_tracker_t, chunks_used) == 0x70 + 8 * 262144);
static_assert(offsetof(alloc_tracker_t, chunks_capacity) == 0x74 + 8 * 262144);
static_assert(sizeof(alloc_tracker_t) == 0x200078);

}  // namespace sl
}  // namespace qel
