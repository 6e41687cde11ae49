// SDK heap: blocks with in-band headers in one region, 128 segregated free lists, placement
// from either end, coalescing on free, in-place realloc and move, status and checks.
#include "sl/qel_csl_heap.h"

#include <cstring>

#include "sl/qel_sl_lock.h"
#include "sl/qel_sl_log.h"
#include "sl/qel_sl_poison.h"

namespace qel {

namespace {

constexpr const char* kHeapPath = "sdk/qel_lib4/source/sl/qel_csl_heap";
constexpr const char* kHeapImplementPath = "sdk/qel_lib4/include/sl/implement/qel_csl_heap_implement";

using header_t = csl_heap::mem_block_header_t;
using free_t = csl_heap::free_mem_block_header_t;
using linker = csl_heap::cfree_mem_block_linker;

// Every function of the heap that reads or writes its headers, free parts or fill inside the
// region is marked QEL_SL_REGION_CODE: in the sanitizer build those bytes stay poisoned, and only
// the bytes of live blocks are open to the rest of the program (see sl/qel_sl_poison.h).
#define REGION QEL_SL_REGION_CODE

// Links are the SDK's relative pointers (an offset from the field, 0 for none), read and written
// here directly: both ends always lie in the region, whose size keeps every offset in 32 bits.
template <class T>
REGION T* rel_get(const int32_t* field)
{
    if (*field == 0) return nullptr;
    return reinterpret_cast<T*>(reinterpret_cast<uintptr_t>(field) + uintptr_t(intptr_t(*field)));
}

REGION void rel_set(int32_t* field, const void* target)
{
    *field = target ? static_cast<int32_t>(reinterpret_cast<intptr_t>(target) - reinterpret_cast<intptr_t>(field)) : 0;
}

// ---- headers ----

REGION uint16_t tag_of(const header_t* h) { return static_cast<uint16_t>(h->word); }
REGION csl_heap* owner_of(const header_t* h) { return reinterpret_cast<csl_heap*>(h->word >> 16); }
REGION void set_header(header_t* h, const csl_heap* heap, uint16_t tag)
{
    h->word = static_cast<int64_t>((reinterpret_cast<uint64_t>(heap) << 16) | tag);
}
REGION void set_tag(header_t* h, uint16_t tag) { h->word = (h->word & ~int64_t(0xFFFF)) | tag; }
REGION header_t* prev_of(const header_t* h) { return rel_get<header_t>(&h->prev); }
REGION header_t* next_of(const header_t* h) { return rel_get<header_t>(&h->next); }
uint8_t* bytes(const void* p) { return static_cast<uint8_t*>(const_cast<void*>(p)); }

REGION void link_prev(header_t* h, header_t* target)
{
    if (target && target >= h) sl::check_failed(sl::check_kind::ASSERT, kHeapImplementPath, 63);
    rel_set(&h->prev, target);
}

REGION void link_next(header_t* h, header_t* target)
{
    if (target && target <= h) sl::check_failed(sl::check_kind::ASSERT, kHeapImplementPath, 75);
    rel_set(&h->next, target);
}

// a and b linked as neighbours, a below b.
REGION void link_pair(header_t* a, header_t* b)
{
    link_next(a, b);
    link_prev(b, a);
}

free_t* as_free(header_t* h) { return reinterpret_cast<free_t*>(h); }
REGION bool is_free(const header_t* h) { return tag_of(h) == csl_heap::TAG_FREE; }

// In the sanitizer build a freed block waits in the heap's quarantine before it is free space
// again; meanwhile its header carries this tag (bytes Q R): free to the heap's statistics and
// walks, but neither listed nor merged with its neighbours. Outside that build no block has it.
constexpr uint16_t TAG_HELD = 0x5251;
REGION bool is_held(const header_t* h) { return sl::region_poisoning && tag_of(h) == TAG_HELD; }
// A block that is free space or on its way there.
REGION bool is_freed(const header_t* h) { return is_free(h) || is_held(h); }

uint8_t* align_up(uint8_t* p, uint64_t alignment)
{
    return reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(p) + alignment - 1) & ~(alignment - 1));
}
uint8_t* align_down(uint8_t* p, uint64_t alignment)
{
    return reinterpret_cast<uint8_t*>(reinterpret_cast<uintptr_t>(p) & ~(alignment - 1));
}

