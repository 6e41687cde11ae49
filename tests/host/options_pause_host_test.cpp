// The options and the pause through the stand-in host on option word 0: a session that waits for
// each mark of the run (the option screen, the effect volume heard as it moves, the fight, the
// pause) before it presses on, and the same session as the pad script host/options_pause_pads.txt
// that kovra-host plays; and the button test of the options opened from the pause of an arcade
// fight, with its pad script host/pause_button_test_pads.txt.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "arcade/src/select/menu_tree.h"
#include "cs/option/option.h"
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
          main_menu(s.symbol<TaskMenuMain*()>("_Z13get_main_menuv")),
          option(s.symbol<TaskOption*()>("_Z15get_option_taskv"))
    {
    }
    bool found() const
    {
        return mode && play_mode && pause_open && in_fight && options_alive && settings && stream_level && main_menu &&
               option;
    }
    const char* (*mode)();
    int32_t (*play_mode)();
    bool (*pause_open)();
    bool (*in_fight)();
    bool (*options_alive)();
    UserSettings* (*settings)();
    int32_t (*stream_level)(int32_t);
    TaskMenuMain* (*main_menu)();
    TaskOption* (*option)();
};

// Each test on a sample root of its own: the module started and played to the main menu.
class OptionsPauseHost : public menu_session::SampleRootSessionTest {
protected:
    void start_to_main_menu()
    {
        std::string error;
        ASSERT_TRUE(s.start(&error)) << error;
        view = std::make_unique<ModuleView>(s);
        ASSERT_TRUE(view->found());
        ASSERT_TRUE(to_main_menu(s)) << s.finish();
    }
    std::unique_ptr<ModuleView> view;
};

// The stream level of a volume setting 1 to 20: 200 log10 of the setting / 20.
int32_t level_of(int32_t volume) { return int32_t(std::log10(float(volume) / 20.0f) * 10.0f * 20.0f); }

