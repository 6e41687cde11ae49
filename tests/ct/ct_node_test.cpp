// The collision node base: storage from the collision state's allocator, the type-11 handle and
// the reference count.
#include "ct/qel_ct_node.h"

#if KOVRA_OPTIMIZED

#include <gtest/gtest.h>

#include <string>

#include "ct/qel_ct.h"
#include "sl/qel_sl_handle.h"
#include "tests/ct/ct_test_node.h"

// The member belongs to ct_test::TestNode, so it has to be defined outside the unnamed namespace
// below.
int ct_test::TestNode::destroyed = 0;

namespace {

namespace ct = qel::ct;
using ct_test::TestNode;

class CtNode : public ct_test::BoundState {
protected:
    void SetUp() override
    {
        BoundState::SetUp();
        // The counter is static and would otherwise carry destructions over from an earlier test.
        TestNode::destroyed = 0;
    }
};

TEST_F(CtNode, LivesFromItsCreatorToItsLastRelease)
{
    // The expression goes through the class's own operator new, so the node shows up as one
    // 16-byte aligned allocation of the bound state.
    TestNode* node = new TestNode();
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(allocator.allocations, 1);
    EXPECT_EQ(allocator.last_alignment, 16u);
    EXPECT_EQ(node->ref_count, 1);
    EXPECT_EQ(node->kind, 0xFFFFFFFFu);
    // Three fields in one check: the OR is 0 only if all of them are.
    EXPECT_EQ(node->state_flags | node->mask | node->shape_count, 0u);
    EXPECT_EQ(node->get_shape_motion(0), nullptr);
    EXPECT_EQ(node->get_motion(0), nullptr);
    // Saved now, because the node's memory is gone by the time the handle is looked up again.
    const uint32_t handle = node->handle;
    ASSERT_NE(handle, 0u);
    EXPECT_EQ(qel::sl::handle_get(handle, qel::sl::HANDLE_TYPE_CTNODE), node);
    EXPECT_EQ(ct::node_count(), 1u);

    EXPECT_EQ(node->add_ref(), 2);
    EXPECT_EQ(node->release(), 1);
    EXPECT_EQ(TestNode::destroyed, 0);
    EXPECT_EQ(node->release(), 0);
    EXPECT_EQ(TestNode::destroyed, 1);
    EXPECT_EQ(allocator.frees, 1);
    EXPECT_EQ(qel::sl::handle_get(handle, qel::sl::HANDLE_TYPE_CTNODE), nullptr);
    EXPECT_EQ(ct::node_count(), 0u);
    EXPECT_EQ(pair.debugger().find("NRETAIL_ASSERT"), std::string::npos);
}

TEST_F(CtNode, ACountBelowOneIsReportedAndChangedAnyway)
{
    TestNode* node = new TestNode();
    ASSERT_NE(node, nullptr);
    pair.debugger();
    node->ref_count = 0;
    EXPECT_EQ(node->add_ref(), 1);
    EXPECT_NE(pair.debugger().find("qel_sl_implement(309): (NRETAIL_ASSERT)"), std::string::npos);
    EXPECT_EQ(SdkTestPair::calls, 1);

    // A release from 0 goes to -1 and destroys nothing: destruction belongs to the step that lands
    // exactly on 0.
    node->ref_count = 0;
    EXPECT_EQ(node->release(), -1);
    EXPECT_NE(pair.debugger().find("qel_sl_implement(315): (NRETAIL_ASSERT)"), std::string::npos);
    EXPECT_EQ(TestNode::destroyed, 0);
    // Puts the count back, so that the next release really frees the node and the test leaves
    // nothing allocated.
    node->ref_count = 1;
    EXPECT_EQ(node->release(), 0);
    EXPECT_EQ(allocator.frees, 1);
}

TEST_F(CtNode, NoNodeWithoutACurrentState)
{
    ASSERT_EQ(ct::unbind(), 0);
    // With no state to allocate from, operator new returns null, and the new expression then
    // yields null without running the constructor. That is why no node is counted either.
    EXPECT_EQ(new TestNode(), nullptr);
    EXPECT_EQ(allocator.allocations, 0);
    EXPECT_EQ(ct::node_count(), 0u);
}

}  // namespace

#endif  // KOVRA_OPTIMIZED