// The alignment of an alignment word: a power of two of at least 16. One that is not a
// power of two is reported for the operation `name` and gives 0.
uint64_t alignment_of(uint32_t word, const char* name, int line)
{
    uint64_t alignment = word & csl_heap::ALIGNMENT_MASK;
    if (alignment < 16) alignment = 16;
    if (alignment & (alignment - 1)) {
        sl::print("%s alignment size need 2^n \n", name);
        sl::check_failed(sl::check_kind::DEBUG_BREAK, kHeapPath, line);
        return 0;
    }
    return alignment;
}

uint64_t rounded(uint64_t size) { return size == 0 ? 16 : (size + 15) & ~uint64_t(15); }

struct band_t {
    uint64_t start;
    uint64_t end;
    uint64_t step;
    uint32_t first;
};
constexpr band_t kBands[] = {
    {1024, 3072, 64, 64},        {3072, 7168, 256, 96},         {7168, 15360, 1024, 112},
    {15360, 31744, 4096, 120},   {31744, 64512, 16384, 124},    {64512, 130048, 65536, 126},
};

}  // namespace

// ---- list links ----

REGION csl_heap::free_mem_block_header_t* csl_heap::cfree_mem_block_linker::get_prev(const free_mem_block_header_t* e)
{
    return rel_get<free_t>(&e->free_prev);
}
REGION csl_heap::free_mem_block_header_t* csl_heap::cfree_mem_block_linker::get_next(const free_mem_block_header_t* e)
{
    return rel_get<free_t>(&e->free_next);
}
REGION void csl_heap::cfree_mem_block_linker::set_prev(free_mem_block_header_t* e, free_mem_block_header_t* p)
{
    rel_set(&e->free_prev, p);
}
REGION void csl_heap::cfree_mem_block_linker::set_next(free_mem_block_header_t* e, free_mem_block_header_t* n)
{
    rel_set(&e->free_next, n);
}

// ---- lock ----

class csl_heap::guard {
public:
    explicit guard(csl_heap* heap) : heap_(heap), held_((heap->flags_ & FLAG_THREAD_SAFE) != 0)
    {
        if (held_) EnterCriticalSection(&heap_->section_);
    }
    ~guard()
    {
        if (held_) LeaveCriticalSection(&heap_->section_);
    }
    guard(const guard&) = delete;
    guard& operator=(const guard&) = delete;

private:
    csl_heap* heap_;
    bool held_;
};

// ---- size classes ----

uint32_t csl_heap::size_class(uint64_t size)
{
    if (size <= 1024) return size == 0 ? 0 : static_cast<uint32_t>((size + 15) / 16 - 1);
    for (const band_t& band : kBands) {
        if (size <= band.end) return band.first + static_cast<uint32_t>((size - band.start + band.step - 1) / band.step) - 1;
    }
    return kClassCount - 1;
}

REGION uint16_t csl_heap::block_tag(const mem_block_header_t* b) { return is_held(b) ? uint16_t(TAG_FREE) : tag_of(b); }

REGION uint64_t csl_heap::block_size(const mem_block_header_t* b)
{
    const header_t* next = next_of(b);
    return next ? static_cast<uint64_t>(bytes(next) - bytes(b)) : 0;
}

// ---- life ----

csl_heap::csl_heap()
    : first_(nullptr),
      last_(nullptr),
      owned_(nullptr),
      base_(nullptr),
      size_(0),
      used_count_(0),
      peak_units_(0),
      flags_(0),
      used_units_(0),
      section_{},
      nonempty_{0, 0},
      filled_{}
{
    sl::critical_section_initialize(&section_);
}

csl_heap* csl_heap::create(uint64_t size, uint32_t flags, void* region)
{
    void* memory = sl::mem_alloc(sizeof(csl_heap), 16);
    if (!memory) return nullptr;
    csl_heap* heap = ::new (memory) csl_heap();
    if (heap->initialize(size, flags, region) != S_OK) {
        delete heap;
        return nullptr;
    }
    return heap;
}

