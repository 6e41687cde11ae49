// The file cache: one reserved address range whose committed part holds the data blocks,
// the name entries and the block descriptors; an ordered tree of names, each with an ordered
// tree of its cached blocks; a least-recently-used order over the blocks; exclusions; and the
// lending of whole blocks to the kernel memory allocator.
//
// A block is pinned while it loads and while readers copy from it. Pins are taken under the
// name lock; the lock-free steps (load done, reader done) only move a pin between nonzero
// values or drop it to zero. So a block whose pin reads 0 under the name lock is free of
// users: eviction takes only such blocks. A purge takes held blocks out of their tree at once
// and leaves their return to the pool to the last holder.
#include <cstdarg>
#include <cstring>
#include <new>

#include "sl/qel_sl_archive.h"
#include "sl/qel_sl_filecache_hooks.h"
#include "sl/qel_sl_handle.h"
#include "sl/qel_sl_log.h"
#include "sl/qel_sl_path.h"
#include "sl/qel_sl_poison.h"
#include "sl/qel_sl_thread.h"
#include "sl/qel_sl_time.h"
#include "qel_sl_file_internal.h"
#include "qel_sl_filecache_internal.h"

namespace qel {

// ---- keys and exclusions ----

void csl_filecache_name::cache_name_t::set(const char* path)
{
    key = filecache_name_key(name, sizeof name, path);
}

int csl_filecache_name::cache_name_t::compare(const cache_name_t& other) const
{
    const auto a = static_cast<int32_t>(key), b = static_cast<int32_t>(other.key);
    if (a != b) return a < b ? -1 : 1;
    for (uint32_t i = 0; i < sizeof name; ++i) {
        const auto x = static_cast<int8_t>(name[i]), y = static_cast<int8_t>(other.name[i]);
        if (x != y) return x < y ? -1 : 1;
        if (x == 0) break;
    }
    return 0;
}

bool csl_filecache_exclude::matches(const csl_filecache_name::cache_name_t& key) const
{
    const char* t = pattern.name;
    const char* n = key.name;
    const size_t e = std::strlen(t), len = std::strlen(n);
    switch (kind) {
    case EXACT: return std::strcmp(n, t) == 0;
    // The pattern's first character stands for at least two characters of the name.
    case SUFFIX: return len > e && (e == 0 || std::memcmp(n + len - (e - 1), t + 1, e - 1) == 0);
    case PREFIX: return len >= e && std::memcmp(n, t, e) == 0;
    case CONTAINS: return std::strstr(n, t) != nullptr;
    default: return false;
    }
}

namespace sl {

namespace {

using cache_name_t = csl_filecache_name::cache_name_t;

// Waits for blocks in use before eviction gives up, and lookups of a block that keeps being
// reloaded before a read gives up.
constexpr uint32_t kEvictWaitMilliseconds = 250;
constexpr uint32_t kReadRounds = 64;

// Sizes handed to lending count in whole blocks; 0 counts as one.
uint64_t round_block(uint64_t size)
{
    return size ? (size + kCacheBlockSize - 1) & ~(kCacheBlockSize - 1) : kCacheBlockSize;
}

uint32_t pin_load(const csl_filecache_data* d) { return __atomic_load_n(&d->pin, __ATOMIC_ACQUIRE); }

void add_reference(csl_filecache_name* entry)
{
    if (__atomic_fetch_add(&entry->reference_count, 1, __ATOMIC_ACQ_REL) < 1)
        check_failed(check_kind::NRETAIL_ASSERT, kFileCachePath, 0);
}

// Drops one reference; the name lock is held for writing.
void release_locked(const filecache_view& fc, csl_filecache_name* entry)
{
    const int32_t before = __atomic_fetch_sub(&entry->reference_count, 1, __ATOMIC_ACQ_REL);
    if (before < 1) check_failed(check_kind::NRETAIL_ASSERT, kFileCachePath, 0);
    if (before != 1) return;
    if (!entry->blocks.empty()) check_failed(check_kind::ASSERT, kFileCachePath, 0);
    fc.names().erase(entry, entry->key);
    entry->blocks.clear();
    fc.entry_pool()->free(entry);
}

// Nothing left of a descriptor's use but its data block.
void clear_use(csl_filecache_data* d)
{
    d->links = avl_link{0, 0};
    d->owner = nullptr;
    d->index = 0;
    d->prev = d->next = nullptr;
    __atomic_store_n(&d->pin, 0u, __ATOMIC_RELEASE);
}

// A free descriptor's data block is free space: poisoned until the descriptor is taken again.
void data_free(const filecache_view& fc, csl_filecache_data* d)
{
    if (d->data) region_poison(d->data, kCacheBlockSize);
    clear_use(d);
    fc.data_pool()->free(d);
}

// Takes a cached block out of its owner's tree (dropping the owner's reference held by the
// block) and out of the recency list. Name and data lock held for writing.
void detach_block(const filecache_view& fc, csl_filecache_data* d)
{
    if (csl_filecache_name* owner = d->owner) {
        owner->blocks.erase(d, d->index);
        d->owner = nullptr;
        release_locked(fc, owner);
    }
    fc.recency().remove(d);
}

// A block leaves the cache: free at once when nobody holds it, else marked so that the last
// holder frees it. Name and data lock held for writing.
void retire_block(const filecache_view& fc, csl_filecache_data* d)
{
    detach_block(fc, d);
    if (__atomic_fetch_or(&d->pin, kPinDropped, __ATOMIC_ACQ_REL) == 0) data_free(fc, d);
}

// One reader less; the last reader of a retired block frees it.
void unpin(const filecache_view& fc, csl_filecache_data* d)
{
    if (__atomic_fetch_sub(&d->pin, 1u, __ATOMIC_ACQ_REL) == (kPinDropped | 1u)) data_free(fc, d);
}

// One reader more unless the block is loading; under the name lock.
bool try_pin(csl_filecache_data* d)
{
    uint32_t old = pin_load(d);
    while (!(old & kPinLoading)) {
        if (__atomic_compare_exchange_n(&d->pin, &old, old + 1, true, __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE)) return true;
    }
    return false;
}

// The least recently used block that nobody holds, evicted; null when every cached block is
// loading or read from. Takes both locks (the caller may hold the name lock).
csl_filecache_data* evict_one(const filecache_view& fc, bool* any_cached)
{
    fc.name_lock().lock();
    fc.data_lock().lock();
    csl_filecache_data* found = nullptr;
    *any_cached = fc.recency().first != nullptr;
    for (csl_filecache_data* d = fc.recency().first; d; d = d->next) {
        if (pin_load(d) == 0) {
            found = d;
            break;
        }
    }
    if (found) detach_block(fc, found);
    fc.data_lock().unlock();
    fc.name_lock().unlock();
    return found;
}

// A free block descriptor (fields cleared but its data pointer), evicting as needed; null
// when nothing could be evicted within the wait.
csl_filecache_data* data_take(const filecache_view& fc)
{
    uint64_t start = 0;
    for (;;) {
        csl_filecache_data* d = static_cast<csl_filecache_data*>(fc.data_pool()->alloc(sizeof(csl_filecache_data)));
        bool any_cached = false;
        if (!d) d = evict_one(fc, &any_cached);
        if (d) {
            clear_use(d);
            if (d->data) region_unpoison(d->data, kCacheBlockSize);
            return d;
        }
        // Blocks in use are never evicted: wait a while for one to be let go, then fail.
        if (!start) start = performance_counter();
        if (!any_cached || counter_to_milliseconds(performance_counter() - start) >= kEvictWaitMilliseconds) {
            check_failed(check_kind::ASSERT, kFileCachePath, 0);
            return nullptr;
        }
        thread_yield();
    }
}

// An entry slot; a data block is cut into entry slots when none is left.
void* entry_take(const filecache_view& fc)
{
    if (void* slot = fc.entry_pool()->alloc(kCacheEntrySlot)) return slot;
    fc.name_lock().lock();
    csl_filecache_data* d = data_take(fc);
    fc.name_lock().unlock();
    if (!d) return nullptr;
    if (!d->data) {
        check_failed(check_kind::ASSERT, kFileCachePath, 0);
        data_free(fc, d);
        return nullptr;
    }
    __atomic_fetch_sub(&fc.available(), 1, __ATOMIC_ACQ_REL);
    // The block's descriptor stays out of both pools for the life of the cache.
    for (uint32_t i = 0; i + 1 < kCacheEntriesPerBlock; ++i)
        fc.entry_pool()->free(d->data + uint64_t(i) * kCacheEntrySlot);
    const uint64_t slots = uint64_t(kCacheEntriesPerBlock) * kCacheEntrySlot;
    region_poison(d->data + slots, kCacheBlockSize - slots);
    return d->data + uint64_t(kCacheEntriesPerBlock - 1) * kCacheEntrySlot;
}

// Drops every block of the name's entry; the entry stays while a file holds it. Name lock
// held for writing.
void purge_locked(const filecache_view& fc, csl_filecache_name* entry)
{
    fc.data_lock().lock();
    add_reference(entry);
    for (;;) {
        filecache_block_tree::trace_t trace;
        csl_filecache_data* d = entry->blocks.leftmost(&trace);
        if (!d) break;
        retire_block(fc, d);
    }
    release_locked(fc, entry);
    fc.data_lock().unlock();
}

void purge_key(const filecache_view& fc, const cache_name_t& key)
{
    if (filecache_excluded(key)) return;
    fc.name_lock().lock();
    if (csl_filecache_name* entry = fc.names().find(key)) purge_locked(fc, entry);
    fc.name_lock().unlock();
}

// Gives lent or failed-lend descriptors back: recommitted, into the pool.
void give_back(const filecache_view& fc, t_pointer_list<csl_filecache_data>& list)
{
    while (csl_filecache_data* d = list.first) {
        VirtualAlloc(d->data, kCacheBlockSize, MEM_COMMIT, PAGE_READWRITE);
        list.remove(d);
        data_free(fc, d);
    }
}

// The bytes of block B of the record's file: copies the piece [P, P + L) and advances.
int64_t finish_piece(const filecache_view& fc, file_handle_internal_t* record, csl_filecache_data* d, uint64_t P,
                     uint64_t F, uint64_t L, bool copy)
{
    record->position = P + L;
    if (copy) std::memcpy(static_cast<uint8_t*>(record->buffer) + record->transferred, d->data + (P - F), L);
    unpin(fc, d);
    return static_cast<int64_t>(L);
}

}  // namespace

// ---- layout, start and end ----

filecache_layout_t filecache_layout(uint64_t size)
{
    filecache_layout_t l{};
    l.committed = (size + kCacheBlockSize - 1) & ~(kCacheBlockSize - 1);
    if (l.committed < kCacheMinCommit) l.committed = kCacheMinCommit;
    l.reservation = 4 * l.committed < kCacheMinReserve ? kCacheMinReserve : 4 * l.committed;
    const uint64_t descriptors = (size / kCacheBlockSize - 1) * kCacheDataSlot;
    l.metadata = (descriptors + kCacheBlockSize - 1) & ~(kCacheBlockSize - 1);
    l.entry_space = l.metadata - descriptors;
    if (l.entry_space < kCacheEntrySpaceThreshold) {
        l.metadata += kCacheBlockSize;
        l.entry_space += kCacheBlockSize;
    }
    l.blocks = (size - l.metadata) / kCacheBlockSize;
    l.entry_slots = l.entry_space / kCacheEntrySlot;
    return l;
}

namespace {

// Gives back what the start made besides the preload service: pools, the lending address
// allocator and the address range; the cache is inactive afterwards.
void release_memory(const filecache_view& fc)
{
    delete fc.entry_pool();
    delete fc.data_pool();
    fc.entry_pool() = nullptr;
    fc.data_pool() = nullptr;
    if (csl_memory* ranges = fc.lend_ranges()) {
        ranges->~csl_memory();
        mem_free(ranges);
    }
    fc.lend_ranges() = nullptr;
    // The committed range goes back with every byte addressable.
    if (fc.committed_base()) region_unpoison(fc.committed_base(), fc.committed_size());
    if (fc.committed_base()) VirtualFree(fc.committed_base(), fc.committed_size(), MEM_DECOMMIT);
    if (fc.reserve_base()) VirtualFree(fc.reserve_base(), 0, MEM_RELEASE);
    fc.committed_base() = nullptr;
    fc.committed_size() = 0;
    fc.committed_size_copy() = 0;
    fc.reserve_base() = nullptr;
    fc.reserve_size() = 0;
    fc.available() = 0;
    fc.names().root = 0;
    fc.recency() = t_pointer_list<csl_filecache_data>{};
    fc.excludes() = t_pointer_list<csl_filecache_exclude>{};
    fc.cache_base() = nullptr;
}

}  // namespace

HRESULT filecache_initialize(uint64_t size)
{
    if (size == 0) return 1;
    const filecache_view fc = filecache();
    // Below one block the layout does not hold; far above any memory it would overflow.
    if (fc.active() || size < kCacheBlockSize || size > (uint64_t(1) << 44)) return E_FAIL;
    const filecache_layout_t l = filecache_layout(size);

    auto* reserve = static_cast<uint8_t*>(VirtualAlloc(nullptr, l.reservation, MEM_RESERVE, PAGE_READWRITE));
    if (!reserve) return E_FAIL;
    fc.reserve_base() = reserve;
    fc.reserve_size() = l.reservation;
    if (void* memory = mem_alloc(sizeof(csl_memory), 16)) {
        auto* ranges = new (memory) csl_memory();
        fc.lend_ranges() = ranges;
        if (ranges->initialize(reinterpret_cast<uint64_t>(reserve + l.committed), l.reservation - l.committed,
                               kCacheLendUnit, nullptr) != 0) {
            ranges->~csl_memory();
            mem_free(memory);
            fc.lend_ranges() = nullptr;
        }
    }

    auto* committed = static_cast<uint8_t*>(VirtualAlloc(reserve, l.committed, MEM_COMMIT, PAGE_READWRITE));
    fc.committed_size() = l.committed;
    fc.committed_size_copy() = l.committed;
    fc.zero_1b0() = 0;
    fc.zero_1b8() = 0;
    fc.committed_base() = committed;
    fc.available() = 0;
    fc.data_pool() = committed ? csl_lockfree_pool_heap::create(kCacheDataSlot) : nullptr;
    fc.entry_pool() = committed ? csl_lockfree_pool_heap::create(kCacheEntrySlot) : nullptr;
    if (!fc.data_pool() || !fc.entry_pool()) {
        release_memory(fc);
        return E_FAIL;
    }

    fc.recency() = t_pointer_list<csl_filecache_data>{};
    fc.excludes() = t_pointer_list<csl_filecache_exclude>{};
    fc.names().root = 0;
    fc.cache_base() = committed;
    uint8_t* entries = committed + l.blocks * kCacheBlockSize;
    for (uint64_t i = 0; i < l.entry_slots; ++i) fc.entry_pool()->free(entries + i * kCacheEntrySlot);
    uint8_t* descriptors = entries + l.entry_slots * kCacheEntrySlot;
    for (uint64_t i = 0; i < l.blocks; ++i) {
        auto* d = new (descriptors + i * kCacheDataSlot) csl_filecache_data{};
        d->data = committed + i * kCacheBlockSize;
        data_free(fc, d);
    }
    // Behind the descriptors nothing is handed out.
    uint8_t* slack = descriptors + l.blocks * kCacheDataSlot;
    region_poison(slack, static_cast<size_t>(committed + l.committed - slack));
    fc.available() = static_cast<int32_t>(l.blocks);

    if (filecache_preload_start() != 0) {
        release_memory(fc);
        return E_FAIL;
    }
    return 0;
}

void filecache_finalize()
{
    const filecache_view fc = filecache();
    if (!fc.active()) return;
    fc.name_lock().lock();
    fc.data_lock().lock();
    while (csl_filecache_data* d = fc.recency().first) {
        detach_block(fc, d);
        data_free(fc, d);
    }
    while (csl_filecache_exclude* x = fc.excludes().first) {
        fc.excludes().remove(x);
        fc.entry_pool()->free(x);
    }
    fc.data_lock().unlock();
    fc.name_lock().unlock();
    release_memory(fc);
}

// ---- names ----

bool filecache_excluded(const cache_name_t& key)
{
    for (const csl_filecache_exclude* x = filecache().excludes().first; x; x = x->next)
        if (x->matches(key)) return true;
    return false;
}

csl_filecache_name* filecache_name_acquire(const char* path)
{
    const filecache_view fc = filecache();
    if (!fc.active()) return nullptr;
    cache_name_t key;
    key.set(path);
    if (filecache_excluded(key)) return nullptr;

    fc.name_lock().lock_read();
    csl_filecache_name* entry = fc.names().find(key);
    if (entry) add_reference(entry);
    fc.name_lock().unlock_read();
    if (entry) return entry;

    fc.name_lock().lock();
    entry = fc.names().find(key);
    if (entry) {
        add_reference(entry);
    } else if (void* slot = entry_take(fc)) {
        entry = static_cast<csl_filecache_name*>(slot);
        entry->links = avl_link{0, 0};
        entry->reference_count = 1;
        entry->zero = 0;
        entry->blocks.root = 0;
        std::memcpy(&entry->key, &key, sizeof key);
        fc.names().insert(entry, entry->key);
    }
    fc.name_lock().unlock();
    return entry;
}

void filecache_name_release(csl_filecache_name* entry)
{
    const filecache_view fc = filecache();
    if (!entry || !fc.active()) return;
    fc.name_lock().lock();
    release_locked(fc, entry);
    fc.name_lock().unlock();
}

// ---- hooks of the open-file records ----

void cache_open(file_handle_internal_t* record) { record->cache_entry = filecache_name_acquire(record->path); }

void cache_close(file_handle_internal_t* record)
{
    const filecache_view fc = filecache();
    if (!fc.active()) return;
    fc.name_lock().lock();
    if (auto* entry = static_cast<csl_filecache_name*>(record->cache_entry)) release_locked(fc, entry);
    record->cache_entry = nullptr;
    fc.name_lock().unlock();
}

void cache_invalidate(file_handle_internal_t* record)
{
    const filecache_view fc = filecache();
    if (!fc.active()) return;
    cache_name_t key;
    key.set(record->path);
    purge_key(fc, key);
}

int64_t cache_read(file_handle_internal_t* record, bool copy)
{
    const filecache_view fc = filecache();
    auto* entry = static_cast<csl_filecache_name*>(record->cache_entry);
    if (!fc.active() || !entry || (copy && !record->buffer)) return -1;
    const uint64_t P = record->position;
    const uint64_t file_size = record->size_limit;
    if ((P >> kCacheBlockShift) > UINT32_MAX) return -1;
    const auto B = static_cast<uint32_t>(P >> kCacheBlockShift);
    const uint64_t F = uint64_t{B} << kCacheBlockShift;
    uint64_t L = F + kCacheBlockSize - P;
    const uint64_t left = file_size > P ? file_size - P : 0;
    const uint64_t wanted = record->request_size > record->transferred ? record->request_size - record->transferred : 0;
    if (left < L) L = left;
    if (wanted < L) L = wanted;
    // Nothing to serve: a fill that still wants bytes can never get them (its position lies
    // at or past the end), so it fails instead of being queued again for ever.
    if (L == 0) return (!copy && wanted) ? -1 : 0;

    for (uint32_t round = 0; round < kReadRounds; ++round) {
        fc.name_lock().lock();
        csl_filecache_data* d = entry->blocks.find(B);
        if (d) {
            fc.data_lock().lock();
            fc.recency().remove(d);
            fc.recency().push_back(d);
            const bool pinned = try_pin(d);
            fc.data_lock().unlock();
            fc.name_lock().unlock();
            if (!pinned) {
                // Being loaded: wait for the load, then look again (it may have failed). A load
                // that fails, or a purged block's last holder, gives the descriptor back to the
                // pool at once, so it is watched only while it is still the entry's block,
                // under the name lock.
                spin_backoff backoff;
                for (bool loading = true; loading;) {
                    backoff.pause();
                    fc.name_lock().lock_read();
                    loading = entry->blocks.find(B) == d && (pin_load(d) & kPinLoading);
                    fc.name_lock().unlock_read();
                }
                continue;
            }
            filecache_log(QEL_SL_CACHE_TAG "file_cache hit %d:%d %s\n", static_cast<int>(B), static_cast<int>(L),
                          record->path);
            return finish_piece(fc, record, d, P, F, L, copy);
        }

        d = data_take(fc);
        if (!d) {
            fc.name_lock().unlock();
            return -1;
        }
        if (!d->data) {
            check_failed(check_kind::ASSERT, kFileCachePath, 0);
            data_free(fc, d);
            fc.name_lock().unlock();
            return -1;
        }
        add_reference(entry);
        d->owner = entry;
        d->index = B;
        __atomic_store_n(&d->pin, kPinLoading, __ATOMIC_RELEASE);
        entry->blocks.insert(d, B);
        fc.data_lock().lock();
        fc.recency().push_back(d);
        fc.data_lock().unlock();
        fc.name_lock().unlock();

        const uint64_t count = file_size - F < kCacheBlockSize ? file_size - F : kCacheBlockSize;
        // The bytes past the file's end in its last block are never handed out.
        region_expose(d->data, count, kCacheBlockSize);
        isl_file_access* access = file_system().os_access();
        const int64_t got = access ? access->read_at(record->handle, d->data, static_cast<uint32_t>(count), F) : -1;
        // A short block would hand out whatever the block held before: it fails like a
        // failed read.
        if (got != static_cast<int64_t>(count)) {
            fc.name_lock().lock();
            fc.data_lock().lock();
            if (!(pin_load(d) & kPinDropped)) detach_block(fc, d);
            fc.data_lock().unlock();
            fc.name_lock().unlock();
            data_free(fc, d);
            return -1;
        }
        // Loaded: the loader becomes its first reader in one step.
        __atomic_fetch_add(&d->pin, kPinLoading + 1u, __ATOMIC_ACQ_REL);
        return finish_piece(fc, record, d, P, F, L, copy);
    }
    return -1;
}

// ---- exclusions, invalidation, flush, information ----

void filecache_exclude_add(const char* pattern, uint64_t flags)
{
    shared_state* state = current_state();
    if (state->init_thread_id != GetCurrentThreadId()) check_failed(check_kind::NRETAIL_ASSERT, kFileCachePath, 0);
    const filecache_view fc(state);
    if (!fc.active()) return;
    void* slot = entry_take(fc);
    if (!slot) {
        check_failed(check_kind::ASSERT, kFileCachePath, 0);
        return;
    }
    auto* x = new (slot) csl_filecache_exclude{};
    char normal[kFilePathSize];
    path_normalize(normal, pattern ? pattern : "");
    x->pattern.set(normal);
    const char* t = x->pattern.name;
    const size_t e = std::strlen(t);
    if (flags) {
        x->kind = (flags & FILECACHE_EXCLUDE_PREFIX)     ? csl_filecache_exclude::PREFIX
                  : (flags & FILECACHE_EXCLUDE_CONTAINS) ? csl_filecache_exclude::CONTAINS
                  : (flags & FILECACHE_EXCLUDE_SUFFIX)   ? csl_filecache_exclude::SUFFIX
                                                         : csl_filecache_exclude::EXACT;
    } else if (t[0] == '*') {
        if (t[1] != '.') check_failed(check_kind::ASSERT, kFileCachePath, 0);
        x->kind = csl_filecache_exclude::SUFFIX;
    } else if (e && t[e - 1] == '/') {
        x->kind = csl_filecache_exclude::PREFIX;
    } else {
        x->kind = csl_filecache_exclude::EXACT;
    }
    if (filecache_excluded(x->pattern)) {
        fc.entry_pool()->free(x);
        return;
    }
    fc.excludes().push_back(x);
}

void filecache_exclude_clear()
{
    const filecache_view fc = filecache();
    if (!fc.active()) return;
    while (csl_filecache_exclude* x = fc.excludes().first) {
        fc.excludes().remove(x);
        fc.entry_pool()->free(x);
    }
}

void filecache_invalidate(const char* path)
{
    const filecache_view fc = filecache();
    if (!fc.active() || !path) return;
    cache_name_t key;
    key.set(path);
    purge_key(fc, key);
}

void filecache_flush()
{
    const filecache_view fc = filecache();
    if (!fc.active()) return;
    filecache_preload_abort();
    // Wait a while for the primary worker to go idle. Purging is safe against readers, so
    // a worker that stays busy does not hold the flush up for ever.
    const uint64_t start = performance_counter();
    file_request_info_t info;
    while (file_get_current_request(&info, false) == 0 &&
           counter_to_milliseconds(performance_counter() - start) < 3000)
        thread_sleep(0);
    fc.name_lock().lock();
    // Each pass purges the first entry that still has blocks; purged entries keep none, so
    // every entry is purged once and entries leaving the tree disturb no walk.
    for (;;) {
        filecache_name_tree::trace_t trace;
        csl_filecache_name* entry = fc.names().leftmost(&trace);
        while (entry && entry->blocks.empty()) entry = fc.names().next(&trace);
        if (!entry) break;
        purge_locked(fc, entry);
    }
    fc.name_lock().unlock();
}

void filecache_get_info(filecache_info_t* out)
{
    if (!out) return;
    const filecache_view fc = filecache();
    out->committed_base = reinterpret_cast<uint64_t>(fc.committed_base());
    out->reserved = 0;
    out->committed_size = fc.committed_size();
    out->available_bytes = uint64_t(int64_t{__atomic_load_n(&fc.available(), __ATOMIC_ACQUIRE)}) * kCacheBlockSize;
}

// ---- lending ----

void* filecache_lend_memory(filecache_piece_list_t* list, uint64_t size)
{
    const filecache_view fc = filecache();
    if (!fc.active() || !list || size > (uint64_t(1) << 40)) return nullptr;
    const uint64_t rounded = round_block(size);
    const auto K = static_cast<int32_t>(rounded / kCacheBlockSize);
    if (__atomic_load_n(&fc.available(), __ATOMIC_ACQUIRE) < K + kCacheLendReserve) return nullptr;
    if (__atomic_fetch_sub(&fc.available(), K, __ATOMIC_ACQ_REL) < K + kCacheLendReserve) {
        __atomic_fetch_add(&fc.available(), K, __ATOMIC_ACQ_REL);
        return nullptr;
    }

    t_pointer_list<csl_filecache_data> lent;
    bool complete = true;
    fc.name_lock().lock();
    for (int32_t i = 0; i < K; ++i) {
        csl_filecache_data* d = data_take(fc);
        if (!d) {
            complete = false;
            break;
        }
        lent.push_back(d);
        VirtualFree(d->data, kCacheBlockSize, MEM_DECOMMIT);
    }
    fc.name_lock().unlock();

    uint64_t address = 0;
    if (complete && fc.lend_ranges()) {
        fc.lend_lock().lock();
        address = fc.lend_ranges()->alloc(rounded, 0, 0);
        fc.lend_lock().unlock();
        if (address && !VirtualAlloc(reinterpret_cast<void*>(address), rounded, MEM_COMMIT, PAGE_READWRITE)) {
            fc.lend_lock().lock();
            fc.lend_ranges()->free(address, rounded);
            fc.lend_lock().unlock();
            address = 0;
        }
    }
    if (!address) {
        give_back(fc, lent);
        __atomic_fetch_add(&fc.available(), K, __ATOMIC_ACQ_REL);
        return nullptr;
    }
    list->first = lent.first;
    list->last = lent.last;
    return reinterpret_cast<void*>(address);
}

void filecache_return_memory(filecache_piece_list_t* list, void* address, uint64_t size)
{
    const filecache_view fc = filecache();
    if (!fc.active() || !list) return;
    const uint64_t rounded = round_block(size);
    VirtualFree(address, rounded, MEM_DECOMMIT);
    if (fc.lend_ranges()) {
        fc.lend_lock().lock();
        fc.lend_ranges()->free(reinterpret_cast<uint64_t>(address), rounded);
        fc.lend_lock().unlock();
    }
    t_pointer_list<csl_filecache_data> lent;
    lent.first = static_cast<csl_filecache_data*>(list->first);
    lent.last = static_cast<csl_filecache_data*>(list->last);
    give_back(fc, lent);
    list->first = list->last = nullptr;
    __atomic_fetch_add(&fc.available(), static_cast<int32_t>(rounded / kCacheBlockSize), __ATOMIC_ACQ_REL);
}

// ---- file primitives of the cache ----

HRESULT file_open_callback(handle_t* out, const char* path, file_callback_fn callback, uint64_t value,
                           uint32_t priority)
{
    if (out) *out = 0;
    char normal[kFilePathSize];
    path_normalize(normal, path ? path : "");
    file_handle_internal_t* record = file_handle_create(normal);
    if (!record) {
        if (callback) callback(0, file_status(FILE_OP_OPEN, FILE_STATE_READY, FILE_ERR_TOOMANYFILES), value);
        return E_FAIL;
    }
    record->lock.lock();
    file_flags_set(record, FILE_FLAG_BACKGROUND);
    file_handle_set_callback(record, 0, callback, value);
    file_handle_begin_io(record);
    record->lock.unlock();
    const handle_t handle = record->handle;

    handle_t archive = 0;
    int32_t file_id = -1;
    const int32_t found = archive_find_path(&archive, &file_id, record->path);
    file_async_worker* worker = file_system().primary_worker();
    if (found == -1 && worker) {
        if (out) *out = handle;
        worker->request(handle, FILE_OP_OPEN, priority);
        return 0;
    }
    if (found == 0 && archive && file_id >= 0) {
        const uint32_t status = file_status(FILE_OP_OPEN, FILE_STATE_READY, 0);
        record->lock.lock();
        file_handle_bind_archive(record, archive, static_cast<uint32_t>(file_id));
        record->status = status;
        file_handle_end_io(record);
        record->lock.unlock();
        if (out) *out = handle;
        if (callback) callback(handle, status, value);
        return 0;
    }
    // The archive root lacks the file, or no worker can serve a device open.
    const uint32_t status =
        file_status(FILE_OP_OPEN, FILE_STATE_READY, found == -1 ? FILE_ERR_CANNOTOPEN : FILE_ERR_NOEXISTFILE);
    record->lock.lock();
    record->status = status;
    file_handle_end_io(record);
    record->lock.unlock();
    if (callback) callback(0, status, value);
    file_handle_release(record);
    return E_FAIL;
}

HRESULT file_cache_fill(handle_t handle, uint32_t count, file_callback_fn callback, uint64_t value, uint32_t priority)
{
    file_handle_internal_t* record = file_handle_lookup(handle);
    uint32_t error = FILE_ERR_NOTOPENED;
    if (record) {
        record->lock.lock();
        const uint32_t flags = file_flags(record);
        file_async_worker* worker = file_worker_for(record);
        if (record->handle == handle && (flags & FILE_FLAG_READ) && worker) {
            if (!(flags & FILE_FLAG_BUSY)) {
                file_handle_queue_transfer(record, worker, FILE_OP_PRELOAD, count, nullptr, callback, value, priority);
                return 0;
            }
            error = FILE_ERR_NOTREADY;
        }
        record->lock.unlock();
    }
    if (callback) callback(handle, file_status(FILE_OP_PRELOAD, FILE_STATE_READY, error), value);
    return E_FAIL;
}

// ---- the cache log ----

void filecache_log(const char* format, ...)
{
    debug_table* debug = current_debug();
    if (!debug || !debug->cache_log_switch) return;
    va_list args;
    va_start(args, format);
    vprint(format, args);
    va_end(args);
}

}  // namespace sl
}  // namespace qel
