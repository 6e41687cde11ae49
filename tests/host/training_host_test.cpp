// Free training run through the host session on the sample root: from the menu the training
// starts (play mode 8), the select step takes both characters and the stage, the training
// versus enters both fighters, the pause menu records a take of the dummy played with the
// player's pad and plays it back pass after pass; ending from the pause menu ends the training.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "arcade/src/ctrl/rob_ctrl_handle.h"
#include "arcade/src/ctrl/rob_ctrl_task.h"
#include "arcade/src/motion/mothead.h"
#include "arcade/src/rob/rob_impl.h"
#include "arcade/src/training/trn_cmd_file.h"
#include "arcade/src/training/trn_cmd_mng.h"
#include "arcade/src/training/trn_cmd_start_pos.h"
#include "arcade/src/training/trn_cmd_pause.h"
#include "arcade/src/training/trn_free_mng.h"
#include "arcade/src/training/trn_free_pause.h"
#include "arcade/src/training/trn_frame_disp.h"
#include "arcade/src/training/trn_mng.h"
#include "arcade/src/training/trn_vs.h"
#include "host/host_media.h"
#include "host/module_symbol.h"
#include "port/input.h"
#include "tests/support/host_run.h"
#include "tests/support/sample_root_copy.h"
#include "tests/training/trn_cmd_fixture.h"
#include "tools/datagen/motion_writers.h"
#include "tools/datagen/sample_root.h"

namespace {

struct TrainingTempRoot {
    TrainingTempRoot()
    {
        char pattern[] = "/tmp/kovra_trn_XXXXXX";
        if (mkdtemp(pattern)) dir = pattern;
    }
    ~TrainingTempRoot()
    {
        std::error_code ignored;
        if (!dir.empty()) std::filesystem::remove_all(dir, ignored);
    }
    std::string dir;
};

// Host pad bits.
constexpr uint32_t kTrnHostDecide = 0x1;
constexpr uint32_t kTrnHostCancel = 0x2;
constexpr uint32_t kTrnHostMask8 = 0x4;  // pad button mask 0x8 (and the guard button)
constexpr uint32_t kTrnHostStart = 0x100;
constexpr uint32_t kTrnHostReset = 0x200;
constexpr uint32_t kTrnHostDown = 1u << 13;
constexpr uint32_t kTrnHostRight = 1u << 15;

// The module's functions the test reaches.
struct TrainingSymbols {
    explicit TrainingSymbols(const HostSession& s)
    {
        const void* entry = reinterpret_cast<const void*>(s.start_function());
        mode_name = reinterpret_cast<const char* (*)()>(module_symbol(entry, "_Z17get_cur_mode_namev"));
        start_mode = reinterpret_cast<void (*)(int32_t, uint8_t)>(module_symbol(entry, "_Z19start_training_modeih"));
        running = reinterpret_cast<bool (*)()>(module_symbol(entry, "_Z19is_training_runningv"));
        vs = reinterpret_cast<TaskTrnVs* (*)()>(module_symbol(entry, "_Z15get_trn_vs_taskv"));
        mng = reinterpret_cast<TaskTrnMng* (*)()>(module_symbol(entry, "_Z16get_trn_mng_taskv"));
        pause = reinterpret_cast<TaskTrnFreePause* (*)()>(module_symbol(entry, "_Z23get_trn_free_pause_taskv"));
        ctrl = reinterpret_cast<RobCtrlHandle* (*)(int32_t)>(module_symbol(entry, "_Z19get_rob_ctrl_handlei"));
        impl = reinterpret_cast<TaskTrnImpl* (*)()>(module_symbol(entry, "_Z17get_trn_impl_taskv"));
        sequence = reinterpret_cast<void* (*)()>(module_symbol(entry, "_Z17get_game_sequencev"));
    }
    bool found() const { return mode_name && start_mode && running && vs && mng && pause && ctrl && impl && sequence; }
    void* (*sequence)() = nullptr;
    const char* (*mode_name)() = nullptr;
    void (*start_mode)(int32_t, uint8_t) = nullptr;
    bool (*running)() = nullptr;
    TaskTrnVs* (*vs)() = nullptr;
    TaskTrnMng* (*mng)() = nullptr;
    TaskTrnFreePause* (*pause)() = nullptr;
    RobCtrlHandle* (*ctrl)(int32_t) = nullptr;
    TaskTrnImpl* (*impl)() = nullptr;
};

bool is_task_alive_in(const Task* task) { return task && task->phase == TASK_PHASE_CTRL; }

class TrainingHost : public HostRun {
protected:
    // One frame with both pads.
    bool step(uint32_t pad0 = 0, uint32_t pad1 = 0)
    {
        session.frame_record().pad[0].buttons = pad0;
        session.frame_record().pad[1].buttons = pad1;
        ++frame;
        return session.frame() != -1;
    }
    // Presses on one frame and lets go on the next.
    bool press(uint32_t pad0, uint32_t pad1 = 0) { return step(pad0, pad1) && step(); }
    // Runs frames until the condition holds; the presses on every `period`-th frame.
    template <class Until>
    bool run_until(Until until, int limit, uint32_t pad0 = 0, int period = 30)
    {
        for (int i = 0; i < limit; ++i) {
            if (until()) return true;
            if (!step(i % period == period - 1 ? pad0 : 0)) return false;
        }
        return until();
    }
    // The sample root, the console start, the menu, free training (play mode 8), the select
    // step (the player's character, the dummy's, the stage) and the fight; the media calls made
    // before the training. The versus takes `field_flag` as its field option (the training
    // manager gives 0; the run sets 1 between the preparation and the fighters' entry) and
    // leaves the stage's field collision, which its load puts in state 1, in that state.
    size_t reach_fight(const TrainingSymbols& sym, uint8_t field_flag = 0)
    {
        std::string error;
        if (root.dir.empty() || !copy_sample_root(root.dir, &error)) {
            check(false, "no root: " + error);
            return 0;
        }
        if (!check(session.start(root.dir, 0) == 0, "the module did not start")) return 0;
        check(run_until([&] { return std::strcmp(sym.mode_name(), "MENU") == 0; }, 3000,
                        kTrnHostStart | kTrnHostDecide),
              "no menu");
        const size_t calls = session.media().calls().size();
        sym.start_mode(8, 0);
        check(run_until([&] { return sym.running(); }, 100), "the training did not start");
        TaskTrnVs* vs = sym.vs();
        check(run_until(
                  [&] {
                      if (vs->loaded && vs->state == 0 && !vs->rob_management) vs->field_flag = field_flag;
                      return vs->state == 4 && is_task_alive_in(sym.pause());
                  },
                  3000, kTrnHostDecide, 40),
              "no fight");
        const void* entry = reinterpret_cast<const void*>(session.start_function());
        auto loaded = reinterpret_cast<bool (*)()>(module_symbol(entry, "_Z20field_coli_is_loadedv"));
        auto state = reinterpret_cast<uint8_t (*)()>(module_symbol(entry, "_Z20field_coli_get_statev"));
        check(loaded && state && loaded(), "no field collision loaded");
        check(vs->field_flag == field_flag && state && state() == field_flag,
              "field collision state " + std::to_string(state ? state() : -1) + " for the field option " +
                  std::to_string(field_flag));
        return calls;
    }
    // Failures are kept and reported after the run: the session captures the output.
    bool check(bool ok, const std::string& what)
    {
        if (!ok && failure.empty()) failure = what + " (frame " + std::to_string(frame) + ")";
        return ok;
    }
    // Opens the pause list and answers yes to the question of a row.
    void yes_on_row(TaskTrnFreePause* pause, int32_t row)
    {
        if (pause->state == 0) press(kTrnHostStart);
        check(run_until([&] { return pause->state == 3; }, 200), "the pause list did not open");
        for (int i = 0; i < 10 && pause->row < row; ++i) press(kTrnHostDown);
        press(kTrnHostDecide);
        check(run_until([&] { return pause->question.message_window.is_open(); }, 300), "no question");
        press(1u << 12);  // up: yes
        press(kTrnHostDecide);
    }

