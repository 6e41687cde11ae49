// The file cache on a library started as a host starts it: the layout for each cache size,
// hits on repeated reads, eviction that never takes a block in use, failed loads, purges,
// exclusions, entry slots cut from a block, lending to the kernel memory allocator and the
// cache-fill primitive.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "sl/qel_sl_filecache_hooks.h"
#include "sl/qel_sl_memory.h"
#include "sdk/qel_lib4/source/sl/qel_sl_file_internal.h"
#include "tests/sdk/filecache_fixture.h"
#include "tests/support/region_access.h"

using namespace qel;
using namespace qel::sl;
using namespace filecache_test;

namespace {

constexpr uint64_t kBlock = 262144;

file_handle_internal_t* record_of(handle_t h) { return file_handle_lookup(h); }

csl_filecache_name* entry_of(handle_t h) { return static_cast<csl_filecache_name*>(record_of(h)->cache_entry); }

// Serves one piece of a read of the handle's file through the cache, as a worker does.
int64_t read_piece(handle_t h, uint64_t position, uint32_t count, void* buffer)
{
    file_handle_internal_t* r = record_of(h);
    r->position = position;
    r->request_size = count;
    r->transferred = 0;
    r->buffer = buffer;
    return cache_read(r, true);
}

std::vector<uint32_t> blocks_of(csl_filecache_name* entry)
{
    std::vector<uint32_t> out;
    filecache_block_tree::trace_t trace;
    for (csl_filecache_data* d = entry->blocks.leftmost(&trace); d; d = entry->blocks.next(&trace))
        out.push_back(d->index);
    return out;
}

csl_filecache_data* block_of(csl_filecache_name* entry, uint32_t index) { return entry->blocks.find(index); }

void on_status(handle_t, uint32_t status, uint64_t value)
{
    reinterpret_cast<std::atomic<uint32_t>*>(value)->store(status);
}

using QelSlFileCache = CacheFixture;

TEST(QelSlFileCacheLayout, BlocksEntrySlotsAndReservationOfTheDocumentedSizes)
{
    struct Row {
        uint64_t size, blocks, entry_slots, committed, reservation;
    };
    const Row rows[] = {
        {16ull << 20, 63, 237, 16ull << 20, 512ull << 20},   {64ull << 20, 255, 225, 64ull << 20, 512ull << 20},
        {256ull << 20, 1023, 180, 256ull << 20, 1ull << 30}, {1ull << 30, 4094, 241, 1ull << 30, 4ull << 30},
        {0x140000, 4, 240, 0x140000, 512ull << 20},           {512ull << 10, 1, 240, 0x140000, 512ull << 20},
        {256ull << 10, 0, 240, 0x140000, 512ull << 20},       {300000, 0, 240, 0x140000, 512ull << 20},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.size);
        const filecache_layout_t l = filecache_layout(row.size);
        EXPECT_EQ(l.blocks, row.blocks);
        EXPECT_EQ(l.entry_slots, row.entry_slots);
        EXPECT_EQ(l.committed, row.committed);
        EXPECT_EQ(l.reservation, row.reservation);
    }
}

TEST_F(QelSlFileCache, StartedCachesHoldTheirBlocksAndEntrySlots)
{
    start(0);
    // Without a cache: nothing is kept, nothing is lent.
    EXPECT_FALSE(cache().active());
    EXPECT_EQ(filecache_initialize(0), 1);
    const std::string name = path("plain.bin");
    write_file(name, bytes_of(1000, 1));
    const handle_t h = file_open(name.c_str());
    ASSERT_NE(h, 0u);
    EXPECT_EQ(entry_of(h), nullptr);
    EXPECT_EQ(file_close(h), 0);
    filecache_piece_list_t pieces{};
    EXPECT_EQ(filecache_lend_memory(&pieces, 0), nullptr);
    EXPECT_EQ(filecache_initialize(100000), E_FAIL);  // below one block the layout does not hold
    EXPECT_FALSE(cache().active());

    for (const uint64_t size : {256ull << 10, 512ull << 10, 0x140000ull, 16ull << 20}) {
        SCOPED_TRACE(size);
        ASSERT_EQ(filecache_initialize(size), 0);
        const filecache_layout_t l = filecache_layout(size);
        EXPECT_EQ(free_slots(cache().data_pool()), l.blocks);
        EXPECT_EQ(free_slots(cache().entry_pool()), l.entry_slots);
        EXPECT_EQ(available(), l.blocks);
        EXPECT_EQ(cache().reserve_size(), l.reservation);
        filecache_info_t info{};
        filecache_get_info(&info);
        EXPECT_EQ(info.committed_base, reinterpret_cast<uint64_t>(cache().committed_base()));
        EXPECT_EQ(info.committed_size, l.committed);
        EXPECT_EQ(info.available_bytes, l.blocks * kBlock);
        EXPECT_NE(cache().preload_thread(), 0u);
        filecache_preload_finalize();
        filecache_finalize();
        EXPECT_FALSE(cache().active());
        EXPECT_EQ(cache().reserve_base(), nullptr);
    }
}

