// The framework heap manager: block layout, lower and upper placement, merging, deferred
// frees, the dumps, what the sanitizer sees of its blocks, and the allocation registry.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "fw/prj/prj_heap.h"
#include "fw/prj/prj_printf.h"
#include "tests/support/region_access.h"
#include "tests/support/sdk_test_pair.h"

namespace {

using prj::HeapConfig;
using prj::HeapManager;

// The heap is owned by the test body, so it is destroyed before the fixture's pair_, which
// outlives every local of the test.
std::unique_ptr<HeapManager> make_heap(uint64_t size, uint64_t alignment = 0)
{
    return std::make_unique<HeapManager>(HeapConfig{size, alignment, "test"});
}

uint8_t* base_of(HeapManager& h) { return static_cast<uint8_t*>(h.get_base()); }

// Uses the project's own formatter rather than the C library's, so the expected dump text spells a
// pointer the same way the heap does.
std::string ptr(const void* p)
{
    char text[32];
    prj::snprintf(text, sizeof text, "%p", p);
    return text;
}

// A message printed through the log with its pointers replaced by "P" (the log's own
// formatter decides how a pointer looks).
std::string masked(const std::string& text)
{
    // A hex run counts as a pointer only when ": ", " [" or ")" follows it. "Free: 0x7f10: not"
    // becomes "Free: 0xP: not", while the sizes in "[0x00000010 0x00000004]" are followed by " 0x"
    // or "]" and are copied unchanged, so tests can still compare them.
    std::string out;
    for (size_t i = 0; i < text.size();) {
        size_t end = i;
        if (text.compare(i, 2, "0x") == 0) {
            end = i + 2;
            // The log can put its own "0x" in front of a pointer that already carries one; both
            // prefixes collapse into a single "0xP".
            if (text.compare(end, 2, "0x") == 0) end += 2;
            while (end < text.size() && std::isxdigit(static_cast<unsigned char>(text[end]))) ++end;
        }
        bool ends = text.compare(end, 2, ": ") == 0 || text.compare(end, 2, " [") == 0 ||
                    text.compare(end, 1, ")") == 0;
        if (end > i + 2 && ends) {
            out += "0xP";
            i = end;
        } else {
            out += text[i++];
        }
    }
    return out;
}

// What a dump writes to its stream.
template <typename F>
std::string stream_text(F body)
{
    char* data = nullptr;
    size_t size = 0;
    FILE* f = open_memstream(&data, &size);
    body(f);
    // The stream must be closed before data and size are read, since open_memstream only brings
    // them up to date on a flush or close. The buffer is then the caller's to free, after it has
    // been copied.
    std::fclose(f);
    std::string text(data, size);
    std::free(data);
    return text;
}

// Messages go to the console of a fresh SDK pair.
class PrjHeapManager : public ::testing::Test {
protected:
    // Hands back only what was printed since the previous call. Tests that loop or check the log
    // several times rely on this: each comparison covers just the messages of its own step.
    std::string log() { return pair_.console(); }
    SdkTestPair pair_;
};
using PrjHeapDebug = PrjHeapManager;

// Each block starts with a 0x40-byte header and its length is rounded up to a multiple of 0x40, so
// a 1-byte request takes 0x80. A boundary block of 0x40 sits at each end, which leaves 0x10000 - 2
// * 0x40 = 0xFF80 free. The first lower block has its header at base + 0x40 and its memory at base
// + 0x80.
TEST_F(PrjHeapManager, FreshHeapPlacesLowerAndUpperBlocks)
{
    for (uint64_t alignment : {0u, 64u}) {
        SCOPED_TRACE(alignment);
        auto heap = make_heap(0x10000, alignment);
        uint8_t* base = base_of(*heap);
        ASSERT_NE(base, nullptr);
        EXPECT_EQ(heap->get_heap_size(), 0x10000u);
        heap->update_stat();
        EXPECT_EQ(heap->get_stat().free_count, 1u);
        EXPECT_EQ(heap->get_stat().largest_free, 0xFF80u);
        EXPECT_EQ(heap->get_stat().used_count, 0u);  // boundary blocks are permanent

        uint8_t* low = static_cast<uint8_t*>(heap->alloc(1, 0, "low", 0));
        EXPECT_EQ(low, base + 0x80);
        EXPECT_EQ(heap->get_size(low), 1);
        EXPECT_EQ(low[0], 0xCD);
        EXPECT_EQ(low[1], 0xFF);  // beyond the requested size the memory is as made

        uint8_t* high = static_cast<uint8_t*>(heap->alloc(1, 1, "high", 0));
        // The block covers base + 0xFF40 up to the boundary header at base + 0xFFC0, and its
        // memory begins 0x40 into it.
        EXPECT_EQ(high, base + 0xFF80);  // its header ends at the last boundary block
        EXPECT_EQ(heap->alloc(1, 0, "next", 0), base + 0x100);

        heap->update_stat();
        EXPECT_EQ(heap->get_stat().used_count, 3u);
        EXPECT_EQ(heap->get_stat().used_bytes, 3 * 0x80u);
        EXPECT_EQ(heap->get_stat().largest_free, 0xFF80u - 3 * 0x80u);
        EXPECT_EQ(heap->get_alloc_count(), 3u);
    }
}

// A 100-byte request takes 0x40 + 100 rounded up, 0xC0 in all. c stays allocated so that a and b
// can merge only with each other and not with the large free block above. Freeing a first makes b
// merge downwards; freeing b first makes a merge upwards.
TEST_F(PrjHeapManager, FreedNeighboursMergeInEitherOrder)
{
    for (bool reverse : {false, true}) {
        SCOPED_TRACE(reverse);
        auto heap = make_heap(0x10000);
        void* a = heap->alloc(100, 0, "a", 0);
        void* b = heap->alloc(100, 0, "b", 0);
        void* c = heap->alloc(100, 0, "c", 0);
        EXPECT_TRUE(heap->free(reverse ? b : a));
        EXPECT_TRUE(heap->free(reverse ? a : b));
        heap->update_stat();
        EXPECT_EQ(heap->get_stat().free_count, 2u);  // a+b below c, the rest above it
        EXPECT_EQ(heap->get_stat().free_bytes, 0xFF80u - 0xC0u);
        EXPECT_EQ(static_cast<uint8_t*>(a)[0], 0xDD);
        // A freed pointer gives -1, but null gives 0, so callers can tell the two apart.
        EXPECT_EQ(heap->get_size(a), -1);
        EXPECT_EQ(heap->get_size(nullptr), 0);

        // The two merged blocks are one again: a request for both fits exactly there.
        EXPECT_EQ(heap->alloc(0x140, 0, "ab", 0), a);

        EXPECT_TRUE(heap->free(c));
        EXPECT_FALSE(heap->free(c));
        EXPECT_EQ(masked(log()), "Free: 0xP: not Malloc area\n");
    }
}

TEST_F(PrjHeapManager, LowerAllocationsHonourTheirAlignment)
{
    auto heap = make_heap(0x20000);
    for (uint64_t alignment : {16u, 64u, 128u, 256u, 4096u}) {
        SCOPED_TRACE(alignment);
        void* filler = heap->alloc(1, 0, "filler", 0);  // moves the free block off alignment
        // Moving the memory up to a large boundary such as 4096 can leave a gap below the header.
        // That gap must stay a usable free block, otherwise the single free block expected after
        // both frees would not come back.
        void* p = heap->alloc(200, 0, "aligned", alignment);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % alignment, 0u);
        EXPECT_EQ(heap->get_size(p), 200);
        EXPECT_TRUE(heap->free(p));
        EXPECT_TRUE(heap->free(filler));
        heap->update_stat();
        EXPECT_EQ(heap->get_stat().free_count, 1u);  // the space below the block merged too
        EXPECT_EQ(heap->get_stat().largest_free, 0x1FF80u);
    }
}

