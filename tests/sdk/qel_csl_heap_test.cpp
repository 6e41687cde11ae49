// SDK heap: placement at both ends, size classes, merging, realloc, move, damage reports,
// sorting of the largest class, destruction with live blocks, concurrent use.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "sl/qel_csl_heap.h"
#include "tests/support/quarantine_off.h"
#include "tests/support/region_probe.h"
#include "tests/support/sdk_test_pair.h"

namespace {

using qel::csl_heap;
using header_t = csl_heap::mem_block_header_t;

// A heap over a region of the test's own (so that positions are known), on a fresh pair.
struct Heap {
    explicit Heap(uint64_t size = 4096, uint32_t flags = 0)
        : size(size), region(static_cast<uint8_t*>(std::aligned_alloc(kRegionAlign, (size + kRegionAlign - 1) & ~(kRegionAlign - 1))))
    {
        std::memset(region.get(), 0, size);
        heap = csl_heap::create(size, flags, region.get());
        EXPECT_NE(heap, nullptr);
    }
    ~Heap() { delete heap; }
    uint8_t* base() { return region.get(); }
    uint8_t* end() { return base() + size; }
    csl_heap::status_t status()
    {
        csl_heap::status_t s{};
        EXPECT_EQ(heap->get_status(&s), S_OK);
        return s;
    }
    QuarantineOff quarantine_off;  // placement and merging as outside the sanitizer build
    SdkTestPair pair;
    // Every region starts on a page, so that two heaps of one size place aligned blocks alike
    // wherever the test program's allocator put their regions.
    static constexpr uint64_t kRegionAlign = 4096;
    struct Free {
        void operator()(uint8_t* p) const { std::free(p); }
    };
    uint64_t size;
    std::unique_ptr<uint8_t, Free> region;
    csl_heap* heap = nullptr;
};

header_t* header_of(void* p) { return reinterpret_cast<header_t*>(static_cast<uint8_t*>(p) - 16); }
uint8_t* at(Heap& h, uint64_t offset) { return h.base() + offset; }

TEST(QelCslHeap, SizeClasses)
{
    const struct {
        uint64_t size;
        uint32_t cls;
    } cases[] = {{1, 0},      {16, 0},      {17, 1},      {1024, 63},    {1025, 64},    {1088, 64},
                 {3072, 95},  {3073, 96},   {4048, 99},   {7168, 111},   {7169, 112},   {15360, 119},
                 {15361, 120}, {31744, 123}, {31745, 124}, {64512, 125},  {64513, 126},  {130048, 126},
                 {130049, 127}, {1u << 30, 127}};
    for (const auto& c : cases) EXPECT_EQ(csl_heap::size_class(c.size), c.cls) << c.size;
}

TEST(QelCslHeap, FreshHeapAndPlacementAtBothEnds)
{
    Heap h;
    csl_heap::status_t s = h.status();
    EXPECT_EQ(s.region_size, 4096u);
    EXPECT_EQ(s.blocks, 1u);
    EXPECT_EQ(s.free_blocks, 1u);
    EXPECT_EQ(s.largest_free, 4064u);  // payload 4048, class 99
    EXPECT_EQ(s.first_header, reinterpret_cast<uint64_t>(h.base()));

    void* a = h.heap->alloc(100, 16);
    void* b = h.heap->alloc(100, 16);
    void* top = h.heap->alloc(16, 0x80000010);
    EXPECT_EQ(a, at(h, 32));
    EXPECT_EQ(b, at(h, 160));
    EXPECT_EQ(top, h.end() - 32);
    EXPECT_EQ(csl_heap::block_tag(header_of(a)), csl_heap::TAG_USED);
    s = h.status();
    EXPECT_EQ(s.used_blocks, 3u);
    EXPECT_EQ(s.used_bytes, 128u + 128u + 32u);
    EXPECT_EQ(s.free_bytes, 4064u - s.used_bytes);
    EXPECT_EQ(h.heap->used_count(), 3u);

    // A large alignment leaves the space before the block free.
    void* aligned = h.heap->alloc(64, 1024);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(aligned) % 1024, 0u);
    void* aligned_top = h.heap->alloc(64, 0x80000000 | 512);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(aligned_top) % 512, 0u);
    EXPECT_EQ(h.heap->check(), S_OK);
    for (void* p : {a, b, top, aligned, aligned_top}) csl_heap::free(p);
    s = h.status();
    EXPECT_EQ(s.blocks, 1u);
    EXPECT_EQ(s.largest_free, 4064u);
    EXPECT_EQ(s.peak_used_bytes, 128u + 128u + 32u + 80u + 80u);
    EXPECT_EQ(h.pair.console(), "");
}

