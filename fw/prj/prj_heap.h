// The framework's own heap over one block of system memory, and a registry of allocations
// by address. Neither is used by the game; they exist in the developer configuration.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>


namespace prj {

// Header at the start of every block; the data follows it. A block's size is the distance
// to the next block's header.
struct HeapBlock {
    HeapBlock* next;       // address order
    HeapBlock* prev;
    HeapBlock* next_free;  // null while used
    HeapBlock* prev_free;
    uint32_t flags;        // kHeapUsed, kHeapUpper, kHeapBoundary, kHeapPermanent; alignment << 16
    uint64_t size;         // requested size; 0 when free
    const char* name;
    uint64_t serial;       // allocation count when handed out; 0 when free
};
static_assert(sizeof(HeapBlock) == 64);
static_assert(offsetof(HeapBlock, next) == 0);
static_assert(offsetof(HeapBlock, prev) == 8);
static_assert(offsetof(HeapBlock, next_free) == 16);
static_assert(offsetof(HeapBlock, prev_free) == 24);
static_assert(offsetof(HeapBlock, flags) == 32);
static_assert(offsetof(HeapBlock, size) == 40);
static_assert(offsetof(HeapBlock, name) == 48);
static_assert(offsetof(HeapBlock, serial) == 56);

constexpr uint32_t kHeapUsed = 1u << 0;
constexpr uint32_t kHeapUpper = 1u << 1;
constexpr uint32_t kHeapBoundary = 1u << 2;
constexpr uint32_t kHeapPermanent = 1u << 15;

struct HeapConfig {
    uint64_t size;
    uint64_t alignment;  // 0 or a power of two
    const char* name;
};

// Block sizes include their headers. Classes: < 0x100, < 0x1000, < 0x10000, < 0x100000, more.
struct HeapStat {
    const char* name;
    uint64_t total_size;
    uint64_t used_count;
    uint64_t used_bytes;
    uint64_t peak_used_bytes;
    uint64_t largest_free;
    uint32_t total_size32;
    uint32_t free_count;
    uint32_t reserved[2];  // always 0 here
    uint32_t free_bytes;
    uint32_t used_class[5];
    uint32_t free_class[5];
};

using HeapAllocHook = void* (*)(uint64_t size);
using HeapFreeHook = bool (*)(void* p);

class HeapInterface {
public:
    virtual ~HeapInterface() {}
    virtual void* alloc(uint64_t size, uint32_t flags, const char* name, uint64_t alignment) = 0;
    virtual bool free(void* p) = 0;
    virtual int64_t get_size(const void* p) = 0;
    virtual void update_stat() = 0;
    virtual const HeapStat& get_stat() = 0;
    virtual void dump_map(FILE* stream, bool skip_permanent) = 0;
    virtual void dump_stat(FILE* stream, bool skip_permanent) = 0;
    virtual void begin_deferred_free() = 0;
    virtual void end_deferred_free() = 0;
    virtual void* get_base() = 0;
    virtual uint64_t get_heap_size() = 0;
    virtual void set_hooks(HeapAllocHook, HeapFreeHook) {}
    virtual uint64_t get_alloc_count() { return 0; }
};

class HeapManager : public HeapInterface {
public:
    static constexpr uint32_t kDeferredMax = 10000;

    explicit HeapManager(const HeapConfig& config);
    ~HeapManager() override;
    HeapManager(const HeapManager&) = delete;
    HeapManager& operator=(const HeapManager&) = delete;

    // flags bit 0: carve from the top of the highest free block that fits; otherwise
    // first fit from the bottom, with the data aligned to `alignment` when it is not 0.
    void* alloc(uint64_t size, uint32_t flags, const char* name, uint64_t alignment) override;
    bool free(void* p) override;
    int64_t get_size(const void* p) override;
    void update_stat() override;
    const HeapStat& get_stat() override { return m_stat; }
    void dump_map(FILE* stream, bool skip_permanent) override;
    void dump_stat(FILE* stream, bool skip_permanent) override;
    void begin_deferred_free() override { m_deferred = true; }
    void end_deferred_free() override;
    void* get_base() override { return m_base; }
    uint64_t get_heap_size() override { return m_size; }
    void set_hooks(HeapAllocHook alloc_hook, HeapFreeHook free_hook) override;
    uint64_t get_alloc_count() override { return m_alloc_count; }

    HeapBlock* alloc_lower(uint64_t size, uint64_t alignment);
    HeapBlock* alloc_upper(uint64_t size);
    void merge_heap();

private:
    uint64_t unit() const;
    // Distance to the next header; `last` for the last block and a broken link.
    uint64_t block_size(const HeapBlock* b, uint64_t last) const;
    bool is_free_block(const HeapBlock* b) const;
    // The header of p when p is the data of a used block of this heap, else null.
    HeapBlock* used_block_of(const void* p);
    HeapBlock* make_header(uint8_t* at);
    void insert_after(HeapBlock* at, HeapBlock* b);
    void insert_free_after(HeapBlock* at, HeapBlock* b);
    void unlink(HeapBlock* b);
    void unlink_free(HeapBlock* b);
    // Links h into the free list in address order, searching on from `from`.
    void link_free_ordered(HeapBlock* from, HeapBlock* h);
    // The block after free block q; null, with the broken-heap message, when the links
    // do not lead upwards inside the heap.
    HeapBlock* block_after_free(HeapBlock* q, const char* operation);
    // Joins h with free neighbours; returns the free block that now holds h.
    HeapBlock* merge_neighbours(HeapBlock* h, const char* operation);
    // A freed block on its way to the free space (through the quarantine in the sanitizer
    // build), and its arrival there.
    void retire(HeapBlock* h);
    void release(HeapBlock* h);
    // The quarantine's blocks become free space (nothing outside the sanitizer build); whether
    // it held any.
    bool drain_quarantine();
    // Counts blocks into the dumps' size classes; the map also prints each block.
    void walk_classes(FILE* stream, bool skip_permanent, bool map);

    HeapBlock m_sentinel;
    HeapBlock* m_head;
    uint8_t* m_base;
    uint64_t m_size;
    uint64_t m_alignment;
    const char* m_name;
    uint8_t m_permanent;
    uint64_t m_alloc_count;
    HeapStat m_stat;
    bool m_deferred;
    uint32_t m_queued;
    void* m_queue[kDeferredMax];
    HeapAllocHook m_alloc_hook;
    HeapFreeHook m_free_hook;
};

// The next manager of a static pool of 64, constructed in place; null once all are taken.
HeapManager* create_heap(const HeapConfig& config);

// Allocations by data address, with a running byte total and its peak.
class HeapDebug {
public:
    struct MemData {
        std::string name;
        uint64_t size;
        uint64_t extra;
        uint64_t serial;
        uint8_t flag;
    };

    // A null address is ignored.
    void add(const void* p, uint64_t size, uint64_t extra, const char* name);
    void remove(const void* p);
    int64_t get_size(const void* p) const;   // -1 when absent
    int64_t get_extra(const void* p) const;  // -1 when absent
    void set_name(const void* p, const char* name);
    void dump(bool unflagged_only) const;

    uint64_t total() const { return m_total; }
    uint64_t peak() const { return m_peak; }

private:
    std::map<uintptr_t, MemData> m_data;
    uint64_t m_total = 0;
    uint64_t m_peak = 0;
    uint64_t m_serial = 0;
    uint8_t m_flag = 0;
};

}  // namespace prj