TEST_F(QelSlFileCache, RepeatedReadsAreServedFromTheCache)
{
    start(0x140000);
    const std::string name = path("data.bin");
    const std::vector<uint8_t> data = bytes_of(300000, 2);
    write_file(name, data);
    file_cache_log_enable(true);

    const handle_t h = file_open(name.c_str());
    ASSERT_NE(h, 0u);
    std::vector<uint8_t> got(300000);
    ASSERT_EQ(file_read(h, got.data(), 300000), 300000);
    EXPECT_EQ(got, data);
    // One device read per block, the last one only as long as the file.
    EXPECT_EQ(access_->reads(), (std::vector<DeviceRead>{{h, 0, 262144}, {h, 262144, 37856}}));
    EXPECT_EQ(log_text().find("file_cache hit"), std::string::npos);

    access_->clear_reads();
    kp_debug_output_clear();
    std::fill(got.begin(), got.end(), 0);
    ASSERT_EQ(file_seek(h, 0, 0), 0);
    ASSERT_EQ(file_read(h, got.data(), 300000), 300000);
    EXPECT_EQ(got, data);
    // A read across the block boundary is two pieces, each a hit.
    uint8_t two[2] = {};
    ASSERT_EQ(file_seek(h, 262143, 0), 262143);
    ASSERT_EQ(file_read(h, two, 2), 2);
    EXPECT_EQ(two[0], data[262143]);
    EXPECT_EQ(two[1], data[262144]);
    EXPECT_TRUE(access_->reads().empty());
    const std::string tag = "[!qel_cache_log   !]file_cache hit ";
    const std::string normal = file_get_path(h);
    EXPECT_EQ(cache_lines(log_text()), tag + "0:262144 " + normal + "\n" + tag + "1:37856 " + normal + "\n" + tag +
                                           "0:1 " + normal + "\n" + tag + "1:1 " + normal + "\n");

    // The same name in other letter case shares the entry and its blocks.
    std::string upper = name;
    for (size_t i = dir_.size() + 1; i < upper.size(); ++i) upper[i] = static_cast<char>(std::toupper(upper[i]));
    const handle_t u = file_open(upper.c_str());
    ASSERT_NE(u, 0u);
    EXPECT_EQ(entry_of(u), entry_of(h));
    EXPECT_EQ(entry_of(h)->reference_count, 4);  // two handles, two blocks
    ASSERT_EQ(file_read(u, got.data(), 1000), 1000);
    EXPECT_TRUE(access_->reads().empty());

    // The log switch off: hits print nothing.
    file_cache_log_enable(false);
    kp_debug_output_clear();
    ASSERT_EQ(file_read(u, got.data(), 1000), 1000);
    EXPECT_EQ(cache_lines(log_text()), "");
    EXPECT_EQ(file_close(u), 0);
    EXPECT_EQ(file_close(h), 0);
}