TEST(QelCslHeap, RequestsThatCannotBeServed)
{
    Heap h;
    EXPECT_EQ(h.heap->alloc(4096, 16), nullptr);  // not below the region size
    EXPECT_EQ(h.heap->alloc(4049, 16), nullptr);  // more than the one free block holds
    EXPECT_EQ(h.pair.console(), "");               // exhaustion is not reported
    EXPECT_EQ(h.heap->alloc(16, 48), nullptr);
    EXPECT_EQ(h.pair.console(), "qel::csl_heap::alloc alignment size need 2^n \n"
                                "sdk/qel_lib4/source/sl/qel_csl_heap(305): (DEBUG_BREAK)\n");
    void* whole = h.heap->alloc(4048, 0);  // exactly the free block; alignment 0 means 16
    EXPECT_EQ(whole, at(h, 32));
    EXPECT_EQ(h.heap->alloc(0, 16), nullptr);
    csl_heap::free(whole);
}

TEST(QelCslHeap, TooSmallBlocksOfAClassDoNotHideLargerOnes)
{
    Heap h(8192);
    void* a = h.heap->alloc(1040, 16);  // payload 1040: class 64 (1025 to 1088)
    void* guard = h.heap->alloc(16, 16);
    csl_heap::free(a);
    // 1088 is class 64 too; the 1040-byte block there cannot hold it, the rest of the
    // region can.
    void* b = h.heap->alloc(1088, 16);
    ASSERT_NE(b, nullptr);
    EXPECT_GT(b, guard);
    EXPECT_EQ(h.heap->alloc(1040, 16), at(h, 32));  // the class-64 block is still served
}

TEST(QelCslHeap, FreeingMergesNeighbours)
{
    Heap h;
    void* a = h.heap->alloc(100, 16);
    void* b = h.heap->alloc(100, 16);
    void* c = h.heap->alloc(100, 16);
    csl_heap::free(a);
    csl_heap::free(b);  // merges into a's free block
    EXPECT_EQ(csl_heap::block_tag(header_of(b)), csl_heap::TAG_ABSORBED);
    csl_heap::status_t s = h.status();
    EXPECT_EQ(s.free_blocks, 2u);
    EXPECT_EQ(s.used_blocks, 1u);
    csl_heap::free(c);  // merges with both sides
    s = h.status();
    EXPECT_EQ(s.blocks, 1u);
    EXPECT_EQ(s.largest_free, 4064u);
    EXPECT_EQ(csl_heap::block_tag(header_of(c)), csl_heap::TAG_ABSORBED);
    EXPECT_EQ(h.heap->alloc(100, 16), a);
}

// The SDK's "%p": sixteen lower-case hex digits.
std::string hex16(const void* p)
{
    char text[24];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(p)));
    return text;
}

