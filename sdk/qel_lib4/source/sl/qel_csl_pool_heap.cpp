// SDK pool heaps: the lock-free pool, its spin-locked twin and the allocator with pool.
#include "sl/qel_csl_pool_heap.h"

#include <cstring>
#include <new>

#include "sl/qel_sl_log.h"
#include "sl/qel_sl_poison.h"

namespace qel {

namespace {

constexpr const char* kPoolPath = "sdk/qel_lib4/source/sl/qel_csl_pool_heap";
constexpr const char* kPoolImplementPath = "sdk/qel_lib4/include/sl/implement/qel_csl_pool_heap_implement";
constexpr uint64_t kAddressBits = 0xFFFFFFFFFFFFull;
constexpr uint64_t kNotOwned = 1;

uint32_t round8(uint32_t size) { return (size + 7) & ~7u; }

// A layout whose blocks can hold their link and whose total fits the 32-bit byte count.
bool layout_fits(uint32_t block_size, uint32_t count)
{
    return count == 0 || (round8(block_size) != 0 && csl_lockfree_pool_heap::get_memory_size(block_size, count) <= UINT32_MAX);
}

// Links every block to the one after it, in address order; the last links to 0.
void thread_blocks(uint8_t* base, uint32_t block_size, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i) {
        const uint64_t next = i + 1 < count ? reinterpret_cast<uint64_t>(base + uint64_t(i + 1) * block_size) : 0;
        std::memcpy(base + uint64_t(i) * block_size, &next, sizeof next);
    }
}

uint8_t* head_address(uint64_t head) { return reinterpret_cast<uint8_t*>(int64_t(head << 16) >> 16); }
uint64_t next_head(uint64_t head, uint64_t address) { return ((head >> 48) + 1) << 48 | (address & kAddressBits); }

// A free block's link lies among its poisoned bytes.
QEL_SL_REGION_CODE uint64_t load_link(const void* block)
{
    return __atomic_load_n(static_cast<const uint64_t*>(block), __ATOMIC_RELAXED);
}
QEL_SL_REGION_CODE void store_link(void* block, uint64_t link)
{
    __atomic_store_n(static_cast<uint64_t*>(block), link, __ATOMIC_RELAXED);
}

// Threads the blocks of a region and poisons them: none is handed out yet.
void lay_out_blocks(uint8_t* base, uint32_t block_size, uint32_t count)
{
    const uint64_t bytes = uint64_t(block_size) * count;
    sl::region_unpoison(base, bytes);
    thread_blocks(base, block_size, count);
    sl::region_poison(base, bytes);
}

// Raises a peak word to at least `count`.
void raise_peak(uint32_t* peak, uint32_t count)
{
    uint32_t seen = __atomic_load_n(peak, __ATOMIC_RELAXED);
    while (seen < count && !__atomic_compare_exchange_n(peak, &seen, count, true, __ATOMIC_RELAXED, __ATOMIC_RELAXED)) {
    }
}

// A block taken by calloc, cleared for the requested size.
void* cleared(void* block, uint64_t size)
{
    if (block) std::memset(block, 0, size);
    return block;
}

// A block of the pool behind an allocator with pool. Its size is the pool's block size
// (get_size says so), so all of it is live.
void* take_block(csl_lockfree_pool_heap* pool, uint64_t block_size, uint64_t size)
{
    void* block = pool->alloc(size);
    if (block) sl::region_unpoison(block, block_size);
    return block;
}

template <class Pool, class... Args>
Pool* make(Args... args)
{
    void* memory = sl::mem_alloc(sizeof(Pool), 16);
    if (!memory) return nullptr;
    Pool* pool = ::new (memory) Pool();
    if (pool->initialize(args...) != S_OK) {
        delete pool;
        return nullptr;
    }
    return pool;
}

}  // namespace

// ---- lock-free pool ----

uint64_t csl_lockfree_pool_heap::get_memory_size(uint32_t block_size, uint32_t count)
{
    return uint64_t(round8(block_size)) * count;
}

csl_lockfree_pool_heap::csl_lockfree_pool_heap()
    : block_size_(0),
      block_count_(0),
      head_(0),
      base_(nullptr),
      memory_(0),
      requested_size_(0),
      total_bytes_(0),
      in_use_(0),
      peak_(0)
{
}

