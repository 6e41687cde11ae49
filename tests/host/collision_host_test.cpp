// The host's collision state as the module sees it: the module binds the block the host hands
// it at start and lets it go at stop, and the nodes it makes live in the host's state.
#include <gtest/gtest.h>

#include "ct/qel_ct.h"
#include "ct/qel_ct_api.h"
#include "ct/qel_ct_node.h"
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

TEST_F(CollisionHost, TheModulesNodesLiveInTheHostsState)
{
    using CreateSphere = qel::sl::handle_t* (*)(qel::sl::handle_t*, const qel::ct::sphere_t*, uint32_t, uint32_t);
    using Release = int32_t (*)(const qel::sl::handle_t*);
    const void* entry = reinterpret_cast<const void*>(session.start_function());
    auto create = reinterpret_cast<CreateSphere>(module_symbol(entry, "_ZN3qel2ct18node_create_sphereEPjPKNS0_8sphere_tEjj"));
    auto release = reinterpret_cast<Release>(module_symbol(entry, "_ZN3qel2ct12node_releaseEPKj"));
    ASSERT_NE(create, nullptr);
    ASSERT_NE(release, nullptr);
    ASSERT_NE(reinterpret_cast<void*>(create), reinterpret_cast<void*>(&qel::ct::node_create_sphere));

    ASSERT_EQ(session.start("/nonexistent-root", 0), 0);
    const uint32_t before = qel::ct::node_count();
    const qel::ct::sphere_t ball{{0, 0, 0, 1}};
    qel::sl::handle_t h = 0;
    ASSERT_EQ(create(&h, &ball, 5, 1), &h);
    // The module's node is counted by the host and found through the host's handle table.
    EXPECT_EQ(qel::ct::node_count(), before + 1);
    qel::ct_node* node = qel::ct::node_from_handle(&h);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->shape_count, 1u);
    EXPECT_EQ(release(&h), 0);
    EXPECT_EQ(qel::ct::node_count(), before);
    EXPECT_EQ(session.stop(), 0);
}

}  // namespace