TEST(QelCslHeap, DamageIsReportedAndNothingIsTouched)
{
    Heap h;
    void* a = h.heap->alloc(100, 16);
    void* b = h.heap->alloc(100, 16);
    void* c = h.heap->alloc(100, 16);
    csl_heap::free(a);
    csl_heap::free(a);  // a free block by now
    EXPECT_EQ(h.pair.console(), "qel::csl_heap::free_sub() heap not used (0x" + hex16(a) +
                                    ")\nsdk/qel_lib4/source/sl/qel_csl_heap(588): (DEBUG_BREAK)\n");

    // A header whose link no longer leads back: nothing is freed, the heap stays countable.
    header_t saved = *header_of(b);
    header_of(b)->next += 16;
    csl_heap::free(b);
    EXPECT_EQ(h.pair.console(), "qel::csl_heap::free_sub() heap broken (0x" + hex16(b) +
                                    ")\nsdk/qel_lib4/source/sl/qel_csl_heap(581): (DEBUG_BREAK)\n");
    csl_heap::status_t s;
    std::memset(&s, 0x5A, sizeof s);
    EXPECT_EQ(h.heap->get_status(&s), E_FAIL);
    const csl_heap::status_t zero{};
    EXPECT_EQ(std::memcmp(&s, &zero, sizeof s), 0);
    EXPECT_EQ(h.heap->check(), E_FAIL);
    *header_of(b) = saved;
    EXPECT_EQ(h.heap->check(), S_OK);
    EXPECT_EQ(h.heap->used_count(), 2u);

    // A next block that is neither free nor used.
    header_t next_saved = *header_of(c);
    header_of(c)->word = (header_of(c)->word & ~int64_t(0xFFFF)) | 0x1234;
    csl_heap::free(b);
    EXPECT_EQ(h.pair.console(), "qel::csl_heap::free_sub() next heap broken (0x" + hex16(b) + ") (next=0x" +
                                    hex16(header_of(c)) + ")\nsdk/qel_lib4/source/sl/qel_csl_heap(606): (DEBUG_BREAK)\n");
    *header_of(c) = next_saved;
    csl_heap::free(b);
    csl_heap::free(c);
    EXPECT_EQ(h.status().blocks, 1u);

    // A free block that names another heap is found when a request walks its list.
    void* d = h.heap->alloc(100, 16);
    void* e = h.heap->alloc(100, 16);
    csl_heap::free(d);
    header_t* free_header = header_of(d);
    const int64_t word = free_header->word;
    free_header->word = static_cast<int64_t>((uint64_t(0x1230) << 16) | csl_heap::TAG_FREE);
    EXPECT_EQ(h.heap->alloc(100, 16), nullptr);
    EXPECT_EQ(h.pair.console(), "csl_heap::get_free_block_top() heap block (0x" + hex16(free_header) + ":0x" +
                                    hex16(reinterpret_cast<void*>(0x1230)) +
                                    ") broken\nsdk/qel_lib4/source/sl/qel_csl_heap(381): (NRETAIL_BREAK)\n");
    free_header->word = word;
    EXPECT_EQ(h.heap->alloc(100, 16), d);
    csl_heap::free(d);
    csl_heap::free(e);
}

TEST(QelCslHeap, ReallocInPlaceAndByMoving)
{
    Heap h;
    auto* a = static_cast<uint8_t*>(h.heap->alloc(200, 16));
    for (int i = 0; i < 200; ++i) a[i] = static_cast<uint8_t>(i);
    void* b = h.heap->alloc(100, 16);

    // Shrinking keeps the block and frees its tail.
    EXPECT_EQ(h.heap->realloc(a, 64, 16), a);
    csl_heap::status_t s = h.status();
    EXPECT_EQ(s.used_bytes, 80u + 128u);
    EXPECT_EQ(s.free_blocks, 2u);
    // Growing into the free block behind it stays in place.
    EXPECT_EQ(h.heap->realloc(a, 208, 16), a);
    EXPECT_EQ(h.status().used_bytes, 224u + 128u);
    EXPECT_EQ(h.status().free_blocks, 1u);
    // No room behind it: the data moves.
    auto* moved = static_cast<uint8_t*>(h.heap->realloc(a, 400, 16));
    ASSERT_NE(moved, nullptr);
    EXPECT_NE(moved, a);
    for (int i = 0; i < 64; ++i) ASSERT_EQ(moved[i], i);
    EXPECT_EQ(h.status().used_blocks, 2u);
    // A request that cannot be met leaves the block and its data where they are.
    EXPECT_EQ(h.heap->realloc(moved, 3800, 16), nullptr);
    EXPECT_EQ(h.heap->realloc(moved, 4096, 16), nullptr);
    EXPECT_EQ(h.heap->check(), S_OK);
    EXPECT_EQ(h.status().used_blocks, 2u);
    EXPECT_EQ(moved[63], 63);
    // A new alignment that the block does not have moves it.
    void* realigned = h.heap->realloc(moved, 400, 1024);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(realigned) % 1024, 0u);
    EXPECT_EQ(static_cast<uint8_t*>(realigned)[10], 10);
    EXPECT_EQ(h.heap->realloc(realigned, 16, 24), nullptr);
    EXPECT_NE(h.pair.console().find("qel::csl_heap::realloc alignment size need 2^n \n"
                                    "sdk/qel_lib4/source/sl/qel_csl_heap(627): (DEBUG_BREAK)\n"),
              std::string::npos);
    csl_heap::free(realigned);
    csl_heap::free(b);
    EXPECT_EQ(h.status().blocks, 1u);
}

