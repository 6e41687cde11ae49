// SDK handle table: generations per type, type checks, the free list's reuse order,
// exhaustion, the leak report, dynamic type names, threads named by handles.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "sl/qel_sl_handle.h"
#include "sl/qel_sl_log.h"
#include "sl/qel_sl_thread.h"
#include "tests/support/sdk_test_pair.h"
#include "tests/support/region_access.h"
#include "sl/qel_sl_shared_state.h"

namespace {

using namespace qel::sl;

// A fresh pair with a table of `capacity` slots.
struct HandleTable {
    // The pair is a member, so it is built before this body runs and destroyed after the
    // destructor's body. The table is thus set up and finalized while its shared state exists.
    explicit HandleTable(uint32_t capacity = 4096) { EXPECT_EQ(handle_table_initialize(capacity), S_OK); }
    ~HandleTable() { handle_table_finalize(); }
    SdkTestPair pair;
};

alignas(16) uint8_t g_objects[8][16];

// Starts from a value that is not 0, so a refused create must really write 0 to be seen. The
// function also has to return the address it was given.
handle_t make(void* object, uint32_t type)
{
    handle_t h = 0xDEAD;
    EXPECT_EQ(handle_create(&h, object, type), &h);
    return h;
}

TEST(QelSlHandle, GenerationsCountPerTypeAndLookupsCheckType)
{
    HandleTable table;
    const handle_t t1 = make(g_objects[0], HANDLE_TYPE_THREAD);
    const handle_t t2 = make(g_objects[1], HANDLE_TYPE_THREAD);
    const handle_t f1 = make(g_objects[2], HANDLE_TYPE_FILE);
    // The low 20 bits are the slot index and the 12 bits above them the generation. Generations
    // are odd and go up by 2, so even the handle of slot 0 is never 0, the value that means no
    // handle.
    EXPECT_EQ(t1, 0x00100000u);  // index 0, generation 1
    EXPECT_EQ(t2, 0x00300001u);  // index 1, generation 3
    EXPECT_EQ(f1, 0x00100002u);  // index 2, generation 1 (its own type's count)
    EXPECT_EQ(handle_get(t1, HANDLE_TYPE_THREAD), g_objects[0]);
    EXPECT_EQ(handle_get(f1, HANDLE_TYPE_FILE), g_objects[2]);
    EXPECT_EQ(handle_get(f1, HANDLE_TYPE_ARCHIVE), nullptr);     // right slot, wrong type
    // Flips one bit of the generation, turning 1 into 3, and leaves index 2 as it is.
    EXPECT_EQ(handle_get(f1 ^ 0x00200000u, HANDLE_TYPE_FILE), nullptr);  // wrong generation
    // Its index is 0x4000, or 16384, in a table of 4096 slots. The lookup must reject it before
    // touching an entry.
    EXPECT_EQ(handle_get(0x00104000u, HANDLE_TYPE_FILE), nullptr);       // beyond the capacity
    EXPECT_EQ(handle_get(0, HANDLE_TYPE_UNKNOWN), nullptr);
    EXPECT_EQ(handle_count_live(HANDLE_TYPE_THREAD), 2u);
    // A running total of creates, kept apart from the live count. The release below lowers only
    // the live count.
    EXPECT_EQ(table.pair.state->handle_created[HANDLE_TYPE_THREAD], 2u);

    EXPECT_EQ(handle_release(t2), S_OK);
    EXPECT_EQ(handle_release(t2), E_FAIL);  // the second release finds the slot free
    EXPECT_EQ(handle_get(t2, HANDLE_TYPE_THREAD), nullptr);
    // Releasing 0 is neither a success nor an error: it has a result of its own, 1.
    EXPECT_EQ(handle_release(0), 1);
    EXPECT_EQ(handle_release(0x00104000u), E_FAIL);
    EXPECT_EQ(handle_count_live(HANDLE_TYPE_THREAD), 1u);
    EXPECT_EQ(table.pair.state->handle_created[HANDLE_TYPE_THREAD], 2u);  // never decreases

    // The free list is first in, first out: the released slot 1 waits behind all the others.
    const handle_t t3 = make(g_objects[3], HANDLE_TYPE_THREAD);
    // Slot 3, because slots 0 to 2 were handed out first, and generation 5, because this is the
    // third thread handle.
    EXPECT_EQ(t3, 0x00500003u);
    EXPECT_EQ(handle_release(t1), S_OK);
    EXPECT_EQ(handle_release(f1), S_OK);
    EXPECT_EQ(handle_release(t3), S_OK);
    // Failed lookups and releases are silent; they only return their result.
    EXPECT_EQ(table.pair.console(), "");
}

TEST(QelSlHandle, GenerationWrapsAfter2048HandlesOfAType)
{
    HandleTable table;
    handle_t h = 0;
    // The odd generations 1, 3, 5 up to 4095 make 2048 values, so the last handle of this loop
    // carries 4095 and the next create starts again at 1.
    for (int i = 0; i < 2048; ++i) {
        h = make(g_objects[0], HANDLE_TYPE_EVENT);
        ASSERT_EQ(handle_release(h), S_OK);
    }
    EXPECT_EQ(h >> 20, 4095u);
    EXPECT_EQ(make(g_objects[0], HANDLE_TYPE_EVENT) >> 20, 1u);
}

TEST(QelSlHandle, AFullTableSaysSoAndNothingIsLost)
{
    HandleTable table;
    std::vector<handle_t> handles;
    // Objects repeat every 8 handles, which is allowed: the slot makes a handle unique, not the
    // object. Generations wrap during this loop too, without two live handles being equal.
    for (int i = 0; i < 4096; ++i) handles.push_back(make(g_objects[i % 8], HANDLE_TYPE_FILE));
    EXPECT_EQ(make(g_objects[0], HANDLE_TYPE_FILE), 0u);
    EXPECT_EQ(table.pair.console(), "[!qel_lib         !]qel::sl::handle_create() handle buffer empty\n");
    EXPECT_EQ(reinterpret_cast<handle_free_list_t*>(table.pair.state->handle_free_list)->count, 0u);
    for (handle_t h : handles) ASSERT_EQ(handle_release(h), S_OK);
    // Every slot is back on the free list, so the refused create took none with it.
    EXPECT_EQ(reinterpret_cast<handle_free_list_t*>(table.pair.state->handle_free_list)->count, 4096u);
    EXPECT_EQ(handle_count_live(HANDLE_TYPE_FILE), 0u);
}

TEST(QelSlHandle, WithoutATableNothingIsCreated)
{
    SdkTestPair pair;
    // The free list is missing here, not used up, yet the result and the message are the same as
    // for a full table.
    EXPECT_EQ(make(g_objects[0], HANDLE_TYPE_FILE), 0u);
    EXPECT_EQ(pair.console(), "[!qel_lib         !]qel::sl::handle_create() handle buffer empty\n");
    EXPECT_EQ(handle_get(0x00100000u, HANDLE_TYPE_FILE), nullptr);
    EXPECT_EQ(handle_release(0x00100000u), E_FAIL);
}

TEST(QelSlHandle, UnusableObjectsAndTypesAreRefused)
{
    HandleTable table;
    const struct {
        void* object;
        uint32_t type;
    } cases[] = {
        {g_objects[0] + 8, HANDLE_TYPE_FILE},  // not 16-byte aligned
        {g_objects[0], 256},                   // no such type
        {g_objects[0], 20},                    // a type that carries no name
    };
    // The three refusals share one assertion, which prints its line and lets the call return 0.
    // The console is read in each round, so each case has to print its own line.
    for (const auto& c : cases) {
        EXPECT_EQ(make(c.object, c.type), 0u) << c.type;
        EXPECT_EQ(table.pair.console(), "sdk/qel_lib4/source/sl/qel_sl_handle(97): (NRETAIL_ASSERT)\n");
    }
    // One more than the 0x100000 slots that the indices 0 to 0xFFFFF can name.
    EXPECT_EQ(handle_table_initialize(0x100001), E_FAIL);  // the index would not fit 20 bits
    EXPECT_EQ(table.pair.console(), "sdk/qel_lib4/source/sl/qel_sl_handle(34): (NRETAIL_ASSERT)\n");
}

TEST(QelSlHandle, FinalizeReportsLiveHandlesByType)
{
    // A bare pair and not HandleTable, because the test finalizes the table itself and then reads
    // the console and the state.
    SdkTestPair pair;
    ASSERT_EQ(handle_table_initialize(4096), S_OK);
    EXPECT_STREQ(pair.state->handle_type_names[8], "ArchiveDirector");  // 15 characters kept
    EXPECT_STREQ(pair.state->handle_type_names[13], "Uknown");
    make(g_objects[0], HANDLE_TYPE_THREAD);
    // Takes archive generation 1 and is released below. The two archives left have 3 and 5, the
    // serial numbers in the report.
    const handle_t a = make(g_objects[1], HANDLE_TYPE_ARCHIVE);
    make(g_objects[2], HANDLE_TYPE_ARCHIVE);
    handle_release(a);
    make(g_objects[3], HANDLE_TYPE_ARCHIVE);
    handle_table_finalize();
    char expected[512];
    // Builds the expected report: a heading with a count for each type that still has live
    // handles, then one line per handle. The casts keep the low 32 bits of each address, as the
    // report does, and %016x fills up with zeros.
    std::snprintf(expected, sizeof expected,
                  "[!qel_lib         !]handle leak <Thread> count 1\n"
                  "[!qel_lib         !]ptr:%016x serial:0001\n"
                  "[!qel_lib         !]handle leak <Archive> count 2\n"
                  "[!qel_lib         !]ptr:%016x serial:0003\n"
                  "[!qel_lib         !]ptr:%016x serial:0005\n",
                  static_cast<unsigned>(reinterpret_cast<uintptr_t>(g_objects[0])),
                  static_cast<unsigned>(reinterpret_cast<uintptr_t>(g_objects[2])),
                  static_cast<unsigned>(reinterpret_cast<uintptr_t>(g_objects[3])));
    EXPECT_EQ(pair.console(), expected);
    // Finalizing clears the state even when handles were still live.
    EXPECT_EQ(pair.state->handle_entries, nullptr);
    EXPECT_EQ(pair.state->handle_capacity, 0u);
}

TEST(QelSlHandle, DynamicTypesAreRegisteredOnce)
{
    HandleTable table;
    // Registered types are numbered from 64 upwards, and a name that is known already gets its old
    // number back.
    EXPECT_EQ(handle_type_register("Texture"), 64u);
    EXPECT_EQ(handle_type_register("Mesh"), 65u);
    EXPECT_EQ(handle_type_register("Texture"), 64u);
    // Names are cut to 15 characters before they are compared. This one becomes "AVeryLongTypeNa",
    // so the next call finds it and returns 66 again.
    EXPECT_EQ(handle_type_register("AVeryLongTypeNameIndeed"), 66u);
    EXPECT_EQ(handle_type_register("AVeryLongTypeNa"), 66u);  // the first 15 characters name it
    const handle_t h = make(g_objects[0], 65);
    EXPECT_EQ(handle_get(h, 65), g_objects[0]);
    EXPECT_EQ(handle_release(h), S_OK);
    // Takes all the numbers left, 67 to 255. After that a new name gets 0 and an assertion.
    for (uint32_t i = 67; i < 256; ++i) {
        const std::string name = "type" + std::to_string(i);
        ASSERT_EQ(handle_type_register(name.c_str()), i);
    }
    EXPECT_EQ(handle_type_register("one too many"), 0u);
    EXPECT_EQ(table.pair.console(), "sdk/qel_lib4/source/sl/qel_sl_handle(174): (NRETAIL_ASSERT)\n");
}

TEST(QelSlHandle, ParallelCreatesAndReleasesKeepTheTableWhole)
{
    HandleTable table;
    std::vector<std::thread> workers;
    for (int t = 0; t < 4; ++t) {
        // The worker number is captured by value because the loop changes t while the thread runs.
        // Each worker uses its own object, so a lookup that returns another worker's object is
        // noticed.
        workers.emplace_back([t] {
            for (int i = 0; i < 20000; ++i) {
                handle_t h = 0;
                handle_create(&h, g_objects[t], HANDLE_TYPE_BUFFER);
                // A worker stops at its first failure, which keeps one fault from being reported
                // thousands of times.
                if (h == 0 || handle_get(h, HANDLE_TYPE_BUFFER) != g_objects[t] || handle_release(h) != S_OK) {
                    ADD_FAILURE() << "handle " << h;
                    return;
                }
            }
        });
    }
    // The counts below are exact only after all workers have ended.
    for (std::thread& w : workers) w.join();
    EXPECT_EQ(reinterpret_cast<handle_free_list_t*>(table.pair.state->handle_free_list)->count, 4096u);
    EXPECT_EQ(handle_count_live(HANDLE_TYPE_BUFFER), 0u);
    // Four workers with 20000 creates each. An increment lost between threads would make the total
    // smaller.
    EXPECT_EQ(table.pair.state->handle_created[HANDLE_TYPE_BUFFER], 80000u);
}

int return_seven(void*) { return 7; }

TEST(QelSlHandle, ThreadsAreCreatedAndJoinedThroughTheTable)
{
    HandleTable table;
    handle_t thread = 0;
    thread_create(&thread, return_seven, nullptr, "worker", 0, 0, 0x40000);
    ASSERT_NE(thread, 0u);
    EXPECT_EQ(handle_count_live(HANDLE_TYPE_THREAD), 1u);
    // Asked before the join, because the join releases the handle.
    EXPECT_NE(thread_get_id(thread), ~uint64_t(0));
    // Waits for the thread, returns what its function returned and releases the handle, so no
    // separate release follows.
    EXPECT_EQ(thread_join(thread), 7);
    EXPECT_EQ(handle_count_live(HANDLE_TYPE_THREAD), 0u);
    EXPECT_EQ(thread_join(thread), 0);  // stale now: nothing is released twice
    EXPECT_EQ(handle_count_live(HANDLE_TYPE_THREAD), 0u);
}

// A released slot of the table is poisoned: a read of it through a stale pointer is reported,
// while lookups of the stale handle still find nothing.
TEST(QelSlHandleDeathTest, AReadOfAReleasedSlotIsReported)
{
    if (!region_probe::present()) GTEST_SKIP() << "not the sanitizer build";
    // This style runs the test binary again for the child process instead of only forking it,
    // which is more reliable when threads may exist.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The block runs in the child process, so the table and the handle exist only there. The
    // slot's address is taken while the handle is live: entries are read as 8-byte values and the
    // low 20 bits of the handle give the index.
    EXPECT_DEATH(
        {
            HandleTable table;
            const handle_t h = make(g_objects[0], HANDLE_TYPE_EVENT);
            const uint64_t* slot = &static_cast<const uint64_t*>(current_state()->handle_entries)[h & 0xFFFFF];
            checked_read_byte(slot);
            EXPECT_EQ(handle_release(h), S_OK);
            EXPECT_EQ(handle_get(h, HANDLE_TYPE_EVENT), nullptr);
            checked_read_byte(slot);
        },
        kPoisonedRead);
}

}  // namespace
