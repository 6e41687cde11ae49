// Inside the file cache: its records (name entries, block descriptors, exclusions, preload
// commands), its fields of the shared state and the debug table at their offsets, and the
// operations the preload service shares with the cache proper.
#pragma once

#include <cstddef>
#include <cstdint>

#include "sl/qel_csl_memory.h"
#include "sl/qel_csl_pool_heap.h"
#include "sl/qel_sl_container.h"
#include "sl/qel_sl_file.h"
#include "sl/qel_sl_filecache.h"
#include "sl/qel_sl_lock.h"
#include "sl/qel_sl_shared_state.h"

namespace qel {

class csl_filecache_name;

// One 256 KiB block of the committed range and what it caches (one 64-byte descriptor slot).
// The descriptor owns its data block for the life of the cache.
class csl_filecache_data {
public:
    avl_link links;               // member of the owner's block tree
    csl_filecache_name* owner;    // null while free or lent
    uint8_t* data;
    uint32_t index;               // block index in the file: offset >> 18
    // Bit 31: being loaded from the device; bits 0-29: readers copying from it; bit 30: taken
    // out of its tree while held, so that the last holder gives it back to the pool.
    uint32_t pin;
    csl_filecache_data* prev;     // recency list, or a lending list while lent
    csl_filecache_data* next;
};
static_assert(sizeof(csl_filecache_data) <= 64);

using filecache_block_tree =
    t_avl_tree<csl_filecache_data, uint32_t,
               t_avl_tree_value_linker<csl_filecache_data, uint32_t, offsetof(csl_filecache_data, links),
                                       offsetof(csl_filecache_data, index)>,
               24>;

// A file name the cache knows (one 1088-byte entry slot), with the blocks cached of it.
class csl_filecache_name {
public:
    // The key of a name: length mod 512 in bits 0-8 and the byte sum in bits 9-31 of the key
    // word, then the name with A-Z folded to lower case.
    struct cache_name_t {
        uint32_t key;
        char name[sl::kFilePathSize];

        void set(const char* path);
        // < 0, 0 or > 0 as this key orders before, equal to or after the other.
        int compare(const cache_name_t& other) const;
    };

    avl_link links;               // member of the name tree
    int32_t reference_count;      // open handles holding it plus its cached blocks
    uint32_t zero;
    filecache_block_tree blocks;
    cache_name_t key;

    int compare_key(const cache_name_t& other) const { return other.compare(key); }
};
static_assert(sizeof(csl_filecache_name) <= 1088);

using filecache_name_tree =
    t_avl_tree<csl_filecache_name, csl_filecache_name::cache_name_t,
               t_avl_tree_linker<csl_filecache_name, csl_filecache_name::cache_name_t,
                                 offsetof(csl_filecache_name, links)>,
               24>;

// A name that is never cached (one entry slot).
class csl_filecache_exclude {
public:
    enum : uint32_t { EXACT = 0, SUFFIX = 1, PREFIX = 2, CONTAINS = 3 };

    uint32_t kind;
    csl_filecache_exclude* prev;
    csl_filecache_exclude* next;
    csl_filecache_name::cache_name_t pattern;

    bool matches(const csl_filecache_name::cache_name_t& key) const;
};
static_assert(sizeof(csl_filecache_exclude) <= 1088);

namespace sl {

// One command of the preload service (a slot of the command pool).
struct preload_cmd_info_t {
    handle_t file;                // open file handle, 0 for none
    uint32_t flags;               // the caller's; bit 0: locate an archive entry on the thread
    int32_t result;               // -1 while an operation is outstanding, else its completion word
    int32_t state;
    uint64_t offset;
    uint64_t size;                // 0: the whole file
    preload_cmd_info_t* prev;     // pending list or archive-ready list
    preload_cmd_info_t* next;
    preload_cmd_info_t* queue_next;  // incoming queue
    handle_t archive;             // archive loaded by an archive command
    char path[kFilePathSize];
    char archive_name[kFilePathSize];
    uint32_t release_mode;        // torn down because the service stops
};

}  // namespace sl
}  // namespace qel

QEL_TYPE_NAME(qel::csl_filecache_data, "class qel::csl_filecache_data");
QEL_TYPE_NAME(qel::csl_filecache_exclude, "class qel::csl_filecache_exclude");
QEL_TYPE_NAME(qel::sl::preload_cmd_info_t, "struct qel::sl::preload_cmd_info_t");