// The used bytes the heap counts with each block are the ones its walk finds, through
// allocations at both ends, frees, reallocs that shrink, grow and move, and moves.
TEST(QelCslHeap, TheCountedUsedBytesAreTheWalks)
{
    Heap h(65536);
    EXPECT_EQ(h.heap->region_size(), h.status().region_size);
    std::vector<void*> live;
    std::mt19937 random(7);
    for (int step = 0; step < 3000; ++step) {
        const uint32_t op = random() % 5;
        const uint64_t size = 1 + random() % 700;
        if (op == 0 || live.empty()) {
            if (void* b = h.heap->alloc(size, (random() % 2 ? uint32_t(csl_heap::ALLOC_BOTTOM) : 0u) | 16u)) live.push_back(b);
        } else {
            const size_t i = random() % live.size();
            if (op == 1) {
                csl_heap::free(live[i]);
                live.erase(live.begin() + std::ptrdiff_t(i));
            } else if (op == 2) {
                if (void* b = h.heap->realloc(live[i], size, 16)) live[i] = b;
            } else if (op == 3) {
                live[i] = h.heap->move(live[i], random() % 2 ? uint32_t(csl_heap::ALLOC_BOTTOM) : 0u);
            } else if (void* b = h.heap->alloc(size, 64)) {
                live.push_back(b);
            }
        }
        ASSERT_EQ(h.heap->used_bytes(), h.status().used_bytes) << "step " << step;
    }
    for (void* b : live) csl_heap::free(b);
    EXPECT_EQ(h.heap->used_bytes(), 0u);
}

TEST(QelCslHeap, MoveSlidesIntoTheFreeNeighbour)
{
    Heap h;
    void* a = h.heap->alloc(100, 16);
    auto* b = static_cast<uint8_t*>(h.heap->alloc(100, 16));
    void* c = h.heap->alloc(100, 16);
    for (int i = 0; i < 112; ++i) b[i] = static_cast<uint8_t>(i + 1);

    EXPECT_EQ(h.heap->move(b, 16), b);  // the block before it is in use
    csl_heap::free(a);
    auto* low = static_cast<uint8_t*>(h.heap->move(b, 16));
    EXPECT_EQ(low, a);
    for (int i = 0; i < 112; ++i) ASSERT_EQ(low[i], i + 1);
    csl_heap::status_t s = h.status();
    EXPECT_EQ(s.used_blocks, 2u);
    EXPECT_EQ(s.free_blocks, 2u);  // the space behind it joins nothing: c follows
    EXPECT_EQ(s.used_bytes, 256u);

    csl_heap::free(c);
    auto* high = static_cast<uint8_t*>(h.heap->move(low, 0x80000000u | 16));
    EXPECT_EQ(high, h.end() - 16 - 112);
    for (int i = 0; i < 112; ++i) ASSERT_EQ(high[i], i + 1);
    s = h.status();
    EXPECT_EQ(s.blocks, 2u);  // everything below it merged into one free block
    EXPECT_EQ(h.heap->move(high, 0x80000000u | 16), high);  // the high sentinel follows
    EXPECT_EQ(h.heap->move(high, 96), high);
    EXPECT_EQ(h.pair.console(), "qel::csl_heap::move alignment size need 2^n \n"
                                "sdk/qel_lib4/source/sl/qel_csl_heap(703): (DEBUG_BREAK)\n");
    csl_heap::free(high);
    EXPECT_EQ(h.status().largest_free, 4064u);
}