TEST_F(QelSlFileCache, EvictionTakesTheLeastRecentlyUsedBlockThatNobodyHolds)
{
    start(0x140000);  // 4 blocks
    const std::string held = path("held.bin"), other = path("other.bin");
    const std::vector<uint8_t> held_data = bytes_of(kBlock, 3), other_data = bytes_of(4 * kBlock, 4);
    write_file(held, held_data);
    write_file(other, other_data);
    const handle_t p = file_open(held.c_str()), a = file_open(other.c_str());
    ASSERT_TRUE(p && a);

    // Block 0 of the held file stays loading while the device read is held.
    access_->hold_reads_of(file_get_path(p));
    std::vector<uint8_t> held_got(kBlock);
    std::atomic<int64_t> held_result{0};
    std::thread loader([&] { held_result = read_piece(p, 0, kBlock, held_got.data()); });
    access_->wait_held();

    std::vector<uint8_t> buffer(kBlock);
    for (uint32_t b = 0; b < 3; ++b) ASSERT_EQ(read_piece(a, b * kBlock, 100, buffer.data()), 100);
    EXPECT_EQ(available(), 4u);
    // A reader copies from block 0 of the other file.
    csl_filecache_data* read_from = block_of(entry_of(a), 0);
    ASSERT_NE(read_from, nullptr);
    __atomic_fetch_add(&read_from->pin, 1u, __ATOMIC_ACQ_REL);

    // No block is free: the loading block and the one read from are the least recently used,
    // so block 1 goes.
    ASSERT_EQ(read_piece(a, 3 * kBlock, 100, buffer.data()), 100);
    EXPECT_EQ(blocks_of(entry_of(a)), (std::vector<uint32_t>{0, 2, 3}));
    EXPECT_EQ(blocks_of(entry_of(p)), (std::vector<uint32_t>{0}));
    EXPECT_EQ(std::vector<uint8_t>(buffer.begin(), buffer.begin() + 100),
              std::vector<uint8_t>(other_data.begin() + 3 * kBlock, other_data.begin() + 3 * kBlock + 100));

    __atomic_fetch_sub(&read_from->pin, 1u, __ATOMIC_ACQ_REL);
    access_->open();
    loader.join();
    EXPECT_EQ(held_result.load(), static_cast<int64_t>(kBlock));
    EXPECT_EQ(held_got, held_data);

    // The evicted block comes from the device again; the kept ones do not.
    access_->clear_reads();
    ASSERT_EQ(read_piece(a, 0, 100, buffer.data()), 100);
    ASSERT_EQ(read_piece(a, kBlock, 100, buffer.data()), 100);
    EXPECT_EQ(access_->reads(), (std::vector<DeviceRead>{{a, kBlock, static_cast<uint32_t>(kBlock)}}));
    EXPECT_EQ(file_close(p), 0);
    EXPECT_EQ(file_close(a), 0);
}

TEST_F(QelSlFileCache, NothingToEvictFailsCleanlyAndTheLoadGoesOn)
{
    start(512ull << 10);  // 1 block
    const std::string held = path("held.bin"), other = path("other.bin");
    const std::vector<uint8_t> held_data = bytes_of(1000, 5), other_data = bytes_of(1000, 6);
    write_file(held, held_data);
    write_file(other, other_data);
    const handle_t p = file_open(held.c_str()), a = file_open(other.c_str());
    ASSERT_TRUE(p && a);

    access_->hold_reads_of(file_get_path(p));
    std::vector<uint8_t> held_got(1000), got(1000);
    std::atomic<int64_t> held_result{0};
    std::thread loader([&] { held_result = read_piece(p, 0, 1000, held_got.data()); });
    access_->wait_held();

    kp_debug_output_clear();
    const auto begin = std::chrono::steady_clock::now();
    EXPECT_EQ(read_piece(a, 0, 1000, got.data()), -1);
    EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(5));
    EXPECT_NE(log_text().find("sdk/qel_lib4/source/sl/qel_csl_file_cache(0): (ASSERT)"), std::string::npos);
    EXPECT_TRUE(blocks_of(entry_of(a)).empty());
    // A failed read through the worker reports a read error.
    EXPECT_EQ(file_read(a, got.data(), 1000), -1);
    EXPECT_EQ(file_get_status(a), 0x40187u);

    access_->open();
    loader.join();
    EXPECT_EQ(held_result.load(), 1000);
    EXPECT_EQ(held_got, held_data);
    // Once nobody holds it, the block is evicted for the other file.
    EXPECT_EQ(read_piece(a, 0, 1000, got.data()), 1000);
    EXPECT_EQ(got, other_data);
    EXPECT_TRUE(blocks_of(entry_of(p)).empty());
    EXPECT_EQ(file_close(p), 0);
    EXPECT_EQ(file_close(a), 0);
}

