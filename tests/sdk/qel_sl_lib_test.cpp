// SDK library initialisation and finalisation on the process's own pair (this binary's copy
// of the SDK): the documented defaults, the switches of the parameter block, the pool's
// fallback, and a finalisation that leaves nothing behind.
#include <gtest/gtest.h>
#include <xmmintrin.h>

#include <cstring>
#include <string>

#include "host/host_session.h"
#include "sl/put_ctty.h"
#include "sl/qel_csl_pool_heap.h"
#include "sl/qel_sl_handle.h"
#include "sl/qel_sl_lib.h"
#include "sl/qel_sl_log.h"
#include "sl/qel_sl_shared_state.h"
#include "sl/qel_sl_thread.h"
#include "tests/sdk/sdk_log_capture.h"
#include "tests/support/sdk_test_pair.h"

namespace {

using namespace qel::sl;

// Runs on the default pair and gives back the settings that the library's start changes and
// its end keeps (the host's own way of doing so), ending the library if a test did not, so
// that the tests that follow find the pair as it was.
class QelSlLib : public ::testing::Test {
protected:
    void SetUp() override
    {
        detach();  // the default pair is current
        saved_.save(default_state(), default_debug());
        mem_get_stats(&memory_before_);
        kernel_memory_get_stats(&kernel_before_);
    }
    void TearDown() override
    {
        finalize();
        saved_.restore(default_state(), default_debug());
    }
    void expect_nothing_left()
    {
        mem_stats_t memory;
        mem_stats_t kernel;
        mem_get_stats(&memory);
        kernel_memory_get_stats(&kernel);
        EXPECT_EQ(memory.count, memory_before_.count);
        EXPECT_EQ(memory.bytes, memory_before_.bytes);
        EXPECT_EQ(kernel.count, kernel_before_.count);
    }
    static uint32_t file_records(const shared_state* state)
    {
        uint32_t count;
        std::memcpy(&count, state->file_system_084, sizeof count);
        return count;
    }

