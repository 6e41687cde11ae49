// Two copies of the SDK: the module (loaded as the host loads it) binds to the host's pair at
// start and goes back to its own pair at stop. The module's own SDK functions are found by
// their local symbols in the module file, so the test calls the module's copy, not its own.
#include <dlfcn.h>
#include <elf.h>
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "host/host_session.h"
#include "host/module_symbol.h"
#include "sl/qel_sl_memory.h"
#include "sl/qel_sl_shared_state.h"
#include "tests/support/build_paths.h"

namespace {

int g_host_allocations = 0;
void* counting_alloc(uint64_t size, uint64_t alignment)
{
    ++g_host_allocations;
    return qel::sl::default_alloc_hook(size, alignment);
}

using MemAlloc = void* (*)(uint64_t, uint64_t);
using MemFree = void (*)(void*);
using Print = uint32_t (*)(const char*, ...);
using CurrentState = qel::sl::shared_state* (*)();

TEST(ModuleSdkBinding, ModuleBindsToTheHostPairAndLetsGo)
{
    HostSession session;
    std::string error;
    ASSERT_TRUE(session.load(test_module_path(), &error)) << error;
    const void* entry = reinterpret_cast<const void*>(session.start_function());
    auto module_alloc = reinterpret_cast<MemAlloc>(module_symbol(entry, "_ZN3qel2sl9mem_allocEmm"));
    auto module_free = reinterpret_cast<MemFree>(module_symbol(entry, "_ZN3qel2sl8mem_freeEPv"));
    auto module_print = reinterpret_cast<Print>(module_symbol(entry, "_ZN3qel2sl5printEPKcz"));
    auto module_state = reinterpret_cast<CurrentState>(module_symbol(entry, "_ZN3qel2sl13current_stateEv"));
    ASSERT_TRUE(module_alloc && module_free && module_print && module_state);
    ASSERT_NE(reinterpret_cast<void*>(module_alloc), reinterpret_cast<void*>(&qel::sl::mem_alloc));

    const auto* record = static_cast<const qel::sl::library_record_t*>(session.sdk_library_record());
    auto* host_state = static_cast<qel::sl::shared_state*>(record->shared_state);
    qel::sl::shared_state* own_state = module_state();
    ASSERT_NE(own_state, host_state);
    host_state->alloc_hook = counting_alloc;
    g_host_allocations = 0;

    const uint64_t live_before_start = session.sdk_live_blocks();
    testing::internal::CaptureStdout();
    ASSERT_EQ(session.start("/nonexistent-root", 0), 0);
    EXPECT_EQ(module_state(), host_state);
    // What the start made (the game-systems token) lives in the host's tracker until the stop.
    EXPECT_GT(g_host_allocations, 0);
    g_host_allocations = 0;
    const uint64_t live = session.sdk_live_blocks();
    void* block = module_alloc(64, 16);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(g_host_allocations, 1);
    EXPECT_EQ(session.sdk_live_blocks(), live + 1);
    module_free(block);
    EXPECT_EQ(session.sdk_live_blocks(), live);
    kp_debug_output_clear();
    module_print("module line %d\n", 5);
    std::string debugger(256, '\0');
    debugger.resize(kp_debug_output_copy(debugger.data(), debugger.size()));
    EXPECT_EQ(debugger, "module line 5\n");

    host_state->log_switch = 0;  // the module obeys the host's switch
    EXPECT_EQ(module_print("silenced\n"), 0u);
    host_state->log_switch = 1;

    ASSERT_EQ(session.stop(), 0);
    EXPECT_EQ(module_state(), own_state);
    void* own_block = module_alloc(32, 16);
    EXPECT_EQ(g_host_allocations, 1);
    EXPECT_EQ(session.sdk_live_blocks(), live_before_start);
    module_free(own_block);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("<<<< Module Start End >>>>\nmodule line 5\n<<<< Module Stop Begin >>>>\n"), std::string::npos)
        << out;
    EXPECT_EQ(out.find("silenced"), std::string::npos);
    host_state->alloc_hook = qel::sl::default_alloc_hook;
}

TEST(ModuleSdkBinding, ModuleStaysOnItsPairWithAMismatchedBlock)
{
    HostSession session;
    std::string error;
    ASSERT_TRUE(session.load(test_module_path(), &error)) << error;
    const void* entry = reinterpret_cast<const void*>(session.start_function());
    auto module_state = reinterpret_cast<CurrentState>(module_symbol(entry, "_ZN3qel2sl13current_stateEv"));
    ASSERT_NE(module_state, nullptr);
    qel::sl::shared_state* own_state = module_state();

    auto* record = const_cast<qel::sl::library_record_t*>(
        static_cast<const qel::sl::library_record_t*>(session.sdk_library_record()));
    record->size = 16;
    testing::internal::CaptureStdout();
    ASSERT_EQ(session.start("/nonexistent-root", 0), 0);
    EXPECT_EQ(module_state(), own_state);
    session.stop();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("<<<< Module Start End >>>>"), std::string::npos);  // its own pair logs too
    record->size = 24;
}

}  // namespace