TEST_F(PrjHeapManager, RefusesRequestsThatWouldBreakTheLayout)
{
    auto heap = make_heap(0x10000);
    EXPECT_EQ(heap->alloc(1, 0, "odd", 100), nullptr);  // alignment not a power of two
    // Adding the 0x40 header to this size wraps round to 0x37, which would look like a tiny
    // request that fits. The size has to be refused before such a sum is trusted, on the lower and
    // the upper path alike.
    EXPECT_EQ(heap->alloc(UINT64_MAX - 8, 0, "huge", 0), nullptr);
    EXPECT_EQ(heap->alloc(UINT64_MAX - 8, 1, "huge", 0), nullptr);
    // 0xFF41 plus the header is 0xFF81, which rounds up to 0xFFC0 and exceeds the 0xFF80
    // available. 0xFF40 plus the header is 0xFF80 exactly.
    EXPECT_EQ(heap->alloc(0xFF41, 0, "too big", 0), nullptr);
    EXPECT_NE(heap->alloc(0xFF40, 1, "fits", 0), nullptr);  // the whole free block

    int outside = 0;
    uint8_t* base = base_of(*heap);
    EXPECT_FALSE(heap->free(&outside));
    // One byte past the start of the live block at base + 0x80: lying inside the heap is not
    // enough, the pointer has to be the exact start of a block's memory.
    EXPECT_FALSE(heap->free(base + 0x81));
    EXPECT_EQ(heap->get_size(&outside), -1);
    heap->begin_deferred_free();
    EXPECT_FALSE(heap->free(&outside));  // never queued for a later merge
    heap->end_deferred_free();
    // Three lines for three refused frees: get_size answers -1 without logging, and the deferred
    // free reports at once instead of waiting for the batch.
    EXPECT_EQ(masked(log()),
              "Free: 0xP: not Malloc area\nFree: 0xP: not Malloc area\n"
              "Free: 0xP: not Malloc area\n");

    // A size of 0x80 holds the two boundary headers and nothing between them; 96 is not a power of
    // two. Construction does not throw: it logs one line and leaves a heap with a null base, on
    // which both kinds of alloc must return null.
    for (auto config : {HeapConfig{0x80, 0, "small"}, HeapConfig{0x10000, 96, "odd"}}) {
        HeapManager broken(config);
        EXPECT_EQ(log(),
                  "prj::HeapManager::HeapManager:Error: Failed.\n");
        EXPECT_EQ(broken.get_base(), nullptr);
        EXPECT_EQ(broken.alloc(1, 0, "x", 0), nullptr);
        EXPECT_EQ(broken.alloc(1, 1, "x", 0), nullptr);
    }
}

