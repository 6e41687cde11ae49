// The request the controller leaves for its fighter, the cancel and follow-up slots and the
// node list.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "arcade/src/ctrl/mhd_comd.h"
#include "tests/support/ctrl_fixture.h"

namespace {

using RobCtrlRequestTest = CtrlFixture;

// Each row passes different numbers for x to w, so the result shows which argument reached which
// field. Types that post nothing must leave the request at seven zeros with nothing pending.
TEST_F(RobCtrlRequestTest, PostByTypeForEveryType)
{
    struct Row {
        int32_t t;
        std::vector<int32_t> args;  // x, y, z, w
        std::vector<int32_t> out;   // kind, a to f; empty: nothing posted
    };
    // The type 3 rows show z choosing the kind (2 gives 18, 5 gives 17, 4 gives 16, 0 gives 14)
    // and w the value beside it: with z 2, w 4 gives 1 and w 5 gives 2. For type 9 the last value
    // is y with low bits of z set in it: 22 | 3 is 23, while 22 | 2 stays 22 because that bit is
    // already in 22.
    const Row rows[] = {
        {1, {11, 22, 33, 44}, {1, 11, 22, 0, 0, 0, 0}},
        {2, {11, 22, 33, 44}, {2, 33, 0, 0, 0, 0, 0}},
        {3, {0, 0, 2, 4}, {18, 0, 1, 0, 0, 0, 0}},
        {3, {0, 0, 2, 5}, {18, 0, 2, 0, 0, 0, 0}},
        {3, {0, 0, 5, 1}, {17, 0, 1, 0, 0, 0, 0}},
        {3, {0, 0, 4, 6}, {16, 0, 2, 0, 0, 0, 0}},
        {3, {0, 0, 4, 3}, {16, 0, 0, 0, 0, 0, 0}},
        {3, {0, 0, 0, 7}, {14, 0, 7, 0, 0, 0, 0}},
        {4, {11, 22, 33, 44}, {4, 11, 22, 33, 0, 0, 0}},
        {5, {11, 22, 33, 44}, {}},
        {6, {11, 22, 33, 44}, {6, 11, 22, 33, 0, 0, 0}},
        {7, {11, 22, 33, 44}, {}},
        {8, {11, 22, 1, 44}, {8, 11, 22, 0x41, 0, 0, 0}},
        {9, {11, 22, 3, 44}, {9, 11, 22, 3, 23, 0, 0}},
        {9, {11, 22, 18, 44}, {9, 11, 22, 18, 22 | 2, 0, 0}},
        {9, {11, 22, 16, 44}, {9, 11, 22, 16, 22, 0, 0}},
        {10, {11, 22, 33, 44}, {}},
        {11, {11, 22, 33, 44}, {}},
        {12, {11, 22, 33, 44}, {12, 11, 22, 0, 0, 0, 0}},
        {13, {11, 22, 33, 44}, {13, 11, 22, 0, 0, 0, 0}},
        {14, {11, 22, 33, 44}, {14, 33, 44, 0, 0, 0, 0}},
        {15, {11, 22, 33, 44}, {15, 33, 0, 0, 0, 0, 0}},
        {16, {11, 22, 33, 44}, {16, 33, 44, 0, 0, 0, 0}},
        {17, {11, 22, 33, 44}, {17, 33, 44, 0, 0, 0, 0}},
        {18, {11, 22, 33, 44}, {18, 33, 44, 0, 0, 0, 0}},
        {19, {11, 22, 33, 44}, {19, 11, 22, 33, 44, 0, 0}},
        {20, {11, 22, 33, 44}, {20, 11, 22, 0, 0, 0, 0}},
        {21, {11, 22, 33, 44}, {21, 11, 22, 0, 0, 0, 0}},
        {22, {11, 22, 33, 44}, {}},
        {-1, {11, 22, 33, 44}, {}},
    };
    for (const Row& r : rows) {
        // The trace names only the type, so a failure in type 3 or 9, which have several rows,
        // must be told apart by the printed values.
        SCOPED_TRACE(r.t);
        // Without the clear, a row that posts nothing would still show the request of the row
        // before it.
        c_.request.clear();
        c_.request.post_by_type(r.t, r.args[0], r.args[1], r.args[2], r.args[3]);
        if (r.out.empty()) {
            EXPECT_EQ(c_.request.pending, 0);
            EXPECT_EQ(request(), std::vector<int32_t>(7, 0));
        } else {
            EXPECT_EQ(c_.request.pending, 1);
            EXPECT_EQ(request(), r.out);
        }
    }
}

TEST_F(RobCtrlRequestTest, PostEmptiesTheCancelSlotAndResetsTheFollowSlotButForSomeKinds)
{
    // The follow-up slot refers to machine index 1, which must exist before arm() writes its
    // priority.
    stm_.add_machine(-1, nullptr, 0);
    const auto arm = [&] {
        c_.cancel_slot.state = 1;
        // Arming is refused unless the slot is idle, and the kind 2 post below leaves it armed, so
        // it has to be emptied before each new arming.
        c_.follow_slot.clear_all();
        c_.follow_slot.arm_bits(3, 0, 5.0f, 0);
        c_.follow_slot.machine = 1;
        stm_.machines[1].priority = 20;
    };
    arm();
    c_.request.post_kind2(0);
    EXPECT_EQ(c_.cancel_slot.state, 0);
    EXPECT_EQ(c_.follow_slot.state, 1);  // kind 2 keeps the follow-up slot
    EXPECT_EQ(stm_.machines[1].priority, 20);
    arm();
    c_.request.post_kind4(1, 2, 3);
    EXPECT_EQ(c_.follow_slot.state, 0);
    EXPECT_EQ(stm_.machines[1].priority, 255);  // its machine was reset
    arm();
    c_.request.post_by_type(20, 1, 2, 0, 0);
    EXPECT_EQ(c_.request.kind, 20);
    EXPECT_EQ(c_.follow_slot.state, 0);  // posted as kind 1
    // A request without an owner only becomes pending.
    RobCtrlRequest alone;
    alone.post_kind11();
    EXPECT_EQ(alone.pending, 1);
    int32_t out[7];
    alone.read(out);
    EXPECT_EQ(out[0], 11);
    // A null destination is accepted and nothing is written.
    alone.read(nullptr);
}

TEST_F(RobCtrlRequestTest, CancelSlotFiresAJumpAndLetsTheMachinesGo)
{
    // The jump posted later carries -1, 5 and 6; the 7 does not appear in the request. While the
    // slot is armed, bit 0 of the machine's suspend mask holds it.
    c_.cancel_slot.arm(&c_, -1, 5, 6, 7);
    EXPECT_EQ(c_.cancel_slot.is_armed(), 1);
    EXPECT_EQ(stm_.machines[0].suspend_mask, 1u);
    c_.cancel_slot.fire(&c_);
    EXPECT_EQ(request(), (std::vector<int32_t>{4, -1, 5, 6, 0, 0, 0}));
    EXPECT_EQ(stm_.machines[0].suspend_mask, 0u);
    EXPECT_EQ(c_.cancel_slot.state, 0);
    // The first firing left the request pending, which would hide whether the second one posts.
    c_.request.clear();
    c_.cancel_slot.fire(&c_);  // empty: nothing posted
    EXPECT_EQ(c_.request.pending, 0);
}

TEST_F(RobCtrlRequestTest, FollowSlotArmingRules)
{
    CtrlFollowSlot& f = c_.follow_slot;
    EXPECT_FALSE(f.arm(3, 0, 0.0f, 0, 0));
    EXPECT_FALSE(f.arm(32, 0, 0, 2.0f, 0));
    EXPECT_FALSE(f.arm(-1, 0, 0, 2.0f, 0));  // a negative bit number is refused
    // Bit 30 is refused although 31 is accepted below, so the valid numbers are not one unbroken
    // range.
    EXPECT_FALSE(f.arm_bits(30, 0, 2.0f, 0));
    // Refused attempts leave the slot idle, so the next valid arming can still succeed.
    EXPECT_EQ(f.state, 0);
    EXPECT_TRUE(f.arm_bits(31, 0, 2.0f, 0));
    EXPECT_EQ(f.bits, 0x80000000u);
    EXPECT_FALSE(f.arm_bits(2, 0, 2.0f, 0));  // not idle
    // State 4 is the running state, set directly here instead of going through motion start,
    // trigger and step.
    f.state = 4;
    EXPECT_EQ(f.get_bit(31), 1);
    EXPECT_EQ(f.get_bit(-5), 0);
    EXPECT_EQ(f.get_bit(30), 0);
    EXPECT_EQ(f.get_bit(32), 0);
    f.clear_all();
    EXPECT_EQ(f.entry, -1);
    EXPECT_EQ(f.machine, -1);
}

// The states run from 0 idle to 1 armed, 2 waiting after a motion start, 3 triggered and 4
// running, then back to 0.
TEST_F(RobCtrlRequestTest, FollowSlotStatesFromArmingToTheEndOfItsTime)
{
    CtrlFollowSlot& f = c_.follow_slot;
    ASSERT_TRUE(f.arm_bits(4, 0x10, 2.0f, 0));
    EXPECT_EQ(f.state, 1);
    f.trigger(0x10);  // only a waiting slot triggers
    EXPECT_EQ(f.state, 1);
    f.on_motion_start();
    EXPECT_EQ(f.state, 2);
    // A trigger needs a bit in common with the slot's flags: 0x20 shares none with 0x10, while
    // 0x30 does.
    f.trigger(0x20);
    EXPECT_EQ(f.state, 2);
    f.trigger(0x30);
    EXPECT_EQ(f.state, 3);
    f.trigger(0x10);
    EXPECT_EQ(f.state, 3);
    // Time 2.0 runs three steps: 2 -> 1 -> 0 -> -1, cleared at the third.
    f.step(&c_);
    EXPECT_EQ(f.state, 4);
    EXPECT_FLOAT_EQ(f.time, 1.0f);
    f.step(&c_);
    EXPECT_EQ(f.state, 4);
    EXPECT_FLOAT_EQ(f.time, 0.0f);
    f.step(&c_);
    EXPECT_EQ(f.state, 0);
    // Bit 10 makes the motion start trigger it; a second motion start drops a waiting slot.
    ASSERT_TRUE(f.arm_bits(4, 0x400, 2.0f, 0));
    f.on_motion_start();
    EXPECT_EQ(f.state, 3);
    f.clear_all();
    ASSERT_TRUE(f.arm_bits(4, 0, 2.0f, 0));
    f.on_motion_start();
    f.on_motion_start();
    EXPECT_EQ(f.state, 0);
    // Unstarted slots are dropped; a kept one survives a reset with keep.
    ASSERT_TRUE(f.arm_bits(4, 0, 2.0f, 1));
    f.reset(&c_, true);
    EXPECT_EQ(f.state, 1);
    f.drop_if_not_started();
    EXPECT_EQ(f.state, 0);
    EXPECT_FALSE(f.is_running_marked());
    // Bit 9 (0x200) lets a step start the slot straight from state 1, with no motion start or
    // trigger. The cast is there because the constant does not fit a signed 32-bit value.
    ASSERT_TRUE(f.arm_bits(4, int32_t(0x80000200u), 2.0f, 0));
    f.step(&c_);
    EXPECT_TRUE(f.is_running_marked());
}

TEST_F(RobCtrlRequestTest, FollowScriptStartsAMachineOrRunsDownWithoutOne)
{
    CtrlFollowSlot& f = c_.follow_slot;
    stm_.machines[0].priority = 30;    // the first machine runs as the main one
    stm_.add_machine(-1, nullptr, 0);  // an idle machine of the control file
    ASSERT_TRUE(f.arm_script(0, 0x200, 1.0f, 0));
    f.step(&c_);
    EXPECT_EQ(f.state, 4);
    EXPECT_EQ(f.machine, 1);
    EXPECT_EQ(stm_.machines[1].priority, 20);
    // Time 1.0 was brought to 0 by the first step, so this one ends the slot and puts the machine
    // back to priority 255.
    f.step(&c_);
    EXPECT_EQ(f.state, 0);
    EXPECT_EQ(stm_.machines[1].priority, 255);
    // A full group gets no machine, and the slot still runs its time down.
    while (stm_.machines.size() < 5) stm_.add_machine(7, nullptr, 0);
    // Machine 1 went back to 255 above and would be taken again, so it is made busy. The added
    // machines, created with 7 instead of -1, are not taken either.
    stm_.machines[1].priority = 10;
    ASSERT_TRUE(f.arm_script(0, 0x200, 1.0f, 0));
    f.step(&c_);
    EXPECT_EQ(f.machine, -1);
    EXPECT_EQ(stm_.machines.size(), 5u);
    EXPECT_EQ(f.state, 4);
    f.step(&c_);
    EXPECT_EQ(f.state, 0);
}

TEST_F(RobCtrlRequestTest, NodeListFromSelfRelativeOffsets)
{
    MhdComd records[3] = {};
    records[1].flags = 1;
    int32_t offsets[4];
    // Each offset counts from the address of its own table entry, not from the start of the table,
    // so every entry needs its own subtraction.
    for (int i = 0; i < 3; ++i)
        offsets[i] = int32_t(reinterpret_cast<const uint8_t*>(&records[i]) - reinterpret_cast<const uint8_t*>(&offsets[i]));
    // A zero offset ends the table, which is why three commands are found.
    offsets[3] = 0;
    set_node_list(c_.node_list, 24, reinterpret_cast<const Unaligned<int32_t>*>(offsets));
    ASSERT_EQ(c_.node_list.commands.size(), 3u);
    EXPECT_EQ(c_.node_list.owner, 24);
    EXPECT_EQ(c_.node_list.commands[2], &records[2]);
    // Records with flag bit 0 set are removed and the others keep their order.
    drop_marked_nodes(c_.node_list);
    EXPECT_EQ(c_.node_list.commands, (std::vector<const MhdComd*>{&records[0], &records[2]}));
    // A null table empties the list and resets the owner to -1, even though 24 is passed.
    set_node_list(c_.node_list, 24, nullptr);
    EXPECT_TRUE(c_.node_list.commands.empty());
    EXPECT_EQ(c_.node_list.owner, -1);
}

}  // namespace