csl_heap::~csl_heap()
{
    if (used_count_ != 0) {
        if (flags_ & FLAG_REPORT_LEAKS) {
            sl::print("%s() memory block leak count %d\n", "qel::csl_heap::~csl_heap", static_cast<int>(used_count_));
        } else {
            sl::check_failed(sl::check_kind::ASSERT, kHeapPath, 203);
        }
    }
    for (free_list_t& list : lists_) list.first = list.last = nullptr;
    nonempty_[0] = nonempty_[1] = 0;
    sl::quarantine_drop(this);
    // The region goes back to its owner as it came: every byte open.
    if (base_) sl::region_unpoison(base_, size_);
    if (owned_) sl::kernel_memory_free(owned_);
    owned_ = nullptr;
    sl::critical_section_finalize(&section_);
}

REGION HRESULT csl_heap::initialize(uint64_t size, uint32_t flags, void* region)
{
    flags_ = flags;
    if (size < 145) {
        sl::check_failed(sl::check_kind::DEBUG_BREAK, kHeapPath, 228);
        return E_FAIL;
    }
    // The documented ceiling is 8 GiB; a region larger than 2 GiB could hold neighbours that
    // its 32-bit links cannot reach, so the heap keeps to what they reach.
    if (size > kMaxRegion) {
        sl::check_failed(sl::check_kind::DEBUG_BREAK, kHeapPath, 234);
        return E_FAIL;
    }
    if (size % 16 != 0) {
        sl::check_failed(sl::check_kind::DEBUG_BREAK, kHeapPath, 240);
        return E_FAIL;
    }
    if (reinterpret_cast<uintptr_t>(region) % 16 != 0) {
        sl::check_failed(sl::check_kind::DEBUG_BREAK, kHeapPath, 245);
        return E_FAIL;
    }
    if (!region) {
        region = sl::kernel_memory_alloc_core(size, 0);
        if (!region) return E_FAIL;
        owned_ = region;
    }
    // The whole region reads 0xFF from here on: filled chunk by chunk as the heap reaches it.
    // To the sanitizer it is closed until a block is handed out.
    if (base_) sl::region_unpoison(base_, size_);
    sl::quarantine_drop(this);  // the blocks it held are gone with the old region
    base_ = static_cast<uint8_t*>(region);
    size_ = size;
    sl::region_poison(base_, size_);
    std::memset(filled_, 0, sizeof filled_);
    fill_range(base_, base_ + 48);
    fill_range(base_ + size - 16, base_ + size);
    first_ = reinterpret_cast<header_t*>(base_);
    last_ = reinterpret_cast<header_t*>(base_ + size - 16);
    header_t* block = reinterpret_cast<header_t*>(base_ + 16);
    set_header(first_, this, TAG_SENTINEL);
    set_header(last_, this, TAG_SENTINEL);
    set_header(block, this, TAG_FREE);
    first_->prev = 0;
    last_->next = 0;
    link_pair(first_, block);
    link_pair(block, last_);
    list_insert(as_free(block));
    used_count_ = 0;
    used_units_ = 0;
    peak_units_ = 0;
    return S_OK;
}

// ---- free lists ----

REGION void csl_heap::list_insert(free_mem_block_header_t* block)
{
    const uint64_t size = block_size(&block->block);
    if (size <= 16) return;  // a lone header is in no list
    const uint32_t cls = size_class(size - 16);
    block->list_index = static_cast<uint16_t>(cls);
    block->free_prev = 0;
    block->free_next = 0;
    free_list_t& list = lists_[cls];
    if (flags_ & FLAG_UNSORTED) {
        if (cls == kClassCount - 1 && list.last && block > list.last) {
            list.push_back(block);
        } else {
            list.push_front(block);
        }
    } else if (!list.first || block < list.first) {
        list.push_front(block);
    } else if (block > list.last) {
        list.push_back(block);
    } else if (bytes(block) - bytes(list.first) <= bytes(list.last) - bytes(block)) {
        free_t* at = list.first;
        while (at < block) at = linker::get_next(at);
        list.insert(block, at);
    } else {
        free_t* at = list.last;
        while (at > block) at = linker::get_prev(at);
        list.insert_next(block, at);
    }
    nonempty_[cls / 64] |= uint64_t(1) << (cls % 64);
}

