// The host's collision state as the module sees it: the module binds the block the host hands
// it at start and lets it go at stop.
#include <gtest/gtest.h>

#include "ct/qel_ct.h"
#include "host/module_symbol.h"
#include "tests/support/host_run.h"

namespace {

class CollisionHost : public HostRun {};

using GetBindBlock = qel::ct::bind_block_t* (*)();

TEST_F(CollisionHost, TheModuleHoldsTheHostsStateBetweenStartAndStop)
{
    auto module_block = reinterpret_cast<GetBindBlock>(
        module_symbol(reinterpret_cast<const void*>(session.start_function()), "_ZN3qel2ct14get_bind_blockEv"));
    ASSERT_NE(module_block, nullptr);
    ASSERT_NE(reinterpret_cast<void*>(module_block), reinterpret_cast<void*>(&qel::ct::get_bind_block));
    EXPECT_EQ(module_block(), nullptr);
    EXPECT_FALSE(session.module_holds_collision_state());

    ASSERT_EQ(session.start("/nonexistent-root", 0), 0);
    // The host hands its own state's block: "LBct", size 48, on the host's allocator.
    const auto* block = static_cast<const qel::ct::bind_block_t*>(session.host_record().collision_block);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->size, 16u);
    EXPECT_EQ(block->state, qel::ct::current_state());
    EXPECT_EQ(block->state->magic, qel::ct::kStateMagic);
    EXPECT_NE(block->state->allocator, nullptr);
    EXPECT_EQ(module_block(), block);
    EXPECT_TRUE(session.module_holds_collision_state());
    session.frame();
    EXPECT_EQ(module_block(), block);

    EXPECT_EQ(session.stop(), 0);
    EXPECT_EQ(module_block(), nullptr);
    EXPECT_FALSE(session.module_holds_collision_state());
}

}  // namespace
