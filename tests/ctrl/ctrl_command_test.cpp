// The control commands through their dispatcher: the result table, missing operands, the rerun
// of a key scan that stepped back, the key-scan save stack, and each command family.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "arcade/src/ctrl/mhd_comd.h"
#include "tests/support/ctrl_fixture.h"

namespace {

// Command indexes of the table.
enum : int32_t {
    // The values are row positions in g_ctrl_commands, so inserting or removing a row shifts all
    // that follow. Rows without a name here, such as 8 and 31, are called by number in the tests.
    kEnd = 1, kSet = 2, kSetDir = 3, kSetKamae = 4, kSave = 10, kComClear = 11, kLevel = 14, kOkLevel = 15,
    kNgTrigbtn = 16, kLevelBit = 17, kTrig = 20, kTrigBit = 21, kLastBit = 22, kTime = 23, kWaitStart = 24,
    kWaitFrame = 26, kLimitFrame = 27, kGetNowLevel = 28, kGetNowTrig = 29, kGetLastDir = 32, kGetRelease = 33,
    kGetChgovFlag = 37, kLoad = 38, kStore = 39, kDistNear = 40, kDistFar = 41, kCancelSet = 42, kSetJump = 43,
    kSetJattack = 44, kResetJump = 45, kSetNage = 46, kSetNageTsukami = 47, kHitNage = 49, kCheckNuke = 51,
    kSetNukeRnot = 52, kSetGuardCancel = 53, kFlwp = 54, kGetFlwpFlag = 55, kTec = 56, kResetTec = 57,
    kDrankLimit = 58, kWallNear = 59, kWallHeight = 60, kPostWaitMot = 61, kGetPosy = 62,
};

using CtrlCommandTest = CtrlFixture;

// Names at the start, near the end and at row 62 pin the order, so a row slipped in or lost
// between them shows up as a wrong name.
TEST_F(CtrlCommandTest, TableHoldsSixtyThreeNamedCommands)
{
    EXPECT_STREQ(g_ctrl_commands[0].name, "assert");
    EXPECT_STREQ(g_ctrl_commands[50].name, "0frame_nage");
    EXPECT_STREQ(g_ctrl_commands[62].name, "get_posy");
    for (const CtrlCommand& row : g_ctrl_commands) EXPECT_NE(row.handler, nullptr) << row.name;
}

TEST_F(CtrlCommandTest, IndexOutsideTheTableEndsTheRunAndTouchesNothing)
{
    // Posts a nonzero request first, so that an index outside the table that cleared or rewrote it
    // would be noticed.
    call(kSet, {1, 5, 6, 0, 0});
    const std::vector<int32_t> before = request();
    // 63 is the first index past the last row, and -1 checks the lower bound. Both give 1, the
    // same hook result as the end command.
    for (const int32_t index : {63, -1, 1000}) {
        EXPECT_EQ(call(index, {1, 2, 3}), 1);
        EXPECT_EQ(get_last_ctrl_result(), 1);
        EXPECT_EQ(request(), before);
    }
}

TEST_F(CtrlCommandTest, HandlerResultsMapToHookResults)
{
    struct Row {
        const char* what;
        int32_t index;
        std::vector<int32_t> args;
        // What the dispatcher hands back to the script runner: 0 goes on with the next command, 1
        // ends the run, 2 leaves the node and 3 yields until a later step.
        int32_t hook;
        int32_t last;  // last_result after the call (the previous one kept for results 0 and below)
    };
    // The order of rows matters because last_result carries over: wait_start leaves 6, and
    // ret_node and end after it must still show that 6.
    const Row rows[] = {
        {"assert", 0, {}, 0, 0},
        {"set", kSet, {1, 5, 6, 0, 0}, 0, 1},
        {"set_nage", kSetNage, {1, 2, 3, 4, 5, 6}, 0, 2},
        {"set_dir", kSetDir, {2, 0, 0, 1, 0}, 0, 3},
        {"set_kamae", kSetKamae, {2, 0, 0, 1, 0}, 0, 4},
        {"cancel_set", kCancelSet, {3, 4}, 0, 5},
        {"wait_start", kWaitStart, {}, 3, 6},
        {"ret_node", 8, {}, 2, 6},
        {"end", kEnd, {}, 1, 6},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        EXPECT_EQ(call(r.index, r.args), r.hook);
        EXPECT_EQ(get_last_ctrl_result(), r.last);
    }
}

TEST_F(CtrlCommandTest, MissingOperandsPrintAndReadZero)
{
    c_.chgov_flags[0] = 7;
    std::string out = stdout_of([&] { call(kGetChgovFlag); });
    // The message gives the number of operands passed and then the index asked for. Below, one
    // operand passed and index 1 missing gives "num 1 - 1".
    EXPECT_EQ(out, "num 0 - 0");
    EXPECT_EQ(pushed(), 7);  // the missing index reads as 0
    out = stdout_of([&] { call(kCancelSet, {3}); });
    EXPECT_EQ(out, "num 1 - 1");
    // A cancel_set request has kind 12 in word 0, followed by its operands; the missing second one
    // is stored as 0.
    EXPECT_EQ(request()[0], 12);
    EXPECT_EQ(request()[1], 3);
    EXPECT_EQ(request()[2], 0);
    out = stdout_of([&] { call(kFlwp); });
    // Each of the four operands is read and reported separately, and the messages run together
    // because they end without a newline.
    EXPECT_EQ(out, "num 0 - 0num 0 - 1num 0 - 2num 0 - 3");
}

TEST_F(CtrlCommandTest, KeyScanSteppingBackRerunsTheCommandOnOlderRecords)
{
    // Side 0: forward is lever bit 0x80. Oldest first: F held, then two neutral records.
    push(0x80);
    push(0);
    push(0);
    begin_run();
    const uint16_t head = ctrl_key_scan().index;
    // Sets how many records the following scan may step back; the budget counts down to 0 as the
    // steps are used.
    call(kTime, {2});
    EXPECT_EQ(call(kLevel, {0x100}), 0);  // run again twice, matched two records back
    // The records form a ring of 64, so the index wraps by masking: with head 1, two steps back is
    // (1 - 2) & 63 = 63.
    EXPECT_EQ(ctrl_key_scan().index, uint16_t((head - 2) & 63));
    EXPECT_EQ(ctrl_key_scan().base, 0x80);
    EXPECT_EQ(ctrl_key_scan().back, 0);
    // With one step allowed the scan stops on the second neutral record: the test fails.
    begin_run();
    call(kTime, {1});
    // The budget of one is spent on the older neutral record, and the held F lies one further
    // back. The result is 2, and the scan stays where it stopped instead of returning to the head.
    EXPECT_EQ(call(kLevel, {0x100}), 2);
    EXPECT_EQ(ctrl_key_scan().index, uint16_t((head - 1) & 63));
    // Inside an open wait the same failure lets the script go on.
    begin_run();
    stm_.machines[0].in_wait = 1;
    EXPECT_EQ(call(kLevel, {0x100}), 0);
    EXPECT_EQ(get_last_ctrl_result(), 1);
}

TEST_F(CtrlCommandTest, TrigBitWithoutANewPressStepsBackAndFailsWithoutSteps)
{
    push(0);
    push(0x80);  // F pressed
    push(0x80);  // still held: nothing new
    begin_run();
    // The operand is a bit number, not a mask: 8 stands for 1 << 8 = 0x100, forward. The newest
    // record only holds it, and without a step budget the scan cannot reach the press.
    EXPECT_EQ(call(kTrigBit, {8}), 2);
    begin_run();
    call(kTime, {1});
    EXPECT_EQ(call(kTrigBit, {8}), 0);  // found one record back
    // Matches without a new step budget because the scan still stands on the record that trig_bit
    // found.
    EXPECT_EQ(call(kTrig, {0x100}), 0);
}

TEST_F(CtrlCommandTest, NgTrigbtnAlwaysGoesOnButMayStepBack)
{
    push(0x2);
    push(0x2);
    begin_run();
    const uint16_t head = ctrl_key_scan().index;
    call(kTime, {3});
    EXPECT_EQ(call(kNgTrigbtn, {0}), 0);
    // Only one of the three permitted steps is taken, and the hook result is 0 whether or not the
    // scan moved.
    EXPECT_EQ(ctrl_key_scan().index, uint16_t((head - 1) & 63));
    EXPECT_EQ(ctrl_key_scan().mode, 1);
    EXPECT_EQ(call(kNgTrigbtn, {0x4}), 0);  // K is not the record's press: stays
    EXPECT_EQ(ctrl_key_scan().index, uint16_t((head - 1) & 63));
}

TEST_F(CtrlCommandTest, OkLevelAndLastBit)
{
    push(0x90);  // U + F
    push(0x10);  // U
    begin_run();
    // The first operand ends up in changes; the second is the direction mask, 0x10 for U plus
    // 0x100 for F. The newest record holds only U, which is enough because a part of the mask is
    // accepted.
    EXPECT_EQ(call(kOkLevel, {2, 0x110}), 0);  // U lies inside U + F
    EXPECT_EQ(ctrl_key_scan().changes, 2);
    // Overwrites the base so that U no longer matches it, leaving D (0x20) as the only thing to
    // compare with.
    ctrl_key_scan().base = 0x20;
    EXPECT_EQ(call(kOkLevel, {0, 0x20}), 2);  // U is neither the base nor inside D
    // Bit 4 is 0x10, U. The next call asks for bit 5, 0x20, and fails because the latched
    // direction is still U.
    EXPECT_EQ(call(kLastBit, {4}), 0);       // latch U
    EXPECT_EQ(call(kLastBit, {5}), 2);
}

TEST_F(CtrlCommandTest, SaveStackKeepsThirtyTwoStates)
{
    // One push more than the stack has slots. The top stays at 31 and the 33rd state replaces the
    // 32nd, so the state with index 31 is lost.
    for (int i = 0; i < 33; ++i) {
        ctrl_key_scan().index = uint16_t(i);
        push_key_scan();
    }
    EXPECT_EQ(ctrl_key_scan_top(), 31);
    for (int expect = 32; expect >= 1; --expect) {
        pop_key_scan();
        // Slot 31 holds the 33rd state; slots 30 down to 0 the 31st down to the 1st.
        EXPECT_EQ(ctrl_key_scan().index, expect == 32 ? 32 : expect - 1);
    }
    EXPECT_EQ(ctrl_key_scan_top(), -1);
    ctrl_key_scan().index = 50;
    // Popping an empty stack must leave the current scan as it is, here with index 50.
    pop_key_scan();
    EXPECT_EQ(ctrl_key_scan().index, 50);
}

TEST_F(CtrlCommandTest, RequestCommandsPostCloseTheNodeAndArmTheCancelSlot)
{
    // The node list keeps the address and not a copy, so the command has to outlive the list's use
    // of it.
    static const MhdComd kComd{};
    c_.node_list.owner = 5;
    c_.node_list.commands.push_back(&kComd);
    EXPECT_EQ(call(kSet, {1, 11, 22, 0, 0}), 0);
    // The five operands come first in the seven-word request, and the remaining words are zero.
    EXPECT_EQ(request(), (std::vector<int32_t>{1, 11, 22, 0, 0, 0, 0}));
    EXPECT_TRUE(c_.node_list.commands.empty());
    EXPECT_EQ(c_.node_list.owner, -1);
    EXPECT_EQ(stm_.machines[0].core.next_mode, 1);

    c_.request.clear();
    call(kSetJump, {-1, 3, 4});
    // A jump request puts kind 4 in front, so its operands start at word 1.
    EXPECT_EQ(request(), (std::vector<int32_t>{4, -1, 3, 4, 0, 0, 0}));
    EXPECT_EQ(c_.cancel_slot.state, 1);  // armed after the post had cleared it
    EXPECT_EQ(c_.cancel_slot.motion, -1);
    EXPECT_EQ(stm_.machines[0].suspend_mask & 1u, 1u);
    call(kResetJump);
    EXPECT_EQ(c_.cancel_slot.state, 0);
    // Motion 9 posts a jump as well but leaves the slot unarmed, unlike the motion -1 used above.
    call(kSetJump, {9, 3, 4});
    EXPECT_EQ(c_.cancel_slot.state, 0);

    // "set_jattack" is allowed in action state 7 with state head 0.
    c_.request.clear();
    EXPECT_EQ(call(kSetJattack, {9, 1, 2}), 2);
    // A refused command returns 2 and leaves the cleared request at kind 0, so nothing is posted.
    EXPECT_EQ(request()[0], 0);
    const int32_t seven = 7;
    // The state lies in a byte array, so its first four bytes are filled by memcpy rather than
    // through a cast pointer.
    std::memcpy(c_.self_status.state_copy_a, &seven, 4);
    EXPECT_EQ(call(kSetJattack, {9, 1, 2}), 0);
    EXPECT_EQ(request()[0], 4);
}

TEST_F(CtrlCommandTest, GuardCancelTurnsOnlyThisStepsMoveIntoKind20)
{
    call(kSet, {1, 11, 22, 0, 0});
    call(kSetGuardCancel, {1});
    // Only the kind in word 0 is replaced, 1 by 20, which is why a request must already be there
    // when the command runs.
    EXPECT_EQ(request()[0], 20);
    EXPECT_EQ(stm_.machines[0].run_state, 3);
    call(kSet, {1, 11, 22, 0, 0});
    c_.request.clear();  // the next step starts with a cleared request
    call(kSetGuardCancel, {1});
    // The earlier set no longer counts once the request is cleared: the kind stays 0 and does not
    // become 20.
    EXPECT_EQ(request()[0], 0);
    call(kSetGuardCancel, {0});
    EXPECT_EQ(stm_.machines[0].run_state, 1);
}

TEST_F(CtrlCommandTest, Queries)
{
    push(0x12);
    begin_run();
    c_.chgov_flags[2] = 9;
    c_.self_status.wall_height[0] = 1.5f;
    c_.opp_status.height = 0.25f;
    const int32_t motion = 321;
    // The opponent's motion number is read from byte 72 of the raw status view, so it has to be
    // written at that offset.
    std::memcpy(c_.opp_status.view + 72, &motion, 4);
    struct Row {
        const char* what;
        int32_t index;
        std::vector<int32_t> args;
        int32_t value;
    };
    // Float results travel as their bit pattern in an int32_t, hence fbits on the expected side. A
    // wall direction without a height set answers -1.0f, not 0.
    const Row rows[] = {
        {"get_now_level", kGetNowLevel, {}, 0x12},
        {"get_now_trig", kGetNowTrig, {}, 0x10},  // a button press is buffered a frame later
        {"get_now_mot of the opponent", 31, {1}, 321},
        {"get_chgov_flag 2", kGetChgovFlag, {2}, 9},
        {"get_chgov_flag 4", kGetChgovFlag, {4}, 0},
        {"wall_height dir 0", kWallHeight, {0, 0}, fbits(1.5f)},
        {"wall_height dir 1", kWallHeight, {0, 1}, fbits(-1.0f)},
        {"get_posy", kGetPosy, {1}, fbits(0.25f)},
        {"get_release without a release", kGetRelease, {4, 0}, 0},
        {"get_last_dir", kGetLastDir, {}, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        // Puts a value no row expects into the result, so a query that pushes nothing cannot pass
        // on the previous row's answer.
        stm_.machines[0].core.cmd_result = -77;
        EXPECT_EQ(call(r.index, r.args), 0);
        EXPECT_EQ(pushed(), r.value);
    }
}

TEST_F(CtrlCommandTest, StoreAndLoadGoThroughTheView)
{
    // A descriptor packs a byte offset into the view and a width in bits. Store takes it as its
    // first operand and load as its second.
    const uint32_t word20 = ctrl_descriptor(20, 32);
    call(kStore, {int32_t(word20), 0x12345678});
    call(kLoad, {0, int32_t(word20)});
    EXPECT_EQ(pushed(), 0x12345678);
    call(kStore, {int32_t(ctrl_descriptor(20, 24)), 0});  // width 24 writes nothing
    call(kLoad, {0, int32_t(word20)});
    EXPECT_EQ(pushed(), 0x12345678);
    call(kStore, {int32_t(ctrl_descriptor(20, 8)), 0});
    call(kLoad, {0, int32_t(word20)});
    // A width of 8 changes one byte. On a little-endian machine the byte at offset 20 is the
    // lowest, so 0x12345678 becomes 0x12345600.
    EXPECT_EQ(pushed(), 0x12345600);
}

TEST_F(CtrlCommandTest, ConditionsFailOutsideAWaitAndGoOnInsideOne)
{
    c_.self_status.distance = 2.0f;
    c_.self_status.drank = 10;
    c_.self_status.wall_height[2] = 1.0f;
    c_.self_status.wall_distance[2] = 0.5f;
    // 0x8000 is half of the 16-bit angle range, so the wall is 0x1000 off straight behind and
    // still counts as near in direction 2.
    c_.self_status.wall_angle[2] = 0x8000 + 0x1000;
    struct Row {
        const char* what;
        int32_t index;
        std::vector<int32_t> args;
        bool passes;
    };
    // The rows sit on the limits. At distance 2, dist_near 2 fails and dist_far 2 passes, so
    // exactly one of them holds at equality. drank_limit passes when the value equals the limit.
    const Row rows[] = {
        {"dist_near 3", kDistNear, {fbits(3.0f)}, true},
        {"dist_near 2", kDistNear, {fbits(2.0f)}, false},
        {"dist_far 2", kDistFar, {fbits(2.0f)}, true},
        {"drank_limit 10", kDrankLimit, {10}, true},
        {"drank_limit 11", kDrankLimit, {11}, false},
        {"wall_near behind", kWallNear, {0, fbits(0.6f), 2}, true},
        {"wall_near too far", kWallNear, {0, fbits(0.4f), 2}, false},
        {"wall_near dir 1", kWallNear, {0, fbits(9.0f), 1}, false},
        {"limit_frame", kLimitFrame, {int32_t(ctrl_descriptor(0, 32)), fbits(1.0f)}, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        stm_.machines[0].in_wait = 0;
        EXPECT_EQ(call(r.index, r.args), r.passes ? 0 : 2);
        // The same operands run again inside a wait, where a failed condition also gives 0; only
        // outside one does it leave the node with 2.
        stm_.machines[0].in_wait = 1;
        EXPECT_EQ(call(r.index, r.args), 0);
    }
}

TEST_F(CtrlCommandTest, WaitFrameYieldsUntilItsTarget)
{
    c_.self_status.attack_end = 10.0f;
    c_.self_status.frame_count = 30.0f;
    c_.self_status.motion_frame = 5.0f;
    const int32_t end = int32_t(ctrl_descriptor(4, 32));  // attack_end, four bytes after attack_start
    EXPECT_EQ(call(kWaitFrame, {end, fbits(2.0f)}), 3);
    // The target is the value read through the descriptor plus the offset: 10 + 2 = 12. Frame 5
    // lies before it, so the command yields.
    EXPECT_FLOAT_EQ(stm_.machines[0].wait_until, 12.0f);
    c_.self_status.motion_frame = 12.0f;
    // Reaching the target exactly is enough, and wait_until goes back to -1 so that a later wait
    // computes its own target.
    EXPECT_EQ(call(kWaitFrame, {end, fbits(2.0f)}), 0);
    EXPECT_FLOAT_EQ(stm_.machines[0].wait_until, -1.0f);
    call(kPostWaitMot, {77});
    EXPECT_EQ(stm_.get_last_post_motion(), -1);  // only the group's last machine answers
    EXPECT_EQ(stm_.machines[0].post_motion, 77);
}

TEST_F(CtrlCommandTest, ThrowsAndEscapes)
{
    map_.set_mark2_window(5, 9);
    stm_.machines[0].core.cmd_result = -1;
    EXPECT_EQ(call(kSetNage, {1, 2, 3, 4, 5, 6}), 0);
    EXPECT_EQ(get_last_ctrl_result(), 2);
    // The operands are reordered: kind 7, then operands 3, 4 and 5, then 1 and 2, and 6 last.
    EXPECT_EQ(request(), (std::vector<int32_t>{7, 3, 4, 5, 1, 2, 6}));
    EXPECT_EQ(pushed(), 0);
    EXPECT_EQ(stm_.machines[0].suspend_mask & 2u, 2u);
    // The throw drops the window (5, 9) set at the start: the limit goes to 0 and the countdown to
    // -1.
    EXPECT_EQ(map_.mark2_limit, 0);
    EXPECT_EQ(map_.mark2_countdown, -1);
    stm_.machines[0].core.cmd_result = -1;
    call(kSetNageTsukami, {1, 2, 3, 4, 5, 6});
    EXPECT_EQ(pushed(), -1);  // nothing pushed
    call(kCheckNuke);
    call(kCheckNuke);
    // Each call adds one to the count and pushes it, so the second gives 2, and nuke_max keeps up
    // with it.
    EXPECT_EQ(pushed(), 2);
    EXPECT_EQ(c_.nuke_max, 2);
    EXPECT_EQ(c_.ctrl_flags & 6, 6);
    call(kSetNukeRnot, {4});
    EXPECT_EQ(map_.mark2_limit, 4);
    EXPECT_EQ(call(kHitNage), 0);
    c_.self_status.hit_info_bits[0] = 0x80;
    // The same command passed a line earlier; the 0x80 bit in the hit information alone turns it
    // into a failure.
    EXPECT_EQ(call(kHitNage), 2);
}

TEST_F(CtrlCommandTest, FollowUps)
{
    call(kFlwp, {5, 0x4, fbits(3.0f), 1});
    EXPECT_EQ(c_.follow_slot.state, 1);
    // The first operand is a bit number, so entry 5 is kept as 32. The flag query below takes the
    // same number.
    EXPECT_EQ(c_.follow_slot.bits, 1u << 5);
    EXPECT_EQ(stm_.machines[0].run_state, 1);
    call(kGetFlwpFlag, {5});
    EXPECT_EQ(pushed(), 0);  // not running yet
    // State 1 is only armed. The query answers 1 when the slot is running, so the state is set by
    // hand here.
    c_.follow_slot.state = 4;
    call(kGetFlwpFlag, {5});
    EXPECT_EQ(pushed(), 1);
    // A negative number has no bit in the mask and must answer 0 even while the slot is running.
    call(kGetFlwpFlag, {-3});
    EXPECT_EQ(pushed(), 0);
    call(kResetTec);
    EXPECT_EQ(c_.follow_slot.state, 0);
    // Tec uses the same slot as flwp but stores its entry as a plain number; 40 would not fit as a
    // bit of a 32-bit mask. It starts in state 3 with kind 1.
    call(kTec, {40, 0x200, fbits(2.0f), 0});
    EXPECT_EQ(c_.follow_slot.state, 3);
    EXPECT_EQ(c_.follow_slot.kind, 1);
    EXPECT_EQ(c_.follow_slot.entry, 40);
    // The general clear empties this slot too, just as reset_tec did for the follow-up above.
    call(kComClear);
    EXPECT_EQ(c_.follow_slot.state, 0);
}

}  // namespace