TEST_F(QelSlFileCache, AFailedOrShortDeviceReadDropsTheBlock)
{
    start(0x140000);
    const std::string name = path("data.bin");
    const std::vector<uint8_t> data = bytes_of(5000, 7);
    write_file(name, data);
    const handle_t h = file_open(name.c_str());
    ASSERT_NE(h, 0u);
    for (const int64_t mode : {int64_t{-1}, int64_t{1}}) {
        SCOPED_TRACE(mode);
        access_->fail_reads(h, mode);
        std::vector<uint8_t> got(5000);
        EXPECT_EQ(file_read(h, got.data(), 5000), -1);
        EXPECT_EQ(file_get_status(h), 0x40187u);
        EXPECT_TRUE(blocks_of(entry_of(h)).empty());
        EXPECT_EQ(free_slots(cache().data_pool()), 4u);
        EXPECT_EQ(entry_of(h)->reference_count, 1);

        // The next read asks the device again.
        access_->fail_reads(0, 0);
        access_->clear_reads();
        ASSERT_EQ(file_seek(h, 0, 0), 0);
        ASSERT_EQ(file_read(h, got.data(), 5000), 5000);
        EXPECT_EQ(got, data);
        EXPECT_EQ(access_->reads().size(), 1u);
        filecache_invalidate(file_get_path(h));
        ASSERT_EQ(file_seek(h, 0, 0), 0);
    }
    EXPECT_EQ(file_close(h), 0);
}

// A reader that finds its block loading waits for the load. When the load fails, its block
// goes back to the pool at once: the waiter must not watch the freed block, but look again and
// read the device itself.
TEST_F(QelSlFileCache, AReaderWaitingForALoadThatFailsLoadsTheBlockItself)
{
    start(0x140000);
    const std::string name = path("data.bin");
    const std::vector<uint8_t> data = bytes_of(5000, 12);
    write_file(name, data);
    const handle_t loading = file_open(name.c_str()), waiting = file_open(name.c_str());
    ASSERT_TRUE(loading && waiting);
    access_->fail_reads(loading, -1);
    // A few rounds: a waiter that watches the freed block may still read it before it is
    // poisoned.
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE(round);
        access_->hold_reads_of(file_get_path(loading));
        std::vector<uint8_t> first(5000), second(5000);
        std::atomic<int64_t> first_result{0}, second_result{0};
        std::thread loader([&] { first_result = read_piece(loading, 0, 5000, first.data()); });
        access_->wait_held();
        std::thread waiter([&] { second_result = read_piece(waiting, 0, 5000, second.data()); });
        std::this_thread::sleep_for(std::chrono::milliseconds(50));  // the waiter finds the block loading
        access_->open();
        loader.join();
        waiter.join();
        EXPECT_EQ(first_result.load(), -1);
        EXPECT_EQ(second_result.load(), 5000);
        EXPECT_EQ(second, data);
        EXPECT_EQ(blocks_of(entry_of(waiting)), (std::vector<uint32_t>{0}));
        filecache_invalidate(name.c_str());
    }
    EXPECT_EQ(file_close(loading), 0);
    EXPECT_EQ(file_close(waiting), 0);
}