    SdkPairSettings saved_;
    mem_stats_t memory_before_{};
    mem_stats_t kernel_before_{};
};

TEST_F(QelSlLib, WithoutABlockTheDocumentedDefaultsAndACleanEnd)
{
    sdk_test::LogCapture log;
    ASSERT_EQ(initialize(nullptr), S_OK);
    shared_state* state = current_state();
    debug_table* debug = current_debug();
    EXPECT_EQ(state, default_state());
    EXPECT_EQ(debug, default_debug());
    EXPECT_EQ(state->magic, kSharedStateMagic);
    EXPECT_EQ(state->version, kLibraryVersion);
    EXPECT_EQ(state->size, kSharedStateSize);
    EXPECT_EQ(get_library_record()->size, 24u);
    EXPECT_EQ(get_library_record()->shared_state, state);
    EXPECT_EQ(get_library_record()->debug_table, debug);

    EXPECT_EQ(state->handle_capacity, 65536u);
    EXPECT_EQ(state->temp_work_size, 0x80000u);
    EXPECT_NE(state->temp_work_address, nullptr);
    EXPECT_EQ(file_records(state), 128u);
    auto* pool = static_cast<qel::csl_lockfree_pool_heap*>(state->pool_heap);
    ASSERT_NE(pool, nullptr);
    EXPECT_EQ(pool->block_size(), 128u);
    EXPECT_EQ(pool->block_count(), 4096u);
    EXPECT_EQ(state->base_allocator, state->plain_allocator());
    EXPECT_EQ(static_cast<void*>(state->allocator), static_cast<void*>(state->allocator_with_pool));
    EXPECT_EQ(debug->log_window, nullptr);
    EXPECT_EQ(debug->console, nullptr);
    EXPECT_EQ(state->wide_path, 0u);
    EXPECT_EQ(state->thread_stack_size, 0x40000u);
    EXPECT_EQ(debug->no_thread_names, 0);
    EXPECT_EQ(state->log_switch, 1u);
    EXPECT_EQ(state->init_thread_id, GetCurrentThreadId());
    EXPECT_EQ(state->init_thread_sid, thread_sid_current());
    EXPECT_NE(debug->watchpoints.init_thread, nullptr);
    EXPECT_GE(state->processor_count, 1u);
    EXPECT_EQ(_mm_getcsr() & 0x8040u, 0x8040u);  // flush-to-zero and denormals-are-zero
    // The file system's threads run on the table: its callback thread and two workers.
    EXPECT_EQ(handle_count_live(HANDLE_TYPE_THREAD), 3u);

    // Small blocks of the allocator in use come from the pool.
    void* small = state->allocator->allocate(100, 16);
    EXPECT_TRUE(pool->contains(small));
    void* large = state->allocator->allocate(1000, 16);
    EXPECT_FALSE(pool->contains(large));
    state->allocator->free(small);
    state->allocator->free(large);

    EXPECT_EQ(finalize(), S_OK);
    EXPECT_EQ(state->handle_entries, nullptr);
    EXPECT_EQ(state->pool_heap, nullptr);
    EXPECT_EQ(state->allocator, state->plain_allocator());
    EXPECT_EQ(state->base_allocator, state->plain_allocator());
    EXPECT_EQ(state->temp_work_address, nullptr);
    EXPECT_EQ(debug->watchpoints.init_thread, nullptr);
    EXPECT_EQ(state->init_thread_sid, 0u);
    EXPECT_EQ(state->thread_count, 0u);
    expect_nothing_left();
    EXPECT_EQ(log.text().find("leak"), std::string::npos) << log.text();
}

TEST_F(QelSlLib, TheBlockSwitchesConsoleWindowPathsAndPool)
{
    sdk_test::LogCapture log;
    init_param_t param;
    param.handle_capacity = 4096;
    param.pool_blocks = 0;
    param.console = 1;
    param.log_window = 1;
    param.wide_path = 1;
    param.no_thread_names = 1;
    param.thread_stack_size = 0x20000;
    ASSERT_EQ(initialize(&param), S_OK);
    shared_state* state = current_state();
    debug_table* debug = current_debug();
    EXPECT_EQ(state->handle_capacity, 4096u);
    EXPECT_EQ(state->pool_heap, nullptr);
    EXPECT_EQ(state->allocator, state->plain_allocator());
    EXPECT_EQ(debug->console, GetStdHandle(STD_OUTPUT_HANDLE));
    ASSERT_NE(debug->log_window, nullptr);
    EXPECT_STREQ(debug->log_window->title.c_str(), "Console Output");
    EXPECT_EQ(state->wide_path, 1u);
    EXPECT_EQ(debug->no_thread_names, 1);
    EXPECT_EQ(state->thread_stack_size, 0x20000u);
    EXPECT_EQ(finalize(), S_OK);
    EXPECT_EQ(debug->log_window, nullptr);
    expect_nothing_left();
}

// Refuses the pool's memory (the only request at 128-byte alignment) and serves the rest.
class NoPoolAllocator : public qel::csl_allocator {
public:
    void* allocate(uint32_t size, uint32_t alignment) override
    {
        return alignment == 128 ? nullptr : qel::csl_allocator::allocate(size, alignment);
    }
};

TEST_F(QelSlLib, WithoutThePoolsMemoryTheBaseAllocatorServes)
{
    sdk_test::LogCapture log;
    NoPoolAllocator base;
    init_param_t param;
    param.base_allocator = &base;
    ASSERT_EQ(initialize(&param), S_OK);
    EXPECT_NE(log.text().find("sdk/qel_lib4/source/sl/qel_sl_lib(225): (NRETAIL_ASSERT)\n"), std::string::npos);
    EXPECT_EQ(current_state()->pool_heap, nullptr);
    EXPECT_EQ(current_state()->base_allocator, &base);
    EXPECT_EQ(current_state()->allocator, &base);
    EXPECT_EQ(finalize(), S_OK);
    EXPECT_EQ(current_state()->allocator, current_state()->plain_allocator());
    expect_nothing_left();
}

TEST(QelSlLibPair, FinalizeOfAPairNeverInitialisedChangesNothing)
{
    SdkTestPair pair;
    pair.state->magic = 0;
    const uint32_t sid = pair.state->init_thread_sid;
    const uint32_t threads = pair.state->thread_count;
    EXPECT_EQ(finalize(), S_OK);
    EXPECT_EQ(pair.state->init_thread_sid, sid);
    EXPECT_EQ(pair.state->thread_count, threads);
    EXPECT_EQ(pair.state->allocator, pair.state->plain_allocator());
    EXPECT_EQ(pair.console(), "");
}

}  // namespace
