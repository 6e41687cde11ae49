// The terminal replay in-process on the sample root: a versus match of play mode 4 started from
// the home console's title (not the direct start) leaves its trace in the buffer as it ends, and
// the CS_TERM sub-mode "CS_TERM_LAST_PLAY" plays it back as "REPLAY_VS" with the same rounds and
// winners; the replay's pause uploads it (an upload left pending until it is cancelled), and the
// pause that opens by itself after the replay ends it for the MENU mode.
#include <gtest/gtest.h>

#include <string>

#include "arcade/src/match/game_vs.h"
#include "arcade/src/match/game_yoke_disp.h"
#include "arcade/src/select/play_mode.h"
#include "cs/pause/pause_task.h"
#include "cs/term_replay.h"
#include "port/platform_system.h"
#include "port/host_record.h"
#include "port/mode.h"
#include "port/task.h"
#include "tests/motion/motion_root.h"
#include "tests/support/boot_root.h"
#include "tests/support/sample_root_copy.h"
#include "tools/datagen/sample_root.h"

namespace {

// The judge's lines of a log, without their checksums' neighbours: round, end and winner.
std::string judged_rounds(const std::string& log)
{
    std::string lines;
    for (size_t at = log.find("judge: round "); at != std::string::npos; at = log.find("judge: round ", at + 1)) {
        const std::string line = log.substr(at, log.find('\n', at) - at);
        lines += line.substr(0, line.find(", vitality")) + "\n";
    }
    return lines;
}

// One frame in which both pads press decide when the frame count is 30 past a second.
void step_deciding(BootModule& module, FrameRecord& frame, int32_t f)
{
    frame.flags = FRAME_FLAG_START_ALLOWED;
    frame.pad[0].buttons = f % 60 == 30 ? 0x1 : 0;
    frame.pad[1].buttons = f % 60 == 30 ? 0x1 : 0;
    module.frame(&frame);
}

// Starts the module on the home console, takes the title and plays a versus match of play mode 4
// with one one-second round to win, both pads pressing decide once a second; what the match
// printed (empty when no replay was kept).
std::string record_match(BootModule& module, FrameRecord& frame)
{
    std::string error;
    if (!copy_sample_root(module.root().path(), &error)) return "";
    if (module.start(0x0100010100C7ull) != 0) return "";
    auto step = [&](int32_t f) { step_deciding(module, frame, f); };
    for (int32_t f = 0; f < 1200 && get_mode_state()->sub_mode != SUB_CS_TITLE; ++f) step(1);
    if (get_mode_state()->sub_mode != SUB_CS_TITLE) return "";

    PlayModeRequest rules;
    rules.set(199, 199, 1, 1);
    MotionRoot::output();
    start_play_mode(4, rules, 0, false);
    change_mode(MODE_GAME, SUB_SELECTOR);
    std::string played;
    for (int32_t f = 0; f < 8000 && !term_replay_available(); ++f) {
        step(f);
        played += MotionRoot::output();
    }
    return term_replay_available() ? played : "";
}

TEST(TermReplayRoad, AVersusMatchIsKeptAndPlayedBack)
{
    BootModule module(false);
    FrameRecord frame{};
    const std::string played = record_match(module, frame);
    ASSERT_NE(played, "");
    auto step = [&](int32_t f) { step_deciding(module, frame, f); };
    const std::string original = judged_rounds(played);
    ASSERT_NE(original, "") << played;

    // The replay: its judged rounds are read as they come.
    // As the terminal menu asks for it: the mode, then its replay sub-mode.
    request_mode(MODE_CS_TERM);
    request_sub_mode(SUB_CS_TERM_LAST_PLAY);
    // While the yoke task runs pad 0 presses the display-mode button (host bit 0x4) every 15
    // frames: the indicators of both players are on exactly in display mode 1.
    std::string replay_log;
    bool replaying = false;
    int32_t yoke_frames[4] = {};
    int32_t yoke_mismatches = 0;
    TaskGameYokeDisp* yoke = get_game_yoke_disp();
    ASSERT_NE(yoke, nullptr);
    int32_t alive_frames = 0;
    for (int32_t g = 0; g < 8000; ++g) {
        if (is_task_alive(yoke) && ++alive_frames % 15 == 0) {
            frame.flags = FRAME_FLAG_START_ALLOWED;
            frame.pad[0].buttons = 0x4;
            frame.pad[1].buttons = 0;
            module.frame(&frame);
        } else {
            step(g);
        }
        replaying = replaying || get_mode_state()->sub_mode == SUB_CS_TERM_LAST_PLAY;
        replay_log += MotionRoot::output();
        if (is_task_alive(yoke)) {
            const int32_t mode = term_replay_display_mode();
            ++yoke_frames[mode];
            for (const YokeIndicator& i : yoke->indicators) yoke_mismatches += (i.enabled != 0) != (mode == 1);
        }
        if (g % 100 == 99 && judged_rounds(replay_log).size() >= original.size()) break;
    }
    EXPECT_TRUE(replaying);
    EXPECT_EQ(judged_rounds(replay_log), original) << replay_log;
    EXPECT_GT(yoke_frames[0], 0);
    EXPECT_GT(yoke_frames[1], 0) << yoke_frames[0] << " " << alive_frames;
    EXPECT_GT(yoke_frames[2], 0);
    EXPECT_EQ(yoke_mismatches, 0) << yoke_frames[0] << " " << yoke_frames[1] << " " << yoke_frames[2] << " "
                                  << yoke_frames[3];
    // Leaving the playback for the menu closes the yoke task.
    request_mode(MODE_MENU);
    for (int32_t g = 0; g < 120; ++g) step(g);
    EXPECT_NE(get_mode_state()->sub_mode, SUB_CS_TERM_LAST_PLAY);
    EXPECT_FALSE(is_task_alive(yoke));
    module.stop();
}

bool g_upload_pending = true;
bool pending_upload(uint8_t*) { return !g_upload_pending; }

// The replay's pause with the online service up and the user store installed: its upload row
// starts the upload, which stays pending; a cancel in its first 600 frames is not taken, the one
// after them ends it without a notice and the pause menu returns. After the replay the pause opens
// by itself with the restart, upload, save and end rows; end asks for the MENU mode at once.
TEST(TermReplayRoad, TheReplaysPauseCancelsAPendingUploadAndEndsForTheMenu)
{
    BootModule module(false);
    FrameRecord frame{};
    ASSERT_NE(record_match(module, frame), "");
    platform_user_store_install(true);
    platform_set_online_service_up(true);
    g_upload_pending = true;
    platform_set_operation_poll(pending_upload);
    struct Restore {
        ~Restore()
        {
            platform_set_operation_poll(nullptr);
            platform_set_online_service_up(false);
            platform_user_store_install(false);
        }
    } restore;
    auto step = [&](uint32_t pad0 = 0) {
        frame.flags = FRAME_FLAG_START_ALLOWED;
        frame.pad[0].buttons = pad0;
        frame.pad[1].buttons = 0;
        module.frame(&frame);
    };
    auto press = [&](uint32_t pad0) {
        step(pad0);
        step();
    };
    auto until = [&](const auto& done, int32_t limit) {
        for (int32_t f = 0; f < limit && !done(); ++f) step();
        return done();
    };
    TaskPause* pause = get_pause_task();
    ASSERT_NE(pause, nullptr);
    auto menu_open = [&] { return is_task_alive(&pause->menu) && pause->menu.window.is_open(); };

    request_mode(MODE_CS_TERM);
    request_sub_mode(SUB_CS_TERM_LAST_PLAY);
    ASSERT_TRUE(until([] { return get_mode_state()->sub_mode == SUB_CS_TERM_LAST_PLAY && game_vs_in_fight(); }, 4000));
    press(0x100);  // the pause button
    ASSERT_TRUE(until(menu_open, 300));
    EXPECT_EQ(pause->kind, 2);
    EXPECT_EQ(pause->menu.item_state[1], PAUSE_ITEM_NORMAL);
    step();
    press(0x2000);  // down to the upload row
    EXPECT_EQ(pause->menu.row, 1);
    press(0x1);
    ASSERT_TRUE(until([&] { return pause->state == 24; }, 300));
    EXPECT_EQ(platform_uploads(), 1u);
    EXPECT_TRUE(pause->upload_window.is_open() || pause->upload_timer == 600);
    ASSERT_TRUE(until([&] { return pause->upload_timer == 2; }, 700));
    press(0x2);  // cancel before the wait is over: not taken
    EXPECT_EQ(pause->state, 24);
    EXPECT_EQ(pause->upload_timer, 0);
    press(0x2);
    EXPECT_EQ(pause->upload_cancelled, 1);
    ASSERT_TRUE(until(menu_open, 300));
    EXPECT_FALSE(is_task_registered(&pause->info));  // neither "UPLOAD OK" nor "UPLOAD NG"
    EXPECT_FALSE(pause->upload_window.is_open());

    // The menu stands on the upload row again; up to resume, decide. The end of the replay then
    // opens the pause by itself.
    EXPECT_EQ(pause->menu.row, 1);
    step();
    press(0x1000);
    press(0x1);
    ASSERT_TRUE(until([&] { return pause->state == 0; }, 100));
    ASSERT_TRUE(until([&] { return pause->state != 0; }, 8000));
    EXPECT_EQ(pause->kind, 5);
    ASSERT_TRUE(until(menu_open, 300));
    step();
    for (int i = 0; i < 3; ++i) press(0x2000);
    EXPECT_EQ(pause->menu.row, 3);
    press(0x1);
    ASSERT_TRUE(until([] { return get_mode_state()->mode == MODE_MENU; }, 600));
    module.stop();
}

}  // namespace