namespace qel {
namespace sl {

constexpr uint64_t kCacheBlockSize = 0x40000;
constexpr uint32_t kCacheBlockShift = 18;
constexpr uint64_t kCacheMinCommit = 0x140000;
constexpr uint64_t kCacheMinReserve = 0x20000000;
constexpr uint64_t kCacheLendUnit = 0x10000;
constexpr uint32_t kCacheEntrySlot = 1088;
constexpr uint32_t kCacheDataSlot = 64;
constexpr uint32_t kCacheEntriesPerBlock = 240;
constexpr int32_t kCacheLendReserve = 4;
constexpr uint64_t kCacheEntrySpaceThreshold = 0x8800;
constexpr uint32_t kPreloadCommands = 4096;

constexpr uint32_t kPinLoading = 0x80000000u;
constexpr uint32_t kPinDropped = 0x40000000u;

constexpr const char* kFileCachePath = "sdk/qel_lib4/source/sl/qel_csl_file_cache";

// The file cache's fields of the shared state and the debug table, at their offsets.
struct filecache_view {
    uint8_t* base;
    explicit filecache_view(shared_state* state) : base(reinterpret_cast<uint8_t*>(state)) {}
    template <class T>
    T& at(size_t offset) const
    {
        return *reinterpret_cast<T*>(base + offset);
    }
    t_pointer_list<csl_filecache_data>& recency() const { return at<t_pointer_list<csl_filecache_data>>(0x0A8); }
    t_pointer_list<csl_filecache_exclude>& excludes() const
    {
        return at<t_pointer_list<csl_filecache_exclude>>(0x0B8);
    }
    filecache_name_tree& names() const { return at<filecache_name_tree>(0x0C8); }
    uint8_t*& cache_base() const { return at<uint8_t*>(0x0D0); }
    csl_lockfree_pool_heap*& data_pool() const { return at<csl_lockfree_pool_heap*>(0x0D8); }
    csl_lockfree_pool_heap*& entry_pool() const { return at<csl_lockfree_pool_heap*>(0x0E0); }
    handle_t& preload_thread() const { return at<handle_t>(0x0E8); }
    handle_t& preload_semaphore() const { return at<handle_t>(0x0EC); }
    csl_lockfree_pool_heap*& command_pool() const { return at<csl_lockfree_pool_heap*>(0x0F0); }
    t_pointer_list<preload_cmd_info_t>& pending() const { return at<t_pointer_list<preload_cmd_info_t>>(0x0F8); }
    t_pointer_list<preload_cmd_info_t>& archives_ready() const
    {
        return at<t_pointer_list<preload_cmd_info_t>>(0x108);
    }
    uint64_t& committed_size() const { return at<uint64_t>(0x1A8); }
    uint64_t& zero_1b0() const { return at<uint64_t>(0x1B0); }
    uint64_t& zero_1b8() const { return at<uint64_t>(0x1B8); }
    uint8_t*& committed_base() const { return at<uint8_t*>(0x1C0); }
    spinlock_t& lend_lock() const { return at<spinlock_t>(0x1D8); }
    // The lending address allocator: our range allocator is larger than the 80 bytes the
    // record keeps for it, so the record holds its address.
    csl_memory*& lend_ranges() const { return at<csl_memory*>(0x1E0); }
    uint64_t& committed_size_copy() const { return at<uint64_t>(0x230); }
    int32_t& available() const { return at<int32_t>(0x238); }
    uint8_t*& reserve_base() const { return at<uint8_t*>(0x240); }
    uint64_t& reserve_size() const { return at<uint64_t>(0x248); }
    preload_cmd_info_t*& incoming_head() const { return at<preload_cmd_info_t*>(0x780); }
    preload_cmd_info_t*& incoming_tail() const { return at<preload_cmd_info_t*>(0x788); }
    spinlock_t& incoming_lock() const { return at<spinlock_t>(0x790); }
    uint32_t& incoming_length() const { return at<uint32_t>(0x794); }
    int32_t& incoming_counter() const { return at<int32_t>(0x7C0); }
    // Lock order: the name lock before the data lock.
    recursive_rwspinlock_t& data_lock() const { return state()->file_cache_data_lock.lock; }
    recursive_rwspinlock_t& name_lock() const { return state()->file_cache_name_lock.lock; }
    shared_state* state() const { return reinterpret_cast<shared_state*>(base); }
    bool active() const { return cache_base() != nullptr; }
};

inline filecache_view filecache() { return filecache_view(current_state()); }

// The preload status of the debug table.
struct preload_status_view {
    uint8_t* base;
    explicit preload_status_view(debug_table* debug) : base(reinterpret_cast<uint8_t*>(debug)) {}
    rwspinlock_t& lock() const { return *reinterpret_cast<rwspinlock_t*>(base + 0x480); }
    uint32_t& count() const { return *reinterpret_cast<uint32_t*>(base + 0x484); }
    char* path() const { return reinterpret_cast<char*>(base + 0x488); }
};

// The layout of a cache of `size` bytes (at least 256 KiB).
struct filecache_layout_t {
    uint64_t committed;     // C
    uint64_t reservation;   // R
    uint64_t metadata;      // M
    uint64_t entry_space;   // E
    uint64_t blocks;        // N
    uint64_t entry_slots;
};
filecache_layout_t filecache_layout(uint64_t size);

// The name entry of a path with one more reference, made when new; null when the cache is
// inactive, the name is excluded or no entry slot could be had.
csl_filecache_name* filecache_name_acquire(const char* path);
// Drops one reference (under the name lock); the entry goes when none is left.
void filecache_name_release(csl_filecache_name* entry);
// Whether an exclusion covers the key.
bool filecache_excluded(const csl_filecache_name::cache_name_t& key);

// Prints a line of the cache log while its switch is on.
void filecache_log(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The preload service's part of the cache's start: command pool, semaphore and thread.
HRESULT filecache_preload_start();

}  // namespace sl
}  // namespace qel
