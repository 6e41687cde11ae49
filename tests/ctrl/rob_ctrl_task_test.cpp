// The control files, the control tasks with their blocks, the key history and the controller
// handle; and a match in-process in which a control script drives a fighter's requests.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "arcade/src/ctrl/ctrl_file.h"
#include "arcade/src/ctrl/rob_ctrl_handle.h"
#include "arcade/src/ctrl/rob_ctrl_task.h"
#include "arcade/src/rob/rob_impl.h"
#include "arcade/src/rob/rob_load.h"
#include "arcade/src/rob/rob_management.h"
#include "port/frame_timer.h"
#include "port/input.h"
#include "port/task.h"
#include "tests/support/rob_match_fixture.h"
#include "tests/support/ctrl_fixture.h"
#include "tools/datagen/ctrl_writers.h"

namespace {

namespace op = datagen::sop;

// ---- the key history ----

class KeyHistoryTest : public CtrlFixture {
protected:
    void SetUp() override
    {
        CtrlFixture::SetUp();
        reset_key_history(h_);
    }
    void frame(int32_t word, int32_t kind = 0, int32_t value = 0)
    {
        push(word);
        c_.request.clear();
        if (kind != 0) c_.request.post_generic(kind, value, 0, 0);
        note_key_history(h_, map_, c_);
    }
    CtrlKeyHistory h_;
};

TEST_F(KeyHistoryTest, OneStateCountsUpTo9999)
{
    for (int i = 0; i < 10000; ++i) frame(0x2);
    EXPECT_EQ(h_.index, 1);
    EXPECT_EQ(h_.entries[1].count, 9999);
    EXPECT_EQ(h_.entries[1].mask, 0x2);
    // Only the first five frames note their presses (the press is buffered in the second).
    EXPECT_EQ(h_.entries[1].inputs[1], 0x2);
    for (int i = 0; i < 32; ++i) {
        if (i != 1) {
            EXPECT_EQ(h_.entries[i].count, -1) << i;
        }
    }
}

TEST_F(KeyHistoryTest, AnUnusedEntryContinuesWithoutNotingAPress)
{
    // The first state equals the empty one: entry 0 continues from count -1.
    frame(0);
    EXPECT_EQ(h_.index, 0);
    EXPECT_EQ(h_.entries[0].count, 0);
    EXPECT_EQ(h_.entries[0].inputs[0], 0);
    frame(0);
    EXPECT_EQ(h_.entries[0].count, 1);
}

TEST_F(KeyHistoryTest, NewStatesWrapAfterThirtyTwoEntries)
{
    for (int i = 0; i < 40; ++i) frame((i & 1) ? 0x10 : 0x20);
    EXPECT_EQ(h_.index, 40 & 31);
    for (const CtrlKeyEntry& e : h_.entries) EXPECT_EQ(e.count, 1);
    EXPECT_EQ(h_.entries[h_.index].mask, 0x10);
}

TEST_F(KeyHistoryTest, RequestsOfTheFrame)
{
    frame(0x4, 1, 300);
    EXPECT_EQ(h_.entries[h_.index].kind, 1);
    EXPECT_EQ(h_.entries[h_.index].value, 300);
    frame(0x4, 2, 5);  // kinds 2 and 3 leave the entry as it was
    frame(0x4, 3, 5);
    EXPECT_EQ(h_.entries[h_.index].kind, 1);
    EXPECT_EQ(h_.entries[h_.index].value, 300);
    frame(0x4, 6, 301);
    EXPECT_EQ(h_.entries[h_.index].kind, 6);
    EXPECT_EQ(h_.entries[h_.index].value, 301);
    frame(0x4, 9, 302);  // kind 9 notes its kind but no motion
    EXPECT_EQ(h_.entries[h_.index].kind, 9);
    EXPECT_EQ(h_.entries[h_.index].value, 301);
    EXPECT_EQ(h_.entries[h_.index].command_frame, -1);
    c_.ctrl_flags = 4;
    c_.nuke_base = 3;
    frame(0x4);
    EXPECT_EQ(h_.entries[h_.index].command_frame, 3);
}

// ---- the handle ----

using RobCtrlHandleTest = CtrlFixture;

TEST_F(RobCtrlHandleTest, WithoutAControllerEveryOperationAnswersNeutrally)
{
    RobCtrlHandle h;
    EXPECT_EQ(h.get_control_mode(), 1);
    int32_t out[7] = {1, 2, 3, 4, 5, 6, 7};
    h.get_request(out);
    for (const int32_t v : out) EXPECT_EQ(v, 0);
    h.get_request(nullptr);
    EXPECT_EQ(h.get_input(), 0u);
    EXPECT_TRUE(h.is_vm_halted());
    EXPECT_FALSE(h.get_vm_node_flag());
    EXPECT_EQ(h.get_transitions(), 0);
    EXPECT_EQ(h.get_last_post_motion(), -1);
    h.on_rob_event(0);
    h.test_cmd_flag(1);
    h.set_chgov_flag(0, 1);
}

TEST_F(RobCtrlHandleTest, Operations)
{
    RobCtrlHandle h;
    h.controller = &c_;
    h.set_control_mode(4);
    EXPECT_EQ(h.get_control_mode(), 4);
    push(0x12);
    push(0x10);
    EXPECT_EQ(h.get_input(), 0x10u);
    EXPECT_EQ(h.get_input_word1(), 0x2u);  // the P press, carried a frame
    EXPECT_EQ(h.get_input_word2(), 0x2u);  // released
    EXPECT_EQ(h.get_previous_input(), 0x12);
    EXPECT_EQ(h.to_relative_keys(0x80), 0x180);
    c_.request.post_move(5, 6);
    int32_t out[7];
    h.get_request(out);
    EXPECT_EQ(out[0], 1);
    EXPECT_EQ(out[1], 5);
    h.set_chgov_flag(2, 9);
    h.set_chgov_flag(4, 9);
    EXPECT_EQ(h.get_chgov_flag(2), 9);
    EXPECT_EQ(h.get_chgov_flag(4), 0);
    h.set_mhd_value(1234);
    EXPECT_EQ(h.get_mhd_value(), 1234);
    c_.nuke_base = c_.nuke_count = c_.nuke_max = 3;
    h.clear_escape_counters();
    EXPECT_EQ(c_.nuke_base + c_.nuke_count + c_.nuke_max, 0);
    c_.ctrl_flags = 3;
    c_.flags = 8;
    EXPECT_EQ(h.get_flag_bit0(), 1);
    EXPECT_EQ(h.get_flag_bit1(), 1);
    EXPECT_EQ(h.get_flag_bit3(), 1);
    h.clear_ctrl_flag1();
    EXPECT_EQ(h.get_flag_bit1(), 0);
    h.add_vm_counter();
    EXPECT_EQ(h.get_transitions(), 1);
    // Triggering needs a waiting slot and a common flag.
    ASSERT_TRUE(c_.follow_slot.arm_bits(2, 0x4, 3.0f, 0));
    h.test_cmd_flag(0x4);
    EXPECT_EQ(c_.follow_slot.state, 1);
    h.on_motion_start_cancel();
    EXPECT_EQ(c_.follow_slot.state, 2);
    h.test_cmd_flag(0x8);
    EXPECT_EQ(c_.follow_slot.state, 2);
    h.test_cmd_flag(0xC);
    EXPECT_EQ(c_.follow_slot.state, 3);
    c_.follow_slot.step(&c_);
    EXPECT_TRUE(h.is_follow_running());
    h.follow_drop_unstarted();
    EXPECT_TRUE(h.is_follow_running());
    h.on_rob_event(4);
    EXPECT_FALSE(h.is_follow_running());
    stm_.machines[0].suspend_mask = 6;
    h.resume_bit(1);
    EXPECT_EQ(stm_.machines[0].suspend_mask, 4u);
    map_.mark1 = 3;
    map_.set_mark2_window(4, 5);
    c_.cancel_slot.state = 1;
    h.on_rob_event(1);
    EXPECT_EQ(map_.mark1, -1);
    EXPECT_EQ(map_.mark2_countdown, -1);
    EXPECT_EQ(c_.cancel_slot.state, 0);
}

// ---- files, tasks and a match in-process ----

class RobCtrlTaskTest : public RobMatchFixture {
protected:
    void put_files() override
    {
        // Character 1's control script posts a move (request type 1) whose motion value is
        // the run reason (view word 0), kept at data address 0.
        datagen::ScriptAssembler a;
        a.op(op::pushi, 0).op(op::pushi, int32_t(ctrl_descriptor(0, 32))).op(op::pushi, 0x10002).op(op::call_pse, 38);
        a.op(op::pop, 0);
        a.op(op::pushi, 1).op(op::push, 0).op(op::pushi, 0).op(op::pushi, 0).op(op::pushi, 0);
        a.op(op::pushi, 5).op(op::call_pse, 2).op(op::halt);
        root_.put("rom/rob/ctrl_NEK.bin", a.image());
    }
    void TearDown() override
    {
        RobMatchFixture::TearDown();
        clear_ctrl_files();
    }
    void start_match()
    {
        start_versus();
        ASSERT_NE(get_rob_ctrl_task(0)->block, nullptr);
    }
};

TEST_F(RobCtrlTaskTest, ControlFileRules)
{
    request_load_ctrl_file(0, 19);  // the test row uses the first character's file
    EXPECT_EQ(find_ctrl_chara(0), 0);
    EXPECT_TRUE(is_ctrl_file_loading());
    EXPECT_EQ(get_ctrl_file_data(0), nullptr);
    MotionRoot::settle([] { return is_ctrl_file_loading(); });
    ASSERT_NE(get_ctrl_file_data(0), nullptr);
    EXPECT_EQ(get_ctrl_file_size(0), datagen::sample_ctrl_file().size());
    // A second player on the same character shares the record.
    request_load_ctrl_file(1, 0);
    ASSERT_EQ(get_ctrl_file_map()->size(), 1u);
    EXPECT_EQ(get_ctrl_file_map()->at(0)->ref_count, 2);
    EXPECT_FALSE(is_ctrl_file_loading());
    release_ctrl_file(0);
    EXPECT_EQ(get_ctrl_file_map()->at(0)->ref_count, 1);
    EXPECT_EQ(find_ctrl_chara(0), -1);
    EXPECT_NE(get_ctrl_file_data(1), nullptr);
    release_ctrl_file(1);
    EXPECT_TRUE(get_ctrl_file_map()->empty());
    EXPECT_TRUE(get_ctrl_chara_list()->empty());
    release_ctrl_file(1);  // nothing left: nothing happens
    // A second request of a player keeps its character but counts on the one asked for.
    request_load_ctrl_file(0, 2);
    request_load_ctrl_file(0, 3);
    EXPECT_EQ(find_ctrl_chara(0), 2);
    EXPECT_EQ(get_ctrl_file_map()->size(), 2u);
    // An id above 20 is trapped; the player's entry stays.
    MotionRoot::output();
    request_load_ctrl_file(1, 25);
    EXPECT_NE(MotionRoot::output().find("request_load_ctrl_file(): illegal chara_id(25).\n"), std::string::npos);
    EXPECT_EQ(find_ctrl_chara(1), 25);
    EXPECT_EQ(get_ctrl_file_map()->count(25), 0u);
    remove_ctrl_chara(1);
    EXPECT_EQ(find_ctrl_chara(1), -1);
}

TEST_F(RobCtrlTaskTest, AControlScriptDrivesTheFightersRequests)
{
    start_match();
    RobCtrlHandle* handle = get_rob_ctrl_handle(0);
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(handle, robs_->get_rob(0)->ctrl_handle);
    ASSERT_NE(handle->controller, nullptr);
    robs_->set_round_start(0, 0, 180, 180);
    robs_->set_control_mode(4);
    run(2);
    // Player 1 presses P: the control script runs (for the press, reason 0, or for the fighter's
    // situation bits, reason 5, which take precedence) and posts its move; the fighter takes it
    // as its next action.
    get_input(0)->held.set(7);
    int32_t out[7] = {};
    bool posted = false;
    for (int i = 0; i < 4 && !posted; ++i) {
        run(1);
        handle->get_request(out);
        posted = out[0] == 1;
    }
    get_input(0)->held.reset(7);
    ASSERT_TRUE(posted);
    const RobController& c = *handle->controller;
    EXPECT_EQ(out[1], c.self_status.view[68] ? 5 : 0);
    const CtrlKeyHistory& h = get_rob_ctrl_task(0)->block->history;
    EXPECT_EQ(h.entries[h.index].kind, 1);
    EXPECT_EQ(h.entries[h.index].value, out[1]);
    RobImpl* rob = robs_->get_rob(0);
    rob->take_command();
    EXPECT_EQ(rob->state.action.slots[2].kind, 1);
    EXPECT_EQ(rob->state.action.slots[2].value, out[1]);
    // Control mode 0 asks for kind 2 every frame and runs no script.
    handle->set_control_mode(0);
    get_input(0)->held.set(7);
    run(3);
    get_input(0)->held.reset(7);
    handle->get_request(out);
    EXPECT_EQ(out[0], 2);
    EXPECT_EQ(out[1], 0);
}

TEST_F(RobCtrlTaskTest, RebuildsKeepOrResetTheControlMode)
{
    start_match();
    RobCtrlHandle* handle = get_rob_ctrl_handle(1);
    handle->set_control_mode(4);
    restart_rob_control(1);
    EXPECT_EQ(handle->get_control_mode(), 4);
    EXPECT_EQ(handle->block, get_rob_ctrl_task(1)->block);
    EXPECT_EQ(handle->controller, &get_rob_ctrl_task(1)->block->controller);
    reset_rob_control(1);
    EXPECT_EQ(handle->get_control_mode(), 1);
}

TEST_F(RobCtrlTaskTest, TheBlockGoesBeforeTheFilesItPointsInto)
{
    start_match();
    TaskRobCtrl* task = get_rob_ctrl_task(0);
    ASSERT_NE(task->block, nullptr);
    robs_->get_rob(0)->release_controller();  // closes the player's control
    // Freed at once, so the loader may release the control file in the same frame.
    EXPECT_EQ(task->block, nullptr);
    EXPECT_EQ(get_rob_ctrl_handle(0), nullptr);
    release_ctrl_file(0);
    run(3);
    EXPECT_EQ(task->block, nullptr);
}

// A damaged control file is refused as its load ends: the file is named and the run ends in
// the fatal data error (one that does not fit its header leaves the main machine stopped).
class DamagedCtrlFileTest : public RobCtrlTaskTest {
protected:
    RobCtrlHandle* expect_refused(datagen::Bytes bytes)
    {
        root_.put("rom/rob/ctrl_HOV.bin", bytes);
        start_match();
        RobCtrlHandle* handle = get_rob_ctrl_handle(1);
        EXPECT_NE(handle->controller, nullptr);
        robs_->set_control_mode(4);
        run(5);
        EXPECT_EQ(BootModule::take_data_error(), "rom/rob/ctrl_HOV.bin");
        return handle;
    }
};

TEST_F(DamagedCtrlFileTest, ACutShortFileIsRefused)
{
    datagen::Bytes cut = datagen::sample_ctrl_file();
    cut.resize(8);
    EXPECT_TRUE(expect_refused(cut)->is_vm_halted());
}

TEST_F(DamagedCtrlFileTest, AnInstructionTheMachineDoesNotKnowIsRefused)
{
    // 16 bytes inverted over the code: two opcodes beyond the machine's set.
    datagen::Bytes bytes = datagen::sample_ctrl_file();
    for (size_t i = 24; i < 40 && i < bytes.size(); ++i) bytes[i] = uint8_t(~bytes[i]);
    expect_refused(bytes);
}

}  // namespace