TEST_F(QelSlFileCache, PurgesKeepOpenEntriesAndLeaveHeldBlocksToTheirHolders)
{
    start(0x140000);
    const std::string name = path("data.bin"), second = path("second.bin");
    write_file(name, bytes_of(300000, 8));
    write_file(second, bytes_of(1000, 9));
    const handle_t h = file_open(name.c_str());
    ASSERT_NE(h, 0u);
    std::vector<uint8_t> got(300000);
    ASSERT_EQ(file_read(h, got.data(), 300000), 300000);
    EXPECT_EQ(blocks_of(entry_of(h)), (std::vector<uint32_t>{0, 1}));

    // A purge drops the blocks; the open handle keeps the entry.
    filecache_invalidate(file_get_path(h));
    EXPECT_TRUE(blocks_of(entry_of(h)).empty());
    EXPECT_EQ(entry_of(h)->reference_count, 1);
    EXPECT_EQ(free_slots(cache().data_pool()), 4u);

    // A closed file's entry lives on with its blocks until a create of the name drops them.
    ASSERT_EQ(file_seek(h, 0, 0), 0);
    ASSERT_EQ(file_read(h, got.data(), 300000), 300000);
    EXPECT_EQ(file_close(h), 0);
    csl_filecache_name::cache_name_t key;
    key.set(path("data.bin").c_str());
    ASSERT_NE(cache().names().find(key), nullptr);
    EXPECT_EQ(cache().names().find(key)->reference_count, 2);
    const handle_t c = file_creat(name.c_str());
    ASSERT_NE(c, 0u);
    EXPECT_TRUE(cache().names().empty());
    EXPECT_EQ(free_slots(cache().data_pool()), 4u);
    EXPECT_EQ(file_close(c), 0);

    // A block being loaded leaves its tree at once and reaches the pool when the load ends.
    write_file(name, bytes_of(1000, 10));
    const handle_t l = file_open(name.c_str());
    ASSERT_NE(l, 0u);
    access_->hold_reads_of(file_get_path(l));
    std::vector<uint8_t> loaded(1000);
    std::atomic<int64_t> result{0};
    std::thread loader([&] { result = read_piece(l, 0, 1000, loaded.data()); });
    access_->wait_held();
    EXPECT_EQ(blocks_of(entry_of(l)).size(), 1u);
    filecache_invalidate(file_get_path(l));
    EXPECT_TRUE(blocks_of(entry_of(l)).empty());
    EXPECT_EQ(free_slots(cache().data_pool()), 3u);
    access_->open();
    loader.join();
    EXPECT_EQ(result.load(), 1000);
    EXPECT_EQ(loaded, bytes_of(1000, 10));
    EXPECT_EQ(free_slots(cache().data_pool()), 4u);
    EXPECT_EQ(available(), 4u);

    // Flush: every block goes; the open file's entry stays, the closed one's goes.
    const handle_t s = file_open(second.c_str());
    ASSERT_NE(s, 0u);
    ASSERT_EQ(file_seek(l, 0, 0), 0);
    ASSERT_EQ(file_read(l, loaded.data(), 1000), 1000);
    ASSERT_EQ(file_read(s, loaded.data(), 1000), 1000);
    EXPECT_EQ(file_close(s), 0);
    EXPECT_EQ(free_slots(cache().data_pool()), 2u);
    filecache_flush();
    EXPECT_EQ(free_slots(cache().data_pool()), 4u);
    EXPECT_TRUE(blocks_of(entry_of(l)).empty());
    key.set(file_get_path(l));
    EXPECT_EQ(cache().names().find(key), entry_of(l));
    key.set(path("second.bin").c_str());
    EXPECT_EQ(cache().names().find(key), nullptr);
    EXPECT_EQ(file_close(l), 0);
    EXPECT_TRUE(cache().names().empty());
}

TEST_F(QelSlFileCache, ExclusionsMatchByKindAndKeepNamesOutOfTheCache)
{
    start(16ull << 20);
    struct Row {
        const char* pattern;
        uint64_t flags;
        const char* name;
        bool excluded;
    };
    const Row rows[] = {
        {"*.bin", 0, "/d/a.bin", true},          {"*.bin", 0, "xa.bin", true},
        {"*.bin", 0, "a.bin", false},            {"*.bin", 0, "/d/A.BIN", true},
        {"*.bin", 0, "/d/a.bim", false},         {"/d/sub/", 0, "/d/sub/x.dat", true},
        {"/d/sub/", 0, "/d/subx", false},        {"/d/x.dat", 0, "/d/x.dat", true},
        {"/d/x.dat", 0, "/d/x.data", false},     {"sub", FILECACHE_EXCLUDE_CONTAINS, "/d/sub/x", true},
        {"sub", FILECACHE_EXCLUDE_CONTAINS, "/d/x", false}, {"/d/p", FILECACHE_EXCLUDE_PREFIX, "/d/pq", true},
        {"x.dat", FILECACHE_EXCLUDE_SUFFIX, "/d/y.dat", true}, {"x.dat", FILECACHE_EXCLUDE_SUFFIX, "/d/y.dot", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.pattern) + " " + row.name);
        filecache_exclude_add(row.pattern, row.flags);
        csl_filecache_name::cache_name_t key;
        key.set(row.name);
        EXPECT_EQ(filecache_excluded(key), row.excluded);
        filecache_exclude_clear();
    }

    // A pattern an exclusion already covers adds nothing.
    filecache_exclude_add("/d/", 0);
    filecache_exclude_add("/d/sub/", 0);
    EXPECT_EQ(cache().excludes().count(), 1u);
    filecache_exclude_clear();
    EXPECT_EQ(cache().excludes().count(), 0u);

    // A suffix pattern must have "." after its asterisk.
    kp_debug_output_clear();
    filecache_exclude_add("*bin", 0);
    EXPECT_NE(log_text().find("(ASSERT)"), std::string::npos);
    filecache_exclude_clear();

    // An excluded file gets no entry: every read goes to the device.
    const std::string name = path("skip.tmp");
    write_file(name, bytes_of(100, 11));
    filecache_exclude_add("*.tmp", 0);
    const handle_t h = file_open(name.c_str());
    ASSERT_NE(h, 0u);
    EXPECT_EQ(entry_of(h), nullptr);
    uint8_t got[100];
    ASSERT_EQ(file_read(h, got, 100), 100);
    ASSERT_EQ(file_seek(h, 0, 0), 0);
    ASSERT_EQ(file_read(h, got, 100), 100);
    EXPECT_EQ(access_->reads().size(), 2u);
    EXPECT_EQ(file_close(h), 0);

    // Only the initialising thread may add exclusions.
    kp_debug_output_clear();
    std::thread([] { filecache_exclude_add("/other/", 0); }).join();
    EXPECT_NE(log_text().find("(NRETAIL_ASSERT)"), std::string::npos);
}