TEST_F(PrjHeapManager, ReportsABrokenFreeList)
{
    auto heap = make_heap(0x10000);
    // The first boundary header fills base to base + 0x40, so the header of the only free block
    // follows directly.
    auto* free_block = reinterpret_cast<prj::HeapBlock*>(base_of(*heap) + 0x40);
    prj::HeapBlock* next = free_block->next;
    // Free blocks are linked in rising address order, and following this link would lead back to
    // the same block. Both searches must notice that and give up, each logging under its own name.
    free_block->next = free_block;  // a link that does not lead upwards
    EXPECT_EQ(heap->alloc(1, 0, "x", 0), nullptr);
    EXPECT_EQ(heap->alloc(1, 1, "x", 0), nullptr);
    EXPECT_EQ(masked(log()),
              "prj::HeapManager::alloc_lower: Fatal: broken heap.(0xP)\n"
              "prj::HeapManager::alloc_upper: Fatal: broken heap.(0xP)\n");
    // With the link restored, the next block lands at the usual first address, which shows that
    // the failed searches changed nothing.
    free_block->next = next;
    EXPECT_EQ(heap->alloc(1, 0, "x", 0), base_of(*heap) + 0x80);
}

TEST_F(PrjHeapManager, DeferredFreesMergeInOneSortedBatch)
{
    auto heap = make_heap(0x10000);
    void* a = heap->alloc(1, 0, "a", 0);
    void* b = heap->alloc(1, 0, "b", 0);
    void* c = heap->alloc(1, 0, "c", 0);
    void* d = heap->alloc(1, 0, "d", 0);
    heap->begin_deferred_free();
    // Queued out of address order on purpose: the three blocks can only become one free block if
    // the batch is joined by address.
    EXPECT_TRUE(heap->free(c));
    EXPECT_TRUE(heap->free(a));
    EXPECT_TRUE(heap->free(b));
    // Accepted because b is still a live block until the batch runs. The duplicate comes to light
    // only in end_deferred_free, which reports it once and leaves the counts right.
    EXPECT_TRUE(heap->free(b));  // queued twice
    EXPECT_EQ(heap->get_size(b), 1);  // only queued so far
    heap->update_stat();
    EXPECT_EQ(heap->get_stat().used_count, 4u);

    heap->end_deferred_free();
    EXPECT_EQ(masked(log()), "Free: 0xP: not Malloc area\n");
    heap->update_stat();
    EXPECT_EQ(heap->get_stat().used_count, 1u);
    EXPECT_EQ(heap->get_stat().free_count, 2u);  // a..c below d, the rest above
    EXPECT_EQ(heap->get_stat().free_bytes, 0xFF80u - 0x80u);
    EXPECT_EQ(static_cast<uint8_t*>(a)[0], 0xCD);  // queued blocks are not filled

    EXPECT_TRUE(heap->free(d));  // after the batch, frees are direct again
    heap->update_stat();
    EXPECT_EQ(heap->get_stat().free_count, 1u);
}