REGION void csl_heap::list_remove(free_mem_block_header_t* block)
{
    if (block_size(&block->block) <= 16) return;
    const uint32_t cls = block->list_index;
    if (cls >= kClassCount) return;
    free_list_t& list = lists_[cls];
    list.remove(block);
    block->list_index = 0xFFFF;
    if (list.empty()) nonempty_[cls / 64] &= ~(uint64_t(1) << (cls % 64));
}

// A free header at `at` between prev and next, its list part cleared; not yet listed.
REGION csl_heap::mem_block_header_t* csl_heap::make_free(uint8_t* at, mem_block_header_t* prev, mem_block_header_t* next)
{
    header_t* h = reinterpret_cast<header_t*>(at);
    set_header(h, this, TAG_FREE);
    link_pair(prev, h);
    link_pair(h, next);
    if (block_size(h) > 16) {
        free_t* f = as_free(h);
        f->list_index = 0xFFFF;
        f->free_prev = 0;
        f->free_next = 0;
    }
    return h;
}

// The free block after `block` is taken out of its list and merged into it.
REGION void csl_heap::absorb_next(mem_block_header_t* block)
{
    header_t* next = next_of(block);
    list_remove(as_free(next));
    link_pair(block, next_of(next));
    set_tag(next, TAG_ABSORBED);
}

void csl_heap::count_used(int64_t units)
{
    used_units_ = static_cast<uint32_t>(int64_t(used_units_) + units);
    if (used_units_ > peak_units_) peak_units_ = used_units_;
}

// Writes the 0xFF fill of every chunk that [from, to) reaches and that is not filled yet.
// Nothing of the heap lies in a chunk before it is filled, so a whole chunk is written.
REGION void csl_heap::fill_range(uint8_t* from, uint8_t* to)
{
    if (from < base_) from = base_;
    if (to > base_ + size_) to = base_ + size_;
    if (from >= to) return;
    const uint64_t first = uint64_t(from - base_) / kFillChunk;
    const uint64_t last = uint64_t(to - base_ - 1) / kFillChunk;
    for (uint64_t chunk = first; chunk <= last; ++chunk) {
        uint64_t& word = filled_[chunk / 64];
        const uint64_t bit = uint64_t(1) << (chunk % 64);
        if (word & bit) continue;
        const uint64_t start = chunk * kFillChunk;
        const uint64_t length = size_ - start < kFillChunk ? size_ - start : kFillChunk;
        // No live block lies in the chunk yet: it is opened for the fill and closed after it.
        sl::region_unpoison(base_ + start, length);
        std::memset(base_ + start, 0xFF, length);
        sl::region_poison(base_ + start, length);
        word |= bit;
    }
}

// ---- placing ----

void* csl_heap::alloc(uint64_t size, uint32_t alignment_word)
{
    guard lock(this);
    return alloc_locked(size, alignment_word, "qel::csl_heap::alloc", 305);
}

void* csl_heap::alloc_locked(uint64_t size, uint32_t alignment_word, const char* name, int line)
{
    const uint64_t alignment = alignment_of(alignment_word, name, line);
    if (alignment == 0) return nullptr;
    if (size >= size_) return nullptr;
    void* user = search_and_place(size, alignment_word, alignment);
    // The quarantine never makes a request fail: what it holds becomes free space, and the
    // request is tried again.
    if (!user && sl::quarantine_drain(this, [this](void* b) { release(static_cast<header_t*>(b)); }))
        user = search_and_place(size, alignment_word, alignment);
    return user;
}