csl_lockfree_pool_heap::~csl_lockfree_pool_heap()
{
    sl::quarantine_drop(this);
    // The region goes back to its owner as it came: every byte addressable.
    if (base_) sl::region_unpoison(base_, total_bytes_);
    if (memory_ && !(memory_ & kNotOwned)) sl::mem_free(reinterpret_cast<void*>(memory_));
}

csl_lockfree_pool_heap* csl_lockfree_pool_heap::create(uint32_t block_size, uint32_t count, void* memory)
{
    return make<csl_lockfree_pool_heap>(block_size, count, memory);
}

csl_lockfree_pool_heap* csl_lockfree_pool_heap::create(uint32_t block_size, uint32_t count)
{
    return make<csl_lockfree_pool_heap>(block_size, count);
}

csl_lockfree_pool_heap* csl_lockfree_pool_heap::create(uint32_t block_size)
{
    void* memory = sl::mem_alloc(sizeof(csl_lockfree_pool_heap), 16);
    if (!memory) return nullptr;
    auto* pool = ::new (memory) csl_lockfree_pool_heap();
    pool->initialize(block_size);
    return pool;
}

void csl_lockfree_pool_heap::initialize(uint32_t block_size)
{
    sl::quarantine_drop(this);  // a new layout: the blocks it held are gone
    block_size_ = round8(block_size);
    requested_size_ = block_size;
    block_count_ = 0;
    head_ = 0;
    base_ = nullptr;
    memory_ = 0;
    total_bytes_ = 0;
    in_use_ = 0;
    peak_ = 0;
}

HRESULT csl_lockfree_pool_heap::initialize(uint32_t block_size, uint32_t count)
{
    if (!layout_fits(block_size, count)) return E_FAIL;
    void* memory = sl::mem_alloc(get_memory_size(block_size, count), 64);
    if (!memory) return E_FAIL;
    initialize(block_size, count, memory);
    memory_ = reinterpret_cast<uint64_t>(memory);  // the pool's own
    return S_OK;
}

HRESULT csl_lockfree_pool_heap::initialize(uint32_t block_size, uint32_t count, void* memory)
{
    if (!layout_fits(block_size, count)) return E_FAIL;
    initialize(block_size);
    block_count_ = count;
    base_ = static_cast<uint8_t*>(memory);
    memory_ = reinterpret_cast<uint64_t>(memory) | kNotOwned;
    total_bytes_ = static_cast<uint32_t>(get_memory_size(block_size, count));
    lay_out_blocks(base_, block_size_, count);
    head_ = count ? reinterpret_cast<uint64_t>(base_) & kAddressBits : 0;
    return S_OK;
}

// Reads the links of free blocks, which stay poisoned until a block is taken.
QEL_SL_REGION_CODE void* csl_lockfree_pool_heap::alloc(uint64_t size)
{
    if (size > block_size_) return nullptr;
    uint64_t head = __atomic_load_n(&head_, __ATOMIC_ACQUIRE);
    uint8_t* block;
    for (;;) {
        block = head_address(head);
        if (!block) {
            // With no free block left, the oldest block of the quarantine is free again.
            if (!sl::region_poisoning || !give_back_oldest()) return nullptr;
            head = __atomic_load_n(&head_, __ATOMIC_ACQUIRE);
            continue;
        }
        // The link is checked before it becomes the head: a wild link installed there would
        // be handed out by the next alloc.
        const uint64_t link = load_link(block);
        const bool intact = link == 0 || !base_ ||
                            (link >= reinterpret_cast<uint64_t>(base_) &&
                             link < reinterpret_cast<uint64_t>(base_) + total_bytes_ &&
                             (link - reinterpret_cast<uint64_t>(base_)) % block_size_ == 0);
        if (!intact) {
            // Another thread may have taken the block meanwhile and written into it; only a
            // head that is still the same proves the link was read from a free block.
            const uint64_t again = __atomic_load_n(&head_, __ATOMIC_ACQUIRE);
            if (again != head) {
                head = again;
                __builtin_ia32_pause();
                continue;
            }
            sl::print("%s() memory broken 0x%p\n", "qel::csl_lockfree_pool_heap::alloc", static_cast<void*>(block));
            sl::check_failed(sl::check_kind::NRETAIL_BREAK, kPoolPath, 461);
            return nullptr;
        }
        if (__atomic_compare_exchange_n(&head_, &head, next_head(head, link), false, __ATOMIC_ACQ_REL,
                                        __ATOMIC_ACQUIRE)) {
            break;
        }
        __builtin_ia32_pause();
    }
    raise_peak(&peak_, __atomic_add_fetch(&in_use_, 1, __ATOMIC_ACQ_REL));
    sl::region_expose(block, size, block_size_);
    return block;
}