// The region reads as filled with 0xFF from the heap's creation on, though the fill is written
// only where the heap reaches. Two heaps run the same random operations: one over a region
// filled with 0xFF beforehand (the fill written at once), one over a region of other bytes;
// every block reads the same in both, and a large heap leaves the chunks no block reached as
// they were.
TEST(QelCslHeap, TheRegionReadsAsFilledWhereverTheHeapReaches)
{
    constexpr uint64_t kSize = 1 << 20;  // sixteen fill chunks
    Heap eager(kSize), lazy(kSize);
    delete eager.heap;
    delete lazy.heap;
    std::memset(eager.base(), 0xFF, kSize);
    std::memset(lazy.base(), 0x5A, kSize);
    eager.heap = csl_heap::create(kSize, 0, eager.base());
    lazy.heap = csl_heap::create(kSize, 0, lazy.base());
    ASSERT_TRUE(eager.heap && lazy.heap);
    EXPECT_EQ(lazy.base()[kSize / 2], 0x5A);  // nothing written between the two sentinels

    std::mt19937 random(7);
    std::vector<std::pair<uint8_t*, uint64_t>> blocks;  // offset in the region, size
    // Block headers left in reused memory hold their heap's address in their first eight bytes,
    // which differ between the two heaps; every other byte must be the same.
    auto same = [&](const char* what) {
        for (const auto& [block, size] : blocks) {
            const uint64_t offset = uint64_t(block - eager.base());
            for (uint64_t i = 0; i < size; ++i) {
                if ((offset + i) % 16 >= 8 && block[i] != lazy.base()[offset + i]) {
                    FAIL() << what << " at " << offset << " + " << i;
                }
            }
        }
    };
    for (int step = 0; step < 400; ++step) {
        const uint32_t op = random() % 8;
        const uint64_t size = 16 + random() % (op == 0 ? 90000 : 3000);
        const uint32_t word = (random() % 2 ? 0x80000000u : 0) | (16u << (random() % 4));
        if (op < 4 || blocks.empty()) {
            auto* a = static_cast<uint8_t*>(eager.heap->alloc(size, word));
            auto* b = static_cast<uint8_t*>(lazy.heap->alloc(size, word));
            ASSERT_EQ(a == nullptr, b == nullptr);
            if (!a) continue;
            ASSERT_EQ(a - eager.base(), b - lazy.base());
            blocks.push_back({a, size});
            same("fresh block");
            // The caller's data, the same in both.
            for (uint64_t i = 0; i < size; i += 7) a[i] = b[i] = uint8_t(step + i);
            continue;
        }
        const size_t pick = random() % blocks.size();
        uint8_t* a = blocks[pick].first;
        uint8_t* b = lazy.base() + (a - eager.base());
        if (op < 6) {
            csl_heap::free(a);
            csl_heap::free(b);
            blocks.erase(blocks.begin() + long(pick));
        } else if (op == 6) {
            auto* ra = static_cast<uint8_t*>(eager.heap->realloc(a, size, 16));
            auto* rb = static_cast<uint8_t*>(lazy.heap->realloc(b, size, 16));
            ASSERT_EQ(ra == nullptr, rb == nullptr);
            if (!ra) continue;
            ASSERT_EQ(ra - eager.base(), rb - lazy.base());
            blocks[pick] = {ra, size};
            same("reallocated block");
        } else {
            auto* ma = static_cast<uint8_t*>(eager.heap->move(a, word));
            auto* mb = static_cast<uint8_t*>(lazy.heap->move(b, word));
            ASSERT_EQ(ma - eager.base(), mb - lazy.base());
            blocks[pick].first = ma;
            same("moved block");
        }
        ASSERT_EQ(lazy.heap->check(), S_OK);
    }
    for (const auto& [offset, size] : blocks) {
        csl_heap::free(offset);
        csl_heap::free(lazy.base() + (offset - eager.base()));
    }
    blocks.clear();

    // A large heap touches only the chunks its blocks reach.
    constexpr uint64_t kLarge = 64 << 20;
    Heap large(kLarge);
    delete large.heap;
    std::memset(large.base(), 0x5A, kLarge);
    large.heap = csl_heap::create(kLarge, 0, large.base());
    auto* low = static_cast<uint8_t*>(large.heap->alloc(100000, 16));
    auto* high = static_cast<uint8_t*>(large.heap->alloc(100, 0x80000010u));
    ASSERT_TRUE(low && high);
    // Past the free header the block was carved from (its first 16 bytes), all fill.
    for (uint64_t i = 16; i < 100000; ++i) ASSERT_EQ(low[i], 0xFF) << i;
    for (int i = 0; i < 100; ++i) ASSERT_EQ(high[i], 0xFF) << i;
    EXPECT_EQ(large.base()[kLarge / 2], 0x5A);
    csl_heap::free(low);
    csl_heap::free(high);
}