REGION void* csl_heap::search_and_place(uint64_t size, uint32_t alignment_word, uint64_t alignment)
{
    const uint64_t need = rounded(size);
    const bool bottom = (alignment_word & ALLOC_BOTTOM) != 0;
    // From the request's class upwards: a list may hold blocks of its class that are too
    // small for the request (or for its alignment), so the search goes on to the next
    // non-empty class instead of failing while larger free blocks exist.
    for (uint32_t cls = size_class(need); cls < kClassCount; ++cls) {
        const uint64_t word = nonempty_[cls / 64] & (~uint64_t(0) << (cls % 64));
        if (!word) {
            cls = (cls / 64) * 64 + 63;
            continue;
        }
        cls = (cls / 64) * 64 + static_cast<uint32_t>(__builtin_ctzll(word));
        bool broken = false;
        free_t* block = bottom ? find_bottom(cls, need, alignment, &broken) : find_top(cls, need, alignment, &broken);
        if (broken) return nullptr;
        if (block) {
            uint8_t* user = bottom ? align_down(bytes(next_of(&block->block)) - need, alignment)
                                   : align_up(bytes(block) + 16, alignment);
            place(block, user, need);
            // The bytes asked for are open; the rounding up to 16 stays closed.
            sl::region_expose(user, size, need);
            return user;
        }
    }
    return nullptr;
}

REGION csl_heap::free_mem_block_header_t* csl_heap::find_top(uint32_t cls, uint64_t size, uint64_t alignment, bool* broken)
{
    for (free_t* block = lists_[cls].first; block; block = linker::get_next(block)) {
        if (owner_of(&block->block) != this) {
            sl::print("csl_heap::get_free_block_top() heap block (0x%p:0x%p) broken\n", static_cast<void*>(block),
                      static_cast<void*>(owner_of(&block->block)));
            sl::check_failed(sl::check_kind::NRETAIL_BREAK, kHeapPath, 381);
            *broken = true;
            return nullptr;
        }
        free_t* next = linker::get_next(block);
        if (next && linker::get_prev(next) != block) {
            sl::print("%s() heap broken current(0x%p:0x%p) next(0x%p:0x%p)\n", "qel::csl_heap::get_free_block_top",
                      static_cast<void*>(block), static_cast<void*>(owner_of(&block->block)), static_cast<void*>(next),
                      static_cast<void*>(owner_of(&next->block)));
            sl::check_failed(sl::check_kind::NRETAIL_BREAK, kHeapPath, 438);
            *broken = true;
            return nullptr;
        }
        const uint8_t* user = align_up(bytes(block) + 16, alignment);
        if (user + size <= bytes(next_of(&block->block))) return block;
    }
    return nullptr;
}

REGION csl_heap::free_mem_block_header_t* csl_heap::find_bottom(uint32_t cls, uint64_t size, uint64_t alignment,
                                                          bool* broken)
{
    for (free_t* block = lists_[cls].last; block; block = linker::get_prev(block)) {
        csl_heap* owner = owner_of(&block->block);
        if (owner != this) {
            sl::print("csl_heap::get_free_block_bottom() heap block (0x%p:0x%p) broken\n", static_cast<void*>(block),
                      static_cast<void*>(owner));
            sl::check_failed(sl::check_kind::NRETAIL_BREAK, kHeapPath, 470);
            *broken = true;
            return nullptr;
        }
        free_t* prev = linker::get_prev(block);
        if (prev && linker::get_next(prev) != block) {
            // The text's "%0x%p" takes two arguments: the owner's low word in hex, then the owner.
            sl::print("%s() heap broken current(0x%p:%0x%p) prev(0x%p:0x%p)\n", "qel::csl_heap::get_free_block_bottom",
                      static_cast<void*>(block), static_cast<unsigned>(reinterpret_cast<uintptr_t>(owner)),
                      static_cast<void*>(owner), static_cast<void*>(prev), static_cast<void*>(owner_of(&prev->block)));
            sl::check_failed(sl::check_kind::NRETAIL_BREAK, kHeapPath, 522);
            *broken = true;
            return nullptr;
        }
        const uint8_t* end = bytes(next_of(&block->block));
        if (static_cast<uint64_t>(end - bytes(block)) < 16 + size) continue;
        const uint8_t* user = align_down(const_cast<uint8_t*>(end) - size, alignment);
        if (user >= bytes(block) + 16) return block;
    }
    return nullptr;
}

