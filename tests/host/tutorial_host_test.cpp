// The tutorial run through the host session on the sample root: a lesson from its how-to pages
// through ready and go, its goals counted from attack hits and play records, the success message
// and the after-lesson menu; the pause; the lesson whose dummy is another character; and the
// whole path from the console main menu's TRAINING MENU as the pad script kovra-host plays.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "arcade/src/ai/ai_brain.h"
#include "arcade/src/match/play_record.h"
#include "arcade/src/rob/rob_hit_work.h"
#include "arcade/src/rob/rob_impl.h"
#include "arcade/src/training/trn_ai.h"
#include "arcade/src/training/trn_mng.h"
#include "arcade/src/training/trn_ope_menu.h"
#include "arcade/src/training/trn_ope_mng.h"
#include "arcade/src/training/trn_ope_pause.h"
#include "arcade/src/training/trn_vs.h"
#include "cs/menu/cs_menu.h"
#include "cs/system_data.h"
#include "host/host_media.h"
#include "host/module_symbol.h"
#include "tests/support/build_paths.h"
#include "tests/support/host_run.h"
#include "tests/support/host_log_check.h"
#include "tests/support/sample_root_copy.h"
#include "tools/datagen/sample_root.h"

namespace {

struct TutorialTempRoot {
    TutorialTempRoot()
    {
        char pattern[] = "/tmp/kovra_ope_XXXXXX";
        if (mkdtemp(pattern)) dir = pattern;
    }
    ~TutorialTempRoot()
    {
        std::error_code ignored;
        if (!dir.empty()) std::filesystem::remove_all(dir, ignored);
    }
    std::string dir;
};

// Host pad bits.
constexpr uint32_t kOpeDecide = 0x1;
constexpr uint32_t kOpeCancel = 0x2;
constexpr uint32_t kOpePause = 0x100;  // start: pad mask 0x200
constexpr uint32_t kOpeReset = 0x200;  // pad mask 0x100
constexpr uint32_t kOpeUp = 1u << 12;
constexpr uint32_t kOpeDown = 1u << 13;

// What the console windows printed in the last frame.
std::vector<std::string> g_ope_prints;
void ope_print_hook(const CsPrintRecord& r) { g_ope_prints.push_back(r.text); }

// The module's functions the tests reach.
struct TutorialSymbols {
    explicit TutorialSymbols(const HostSession& s)
    {
        const void* e = reinterpret_cast<const void*>(s.start_function());
        auto find = [&](const char* name) { return module_symbol(e, name); };
        mode_name = reinterpret_cast<const char* (*)()>(find("_Z17get_cur_mode_namev"));
        start_mode = reinterpret_cast<void (*)(int32_t, uint8_t)>(find("_Z19start_training_modeih"));
        running = reinterpret_cast<bool (*)()>(find("_Z19is_training_runningv"));
        vs = reinterpret_cast<TaskTrnVs* (*)()>(find("_Z15get_trn_vs_taskv"));
        mng = reinterpret_cast<TaskTrnMng* (*)()>(find("_Z16get_trn_mng_taskv"));
        ope = reinterpret_cast<TrnOpeMng* (*)()>(find("_Z15get_trn_ope_mngv"));
        howto = reinterpret_cast<TaskTrnOpHowto* (*)()>(find("_Z23get_tutorial_howto_taskv"));
        end = reinterpret_cast<TaskTrnOpeEnd* (*)()>(find("_Z21get_tutorial_end_taskv"));
        select = reinterpret_cast<TaskTrnOpeSelect* (*)()>(find("_Z24get_tutorial_select_taskv"));
        pause = reinterpret_cast<TaskTrnOpePause* (*)()>(find("_Z23get_tutorial_pause_taskv"));
        select_lesson = reinterpret_cast<void (*)(int32_t)>(find("_Z22select_tutorial_lessoni"));
        hook_call = reinterpret_cast<void (*)(int32_t, void*)>(find("_Z9hook_calliPv"));
        print_hook = reinterpret_cast<void (*)(CsPrintHook)>(find("_Z17cs_set_print_hookPFvRK13CsPrintRecordE"));
        system_data = reinterpret_cast<CsSystemData* (*)()>(find("_Z15get_system_datav"));
        play_info = reinterpret_cast<TaskGamePlayInfo* (*)(int32_t)>(find("_Z18get_play_info_taski"));
        dummy = reinterpret_cast<TrnAIMain* (*)(int32_t)>(find("_Z11trn_ai_findi"));
        change_lesson = reinterpret_cast<void (*)(TrnOpeMng*, int32_t, bool)>(find("_ZN9TrnOpeMng13change_lessonEib"));
    }
    bool found() const
    {
        return mode_name && start_mode && running && vs && mng && ope && howto && end && select && pause &&
               select_lesson && hook_call && print_hook && system_data && play_info && dummy && change_lesson;
    }
    const char* (*mode_name)() = nullptr;
    void (*start_mode)(int32_t, uint8_t) = nullptr;
    bool (*running)() = nullptr;
    TaskTrnVs* (*vs)() = nullptr;
    TaskTrnMng* (*mng)() = nullptr;
    TrnOpeMng* (*ope)() = nullptr;
    TaskTrnOpHowto* (*howto)() = nullptr;
    TaskTrnOpeEnd* (*end)() = nullptr;
    TaskTrnOpeSelect* (*select)() = nullptr;
    TaskTrnOpePause* (*pause)() = nullptr;
    void (*select_lesson)(int32_t) = nullptr;
    void (*hook_call)(int32_t, void*) = nullptr;
    void (*print_hook)(CsPrintHook) = nullptr;
    CsSystemData* (*system_data)() = nullptr;
    TaskGamePlayInfo* (*play_info)(int32_t) = nullptr;
    TrnAIMain* (*dummy)(int32_t) = nullptr;
    void (*change_lesson)(TrnOpeMng*, int32_t, bool) = nullptr;
};

bool ope_alive(const Task* task) { return task && task->phase == TASK_PHASE_CTRL; }

class TutorialHost : public HostRun {
protected:
    void TearDown() override
    {
        if (sym_ && session.loaded()) sym_->print_hook(nullptr);
        HostRun::TearDown();
    }
    // One frame with both pads; the prints of the frame are kept.
    bool step(uint32_t pad0 = 0, uint32_t pad1 = 0)
    {
        note(0, pad0);
        note(1, pad1);
        FrameRecord& record = session.frame_record();
        record.pad[0].buttons = pad0;
        record.pad[1].buttons = pad1;
        record.flags = 0;
        ++frame;
        g_ope_prints.clear();
        const bool going = session.frame() != -1;
        const uint32_t title = FRAME_FLAG_START_ACCEPTED | FRAME_FLAG_START_TITLE;
        if ((record.flags & title) == title) title_accepted = true;
        return going;
    }
    // The presses in the pad-script form of kovra-host.
    void note(int player, uint32_t buttons)
    {
        if (held[player] == buttons) return;
        held[player] = buttons;
        char line[64];
        std::snprintf(line, sizeof line, "%d %d 0x%X\n", frame, player, buttons);
        script += line;
    }
    bool press(uint32_t pad0) { return step(pad0) && step(); }
    template <class Until>
    bool run_until(Until until, int limit, uint32_t pad0 = 0, int period = 40)
    {
        for (int i = 0; i < limit; ++i) {
            if (until()) return true;
            if (!step(i % period == period - 1 ? pad0 : 0)) return false;
        }
        return until();
    }
    bool check(bool ok, const std::string& what)
    {
        if (!ok && failure.empty()) failure = what + " (frame " + std::to_string(frame) + ")";
        return ok;
    }
    // Media calls since `from` that name the cue.
    int cue_calls(const std::string& cue, size_t from) const
    {
        int n = 0;
        const auto& calls = const_cast<HostSession&>(session).media().calls();
        for (size_t i = from; i < calls.size(); ++i)
            if (calls[i] == "sound_player_start " + cue) ++n;
        return n;
    }
    size_t mark() { return session.media().calls().size(); }
    bool printed(const std::string& tail) const
    {
        for (const std::string& p : g_ope_prints)
            if (p.size() >= tail.size() && p.compare(p.size() - tail.size(), tail.size(), tail) == 0) return true;
        return false;
    }
    // The sample root, the console start, the menu; then the tutorial (play mode 6) at the
    // lesson, its select step decided, until the lesson's how-to runs.
    bool reach_howto(const TutorialSymbols& sym, int32_t lesson)
    {
        sym_ = &sym;
        std::string error;
        if (!check(!root.dir.empty() && copy_sample_root(root.dir, &error),
                   "no root: " + error))
            return false;
        if (!check(session.start(root.dir, 0) == 0, "the module did not start")) return false;
        sym.print_hook(&ope_print_hook);
        check(run_until([&] { return std::strcmp(sym.mode_name(), "MENU") == 0; }, 3000, kOpePause | kOpeDecide, 30),
              "no menu");
        sym.start_mode(6, 0);
        check(run_until([&] { return sym.running(); }, 100), "the tutorial did not start");
        sym.select_lesson(lesson);
        return check(run_until([&] { return ope_alive(sym.howto()) && sym.ope() != nullptr; }, 3000, kOpeDecide),
                     "no how-to");
    }
    // Decides every page of the how-to; the frames from the last page to "sy_kovra_ready".
    void read_pages(const TutorialSymbols& sym)
    {
        TaskTrnOpHowto* howto = sym.howto();
        for (int32_t page = 0; page < howto->page_count; ++page) {
            check(run_until([&] { return howto->text_window.is_open(); }, 200), "page " + std::to_string(page) + " did not open");
            press(kOpeDecide);
        }
    }
    // A player's attack hit (event 21) of the kind.
    void player_hit(const TutorialSymbols& sym, int32_t kind)
    {
        TrnOpeMng* m = sym.ope();
        HitEvent e;
        e.attacker = m && m->player_detail ? m->player_detail->rob : nullptr;
        e.defender = m && m->partner_detail ? m->partner_detail->rob : nullptr;
        e.kind = kind;
        e.player = uint8_t(m ? m->player_side : 0);
        sym.hook_call(21, &e);
    }
    // Ready, 60 frames, go (the pause refused meanwhile); then the lesson runs (state 7).
    void ready_go(const TutorialSymbols& sym, size_t from)
    {
        check(run_until([&] { return cue_calls("sy_kovra_ready", from) == 1; }, 300), "no ready");
        int frames = 0;
        while (frames < 200 && cue_calls("sy_kovra_go", from) == 0) {
            step(frames == 30 ? kOpePause : 0);
            ++frames;
        }
        check(frames == 60, "go came " + std::to_string(frames) + " frames after ready");
        check(sym.pause()->state == 0 && !sym.ope()->suspended, "the pause opened during ready and go");
        check(run_until([&] { return sym.ope()->state == 7; }, 30), "the lesson does not run");
    }
    std::string report()
    {
        if (sym_ && session.loaded()) sym_->print_hook(nullptr);
        sym_ = nullptr;
        const std::string& out = finish();
        return failure + "\n" + out.substr(out.size() > 4000 ? out.size() - 4000 : 0);
    }