TEST_F(PrjHeapManager, AFullQueueMergesBeforeTheNextPointer)
{
    constexpr int kCount = HeapManager::kDeferredMax + 1;
    // 10 001 blocks of 0x80 bytes need 1 280 128 bytes, which fits in 2 MiB. All requests are the
    // same size, so checking the last one is enough to show that none ran out of room.
    auto heap = make_heap(2 << 20);
    std::vector<void*> blocks;
    for (int i = 0; i < kCount; ++i) blocks.push_back(heap->alloc(1, 0, "b", 0));
    ASSERT_NE(blocks.back(), nullptr);

    heap->begin_deferred_free();
    for (int i = 0; i < kCount - 1; ++i) heap->free(blocks[i]);
    heap->update_stat();
    EXPECT_EQ(heap->get_stat().used_count, uint64_t(kCount));

    // Only this last pointer is left in the queue afterwards. Its block still counts as used and
    // separates the merged space below it from the rest above, hence two free blocks until
    // end_deferred_free.
    heap->free(blocks.back());  // the queue is full: the first 10 000 merge now
    heap->update_stat();
    EXPECT_EQ(heap->get_stat().used_count, 1u);
    EXPECT_EQ(heap->get_stat().free_count, 2u);
    EXPECT_EQ(heap->get_stat().used_bytes, 0x80u);

    heap->end_deferred_free();
    heap->update_stat();
    EXPECT_EQ(heap->get_stat().used_count, 0u);
    EXPECT_EQ(heap->get_stat().free_count, 1u);
}

