// The pause run through the task manager over a scripted versus match on the sample console
// scenes: when it opens, what its menu offers, resuming, the end confirmation, and the game's
// speed and hook events around it.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "arcade/src/match/game_vs_2d.h"
#include "arcade/src/select/play_mode.h"
#include "cs/pause/pause_task.h"
#include "cs/string_array.h"
#include "port/cs_pad.h"
#include "port/frame_timer.h"
#include "port/pad.h"
#include "port/hook.h"
#include "port/mode.h"
#include "tests/match/game_vs_support.h"
#include "tests/support/console_screen.h"

namespace {

constexpr uint32_t kHostPause = 1u << 8;  // pad bit 0x200

class PauseMatch : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(screen.start());
        saved_mode = *get_mode_state();
        get_mode_state()->mode = MODE_GAME;
        get_mode_state()->sub_mode = SUB_VS;
        set_play_mode(4);
        ASSERT_TRUE(create_game_sequence(0));
        get_game_sequence()->enter_player(1, 1, 0);
        set_vs_world(&world);
        MatchSetup s = {};
        s.match_kind = 1;
        for (int32_t side = 0; side < 2; ++side) {
            s.chara[side] = side;
            s.player_kind[side] = 0;
            s.start_life[side] = 221;
        }
        s.time_limit = 3600;
        s.rounds_to_win = 1;
        s.stage = 3;
        get_game_sequence()->get_versus_state()->setup(s);
        for (int32_t id : {44, 45}) {
            taps[id - 44] = {this, id};
            hook_add(id, &PauseMatch::on_hook, &taps[id - 44], 1);
        }
        start_game_vs("GAME_VS", get_game_sequence()->get_versus_state());
        open_pause();
        // The match is held in its fight state (its loads are not part of these tests).
        hold_fight = [] {
            if (is_task_alive(get_game_vs())) get_game_vs()->state = 8;
        };
        screen.after_pads = hold_fight;
        ASSERT_TRUE(run_until([] { return is_task_alive(get_game_vs()); }));
        frame();
        ASSERT_TRUE(is_task_alive(get_pause_task()));
    }
    void TearDown() override
    {
        close_pause();
        close_game_vs();
        screen.frames(6);
        for (HookTap& t : taps) hook_remove(t.id, &PauseMatch::on_hook, &t);
        set_vs_world(nullptr);
        destroy_game_sequence();
        reset_play_mode();
        set_speed_scale(1.0f);
        *get_mode_state() = saved_mode;
    }
    struct HookTap {
        PauseMatch* fixture;
        int32_t id;
    };
    static void on_hook(void* tap, void*)
    {
        auto* t = static_cast<HookTap*>(tap);
        t->fixture->events.push_back(t->id);
    }
    // One frame with the frame timer's steps taken from the speed scale.
    void frame(uint32_t pad0 = 0, uint32_t pad1 = 0)
    {
        frame_timer_begin();
        screen.frame(pad0, pad1);
        for (int32_t side = 0; side < 2; ++side) get_input(side)->pressed.clear();
    }
    bool run_until(const std::function<bool()>& done, int limit = 300)
    {
        for (int i = 0; i < limit; ++i) {
            if (done()) return true;
            frame();
        }
        return done();
    }
    void press(uint32_t pad0, uint32_t pad1 = 0)
    {
        frame(pad0, pad1);
        frame();
    }
    TaskPause& pause() { return *get_pause_task(); }
    bool menu_open() { return is_task_alive(&pause().menu) && pause().menu.window.is_open(); }

    ConsoleScreen screen;
    ScriptedWorld world;
    ModeState saved_mode{};
    HookTap taps[2] = {};
    std::vector<int32_t> events;
    std::function<void()> hold_fight;
};

// The pause button opens the pause during the fight: the game stops (speed 0, event 44), the
// cancel button does nothing, and a second press of the pause button closes the menu and
// resumes ten frames later at the saved speed (event 45).
TEST_F(PauseMatch, ThePauseButtonFreezesAndASecondPressResumes)
{
    press(kHostPause);
    EXPECT_NE(pause().state, 0);
    EXPECT_EQ(events, std::vector<int32_t>{44});
    EXPECT_TRUE(pause_is_open());
    ASSERT_TRUE(run_until([&] { return menu_open(); }));
    EXPECT_EQ(get_game_speed(), 0.0f);
    EXPECT_EQ(pause().menu.pad, 0);
    EXPECT_EQ(pause().menu.item_count, 4);
    frame();
    press(kHostCancel);
    EXPECT_TRUE(menu_open());
    press(kHostPause);
    ASSERT_TRUE(run_until([&] { return pause().state == 15; }));
    int frames = 0;
    while (pause().state != 0 && frames < 40) {
        frame();
        ++frames;
    }
    EXPECT_EQ(frames, 10);
    EXPECT_EQ(events, (std::vector<int32_t>{44, 45}));
    frame();
    EXPECT_EQ(get_game_speed(), 1.0f);
    EXPECT_FALSE(pause_is_open());
}

// Pulling out player 2's pad opens the pause for that pad without a press; the title of a
// versus pause names the player.
TEST_F(PauseMatch, APulledPadOpensThePauseForItsPlayer)
{
    screen.after_pads = [this] {
        hold_fight();
        get_pad_adapter()->pad[1].connected = 0;
    };
    ASSERT_TRUE(run_until([&] { return menu_open(); }));
    EXPECT_EQ(pause().pad, 1);
    frame();
    EXPECT_EQ(screen.printed(string_array_get(390)).size(), 1u);
    screen.after_pads = hold_fight;
}

// End asks first: "no" returns to the menu on the end row, "yes" asks for the menu mode.
TEST_F(PauseMatch, EndAsksAndYesGoesToTheMenuMode)
{
    press(kHostPause);
    ASSERT_TRUE(run_until([&] { return menu_open(); }));
    frame();
    for (int i = 0; i < 3; ++i) press(kHostDown);
    press(kHostDecide);
    ASSERT_TRUE(run_until([&] { return pause().info.message_window.is_open(); }));
    frame();
    press(kHostDecide);  // "no" is preselected
    ASSERT_TRUE(run_until([&] { return menu_open(); }));
    EXPECT_EQ(pause().menu.row, 3);
    frame();
    press(kHostDecide);
    ASSERT_TRUE(run_until([&] { return pause().info.message_window.is_open(); }));
    frame();
    press(kHostUp);
    press(kHostDecide);
    ASSERT_TRUE(run_until([&] { return !is_task_registered(get_pause_task()); }));
    EXPECT_EQ(get_mode_state()->next_mode, MODE_MENU);
}

// In a replay's pause with the online service down and no user data, upload and save are
// disabled: drawn at half opacity and stepped over by the cursor.
TEST_F(PauseMatch, DisabledItemsAreDimmedAndSkipped)
{
    get_mode_state()->mode = MODE_CS_TERM;
    get_mode_state()->sub_mode = SUB_CS_TERM_LAST_PLAY;
    press(kHostPause);
    ASSERT_TRUE(run_until([&] { return menu_open(); }));
    EXPECT_EQ(pause().kind, 2);
    EXPECT_EQ(pause().menu.item_state[1], PAUSE_ITEM_DISABLED);
    EXPECT_EQ(pause().menu.item_state[2], PAUSE_ITEM_DISABLED);
    frame();
    const auto upload = screen.printed(string_array_get(410));
    ASSERT_EQ(upload.size(), 1u);
    EXPECT_EQ(upload[0].color >> 24, 0x7Fu);
    press(kHostDown);
    EXPECT_EQ(pause().menu.row, 3);
}

}  // namespace
