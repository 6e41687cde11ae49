// SDK pool heaps: the lock-free pool (order, exhaustion, damage, two threads), the
// spin-locked pool, the allocator with pool, and the range allocator; what the sanitizer sees
// of each.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "sl/qel_csl_memory.h"
#include "sl/qel_csl_pool_heap.h"
#include "sl/qel_sl_shared_state.h"
#include "tests/support/quarantine_off.h"
#include "tests/support/region_access.h"
#include "tests/support/sdk_test_pair.h"

namespace {

using qel::csl_allocator_with_pool;
using qel::csl_lockfree_pool_heap;
using qel::csl_memory;
using qel::csl_pool_heap;

struct alignas(64) Blocks {
    uint8_t bytes[128 * 4];
};

TEST(QelCslPoolHeap, SizesRoundToEightBytes)
{
    EXPECT_EQ(csl_lockfree_pool_heap::get_memory_size(128, 4096), 524288u);
    EXPECT_EQ(csl_lockfree_pool_heap::get_memory_size(100, 3), 312u);
    SdkTestPair pair;
    csl_lockfree_pool_heap* pool = csl_lockfree_pool_heap::create(100, 3);
    ASSERT_NE(pool, nullptr);
    EXPECT_EQ(pool->block_size(), 104u);
    EXPECT_EQ(pool->memory_word() & 1, 0u);  // its own memory
    delete pool;
    csl_lockfree_pool_heap* empty = csl_lockfree_pool_heap::create(32);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->alloc(8), nullptr);
    delete empty;
    qel::sl::mem_stats_t stats;
    qel::sl::mem_get_stats(&stats);
    EXPECT_EQ(stats.count, 0u);
}

TEST(QelCslPoolHeap, BlocksComeInAddressOrderUntilExhausted)
{
    SdkTestPair pair;
    Blocks memory;
    csl_lockfree_pool_heap* pool = csl_lockfree_pool_heap::create(128, 3, memory.bytes);
    ASSERT_NE(pool, nullptr);
    EXPECT_EQ(pool->memory_word(), reinterpret_cast<uint64_t>(memory.bytes) | 1);
    void* a = pool->alloc(128);
    void* b = pool->alloc(1);
    void* c = pool->calloc(100);
    EXPECT_EQ(a, memory.bytes);
    EXPECT_EQ(b, memory.bytes + 128);
    EXPECT_EQ(c, memory.bytes + 256);
    EXPECT_EQ(memory.bytes[256 + 99], 0);
    EXPECT_EQ(pool->alloc(8), nullptr);
    EXPECT_EQ(pool->alloc(129), nullptr);
    EXPECT_EQ(pool->in_use(), 3u);
    pool->free(b);
    pool->free(nullptr);
    EXPECT_EQ(pool->alloc(16), b);
    EXPECT_EQ(pool->peak(), 3u);
    EXPECT_TRUE(pool->contains(memory.bytes + 383));
    EXPECT_FALSE(pool->contains(memory.bytes + 384));
    EXPECT_EQ(pair.console(), "");
    delete pool;  // the caller's memory stays
}

TEST(QelCslPoolHeap, AWildLinkIsCaughtBeforeItBecomesTheHead)
{
    QuarantineOff quarantine_off;  // the freed block is the head at once
    SdkTestPair pair;
    Blocks memory;
    csl_lockfree_pool_heap* pool = csl_lockfree_pool_heap::create(128, 3, memory.bytes);
    ASSERT_NE(pool, nullptr);
    void* a = pool->alloc(8);
    pool->free(a);
    const uint64_t wild = 0x1234;
    std::memcpy(memory.bytes, &wild, sizeof wild);
    EXPECT_EQ(pool->alloc(8), nullptr);
    char expected[160];
    std::snprintf(expected, sizeof expected,
                  "qel::csl_lockfree_pool_heap::alloc() memory broken 0x%016llx\n"
                  "sdk/qel_lib4/source/sl/qel_csl_pool_heap(461): (NRETAIL_BREAK)\n",
                  static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(memory.bytes)));
    EXPECT_EQ(pair.console(), expected);
    // The wild value never became the head: once the link is mended the pool serves again.
    const uint64_t link = reinterpret_cast<uint64_t>(memory.bytes + 128);
    std::memcpy(memory.bytes, &link, sizeof link);
    EXPECT_EQ(pool->alloc(8), memory.bytes);
    // A link into the blocks but not to a block start is as wild.
    const uint64_t inside = reinterpret_cast<uint64_t>(memory.bytes + 200);
    std::memcpy(memory.bytes + 128, &inside, sizeof inside);
    EXPECT_EQ(pool->alloc(8), nullptr);
    EXPECT_NE(pair.console().find("memory broken"), std::string::npos);
    EXPECT_EQ(pool->in_use(), 1u);
    delete pool;
}

