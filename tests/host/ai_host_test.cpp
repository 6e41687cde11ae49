// The AI brains in a versus match run through the host session: with the monitor's drive
// override the brains drive both players' fighters from the fight's first frame, their words
// reach both "ROB_CONTROL" key histories, each round start counts a bout against the other's
// character, and two sessions give the same words frame by frame; without the override the
// brains only watch. Watching brains learn and draw from what they learned; AI files queued before
// the first round load into the brains, which keep them and drive from them.
#include <gtest/gtest.h>

#include <algorithm>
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
#include "tests/host/console_presses.h"
#include "tests/support/build_paths.h"
#include "tests/support/host_run.h"
#include "host/module_symbol.h"
#include "tests/support/sample_root_copy.h"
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
        setup_by_type = reinterpret_cast<void (*)(int32_t, int32_t, int32_t)>(module_symbol(entry, "_Z16ai_setup_by_typeiii"));
        files_request = reinterpret_cast<void (*)()>(module_symbol(entry, "_Z16ai_files_requestv"));
    }
    bool found() const { return monitor && brain && seed && ctrl && setup_by_type && files_request; }
    AiMonitor* (*monitor)(int32_t) = nullptr;
    AiBrain* (*brain)(int32_t) = nullptr;
    void (*seed)(uint32_t, int32_t) = nullptr;
    TaskRobCtrl* (*ctrl)(int32_t) = nullptr;
    void (*setup_by_type)(int32_t, int32_t, int32_t) = nullptr;
    void (*files_request)() = nullptr;
};

bool in_fight(const AiSymbols& sym, int32_t p)
{
    const TaskRobCtrl* task = sym.ctrl(p);
    return task && task->block && task->handle && task->handle->get_control_mode() == 4;
}

// Starts the console start with 30-second rounds (life 199, one round to win) and runs it with
// the menu presses up to the first frame in which both fighters fight; `before` runs after the
// start. An empty text when the fight was reached, else what went wrong (also when the module's
// functions are not found).
template <class Before>
std::string start_to_fight(HostSession& session, const AiSymbols& sym, const std::string& root, PadScript* pads,
                           int* frame, Before&& before)
{
    if (!sym.found()) return "the module's functions were not found";
    std::string presses;
    presses += start_presses(120, 6000, false, true, true, 1200);
    std::string error;
    if (!pads->load_text(presses, &error)) return error;
    if (session.start(root, 0x02001E0100C7) != 0) return "the module did not start";
    before();
    for (*frame = 0; *frame < 6000 && !(in_fight(sym, 0) && in_fight(sym, 1)); ++*frame) {
        pads->apply(uint64_t(*frame), session.frame_record().pad);
        if (session.frame() == -1) break;
    }
    return in_fight(sym, 0) && in_fight(sym, 1) ? "" : "no fight";
}