    // Opens the command-training pause and answers yes to the end question of a row.
    void yes_on_cmd_row(TaskTrnCmdPause* pause, int32_t row)
    {
        press(kTrnHostStart);
        check(run_until([&] { return pause->state == 4; }, 200), "the pause did not open");
        for (int i = 0; i < 10 && pause->row < row; ++i) press(kTrnHostDown);
        press(kTrnHostDecide);
        check(run_until([&] { return pause->question.message_window.is_open(); }, 300), "no question");
        press(1u << 12);  // up: yes
        press(kTrnHostDecide);
    }

    TrainingTempRoot root;
    std::string failure;
    int frame = 0;
};

TEST_F(TrainingHost, FreeTrainingRecordsTheDummyAndPlaysTheTakeBackPassAfterPass)
{
    TrainingSymbols sym(session);
    ASSERT_TRUE(sym.found());
    const size_t calls_at_start = reach_fight(sym, 1);
    TaskTrnFreePause* pause = sym.pause();
    TaskTrnVs* vs = sym.vs();
    const int32_t dummy = vs->partner_side;

    // Pause, row 2, slot 0: record.
    auto open_list = [&] {
        press(kTrnHostStart);
        return run_until([&] { return pause->state == 3; }, 200);
    };
    check(open_list(), "the pause list did not open");
    press(kTrnHostDown);
    press(kTrnHostDown);
    check(pause->row == 2, "row 2 not reached");
    press(kTrnHostDecide);
    check(run_until([&] { return pause->record_menu.state == 2; }, 300), "no record page");
    press(kTrnHostDecide);
    check(run_until([&] { return pause->state == 11; }, 300), "the recording did not start");
    TrnFreeMng* manager = pause->manager;
    check(run_until([&] { return manager->record_mode == 1; }, 300), "no frame was recorded");
    // 600 frames of the dummy played with pad 0: lever, P, K and G in turn.
    const uint32_t moves[] = {1u << 15, 1u << 14, 1u << 12, 1u << 13, 0x1, 0x2, 0x4, 0x8};
    for (int i = 0; i < 600; ++i) step(moves[(i / 15) % 8]);
    press(kTrnHostStart);
    check(run_until([&] { return pause->state == 9 && pause->record_menu.state == 2; }, 300),
          "the record page did not reopen");
    const TrnFreeRecWork& take = manager->takes[0];
    check(take.holds_take() && take.run_index > 8, "the take holds too little");
    // The recorded words, frame by frame.
    std::vector<int32_t> recorded;
    for (int32_t r = 0; r <= take.run_index && take.runs[r].frames > 0; ++r)
        for (int32_t k = 0; k < take.runs[r].frames; ++k) recorded.push_back(take.runs[r].input);

    // B on the slot: play back. Each pass plays the take through the dummy: its controller's
    // word, built as a recorded frame is, equals the take's frame by frame.
    auto dummy_word = [&] {
        RobCtrlHandle* handle = sym.ctrl(dummy);
        if (!handle) return 0;
        return int32_t((handle->get_input() & 0xFFu) | (handle->get_input_flag2() ? 1u << 28 : 0u) |
                       (handle->get_input_flag3() ? 1u << 29 : 0u) | (1u << 30));
    };
    press(kTrnHostMask8);
    check(run_until([&] { return manager->state == 6; }, 600), "the playback did not start");
    std::vector<std::vector<int32_t>> passes{{dummy_word()}};
    for (int i = 0; i < int(recorded.size()) * 2 + 600 && passes.size() < 3; ++i) {
        const int32_t before = manager->state;
        step();
        if (manager->state == 6) passes.back().push_back(dummy_word());
        else if (before == 6) passes.emplace_back();
    }
    check(passes.size() == 3, "fewer than two passes");
    for (size_t p = 0; p + 1 < passes.size(); ++p) {
        check(passes[p].size() >= recorded.size(), "a pass shorter than the take");
        for (size_t i = 0; i < recorded.size() && i < passes[p].size(); ++i)
            if (!check(passes[p][i] == recorded[i], "pass " + std::to_string(p) + " frame " + std::to_string(i) +
                                                            " differs from the take"))
                break;
    }

    // The reset button during playback starts the pass again from the start positions.
    check(run_until([&] { return manager->state == 6; }, 700), "no third pass");
    for (int i = 0; i < 20; ++i) step();
    step(kTrnHostReset);
    check(pause->state == 14 || pause->state == 15, "the reset did not restart the pass");
    check(run_until([&] { return manager->state == 6; }, 600), "the restarted pass did not play");
    check(dummy_word() == recorded[0], "the restarted pass does not start with the take's first frame");

    // The stage's music on stream port 0 since the training started.
    const void* entry = reinterpret_cast<const void*>(session.start_function());
    auto bgm = reinterpret_cast<const char* (*)(int32_t, int32_t)>(module_symbol(entry, "_Z19stage_table_get_bgmii"));
    const char* music = bgm ? bgm(vs->stage_number, 6) : nullptr;
    bool music_played = false;
    for (size_t i = calls_at_start; music && i < session.media().calls().size(); ++i)
        music_played = music_played || session.media().calls()[i].find(music) != std::string::npos;
    check(music_played, std::string("the stage music was not played: ") + (music ? music : "none"));

    // Pause: back to the record page; cancel it; row 9, yes: the training ends.
    press(kTrnHostStart);
    check(run_until([&] { return pause->state == 9 && pause->record_menu.state == 2; }, 300),
          "the record page did not reopen after the playback");
    // A filled slot asks before it is overwritten (no: the page stays).
    press(kTrnHostDecide);
    check(run_until([&] { return pause->record_menu.dialog.message_window.is_open(); }, 300),
          "no overwrite question");
    check(pause->record_menu.dialog.text && std::string(pause->record_menu.dialog.text).find(" 1049") != std::string::npos,
          "the overwrite question is not text 1049");
    press(kTrnHostDecide);
    check(run_until([&] { return pause->record_menu.state == 2; }, 300), "the page did not come back");
    press(kTrnHostCancel);
    check(run_until([&] { return pause->state == 3; }, 300), "the list did not reopen");
    yes_on_row(pause, 9);
    check(run_until([&] { return !sym.running(); }, 600), "the training did not end");
    check(sym.mng()->end_code == 1, "end code " + std::to_string(sym.mng()->end_code));
    const std::string& out = finish();
    EXPECT_EQ(failure, "") << out.substr(out.size() > 4000 ? out.size() - 4000 : 0);
    EXPECT_EQ(session.sdk_live_blocks(), 0u);
    EXPECT_EQ(out.find("memory block leak"), std::string::npos);
}

// A real exchange first: the player walks up to the standing dummy and punches; the hit lands
// through the fighters' own chain, and the frame data and hit history displays show it as the
// attack's motion header gives it (see below). Then: the pause pressed on pad 1 opens that pad's
// options and closes the pause after them; row 3 shows the player's command list browse-only;
// yes on row 8 goes back to the select step keeping the game sequence, yes on row 7 starts the
// training again with a new one.
TEST_F(TrainingHost, ThePauseRowsEndTheRunWithTheirCodes)
{
    TrainingSymbols sym(session);
    ASSERT_TRUE(sym.found());
    reach_fight(sym);
    TaskTrnFreePause* pause = sym.pause();
    TaskTrnImpl* impl = sym.impl();

    // What the sample attack's header says, read from the header the module loaded: list 0's
    // type-1 entry is its attack frames {start, end, recovery}, its type-3 entry the attack (the
    // level at byte 6, the damage at byte 8). It has no frame-window entry (types 5 to 42), so its
    // first window keeps the value 0 and the attacker's recovery, the smaller of that window and
    // the recovery frame minus the frame of the hit, is negative: no advantage is measured.
    const void* entry = reinterpret_cast<const void*>(session.start_function());
    auto frame_disp = reinterpret_cast<cs_game_info::TaskGameFrameDisp* (*)()>(
        module_symbol(entry, "_ZN12cs_game_info19get_frame_disp_taskEv"));
    auto hit_hist =
        reinterpret_cast<cs_game_info::TaskHitHist* (*)()>(module_symbol(entry, "_ZN12cs_game_info17get_hit_hist_taskEv"));
    auto head_entry =
        reinterpret_cast<const void* (*)(uint32_t, int32_t, int32_t)>(module_symbol(entry, "_Z19find_mot_head_entryjii"));
    auto head = reinterpret_cast<const MhdHeader* (*)(uint32_t)>(module_symbol(entry, "_Z12get_mot_headj"));
    ASSERT_TRUE(frame_disp && hit_hist && head_entry && head);
    const uint32_t attack = datagen::kSampleAttackMotion;
    const auto s16 = [](const void* p, int at) {
        int16_t v = -1;
        if (p) std::memcpy(&v, static_cast<const uint8_t*>(p) + at, sizeof v);
        return v;
    };
    const void* frames = head_entry(attack, 0, 1);
    const void* hit = head_entry(attack, 0, 3);
    ASSERT_TRUE(frames && hit) << finish();
    const int16_t live_from = s16(frames, 0), live_to = s16(frames, 2), level = s16(hit, 6), damage = s16(hit, 8);
    bool has_window = false;
    for (const MhdBlockItem* i = mhd_header_blocks(head(attack)); i && i->type >= 0; ++i)
        has_window = has_window || (i->type >= 5 && i->type <= 42);
    ASSERT_FALSE(has_window);
    cs_game_info::TaskGameFrameDisp* display = frame_disp();
    cs_game_info::TaskHitHist* marks = hit_hist();
    RobImpl* player = pause->manager->player_detail ? pause->manager->player_detail->rob : nullptr;
    RobImpl* target = pause->manager->partner_detail ? pause->manager->partner_detail->rob : nullptr;
    ASSERT_TRUE(display && marks && player && target) << finish();
    // The training versus opens the display with the mode byte set: the backgrounds at once.
    check(display->mode == 1 && display->holders[0].id != 0 && display->holders[1].id != 0,
          "the frame data panels were not made");
    const auto distance = [&] {
        return std::hypot(player->state.place.position[0] - target->state.place.position[0],
                          player->state.place.position[2] - target->state.place.position[2]);
    };
    for (int i = 0; i < 600 && distance() > 1.3f; ++i) step(kTrnHostRight);
    check(distance() <= 1.3f, "the player did not walk up to the dummy");
    for (int i = 0; i < 20; ++i) step();
    const int16_t before = target->vitality;
    float hit_frame = -1.0f;
    for (int i = 0; i < 60 && hit_frame < 0.0f; ++i) {
        step(i < 3 ? 0x8 : 0);  // punch
        if (target->vitality < before)
            hit_frame = player->state.mot.motion_id == int32_t(attack) ? player->state.mot.motion_frame : -2.0f;
    }
    // In reach from its first live frame, the attack lands on that frame; the display counts the
    // motion's first frame as 1.
    check(hit_frame == float(live_from) && hit_frame <= float(live_to),
          "the attack landed at frame " + std::to_string(hit_frame) + ", live from " + std::to_string(live_from));
    const cs_game_info::FrameDispPlayer& shown = display->players[0];
    check(shown.attack_shown == live_from + 1, "attack frame " + std::to_string(shown.attack_shown));
    check(shown.hit_count == 1 && shown.damage_total == damage && before - target->vitality == damage,
          "hits " + std::to_string(shown.hit_count) + ", damage " + std::to_string(shown.damage_total) + " of " +
              std::to_string(damage));
    check(display->hardened_visible == 0 && display->idle_timer == 120, "an advantage without a frame window");
    // One mark, of the height of the attack's level (1: high, mark 0), at a point of the screen.
    const cs_game_info::TrnHitHistBuf* mark = marks->list.size() == 1 ? marks->list.front() : nullptr;
    check(level == 1 && mark && mark->kind == 0 && mark->holder.id != 0,
          "no high mark for level " + std::to_string(level));
    // It goes after at most 71 control steps (sooner when its layer's animation ends).
    int mark_frames = 0;
    while (mark_frames < 100 && std::find(marks->list.begin(), marks->list.end(), mark) != marks->list.end()) {
        step();
        ++mark_frames;
    }
    check(mark_frames <= 71, "the mark stayed " + std::to_string(mark_frames) + " frames");
    // 120 frames after the last event, with no combo running, the panels clear.
    check(run_until([&] { return display->idle_timer < 0; }, 900), "the panels never cleared");
    check(display->players[0].attack_shown == -1 && display->players[0].hit_count == 0,
          "the panels kept the exchange");

    // The dummy's vitality is refilled while its combo counter is below 1.
    RobImpl* dummy = pause->manager->partner_detail ? pause->manager->partner_detail->rob : nullptr;
    if (check(dummy != nullptr, "no dummy fighter")) {
        dummy->vitality = 100;
        step();
        check(dummy->vitality == kTrnFullVitality, "the dummy was not refilled");
    }

    // A fighter out of the free state: 181 frames later both are put back (state 2).
    TaskTrnVs* vs = sym.vs();
    vs->state = 5;
    vs->free_count = 0;
    int frames_to_reset = 0;
    while (frames_to_reset < 300 && vs->state == 5) {
        step();
        ++frames_to_reset;
    }
    check(frames_to_reset == 181 && vs->state == 2, "reset after " + std::to_string(frames_to_reset) + " frames");
    check(run_until([&] { return vs->state == 4; }, 100), "the fight did not resume");

    // Pad 1 joins as the dummy's second pad: row 1, the last dummy mode, decide, start on pad 1.
    press(kTrnHostStart);
    check(run_until([&] { return pause->state == 3; }, 200), "the pause list did not open");
    press(kTrnHostDown);
    press(kTrnHostDecide);
    check(run_until([&] { return pause->state == 6 && pause->cpu_menu.state == 2; }, 300), "the dummy page did not open");
    for (int i = 0; i < 6; ++i) press(kTrnHostRight);
    press(kTrnHostDecide);
    check(run_until([&] { return pause->cpu_menu.entry.message_window.is_open(); }, 300), "no entry window");
    // Without a second pad the entry window's cancel leaves the page open and mode 11 undecided.
    press(kTrnHostCancel);
    check(run_until([&] { return !is_task_alive_in(&pause->cpu_menu.entry); }, 300), "the entry window stays");
    check(run_until([&] { return pause->cpu_menu.state == 2; }, 300), "the dummy page did not come back");
    check(pause->state == 6 && pause->cpu_menu.item_committed_value(0) != 11,
          "mode 11 was decided without a second pad");
    press(kTrnHostDecide);
    check(run_until([&] { return pause->cpu_menu.entry.message_window.is_open(); }, 300), "no second entry window");
    press(0, kTrnHostStart);
    check(run_until([&] { return pause->state == 3; }, 300), "pad 1 did not join");
    check(pause->cpu_menu.entry.joined == 1, "the entry window did not take pad 1");
    check(pause->cpu_menu.item_committed_value(0) == 11, "mode 11 was not decided with the second pad");
    press(kTrnHostCancel);
    check(run_until([&] { return pause->state == 0; }, 100), "the pause did not close after the join");

    press(0, kTrnHostStart);
    check(pause->pause_pad == 1, "the pause pad is not pad 1");
    // The pause opens pad 1's button assignment; its decide on pad 1 closes it, and the pause.
    for (int i = 0; i < 10 && pause->state != 0; ++i) {
        press(0, kTrnHostDecide);
        run_until([&] { return pause->state == 0; }, 40);
    }
    check(pause->state == 0, "the options did not close the pause: state " + std::to_string(pause->state));
    check(!pause->manager->suspended, "the manager stays suspended");

    // Row 3 opens the command list browse-only; cancel closes it and the list comes back.
    press(kTrnHostStart);
    check(run_until([&] { return pause->state == 3; }, 200), "the pause list did not open");
    // The list keeps its row (1, from the join).
    for (int i = 0; i < 10 && pause->row < 3; ++i) press(kTrnHostDown);
    check(pause->row == 3, "row 3 not reached");
    press(kTrnHostDecide);
    check(run_until([&] { return pause->command_list.state == 3; }, 300), "the command list did not open");
    check(pause->command_list.browse_only == 1 && pause->command_list.category_count > 0,
          "the command list is not the player's, browse-only");
    check(!pause->command_list.visible.empty(), "the command list shows no entry");
    press(kTrnHostCancel);
    check(run_until([&] { return pause->state == 3; }, 300), "the pause list did not come back");
    press(kTrnHostCancel);
    check(run_until([&] { return pause->state == 0; }, 100), "the pause did not close");

    const void* sequence = sym.sequence();
    yes_on_row(pause, 8);
    check(run_until([&] { return sym.mng()->end_code == 3; }, 100), "row 8 gives no code 3");
    check(run_until([&] { return impl->step == 1; }, 300), "no select step after row 8");
    check(sym.sequence() == sequence, "row 8 made a new game sequence");
    check(run_until([&] { return sym.vs()->state == 4 && is_task_alive_in(pause); }, 3000, kTrnHostDecide, 40),
          "no second fight");
    // The new run starts with the dummy mode back on its first option.
    check(pause->cpu_menu.item_committed_value(0) != 11 && pause->cpu_menu.item_committed_index(0) == 0,
          "the new run kept dummy mode 11");

    yes_on_row(pause, 7);
    check(run_until([&] { return sym.mng()->end_code == 2; }, 100), "row 7 gives no code 2");
    check(run_until([&] { return impl->step == 1 && is_task_alive_in(&*impl->select_step); }, 600),
          "the training did not start again");
    check(sym.running(), "the training ended");
    const std::string& out = finish();
    EXPECT_EQ(failure, "") << out.substr(out.size() > 4000 ? out.size() - 4000 : 0);
    EXPECT_EQ(session.sdk_live_blocks(), 0u);
}

TEST_F(TrainingHost, CommandTrainingJudgesThePlayersMotionsOnTheGymStage)
{
    TrainingSymbols sym(session);
    ASSERT_TRUE(sym.found());
    const void* entry = reinterpret_cast<const void*>(session.start_function());
    auto cmd_pause = reinterpret_cast<TaskTrnCmdPause* (*)()>(module_symbol(entry, "_Z22get_trn_cmd_pause_taskv"));
    auto stage = reinterpret_cast<int32_t (*)()>(module_symbol(entry, "_Z16get_stage_numberv"));
    ASSERT_TRUE(cmd_pause && stage);
    std::string error;
    ASSERT_TRUE(!root.dir.empty() && copy_sample_root(root.dir, &error)) << error;
    ASSERT_EQ(session.start(root.dir, 0), 0);
    check(run_until([&] { return std::strcmp(sym.mode_name(), "MENU") == 0; }, 3000, kTrnHostStart | kTrnHostDecide),
          "no menu");
    const size_t calls_at_start = session.media().calls().size();
    sym.start_mode(7, 0);
    TaskTrnCmdPause* pause = cmd_pause();
    check(run_until([&] { return sym.running(); }, 100), "the training did not start");
    check(run_until([&] { return sym.vs()->state == 4 && is_task_alive_in(pause); }, 3000, kTrnHostDecide, 40),
          "no command training");
    check(stage() == 39, "the stage is " + std::to_string(stage()));
    auto* mng = dynamic_cast<TrnCmdMng*>(sym.mng()->manager.get());
    if (check(mng != nullptr && pause->manager == mng, "no command-training manager bound to the pause")) {
        check(mng->command_count > 0 && mng->command != nullptr && mng->not_gym == 0,
              "no current command of " + std::to_string(mng->command_count));
        check(mng->window != nullptr, "no command window");
    }
    // The player's pad plays the common motions; the standing motion is command 0.
    const auto cue_heard = [&] {
        for (size_t i = calls_at_start; i < session.media().calls().size(); ++i)
            if (session.media().calls()[i].find("xq5r_deshi_charge") != std::string::npos) return true;
        return false;
    };
    check(run_until(cue_heard, 600, kTrnHostMask8, 20), "no success cue");
    if (mng && check(mng->command_index == 1 && mng->window_step == 0 && mng->window_count == 1,
                     "command 1 did not follow in the success frame")) {
        // The finished command's window stays 15 frames; the effect goes 17 frames after.
        check(mng->shown_command != mng->command && mng->layer->by_key.count(1) == 1, "no success effect");
        for (int i = 0; i < 14; ++i) step();
        check(mng->window_step == 0 && mng->shown_command != mng->command, "the next window came early");
        step();
        check(mng->window_step == 2 && mng->shown_command == mng->command, "no window of command 1");
        step();
        check(mng->window_step == 2, "the window steps ended early");
        step();
        check(mng->window_step == 3 && mng->layer->by_key.count(1) == 0, "the effect stays");
    }

    // With repeat set the pause opens the command list at once; its cancel goes back to practice
    // ten frames later.
    if (mng) mng->repeat = 1;
    press(kTrnHostStart);
    check(pause->state == 7 && mng && mng->suspended, "the repeat pause did not open the list");
    check(run_until([&] { return pause->command_list.state == 3; }, 300), "the command list did not open");
    check(pause->command_list.browse_only == 0, "the list is browse-only");
    press(kTrnHostCancel);
    check(run_until([&] { return pause->state == 16; }, 300), "the list's cancel did not close the pause");
    int frames_to_practice = 0;
    while (frames_to_practice < 30 && pause->state != 0) {
        step();
        ++frames_to_practice;
    }
    check(frames_to_practice == 9 && mng && !mng->suspended,
          "practice came back after " + std::to_string(frames_to_practice) + " frames");
    if (mng) mng->repeat = 0;

    // A demonstration plays command 1's script on the player's own fighter until it is ended; a
    // command without a script has none.
    auto start_demo = reinterpret_cast<bool (*)(TrnCmdMng*, int32_t)>(module_symbol(entry, "_ZN9TrnCmdMng10start_demoEi"));
    auto end_demo = reinterpret_cast<void (*)(TrnCmdMng*)>(module_symbol(entry, "_ZN9TrnCmdMng8end_demoEv"));
    if (mng && check(start_demo && end_demo, "no demonstration entry points")) {
        check(!start_demo(mng, 0), "command 0 has a demonstration");
        check(start_demo(mng, 1) && mng->demo == 1 && mng->step == 2, "command 1's demonstration did not start");
        check(run_until([&] { return mng->step == 5; }, 300), "the script was not handed to the player's dummy");
        check(mng->layer->by_name.count("font_demo") == 1, "no demonstration caption");
        end_demo(mng);
        check(mng->step == 1 && mng->demo == 0 && mng->layer->by_name.count("font_demo") == 0,
              "the demonstration did not end");
    }

    // With repeat a success keeps the command and forgets the history.
    auto select_command =
        reinterpret_cast<void (*)(TrnCmdMng*, int32_t)>(module_symbol(entry, "_ZN9TrnCmdMng14select_commandEi"));
    if (mng && check(select_command != nullptr, "no select_command")) {
        select_command(mng, 0);
        mng->repeat = 1;
        const size_t calls = session.media().calls().size();
        const auto heard_again = [&] {
            for (size_t i = calls; i < session.media().calls().size(); ++i)
                if (session.media().calls()[i].find("xq5r_deshi_charge") != std::string::npos) return true;
            return false;
        };
        check(run_until(heard_again, 600, kTrnHostMask8, 20), "no success with repeat");
        check(mng->command_index == 0 && mng->history.write == mng->history.oldest,
              "repeat moved on or kept the history");
        mng->repeat = 0;
    }

    // A data reload stops the fighters until the files are back and resumes at the same command.
    if (mng) {
        const int32_t index = mng->command_index;
        mng->step = 6;
        step();
        check(mng->step == 7 && mng->command == nullptr, "the reload did not start");
        check(run_until([&] { return mng->step == 1; }, 600), "the reload did not end");
        check(mng->command_index == index && mng->command != nullptr, "the reload changed the command");
    }

    // The pause button inside the item window closes it as cancel does.
    press(kTrnHostStart);
    check(run_until([&] { return pause->state == 4; }, 200), "the pause did not open");
    press(kTrnHostStart);
    check(run_until([&] { return pause->state == 16; }, 200) && pause->decided == 0,
          "the pause button did not close the window");
    check(run_until([&] { return pause->state == 0; }, 30), "practice did not come back");

    // "No" to an end question keeps the row; the last row's yes ends the training.
    press(kTrnHostStart);
    check(run_until([&] { return pause->state == 4; }, 200), "the pause did not open");
    for (int i = 0; i < 10 && pause->row < 6; ++i) press(kTrnHostDown);
    press(kTrnHostDecide);
    check(run_until([&] { return pause->question.message_window.is_open(); }, 300), "no question on row 6");
    press(kTrnHostDecide);  // the default answer: no
    check(run_until([&] { return pause->state == 4; }, 300) && pause->row == 6, "no did not keep row 6");
    // Yes on row 6 ends with code 2: the training starts again and comes back to a command.
    press(kTrnHostDecide);
    check(run_until([&] { return pause->question.message_window.is_open(); }, 300), "no second question on row 6");
    press(1u << 12);  // up: yes
    press(kTrnHostDecide);
    check(run_until([&] { return sym.mng()->end_code == 2; }, 100), "row 6 gives no code 2");
    check(run_until([&] { return !is_task_alive_in(pause); }, 100), "the pause outlived the training run");
    check(run_until([&] { return sym.vs()->state == 4 && is_task_alive_in(pause); }, 3000, kTrnHostDecide, 40),
          "command training did not start again");
    press(kTrnHostStart);
    check(run_until([&] { return pause->state == 4; }, 200), "the pause did not open again");
    for (int i = 0; i < 10 && pause->row < 7; ++i) press(kTrnHostDown);
    press(kTrnHostDecide);
    check(run_until([&] { return pause->question.message_window.is_open(); }, 300), "no question");
    press(1u << 12);  // up: yes
    press(kTrnHostDecide);
    check(run_until([&] { return sym.mng()->end_code == 1; }, 100), "the last row gives no code 1");
    const std::string& out = finish();
    EXPECT_EQ(out.find("### trn cmd data version error ###"), std::string::npos);
    EXPECT_EQ(failure, "") << out.substr(out.size() > 4000 ? out.size() - 4000 : 0);
    EXPECT_EQ(session.sdk_live_blocks(), 0u);
}

// Command training's rules in a run on the sample root: the reset button counts only on the
// player's own pad; action 80 held with 75 pressed reloads the data at the same command; after the
// last usable command the first follows with the history forgotten, as after a command with
// cond_flags bit 5; a command chosen in the pause's list restarts practice there; character 3
// practises a demonstration at 10 drink points, restored after; a success in a demonstration
// neither sounds nor moves on; a demonstration asked for a command without a script returns to
// the list; on stage 11 the mirrored position choice places unmirrored.
TEST_F(TrainingHost, CommandTrainingRulesInARun)
{
    TrainingSymbols sym(session);
    ASSERT_TRUE(sym.found());
    const void* entry = reinterpret_cast<const void*>(session.start_function());
    auto cmd_pause = reinterpret_cast<TaskTrnCmdPause* (*)()>(module_symbol(entry, "_Z22get_trn_cmd_pause_taskv"));
    auto stage = reinterpret_cast<int32_t (*)()>(module_symbol(entry, "_Z16get_stage_numberv"));
    auto input = reinterpret_cast<InputState* (*)(int32_t)>(module_symbol(entry, "_Z9get_inputi"));
    auto mng_ctrl = reinterpret_cast<bool (*)(TrnCmdMng*)>(module_symbol(entry, "_ZN9TrnCmdMng4ctrlEv"));
    auto select_command =
        reinterpret_cast<void (*)(TrnCmdMng*, int32_t)>(module_symbol(entry, "_ZN9TrnCmdMng14select_commandEi"));
    auto next_command =
        reinterpret_cast<void (*)(TrnCmdMng*, bool)>(module_symbol(entry, "_ZN9TrnCmdMng12next_commandEb"));
    auto start_demo = reinterpret_cast<bool (*)(TrnCmdMng*, int32_t)>(module_symbol(entry, "_ZN9TrnCmdMng10start_demoEi"));
    auto end_demo = reinterpret_cast<void (*)(TrnCmdMng*)>(module_symbol(entry, "_ZN9TrnCmdMng8end_demoEv"));
    auto tables = reinterpret_cast<const TrnCmdStartTables*>(module_symbol(entry, "trncmd_start_tables"));
    ASSERT_TRUE(cmd_pause && stage && input && mng_ctrl && select_command && next_command && start_demo && end_demo &&
                tables);
    std::string error;
    ASSERT_TRUE(!root.dir.empty() && copy_sample_root(root.dir, &error)) << error;
    ASSERT_EQ(session.start(root.dir, 0), 0);
    check(run_until([&] { return std::strcmp(sym.mode_name(), "MENU") == 0; }, 3000, kTrnHostStart | kTrnHostDecide),
          "no menu");
    TaskTrnCmdPause* pause = cmd_pause();
    TaskTrnVs* vs = nullptr;
    auto start_command_training = [&](uint8_t option) -> TrnCmdMng* {
        sym.start_mode(7, option);
        check(run_until([&] { return sym.running(); }, 100), "the training did not start");
        check(run_until([&] { return sym.vs()->state == 4 && is_task_alive_in(pause); }, 3000, kTrnHostDecide, 40),
              "no command training");
        vs = sym.vs();
        return dynamic_cast<TrnCmdMng*>(sym.mng()->manager.get());
    };
    TrnCmdMng* mng = start_command_training(0);
    ASSERT_TRUE(mng != nullptr) << finish();
    const size_t calls_at_start = session.media().calls().size();
    const auto cues_since = [&](size_t from) {
        int n = 0;
        for (size_t i = from; i < session.media().calls().size(); ++i)
            n += session.media().calls()[i].find("xq5r_deshi_charge") != std::string::npos;
        return n;
    };
    const auto let_go = [&] { run_until([&] { return vs->state == 4; }, 100); };

    // The reset button: pad 1's does nothing, pad 0's puts both fighters back.
    select_command(mng, 1);
    let_go();
    press(0, kTrnHostReset);
    check(vs->state == 4, "pad 1's reset restarted the command");
    press(kTrnHostReset);
    check(vs->state == 2 || vs->state == 3, "pad 0's reset did not restart the command");
    let_go();

    // Action 80 held with 75 pressed: the data reload, back at the same command. No input source
    // of the module can hold these keyboard actions: the host hands no key events over (the
    // frame record carries pads only) and the modifier word behind 80 (Alt) is always 0, so the
    // run sets them in the hub's record of player 0 and gives the manager one step.
    InputState* in = input(0);
    in->held.set(80);
    in->held.set(75);
    in->pressed.set(75);
    mng_ctrl(mng);
    check(mng->step == 6, "80 with 75 did not start the reload");
    check(run_until([&] { return mng->step == 1; }, 600), "the reload did not end");
    check(mng->command_index == 1 && mng->command != nullptr, "the reload changed the command");
    let_go();

    // After the last usable command (1; command 2 has no sequence) the first, history forgotten.
    next_command(mng, false);
    check(mng->command_index == 0 && mng->history.write == mng->history.oldest, "no wrap to command 0");
    let_go();

    // A success on command 0 hands its matched motions on to command 1, unless the command has
    // cond_flags bit 5.
    for (const bool bit5 : {false, true}) {
        select_command(mng, 0);
        auto* record = const_cast<TrnCmdRecord*>(mng->command);
        const uint8_t flags = record->cond_flags;
        if (bit5) record->cond_flags = uint8_t(flags | 0x20);
        const size_t before = session.media().calls().size();
        check(run_until([&] { return cues_since(before) > 0; }, 600), "no success on command 0");
        check(mng->command_index == 1, "command 1 did not follow");
        check((mng->history.write == mng->history.oldest) == bit5,
              bit5 ? "cond_flags bit 5 handed the history on" : "the matched motions were not handed on");
        record->cond_flags = flags;
        let_go();
    }

    // Character 3 demonstrates at 10 drink points; its own points come back after. A success
    // during the demonstration neither sounds nor moves on.
    RobImpl* player = mng->player_detail ? mng->player_detail->rob : nullptr;
    if (check(player != nullptr, "no player fighter")) {
        const int32_t chara = mng->chara;
        mng->chara = 3;
        player->state.action.drank_point = 7;
        const size_t before = session.media().calls().size();
        check(start_demo(mng, 1), "command 1's demonstration did not start");
        check(run_until([&] { return mng->step == 5; }, 300), "the script was not handed on");
        check(player->state.action.drank_point == 10, "the demonstration does not run at 10 drink points");
        bool succeeded = false;
        for (int i = 0; i < 300; ++i) {
            step();
            succeeded = succeeded || mng->window_step == 0;
            check(mng->command_index == 1, "a success in the demonstration moved on");
        }
        check(succeeded, "the demonstration's motions never succeeded");
        check(cues_since(before) == 0, "a success in the demonstration sounded");
        end_demo(mng);
        check(player->state.action.drank_point == 7, "the drink points were not restored");
        mng->chara = chara;
        let_go();
    }

    // The pause's list with repeat set: up to command 0 and decide: practice restarts there.
    select_command(mng, 1);
    mng->repeat = 1;
    press(kTrnHostStart);
    check(run_until([&] { return pause->command_list.state == 3; }, 300), "the command list did not open");
    press(1u << 12);  // up
    press(kTrnHostDecide);
    check(run_until([&] { return pause->state == 0; }, 300), "the chosen command did not close the pause");
    check(mng->command_index == 0 && !mng->suspended && mng->step == 1, "practice did not restart at command 0");
    mng->repeat = 0;
    let_go();

    // A demonstration asked for a command without a script (command 2) returns to the list.
    auto kill = reinterpret_cast<bool (*)(Task*)>(module_symbol(entry, "_Z9kill_taskP4Task"));
    if (check(kill != nullptr, "no kill_task")) {
        mng->repeat = 1;
        press(kTrnHostStart);
        check(run_until([&] { return pause->command_list.state == 3; }, 300), "the command list did not open");
        // The list ends as if its demonstration had been asked for on command 2.
        kill(&pause->command_list);
        TrnCmdList& list = pause->command_list;
        if (list.category >= 0 && size_t(list.category) < list.entry_per_category.size())
            list.entry_per_category[size_t(list.category)] = 2;
        list.exit_kind = TRN_CMD_LIST_DEMO;
        check(run_until([&] { return pause->state == 7 && is_task_alive_in(&pause->command_list); }, 60),
              "the list did not come back");
        check(mng->demo == 0, "a demonstration without a script started");
        // Its cancel goes back to the pause's list of items (repeat is off now), whose cancel
        // closes the pause.
        check(run_until([&] { return pause->command_list.state == 3; }, 300), "the list did not open again");
        press(kTrnHostCancel);
        check(run_until([&] { return pause->state == 4; }, 300), "the item window did not come back");
        press(kTrnHostCancel);
        check(run_until([&] { return pause->state == 0; }, 300), "the pause did not close");
        mng->repeat = 0;
        let_go();
    }

    // End; the option's stage 11 with the mirrored position: the fighters stand as table B has
    // them, unmirrored.
    mng = nullptr;
    yes_on_cmd_row(pause, 7);
    check(run_until([&] { return !sym.running(); }, 300), "the training did not end");
    check(run_until([&] { return std::strcmp(sym.mode_name(), "MENU") == 0; }, 600), "no menu after the training");
    mng = start_command_training(1);
    check(stage() == 11, "the option trains on stage " + std::to_string(stage()));
    if (check(mng != nullptr && mng->command != nullptr, "no command on stage 11")) {
        const TrnCmdStartRecord& row = tables->b[mng->command->situation];
        pause->position_menu.set_item_choice(0, 1);
        press(kTrnHostReset);
        check(vs->start[mng->player_side].x == row.player.x && vs->start[mng->player_side].z == row.player.z &&
                  vs->start[mng->partner_side].x == row.partner.x,
              "the mirrored choice on stage 11 did not place as table B");
        pause->position_menu.set_item_choice(0, 0);
    }
    (void)calls_at_start;
    const std::string& out = finish();
    EXPECT_EQ(out.find("### trn cmd data version error ###"), std::string::npos);
    EXPECT_EQ(failure, "") << out.substr(out.size() > 4000 ? out.size() - 4000 : 0);
    EXPECT_EQ(session.sdk_live_blocks(), 0u);
}

// On the fixture root the player's own presses make the success: P plays A, K plays B from A,
// and on the frame after B starts the cue reaches the host's sound engine once, with the effect;
// command 1's window follows 15 frames after the success and the effect goes 17 frames after it.
TEST_F(TrainingHost, CommandTrainingSucceedsOnThePlayersPresses)
{
    TrainingSymbols sym(session);
    ASSERT_TRUE(sym.found());
    const void* entry = reinterpret_cast<const void*>(session.start_function());
    auto stage = reinterpret_cast<int32_t (*)()>(module_symbol(entry, "_Z16get_stage_numberv"));
    auto select_command =
        reinterpret_cast<void (*)(TrnCmdMng*, int32_t)>(module_symbol(entry, "_ZN9TrnCmdMng14select_commandEi"));
    auto restart_command = reinterpret_cast<void (*)(TrnCmdMng*)>(module_symbol(entry, "_ZN9TrnCmdMng15restart_commandEv"));
    ASSERT_TRUE(stage && select_command && restart_command);
    std::string error;
    ASSERT_TRUE(!root.dir.empty() && datagen::write_root(root.dir, trn_cmd_fixture::root_files(), &error)) << error;
    for (int side = 0; side < 2; ++side)
        std::memcpy(session.frame_record().button_assign[side], trn_cmd_fixture::kButtonAssign, 8);
    ASSERT_EQ(session.start(root.dir, 0), 0);
    check(run_until([&] { return std::strcmp(sym.mode_name(), "MENU") == 0; }, 3000, kTrnHostStart | kTrnHostDecide),
          "no menu");
    // What the training menu's command training starts.
    sym.start_mode(7, 0);
    check(run_until([&] { return sym.running(); }, 100), "the training did not start");
    check(run_until([&] { return sym.vs()->state == 4 && sym.mng()->manager != nullptr; }, 3000, kTrnHostDecide, 40),
          "no command training");
    check(stage() == 39, "the stage is " + std::to_string(stage()));
    auto* mng = dynamic_cast<TrnCmdMng*>(sym.mng()->manager.get());
    if (check(mng != nullptr, "no command-training manager")) {
        // Command 0 afresh once the select screens' presses (P on pad bit 0) have played out.
        for (int i = 0; i < 60; ++i) step();
        select_command(mng, 0);
        restart_command(mng);
        for (int i = 0; i < 60; ++i) step();
        check(mng->command_index == 0, "command 0 succeeded without a press");
        const size_t calls = session.media().calls().size();
        const auto cues = [&] {
            int n = 0;
            for (size_t i = calls; i < session.media().calls().size(); ++i)
                n += session.media().calls()[i].rfind("sound_player_start ", 0) == 0 &&
                     session.media().calls()[i].find("xq5r_deshi_charge") != std::string::npos;
            return n;
        };
        RobImpl* player = mng->player_detail ? mng->player_detail->rob : nullptr;
        if (check(player != nullptr, "no player fighter")) {
            const auto plays = [&](int32_t motion) {
                return [player, motion] { return player->state.mot.motion_id == motion; };
            };
            step(0x1);  // P
            check(run_until(plays(trn_cmd_fixture::kMotionA), 30), "P did not play A");
            for (int i = 0; i < 5; ++i) step();
            step(0x2);  // K
            check(run_until(plays(trn_cmd_fixture::kMotionB), 30), "K did not play B from A");
            check(cues() == 0 && mng->command_index == 0, "the command succeeded before B started");
            // The manager runs before the fighters: it sees B start in the next frame and takes
            // the command in the frame after that.
            step();
            check(cues() == 0 && mng->command_index == 0, "the command succeeded as B started");
            step();
            check(cues() == 1 && mng->command_index == 1, "no success on the frame after B started");
            check(mng->layer->by_key.count(1) == 1, "no success effect");
            for (int i = 0; i < 14; ++i) step();
            check(mng->shown_command != mng->command, "the next window came early");
            step();
            check(mng->shown_command == mng->command, "no window of command 1 15 frames after");
            step();
            step();
            check(mng->layer->by_key.count(1) == 0, "the effect stays 17 frames after");
            for (int i = 0; i < 120; ++i) step();
            check(cues() == 1, "the cue sounded again");
        }
    }
    const std::string& out = finish();
    EXPECT_EQ(out.find("### trn cmd data version error ###"), std::string::npos);
    EXPECT_EQ(failure, "") << out.substr(out.size() > 4000 ? out.size() - 4000 : 0);
    EXPECT_EQ(session.sdk_live_blocks(), 0u);
}

}  // namespace