TEST(QelCslPoolHeap, TwoThreadsNeverShareABlock)
{
    SdkTestPair pair;
    csl_lockfree_pool_heap* pool = csl_lockfree_pool_heap::create(64, 8);
    ASSERT_NE(pool, nullptr);
    auto worker = [pool](uint64_t mark) {
        for (int i = 0; i < 100000; ++i) {
            auto* block = static_cast<uint64_t*>(pool->alloc(64));
            if (!block) continue;
            block[1] = mark;
            block[2] = mark;
            if (block[1] != mark || block[2] != mark) {
                ADD_FAILURE() << "a block was handed out twice";
                return;
            }
            pool->free(block);
        }
    };
    std::thread one(worker, 1);
    std::thread two(worker, 2);
    one.join();
    two.join();
    EXPECT_EQ(pool->in_use(), 0u);
    EXPECT_LE(pool->peak(), 2u);
    for (int i = 0; i < 8; ++i) EXPECT_NE(pool->alloc(64), nullptr);  // every block came back
    EXPECT_EQ(pool->alloc(64), nullptr);
    EXPECT_EQ(pair.console(), "");
    delete pool;
}

TEST(QelCslPoolHeap, SpinLockedPool)
{
    SdkTestPair pair;
    for (uint32_t flags : {0u, uint32_t(csl_pool_heap::FLAG_LOCKED)}) {
        csl_pool_heap* pool = csl_pool_heap::create(20, 2, flags);
        ASSERT_NE(pool, nullptr);
        EXPECT_EQ(pool->block_size(), 24u);
        auto* a = static_cast<uint8_t*>(pool->alloc(24));
        auto* b = static_cast<uint8_t*>(pool->calloc(10));
        EXPECT_EQ(b, a + 24);
        EXPECT_EQ(pool->alloc(1), nullptr);
        EXPECT_EQ(pool->alloc(25), nullptr);
        pool->free(a);
        EXPECT_EQ(pool->alloc(4), a);
        EXPECT_EQ(pool->peak(), 2u);
        delete pool;
    }
}

// A base allocator that counts what reaches it.
class CountingAllocator : public qel::csl_allocator {
public:
    void* allocate(uint32_t size, uint32_t alignment) override
    {
        ++allocations;
        return qel::csl_allocator::allocate(size, alignment);
    }
    void* reallocate(void* block, uint32_t size, uint32_t alignment) override
    {
        ++reallocations;
        return qel::csl_allocator::reallocate(block, size, alignment);
    }
    void free(void* block) override
    {
        ++frees;
        qel::csl_allocator::free(block);
    }
    int allocations = 0;
    int reallocations = 0;
    int frees = 0;
};

TEST(QelCslPoolHeap, AllocatorWithPoolRoutesBySize)
{
    SdkTestPair pair;
    CountingAllocator base;
    Blocks memory;
    csl_lockfree_pool_heap* pool = csl_lockfree_pool_heap::create(128, 2, memory.bytes);
    ASSERT_NE(pool, nullptr);
    csl_allocator_with_pool allocator(&base, pool);

    auto* small = static_cast<uint8_t*>(allocator.allocate(100, 64));
    EXPECT_EQ(small, memory.bytes);
    EXPECT_EQ(allocator.get_size(small), 128u);
    auto* large = static_cast<uint8_t*>(allocator.allocate(129, 16));
    EXPECT_FALSE(pool->contains(large));
    EXPECT_EQ(base.allocations, 1);
    EXPECT_EQ(allocator.get_size(large), 129u);
    EXPECT_EQ(allocator.get_size(nullptr), 0u);

    // Pool block, size within the block: the same block.
    EXPECT_EQ(allocator.reallocate(small, 120, 16), small);
    // Pool block grown past the block: a base block with the pool block's bytes.
    std::memset(small, 0x3C, 128);
    auto* grown = static_cast<uint8_t*>(allocator.reallocate(small, 300, 16));
    EXPECT_FALSE(pool->contains(grown));
    EXPECT_EQ(grown[127], 0x3C);
    EXPECT_EQ(memory.bytes[0 + 8], 0xFE);  // the returned block was filled (its link is the first 8 bytes)
    EXPECT_EQ(pool->in_use(), 0u);
    // A base block shrunk into the pool's size: into a pool block, the base block freed.
    const int frees = base.frees;
    auto* shrunk = static_cast<uint8_t*>(allocator.reallocate(grown, 64, 16));
    EXPECT_TRUE(pool->contains(shrunk));
    EXPECT_EQ(shrunk[63], 0x3C);
    EXPECT_EQ(base.frees, frees + 1);
    // A base block that stays large: the base allocator reallocates.
    void* larger = allocator.reallocate(large, 1000, 16);
    EXPECT_EQ(base.reallocations, 1);
    // With the pool exhausted, small requests go to the base allocator.
    void* second = allocator.allocate(8, 16);
    EXPECT_TRUE(pool->contains(second));
    void* third = allocator.allocate(8, 16);
    EXPECT_FALSE(pool->contains(third));

    allocator.free(shrunk);
    EXPECT_EQ(memory.bytes[8], 0xFE);
    allocator.free(second);
    allocator.free(third);
    allocator.free(larger);
    EXPECT_EQ(pool->in_use(), 0u);
    qel::sl::mem_stats_t stats;
    qel::sl::mem_get_stats(&stats);
    EXPECT_EQ(stats.count, 1u);  // the pool object
    delete pool;
}

