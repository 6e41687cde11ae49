// SDK allocation through the hooks of the current state, the trackers, the allocators,
// kernel memory and the temp work area.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "sl/qel_sl_log.h"
#include "sl/qel_sl_memory.h"
#include "tests/support/sdk_test_pair.h"

namespace {

using namespace qel::sl;

// Hooks that record what they are asked and hand out C runtime blocks.
struct HookLog {
    // Alignments as they reach the allocation and reallocation hooks, after the SDK has adjusted
    // them; frees add nothing here.
    std::vector<uint64_t> alignments;
    int frees = 0;
    // Makes recording_alloc return null; recording_realloc does not consult it.
    bool refuse = false;
    // Makes recording_realloc hand back the same block without resizing it, so the caller must not
    // write past the block's original size.
    bool realloc_in_place = false;
};
// Global because the hooks are plain functions with no context argument; SetUp resets it so that
// no counts carry over between tests.
HookLog g_hooks;

void* recording_alloc(uint64_t size, uint64_t alignment)
{
    g_hooks.alignments.push_back(alignment);
    return g_hooks.refuse ? nullptr : _aligned_malloc(size, alignment);
}
// Copies the smaller of the old and new sizes, and acts as a plain allocation for a null block.
// _aligned_msize must be given the alignment the block was allocated with, so blocks that are to
// be moved here need 16.
void* recording_realloc(void* block, uint64_t size, uint64_t alignment)
{
    g_hooks.alignments.push_back(alignment);
    if (g_hooks.realloc_in_place) return block;
    void* moved = _aligned_malloc(size, alignment);
    if (block) {
        std::memcpy(moved, block, _aligned_msize(block, 16, 0) < size ? _aligned_msize(block, 16, 0) : size);
        _aligned_free(block);
    }
    return moved;
}
void recording_free(void* block)
{
    ++g_hooks.frees;
    _aligned_free(block);
}

class QelSlMemory : public ::testing::Test {
protected:
    // Runs after pair_ is constructed, so its state already exists when the hooks are replaced.
    void SetUp() override
    {
        g_hooks = HookLog{};
        pair_.state->alloc_hook = recording_alloc;
        pair_.state->realloc_hook = recording_realloc;
        pair_.state->free_hook = recording_free;
    }
    mem_stats_t stats()
    {
        mem_stats_t s;
        mem_get_stats(&s);
        return s;
    }
    SdkTestPair pair_;
};

TEST_F(QelSlMemory, AllocationsGoThroughTheCurrentHooksAndTheTracker)
{
    void* a = mem_alloc(100, 4);
    void* b = mem_calloc(50, 64);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // The requested alignment 4 is raised to 16 before the hook sees it, while 64 passes
    // unchanged.
    EXPECT_EQ(g_hooks.alignments, (std::vector<uint64_t>{16, 64}));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(b) % 64, 0u);
    EXPECT_EQ(std::string(static_cast<char*>(b), 50), std::string(50, '\0'));
    EXPECT_EQ(stats().count, 2u);
    EXPECT_EQ(stats().bytes, 150u);
    // Consecutive serial numbers, in the bucket the CRC-32C of the address names.
    alloc_tracker_t& t = pair_.debug->alloc_tracker;
    // A bucket holds a linked chain, so its head may belong to another address and the entry has
    // to be searched for.
    const dbg_memory_entry_t* ea = t.buckets[t.bucket_of(reinterpret_cast<uint64_t>(a))];
    const dbg_memory_entry_t* eb = t.buckets[t.bucket_of(reinterpret_cast<uint64_t>(b))];
    while (ea->address != reinterpret_cast<uint64_t>(a)) ea = ea->next;
    while (eb->address != reinterpret_cast<uint64_t>(b)) eb = eb->next;
    EXPECT_EQ(eb->serial, ea->serial + 1);
    mem_free(a);
    mem_free(b);
    mem_free(nullptr);
    EXPECT_EQ(g_hooks.frees, 3);  // null is handed to the hook too
    EXPECT_EQ(stats().count, 0u);
    EXPECT_EQ(stats().bytes, 0u);
    EXPECT_EQ(pair_.console(), "");

    // A refused allocation must leave no entry behind.
    g_hooks.refuse = true;
    EXPECT_EQ(mem_alloc(10, 16), nullptr);
    EXPECT_EQ(stats().count, 0u);
}

