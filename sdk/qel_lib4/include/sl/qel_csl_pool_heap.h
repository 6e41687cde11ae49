// SDK pool heaps: arrays of equal blocks threaded into a free list. The lock-free pool lets
// any number of threads take and return blocks without a lock (a 16-bit change counter in
// the head word makes a stale exchange fail); its spin-locked twin has the same interface.
// The allocator with pool serves small blocks from a lock-free pool and the rest from a base
// allocator.
#pragma once

#include <cstdint>

#include "platform/kovra_platform.h"
#include "sl/qel_sl_lock.h"
#include "sl/qel_sl_memory.h"

namespace qel {

class csl_lockfree_pool_heap : public sl::mem_object {
public:
    // The block size rounded up to 8, times count.
    static uint64_t get_memory_size(uint32_t block_size, uint32_t count);

    // Over the caller's memory (kept, never freed by the pool); null when the object cannot
    // be had or the layout does not fit.
    static csl_lockfree_pool_heap* create(uint32_t block_size, uint32_t count, void* memory);
    // With memory of its own (alignment 64); null when either cannot be had.
    static csl_lockfree_pool_heap* create(uint32_t block_size, uint32_t count);
    // With no blocks.
    static csl_lockfree_pool_heap* create(uint32_t block_size);

    csl_lockfree_pool_heap();
    ~csl_lockfree_pool_heap();
    csl_lockfree_pool_heap(const csl_lockfree_pool_heap&) = delete;
    csl_lockfree_pool_heap& operator=(const csl_lockfree_pool_heap&) = delete;

    // In-place set-up of an empty object: no blocks; own memory (0 or E_FAIL); the caller's
    // memory (0, or E_FAIL when the layout does not fit).
    void initialize(uint32_t block_size);
    HRESULT initialize(uint32_t block_size, uint32_t count);
    HRESULT initialize(uint32_t block_size, uint32_t count, void* memory);

    // A block, or null when the size is above the block size or no block is free.
    void* alloc(uint64_t size);
    // The same, the block cleared for the requested size.
    void* calloc(uint64_t size);
    // Returns a block; null does nothing.
    void free(void* block);
    // Whether the address lies in the block memory.
    bool contains(const void* address) const;

    uint32_t block_size() const { return block_size_; }
    uint32_t block_count() const { return block_count_; }
    uint32_t in_use() const { return __atomic_load_n(&in_use_, __ATOMIC_ACQUIRE); }
    uint32_t peak() const { return __atomic_load_n(&peak_, __ATOMIC_ACQUIRE); }
    // The block memory as handed over: its address, bit 0 set when it is the caller's.
    uint64_t memory_word() const { return memory_; }

private:
    void push_free(void* block);
    bool give_back_oldest();

    uint32_t block_size_;
    uint32_t block_count_;
    uint64_t head_;  // bits 0-47 the first free block, bits 48-63 the change counter
    uint8_t* base_;
    uint64_t memory_;
    uint32_t requested_size_;
    uint32_t total_bytes_;
    uint32_t in_use_;
    uint32_t peak_;
};

// The spin-locked pool: the same operations; with FLAG_LOCKED every alloc and free runs
// under the pool's spin lock.
class csl_pool_heap : public sl::mem_object {
public:
    enum : uint32_t { FLAG_LOCKED = 0x40000000 };

    static csl_pool_heap* create(uint32_t block_size, uint32_t count, uint32_t flags);
    static csl_pool_heap* create(uint32_t block_size, uint32_t count, void* memory, uint32_t flags);

    csl_pool_heap();
    ~csl_pool_heap();
    csl_pool_heap(const csl_pool_heap&) = delete;
    csl_pool_heap& operator=(const csl_pool_heap&) = delete;

    HRESULT initialize(uint32_t block_size, uint32_t count, uint32_t flags);
    HRESULT initialize(uint32_t block_size, uint32_t count, void* memory, uint32_t flags);

    void* alloc(uint64_t size);
    void* calloc(uint64_t size);
    void free(void* block);

    uint32_t block_size() const { return block_size_; }
    uint32_t in_use() const { return in_use_; }
    uint32_t peak() const { return peak_; }

private:
    void push_free(void* block);

    uint32_t flags_;
    uint32_t block_size_;
    uint32_t block_count_;
    uint32_t in_use_;
    void* head_;
    uint8_t* base_;
    uint32_t total_bytes_;
    uint32_t requested_size_;
    uint64_t memory_;
    uint32_t peak_;
    spinlock_t lock_;
};

// Small blocks from a lock-free pool, the rest (and everything when the pool is empty) from
// the base allocator. Lives inside the shared state (32 bytes).
class csl_allocator_with_pool : public isl_allocator {
public:
    csl_allocator_with_pool(isl_allocator* base, csl_lockfree_pool_heap* pool);
    void* allocate(uint32_t size, uint32_t alignment) override;
    void* reallocate(void* block, uint32_t size, uint32_t alignment) override;
    void free(void* block) override;
    uint32_t get_size(void* block) override;

    isl_allocator* base() const { return base_; }
    csl_lockfree_pool_heap* pool() const { return pool_; }

private:
    bool in_pool(const void* block) const;
    void return_to_pool(void* block);

    isl_allocator* base_;
    csl_lockfree_pool_heap* pool_;
    uint64_t block_size_;  // 0 without a pool
};
static_assert(sizeof(csl_allocator_with_pool) == 32);

}  // namespace qel