TEST(QelCslPoolHeap, AnEmptyPoolIsTheCheck)
{
    SdkTestPair pair;
    CountingAllocator base;
    csl_lockfree_pool_heap* pool = csl_lockfree_pool_heap::create(128);
    csl_allocator_with_pool allocator(&base, pool);
    void* block = allocator.allocate(16, 16);  // the pool has none: the base allocator
    EXPECT_EQ(base.allocations, 1);
    EXPECT_EQ(pair.console(), "");
    allocator.free(block);
    EXPECT_EQ(pair.console(), "sdk/qel_lib4/include/sl/implement/qel_csl_pool_heap_implement(105): (ASSERT)\n");
    EXPECT_EQ(base.frees, 1);
    delete pool;
}

// ---- range allocator ----

TEST(QelCslMemory, PlacesFromEitherEndAndMergesOnFree)
{
    SdkTestPair pair;
    csl_memory memory;
    ASSERT_EQ(memory.initialize(0x10000, 0x10000, 0x1000, nullptr), S_OK);
    EXPECT_EQ(memory.alloc(0x3000, 0x1000, csl_memory::ALLOC_TOP), 0x1D000u);
    EXPECT_EQ(memory.alloc(0x3000, 0x1000, 0), 0x10000u);
    EXPECT_EQ(memory.alloc(0x800, 0x4000, 0), 0x14000u);  // rounded to the unit, aligned: a middle cut

    auto ranges = [&memory] {
        std::vector<std::pair<uint64_t, uint64_t>> out;
        uint64_t start = 0;
        uint64_t size = 0;
        for (const csl_memory::node_t* n = memory.first_free(&start, &size); n; n = memory.next_free(n, &start, &size)) {
            out.emplace_back(start, size);
        }
        return out;
    };
    using ranges_t = std::vector<std::pair<uint64_t, uint64_t>>;
    EXPECT_EQ(ranges(), (ranges_t{{0x13000, 0x1000}, {0x15000, 0x8000}}));

    EXPECT_EQ(memory.free(0x14000, 0x1000), S_OK);  // joins both neighbours
    EXPECT_EQ(ranges(), (ranges_t{{0x13000, 0xA000}}));
    EXPECT_EQ(memory.free(0x1E000, 0x2000), S_OK);  // a free range of its own
    EXPECT_EQ(ranges(), (ranges_t{{0x13000, 0xA000}, {0x1E000, 0x2000}}));
    EXPECT_EQ(memory.alloc(0xB000, 0x1000, 0), 0u);  // nothing holds it
    EXPECT_EQ(pair.console(), "");

    // Overlapping a free range or leaving the managed area: refused, nothing changes.
    for (auto bad : {std::pair<uint64_t, uint64_t>{0x1C000, 0x2000}, {0x1F000, 0x2000}, {0xF000, 0x1000}}) {
        EXPECT_EQ(memory.free(bad.first, bad.second), E_INVALIDARG);
        EXPECT_EQ(pair.console(), "sdk/qel_lib4/source/sl/qel_csl_memory(296): (ASSERT)\n");
    }
    EXPECT_EQ(ranges(), (ranges_t{{0x13000, 0xA000}, {0x1E000, 0x2000}}));

    EXPECT_EQ(memory.add_region(0x20000, 0x2000), S_OK);  // the area grows upwards
    EXPECT_EQ(ranges(), (ranges_t{{0x13000, 0xA000}, {0x1E000, 0x4000}}));
    EXPECT_EQ(memory.add_region(0x20800, 0x1000), E_INVALIDARG);
    EXPECT_EQ(pair.console(), "sdk/qel_lib4/source/sl/qel_csl_memory(322): (ASSERT)\n");

    EXPECT_EQ(memory.alloc(0x1000, 0x1800, 0), 0u);
    EXPECT_EQ(pair.console(), "sdk/qel_lib4/source/sl/qel_csl_memory(113): (NRETAIL_ASSERT)\n");
    EXPECT_EQ(memory.alloc(0x1000, 0x3000, 0), 0u);
    EXPECT_EQ(pair.console(), "sdk/qel_lib4/source/sl/qel_csl_memory(114): (NRETAIL_ASSERT)\n");
    memory.finalize();
    EXPECT_EQ(ranges(), ranges_t{});
    qel::sl::mem_stats_t stats;
    qel::sl::mem_get_stats(&stats);
    EXPECT_EQ(stats.count, 0u);  // the node chunks and the chunk vector went back
}

