// Command training in-process on the fixture root: the player's P plays A from the standing
// motion, K plays B from A, and command 0 asks for B after A. The presses make the success on
// the frame after the manager sees B start: the cue once, the effect under key 1, the next
// command's window 15 frames later and the effect gone 17 frames after the success; the run's log
// holds no fault line.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "arcade/src/rob/rob_impl.h"
#include "arcade/src/rob/rob_management.h"
#include "arcade/src/select/play_mode.h"
#include "arcade/src/stage/stage_task.h"
#include "arcade/src/training/trn_cmd_mng.h"
#include "arcade/src/training/trn_vs.h"
#include "host/host_media.h"
#include "port/host_record.h"
#include "port/mode.h"
#include "tests/motion/motion_root.h"
#include "tests/support/boot_root.h"
#include "tests/support/host_log_check.h"
#include "tools/datagen/motion_writers.h"
#include "tools/datagen/sample_root.h"
#include "tests/training/trn_cmd_fixture.h"

namespace {

using trn_cmd_fixture::kMotionA;
using trn_cmd_fixture::kMotionB;
constexpr uint32_t kHostP = 0x1;  // pad bit 0: P by assignment code 2
constexpr uint32_t kHostK = 0x2;  // pad bit 1: K by assignment code 3
constexpr int32_t kStand = 0x10;

TEST(TrnCmdRoad, ThePadsPressSucceedsOnTheFrameAfterBStarts)
{
    HostMedia media;  // outlives the module
    BootModule module(false);
    std::string error;
    ASSERT_TRUE(datagen::write_root(module.root().path(), trn_cmd_fixture::root_files(), &error)) << error;
    module.set_media(&media);
    ASSERT_EQ(module.start(0), 0);
    FrameRecord frame{};
    std::memcpy(frame.button_assign[0], trn_cmd_fixture::kButtonAssign, 8);
    std::memcpy(frame.button_assign[1], trn_cmd_fixture::kButtonAssign, 8);
    std::string log = MotionRoot::output();
    auto step = [&](uint32_t pad) {
        frame.flags = FRAME_FLAG_START_ALLOWED;
        frame.pad[0].buttons = pad;
        module.frame(&frame);
        log += MotionRoot::output();
    };
    for (int f = 0; f < 3000 && std::strcmp(get_cur_mode_name(), "MENU") != 0; ++f) step(f % 30 == 29 ? 0x101 : 0);
    ASSERT_STREQ(get_cur_mode_name(), "MENU");
    start_training_mode(7, 0);
    for (int f = 0; f < 3000 && !(get_trn_vs_task()->state == 4 && get_trn_cmd_mng()); ++f) step(f % 40 == 39 ? 0x1 : 0);
    TrnCmdMng* mng = get_trn_cmd_mng();
    ASSERT_NE(mng, nullptr);
    EXPECT_EQ(get_stage_number(), 39);
    RobImpl* player = get_rob_management()->get_rob(mng->player_side);
    ASSERT_NE(player, nullptr);
    // Command 0 afresh, with the select screens' presses (P on pad bit 0) played out.
    for (int f = 0; f < 60; ++f) step(0);
    mng->select_command(0);
    mng->restart_command();
    for (int f = 0; f < 60; ++f) step(0);
    ASSERT_EQ(player->state.mot.motion_id, kStand);
    ASSERT_EQ(mng->command_index, 0);  // standing alone is not the command

    const auto cues = [&] {
        return std::count_if(media.calls().begin(), media.calls().end(), [](const std::string& c) {
            return c.rfind("sound_player_start ", 0) == 0 && c.find("xq5r_deshi_charge") != std::string::npos;
        });
    };
    media.clear_calls();
    const auto press_until = [&](uint32_t pad, int32_t motion) {
        step(pad);
        for (int f = 0; f < 30 && player->state.mot.motion_id != motion; ++f) step(0);
        return player->state.mot.motion_id == motion;
    };
    ASSERT_TRUE(press_until(kHostP, kMotionA)) << "P did not start A";
    for (int f = 0; f < 5; ++f) step(0);
    EXPECT_EQ(cues(), 0);
    EXPECT_EQ(mng->command_index, 0);
    ASSERT_TRUE(press_until(kHostK, kMotionB)) << "K did not start B";
    EXPECT_EQ(cues(), 0);
    EXPECT_EQ(mng->command_index, 0);
    // The manager runs before the fighters: it sees B starting in the next frame and takes the
    // command in the frame after that.
    step(0);
    EXPECT_EQ(cues(), 0);
    EXPECT_EQ(mng->command_index, 0);
    step(0);
    EXPECT_EQ(cues(), 1);
    EXPECT_EQ(mng->command_index, 1);
    EXPECT_EQ(mng->layer->by_key.count(1), 1u);  // "eff_ok"
    for (int f = 0; f < 14; ++f) step(0);
    EXPECT_NE(mng->shown_command, mng->command);
    step(0);
    EXPECT_EQ(mng->shown_command, mng->command);  // command 1's window, 15 frames after
    step(0);
    step(0);
    EXPECT_EQ(mng->layer->by_key.count(1), 0u);  // the effect gone 17 frames after
    for (int f = 0; f < 120; ++f) step(0);
    EXPECT_EQ(cues(), 1);
    module.stop();
    // The log is clean: the file passes the test runs between frames (the reads settle after each
    // frame) leave the frame's own pass to it, so none reports a second call in its frame.
    log += MotionRoot::output();
    EXPECT_EQ(unexpected_log_lines(log, {{"qel_gs_up_pool(",
                                          "the in-process start hands the module no graphics device: the upload pools "
                                          "get no buffers"}}),
              "");
}

}  // namespace