TEST(QelCslHeap, SortingTheLargestClassOfAnUnsortedHeap)
{
    Heap h(1 << 20, csl_heap::FLAG_UNSORTED);
    void* big[3];
    for (void*& p : big) {
        p = h.heap->alloc(200000, 16);
        h.heap->alloc(16, 16);  // keeps the big blocks apart
    }
    for (void* p : big) csl_heap::free(p);
    // Freed blocks went to the front: the last one freed is found first.
    void* taken = h.heap->alloc(150000, 16);
    EXPECT_EQ(taken, big[2]);
    csl_heap::free(taken);
    EXPECT_TRUE(h.heap->sort_free_list());
    EXPECT_EQ(h.heap->alloc(150000, 16), big[0]);
    EXPECT_EQ(h.heap->alloc(150000, 16), big[1]);

    csl_heap* sorted = csl_heap::create(1 << 16, 0, nullptr);
    ASSERT_NE(sorted, nullptr);
    EXPECT_FALSE(sorted->sort_free_list());  // its lists are kept in address order anyway
    delete sorted;
}

TEST(QelCslHeap, WalkingVisitsEveryBlock)
{
    Heap h;
    void* a = h.heap->alloc(100, 16);
    h.heap->alloc(100, 0x80000010);
    std::vector<std::pair<uint16_t, uint64_t>> seen;
    for (header_t* b = h.heap->walk_begin(); b; b = h.heap->walk_next(b)) {
        seen.emplace_back(csl_heap::block_tag(b), csl_heap::block_size(b));
    }
    h.heap->walk_end();
    const std::vector<std::pair<uint16_t, uint64_t>> expected = {
        {csl_heap::TAG_USED, 128}, {csl_heap::TAG_FREE, 4064 - 256}, {csl_heap::TAG_USED, 128}};
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(header_of(a), reinterpret_cast<header_t*>(at(h, 16)));
}

TEST(QelCslHeap, CreationChecksItsRegion)
{
    SdkTestPair pair;
    alignas(16) static uint8_t region[512];
    const struct {
        uint64_t size;
        void* region;
        const char* line;
    } cases[] = {
        {144, region, "(228)"},            // too small
        {0x80000010, region, "(234)"},     // more than 32-bit links reach
        {0x200000010, region, "(234)"},    // above 8 GiB
        {500, region, "(240)"},            // not a multiple of 16
        {256, region + 8, "(245)"},        // region not 16-byte aligned
    };
    for (const auto& c : cases) {
        EXPECT_EQ(csl_heap::create(c.size, 0, c.region), nullptr);
        EXPECT_EQ(pair.console(), std::string("sdk/qel_lib4/source/sl/qel_csl_heap") + c.line + ": (DEBUG_BREAK)\n");
    }
    qel::sl::mem_stats_t before;
    qel::sl::mem_get_stats(&before);
    csl_heap* own = csl_heap::create(1 << 16, 0, nullptr);  // kernel memory of its own
    ASSERT_NE(own, nullptr);
    EXPECT_NE(own->alloc(60000, 16), nullptr);
    delete own;  // a used block left: the check
    EXPECT_EQ(pair.console(), "sdk/qel_lib4/source/sl/qel_csl_heap(203): (ASSERT)\n");
    qel::sl::mem_stats_t after;
    qel::sl::mem_get_stats(&after);
    EXPECT_EQ(after.count, before.count);
}

TEST(QelCslHeap, LeaksAtDestructionCanBeReportedInstead)
{
    SdkTestPair pair;
    csl_heap* heap = csl_heap::create(4096, csl_heap::FLAG_REPORT_LEAKS, nullptr);
    ASSERT_NE(heap, nullptr);
    heap->alloc(10, 16);
    heap->alloc(10, 16);
    delete heap;
    EXPECT_EQ(pair.console(), "qel::csl_heap::~csl_heap() memory block leak count 2\n");
    EXPECT_EQ(SdkTestPair::calls, 0);
}

TEST(QelCslHeap, ThreadSafeHeapUnderConcurrentUse)
{
    Heap h(1 << 20, csl_heap::FLAG_THREAD_SAFE | csl_heap::FLAG_UNSORTED);
    std::vector<std::thread> workers;
    for (int t = 0; t < 4; ++t) {
        workers.emplace_back([&h, t] {
            std::mt19937 random(static_cast<unsigned>(t));
            std::vector<uint8_t*> mine;
            for (int i = 0; i < 3000; ++i) {
                if (mine.size() < 20 && (random() & 1)) {
                    const uint32_t word = (random() & 1 ? 0x80000000u : 0) | (16u << (random() % 4));
                    auto* p = static_cast<uint8_t*>(h.heap->alloc(random() % 2000, word));
                    if (p) {
                        *p = static_cast<uint8_t>(t);
                        mine.push_back(p);
                    }
                } else if (!mine.empty()) {
                    uint8_t* p = mine.back();
                    mine.pop_back();
                    if (*p != t) ADD_FAILURE() << "block shared between threads";
                    csl_heap::free(p);
                }
            }
            for (uint8_t* p : mine) csl_heap::free(p);
        });
    }
    for (std::thread& w : workers) w.join();
    EXPECT_EQ(h.heap->check(), S_OK);
    EXPECT_EQ(h.status().blocks, 1u);
    EXPECT_EQ(h.heap->used_count(), 0u);
}

