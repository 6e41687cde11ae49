// A licence challenge run in-process on the sample root: play mode 2 on stage 0 loads and
// parses the challenge data, wins its five one-second steps at the bell against an opponent on
// half life (their kind-21 condition with target 0 is met from the first frame), enters them into the save, opens stage 1, pays the points once,
// shows the class-up on the result screen and returns to the menu; a second run pays nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "arcade/src/select/play_mode.h"
#include "cs/licence/lc_data.h"
#include "cs/licence/lc_result.h"
#include "cs/licence_challenge.h"
#include "cs/system_data.h"
#include "port/host_record.h"
#include "port/mode.h"
#include "port/task.h"
#include "tests/support/boot_root.h"
#include "tests/support/sample_root_copy.h"
#include "tools/datagen/sample_root.h"

namespace {

struct RunResult {
    bool menu = false;            // the run ended in the MENU mode
    bool parsed = false;          // the challenge data were parsed
    bool class_up = false;        // the result screen showed the class-up window
    bool result_done = false;     // and came to its end
    int32_t frames = 0;
};

// Stage 0 played from the start of play mode 2 until the MENU mode; pad 0 presses decide every
// 60 frames (the select screens and the result screen's windows).
RunResult play(BootModule& module, FrameRecord& frame, int32_t limit)
{
    RunResult r;
    PlayModeRequest rules;
    rules.set(220, 220, 45, 2);
    lc_set_current_index(0);
    lc_load_progress();
    start_play_mode(2, rules, 0, false);
    // From the title the game goes straight in, as the stage menu would send it: the title's own
    // start (play mode 0 of the home console) is not taken.
    if (get_mode_state()->mode == MODE_STARTUP) change_mode(MODE_GAME, SUB_SELECTOR);
    for (int32_t f = 0; f < limit; ++f) {
        frame.flags = FRAME_FLAG_START_ALLOWED;
        frame.pad[0].buttons = f % 60 == 30 ? 0x1 : 0;
        module.frame(&frame);
        r.parsed = r.parsed || lc::DB::get_data()->parsed;
        if (const lc::CLicenceChallengeResultTask* t = lc::get_result_task())
            if (is_task_alive(t)) {
                r.class_up = r.class_up || t->state == 5;
                r.result_done = r.result_done || t->state == 8;
            }
        r.frames = f;
        if (f > 10 && get_mode_state()->mode == MODE_MENU) {
            r.menu = true;
            break;
        }
    }
    return r;
}

TEST(LicenceRoad, StageZeroIsClearedPaidOnceAndLiftsTheClass)
{
    BootModule module(false);
    std::string error;
    ASSERT_TRUE(copy_sample_root(module.root().path(), &error)) << error;
    ASSERT_EQ(module.start(0x0100010100C7ull), 0);
    FrameRecord frame{};
    for (int32_t f = 0; f < 1200 && get_mode_state()->sub_mode != SUB_CS_TITLE; ++f) {
        frame.flags = FRAME_FLAG_START_ALLOWED;
        module.frame(&frame);
    }
    ASSERT_EQ(get_mode_state()->sub_mode, SUB_CS_TITLE);
    const uint8_t* progress = lc_user_progress();
    auto points = [progress] { return progress[1004] | progress[1005] << 8; };

    const RunResult first = play(module, frame, 24000);
    EXPECT_TRUE(first.menu) << first.frames;
    EXPECT_TRUE(first.parsed);
    for (int32_t i = 0; i < 5; ++i) EXPECT_EQ(progress[4 + i], 15) << "step " << i;
    EXPECT_EQ(progress[2], 1);  // stage 1 opened
    EXPECT_TRUE(lc_stage_unlocked(1));
    EXPECT_EQ(points(), 5 * (100 + 50));
    EXPECT_TRUE(first.class_up);  // class 0 to 1
    EXPECT_TRUE(first.result_done);
    EXPECT_EQ(lc_class_of_count(lc_cleared_count(progress)), 1);

    const RunResult second = play(module, frame, 24000);
    EXPECT_TRUE(second.menu) << second.frames;
    EXPECT_EQ(points(), 5 * (100 + 50));
    EXPECT_FALSE(second.class_up);
    module.stop();
}

}  // namespace
