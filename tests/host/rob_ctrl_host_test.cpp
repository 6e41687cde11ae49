// The players' control tasks in a versus match run through the host session: the console start
// reaches the fight of the first round on the sample root, and from then on both "ROB_CONTROL"
// tasks step their controllers once every frame in the fighting mode; the module stops with no
// block left behind.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "arcade/src/ctrl/rob_ctrl_handle.h"
#include "arcade/src/ctrl/rob_ctrl_task.h"
#include "host/host_media.h"
#include "host/pad_script.h"
#include "tests/host/console_presses.h"
#include "tests/support/host_run.h"
#include "host/module_symbol.h"
#include "tests/support/sample_root_copy.h"
#include "tools/datagen/sample_root.h"

namespace {

class RobCtrlHost : public HostRun {};

struct CtrlTempRoot {
    CtrlTempRoot()
    {
        char pattern[] = "/tmp/kovra_ctrl_XXXXXX";
        if (mkdtemp(pattern)) dir = pattern;
    }
    ~CtrlTempRoot()
    {
        std::error_code ignored;
        if (!dir.empty()) std::filesystem::remove_all(dir, ignored);
    }
    std::string dir;
};

bool fight_cue(HostMedia& media)
{
    bool started = false;
    for (const std::string& call : media.calls()) started = started || call == "sound_player_set_cue sy_kovra_go";
    media.clear_calls();
    return started;
}

// Frames noted in a key history: the newest entry's count, plus one per entry begun since.
struct HistoryMark {
    int32_t index;
    int32_t count;
};

TEST_F(RobCtrlHost, BothControlTasksStepEveryFrameOfTheFight)
{
    CtrlTempRoot root;
    ASSERT_FALSE(root.dir.empty());
    std::string error;
    ASSERT_TRUE(copy_sample_root(root.dir, &error)) << error;
    const void* entry = reinterpret_cast<const void*>(session.start_function());
    using TaskOf = TaskRobCtrl* (*)(int32_t);
    auto task_of = reinterpret_cast<TaskOf>(module_symbol(entry, "_Z17get_rob_ctrl_taski"));
    ASSERT_NE(task_of, nullptr);

    std::string presses;
    presses += start_presses(120, 6000);
    PadScript pads;
    ASSERT_TRUE(pads.load_text(presses, &error)) << error;
    // The console start with one-second rounds (life 199, one round to win).
    ASSERT_EQ(session.start(root.dir, 0x0200010100C7), 0);
    int frame = 0;
    bool fighting = false;
    for (; frame < 6000 && !fighting; ++frame) {
        pads.apply(uint64_t(frame), session.frame_record().pad);
        ASSERT_NE(session.frame(), -1);
        fighting = fight_cue(session.media());
    }
    ASSERT_TRUE(fighting);
    // From the fight's start, every frame in the fighting mode notes one frame in each
    // player's key history.
    HistoryMark marks[2] = {};
    int fight_frames = 0;
    for (int i = 0; i < 240; ++i, ++frame) {
        pads.apply(uint64_t(frame), session.frame_record().pad);
        ASSERT_NE(session.frame(), -1);
        bool both = true;
        for (int32_t p = 0; p < 2; ++p) {
            TaskRobCtrl* task = task_of(p);
            ASSERT_NE(task, nullptr);
            const bool in_fight = task->block && task->handle && task->handle->get_control_mode() == 4;
            both = both && in_fight;
            if (!in_fight) continue;
            const CtrlKeyHistory& h = task->block->history;
            const CtrlKeyEntry& e = h.entries[h.index];
            if (fight_frames > 0) {
                if (h.index == marks[p].index)
                    EXPECT_EQ(e.count, marks[p].count + 1) << "player " << p << " frame " << frame;
                else
                    EXPECT_EQ(e.count, 1) << "player " << p << " frame " << frame;
            }
            marks[p] = {h.index, e.count};
        }
        if (!both) {
            if (fight_frames > 0) break;  // the round is over
            continue;
        }
        ++fight_frames;
    }
    EXPECT_GE(fight_frames, 30);
    const std::string& out = finish();
    EXPECT_EQ(out.find("stm exec error"), std::string::npos) << out;
    EXPECT_EQ(out.find("not found."), std::string::npos) << out;
}

}  // namespace