    TutorialTempRoot root;
    std::string failure;
    int frame = 0;
    bool title_accepted = false;
    uint32_t held[2] = {};
    std::string script;
    const TutorialSymbols* sym_ = nullptr;
};

TEST_F(TutorialHost, ALessonFromItsPagesThroughItsGoalsToTheNextLesson)
{
    TutorialSymbols sym(session);
    ASSERT_TRUE(sym.found());
    reach_howto(sym, 1);
    TaskTrnOpHowto* howto = sym.howto();
    TrnOpeMng* m = sym.ope();
    check(howto->lesson == 1 && howto->page_count == 3, "not lesson 1's three pages");
    check(sym.vs()->stage_number == 39, "the tutorial is not on stage 39");
    // The pause is refused while the pages show.
    press(kOpePause);
    check(sym.pause()->state == 0 && !m->suspended, "the pause opened over the how-to");
    const size_t pages = mark();
    read_pages(sym);
    const uint32_t unlock_before = sym.system_data()->users[0].unlock_bits;
    ready_go(sym, pages);
    check(m->judge != nullptr && m->goal_a_required == 15, "no judge of lesson 1");
    check(m->goal_window.state != CS_WINDOW_CLOSED, "no goal window");

    // Fifteen hits of the player, one a frame: the fifteenth fills the goal.
    const size_t from = mark();
    bool full = false;
    for (int i = 0; i < 15; ++i) {
        player_hit(sym, 1);
        step();
        full = printed(" : 15/15");
    }
    check(m->goal_a_done == 15 && m->state == 12, "the goal is " + std::to_string(m->goal_a_done) + "/15");
    check(full, "the goal window did not show 15/15");
    check(cue_calls("xq5r_deshi_charge", from) == 15, "the charge cue did not sound for each count");
    step();
    check(m->message_layer->by_key.count(0) == 1, "no success message");
    check(cue_calls("kovra_soudatsu_box_g", from) == 1, "no success cue");

    // The after-lesson menu on row 0 (next); the unlock bit of play mode 6.
    TaskTrnOpeEnd* end = sym.end();
    check(run_until([&] { return ope_alive(end) && end->state == 2; }, 600), "no after-lesson menu");
    check(end->row == 0 && !end->is_item_disabled(0), "the menu is not on an open next row");
    check(!(unlock_before & (1u << 11)) && (sym.system_data()->users[0].unlock_bits & (1u << 11)),
          "the unlock bit 11 was not set");
    press(kOpeDecide);
    check(run_until([&] { return ope_alive(howto) && howto->lesson == 2; }, 300), "next did not open lesson 2's how-to");
    check(m->lesson == 2 && m->judge == nullptr, "the manager is not at lesson 2");
    const std::string out = report();
    EXPECT_EQ(failure, "") << out;
    EXPECT_EQ(session.sdk_live_blocks(), 0u);
}

// Lesson 0 counts goal A from counters 85 and 86 of the player's play record and goal B from 87
// and 88; A met five times does not end it while B is short; counts past five are silent. The
// pause retries keeping the counts, the dummy out of stance is set up again; the pause shows the
// command list, changes the lesson from its lesson select, and its last row ends the tutorial.
TEST_F(TutorialHost, LessonZeroNeedsBothGoalsAndThePauseRetriesAndEnds)
{
    TutorialSymbols sym(session);
    ASSERT_TRUE(sym.found());
    reach_howto(sym, 0);
    TrnOpeMng* m = sym.ope();
    TaskTrnOpePause* pause = sym.pause();
    const size_t pages = mark();
    read_pages(sym);
    ready_go(sym, pages);
    check(m->goal_a_required == 5 && m->goal_b_required == 5, "not lesson 0's goals");

    TaskGamePlayInfo* player = sym.play_info(m->player_side);
    const size_t from = mark();
    for (int i = 0; i < 7; ++i) {
        player->round_counts[85] = 1;
        step();
        check(player->round_counts[85] == 0, "the play record was not cleared after a count");
    }
    check(m->goal_a_done == 5 && m->state == 7, "goal A alone ended the lesson");
    check(cue_calls("xq5r_deshi_charge", from) == 5, "counts past the goal sounded");

    // Pause, retry: the how-to again, then the lesson goes on with its counts.
    press(kOpePause);
    check(run_until([&] { return pause->pause_base.state == 2; }, 200) && m->suspended, "the pause list did not open");
    press(kOpeDown);
    press(kOpeDecide);
    check(run_until([&] { return ope_alive(sym.howto()) && sym.howto()->text_window.is_open(); }, 300),
          "retry did not show the how-to");
    press(kOpeCancel);
    check(run_until([&] { return m->state == 7 && !m->suspended; }, 300), "the retried lesson does not run");
    check(m->goal_a_done == 5 && m->judge != nullptr, "the retry lost the counts");

    // A lesson change from the select without a judge is ignored.
    {
        auto judge = std::move(m->judge);
        sym.change_lesson(m, 3, true);
        check(m->lesson == 0 && m->state == 7, "a change without a judge was taken");
        m->judge = std::move(judge);
    }

    // The character-20 dummy out of stance 0 for more than 120 frames: both put back.
    RobImpl* dummy = m->partner_detail->rob;
    TaskTrnVs* vs = sym.vs();
    run_until([&] { return vs->state == 4; }, 100);
    int frames = 0;
    while (frames < 200 && vs->state != 2) {
        dummy->state.action.kamae = 1;
        step();
        ++frames;
    }
    check(frames == 121, "the dummy was set up again after " + std::to_string(frames) + " frames");
    dummy->state.action.kamae = 0;
    // The reset button puts them back too.
    run_until([&] { return vs->state == 4; }, 100);
    step(kOpeReset);
    check(vs->state == 2, "the reset button did not put the fighters back");
    step();

    // Goal B five times: success.
    for (int i = 0; i < 5; ++i) {
        player->round_counts[87] = 1;
        step();
    }
    check(m->goal_b_done == 5 && m->succeeded == 1, "both goals did not end the lesson");
    check(run_until([&] { return ope_alive(sym.end()) && sym.end()->state == 2; }, 600), "no after-lesson menu");
    // The pause is refused at the lesson's end.
    press(kOpePause);
    check(pause->state == 0 && !m->suspended, "the pause opened at the lesson's end");
    // Lesson select from the after-lesson menu; cancel comes back to the menu.
    press(kOpeDown);
    press(kOpeDown);
    press(kOpeDecide);
    check(run_until([&] { return ope_alive(sym.select()) && sym.select()->state == 2; }, 300), "no lesson select");
    press(kOpeCancel);
    check(run_until([&] { return ope_alive(sym.end()) && sym.end()->state == 2; }, 300), "the menu did not come back");
    press(kOpeUp);
    press(kOpeDecide);  // retry
    check(run_until([&] { return ope_alive(sym.howto()) && sym.howto()->text_window.is_open(); }, 300),
          "retry did not show the how-to");
    press(kOpeCancel);
    check(run_until([&] { return m->state == 7; }, 300), "the lesson does not run again");
    check(m->goal_a_done == 0 && m->goal_b_done == 0, "a new attempt kept the counts");

    // Pause, the command list browse-only; its cancel brings the list back, whose cancel closes
    // the pause.
    press(kOpePause);
    check(run_until([&] { return pause->pause_base.state == 2; }, 200), "the pause list did not open");
    for (int i = 0; i < 6 && pause->pause_base.row < 3; ++i) press(kOpeDown);
    press(kOpeDecide);
    check(run_until([&] { return pause->command_list.state == 3; }, 300), "the command list did not open");
    check(pause->command_list.browse_only == 1, "the command list is not browse-only");
    press(kOpeCancel);
    check(run_until([&] { return pause->state == 3 && pause->pause_base.state == 2; }, 300),
          "the pause list did not come back");
    press(kOpeCancel);
    check(run_until([&] { return pause->state == 0 && !m->suspended; }, 100), "the pause did not close");

    // Pause, the lesson select on the current lesson: lesson 1 decided, its pages come.
    press(kOpePause);
    check(run_until([&] { return pause->pause_base.state == 2; }, 200), "the pause list did not open");
    press(kOpeUp);
    press(kOpeDecide);
    check(run_until([&] { return pause->state == 4 && sym.select()->state == 2; }, 300), "no lesson select");
    check(sym.select()->row == 0 && sym.select()->explain_framed == 1, "the select is not on lesson 0, framed");
    press(kOpeDown);
    press(kOpeDecide);
    check(run_until([&] { return ope_alive(sym.howto()) && sym.howto()->lesson == 1; }, 300),
          "the decided lesson's pages did not come");
    check(m->lesson == 1 && m->goal_a_required == 15, "the manager is not at lesson 1");
    check(run_until([&] { return sym.howto()->text_window.is_open(); }, 300), "no page");
    press(kOpeCancel);
    check(run_until([&] { return m->state == 7; }, 300), "lesson 1 does not run");

    // Pause, the last row, yes: code 1, the training ends.
    press(kOpePause);
    check(run_until([&] { return pause->pause_base.state == 2; }, 200), "the pause list did not open");
    for (int i = 0; i < 6; ++i) press(kOpeDown);
    press(kOpeDecide);
    check(run_until([&] { return pause->question.message_window.is_open(); }, 300), "no end question");
    press(kOpeUp);
    press(kOpeDecide);
    check(run_until([&] { return !sym.running(); }, 300), "the training did not end");
    check(sym.mng()->end_code == 1, "end code " + std::to_string(sym.mng()->end_code));
    const std::string out = report();
    EXPECT_EQ(failure, "") << out;
}

// Lesson 15 from a run whose dummy is character 20: code 5, the menu step sets character 6 and a
// new run starts at lesson 15, its dummy in mode 18; it succeeds once the dummy is not free.
TEST_F(TutorialHost, TheLessonOfAnotherDummyStartsANewRun)
{
    TutorialSymbols sym(session);
    ASSERT_TRUE(sym.found());
    reach_howto(sym, 0);
    TrnOpeMng* m = sym.ope();
    size_t pages = mark();
    read_pages(sym);
    ready_go(sym, pages);
    check(m->partner_detail && m->partner_detail->rob->chara_id == 20, "the first dummy is not character 20");
    sym.change_lesson(m, 15, false);
    check(run_until([&] { return sym.mng()->end_code == 5; }, 10), "no code 5");
    check(run_until([&] { return ope_alive(sym.howto()) && sym.ope() != nullptr; }, 3000), "no new run");
    m = sym.ope();
    check(m && m->lesson == 15 && m->partner_detail && m->partner_detail->rob->chara_id == 6,
          "the new run is not lesson 15 against character 6");
    pages = mark();
    read_pages(sym);
    ready_go(sym, pages);
    const TrnAIMain* dummy = sym.dummy(m->partner_side);
    check(dummy && dummy->mode == 18 && dummy->sequence_index == 2, "the dummy is not in mode 18 at level index 2");
    const void* entry = reinterpret_cast<const void*>(session.start_function());
    auto brain = reinterpret_cast<AiBrain* (*)(int32_t)>(module_symbol(entry, "_Z8ai_braini"));
    check(brain && brain(m->partner_side) && brain(m->partner_side)->level == 16, "the dummy's brain is not at level 16");
    check(m->goal_a_required == -1 && m->goal_b_required == -1 && m->goal_window.state == CS_WINDOW_CLOSED,
          "lesson 15 has goals");
    step();
    check(m->state == 7, "lesson 15 ended while the dummy is free");
    m->partner_detail->rob->state.flags0 |= kRobDown;
    step();
    check(m->succeeded == 1 && m->state == 12, "not free: no success");
    const std::string out = report();
    EXPECT_EQ(failure, "") << out;
}

// The script lines of host/tutorial_pads.txt (comments dropped).
std::string ope_pad_file()
{
    std::ifstream file(std::string(test_source_dir()) + "/host/tutorial_pads.txt");
    std::string out, line;
    while (std::getline(file, line))
        if (!line.empty() && line[0] != '#') out += line + "\n";
    return out;
}

// From the title to the console main menu, TRAINING MENU row 0, lesson 1 of the lesson select,
// the select step, the pages, ready and go: the session kovra-host plays from
// host/tutorial_pads.txt.
TEST_F(TutorialHost, FromTheTrainingMenuALessonRunsAsThePadScriptPlaysIt)
{
    TutorialSymbols sym(session);
    ASSERT_TRUE(sym.found());
    sym_ = &sym;
    std::string error;
    ASSERT_TRUE(!root.dir.empty() && copy_sample_root(root.dir, &error)) << error;
    ASSERT_EQ(session.start(root.dir, 0), 0);
    const auto sounded = [&](const std::string& what, size_t from) {
        const auto& calls = session.media().calls();
        for (size_t i = from; i < calls.size(); ++i)
            if (calls[i].rfind("sound_player_start ", 0) == 0 && calls[i].find(what) != std::string::npos) return true;
        return false;
    };
    check(run_until([&] { return title_accepted; }, 3000, kOpePause, 20), "the title did not start");
    check(run_until([&] { return sounded("xq5b_tkv.adx", 0); }, 3000, kOpeDecide, 60), "no menu music");
    for (int i = 0; i < 40; ++i) step();
    for (int i = 0; i < 3; ++i) press(kOpeDown);
    press(kOpeDecide);  // TRAINING MENU
    for (int i = 0; i < 40; ++i) step();
    press(kOpeDecide);  // its row 0: the lesson select
    TaskTrnOpeSelect* select = sym.select();
    check(run_until([&] { return ope_alive(select) && select->state == 2; }, 300), "no lesson select");
    for (int i = 0; i < 10; ++i) step();
    press(kOpeDown);
    const size_t before = mark();
    press(kOpeDecide);
    check(run_until([&] { return sym.running(); }, 300), "the decided lesson did not start the tutorial");
    check(run_until([&] { return ope_alive(sym.howto()) && sym.ope() != nullptr; }, 3000, kOpeDecide),
          "no how-to");
    check(sym.howto()->lesson == 1 && sym.ope()->lesson == 1, "not lesson 1");
    read_pages(sym);
    ready_go(sym, before);
    for (int i = 0; i < 30; ++i) step();
    const int frames = frame;
    const std::string out = report();
    EXPECT_EQ(failure, "") << out;
    EXPECT_EQ(script, ope_pad_file());

    const std::string command = std::string(test_run_host_path()) + " --root '" + root.dir + "' --frames " +
                                std::to_string(frames) + " --pads '" + test_source_dir() +
                                "/host/tutorial_pads.txt' 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string host_out;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) host_out.append(buffer, n);
    EXPECT_EQ(pclose(pipe), 0) << host_out;
    EXPECT_NE(host_out.find("; 0 SDK blocks leaked"), std::string::npos) << host_out;
    // The tutorial's versus on the gym stage with the dummy, character 20; nothing the root lacks.
    EXPECT_NE(host_out.find("--- req  objset [STGGYM]"), std::string::npos) << host_out;
    EXPECT_NE(host_out.find("--- req  objset [VXL_BODY]"), std::string::npos) << host_out;
    EXPECT_EQ(host_out.find("not found"), std::string::npos) << host_out;
    EXPECT_EQ(host_out.find("can't find"), std::string::npos) << host_out;
    EXPECT_EQ(unexpected_log_lines(host_out), "");
}

}  // namespace
