// The terminal replay in-process on the sample root: a versus match of play mode 4 started from
// the home console's title (not the direct start) leaves its trace in the buffer as it ends, and
// the CS_TERM sub-mode "CS_TERM_LAST_PLAY" plays it back as "REPLAY_VS" with the same rounds and
// winners.
#include <gtest/gtest.h>

#include <string>

#include "arcade/src/select/play_mode.h"
#include "cs/term_replay.h"
#include "port/host_record.h"
#include "port/mode.h"
#include "port/task.h"
#include "tests/motion/motion_root.h"
#include "tests/support/boot_root.h"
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

TEST(TermReplayRoad, AVersusMatchIsKeptAndPlayedBack)
{
    BootModule module(false);
    std::string error;
    ASSERT_TRUE(datagen::write_root(module.root().path(), datagen::sample_root_files(), &error)) << error;
    ASSERT_EQ(module.start(0x0100010100C7ull), 0);
    FrameRecord frame{};
    auto step = [&](int32_t f) {
        frame.flags = FRAME_FLAG_START_ALLOWED;
        frame.pad[0].buttons = f % 60 == 30 ? 0x1 : 0;
        frame.pad[1].buttons = f % 60 == 30 ? 0x1 : 0;
        module.frame(&frame);
    };
    for (int32_t f = 0; f < 1200 && get_mode_state()->sub_mode != SUB_CS_TITLE; ++f) step(1);
    ASSERT_EQ(get_mode_state()->sub_mode, SUB_CS_TITLE);

    // Play mode 4 with one one-second round to win.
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
    ASSERT_TRUE(term_replay_available()) << played;
    const std::string original = judged_rounds(played);
    ASSERT_NE(original, "") << played;

    // The replay: its judged rounds are read as they come.
    // As the terminal menu asks for it: the mode, then its replay sub-mode.
    request_mode(MODE_CS_TERM);
    request_sub_mode(SUB_CS_TERM_LAST_PLAY);
    std::string replay_log;
    bool replaying = false;
    for (int32_t g = 0; g < 8000; ++g) {
        step(g);
        replaying = replaying || get_mode_state()->sub_mode == SUB_CS_TERM_LAST_PLAY;
        replay_log += MotionRoot::output();
        if (g % 100 == 99 && judged_rounds(replay_log).size() >= original.size()) break;
    }
    EXPECT_TRUE(replaying);
    EXPECT_EQ(judged_rounds(replay_log), original) << replay_log;
    module.stop();
}

}  // namespace