void* csl_lockfree_pool_heap::calloc(uint64_t size) { return cleared(alloc(size), size); }

// The block is poisoned before it leaves: once it is the head another thread may take it.
void csl_lockfree_pool_heap::free(void* block)
{
    if (!block) return;
    sl::region_poison(block, block_size_);
    sl::quarantine_hold(this, block, block_size_, [this](void* b) { push_free(b); });
    __atomic_sub_fetch(&in_use_, 1, __ATOMIC_ACQ_REL);
}

// Whether a block came out of the quarantine into the free list (never outside the
// sanitizer build).
bool csl_lockfree_pool_heap::give_back_oldest()
{
    void* block = sl::quarantine_take_oldest(this);
    if (block) push_free(block);
    return block != nullptr;
}

// A poisoned block onto the free list.
QEL_SL_REGION_CODE void csl_lockfree_pool_heap::push_free(void* block)
{
    store_link(block, 0);
    uint64_t head = __atomic_load_n(&head_, __ATOMIC_ACQUIRE);
    for (;;) {
        store_link(block, reinterpret_cast<uint64_t>(head_address(head)));
        if (__atomic_compare_exchange_n(&head_, &head, next_head(head, reinterpret_cast<uint64_t>(block)), false,
                                        __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE)) {
            break;
        }
        __builtin_prefetch(&head_, 1);
        __builtin_ia32_pause();
    }
}

bool csl_lockfree_pool_heap::contains(const void* address) const
{
    if (block_count_ == 0) sl::check_failed(sl::check_kind::ASSERT, kPoolImplementPath, 105);
    const uint8_t* p = static_cast<const uint8_t*>(address);
    return base_ && p >= base_ && p < base_ + total_bytes_;
}

// ---- spin-locked pool ----

csl_pool_heap::csl_pool_heap()
    : flags_(0),
      block_size_(0),
      block_count_(0),
      in_use_(0),
      head_(nullptr),
      base_(nullptr),
      total_bytes_(0),
      requested_size_(0),
      memory_(0),
      peak_(0)
{
}

csl_pool_heap::~csl_pool_heap()
{
    sl::quarantine_drop(this);
    if (base_) sl::region_unpoison(base_, total_bytes_);
    if (memory_ && !(memory_ & kNotOwned)) sl::mem_free(reinterpret_cast<void*>(memory_));
}

csl_pool_heap* csl_pool_heap::create(uint32_t block_size, uint32_t count, uint32_t flags)
{
    return make<csl_pool_heap>(block_size, count, flags);
}

csl_pool_heap* csl_pool_heap::create(uint32_t block_size, uint32_t count, void* memory, uint32_t flags)
{
    return make<csl_pool_heap>(block_size, count, memory, flags);
}

HRESULT csl_pool_heap::initialize(uint32_t block_size, uint32_t count, uint32_t flags)
{
    if (!layout_fits(block_size, count)) return E_FAIL;
    void* memory = sl::mem_alloc(csl_lockfree_pool_heap::get_memory_size(block_size, count), 64);
    if (!memory) return E_FAIL;
    initialize(block_size, count, memory, flags);
    memory_ = reinterpret_cast<uint64_t>(memory);
    return S_OK;
}