TEST_F(PrjHeapManager, DumpsMapAndStatistics)
{
    auto heap = make_heap(0x10000);
    uint8_t* base = base_of(*heap);
    heap->alloc(1, 0, "obj", 0);
    std::string map = stream_text([&](FILE* f) { heap->dump_map(f, false); });
    // The address printed is that of the memory, past the header. The first number in brackets is
    // the block's length with its header, the second the requested size, so obj shows 0x80 and 1.
    // The size table counts the two boundary blocks as used (3 in all), while current_alloc_count
    // leaves them out.
    EXPECT_EQ(map, "heap map ---------- <test>\n"
                   " 0x" + ptr(base + 0x40) + " [0x00000040 0x00000000] 0x0 PL        0 internal\n"
                   " 0x" + ptr(base + 0x80) + " [0x00000080 0x00000001] 0x0 -L        1 obj\n"
                   " 0x" + ptr(base + 0x100) + " [0x0000ff00           ] -               "
                   "FREE BLK<64KB(fREe)\n"
                   " 0x" + ptr(base + 0x10000) + " [0x00000040 0x00000000] 0x0 PL        0 internal\n"
                   "end ----------------\n"
                   "blk size:  used/free\n"
                   "< 0x100:      3/   0\n"
                   "< 0x1000:     0/   0\n"
                   "< 0x10000:    0/   1\n"
                   "< 0x100000:   0/   0\n"
                   ">=0x100000:   0/   0\n"
                   "TOTAL:        3/   1\n"
                   "\ncurrent_alloc_count:1\n");

    void* high = heap->alloc(0x1000, 1, "big", 0);
    // Passing true drops the boundary blocks from the listing. The letter L or H tells lower from
    // upper placement.
    map = stream_text([&](FILE* f) { heap->dump_map(f, true); });
    EXPECT_NE(map.find(" 0x" + ptr(high) + " [0x00001040 0x00001000] 0x0 -H        2 big\n"),
              std::string::npos) << map;
    EXPECT_EQ(map.find("internal"), std::string::npos);

    std::string stat = stream_text([&](FILE* f) { heap->dump_stat(f, true); });
    // The title goes to the log while the figures go to the stream. The free size is 0xFF80 - 0x80
    // - 0x1040 = 0xEEC0.
    EXPECT_EQ(log(), "heap stat ---------- <test>\n");
    EXPECT_EQ(stat, "\tTOTAL HEAP SIZE:0x00010000, TOTAL FREE SIZE:0x0000eec0, "
                    "MAX FREE BLOCK SIZE:0x0000eec0\n"
                    "\tFREE BLOCK NUM:1, USED BLOCK NUM:2\n"
                    "blk size:  used/free\n"
                    "< 0x100:      1/   0\n"
                    "< 0x1000:     0/   0\n"
                    "< 0x10000:    1/   1\n"
                    "< 0x100000:   0/   0\n"
                    ">=0x100000:   0/   0\n"
                    "TOTAL:        2/   1\n");
    EXPECT_EQ(heap->get_stat().peak_used_bytes, 0x80u + 0x1040u);
    heap->free(high);
    heap->update_stat();
    EXPECT_EQ(heap->get_stat().used_bytes, 0x80u);
    // Freeing lowers used_bytes but never the peak.
    EXPECT_EQ(heap->get_stat().peak_used_bytes, 0x80u + 0x1040u);
}

// A made-up address that must not be dereferenced: the heap has to pass it through without filling
// it or looking for a header.
void* g_hook_block = reinterpret_cast<void*>(0x1000);
// A null result hands the request on to the heap, so only size 7 is taken here. In the same way,
// false from free_hook lets the heap free the block itself.
void* alloc_hook(uint64_t size) { return size == 7 ? g_hook_block : nullptr; }
bool free_hook(void* p) { return p == g_hook_block; }

TEST_F(PrjHeapManager, HooksTakeRequestsFirst)
{
    auto heap = make_heap(0x10000);
    heap->set_hooks(alloc_hook, free_hook);
    EXPECT_EQ(heap->alloc(7, 0, "hooked", 0), g_hook_block);
    EXPECT_EQ(heap->get_alloc_count(), 0u);
    EXPECT_TRUE(heap->free(g_hook_block));
    void* p = heap->alloc(8, 0, "heap", 0);
    // The first address of a fresh heap, so the hooked request used no space.
    EXPECT_EQ(p, base_of(*heap) + 0x80);
    EXPECT_TRUE(heap->free(p));
}

// Counts on an untouched pool: a create_heap call earlier in the same process would take one of
// the 64. A heap of 0x100 bytes has 0x80 free, just enough for one 1-byte block.
TEST_F(PrjHeapManager, CreateHeapHandsOutAPoolOf64)
{
    std::vector<prj::HeapManager*> heaps;
    for (int i = 0; i < 64; ++i) {
        heaps.push_back(prj::create_heap(HeapConfig{0x100, 0, "pool"}));
        ASSERT_NE(heaps.back(), nullptr);
        if (i) {
            EXPECT_NE(heaps[i], heaps[i - 1]);
        }
    }
    EXPECT_NE(heaps[5]->alloc(1, 0, "x", 0), nullptr);
    EXPECT_EQ(prj::create_heap(HeapConfig{0x100, 0, "pool"}), nullptr);
    EXPECT_EQ(log(), "prj::create_heap:Error: Failed.\n");
    // The pool's heaps live for the process; give their pages back before this SDK pair ends.
    for (prj::HeapManager* heap : heaps) heap->~HeapManager();
}