REGION void* csl_heap::place(free_mem_block_header_t* block, uint8_t* user, uint64_t size)
{
    header_t* start = &block->block;
    list_remove(block);
    header_t* next = next_of(start);
    header_t* used = reinterpret_cast<header_t*>(user - 16);
    // The used header, the payload handed out and the free header after it.
    fill_range(bytes(used), user + size + 32 < bytes(next) ? user + size + 32 : bytes(next));
    if (used != start) {
        // The part before the used header stays a free block.
        set_header(used, this, TAG_USED);
        link_pair(start, used);
    } else {
        set_tag(used, TAG_USED);
    }
    uint8_t* end = user + size;
    if (end < bytes(next)) {
        list_insert(as_free(make_free(end, used, next)));
    } else {
        link_pair(used, next);
    }
    if (used != start) list_insert(block);
    ++used_count_;
    count_used(static_cast<int64_t>(block_size(used) / 16));
    return user;
}

// ---- freeing ----

REGION void csl_heap::free(void* block)
{
    if (!block) return;
    header_t* header = reinterpret_cast<header_t*>(bytes(block) - 16);
    csl_heap* heap = owner_of(header);
    if (!heap) {
        sl::print("%s() heap broken (0x%p)\n", "qel::csl_heap::free_sub", block);
        sl::check_failed(sl::check_kind::DEBUG_BREAK, kHeapPath, 581);
        return;
    }
    heap->free_sub(header);
}

REGION bool csl_heap::header_valid(const mem_block_header_t* h) const
{
    auto inside = [this](const void* p) {
        return p >= base_ && p <= base_ + size_ - 16 && (reinterpret_cast<uintptr_t>(p) & 15) == 0;
    };
    if (!inside(h) || owner_of(h) != this) return false;
    if (h != first_) {
        const header_t* prev = prev_of(h);
        if (!prev || prev >= h || !inside(prev) || next_of(prev) != h) return false;
    }
    if (h != last_) {
        const header_t* next = next_of(h);
        if (!next || next <= h || !inside(next) || prev_of(next) != h) return false;
    }
    return true;
}

// A used block of this heap whose next block is intact; otherwise reported under `name`.
REGION bool csl_heap::used_block_valid(mem_block_header_t* h, const char* name, void* user)
{
    if (!header_valid(h)) {
        sl::print("%s() heap broken (0x%p)\n", name, user);
        sl::check_failed(sl::check_kind::DEBUG_BREAK, kHeapPath, 581);
        return false;
    }
    if (tag_of(h) != TAG_USED) {
        sl::print("%s() heap not used (0x%p)\n", name, user);
        sl::check_failed(sl::check_kind::DEBUG_BREAK, kHeapPath, 588);
        return false;
    }
    header_t* next = next_of(h);
    if (next != last_ && (!header_valid(next) || (!is_freed(next) && tag_of(next) != TAG_USED))) {
        sl::print("%s() next heap broken (0x%p) (next=0x%p)\n", name, user, static_cast<void*>(next));
        sl::check_failed(sl::check_kind::DEBUG_BREAK, kHeapPath, 606);
        return false;
    }
    return true;
}

REGION void csl_heap::free_sub(mem_block_header_t* h)
{
    guard lock(this);
    if (!used_block_valid(h, "qel::csl_heap::free_sub", bytes(h) + 16)) return;
    sl::region_poison(bytes(h) + 16, block_size(h) - 16);
    --used_count_;
    count_used(-static_cast<int64_t>(block_size(h) / 16));
    if (sl::region_poisoning) set_tag(h, TAG_HELD);
    sl::quarantine_hold(this, h, block_size(h), [this](void* b) { release(static_cast<header_t*>(b)); });
}

// A freed block becomes free space: merged with free neighbours and listed.
REGION void csl_heap::release(mem_block_header_t* h)
{
    set_tag(h, TAG_FREE);
    header_t* block = h;
    header_t* prev = prev_of(h);
    if (is_free(prev)) {
        list_remove(as_free(prev));
        link_pair(prev, next_of(h));
        set_tag(h, TAG_ABSORBED);
        block = prev;
    }
    header_t* next = next_of(block);
    if (next != last_ && is_free(next)) absorb_next(block);
    list_insert(as_free(block));
}

// ---- realloc and move ----