// A run in a second session of its own, its output dropped; the session stops cleanly.
template <class Run>
auto in_second_session(Run&& run)
{
    HostSession second;
    std::string error;
    EXPECT_TRUE(second.load(test_run_module_path(), &error)) << error;
    ::testing::internal::CaptureStdout();
    auto result = run(second);
    EXPECT_EQ(second.stop(), 0);
    second.unload();
    EXPECT_EQ(second.end_sdk(), 0u);
    ::testing::internal::GetCapturedStdout();
    return result;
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

// The overrides taken away for 30 frames of a fight (the brains attack, so fights end by
// knock-out and a fight is sure only at its start): frames in which both brains only watch.
void watch(const AiSymbols& sym, HostSession& session, const PadScript& pads, int* frame, FightRun* r)
{
    for (int32_t p = 0; p < 2; ++p) sym.monitor(p)->drive_override = 0;
    for (int i = 0; i < 30; ++i, ++*frame) {
        pads.apply(uint64_t(*frame), session.frame_record().pad);
        session.frame();
        bool watching = true;
        for (int32_t p = 0; p < 2; ++p) {
            const AiBrain* b = sym.brain(p);
            watching = watching && !b->has(1) && b->has(27) && b->output.word == 0;
        }
        if (watching) ++r->watching_frames;
    }
    for (int32_t p = 0; p < 2; ++p) sym.monitor(p)->drive_override = 2;
}

// Runs a session with both drive overrides up to the first fight, reseeds stream 0 there and
// records both brains' words for `frames` frames; at the start of the second fight the overrides
// are taken away for 30 frames.
FightRun run_fight(HostSession& session, const std::string& root, int frames)
{
    FightRun r;
    AiSymbols sym(session);
    PadScript pads;
    int frame = 0;
    r.failure = start_to_fight(session, sym, root, &pads, &frame, [&] {
        for (int32_t p = 0; p < 2; ++p) sym.monitor(p)->drive_override = 2;
    });
    if (!r.failure.empty()) return r;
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
        if (both && !fighting && ++r.fights == 2) watch(sym, session, pads, &frame, &r);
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
    return r;
}

TEST_F(AiHost, BothBrainsDriveWithTheDriveOverrideAndTwoSessionsGiveTheSameWords)
{
    AiTempRoot root;
    ASSERT_FALSE(root.dir.empty());
    std::string error;
    ASSERT_TRUE(copy_sample_root(root.dir, &error)) << error;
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

    const FightRun again =
        in_second_session([&](HostSession& second) { return run_fight(second, root.dir, int(first.first_fight) + 2); });
    ASSERT_EQ(again.failure, "");
    // The first fight, whose frames follow the reseed whatever the loads did before it (the
    // brains attack, so it ends by knock-out well before its 30 seconds).
    ASSERT_GT(first.first_fight, 60u);
    EXPECT_EQ(again.first_fight, first.first_fight);
    for (int32_t p = 0; p < 2; ++p) {
        ASSERT_GE(again.words[p].size(), first.first_fight);
        for (size_t i = 0; i < first.first_fight; ++i)
            ASSERT_EQ(again.words[p][i], first.words[p][i]) << "player " << p << " frame " << i;
    }
}

// A session of the console start whose pads only get through the menus: up to the first fight,
// then `watch` frames in which the brains watch, then `drive` frames with both drive overrides.
// With `files`, both sides' AI files are queued and requested on the first frame.
struct LearnRun {
    int32_t learning_frames = 0;  // fight frames in which both brains learn with status 5, 6 or 7
    int32_t fight_frames = 0;
    uint8_t start_stance[2] = {};
    size_t combos[2] = {};
    uint32_t loaded[2] = {};
    int32_t last_chara[2] = {};
    int32_t entry_attacks = 0;    // driving frames executing an attack of near-list entries 1 to 3
    std::vector<uint32_t> words[2];
    std::string failure;
};

LearnRun run_learning(HostSession& session, const std::string& root, int watch, int drive, bool files)
{
    LearnRun r;
    AiSymbols sym(session);
    PadScript pads;
    int frame = 0;
    r.failure = start_to_fight(session, sym, root, &pads, &frame, [&] {
        if (!files) return;
        sym.setup_by_type(0, 0, 0);
        sym.setup_by_type(1, 0, 1);
        sym.files_request();
    });
    if (!r.failure.empty()) return r;
    sym.seed(20261217, 0);
    for (int i = 0; i < watch + drive; ++i, ++frame) {
        if (i == watch)
            for (int32_t p = 0; p < 2; ++p) sym.monitor(p)->drive_override = 2;
        pads.apply(uint64_t(frame), session.frame_record().pad);
        if (session.frame() == -1) {
            r.failure = "the game ended";
            return r;
        }
        const bool both = in_fight(sym, 0) && in_fight(sym, 1);
        if (i < watch && both && sym.brain(0)->has(28) && sym.brain(1)->has(28)) {
            ++r.fight_frames;
            bool learning = true;
            for (int32_t p = 0; p < 2; ++p) {
                const int32_t status = sym.monitor(p)->status_code;
                learning = learning && sym.brain(p)->has(27) && status >= 5 && status <= 7;
            }
            if (learning) ++r.learning_frames;
        }
        if (i >= watch)
            for (int32_t p = 0; p < 2; ++p) {
                const AiBrain* b = sym.brain(p);
                r.words[p].push_back(uint32_t(b->output.word));
                const int32_t c = p;  // players 0 and 1 fight as characters 0 and 1
                const int32_t main = b->attack_main;
                if (main == 0x1000 + 100 + c || main == 0x10 || main == 0x1000 + 200 + c) ++r.entry_attacks;
            }
    }
    for (int32_t p = 0; p < 2; ++p) {
        const AiBrain* b = sym.brain(p);
        r.start_stance[p] = b->learn.start_stance[0];
        r.combos[p] = b->combos.learned.size();
        r.loaded[p] = b->loaded_file;
        r.last_chara[p] = b->last_chara;
    }
    return r;
}

TEST_F(AiHost, WatchingBrainsLearnAndDrawFromWhatTheyLearned)
{
    AiTempRoot root;
    ASSERT_FALSE(root.dir.empty());
    std::string error;
    ASSERT_TRUE(copy_sample_root(root.dir, &error)) << error;
    const LearnRun first = run_learning(session, root.dir, 600, 300, false);
    ASSERT_EQ(first.failure, "");
    finish();
    // Both brains learn in every fight frame; each fight start counted the first start stance;
    // idle pads land no combo.
    EXPECT_GT(first.fight_frames, 300);
    EXPECT_EQ(first.learning_frames, first.fight_frames);
    // Driving, the brains then press words drawn from what they learned.
    for (int32_t p = 0; p < 2; ++p) {
        EXPECT_NE(std::count(first.words[p].begin(), first.words[p].end(), 0u), std::ptrdiff_t(first.words[p].size())) << p;
        EXPECT_GT(first.start_stance[p], 0) << p;
        EXPECT_EQ(first.combos[p], 0u) << p;
        EXPECT_EQ(first.loaded[p], 0u) << p;
    }

    const LearnRun again = in_second_session([&](HostSession& second) { return run_learning(second, root.dir, 600, 300, false); });
    ASSERT_EQ(again.failure, "");
    for (int32_t p = 0; p < 2; ++p) EXPECT_EQ(again.words[p], first.words[p]) << p;
}

TEST_F(AiHost, QueuedAiFilesLoadBeforeTheFirstRoundAndDriveTheBrains)
{
    AiTempRoot root;
    ASSERT_FALSE(root.dir.empty());
    std::string error;
    ASSERT_TRUE(copy_sample_root(root.dir, &error)) << error;
    const LearnRun first = run_learning(session, root.dir, 60, 900, true);
    ASSERT_EQ(first.failure, "");
    const std::string& out = finish();
    EXPECT_EQ(out.find("restore failed"), std::string::npos) << out;
    // File 2500 (a record) and 2730 (text) are kept at round start: same characters.
    EXPECT_EQ(first.loaded[0], 2500u);
    EXPECT_EQ(first.loaded[1], 2730u);
    EXPECT_EQ(first.last_chara[0], 0);
    EXPECT_EQ(first.last_chara[1], 1);
    EXPECT_GT(first.entry_attacks, 0);

    const LearnRun again = in_second_session([&](HostSession& second) { return run_learning(second, root.dir, 60, 900, true); });
    ASSERT_EQ(again.failure, "");
    for (int32_t p = 0; p < 2; ++p) EXPECT_EQ(again.words[p], first.words[p]) << p;
}

}  // namespace