TEST(QelCslMemory, InitializeRefusesUnusableAreas)
{
    SdkTestPair pair;
    const struct {
        uint64_t start;
        uint64_t size;
        uint64_t unit;
    } cases[] = {{0, 0x10000, 0x1000}, {0x10000, 0, 0x1000}, {0x10000, 0x2010, 0x1000}, {0x10000, 0x10000, 0x1800}};
    for (const auto& c : cases) {
        csl_memory memory;
        EXPECT_EQ(memory.initialize(c.start, c.size, c.unit, nullptr), E_INVALIDARG);
        EXPECT_EQ(pair.console(), "sdk/qel_lib4/source/sl/qel_csl_memory(79): (NRETAIL_ASSERT)\n");
    }
    csl_memory memory;
    EXPECT_EQ(memory.initialize(0x10000, 0x2020, 0x1000, nullptr), S_OK);  // twice the unit plus 32
}

TEST(QelCslMemory, ManyCutsTakeFurtherNodeChunks)
{
    SdkTestPair pair;
    csl_memory memory;
    ASSERT_EQ(memory.initialize(0x100000, 0x100000, 0x100, nullptr), S_OK);
    for (uint64_t i = 0; i < 600; ++i) ASSERT_EQ(memory.alloc(0x100, 0x100, 0), 0x100000 + i * 0x100);
    // Every other unit given back: 300 separate free ranges, more than one chunk of nodes.
    for (uint64_t i = 0; i < 600; i += 2) ASSERT_EQ(memory.free(0x100000 + i * 0x100, 0x100), S_OK);
    uint64_t start = 0;
    uint64_t size = 0;
    int count = 0;
    for (const csl_memory::node_t* n = memory.first_free(&start, &size); n; n = memory.next_free(n, &start, &size)) ++count;
    EXPECT_EQ(count, 301);
    for (uint64_t i = 1; i < 600; i += 2) ASSERT_EQ(memory.free(0x100000 + i * 0x100, 0x100), S_OK);
    const csl_memory::node_t* n = memory.first_free(&start, &size);
    EXPECT_EQ(start, 0x100000u);
    EXPECT_EQ(size, 0x100000u);
    EXPECT_EQ(memory.next_free(n, &start, &size), nullptr);
}

// ---- what AddressSanitizer sees ----