REGION void* csl_heap::realloc(void* block, uint64_t size, uint32_t alignment_word)
{
    guard lock(this);
    const uint64_t alignment = alignment_of(alignment_word, "qel::csl_heap::realloc", 627);
    if (alignment == 0) return nullptr;
    if (!block) return alloc_locked(size, alignment_word, "qel::csl_heap::realloc", 627);
    header_t* h = reinterpret_cast<header_t*>(bytes(block) - 16);
    if (!used_block_valid(h, "qel::csl_heap::realloc", block)) return nullptr;
    // A size the region cannot hold fails; the caller's block and data stay.
    if (size >= size_) return nullptr;
    const uint64_t need = rounded(size);
    header_t* next = next_of(h);
    const uint64_t payload = static_cast<uint64_t>(bytes(next) - bytes(block));
    const bool aligned = (reinterpret_cast<uintptr_t>(block) & (alignment - 1)) == 0;
    if (aligned && payload >= need) {
        if (payload - need >= 16) {
            header_t* tail = make_free(bytes(block) + need, h, next);
            if (next != last_ && is_free(next)) absorb_next(tail);
            list_insert(as_free(tail));
            count_used(-static_cast<int64_t>((payload - need) / 16));
        }
        // The old payload's bytes past the new size, the new tail's header among them, close.
        sl::region_expose(block, size, payload);
        return block;
    }
    if (aligned && next != last_ && is_free(next)) {
        header_t* after = next_of(next);
        if (static_cast<uint64_t>(bytes(after) - bytes(block)) >= need) {
            const uint64_t units = block_size(h) / 16;
            list_remove(as_free(next));
            set_tag(next, TAG_ABSORBED);
            uint8_t* end = bytes(block) + need;
            fill_range(bytes(next), end + 32 < bytes(after) ? end + 32 : bytes(after));
            if (end < bytes(after)) {
                list_insert(as_free(make_free(end, h, after)));
            } else {
                link_pair(h, after);
            }
            count_used(static_cast<int64_t>(block_size(h) / 16 - units));
            sl::region_expose(block, size, block_size(h) - 16);
            return block;
        }
    }
    void* fresh = alloc_locked(size, alignment_word, "qel::csl_heap::realloc", 627);
    // Without a new block the old one stays, so that the caller keeps its data.
    if (!fresh) return nullptr;
    // The whole old payload is copied, its closed rounding included; the copy lands within the
    // bytes of the new block that are open.
    const uint64_t copy = size < payload ? size : payload;
    sl::region_unpoison(block, copy);
    std::memcpy(fresh, block, copy);
    free_sub(h);
    return fresh;
}

namespace {

// A used block's payload moved to `to`: its open bytes stay open there, the rest of both places
// is closed.
REGION void move_payload(uint8_t* to, void* from, uint64_t payload)
{
    const size_t live = sl::region_live_length(from, payload);
    sl::region_unpoison(from, payload);
    sl::region_unpoison(to, payload);
    std::memmove(to, from, payload);
    sl::region_poison(from, payload);
    sl::region_expose(to, live, payload);
}

}  // namespace