TEST_F(QelSlMemory, ReallocKeepsOneEntryPerBlock)
{
    void* block = mem_alloc(32, 16);
    g_hooks.realloc_in_place = true;
    // Same address, new size: the entry goes from 32 to 48 bytes and the count stays at 1.
    EXPECT_EQ(mem_realloc(block, 48, 8), block);
    EXPECT_EQ(stats().count, 1u);
    EXPECT_EQ(stats().bytes, 48u);
    g_hooks.realloc_in_place = false;
    // The tracker says 48 bytes, but the in-place step never grew the block, so the hook copies
    // its real 32 bytes into the new one.
    void* moved = mem_realloc(block, 4096, 16);
    ASSERT_NE(moved, block);
    EXPECT_EQ(stats().count, 1u);
    EXPECT_EQ(stats().bytes, 4096u);
    void* fresh = mem_realloc(nullptr, 8, 16);
    EXPECT_EQ(stats().count, 2u);
    mem_free(moved);
    mem_free(fresh);
    EXPECT_EQ(stats().count, 0u);
    EXPECT_EQ(pair_.console(), "");

    // A block the tracker does not know: reported; the hook still frees it.
    void* stranger = _aligned_malloc(16, 16);
    g_hooks.realloc_in_place = true;
    EXPECT_EQ(mem_realloc(stranger, 32, 16), stranger);
    mem_free(stranger);
    EXPECT_EQ(pair_.console(),
              "sdk/qel_lib4/include/sl/implement/qel_sl_debug_memory_tracker(268): (NRETAIL_BREAK)\n"
              "sdk/qel_lib4/include/sl/implement/qel_sl_debug_memory_tracker(246): (NRETAIL_BREAK)\n");
    // The blocks moved, fresh and stranger. The old block released inside recording_realloc is not
    // counted, as it does not pass through recording_free.
    EXPECT_EQ(g_hooks.frees, 3);
}

TEST_F(QelSlMemory, AllocatorsForwardToTheEntryPoints)
{
    qel::csl_allocator* plain = pair_.state->plain_allocator();
    qel::isl_allocator* in_use = pair_.state->allocator;
    ASSERT_EQ(static_cast<qel::isl_allocator*>(plain), in_use);
    void* block = in_use->allocate(24, 32);
    EXPECT_EQ(g_hooks.alignments.back(), 32u);
    // The size that was asked for, not one rounded up to the alignment of 32.
    EXPECT_EQ(in_use->get_size(block), 24u);
    EXPECT_EQ(stats().count, 1u);
    in_use->free(block);
    EXPECT_EQ(stats().count, 0u);

    // Overrides three functions and leaves get_size out, so the call below reaches the base class
    // default.
    struct Bare : qel::isl_allocator {
        void* allocate(uint32_t, uint32_t) override { return nullptr; }
        void* reallocate(void*, uint32_t, uint32_t) override { return nullptr; }
        void free(void*) override {}
    } bare;
    EXPECT_EQ(bare.get_size(nullptr), 0u);  // asks the host whether to stop, then 0
    EXPECT_EQ(SdkTestPair::calls, 1);
}

