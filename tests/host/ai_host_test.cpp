// The AI brains in a versus match run through the host session: with the monitor's drive
// override the brains drive both players' fighters from the fight's first frame, their words
// reach both "ROB_CONTROL" key histories, each round start counts a bout against the other's
// character, and two sessions give the same words frame by frame; without the override the
// brains only watch.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "arcade/src/ai/ai_brain.h"
#include "arcade/src/ctrl/combo_data.h"
#include "arcade/src/ctrl/rob_ctrl_handle.h"
#include "arcade/src/ctrl/rob_ctrl_task.h"
#include "host/pad_script.h"
#include "tests/support/build_paths.h"
#include "tests/support/host_run.h"
#include "host/module_symbol.h"
#include "tools/datagen/sample_root.h"

namespace {

class AiHost : public HostRun {};

struct AiTempRoot {
    AiTempRoot()
    {
        char pattern[] = "/tmp/kovra_ai_XXXXXX";
        if (mkdtemp(pattern)) dir = pattern;
    }
    ~AiTempRoot()
    {
        std::error_code ignored;
        if (!dir.empty()) std::filesystem::remove_all(dir, ignored);
    }
    std::string dir;
};

// The module's own functions that the test reaches.
struct AiSymbols {
    explicit AiSymbols(const HostSession& s)
    {
        const void* entry = reinterpret_cast<const void*>(s.start_function());
        monitor = reinterpret_cast<AiMonitor* (*)(int32_t)>(module_symbol(entry, "_Z16get_combo_recordi"));
        brain = reinterpret_cast<AiBrain* (*)(int32_t)>(module_symbol(entry, "_Z8ai_braini"));
        seed = reinterpret_cast<void (*)(uint32_t, int32_t)>(module_symbol(entry, "_Z11random_seedji"));
        ctrl = reinterpret_cast<TaskRobCtrl* (*)(int32_t)>(module_symbol(entry, "_Z17get_rob_ctrl_taski"));
    }
    bool found() const { return monitor && brain && seed && ctrl; }
    AiMonitor* (*monitor)(int32_t) = nullptr;
    AiBrain* (*brain)(int32_t) = nullptr;
    void (*seed)(uint32_t, int32_t) = nullptr;
    TaskRobCtrl* (*ctrl)(int32_t) = nullptr;
};

bool in_fight(const AiSymbols& sym, int32_t p)
{
    const TaskRobCtrl* task = sym.ctrl(p);
    return task && task->block && task->handle && task->handle->get_control_mode() == 4;
}

struct FightRun {
    std::vector<uint32_t> words[2];
    int32_t fights = 0;          // fights begun, the first included
    size_t first_fight = 0;      // frames of the first fight
    int32_t lever_frames = 0;    // frames with bit 8 or 9 in a word
    int32_t mismatches = 0;      // fight frames whose key history does not hold the word
    int32_t bouts[2] = {};       // each brain's bouts against the other's character
    int32_t watching_frames = 0; // frames without the override in which both only watch
    std::string failure;
};

// Runs a session with both drive overrides up to the first fight, reseeds stream 0 there, records
// both brains' words for `frames` frames and then takes the overrides away for a few frames.
FightRun run_fight(HostSession& session, const std::string& root, int frames)
{
    FightRun r;
    AiSymbols sym(session);
    if (!sym.found()) {
        r.failure = "the module's functions were not found";
        return r;
    }
    std::string presses;
    for (int f = 120; f < 6000; f += 120) presses += std::to_string(f) + " 0 0x100\n" + std::to_string(f + 1) + " 0 0\n";
    PadScript pads;
    std::string error;
    if (!pads.load_text(presses, &error)) {
        r.failure = error;
        return r;
    }
    // The console start with 30-second rounds (life 199, one round to win).
    if (session.start(root, 0x02001E0100C7) != 0) {
        r.failure = "the module did not start";
        return r;
    }
    for (int32_t p = 0; p < 2; ++p) sym.monitor(p)->drive_override = 2;
    int frame = 0;
    for (; frame < 6000 && !(in_fight(sym, 0) && in_fight(sym, 1)); ++frame) {
        pads.apply(uint64_t(frame), session.frame_record().pad);
        if (session.frame() == -1) break;
    }
    if (!(in_fight(sym, 0) && in_fight(sym, 1))) {
        r.failure = "no fight";
        return r;
    }
    for (int32_t p = 0; p < 2; ++p) {
        const AiBrain* b = sym.brain(p);
        if (!b->has(1) || !b->has(28)) r.failure = "a brain does not drive the fight's first frame";
    }
    sym.seed(20261217, 0);
    r.fights = 1;
    bool fighting = true;
    for (int i = 0; i < frames; ++i, ++frame) {
        pads.apply(uint64_t(frame), session.frame_record().pad);
        if (session.frame() == -1) {
            r.failure = "the game ended";
            return r;
        }
        const bool both = in_fight(sym, 0) && in_fight(sym, 1);
        if (both && !fighting) ++r.fights;
        if (!both && r.fights == 1 && r.first_fight == 0) r.first_fight = size_t(i);
        fighting = both;
        for (int32_t p = 0; p < 2; ++p) {
            const uint32_t word = uint32_t(sym.brain(p)->output.word);
            r.words[p].push_back(word);
            if (word & 0x300u) ++r.lever_frames;
            if (both && sym.ctrl(p)->block->history.last_mask != int32_t(word & 0x33Fu)) ++r.mismatches;
        }
    }
    r.bouts[0] = sym.brain(0)->bouts[1];
    r.bouts[1] = sym.brain(1)->bouts[0];
    for (int32_t p = 0; p < 2; ++p) sym.monitor(p)->drive_override = 0;
    for (int i = 0; i < 30; ++i, ++frame) {
        pads.apply(uint64_t(frame), session.frame_record().pad);
        session.frame();
        bool watching = true;
        for (int32_t p = 0; p < 2; ++p) {
            const AiBrain* b = sym.brain(p);
            watching = watching && !b->has(1) && b->has(27) && b->output.word == 0;
        }
        if (watching) ++r.watching_frames;
    }
    return r;
}

TEST_F(AiHost, BothBrainsDriveWithTheDriveOverrideAndTwoSessionsGiveTheSameWords)
{
    AiTempRoot root;
    ASSERT_FALSE(root.dir.empty());
    std::string error;
    ASSERT_TRUE(datagen::write_root(root.dir, datagen::sample_root_files(), &error)) << error;
    constexpr int kFrames = 2400;
    const FightRun first = run_fight(session, root.dir, kFrames);
    ASSERT_EQ(first.failure, "");
    const std::string& out = finish();
    EXPECT_EQ(out.find("stm exec error"), std::string::npos) << out;

    // The words reach the fighters: every fight frame's key history holds its brain's word,
    // lever bits 8 and 9 included.
    EXPECT_EQ(first.mismatches, 0);
    EXPECT_GT(first.lever_frames, 0);
    // Every round start counted one bout against the other's character.
    EXPECT_GE(first.fights, 2);
    EXPECT_EQ(first.bouts[0], first.fights);
    EXPECT_EQ(first.bouts[1], first.fights);
    // Without the override the brains of the two humans only watch.
    EXPECT_EQ(first.watching_frames, 30);

    HostSession second;
    ASSERT_TRUE(second.load(test_module_path(), &error)) << error;
    ::testing::internal::CaptureStdout();
    const FightRun again = run_fight(second, root.dir, int(first.first_fight) + 2);
    EXPECT_EQ(second.stop(), 0);
    second.unload();
    EXPECT_EQ(second.end_sdk(), 0u);
    ::testing::internal::GetCapturedStdout();
    ASSERT_EQ(again.failure, "");
    // The first fight, whose frames follow the reseed whatever the loads did before it.
    ASSERT_GT(first.first_fight, 600u);
    EXPECT_EQ(again.first_fight, first.first_fight);
    for (int32_t p = 0; p < 2; ++p) {
        ASSERT_GE(again.words[p].size(), first.first_fight);
        for (size_t i = 0; i < first.first_fight; ++i)
            ASSERT_EQ(again.words[p][i], first.words[p][i]) << "player " << p << " frame " << i;
    }
}

}  // namespace
