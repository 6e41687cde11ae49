// The memory trackers of the debug table: a hash of live blocks by address, entries in
// chunks of OS pages, serialised by the tracker's own critical section.
#include <cstring>

#include "sl/implement/qel_sl_debug_memory_tracker.h"
#include "sl/qel_sl_lock.h"
#include "sl/qel_sl_log.h"

namespace qel {
namespace sl {

namespace {

constexpr const char* kTrackerPath = "sdk/qel_lib4/include/sl/implement/qel_sl_debug_memory_tracker";

// CRC-32C (Castagnoli, reflected 0x82F63B78) table, as the processor's crc32 instruction computes.
struct crc32c_table {
    uint32_t entry[256];
    constexpr crc32c_table() : entry{}
    {
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? (c >> 1) ^ 0x82F63B78u : c >> 1;
            entry[i] = c;
        }
    }
};
constexpr crc32c_table kCrc32c;

// Entries of one chunk, linked in address order in front of `rest`.
dbg_memory_entry_t* new_chunk(uint32_t entries, dbg_memory_entry_t* rest)
{
    auto* chunk = static_cast<dbg_memory_entry_t*>(
        VirtualAlloc(nullptr, uint64_t(entries) * sizeof(dbg_memory_entry_t), MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
    if (!chunk) return nullptr;
    for (uint32_t i = 0; i + 1 < entries; ++i) chunk[i].next = &chunk[i + 1];
    chunk[entries - 1].next = rest;
    return chunk;
}

}  // namespace

template <uint32_t N0, uint32_t N1, uint32_t B, uint32_t G>
uint32_t t_dbg_memory_tracker<N0, N1, B, G>::crc32c_u64(uint64_t value)
{
    uint32_t crc = 0;
    for (int i = 0; i < 8; ++i) crc = kCrc32c.entry[(crc ^ static_cast<uint8_t>(value >> (8 * i))) & 0xFF] ^ (crc >> 8);
    return crc;
}

template <uint32_t N0, uint32_t N1, uint32_t B, uint32_t G>
t_dbg_memory_tracker<N0, N1, B, G>::t_dbg_memory_tracker()
    : break_address(0),
      break_size(0x7FFFFFFFFFFFFFFFll),
      break_serial(~uint64_t(0)),
      next_serial(0),
      total_bytes(0),
      live_count(0),
      reserved_58(0),
      free_list(nullptr),
      chunks(nullptr),
      chunks_used(0),
      chunks_capacity(0)
{
    critical_section_initialize(&lock);
    std::memset(buckets, 0, sizeof buckets);
    chunks = static_cast<dbg_memory_entry_t**>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, G * sizeof(void*)));
    if (!chunks) return;
    chunks_capacity = G;
    if (dbg_memory_entry_t* first = new_chunk(N0, nullptr)) {
        chunks[chunks_used++] = first;
        free_list = first;
    }
}

template <uint32_t N0, uint32_t N1, uint32_t B, uint32_t G>
const char* t_dbg_memory_tracker<N0, N1, B, G>::name()
{
    if constexpr (N0 == 65536) {
        return "qel::sl::t_dbg_memory_tracker<65536,8192,262144,16>::finalize";
    } else {
        return "qel::sl::t_dbg_memory_tracker<1024,512,256,16>::finalize";
    }
}

template <uint32_t N0, uint32_t N1, uint32_t B, uint32_t G>
bool t_dbg_memory_tracker<N0, N1, B, G>::grow()
{
    if (chunks_used == chunks_capacity) {
        auto** wider = static_cast<dbg_memory_entry_t**>(
            HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, (uint64_t(chunks_capacity) + G) * sizeof(void*)));
        if (!wider) return false;
        if (chunks) {
            std::memcpy(wider, chunks, chunks_capacity * sizeof(void*));
            HeapFree(GetProcessHeap(), 0, chunks);
        }
        chunks = wider;
        chunks_capacity += G;
    }
    dbg_memory_entry_t* chunk = new_chunk(N1, free_list);
    if (!chunk) return false;
    chunks[chunks_used++] = chunk;
    free_list = chunk;
    return true;
}