using PrjHeapManagerDeathTest = PrjHeapManager;

// In a child each: a byte written past a block's requested size, a header written, and a
// block read after a direct and after a deferred free.
TEST_F(PrjHeapManagerDeathTest, PastABlockAndInFreedBlocksTheSanitizerReports)
{
    if (!region_probe::present()) GTEST_SKIP() << "not the sanitizer build";
    // In this style the child process starts the test program anew and runs the test up to the
    // death statement, so the parent's heap is not changed by the bad accesses.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto heap = make_heap(0x10000);
    auto* a = static_cast<uint8_t*>(heap->alloc(5, 0, "a", 0));
    auto* b = static_cast<uint8_t*>(heap->alloc(100, 0, "b", 0));
    EXPECT_EQ(checked_read_byte(a + 4), 0xCD);
    // a + 5 still lies within the block's rounded length, so it is the requested size, not the
    // block's, that limits access.
    EXPECT_DEATH(checked_write_byte(a + 5), kPoisonedWrite);
    EXPECT_DEATH(checked_write_byte(b - 1), kPoisonedWrite);  // b's header
    heap->free(a);
    EXPECT_DEATH(checked_read_byte(a), kPoisonedRead);
    heap->begin_deferred_free();
    heap->free(b);
    // The last requested byte of b: queueing alone already poisons the block, before any merge.
    EXPECT_DEATH(checked_read_byte(b + 99), kPoisonedRead);
    heap->end_deferred_free();
}

TEST_F(PrjHeapDebug, KeepsAllocationsByAddress)
{
    prj::HeapDebug registry;
    int a = 0;
    int b = 0;
    registry.add(&b, 0x20, 3, "second");
    registry.add(&a, 0x10, 4, "first");
    // A null pointer is ignored, so its 0x100 does not appear in the total of 0x30.
    registry.add(nullptr, 0x100, 0, "none");
    EXPECT_EQ(registry.total(), 0x30u);
    EXPECT_EQ(registry.get_size(&a), 0x10);
    EXPECT_EQ(registry.get_extra(&b), 3);
    registry.set_name(&b, "renamed");

    registry.dump(false);
    std::string line_a = "0xP [0x00000010 0x00000004] -        0 first\n";
    std::string line_b = "0xP [0x00000020 0x00000003] -        0 renamed\n";
    // The dump runs in address order, not in order of adding. Where the compiler places a and b is
    // not fixed, so the expected text follows their actual addresses.
    EXPECT_EQ(masked(log()),
              "   0: " + (&a < &b ? line_a : line_b) + "   1: " + (&a < &b ? line_b : line_a));

    registry.remove(&a);
    // The second removal finds nothing and must not subtract 0x10 again; the total stays at 0x20.
    registry.remove(&a);
    EXPECT_EQ(registry.get_size(&a), -1);
    EXPECT_EQ(registry.get_extra(&a), -1);
    EXPECT_EQ(registry.total(), 0x20u);
    EXPECT_EQ(registry.peak(), 0x30u);
}

// A block freed and asked for again: the heap hands out another block while the freed one waits
// poisoned; the statistics count it as free.
TEST_F(PrjHeapManagerDeathTest, AFreedBlockWaitsPoisonedWhileTheNextRequestIsServed)
{
    if (!region_probe::present()) GTEST_SKIP() << "not the sanitizer build";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto heap = make_heap(0x10000);
    auto* a = static_cast<uint8_t*>(heap->alloc(0x100, 0, "a", 0));
    heap->free(a);
    auto* b = static_cast<uint8_t*>(heap->alloc(0x100, 0, "b", 0));
    // Both requests have the same size, so a's place would fit b exactly; handing it out again at
    // once would unpoison it and hide a late read through a.
    EXPECT_NE(b, a);
    EXPECT_DEATH(checked_read_byte(a), kPoisonedRead);
    heap->update_stat();
    EXPECT_EQ(heap->get_stat().used_count, 1u);
}

}  // namespace