// Main menu, options, game settings: the effect volume three steps up, decide, and the options
// closed; versus with pad 1 joined; in the fight the pause button freezes the match, its end row
// asks, yes leaves for the MENU mode, which reopens the versus menu; then the exit row, yes.
TEST_F(OptionsPauseHost, EffectVolumeThenAVersusMatchPausedAndEndedBackToTheVersusMenu)
{
    ASSERT_NO_FATAL_FAILURE(start_to_main_menu());
    const ModuleView& m = *view;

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

// The frames of the sounds kovra-host printed ("kovra-host: frame N: sound_player_start ...").
std::vector<int> host_sound_frames(const std::string& out)
{
    std::vector<int> frames;
    std::istringstream lines(out);
    std::string line;
    const std::string head = "kovra-host: frame ";
    while (std::getline(lines, line)) {
        if (line.rfind(head, 0) != 0 || line.find(": sound_player_start ") == std::string::npos) continue;
        frames.push_back(std::atoi(line.c_str() + head.size()));
    }
    return frames;
}

// An arcade fight paused by PLAYER 0's start; the pause menu's options row, the button
// assignment, and start there applies the assignment and shows the button test. The test view
// leaves only by the back button (host 0x200) of the pad that opened the pause: every other press
// of either pad, start and decide among them, plays nothing and changes nothing, and the pause
// holds the fight. Back, decide, cancel and start then lead out to the fight again.
TEST_F(OptionsPauseHost, TheButtonTestOfAPausedArcadeFightIsLeftOnlyByThePausingPadsBackButton)
{
    constexpr uint32_t kBack = 0x200;
    ASSERT_NO_FATAL_FAILURE(start_to_main_menu());
    const ModuleView& m = *view;

    // Arcade, its first row, a character: the fight.
    s.press(0, kDecide);
    s.wait(40);
    const size_t before_game = s.mark();
    ASSERT_TRUE(s.until([&] { return std::string(m.mode()) == "GAME"; }, 600, kDecide, 60)) << s.finish();
    ASSERT_TRUE(s.until([&] { return s.sounded("kovra_bgm_sel.adx", before_game); }, 2000)) << s.finish();
    s.wait(120);
    s.press(0, kDecide);
    ASSERT_TRUE(s.until([&] { return m.in_fight(); }, 4000)) << s.starts(before_game) << s.finish();
    s.wait(30);
    EXPECT_EQ(m.play_mode(), 0);

    // The pause, its options row (the third), the button assignment (the second).
    s.press(0, kStart);
    s.wait(40);
    ASSERT_TRUE(m.pause_open()) << s.finish();
    s.press(0, kDown);
    s.press(0, kDown);
    s.press(0, kDecide);
    s.wait(40);
    ASSERT_TRUE(m.options_alive()) << s.finish();
    s.press(0, kDown);
    s.press(0, kDecide);
    s.wait(40);
    TaskOptionControl& control = m.option()->control;
    ASSERT_EQ(m.option()->current_page, &control) << s.finish();
    EXPECT_EQ(control.applied, 0);

    // A press of PLAYER 0 answered by the decide sound; its frame.
    const auto press_heard = [&](uint32_t button) {
        const size_t before = s.mark();
        const int frame = s.frame();
        s.press(0, button);
        EXPECT_TRUE(s.sounded("button05_04", before)) << button;
        return frame;
    };

    // Start applies and shows the test view.
    const int applied_frame = press_heard(kStart);
    EXPECT_EQ(control.applied, 1);
    s.wait(40);

    // Nothing else answers, on either pad; PLAYER 1's back neither (the pause is PLAYER 0's).
    const size_t probes = s.mark();
    for (int player = 0; player <= 1; ++player) {
        for (uint32_t button : {kDecide, kCancel, kStart, kUp, kDown, kLeft, kRight, 0x4u, 0x8u, 0x400u, 0x800u}) {
            s.press(player, button);
            s.wait(10);
        }
    }
    s.press(1, kBack);
    s.wait(10);
    EXPECT_EQ(s.starts(probes), "");
    EXPECT_EQ(control.applied, 1);
    EXPECT_TRUE(m.options_alive());
    EXPECT_TRUE(m.pause_open());

    // PLAYER 0's back: the edit view, whose decide closes the page; cancel closes the options,
    // and start in the pause menu resumes the fight.
    const int back_frame = press_heard(kBack);
    EXPECT_EQ(control.applied, 0);
    s.wait(40);
    s.press(0, kDecide);
    ASSERT_TRUE(s.until([&] { return m.option()->current_page == nullptr; }, 200)) << s.finish();
    s.wait(40);
    s.press(0, kCancel);
    ASSERT_TRUE(s.until([&] { return !m.options_alive(); }, 200)) << s.finish();
    s.wait(40);
    EXPECT_TRUE(m.pause_open());
    s.press(0, kStart);
    ASSERT_TRUE(s.until([&] { return !m.pause_open(); }, 200)) << s.finish();
    const int resumed_frame = s.frame();
    EXPECT_TRUE(m.in_fight());
    s.wait(120);
    const int frames = s.frame();

    const std::string log = s.finish();
    EXPECT_EQ(log.find("not found."), std::string::npos) << log;
    EXPECT_EQ(unexpected_log_lines(log), "");
    EXPECT_EQ(s.leaks(), 0u);
    EXPECT_EQ(s.script(), script_file("pause_button_test_pads.txt"));

    // kovra-host plays the same session from the script: from the press of start to the back
    // button no sound but theirs, and the fight heard again once the pause has closed.
    const HostRun r = run_host("--root '" + root.dir + "' --frames " + std::to_string(frames) + " --pads '" +
                               std::string(test_source_dir()) + "/host/pause_button_test_pads.txt'");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("ended in mode GAME, sub-mode VS"), std::string::npos) << r.out;
    EXPECT_EQ(unexpected_log_lines(r.out), "");
    std::vector<int> between;
    bool fight_heard = false;
    for (int frame : host_sound_frames(r.out)) {
        if (frame >= applied_frame && frame <= back_frame) between.push_back(frame);
        fight_heard = fight_heard || frame > resumed_frame;
    }
    EXPECT_EQ(between, (std::vector<int>{applied_frame, back_frame})) << r.out;
    EXPECT_TRUE(fight_heard) << r.out;
}

}  // namespace options_pause_host