// Each allocator in a child: a byte written just past a block it handed out (or past the
// bytes of a block asked for), and a byte read from a block after it went back.
TEST(QelCslPoolHeapDeathTest, WritesPastABlockAndReadsOfAFreedBlockAreReported)
{
    if (!region_probe::present()) GTEST_SKIP() << "not the sanitizer build";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Case {
        const char* name;
        void (*past)();
        void (*freed)();
    };
    const Case cases[] = {
        {"lock-free pool",
         [] {
             SdkTestPair pair;
             auto* block = static_cast<uint8_t*>(csl_lockfree_pool_heap::create(24, 4)->alloc(24));
             checked_write_byte(block + 24);  // the next block, free
         },
         [] {
             SdkTestPair pair;
             csl_lockfree_pool_heap* pool = csl_lockfree_pool_heap::create(24, 4);
             auto* block = static_cast<uint8_t*>(pool->alloc(24));
             pool->free(block);
             checked_read_byte(block + 16);
         }},
        {"spin-locked pool",
         [] {
             SdkTestPair pair;
             auto* block = static_cast<uint8_t*>(csl_pool_heap::create(20, 2, csl_pool_heap::FLAG_LOCKED)->alloc(20));
             checked_write_byte(block + 20);  // inside the 24-byte block, past the 20 asked for
         },
         [] {
             SdkTestPair pair;
             csl_pool_heap* pool = csl_pool_heap::create(20, 2, 0);
             auto* block = static_cast<uint8_t*>(pool->alloc(20));
             pool->free(block);
             checked_read_byte(block + 8);
         }},
        {"allocator with pool",
         [] {
             SdkTestPair pair;
             CountingAllocator base;
             csl_allocator_with_pool allocator(&base, csl_lockfree_pool_heap::create(128, 2));
             auto* block = static_cast<uint8_t*>(allocator.allocate(100, 16));
             checked_write_byte(block + 127);  // the whole pool block is the caller's
             checked_write_byte(block + 128);
         },
         [] {
             SdkTestPair pair;
             CountingAllocator base;
             csl_allocator_with_pool allocator(&base, csl_lockfree_pool_heap::create(128, 2));
             auto* block = static_cast<uint8_t*>(allocator.allocate(100, 16));
             allocator.free(block);
             checked_read_byte(block + 64);
         }},
        {"range allocator's nodes",
         [] {
             SdkTestPair pair;
             csl_memory memory;
             memory.initialize(0x10000, 0x10000, 0x1000, nullptr);
             uint64_t start = 0, size = 0;
             auto* node = const_cast<csl_memory::node_t*>(memory.first_free(&start, &size));
             checked_write_byte(reinterpret_cast<uint8_t*>(node + 1));
         },
         [] {
             SdkTestPair pair;
             csl_memory memory;
             memory.initialize(0x10000, 0x10000, 0x1000, nullptr);
             uint64_t start = 0, size = 0;
             const csl_memory::node_t* node = memory.first_free(&start, &size);
             memory.alloc(0x10000, 0x1000, 0);  // takes the whole range: its node goes back
             checked_read_byte(node);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_DEATH(c.past(), kPoisonedWrite);
        EXPECT_DEATH(c.freed(), kPoisonedRead);
    }
}

// A block freed and asked for again at once: the pool hands out another one while the freed
// block waits in the quarantine, poisoned; a read through the stale pointer is reported. When
// nothing else is free, the waiting block is handed out rather than the request refused.
TEST(QelCslPoolHeapDeathTest, AFreedBlockWaitsPoisonedWhileTheNextRequestsAreServed)
{
    if (!region_probe::present()) GTEST_SKIP() << "not the sanitizer build";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Case {
        const char* name;
        void (*run)(bool read_stale);
    };
    const Case cases[] = {
        {"lock-free pool",
         [](bool read_stale) {
             SdkTestPair pair;
             csl_lockfree_pool_heap* pool = csl_lockfree_pool_heap::create(32, 2);
             auto* a = static_cast<uint8_t*>(pool->alloc(32));
             pool->free(a);
             auto* b = static_cast<uint8_t*>(pool->alloc(32));
             EXPECT_NE(b, a);
             if (read_stale) checked_read_byte(a + 8);
             EXPECT_EQ(pool->alloc(32), a);  // the last free block
             EXPECT_EQ(pool->in_use(), 2u);
             pool->free(a);
             pool->free(b);
             delete pool;
         }},
        {"spin-locked pool",
         [](bool read_stale) {
             SdkTestPair pair;
             csl_pool_heap* pool = csl_pool_heap::create(32, 2, csl_pool_heap::FLAG_LOCKED);
             auto* a = static_cast<uint8_t*>(pool->alloc(32));
             pool->free(a);
             auto* b = static_cast<uint8_t*>(pool->alloc(32));
             EXPECT_NE(b, a);
             if (read_stale) checked_read_byte(a + 8);
             EXPECT_EQ(pool->alloc(32), a);
             EXPECT_EQ(pool->in_use(), 2u);
             pool->free(a);
             pool->free(b);
             delete pool;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.run(false);
        EXPECT_DEATH(c.run(true), kPoisonedRead);
    }
}

}  // namespace