REGION void* csl_heap::move(void* block, uint32_t alignment_word)
{
    guard lock(this);
    const uint64_t alignment = alignment_of(alignment_word, "qel::csl_heap::move", 703);
    if (alignment == 0) return block;
    if (!block) return nullptr;
    header_t* h = reinterpret_cast<header_t*>(bytes(block) - 16);
    if (!used_block_valid(h, "qel::csl_heap::move", block)) return block;
    header_t* next = next_of(h);
    const uint64_t payload = static_cast<uint64_t>(bytes(next) - bytes(block));
    if (!(alignment_word & ALLOC_BOTTOM)) {
        header_t* prev = prev_of(h);
        if (!is_free(prev)) return block;
        uint8_t* user = align_up(bytes(prev) + 16, alignment);
        header_t* used = reinterpret_cast<header_t*>(user - 16);
        if (used >= h) return block;
        header_t* before = prev_of(prev);
        list_remove(as_free(prev));
        fill_range(bytes(used), user + payload + 32 < bytes(next) ? user + payload + 32 : bytes(next));
        move_payload(user, block, payload);
        set_header(used, this, TAG_USED);
        if (used != prev) {
            link_pair(prev, used);
            list_insert(as_free(prev));
        } else {
            link_pair(before, used);
        }
        header_t* tail = make_free(user + payload, used, next);
        if (next != last_ && is_free(next)) absorb_next(tail);
        list_insert(as_free(tail));
        return user;
    }
    if (next == last_ || !is_free(next)) return block;
    header_t* after = next_of(next);
    uint8_t* user = align_down(bytes(after) - payload, alignment);
    header_t* used = reinterpret_cast<header_t*>(user - 16);
    if (used <= h) return block;
    header_t* prev = prev_of(h);
    list_remove(as_free(next));
    fill_range(bytes(used), user + payload + 32 < bytes(after) ? user + payload + 32 : bytes(after));
    move_payload(user, block, payload);
    set_header(used, this, TAG_USED);
    if (user + payload < bytes(after)) {
        list_insert(as_free(make_free(user + payload, used, after)));
    } else {
        link_pair(used, after);
    }
    header_t* freed = make_free(bytes(h), prev, used);
    if (is_free(prev)) {
        list_remove(as_free(prev));
        link_pair(prev, used);
        set_tag(freed, TAG_ABSORBED);
        freed = prev;
    }
    list_insert(as_free(freed));
    return user;
}

// ---- status, checks, sorting and walking ----

REGION HRESULT csl_heap::get_status(status_t* out)
{
    guard lock(this);
    status_t s{};
    s.region_size = size_;
    s.peak_used_bytes = uint64_t(peak_units_) * 16;
    s.first_header = reinterpret_cast<uint64_t>(first_);
    bool intact = first_ && header_valid(first_) && tag_of(first_) == TAG_SENTINEL;
    for (header_t* h = intact ? next_of(first_) : nullptr; intact && h != last_; h = next_of(h)) {
        if (!header_valid(h) || (!is_freed(h) && tag_of(h) != TAG_USED)) {
            intact = false;
            break;
        }
        const uint64_t size = block_size(h);
        ++s.blocks;
        if (tag_of(h) == TAG_USED) {
            ++s.used_blocks;
            s.used_bytes += size;
            if (size > s.largest_used) s.largest_used = size;
        } else {
            ++s.free_blocks;
            s.free_bytes += size;
            if (size > s.largest_free) s.largest_free = size;
        }
    }
    if (intact && (!header_valid(last_) || tag_of(last_) != TAG_SENTINEL)) intact = false;
    *out = intact ? s : status_t{};
    return intact ? S_OK : E_FAIL;
}

REGION uint64_t csl_heap::used_bytes()
{
    guard lock(this);
    return uint64_t(used_units_) * 16;
}

HRESULT csl_heap::check()
{
    status_t status;
    return get_status(&status);
}

REGION bool csl_heap::sort_free_list()
{
    guard lock(this);
    free_list_t& list = lists_[kClassCount - 1];
    if (!(flags_ & FLAG_UNSORTED) || list.empty()) return false;
    while (free_t* block = list.first) list_remove(block);
    // The block chain is in address order: listing its largest free blocks in that order
    // leaves the list ascending (each one lies above the current tail and goes to the back).
    for (header_t* h = next_of(first_); h && h != last_; h = next_of(h)) {
        const uint64_t size = block_size(h);
        if (is_free(h) && size > 16 && size_class(size - 16) == kClassCount - 1) list_insert(as_free(h));
    }
    return true;
}

REGION csl_heap::mem_block_header_t* csl_heap::walk_begin()
{
    if (flags_ & FLAG_THREAD_SAFE) EnterCriticalSection(&section_);
    header_t* h = first_ ? next_of(first_) : nullptr;
    return h == last_ ? nullptr : h;
}

REGION csl_heap::mem_block_header_t* csl_heap::walk_next(mem_block_header_t* b)
{
    header_t* h = b ? next_of(b) : nullptr;
    return h == last_ ? nullptr : h;
}

void csl_heap::walk_end()
{
    if (flags_ & FLAG_THREAD_SAFE) LeaveCriticalSection(&section_);
}

}  // namespace qel