// In the sanitizer build only the bytes of live blocks are open: a block's rounding, its
// neighbours' headers, free space and freed blocks are closed, and the opening follows
// realloc and move. (The test code itself is not instrumented: what it reads or writes here
// goes through the sanitizer's checked calls, as product code would be checked.)
TEST(QelCslHeap, OnlyTheBytesOfLiveBlocksAreOpenToTheSanitizer)
{
    if (!region_probe::present()) GTEST_SKIP() << "not the sanitizer build";
    Heap h;
    auto open = region_probe::open_length;
    auto* a = static_cast<uint8_t*>(h.heap->alloc(100, 16));
    auto* b = static_cast<uint8_t*>(h.heap->alloc(40, 0x80000010u));
    ASSERT_TRUE(a && b);
    EXPECT_EQ(open(a, 112), 100u);           // the rounding to 112 is closed
    EXPECT_EQ(open(a - 16, 16), 0u);          // its header
    EXPECT_EQ(open(a + 112, 16), 0u);         // the free header after it
    EXPECT_EQ(open(h.base() + 1024, 64), 0u);  // free space
    EXPECT_EQ(open(b, 48), 40u);
    std::memset(a, 7, 100);

    auto* grown = static_cast<uint8_t*>(h.heap->realloc(a, 300, 16));
    ASSERT_EQ(grown, a);  // grown in place into the free block after it
    EXPECT_EQ(open(a, 320), 300u);
    EXPECT_EQ(a[99], 7);
    h.heap->realloc(a, 20, 16);
    EXPECT_EQ(open(a, 32), 20u);
    EXPECT_EQ(open(a + 32, 16), 0u);

    auto* c = static_cast<uint8_t*>(h.heap->alloc(20, 16));
    csl_heap::free(a);
    EXPECT_EQ(open(a, 32), 0u);
    auto* moved = static_cast<uint8_t*>(h.heap->move(c, 16));
    ASSERT_EQ(moved, a);  // slid down into the freed block
    EXPECT_EQ(open(moved, 32), 20u);
    EXPECT_EQ(open(c, 32), 0u);
    auto* d = static_cast<uint8_t*>(h.heap->alloc(20, 16));
    ASSERT_EQ(d, c);
    auto* copied = static_cast<uint8_t*>(h.heap->realloc(moved, 200, 16));  // d blocks growth
    ASSERT_NE(copied, moved);
    EXPECT_EQ(open(copied, 208), 200u);
    EXPECT_EQ(open(moved, 32), 0u);
    csl_heap::free(copied);
    csl_heap::free(d);
    csl_heap::free(b);

    // A destroyed heap hands its region back open.
    delete h.heap;
    h.heap = nullptr;
    EXPECT_EQ(open(h.base(), 4096), 4096u);
}

TEST(QelCslHeapDeathTest, AnAccessOutsideALiveBlockIsReportedWhereItHappens)
{
    if (!region_probe::present()) GTEST_SKIP() << "not the sanitizer build";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // A byte written past a block, a byte read from a freed one: through the checked calls.
    volatile size_t one = 1;
    EXPECT_DEATH(
        {
            Heap h;
            auto* a = static_cast<uint8_t*>(h.heap->alloc(24, 16));
            h.heap->alloc(24, 16);
            std::memset(a + 24, 0, one);
        },
        "use-after-poison.*WRITE of size 1");
    EXPECT_DEATH(
        {
            Heap h;
            auto* a = static_cast<uint8_t*>(h.heap->alloc(24, 16));
            csl_heap::free(a);
            uint8_t byte;
            std::memcpy(&byte, a + 4, one);
        },
        "use-after-poison.*READ of size 1");
}

}  // namespace