TEST_F(QelSlMemory, TrackerGrowsBreaksAndReportsLeaks)
{
    alloc_tracker_t& t = pair_.debug->alloc_tracker;
    // The addresses are made-up numbers with no memory behind them; the tracker is driven
    // directly, without the hooks.
    for (uint64_t i = 0; i < 65537; ++i) t.add(0x10000000 + i * 16, 1);
    EXPECT_EQ(t.chunks_used, 2u);  // a second chunk of 8192 entries
    EXPECT_EQ(t.live_count, 65537u);
    // Emptied again so that the leak report further down counts just the three entries added after
    // this.
    for (uint64_t i = 0; i < 65537; ++i) t.remove(0x10000000 + i * 16);
    EXPECT_EQ(t.live_count, 0u);

    t.break_address = 0x5000;
    t.break_size = 77;
    // The first add below takes next_serial and the second next_serial + 1. So 0x5000 meets the
    // address condition, and 0x6000 meets both the size and the serial condition, which gives
    // three reports from two adds.
    t.break_serial = t.next_serial + 1;
    t.add(0x5000, 1);
    t.add(0x6000, 77);
    EXPECT_EQ(pair_.console(),
              "sdk/qel_lib4/include/sl/implement/qel_sl_debug_memory_tracker(189): (NRETAIL_ASSERT)\n"
              "sdk/qel_lib4/include/sl/implement/qel_sl_debug_memory_tracker(190): (NRETAIL_ASSERT)\n"
              "sdk/qel_lib4/include/sl/implement/qel_sl_debug_memory_tracker(191): (NRETAIL_ASSERT)\n");
    t.add(0x7000, 3);
    // Three adds have happened since the break was set up, so this is the serial of 0x5000, and
    // 0x7000 has serial + 2.
    const uint64_t serial = t.next_serial - 3;
    t.finalize();
    // Reading the console also empties it: the three reports checked above are gone, and the text
    // starts with the leak header.
    const std::string report = pair_.console();
    // rfind with position 0 can match only at the start, which makes this a prefix check.
    EXPECT_EQ(report.rfind("[!qel_lib         !]qel::sl::t_dbg_memory_tracker<65536,8192,262144,16>::finalize() "
                           "memory leak !! count = 3\n",
                           0),
              0u)
        << report;
    char line[96];
    std::snprintf(line, sizeof line, "[!qel_lib         !]%016lld:%016llx:%016lld\n", static_cast<long long>(serial + 2),
                  0x7000ULL, 3LL);
    EXPECT_NE(report.find(line), std::string::npos) << report;
    EXPECT_NE(report.find("(84): (NRETAIL_BREAK)\n"), std::string::npos);
    size_t lines = 0;
    for (char c : report) lines += c == '\n';
    // One header, three leaked entries and the closing break line.
    EXPECT_EQ(lines, 5u);
    EXPECT_EQ(t.chunks, nullptr);
    EXPECT_EQ(t.live_count, 0u);
}

TEST_F(QelSlMemory, KernelMemoryIsRegisteredAndTracked)
{
    mem_stats_t kernel;
    void* block = kernel_memory_alloc(100000, 0);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 4096, 0u);
    // The exact request: 100000 is not a multiple of 4096, and whole pages would give 102400.
    EXPECT_EQ(kernel_memory_size(block), 100000u);
    kernel_memory_get_stats(&kernel);
    EXPECT_EQ(kernel.count, 1u);
    EXPECT_EQ(stats().count, 1u);  // its record
    // Borrowing falls back to OS pages when the file cache lends nothing; zero-filled.
    void* borrowed = kernel_memory_alloc(300000, KERNEL_MEMORY_BORROW);
    ASSERT_NE(borrowed, nullptr);
    EXPECT_EQ(kernel_memory_size(borrowed), 300000u);
    EXPECT_EQ(static_cast<uint8_t*>(borrowed)[299999], 0);
    // One byte more than 1 GiB is refused, and the counts below show that nothing stays registered
    // for it.
    EXPECT_EQ(kernel_memory_alloc(0x40000001ull, KERNEL_MEMORY_BORROW), nullptr);
    kernel_memory_free(block);
    kernel_memory_free(borrowed);
    kernel_memory_free(nullptr);
    // Once freed, the address is no longer registered and its size reads as 0.
    EXPECT_EQ(kernel_memory_size(block), 0u);
    kernel_memory_get_stats(&kernel);
    EXPECT_EQ(kernel.count, 0u);
    EXPECT_EQ(stats().count, 0u);
    EXPECT_EQ(pair_.state->kernel_memory_root, nullptr);
    EXPECT_EQ(pair_.console(), "");
}

TEST_F(QelSlMemory, TempWorkLivesFromStartToEnd)
{
    ASSERT_EQ(temp_work_initialize(0x80000), S_OK);
    EXPECT_NE(pair_.state->temp_work_address, nullptr);
    EXPECT_EQ(pair_.state->temp_work_size, 0x80000u);
    // A lock still held at the end is reported, yet the area is released all the same, as the null
    // address and the kernel count of 0 show.
    pair_.debug->temp_work_lock = 1;
    temp_work_finalize();
    EXPECT_EQ(pair_.state->temp_work_address, nullptr);
    EXPECT_EQ(pair_.console(), "qel::sl::temp_work_finalize() temp_work locked\n"
                               "sdk/qel_lib4/source/sl/qel_sl_memory(188): (DEBUG_BREAK)\n");
    mem_stats_t kernel;
    kernel_memory_get_stats(&kernel);
    EXPECT_EQ(kernel.count, 0u);
}

}  // namespace