TEST_F(QelSlFileCache, EntrySlotsRunningOutCutOneBlockIntoEntries)
{
    start(16ull << 20);  // 63 blocks, 237 entry slots
    std::vector<csl_filecache_name*> entries;
    for (int i = 0; i < 237; ++i) entries.push_back(filecache_name_acquire(("/names/" + std::to_string(i)).c_str()));
    EXPECT_EQ(available(), 63u);
    EXPECT_EQ(free_slots(cache().entry_pool()), 0u);
    entries.push_back(filecache_name_acquire("/names/237"));
    ASSERT_NE(entries.back(), nullptr);
    EXPECT_EQ(available(), 62u);
    EXPECT_EQ(free_slots(cache().data_pool()), 62u);
    EXPECT_EQ(free_slots(cache().entry_pool()), 239u);
    // The same name again is the same entry.
    EXPECT_EQ(filecache_name_acquire("/NAMES/5"), entries[5]);
    EXPECT_EQ(entries[5]->reference_count, 2);
    filecache_name_release(entries[5]);
    for (csl_filecache_name* e : entries) filecache_name_release(e);
    EXPECT_TRUE(cache().names().empty());
    EXPECT_EQ(free_slots(cache().entry_pool()), 477u);
}

TEST_F(QelSlFileCache, LendingTakesWholeBlocksAndGivesThemBack)
{
    start(2ull << 20);  // 7 blocks
    filecache_piece_list_t pieces{};
    auto* one = static_cast<uint8_t*>(filecache_lend_memory(&pieces, 0));
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(available(), 6u);
    EXPECT_NE(pieces.first, nullptr);
    EXPECT_EQ(pieces.first, pieces.last);
    one[0] = 1;
    one[kBlock - 1] = 2;  // the whole range is usable
    filecache_return_memory(&pieces, one, 0);
    EXPECT_EQ(available(), 7u);
    EXPECT_EQ(pieces.first, nullptr);
    EXPECT_EQ(free_slots(cache().data_pool()), 7u);

    // Through the kernel memory allocator: rounded up, zero-filled, given back on free.
    void* borrowed = kernel_memory_alloc(300000, KERNEL_MEMORY_BORROW);
    ASSERT_NE(borrowed, nullptr);
    EXPECT_EQ(kernel_memory_size(borrowed), 524288u);
    EXPECT_EQ(available(), 5u);
    EXPECT_EQ(static_cast<uint8_t*>(borrowed)[299999], 0);
    kernel_memory_free(borrowed);
    EXPECT_EQ(available(), 7u);

    // With every block cached, lending evicts the least recently used ones.
    const std::string name = path("full.bin");
    write_file(name, bytes_of(7 * kBlock, 12));
    const handle_t h = file_open(name.c_str());
    ASSERT_NE(h, 0u);
    std::vector<uint8_t> got(7 * kBlock);
    ASSERT_EQ(file_read(h, got.data(), static_cast<uint32_t>(got.size())), static_cast<int64_t>(got.size()));
    EXPECT_EQ(blocks_of(entry_of(h)).size(), 7u);
    void* two = filecache_lend_memory(&pieces, 2 * kBlock);
    ASSERT_NE(two, nullptr);
    EXPECT_EQ(blocks_of(entry_of(h)), (std::vector<uint32_t>{2, 3, 4, 5, 6}));
    EXPECT_EQ(available(), 5u);
    // More than the blocks less the reserve of 4: refused, nothing changes.
    filecache_piece_list_t refused{};
    EXPECT_EQ(filecache_lend_memory(&refused, 2 * kBlock), nullptr);
    EXPECT_EQ(available(), 5u);
    EXPECT_EQ(blocks_of(entry_of(h)).size(), 5u);
    filecache_return_memory(&pieces, two, 2 * kBlock);
    EXPECT_EQ(available(), 7u);
    EXPECT_EQ(file_close(h), 0);

    // A 4-block cache never lends: the reserve of 4 blocks would be gone.
    filecache_preload_finalize();
    filecache_finalize();
    ASSERT_EQ(filecache_initialize(0x140000), 0);
    EXPECT_EQ(filecache_lend_memory(&pieces, 0), nullptr);
    EXPECT_EQ(available(), 4u);
}

