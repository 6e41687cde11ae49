// The options and the pause through the stand-in host on option word 0: a session that waits for
// each mark of the run (the option screen, the effect volume heard as it moves, the fight, the
// pause) before it presses on, and the same session as the pad script host/options_pause_pads.txt
// that kovra-host plays.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "arcade/src/select/menu_tree.h"
#include "cs/system_data.h"
#include "tests/host/menu_session.h"
#include "tests/support/sample_root_copy.h"
#include "tools/datagen/sample_root.h"
#include "tests/support/host_log_check.h"

namespace options_pause_host {

using menu_session::HostRun;
using menu_session::kCancel;
using menu_session::kDecide;
using menu_session::kDown;
using menu_session::kHostVolume;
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

// What the test reads of the module while it runs: its own functions, found by symbol.
struct ModuleView {
    explicit ModuleView(MenuSession& s)
        : mode(s.symbol<const char*()>("_Z17get_cur_mode_namev")),
          play_mode(s.symbol<int32_t()>("_Z13get_play_modev")),
          pause_open(s.symbol<bool()>("_Z13pause_is_openv")),
          in_fight(s.symbol<bool()>("_Z16game_vs_in_fightv")),
          options_alive(s.symbol<bool()>("_Z17option_task_alivev")),
          settings(s.symbol<UserSettings*()>("_Z17get_user_settingsv")),
          stream_level(s.symbol<int32_t(int32_t)>("_Z22get_sound_stream_leveli")),
          main_menu(s.symbol<TaskMenuMain*()>("_Z13get_main_menuv"))
    {
    }
    bool found() const
    {
        return mode && play_mode && pause_open && in_fight && options_alive && settings && stream_level && main_menu;
    }
    const char* (*mode)();
    int32_t (*play_mode)();
    bool (*pause_open)();
    bool (*in_fight)();
    bool (*options_alive)();
    UserSettings* (*settings)();
    int32_t (*stream_level)(int32_t);
    TaskMenuMain* (*main_menu)();
};

// The stream level of a volume setting 1 to 20: 200 log10 of the setting / 20.
int32_t level_of(int32_t volume) { return int32_t(std::log10(float(volume) / 20.0f) * 10.0f * 20.0f); }

// Main menu, options, game settings: the effect volume three steps up, decide, and the options
// closed; versus with pad 1 joined; in the fight the pause button freezes the match, its end row
// asks, yes leaves for the MENU mode, which reopens the versus menu; then the exit row, yes.
TEST(OptionsPauseHost, EffectVolumeThenAVersusMatchPausedAndEndedBackToTheVersusMenu)
{
    TempRoot root;
    ASSERT_FALSE(root.dir.empty());
    std::string error;
    ASSERT_TRUE(copy_sample_root(root.dir, &error)) << error;
    MenuSession s(root.dir);
    ASSERT_TRUE(s.start(&error)) << error;
    ModuleView m(s);
    ASSERT_TRUE(m.found());
    ASSERT_TRUE(to_main_menu(s)) << s.finish();

    // Options (row 7), game settings (row 2), effect volume (row 1).
    for (int i = 0; i < 7; ++i) s.press(0, kDown);
    s.press(0, kDecide);
    s.wait(40);
    EXPECT_TRUE(m.options_alive());
    s.press(0, kDown);
    s.press(0, kDown);
    s.press(0, kDecide);
    s.wait(40);
    s.press(0, kDown);
    // Both volumes start at the host's; the effect streams follow each step at once, the music
    // stream stays where the host's volume puts it.
    EXPECT_EQ(m.settings()->se_volume, kHostVolume);
    for (int step = 1; step <= 3; ++step) {
        s.press(0, kRight);
        EXPECT_EQ(m.settings()->se_volume, kHostVolume + step);
        EXPECT_EQ(m.stream_level(1), level_of(kHostVolume + step));
        EXPECT_EQ(m.stream_level(2), level_of(kHostVolume + step));
        EXPECT_EQ(m.stream_level(0), level_of(kHostVolume));
    }
    s.press(0, kDecide);
    s.wait(40);
    EXPECT_TRUE(m.options_alive());  // the option menu is back
    s.press(0, kCancel);
    s.wait(40);
    EXPECT_FALSE(m.options_alive());
    // The main menu waited for the option screen as its child: its cursor stayed on the row.
    EXPECT_EQ(m.main_menu()->row, 7);
    EXPECT_EQ(m.settings()->se_volume, kHostVolume + 3);
    EXPECT_EQ(m.settings()->bgm_volume, kHostVolume);

    // Versus (row 1), to the match.
    for (int i = 0; i < 6; ++i) s.press(0, kUp);
    ASSERT_TRUE(versus_to_the_match(s)) << s.finish();
    EXPECT_EQ(m.play_mode(), 4);

    // The fight, then the pause button: the pause opens and holds the fight.
    ASSERT_TRUE(s.until([&] { return m.in_fight(); }, 3000)) << s.finish();
    s.wait(30);
    EXPECT_FALSE(m.pause_open());
    s.press(0, kStart);
    s.wait(40);
    EXPECT_TRUE(m.pause_open());
    EXPECT_TRUE(m.in_fight());
    // The end row (the fourth), decide; "no" stands first, up to "yes", decide.
    for (int i = 0; i < 3; ++i) s.press(0, kDown);
    s.press(0, kDecide);
    s.wait(40);
    EXPECT_TRUE(m.pause_open());
    s.press(0, kUp);
    s.press(0, kDecide);
    ASSERT_TRUE(s.until([&] { return std::string(m.mode()) == "MENU"; }, 600)) << s.finish();
    EXPECT_FALSE(m.pause_open());

    // Back in the versus menu, then quit.
    EXPECT_TRUE(versus_menu_then_quit(s));
    const std::string log = s.finish();
    EXPECT_EQ(log.find("judge: round"), std::string::npos) << log;  // the match was left unjudged
    EXPECT_EQ(log.find("not found."), std::string::npos) << log;
    EXPECT_EQ(log.find("can not find"), std::string::npos) << log;
    EXPECT_EQ(unexpected_log_lines(log), "");
    EXPECT_EQ(s.leaks(), 0u);
    EXPECT_EQ(s.script(), script_file("options_pause_pads.txt"));

    // kovra-host plays the same session from the script to the game's end.
    const HostRun r = run_host("--root '" + root.dir + "' --frames 0 --pads '" + std::string(test_source_dir()) +
                               "/host/options_pause_pads.txt'");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("--- req  objset [STGDJO]"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("judge: round"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("the last frame returned -1 (the game ended)"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("; 0 SDK blocks leaked"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("not found."), std::string::npos) << r.out;
    EXPECT_EQ(unexpected_log_lines(r.out), "");
}

}  // namespace options_pause_host
