// SDK heap: one contiguous region managed as a chain of blocks with 16-byte in-band headers,
// serving any size and power-of-two alignment from either end. Free blocks sit in 128
// segregated lists by size class, with a bit set of the non-empty classes. Every header
// names its heap, so a block is freed knowing only its pointer. Links are 32-bit offsets
// relative to the field that holds them, so the region can be moved or mapped elsewhere;
// a region is therefore at most 2 GiB, the reach of such a link.
#pragma once

#include <cstdint>

#include "platform/kovra_platform.h"
#include "sl/qel_sl_container.h"
#include "sl/qel_sl_memory.h"

namespace qel {

class csl_heap : public sl::mem_object {
public:
    // Header of every block (16 bytes). The first 8 bytes read as a signed word are
    // (heap address << 16) | tag; prev and next are offsets from their own field to the
    // neighbouring headers (0 for none). A used block's data follows its header.
    struct mem_block_header_t {
        int64_t word;
        int32_t prev;
        int32_t next;
    };
    static_assert(sizeof(mem_block_header_t) == 16);

    // A free block: its header and a second 16-byte part with its list index (0xFFFF in no
    // list) and the offsets from each field to the previous and next block of its list.
    struct free_mem_block_header_t {
        mem_block_header_t block;
        uint8_t reserved[6];
        uint16_t list_index;
        int32_t free_prev;
        int32_t free_next;
    };
    static_assert(sizeof(free_mem_block_header_t) == 32);

    // List links of free blocks: the two relative offsets of the free part.
    struct cfree_mem_block_linker {
        static free_mem_block_header_t* get_prev(const free_mem_block_header_t* e);
        static free_mem_block_header_t* get_next(const free_mem_block_header_t* e);
        static void set_prev(free_mem_block_header_t* e, free_mem_block_header_t* p);
        static void set_next(free_mem_block_header_t* e, free_mem_block_header_t* n);
        static const char* name() { return "class qel::csl_heap::cfree_mem_block_linker"; }
    };
    using free_list_t = t_pointer_list<free_mem_block_header_t, cfree_mem_block_linker>;

    // Block tags (bytes: S R, F R, U S, V O).
    enum : uint16_t { TAG_SENTINEL = 0x5253, TAG_FREE = 0x5246, TAG_USED = 0x5355, TAG_ABSORBED = 0x4F56 };

    enum : uint32_t {
        FLAG_THREAD_SAFE = 0x40000000,   // every operation holds the heap's critical section
        FLAG_UNSORTED = 0x20000000,      // free lists are not kept in address order
        FLAG_REPORT_LEAKS = 0x10000000,  // used blocks at destruction print a message, no check
    };
    enum : uint32_t { ALLOC_BOTTOM = 0x80000000, ALIGNMENT_MASK = 0x00FFFFFF };
    static constexpr uint32_t kClassCount = 128;
    static constexpr uint64_t kMaxRegion = 0x80000000;  // what a 32-bit relative link reaches

    struct status_t {
        uint64_t region_size;
        uint64_t used_bytes;      // sizes of used blocks, headers included
        uint64_t peak_used_bytes;
        uint64_t free_bytes;      // sizes of free blocks, headers included
        uint64_t blocks;          // blocks between the sentinels
        uint64_t used_blocks;
        uint64_t free_blocks;
        uint64_t largest_used;    // block sizes, headers included
        uint64_t largest_free;
        uint64_t first_header;    // address of the low sentinel
    };

    // A heap over `region` (16-byte aligned), or over kernel memory of `size` bytes when
    // region is null; null on failure.
    static csl_heap* create(uint64_t size, uint32_t flags, void* region);
    ~csl_heap();
    csl_heap(const csl_heap&) = delete;
    csl_heap& operator=(const csl_heap&) = delete;

    HRESULT initialize(uint64_t size, uint32_t flags, void* region);

    // Alignment word: bits 0-23 the alignment (a power of two; below 16 means 16); bit 31
    // takes the block from the high end of the region.
    void* alloc(uint64_t size, uint32_t alignment_word);
    // Frees a block of whichever heap its header names; null does nothing.
    static void free(void* block);
    void* realloc(void* block, uint64_t size, uint32_t alignment_word);
    // Moves a used block into the free space beside it (toward the high end with bit 31);
    // the new pointer, or the old one when it cannot move.
    void* move(void* block, uint32_t alignment_word);
    HRESULT get_status(status_t* out);
    // The region's size and the bytes of its used blocks (headers included) as the heap counts
    // them with each block: get_status's figures without its walk over every block.
    uint64_t region_size() const { return size_; }
    uint64_t used_bytes();
    // Walks every block, validating each; 0 or E_FAIL.
    HRESULT check();
    // Sorts the largest class by address, for heaps with unsorted lists; whether it sorted.
    bool sort_free_list();

    // Block walking: begin enters the critical section and returns the first block after
    // the low sentinel; next returns the block after b, or null at the high sentinel; end
    // leaves the critical section.
    mem_block_header_t* walk_begin();
    mem_block_header_t* walk_next(mem_block_header_t* b);
    void walk_end();
    static uint16_t block_tag(const mem_block_header_t* b);
    static uint64_t block_size(const mem_block_header_t* b);

    // Size class of a payload size in bytes.
    static uint32_t size_class(uint64_t size);

    uint32_t flags() const { return flags_; }
    uint64_t used_count() const { return used_count_; }

private:
    csl_heap();
    class guard;

    void* alloc_locked(uint64_t size, uint32_t alignment_word, const char* name, int line);
    void* search_and_place(uint64_t size, uint32_t alignment_word, uint64_t alignment);
    free_mem_block_header_t* find_top(uint32_t cls, uint64_t size, uint64_t alignment, bool* broken);
    free_mem_block_header_t* find_bottom(uint32_t cls, uint64_t size, uint64_t alignment, bool* broken);
    void* place(free_mem_block_header_t* block, uint8_t* user, uint64_t size);
    void free_sub(mem_block_header_t* header);
    void release(mem_block_header_t* header);
    bool header_valid(const mem_block_header_t* h) const;
    bool used_block_valid(mem_block_header_t* h, const char* name, void* user);
    void list_insert(free_mem_block_header_t* block);
    void list_remove(free_mem_block_header_t* block);
    mem_block_header_t* make_free(uint8_t* at, mem_block_header_t* prev, mem_block_header_t* next);
    void absorb_next(mem_block_header_t* block);
    void count_used(int64_t units);
    void fill_range(uint8_t* from, uint8_t* to);

    mem_block_header_t* first_;  // the low sentinel
    mem_block_header_t* last_;   // the high sentinel
    void* owned_;                // kernel memory the heap owns
    uint8_t* base_;
    uint64_t size_;
    uint64_t used_count_;
    uint32_t peak_units_;
    uint32_t flags_;
    uint32_t used_units_;
    CRITICAL_SECTION section_;
    uint64_t nonempty_[2];
    free_list_t lists_[kClassCount];
    // The region reads as filled with 0xFF from the start; the fill is written a chunk at a
    // time, before the heap first writes into or hands out a part of the chunk, so that pages
    // no block ever reaches are never touched. A set bit: the chunk is filled.
    static constexpr uint64_t kFillChunk = 0x10000;
    uint64_t filled_[kMaxRegion / kFillChunk / 64];
};

}  // namespace qel

QEL_TYPE_NAME(qel::csl_heap::free_mem_block_header_t, "struct qel::csl_heap::free_mem_block_header_t");
