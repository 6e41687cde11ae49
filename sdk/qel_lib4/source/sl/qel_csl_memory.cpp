// SDK range allocator: free ranges in an address-ordered ring, first fit from either end.
#include "sl/qel_csl_memory.h"

#include "sl/qel_sl_log.h"
#include "sl/qel_sl_poison.h"
#include "sl/qel_sl_shared_state.h"

namespace qel {

namespace {

constexpr const char* kMemoryPath = "sdk/qel_lib4/source/sl/qel_csl_memory";
constexpr uint32_t kChunkBytes = 16384;
constexpr uint32_t kNodesPerChunk = 128;
constexpr uint32_t kNodeStride = kChunkBytes / kNodesPerChunk;
static_assert(sizeof(csl_memory::node_t) <= kNodeStride);

// A power of two shares no bit with the number below it: 16 & 15 is 0, but 12 & 11 is 8.
bool power_of_two(uint64_t value) { return value != 0 && (value & (value - 1)) == 0; }
// Works only for a power of two as `unit`: 35 with unit 16 becomes (35 + 15) & ~15 = 48.
uint64_t round_up(uint64_t value, uint64_t unit) { return (value + unit - 1) & ~(unit - 1); }

}  // namespace

// An empty ring is `ring_` linked to itself. It is the end mark, not a free range, so list code
// needs no null tests but must compare with `&ring_` before using a range.
csl_memory::csl_memory()
    : unit_(0), start_(0), spare_(nullptr), allocator_(nullptr), ring_{0, 0, &ring_, &ring_}, size_(0)
{
}

csl_memory::~csl_memory() { finalize(); }

HRESULT csl_memory::initialize(uint64_t start, uint64_t size, uint64_t unit, isl_allocator* node_allocator)
{
    // With a unit of 16 the smallest accepted size is 64. Refused arguments leave an earlier setup
    // untouched.
    if (start == 0 || size == 0 || !power_of_two(unit) || size < 2 * unit + 32) {
        sl::check_failed(sl::check_kind::NRETAIL_ASSERT, kMemoryPath, 79);
        return E_INVALIDARG;
    }
    // Must run before `allocator_` is replaced, since the old chunks go back to the allocator they
    // came from.
    finalize();
    unit_ = unit;
    start_ = start;
    size_ = size;
    allocator_ = node_allocator ? node_allocator : sl::current_state()->plain_allocator();
    node_t* node = take_node();
    if (!node) return E_FAIL;
    node->start = start;
    node->size = size;
    link_after(node, &ring_);
    return S_OK;
}

csl_memory::node_t* csl_memory::take_node()
{
    if (!spare_) {
        if (!allocator_) return nullptr;
        auto* chunk = static_cast<uint8_t*>(allocator_->allocate(kChunkBytes, 16));
        if (!chunk) return nullptr;
        if (!chunks_.push_back(chunk)) {
            allocator_->free(chunk);
            return nullptr;
        }
        // Counts down so that the node at the lowest address ends up first in the spare list.
        for (uint32_t i = kNodesPerChunk; i-- > 0;) {
            auto* node = reinterpret_cast<node_t*>(chunk + i * kNodeStride);
            node->next = spare_;
            spare_ = node;
        }
        // Spare nodes and the slack behind each node are not in use.
        sl::region_poison(chunk, kChunkBytes);
    }
    node_t* node = spare_;
    // Has to come before `next` is read, because spare nodes are poisoned.
    sl::region_unpoison(node, sizeof(node_t));
    spare_ = node->next;
    *node = node_t{0, 0, nullptr, nullptr};
    return node;
}

// The links are written before the poisoning, after which the node must not be touched until
// `take_node` hands it out again.
void csl_memory::drop_node(node_t* node)
{
    node->prev->next = node->next;
    node->next->prev = node->prev;
    node->prev = nullptr;
    node->next = spare_;
    spare_ = node;
    sl::region_poison(node, sizeof(node_t));
}

void csl_memory::link_after(node_t* node, node_t* after)
{
    node->prev = after;
    node->next = after->next;
    after->next->prev = node;
    after->next = node;
}

// Returns 0 on failure, which cannot be mistaken for a range because `initialize` and `add_region`
// refuse a start of 0. An alignment below the unit, 0 included, is raised to the unit.
uint64_t csl_memory::alloc(uint64_t size, uint64_t alignment, uint32_t flags)
{
    if (unit_ == 0) return 0;
    if (alignment < unit_) alignment = unit_;
    if (alignment % unit_ != 0) {
        sl::check_failed(sl::check_kind::NRETAIL_ASSERT, kMemoryPath, 113);
        return 0;
    }
    if (!power_of_two(alignment)) {
        sl::check_failed(sl::check_kind::NRETAIL_ASSERT, kMemoryPath, 114);
        return 0;
    }
    size = round_up(size, unit_);
    if (size == 0) return 0;
    const bool top = (flags & ALLOC_TOP) != 0;
    for (node_t* node = top ? ring_.prev : ring_.next; node != &ring_; node = top ? node->prev : node->next) {
        const uint64_t end = node->start + node->size;
        if (node->size < size) continue;
        // From the top, a range 0x1000 to 0x1100 asked for 0x30 bytes aligned to 0x40 gives
        // 0x10D0, cut down to 0x10C0. That leaves 0x1000 to 0x10C0 and 0x10F0 to 0x1100 free.
        const uint64_t at = top ? (end - size) & ~(alignment - 1) : round_up(node->start, alignment);
        if (at < node->start || at + size > end) continue;
        if (at == node->start && size == node->size) {
            drop_node(node);
        } else if (at == node->start) {
            node->start += size;
            node->size -= size;
        } else if (at + size == end) {
            node->size = at - node->start;
        } else {
            // The node is taken before the range is shortened, so a failure here leaves the ring
            // as it was.
            node_t* behind = take_node();
            if (!behind) return 0;
            behind->start = at + size;
            behind->size = end - behind->start;
            node->size = at - node->start;
            link_after(behind, node);
        }
        return at;
    }
    return 0;
}

// The caller passes the size again, since used ranges are not recorded; it is rounded just as in
// `alloc`. Neighbours that touch are merged, so a freed range adds at most one node.
HRESULT csl_memory::free(uint64_t start, uint64_t size)
{
    if (unit_ == 0) return E_INVALIDARG;
    size = round_up(size, unit_);
    if (size == 0) return S_OK;
    node_t* next = ring_.next;
    while (next != &ring_ && next->start < start) next = next->next;
    node_t* prev = next->prev;
    // The last test catches a sum that wraps past the top of the address space.
    const bool outside = start < start_ || start + size > start_ + size_ || start + size < start;
    // A range freed twice is caught here, as it lies inside a free one or starts together with it.
    const bool overlaps = (prev != &ring_ && prev->start + prev->size > start) ||
                          (next != &ring_ && start + size > next->start);
    if (outside || overlaps) {
        sl::check_failed(sl::check_kind::ASSERT, kMemoryPath, 296);
        return E_INVALIDARG;
    }
    const bool joins_prev = prev != &ring_ && prev->start + prev->size == start;
    const bool joins_next = next != &ring_ && start + size == next->start;
    if (joins_prev) {
        prev->size += size;
        if (joins_next) {
            // With 0x40 bytes before, 0x20 freed and 0x80 after, `prev` grows to 0xE0 and the node
            // of `next` becomes spare.
            prev->size += next->size;
            drop_node(next);
        }
    } else if (joins_next) {
        next->start = start;
        next->size += size;
    } else {
        node_t* node = take_node();
        if (!node) return E_FAIL;
        node->start = start;
        node->size = size;
        link_after(node, prev);
    }
    return S_OK;
}

HRESULT csl_memory::add_region(uint64_t start, uint64_t size)
{
    if (start == 0 || unit_ == 0 || start % unit_ != 0 || size % unit_ != 0) {
        sl::check_failed(sl::check_kind::ASSERT, kMemoryPath, 322);
        return E_INVALIDARG;
    }
    const uint64_t end = start_ + size_;
    const uint64_t low = start < start_ ? start : start_;
    const uint64_t high = start + size > end ? start + size : end;
    // The bounds are widened first because `free` refuses ranges outside them. A gap between the
    // old and new regions is not put on the ring.
    start_ = low;
    size_ = high - low;
    return free(start, size);
}

const csl_memory::node_t* csl_memory::first_free(uint64_t* start, uint64_t* size) const
{
    return next_free(&ring_, start, size);
}

// At the end it returns null and leaves the outputs unset. `node` must still be in the ring, so a
// walk must not continue from a node that `alloc` or `free` has dropped meanwhile.
const csl_memory::node_t* csl_memory::next_free(const node_t* node, uint64_t* start, uint64_t* size) const
{
    const node_t* next = node ? node->next : nullptr;
    if (!next || next == &ring_) return nullptr;
    *start = next->start;
    *size = next->size;
    return next;
}

void csl_memory::finalize()
{
    ring_.next = ring_.prev = &ring_;
    spare_ = nullptr;
    for (uint32_t i = 0; i < chunks_.size(); ++i) {
        // The allocator gets each chunk back fully accessible, whichever of its nodes were spare.
        sl::region_unpoison(chunks_[i], kChunkBytes);
        allocator_->free(chunks_[i]);
    }
    chunks_.release();
    size_ = 0;
}

}  // namespace qel