TEST_F(QelSlFileCache, CacheFillsAreRefusedOrEndedWhenTheyCannotProceed)
{
    start(0x140000);
    const std::string name = path("data.bin");
    write_file(name, bytes_of(1000, 13));
    const handle_t h = file_open(name.c_str());
    ASSERT_NE(h, 0u);
    std::atomic<uint32_t> status{0};
    const uint64_t value = reinterpret_cast<uint64_t>(&status);

    // A fill of the whole file through the worker, without a buffer.
    ASSERT_EQ(file_cache_fill(h, 1000, on_status, value, 5), 0);
    file_wait(h);
    ASSERT_TRUE(wait_until([&] { return status.load() != 0; }));
    EXPECT_EQ(status.load(), 0x60100u);
    EXPECT_EQ(blocks_of(entry_of(h)), (std::vector<uint32_t>{0}));

    // A fill from the end of the file can never proceed: it ends with a read error.
    status = 0;
    ASSERT_EQ(file_seek(h, 1000, 0), 1000);
    ASSERT_EQ(file_cache_fill(h, 100, on_status, value, 5), 0);
    ASSERT_TRUE(wait_until([&] { return status.load() != 0; }));
    EXPECT_EQ(status.load(), 0x60187u);

    // Refusals are told at once.
    EXPECT_EQ(file_cache_fill(0x12345, 10, on_status, value, 5), E_FAIL);
    EXPECT_EQ(status.load(), 0x60185u);
    file_handle_internal_t* r = record_of(h);
    file_flags_set(r, FILE_FLAG_BUSY);
    EXPECT_EQ(file_cache_fill(h, 10, on_status, value, 5), E_FAIL);
    EXPECT_EQ(status.load(), 0x60186u);
    file_flags_clear(r, FILE_FLAG_BUSY);
    EXPECT_EQ(file_close(h), 0);
}

using QelSlFileCacheDeathTest = CacheFixture;

// In a child each: a byte written past the end of a file in its cached block, a cached block
// read after it left the cache, and a name entry read after its last reference went.
TEST_F(QelSlFileCacheDeathTest, PastAFileInItsBlockAndInFreedBlocksAndEntriesTheSanitizerReports)
{
    if (!region_probe::present()) GTEST_SKIP() << "not the sanitizer build";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    start(0x140000);
    const std::string name = path("data.bin");
    write_file(name, bytes_of(1000, 11));
    const handle_t h = file_open(name.c_str());
    ASSERT_NE(h, 0u);
    std::vector<uint8_t> got(1000);
    ASSERT_EQ(file_read(h, got.data(), 1000), 1000);
    csl_filecache_name* entry = entry_of(h);
    uint8_t* data = block_of(entry, 0)->data;
    EXPECT_EQ(checked_read_byte(data + 999), got[999]);
    EXPECT_DEATH(checked_write_byte(data + 1000), kPoisonedWrite);

    filecache_invalidate(name.c_str());
    EXPECT_TRUE(blocks_of(entry).empty());
    EXPECT_DEATH(checked_read_byte(data), kPoisonedRead);

    EXPECT_EQ(file_close(h), 0);  // the entry's last reference
    EXPECT_DEATH(checked_read_byte(entry), kPoisonedRead);
}

}  // namespace
