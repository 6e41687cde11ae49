// A versus match run through the task manager with scripted fighters: the fixture that the
// sequencer, phase display and continue tests share.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "arcade/src/effect/effect_systems.h"
#include "arcade/src/item/item_table.h"
#include "arcade/src/match/game_continue.h"
#include "arcade/src/match/game_sequence.h"
#include "arcade/src/match/game_talk.h"
#include "arcade/src/match/game_vs.h"
#include "arcade/src/match/game_vs_task.h"
#include "arcade/src/match/match_systems.h"
#include "arcade/src/select/play_mode.h"
#include "arcade/src/stage/stage_systems.h"
#include "port/frame_timer.h"
#include "port/hook.h"
#include "port/input.h"
#include "port/random_stream.h"
#include "port/task.h"

// Fighters, items and sound as a test scripts and records them.
class ScriptedWorld : public VsWorld {
public:
    bool fighters_running() override { return true; }
    bool is_free(int32_t side) override { return free[side]; }
    bool is_down(int32_t side) override { return down[side]; }
    int16_t vitality(int32_t side) override { return life[side]; }
    void damage_lock_all() override { ++damage_locks; }
    int32_t chara(int32_t side) override { return charas[side]; }
    bool has_item(int32_t, int32_t item) override { return item == worn_item; }
    const Auth3dItem* chara_items(int32_t, int32_t* count) override
    {
        *count = static_cast<int32_t>(items.size());
        return items.empty() ? nullptr : items.data();
    }
    const TalkItem* chara_voices(int32_t, int32_t* count) override
    {
        *count = static_cast<int32_t>(voices.size());
        return voices.empty() ? nullptr : voices.data();
    }
    int32_t scene_uid(const char* name) override { return std::string(name) == "ITEM_SCENE" ? 5000 : -1; }
    void play_stream(int32_t port, const char* file) override
    {
        streams.push_back(std::to_string(port) + ":" + file);
    }
    void play_cue(const char* cue) override { cues.push_back(cue); }
    bool port_playing(int32_t) override { return false; }

    bool free[2] = {true, true};
    bool down[2] = {false, false};  // down or out of the fight: a ring-out
    int16_t life[2] = {200, 150};   // side 0 ahead, neither untouched
    int32_t charas[2] = {0, 1};
    int32_t worn_item = -1;
    int32_t damage_locks = 0;
    std::vector<Auth3dItem> items;
    std::vector<TalkItem> voices;
    std::vector<std::string> streams;
    std::vector<std::string> cues;
};

class GameVsFixture : public ::testing::Test {
public:
    void SetUp() override
    {
        task_manager_create();
        hook_init();
        random_streams_create();
        ::testing::internal::CaptureStdout();
        frame_timer_init();
        ::testing::internal::GetCapturedStdout();
        frame_timer_begin();  // one control step per frame
        if (!get_continue_task()) static_objects_continue();
        reset_play_mode();
        ASSERT_TRUE(create_game_sequence(0));
        game()->enter_player(1, 1, 0);
        set_vs_world(&world);
        // The stage task the match opens and waits for (its neighbours answer at once).
        create_effect_tasks();
        create_task_stage();
        create_game_vs();
        for (int32_t id = 0; id < kHookEventCount; ++id) {
            taps[id] = {this, id};
            hook_add(id, &GameVsFixture::on_hook, &taps[id], 1);
        }
        clear_input();
    }
    void TearDown() override
    {
        close_game_vs();
        kill_all_tasks();
        for (int i = 0; i < 4; ++i) frame();
        destroy_game_vs();
        destroy_task_stage();
        destroy_effect_tasks();
        set_vs_world(nullptr);
        destroy_game_sequence();
        task_manager_release();
        random_streams_destroy();
        hook_term();
        clear_input();
    }

    struct HookTap {
        GameVsFixture* fixture;
        int32_t id;
    };
    // Every event is listened to with a tap that knows its id.
    static void on_hook(void* tap, void*)
    {
        auto* t = static_cast<HookTap*>(tap);
        t->fixture->hooks.push_back(t->id);
    }

    GameSequence* game() { return get_game_sequence(); }
    VersusState* versus() { return game()->get_versus_state(); }
    TaskGameVs* vs() { return get_game_vs(); }

    // A match of the kind with both sides' records, one round to win by default.
    void setup_match(int32_t kind, int32_t time_limit = 3600, int32_t rounds = 1, bool continue_allowed = true,
                     int32_t run_kind = 0)
    {
        MatchSetup s = {};
        s.match_kind = kind;
        s.run_kind = run_kind;
        s.dan_match = 0;
        for (int32_t side = 0; side < 2; ++side) {
            s.chara[side] = side;
            s.costume[side] = 0;
            s.color[side] = 0;
            s.option[side] = 0;
            s.player_kind[side] = side == 0 ? 0 : 1;
            s.start_life[side] = 221;
        }
        s.time_limit = time_limit;
        s.rounds_to_win = rounds;
        s.player_side = 0;
        s.stage = 3;
        s.intro_variant = continue_allowed ? 1 : 0;
        versus()->setup(s);
    }

    void start() { start_game_vs("GAME_VS", versus()); }

    // One frame: the control pass and both display passes; the input's pressed set is
    // consumed by the frame.
    void frame()
    {
        ctrl_task();
        disp_task();
        disp2_task();
        for (int32_t side = 0; side < 2; ++side) get_input(side)->pressed.clear();
    }

    // Runs frames until the sequencer is in the state (at most the limit); the frames run.
    int run_until_state(int32_t state, int limit = 4000)
    {
        int n = 0;
        while (vs()->state != state && n < limit) {
            frame();
            ++n;
        }
        return n;
    }

    static void clear_input()
    {
        for (int32_t side = 0; side < 2; ++side) {
            get_input(side)->pressed.clear();
            get_input(side)->held.clear();
        }
    }

    ScriptedWorld world;
    HookTap taps[kHookEventCount] = {};
    std::vector<int32_t> hooks;
};
