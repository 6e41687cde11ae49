// The console main menu through the stand-in host: a session on option word 0 that waits for
// each mark of the run (the title's start, the menu's music, the match's judge line, the menu's
// sounds) before it presses on; and the same sessions as the pad scripts under host/ that
// kovra-host plays.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "arcade/src/match/game_vs_task.h"
#include "arcade/src/training/trn_cmd_mng.h"
#include "arcade/src/training/trn_free_mng.h"
#include "arcade/src/training/trn_free_pause.h"
#include "arcade/src/training/trn_vs.h"
#include "host/host_media.h"
#include "host/host_session.h"
#include "host/module_symbol.h"
#include "arcade/src/item/customize_card.h"
#include "arcade/src/item/customize_mode.h"
#include "cs/menu/cs_menu.h"
#include "port/mode.h"
#include "sl/qel_sl_file.h"
#include "tests/host/menu_session.h"
#include "tests/support/build_paths.h"
#include "tests/support/host_log_check.h"
#include "tests/training/trn_cmd_fixture.h"
#include "tools/datagen/sample_root.h"

class ItemMain;

namespace menu_tree_host {

using menu_session::HostRun;
using menu_session::kCancel;
using menu_session::kDecide;
using menu_session::kDown;
using menu_session::kLeft;
using menu_session::kRight;
using menu_session::kStart;
using menu_session::kUp;
using menu_session::MenuSession;
using menu_session::run_host;
using menu_session::script_file;
using menu_session::TempRoot;
using menu_session::to_main_menu;

// A session that asked for nothing the root lacks, leaked nothing and pressed what the pad
// script under host/ holds.
void expect_clean_end(const MenuSession& s, const std::string& log, const std::string& pads)
{
    EXPECT_EQ(log.find("not found."), std::string::npos) << log;
    EXPECT_EQ(unexpected_log_lines(log), "") << pads;
    EXPECT_EQ(s.leaks(), 0u);
    EXPECT_EQ(s.script(), script_file(pads));
}

// Each test on a sample root of its own, with a session on it (started by the test).
class MenuTreeHost : public menu_session::SampleRootSessionTest {};

// The console prints of the run whose text holds the character select's guide keys.
std::vector<CsPrintRecord> g_guide_prints;
void keep_guide_print(const CsPrintRecord& record)
{
    if (record.text.find("838") != std::string::npos) g_guide_prints.push_back(record);
}

TEST_F(MenuTreeHost, VersusFromTheMenuAndBackToTheVersusMenuThenQuit)
{
    std::string error;
    ASSERT_TRUE(s.start(&error)) << error;
    ASSERT_TRUE(to_main_menu(s)) << s.finish();

    // Versus: the second pad joins; one round of 30 s with the stage select.
    s.press(0, kDown);
    s.press(0, kDecide);
    s.wait(40);
    s.press(1, kDecide);
    for (int row = 0; row < 2; ++row) {
        for (int i = 0; i < 5; ++i) s.press(0, kLeft);
        s.press(0, kDown);
    }
    s.press(0, kDown);
    s.press(0, kDown);
    s.press(0, kRight);
    const size_t before_game = s.mark();
    s.press(0, kDecide);
    // The select screens: both decide where their cursors stand, then the second player, who
    // chooses the stage, steps left and decides. On the arcade cabinet the character select
    // shows its operation guide, centred under the title for two players.
    auto set_print_hook = reinterpret_cast<void (*)(CsPrintHook)>(s.symbol("_Z17cs_set_print_hookPFvRK13CsPrintRecordE"));
    ASSERT_NE(set_print_hook, nullptr);
    g_guide_prints.clear();
    set_print_hook(keep_guide_print);
    ASSERT_TRUE(s.until([&] { return s.sounded("kovra_bgm_sel.adx", before_game); }, 2000)) << s.finish();
    s.wait(120);
    set_print_hook(nullptr);
    ASSERT_FALSE(g_guide_prints.empty());
    EXPECT_EQ(g_guide_prints.back().flags, 4u);
    EXPECT_EQ(g_guide_prints.back().x, 640.0f);
    EXPECT_EQ(g_guide_prints.back().y, 650.0f);
    s.step(kDecide, kDecide);
    s.step();
    s.wait(150);
    s.press(1, kLeft);
    s.wait(10);
    s.press(1, kDecide);
    // The match, its winner (start skips the caption), then the versus result: its last row,
    // quit.
    const size_t before_match = s.mark();
    ASSERT_TRUE(s.until([&] { return s.sounded("kovra_jng_win.adx", before_match); }, 8000)) << s.finish();
    for (int i = 0; i < 3; ++i) {
        s.press(0, kStart);
        s.wait(120);
    }
    for (int i = 0; i < 4; ++i) s.press(0, kDown);
    s.press(0, kDecide);
    // Back in the menu, the versus menu is open again: its cancel has a sound (the main menu's
    // has none).
    const size_t back = s.mark();
    ASSERT_TRUE(s.until([&] { return s.sounded("xq5b_tkv.adx", back); }, 2000)) << s.finish();
    s.wait(60);
    const size_t cancelled = s.mark();
    s.press(0, kCancel);
    EXPECT_TRUE(s.sounded("button06_05", cancelled));
    s.wait(40);
    // The exit row, yes.
    for (int i = 0; i < 8; ++i) s.press(0, kDown);
    s.press(0, kDecide);
    s.wait(40);
    s.press(0, kUp);
    s.press(0, kDecide);
    EXPECT_TRUE(s.until([&] { return s.ended(); }, 600));
    const std::string log = s.finish();
    EXPECT_NE(log.find("--- req  objset [STGDJO]"), std::string::npos) << log;
    EXPECT_NE(log.find("judge: round 1"), std::string::npos) << log;
    EXPECT_EQ(log.find("not found."), std::string::npos) << log;
    EXPECT_EQ(s.leaks(), 0u);
    // The script kovra-host plays is this session's record.
    EXPECT_EQ(s.script(), script_file("menu_versus_pads.txt"));
}

TEST_F(MenuTreeHost, ScoreAttackRouteAFromTheArcadeMenu)
{
    std::string error;
    ASSERT_TRUE(s.start(&error)) << error;
    ASSERT_TRUE(to_main_menu(s)) << s.finish();
    s.press(0, kDecide);  // arcade
    s.wait(40);
    s.press(0, kDown);
    s.press(0, kDecide);  // score attack
    s.wait(40);
    const size_t before_game = s.mark();
    s.press(0, kDecide);  // route A
    ASSERT_TRUE(s.until([&] { return s.sounded("kovra_bgm_sel.adx", before_game); }, 2000)) << s.finish();
    s.wait(120);
    s.press(0, kDecide);
    const size_t before_match = s.mark();
    ASSERT_TRUE(s.until([&] { return s.sounded("sy_kovra_go", before_match); }, 4000)) << s.starts(before_game) << s.finish();
    s.wait(3000);
    const std::string log = s.finish();
    // The one-player loading screen with the art of the route's first opponent, who then
    // fights on stage 0; a judged round.
    EXPECT_TRUE(s.sounded("kovra_jng_ld1.adx", before_game));
    EXPECT_TRUE(s.opened("rom/2d/aet_gamload_nek.bin")) << s.opened_list();
    EXPECT_NE(log.find("--- req  objset [NEK_BODY]"), std::string::npos) << log;
    EXPECT_NE(log.find("--- req  objset [STGTST]"), std::string::npos) << log;
    EXPECT_NE(log.find("judge: round 1"), std::string::npos) << log;
    EXPECT_EQ(log.find("not found."), std::string::npos) << log;
    EXPECT_EQ(log.find("can not find"), std::string::npos) << log;
    EXPECT_EQ(s.leaks(), 0u);
    EXPECT_EQ(s.script(), script_file("menu_score_attack_pads.txt"));
}

// From the title through the terminal menu into the customize editor: the terminal's first row
// opens the card selector, whose character and new-card rows make a card of character 0 and open
// the customize menu; its first row enters the editor. There decide three times equips the first
// listed item of the first slot (the hat, item 5); start, down six times, decide, up and decide
// save the look into the card and leave for the menu, which opens the card selector again with
// its page kept; deciding the card and the customize menu's first row enter the editor again,
// wearing the look.
TEST_F(MenuTreeHost, ALookMadeFromTheTerminalMenuIsSavedAndWornAgain)
{
    std::string error;
    ASSERT_TRUE(s.start(&error)) << error;
    auto mode_state = reinterpret_cast<ModeState* (*)()>(s.symbol("_Z14get_mode_statev"));
    auto get_mode = reinterpret_cast<CustomizeMode* (*)()>(s.symbol("_Z18get_customize_modev"));
    auto get_items = reinterpret_cast<ItemMain* (*)()>(s.symbol("_Z13get_item_mainv"));
    auto get_record = reinterpret_cast<PlayerRecord* (*)(ItemMain*, int32_t)>(s.symbol("_ZN8ItemMain17get_player_recordEi"));
    auto get_card = reinterpret_cast<const customize::Card* (*)(int32_t)>(s.symbol("_Z18get_customize_cardi"));
    ASSERT_TRUE(mode_state && get_mode && get_items && get_record && get_card);
    const auto in_editor = [&] {
        const ModeState* m = mode_state();
        return m->mode == MODE_CS_TERM && m->sub_mode == SUB_CS_TERM_CUSTOMIZE && get_mode()->state == 12;
    };
    ASSERT_TRUE(to_main_menu(s)) << s.finish();
    for (int i = 0; i < 4; ++i) s.press(0, kDown);
    s.press(0, kDecide);  // the terminal menu
    s.wait(40);
    s.press(0, kDecide);  // customize: the card selector
    s.wait(40);
    s.press(0, kDecide);  // character 0
    s.wait(20);
    s.press(0, kDecide);  // a new card
    s.wait(60);
    s.press(0, kDecide);  // the customize menu's first row
    ASSERT_TRUE(s.until(in_editor, 2000)) << s.finish();
    s.wait(60);
    for (int k = 0; k < 3; ++k) {
        s.press(0, kDecide);
        s.wait(28);
    }
    ASSERT_TRUE(s.until([&] { return get_mode()->view.equipment.state == 3; }, 600)) << s.finish();
    s.wait(60);
    const uint16_t worn = get_record(get_items(), 0)->equipment[0][0];
    s.press(0, kStart);
    s.wait(30);
    for (int k = 0; k < 6; ++k) {
        s.press(0, kDown);
        s.wait(8);
    }
    s.press(0, kDecide);
    s.wait(38);
    s.press(0, kUp);
    s.wait(28);
    s.press(0, kDecide);
    ASSERT_TRUE(s.until([&] { return mode_state()->mode == MODE_MENU; }, 2000)) << s.finish();
    const uint32_t saved = get_card(0)->items[0];
    s.wait(120);
    s.press(0, kDecide);  // the card
    s.wait(60);
    s.press(0, kDecide);  // the customize menu's first row
    ASSERT_TRUE(s.until(in_editor, 2000)) << s.finish();
    const uint16_t worn_again = get_record(get_items(), 0)->equipment[0][0];
    s.wait(30);
    const std::string log = s.finish();
    EXPECT_EQ(worn, 5);
    EXPECT_EQ(saved, 5u);
    EXPECT_EQ(worn_again, 5);
    EXPECT_EQ(log.find("not found."), std::string::npos) << log;
    EXPECT_EQ(log.find("can not find"), std::string::npos) << log;
    EXPECT_EQ(s.leaks(), 0u);
    EXPECT_EQ(s.script(), script_file("customize_pads.txt"));
}

// Free training from the training menu: the select screens, a take of the dummy recorded with
// the player's pad from the pause menu's record page, played back pass after pass, and the
// pause menu's last row ending the training.
TEST_F(MenuTreeHost, FreeTrainingFromTheTrainingMenu)
{
    std::string error;
    ASSERT_TRUE(s.start(&error)) << error;
    auto pause_task = reinterpret_cast<TaskTrnFreePause* (*)()>(s.symbol("_Z23get_trn_free_pause_taskv"));
    auto vs_task = reinterpret_cast<TaskTrnVs* (*)()>(s.symbol("_Z15get_trn_vs_taskv"));
    auto running = reinterpret_cast<bool (*)()>(s.symbol("_Z19is_training_runningv"));
    ASSERT_TRUE(pause_task && vs_task && running);
    TaskTrnFreePause* pause = pause_task();
    ASSERT_TRUE(to_main_menu(s)) << s.finish();
    for (int i = 0; i < 3; ++i) s.press(0, kDown);
    s.press(0, kDecide);  // training
    s.wait(40);
    s.press(0, kDown);
    s.press(0, kDown);
    const size_t before_training = s.mark();
    s.press(0, kDecide);  // free training
    // The select screens: decide every 40 frames until the fight runs with the pause task.
    ASSERT_TRUE(s.until([&] { return running() && vs_task()->state == 4 && pause->phase == TASK_PHASE_CTRL; }, 4000,
                        kDecide, 40))
        << s.finish();
    // Pause, row 2, slot 0: record 600 frames of the dummy played with the player's pad.
    s.press(0, kStart);
    ASSERT_TRUE(s.until([&] { return pause->state == 3; }, 200)) << s.finish();
    s.press(0, kDown);
    s.press(0, kDown);
    s.press(0, kDecide);
    ASSERT_TRUE(s.until([&] { return pause->record_menu.state == 2; }, 300)) << s.finish();
    s.press(0, kDecide);
    ASSERT_TRUE(s.until([&] { return pause->manager && pause->manager->record_mode == 1; }, 600)) << s.finish();
    const uint32_t moves[] = {kRight, kLeft, kUp, kDown, 0x1, 0x2, 0x4, 0x8};
    for (int i = 0; i < 600; ++i) s.step(moves[(i / 15) % 8]);
    s.press(0, kStart);
    ASSERT_TRUE(s.until([&] { return pause->state == 9 && pause->record_menu.state == 2; }, 300)) << s.finish();
    // B on the slot: two playback passes.
    s.press(0, 0x4);
    TrnFreeMng* manager = pause->manager;
    int passes = 0;
    for (int i = 0; i < 3000 && passes < 2; ++i) {
        const int32_t before = manager->state;
        s.step();
        if (before == 6 && manager->state != 6) ++passes;
    }
    EXPECT_EQ(passes, 2);
    // Pause: the record page; cancel; the last row, yes: the training ends.
    s.press(0, kStart);
    ASSERT_TRUE(s.until([&] { return pause->state == 9 && pause->record_menu.state == 2; }, 300)) << s.finish();
    s.press(0, kCancel);
    ASSERT_TRUE(s.until([&] { return pause->state == 3; }, 300)) << s.finish();
    for (int i = 0; i < 10 && pause->row < 9; ++i) s.press(0, kDown);
    s.press(0, kDecide);
    ASSERT_TRUE(s.until([&] { return pause->question.message_window.is_open(); }, 300)) << s.finish();
    s.press(0, kUp);
    s.press(0, kDecide);
    const bool ended = s.until([&] { return !running(); }, 600);
    s.wait(120);
    // The stage's music on stream port 0.
    auto bgm = reinterpret_cast<const char* (*)(int32_t, int32_t)>(s.symbol("_Z19stage_table_get_bgmii"));
    const char* stage_music = bgm ? bgm(vs_task()->stage_number, 6) : nullptr;
    const bool music = stage_music && s.sounded(stage_music, before_training);
    const std::string log = s.finish();
    EXPECT_TRUE(ended);
    EXPECT_TRUE(music) << s.starts(before_training);
    expect_clean_end(s, log, "training_pads.txt");
}

// From the start to command training: the main menu's training row, the training menu's second
// row and its window (the gym), then decide (P under the host's preset) every 40 frames through
// the select screens until the fight runs. The manager then, or null when it did not come.
TrnCmdMng* to_command_training(MenuSession& s)
{
    auto get_mng = reinterpret_cast<TrnCmdMng* (*)()>(s.symbol("_Z15get_trn_cmd_mngv"));
    auto vs_task = reinterpret_cast<TaskTrnVs* (*)()>(s.symbol("_Z15get_trn_vs_taskv"));
    if (!get_mng || !vs_task || !to_main_menu(s)) return nullptr;
    for (int i = 0; i < 3; ++i) s.press(0, kDown);
    s.press(0, kDecide);  // training
    s.wait(40);
    s.press(0, kDown);
    s.press(0, kDecide);  // command training
    s.wait(40);
    s.press(0, kDecide);  // its window: the gym
    if (!s.until([&] { return get_mng() != nullptr && vs_task()->state == 4; }, 4000, kDecide, 40)) return nullptr;
    return get_mng();
}

// Command training from the training menu on the command-training fixture's root, with the
// console's first button preset handed in: the menu's second row and its command-training
// window start it on the gym stage, and the player's P and then K (motions A and B) are command
// 0's success.
// (On a root of its own: a suite of its own.)
TEST(MenuTreeCmdHost, CommandTrainingFromTheTrainingMenu)
{
    TempRoot root;
    std::string error;
    ASSERT_TRUE(!root.dir.empty() && datagen::write_root(root.dir, trn_cmd_fixture::root_files(), &error)) << error;
    MenuSession s(root.dir);
    ASSERT_TRUE(s.start(&error)) << error;
    s.assign_buttons(trn_cmd_fixture::kButtonAssign);
    auto stage = reinterpret_cast<int32_t (*)()>(s.symbol("_Z16get_stage_numberv"));
    auto select_command =
        reinterpret_cast<void (*)(TrnCmdMng*, int32_t)>(s.symbol("_ZN9TrnCmdMng14select_commandEi"));
    auto restart_command = reinterpret_cast<void (*)(TrnCmdMng*)>(s.symbol("_ZN9TrnCmdMng15restart_commandEv"));
    ASSERT_TRUE(stage && select_command && restart_command);
    TrnCmdMng* mng = to_command_training(s);
    ASSERT_TRUE(mng) << s.finish();
    EXPECT_EQ(stage(), 39);
    // Command 0 afresh once the select screens' decide presses (P on pad bit 0) have played out.
    s.wait(60);
    select_command(mng, 0);
    restart_command(mng);
    s.wait(60);
    EXPECT_EQ(mng->command_index, 0);
    const size_t before = s.mark();
    s.press(0, 0x1);  // P: A
    s.wait(5);
    EXPECT_EQ(mng->command_index, 0);
    s.press(0, 0x2);  // K: B
    EXPECT_TRUE(s.until([&] { return s.sounded("xq5r_deshi_charge", before); }, 60));
    EXPECT_EQ(mng->command_index, 1);
    const std::string log = s.finish();
    EXPECT_EQ(log.find("### trn cmd data version error ###"), std::string::npos);
    EXPECT_EQ(log.find("not found."), std::string::npos) << log;
    EXPECT_EQ(s.leaks(), 0u);
}

// Command training on the sample root with the host's own button preset: title, main menu, the
// training menu's second row and its window start it on the gym stage, where command 0 (the
// sample root's standing motion) is met once the fighter stands after the start: its charge cue
// sounds and the list moves on to command 1. The same session as host/cmd_training_pads.txt,
// which kovra-host plays with the cue in its log.
TEST_F(MenuTreeHost, CommandTrainingFromThePadsMeetsCommandZero)
{
    std::string error;
    ASSERT_TRUE(s.start(&error)) << error;
    auto stage = reinterpret_cast<int32_t (*)()>(s.symbol("_Z16get_stage_numberv"));
    ASSERT_TRUE(stage);
    TrnCmdMng* mng = to_command_training(s);
    ASSERT_TRUE(mng) << s.finish();
    EXPECT_EQ(stage(), 39);
    EXPECT_EQ(mng->command_index, 0);
    const size_t before = s.mark();
    const bool met = s.until([&] { return s.sounded("xq5r_deshi_charge", before); }, 600);
    const int32_t next = mng->command_index;
    s.wait(60);
    const int frames = s.frame();
    const std::string log = s.finish();
    EXPECT_TRUE(met);
    EXPECT_EQ(next, 1);
    expect_clean_end(s, log, "cmd_training_pads.txt");

    const HostRun r = run_host("--root '" + root.dir + "' --frames " + std::to_string(frames) + " --pads '" +
                               std::string(test_source_dir()) + "/host/cmd_training_pads.txt'");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("--- req  objset [STGGYM]"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(": sound_player_start xq5r_deshi_charge\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("; 0 SDK blocks leaked"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("not found."), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("can not find"), std::string::npos) << r.out;
    EXPECT_EQ(unexpected_log_lines(r.out), "");
}

// The licence challenge from the arcade menu: stage 0's five one-second steps are won at the
// bell, the result screen shows the class-up and decide goes back to the menu, which saves the
// user block with the five steps won and met, stage 1 opened and the points paid.
TEST_F(MenuTreeHost, LicenceStageZeroFromTheArcadeMenu)
{
    std::string error;
    using StoreBlock = const uint8_t* (*)(int, size_t*);
    StoreBlock store_block = nullptr;
    void (*install)(bool) = nullptr;
    const char* (*mode_name)() = nullptr;
    ASSERT_TRUE(s.start(&error, 0, [&] {
        // The platform's user storage keeps what the game saves.
        install = reinterpret_cast<void (*)(bool)>(s.symbol("_Z27platform_user_store_installb"));
        if (install) install(true);
        store_block = reinterpret_cast<StoreBlock>(s.symbol("_Z25platform_user_store_blockiPm"));
        mode_name = reinterpret_cast<const char* (*)()>(s.symbol("_Z17get_cur_mode_namev"));
    })) << error;
    ASSERT_TRUE(install && store_block && mode_name);
    ASSERT_TRUE(to_main_menu(s)) << s.finish();
    s.press(0, kDecide);  // arcade
    s.wait(40);
    s.press(0, kDown);
    s.press(0, kDown);
    s.press(0, kDecide);  // licence challenge
    s.wait(60);
    const size_t before_game = s.mark();
    s.press(0, kDecide);  // stage 0
    ASSERT_TRUE(s.until([&] { return std::string(mode_name()) == "GAME"; }, 600)) << s.finish();
    // The fights, the result screen (decide through its windows) and back to the menu.
    // Every 60 frames a press: none from the round's call to its replay (decide is a real
    // button in the fight), start once a match has reached its winner (the caption waits for
    // it), decide otherwise.
    auto vs = reinterpret_cast<TaskGameVs* (*)()>(s.symbol("_Z11get_game_vsv"));
    ASSERT_TRUE(vs);
    bool menu = false;
    for (int i = 0; i < 24000 && !menu && !s.ended(); ++i) {
        const TaskGameVs* task = vs();
        const uint32_t press = !task                                ? kDecide
                               : task->state >= 15 && task->state < 26 ? kStart
                               : task->state >= 7 && task->state <= 14 ? 0u
                                                                       : kDecide;
        s.step(i % 60 == 59 ? press : 0);
        menu = std::string(mode_name()) == "MENU";
    }
    const bool class_up = s.sounded("kovra_jng_kot_win_league.adx", before_game);
    // The main menu opens and saves.
    s.wait(120);
    size_t size = 0;
    const uint8_t* block = store_block(0, &size);
    std::vector<uint8_t> saved(block, block + size);
    install(false);
    const std::string log = s.finish();
    ASSERT_TRUE(menu) << log.substr(log.size() > 4000 ? log.size() - 4000 : 0);
    EXPECT_TRUE(class_up) << s.starts(before_game);
    ASSERT_GE(saved.size(), 19260u + 1104u);
    const uint8_t* progress = saved.data() + 19260;
    for (int i = 0; i < 5; ++i) EXPECT_EQ(progress[4 + i], 15) << "step " << i;
    EXPECT_EQ(progress[2], 1);  // stage 1 opened
    EXPECT_EQ(progress[1004] | progress[1005] << 8, 5 * (100 + 50));
    size_t judged = 0;
    for (size_t at = log.find("judge: round 1"); at != std::string::npos; at = log.find("judge: round 1", at + 1)) ++judged;
    EXPECT_EQ(judged, 5u) << log;
    expect_clean_end(s, log, "licence_pads.txt");
}

TEST_F(MenuTreeHost, WithoutASessionTheOnlineEntryComesBackToTheMenu)
{
    std::string error;
    ASSERT_TRUE(s.start(&error)) << error;
    ASSERT_TRUE(to_main_menu(s)) << s.finish();
    // The multi-player row: without the online service its notice comes, and its answer leads
    // back to the main menu; the online lobby never opens.
    s.press(0, kDown);
    s.press(0, kDown);
    const size_t before = s.mark();
    s.press(0, kDecide);
    s.wait(60);
    s.press(0, kDecide);
    s.wait(60);
    // The main menu answers again: its exit row, yes.
    for (int i = 0; i < 6; ++i) s.press(0, kDown);
    s.press(0, kDecide);
    s.wait(40);
    s.press(0, kUp);
    s.press(0, kDecide);
    EXPECT_TRUE(s.until([&] { return s.ended(); }, 600));
    const std::string log = s.finish();
    EXPECT_FALSE(s.sounded("xq5b_tti.adx", before));
    EXPECT_FALSE(s.opened("rom/2d/aet_multi.bin")) << s.opened_list();
    EXPECT_EQ(log.find("not found."), std::string::npos) << log;
    EXPECT_EQ(s.leaks(), 0u);
}

// The same sessions as pad scripts played by kovra-host.
TEST_F(MenuTreeHost, ThePadScriptsPlayTheSameSessionsInKovraHost)
{
    const std::string host = std::string(test_source_dir()) + "/host/";

    const HostRun versus = run_host("--root '" + root.dir + "' --frames 0 --pads '" + host + "menu_versus_pads.txt'");
    EXPECT_EQ(versus.status, 0) << versus.out;
    EXPECT_NE(versus.out.find("--- req  objset [STGDJO]"), std::string::npos) << versus.out;
    EXPECT_NE(versus.out.find("judge: round 1"), std::string::npos) << versus.out;
    EXPECT_NE(versus.out.find("the last frame returned -1 (the game ended)"), std::string::npos) << versus.out;
    EXPECT_NE(versus.out.find("; 0 SDK blocks leaked"), std::string::npos) << versus.out;

    const HostRun score =
        run_host("--root '" + root.dir + "' --frames 6000 --pads '" + host + "menu_score_attack_pads.txt'");
    EXPECT_EQ(score.status, 0) << score.out;
    EXPECT_NE(score.out.find("--- req  objset [NEK_BODY]"), std::string::npos) << score.out;
    EXPECT_NE(score.out.find("--- req  objset [STGTST]"), std::string::npos) << score.out;
    EXPECT_NE(score.out.find("judge: round 1"), std::string::npos) << score.out;
    const HostRun training =
        run_host("--root '" + root.dir + "' --frames 3400 --pads '" + host + "training_pads.txt'");
    EXPECT_EQ(training.status, 0) << training.out;
    EXPECT_NE(training.out.find("--- req  objset [GUL_BODY]"), std::string::npos) << training.out;
    EXPECT_NE(training.out.find("--- req  objset [BNR_BODY]"), std::string::npos) << training.out;
    EXPECT_NE(training.out.find("; 0 SDK blocks leaked"), std::string::npos) << training.out;
    // The customize session, twice: the editor's second visit dresses the fighter in the saved
    // hat (item 5) before its body is loaded, and both runs print the same equipment lines.
    std::string equipped[2];
    for (std::string& lines : equipped) {
        const HostRun look =
            run_host("--root '" + root.dir + "' --frames 1600 --pads '" + host + "customize_pads.txt'");
        EXPECT_EQ(look.status, 0) << look.out;
        const size_t second = look.out.find("--- free objset [TOR_BODY]");
        ASSERT_NE(second, std::string::npos) << look.out;
        EXPECT_NE(look.out.find("+++ equip (TOR) [  0,  1,"), std::string::npos) << look.out;
        EXPECT_EQ(look.out.find("+++ equip (TOR) [", second), look.out.find("+++ equip (TOR) [  5,  1,", second))
            << look.out;
        EXPECT_NE(look.out.find("--- req  objset [TOR_BODY]", second), std::string::npos) << look.out;
        EXPECT_NE(look.out.find("; 0 SDK blocks leaked"), std::string::npos) << look.out;
        std::istringstream in(look.out);
        for (std::string line; std::getline(in, line);)
            if (line.rfind("+++ equip", 0) == 0) lines += line + "\n";
        EXPECT_EQ(look.out.find("not found."), std::string::npos) << look.out;
        EXPECT_EQ(look.out.find("can not find"), std::string::npos) << look.out;
        // The editor is entered twice: its states open no versus game, so none is started twice.
        EXPECT_EQ(unexpected_log_lines(look.out), "");
    }
    EXPECT_EQ(equipped[0], equipped[1]);
    for (const HostRun* r : {&versus, &score, &training}) {
        EXPECT_EQ(r->out.find("not found."), std::string::npos) << r->out;
        EXPECT_EQ(r->out.find("can not find"), std::string::npos) << r->out;
        EXPECT_EQ(unexpected_log_lines(r->out), "");
    }
}

// The judge lines of a run (each with its round's checksum).
std::string judge_lines(const std::string& out)
{
    std::string lines;
    for (size_t at = out.find("judge: "); at != std::string::npos; at = out.find("judge: ", at + 1))
        lines += out.substr(at, out.find('\n', at) - at) + "\n";
    return lines;
}

// The licence challenge's pad script, twice: five judged rounds, the same ones both times.
TEST_F(MenuTreeHost, TheLicencePadsPlayTheSameRunTwice)
{
    const std::string arguments =
        "--root '" + root.dir + "' --frames 6300 --pads '" + std::string(test_source_dir()) + "/host/licence_pads.txt'";
    const HostRun first = run_host(arguments);
    const HostRun second = run_host(arguments);
    for (const HostRun* r : {&first, &second}) {
        EXPECT_EQ(r->status, 0) << r->out;
        EXPECT_NE(r->out.find("; 0 SDK blocks leaked"), std::string::npos) << r->out;
        EXPECT_EQ(r->out.find("not found."), std::string::npos) << r->out;
        EXPECT_EQ(unexpected_log_lines(r->out), "");
    }
    const std::string judged = judge_lines(first.out);
    size_t rounds = 0;
    for (char c : judged) rounds += c == '\n';
    EXPECT_EQ(rounds, 5u) << first.out;
    EXPECT_EQ(judged, judge_lines(second.out));
}

}  // namespace menu_tree_host