HRESULT csl_pool_heap::initialize(uint32_t block_size, uint32_t count, void* memory, uint32_t flags)
{
    if (!layout_fits(block_size, count)) return E_FAIL;
    sl::quarantine_drop(this);  // a new layout: the blocks it held are gone
    flags_ = flags;
    block_size_ = round8(block_size);
    requested_size_ = block_size;
    block_count_ = count;
    in_use_ = 0;
    peak_ = 0;
    base_ = static_cast<uint8_t*>(memory);
    memory_ = reinterpret_cast<uint64_t>(memory) | kNotOwned;
    total_bytes_ = static_cast<uint32_t>(csl_lockfree_pool_heap::get_memory_size(block_size, count));
    lay_out_blocks(base_, block_size_, count);
    head_ = count ? base_ : nullptr;
    return S_OK;
}

void* csl_pool_heap::alloc(uint64_t size)
{
    if (size > block_size_) return nullptr;
    const bool locked = (flags_ & FLAG_LOCKED) != 0;
    if (locked) lock_.lock();
    // With no free block left, the oldest block of the quarantine is free again.
    if (!head_) {
        if (void* oldest = sl::quarantine_take_oldest(this)) push_free(oldest);
    }
    void* block = head_;
    if (block) {
        // The link is read once the block is live (the copy is checked by the sanitizer).
        sl::region_unpoison(block, block_size_);
        void* next = nullptr;
        std::memcpy(&next, block, sizeof next);
        head_ = next;
        if (++in_use_ > peak_) peak_ = in_use_;
        sl::region_expose(block, size, block_size_);
    }
    if (locked) lock_.unlock();
    return block;
}

void* csl_pool_heap::calloc(uint64_t size) { return cleared(alloc(size), size); }

void csl_pool_heap::free(void* block)
{
    if (!block) return;
    const bool locked = (flags_ & FLAG_LOCKED) != 0;
    if (locked) lock_.lock();
    sl::region_poison(block, block_size_);
    sl::quarantine_hold(this, block, block_size_, [this](void* b) { push_free(b); });
    --in_use_;
    if (locked) lock_.unlock();
}

// A poisoned block onto the free list; the caller holds the lock where there is one.
void csl_pool_heap::push_free(void* block)
{
    sl::region_unpoison(block, sizeof head_);
    std::memcpy(block, &head_, sizeof head_);
    sl::region_poison(block, block_size_);
    head_ = block;
}

// ---- allocator with pool ----

csl_allocator_with_pool::csl_allocator_with_pool(isl_allocator* base, csl_lockfree_pool_heap* pool)
    : base_(base), pool_(pool), block_size_(pool ? pool->block_size() : 0)
{
}

bool csl_allocator_with_pool::in_pool(const void* block) const { return pool_ && pool_->contains(block); }

void csl_allocator_with_pool::return_to_pool(void* block)
{
    // Freed pool blocks are filled so that a use after release shows.
    std::memset(block, 0xFE, block_size_);
    pool_->free(block);
}

void* csl_allocator_with_pool::allocate(uint32_t size, uint32_t alignment)
{
    if (pool_ && size <= block_size_) {
        if (void* block = take_block(pool_, block_size_, size)) return block;
    }
    return base_ ? base_->allocate(size, alignment) : nullptr;
}

void csl_allocator_with_pool::free(void* block)
{
    if (in_pool(block)) {
        return_to_pool(block);
    } else if (base_) {
        base_->free(block);
    }
}

uint32_t csl_allocator_with_pool::get_size(void* block)
{
    if (!block) return 0;
    if (in_pool(block)) return static_cast<uint32_t>(block_size_);
    return base_ ? base_->get_size(block) : 0;
}

void* csl_allocator_with_pool::reallocate(void* block, uint32_t size, uint32_t alignment)
{
    if (in_pool(block)) {
        if (size <= block_size_) return block;
        void* fresh = base_ ? base_->allocate(size, alignment) : nullptr;
        if (!fresh) return nullptr;
        std::memcpy(fresh, block, block_size_);
        return_to_pool(block);
        return fresh;
    }
    if (pool_ && size <= block_size_) {
        const uint32_t old_size = base_ ? base_->get_size(block) : 0;
        if (void* fresh = take_block(pool_, block_size_, size)) {
            if (block) std::memcpy(fresh, block, old_size < size ? old_size : size);
            if (base_) base_->free(block);
            return fresh;
        }
    }
    return base_ ? base_->reallocate(block, size, alignment) : nullptr;
}

}  // namespace qel