template <uint32_t N0, uint32_t N1, uint32_t B, uint32_t G>
void t_dbg_memory_tracker<N0, N1, B, G>::add(uint64_t address, uint64_t size)
{
    const uint32_t bucket = bucket_of(address);
    EnterCriticalSection(&lock);
    const uint64_t serial = next_serial++;
    if (!free_list && !grow()) {
        // No page could be had for another entry: the block stays untracked.
        LeaveCriticalSection(&lock);
        return;
    }
    dbg_memory_entry_t* entry = free_list;
    free_list = entry->next;
    if (address == break_address) check_failed(check_kind::NRETAIL_ASSERT, kTrackerPath, 189);
    if (serial == break_serial) check_failed(check_kind::NRETAIL_ASSERT, kTrackerPath, 190);
    if (static_cast<int64_t>(size) == break_size) check_failed(check_kind::NRETAIL_ASSERT, kTrackerPath, 191);
    entry->address = address;
    entry->size = size;
    entry->serial = serial;
    entry->next = buckets[bucket];
    buckets[bucket] = entry;
    ++live_count;
    total_bytes += size;
    LeaveCriticalSection(&lock);
}

template <uint32_t N0, uint32_t N1, uint32_t B, uint32_t G>
void t_dbg_memory_tracker<N0, N1, B, G>::remove(uint64_t address)
{
    const uint32_t bucket = bucket_of(address);
    EnterCriticalSection(&lock);
    dbg_memory_entry_t** link = &buckets[bucket];
    while (*link && (*link)->address != address) link = &(*link)->next;
    if (!*link) {
        LeaveCriticalSection(&lock);
        check_failed(check_kind::NRETAIL_BREAK, kTrackerPath, 246);
        return;
    }
    dbg_memory_entry_t* entry = *link;
    *link = entry->next;
    --live_count;
    total_bytes -= entry->size;
    entry->address = 0;
    entry->size = 0;
    entry->next = free_list;
    free_list = entry;
    LeaveCriticalSection(&lock);
}

template <uint32_t N0, uint32_t N1, uint32_t B, uint32_t G>
bool t_dbg_memory_tracker<N0, N1, B, G>::resize(uint64_t address, uint64_t size)
{
    EnterCriticalSection(&lock);
    dbg_memory_entry_t* entry = buckets[bucket_of(address)];
    while (entry && entry->address != address) entry = entry->next;
    if (entry) {
        total_bytes = total_bytes - entry->size + size;
        entry->size = size;
    }
    LeaveCriticalSection(&lock);
    return entry != nullptr;
}

template <uint32_t N0, uint32_t N1, uint32_t B, uint32_t G>
void t_dbg_memory_tracker<N0, N1, B, G>::get_stats(uint64_t* count, uint64_t* bytes)
{
    EnterCriticalSection(&lock);
    *count = live_count;
    *bytes = total_bytes;
    LeaveCriticalSection(&lock);
}

template <uint32_t N0, uint32_t N1, uint32_t B, uint32_t G>
void t_dbg_memory_tracker<N0, N1, B, G>::finalize()
{
    if (!chunks) return;
    if (live_count != 0) {
        print(QEL_SL_TAG "%s() memory leak !! count = %d\n", name(), static_cast<int>(live_count));
        EnterCriticalSection(&lock);
        for (uint32_t b = 0; b < B; ++b) {
            for (dbg_memory_entry_t* e = buckets[b]; e; e = e->next) {
                print(QEL_SL_TAG "%016lld:%p:%016lld\n", static_cast<long long>(e->serial),
                      reinterpret_cast<void*>(e->address), static_cast<long long>(e->size));
            }
        }
        LeaveCriticalSection(&lock);
        check_failed(check_kind::NRETAIL_BREAK, kTrackerPath, 84);
    }
    for (uint32_t i = 0; i < chunks_used; ++i) VirtualFree(chunks[i], 0, MEM_RELEASE);
    HeapFree(GetProcessHeap(), 0, chunks);
    chunks = nullptr;
    chunks_used = 0;
    chunks_capacity = 0;
    free_list = nullptr;
    live_count = 0;
    total_bytes = 0;
    std::memset(buckets, 0, sizeof buckets);
    critical_section_finalize(&lock);
}

template class t_dbg_memory_tracker<65536, 8192, 262144, 16>;
template class t_dbg_memory_tracker<1024, 512, 256, 16>;

}  // namespace sl
}  // namespace qel
