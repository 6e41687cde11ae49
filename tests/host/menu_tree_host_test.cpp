// The console main menu through the stand-in host: a session on option word 0 that waits for
// each mark of the run (the title's start, the menu's music, the match's judge line, the menu's
// sounds) before it presses on; and the same sessions as the pad scripts under host/ that
// kovra-host plays.
#include <gtest/gtest.h>

#include <string>

#include "tests/host/menu_session.h"
#include "tools/datagen/sample_root.h"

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
using menu_session::versus_menu_then_quit;
using menu_session::versus_to_the_match;
using menu_session::to_main_menu;

TEST(MenuTreeHost, VersusFromTheMenuAndBackToTheVersusMenuThenQuit)
{
    TempRoot root;
    ASSERT_FALSE(root.dir.empty());
    std::string error;
    ASSERT_TRUE(datagen::write_root(root.dir, datagen::sample_root_files(), &error)) << error;
    MenuSession s(root.dir);
    ASSERT_TRUE(s.start(&error)) << error;
    ASSERT_TRUE(to_main_menu(s)) << s.finish();

    // Versus, to the match.
    s.press(0, kDown);
    ASSERT_TRUE(versus_to_the_match(s)) << s.finish();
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
    // Back in the versus menu, then quit.
    EXPECT_TRUE(versus_menu_then_quit(s));
    const std::string log = s.finish();
    EXPECT_NE(log.find("--- req  objset [STGDJO]"), std::string::npos) << log;
    EXPECT_NE(log.find("judge: round 1"), std::string::npos) << log;
    EXPECT_EQ(log.find("not found."), std::string::npos) << log;
    EXPECT_EQ(s.leaks(), 0u);
    // The script kovra-host plays is this session's record.
    EXPECT_EQ(s.script(), script_file("menu_versus_pads.txt"));
}

TEST(MenuTreeHost, ScoreAttackRouteAFromTheArcadeMenu)
{
    TempRoot root;
    ASSERT_FALSE(root.dir.empty());
    std::string error;
    ASSERT_TRUE(datagen::write_root(root.dir, datagen::sample_root_files(), &error)) << error;
    MenuSession s(root.dir);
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

TEST(MenuTreeHost, ThePadScriptsPlayTheSameSessionsInKovraHost)
{
    TempRoot root;
    ASSERT_FALSE(root.dir.empty());
    std::string error;
    ASSERT_TRUE(datagen::write_root(root.dir, datagen::sample_root_files(), &error)) << error;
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
    for (const HostRun* r : {&versus, &score}) {
        EXPECT_EQ(r->out.find("not found."), std::string::npos) << r->out;
        EXPECT_EQ(r->out.find("can not find"), std::string::npos) << r->out;
    }
}

}  // namespace menu_tree_host
