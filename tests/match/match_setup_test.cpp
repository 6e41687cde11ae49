// The match builders (single-player run, two players) and the play mode they read, with the
// route choice and the join start test.
#include <gtest/gtest.h>

#include "arcade/src/card/backup_records.h"
#include "arcade/src/card/card_systems.h"
#include "arcade/src/card/item_main.h"
#include "arcade/src/match/game_sequence.h"
#include "arcade/src/match/game_vs.h"
#include "arcade/src/match/kotrial_status.h"
#include "arcade/src/match/match_resources.h"
#include "arcade/src/score/game_score_setting.h"
#include "arcade/src/select/play_mode.h"
#include "cs/system_data.h"
#include "tools/datagen/score_writers.h"
#include "port/input.h"
#include "port/mode.h"
#include "port/random_stream.h"
#include "port/task.h"

namespace {

class MatchSetupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The operator settings at their defaults, as a first start leaves them.
        reset_backup_records();
        task_manager_create();
        random_streams_create();
        reset_play_mode();
        ASSERT_TRUE(create_game_sequence(0));
        clear_input();
    }
    void TearDown() override
    {
        destroy_game_sequence();
        reset_play_mode();
        random_streams_destroy();
        task_manager_release();
        clear_input();
    }
    static void clear_input()
    {
        for (int32_t side = 0; side < 2; ++side) {
            get_input(side)->pressed.clear();
            get_input(side)->held.clear();
        }
    }
    GameSequence* game() { return get_game_sequence(); }
    VersusState* versus() { return game()->get_versus_state(); }
};

TEST_F(MatchSetupTest, AnOrdinaryRunWithoutRouteEnemyFightsCharaNineInTheOtherCostume)
{
    struct Case {
        int32_t player_chara;
        int32_t player_costume;
        int32_t opponent_costume;
    };
    // The player's costume then follows its record (without a card, costume 0 of colour 0), and
    // the mirror of equal charas and costumes gives the opponent the other costume.
    const Case cases[] = {{9, 0, 1}, {9, 1, 1}, {3, 0, 0}, {3, 1, 0}};
    game()->get_game_state()->set_game_kind(0);
    for (const Case& c : cases) {
        game()->set_selection(0, c.player_chara, c.player_costume, 0, 0);
        testing::internal::CaptureStdout();
        setup_match_entries(game());
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(versus()->get_match_kind(), 0);
        EXPECT_EQ(versus()->get_chara(0), c.player_chara);
        EXPECT_EQ(versus()->get_chara(1), 9);  // the route names no enemy
        EXPECT_EQ(versus()->get_costume(1), c.opponent_costume) << c.player_chara << "/" << c.player_costume;
        EXPECT_EQ(versus()->get_player_kind(0), 0);
        EXPECT_EQ(versus()->get_player_kind(1), 1);
        EXPECT_EQ(versus()->get_stage(), 22);  // the enemy has no home stage
        EXPECT_EQ(versus()->get_player_side(), 0);
    }
    // The operator settings' defaults: 45 s, energy 220, two rounds; the first stage asks for
    // the player's entry scene and allows a continue.
    EXPECT_EQ(versus()->get_time_limit(), 45 * 60);
    EXPECT_EQ(versus()->get_start_life(0), 221);
    EXPECT_EQ(versus()->get_start_life(1), 221);
    EXPECT_EQ(versus()->get_rounds_to_win(), 2);
    EXPECT_TRUE(versus()->entry_scene(0));
    EXPECT_TRUE(versus()->entry_scene(1));
    EXPECT_EQ(versus()->intro_variant(), 1);
}

// With the score settings the opponent, its CPU parameter and its stage come from them; a home
// stage that is none (-1) or outside the table gives stage 22.
TEST_F(MatchSetupTest, TheScoreSettingsGiveTheOpponentItsParameterAndItsStage)
{
    create_game_score_setting();
    datagen::ScorePairs pairs = datagen::sample_game_score_pairs();
    datagen::score_set(&pairs, "score.chara.2.stage", "STGBAN");   // route 0, stage 1: character 2
    datagen::score_set(&pairs, "score.chara.3.stage", "STGNONE");  // route 0, stage 2: character 3
    const std::string text = datagen::game_score_text(pairs);
    get_game_score_setting()->parse_text(text.data(), text.size());
    GameState* state = game()->get_game_state();
    state->set_game_kind(0);
    state->set_route(0);
    game()->set_selection(0, 5, 0, 0, 0);
    const struct {
        int32_t stage_index;
        int32_t chara;
        int32_t stage;
    } cases[] = {{0, 1, 0}, {1, 2, 4}, {2, 3, 22}};
    for (const auto& c : cases) {
        while (state->get_stage_index() < c.stage_index) state->advance_stage();
        testing::internal::CaptureStdout();
        setup_match_entries(game());
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(versus()->get_chara(1), c.chara) << c.stage_index;
        EXPECT_EQ(versus()->get_stage(), c.stage) << c.stage_index;
    }
    destroy_game_score_setting();
}

// Chara 20, the last enemy of every route, wears the costume the run earned: one for each of
// no third score event, ten fifth events and ten sixth events over the run.
TEST_F(MatchSetupTest, CharaTwentyWearsTheCostumeOfTheRunsThreeConditions)
{
    get_system_data()->users[0].user_flags &= ~1u;
    create_game_score_setting();
    const std::string text = datagen::game_score_text(datagen::sample_game_score_pairs());
    get_game_score_setting()->parse_text(text.data(), text.size());
    const struct {
        int32_t third, fifth, sixth;
        int32_t costume;
    } cases[] = {{1, 0, 0, 0}, {0, 0, 0, 1}, {0, 10, 0, 2}, {1, 10, 10, 2}, {0, 9, 10, 2}, {0, 10, 10, 3}};
    for (const auto& c : cases) {
        GameState* state = game()->get_game_state();
        state->reset();
        state->set_game_kind(0);
        state->set_route(0);
        versus()->reset();
        for (int32_t i = 0; i < c.third; ++i) versus()->count_score_event_3();
        for (int32_t i = 0; i < c.fifth; ++i) versus()->count_score_events_5_6(5, 0);
        for (int32_t i = 0; i < c.sixth; ++i) versus()->count_score_events_5_6(0, 60);
        state->merge_score_events(versus());
        while (state->get_stage_index() < 7) state->advance_stage();
        game()->set_selection(0, 5, 0, 0, 0);
        testing::internal::CaptureStdout();
        setup_match_entries(game());
        testing::internal::GetCapturedStdout();
        ASSERT_EQ(versus()->get_chara(1), 20);
        EXPECT_EQ(versus()->get_costume(1), c.costume) << c.third << "/" << c.fifth << "/" << c.sixth;
    }
    // Reaching chara 20 unlocks the boss for the user's select screens.
    EXPECT_TRUE(user_boss_unlocked());
    get_system_data()->users[0].user_flags &= ~1u;
    // Any other enemy keeps costume 0 whatever the run earned, and unlocks nothing.
    GameState* state = game()->get_game_state();
    state->reset();
    state->set_game_kind(0);
    state->set_route(0);
    testing::internal::CaptureStdout();
    setup_match_entries(game());
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(versus()->get_chara(1), 1);
    EXPECT_EQ(versus()->get_costume(1), 0);
    EXPECT_FALSE(user_boss_unlocked());
    destroy_game_score_setting();
}

// A team-battle step starts the team-battle status's match with the course's values and the
// stage plan's entry, which the trace and the upload then read through the kot record.
TEST_F(MatchSetupTest, ATeamBattleStepStartsTheStatusMatch)
{
    create_kotrial_status();
    KoTrialStatus* status = get_kotrial_status();
    ASSERT_NE(status, nullptr);
    GameState* state = game()->get_game_state();
    state->set_game_kind(1);
    state->set_kot_value_a(3);
    state->set_kot_value_b(7);
    game()->set_selection(0, 3, 0, 0, 0);
    testing::internal::CaptureStdout();
    setup_match_entries(game());
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(status->get_course_parameter(), 7);
    EXPECT_EQ(status->get_plan_type(), state->get_plan_opponent_type(0));
    EXPECT_EQ(status->get_enemy_id(), int16_t(state->get_plan_opponent_index(0)));
    const KotGameRecord* kot = get_kot_game_record();
    ASSERT_NE(kot, nullptr);
    EXPECT_EQ(kot->kot_value_b, 7);
    destroy_kotrial_status();
}

// A team-battle step without a stored opponent fights the built-in opponent of its index, which
// owns every item.
TEST_F(MatchSetupTest, ABuiltInTeamBattleOpponentOwnsEveryItem)
{
    const bool made = !get_item_main();
    if (made) create_item_main();
    ASSERT_NE(get_item_main(), nullptr);
    get_item_main()->get_player_record(1)->reset();
    game()->get_game_state()->set_game_kind(1);
    game()->set_selection(0, 3, 0, 0, 0);
    testing::internal::CaptureStdout();
    setup_match_entries(game());
    testing::internal::GetCapturedStdout();
    const PlayerRecord* record = versus()->get_player_record(1);
    int32_t owned = 0;
    for (int32_t item = 0; item < kOwnedItemCount; ++item) owned += (record->owned_items[item / 64] >> (item % 64)) & 1;
    EXPECT_EQ(owned, kOwnedItemCount);
    EXPECT_EQ(versus()->get_player_kind(1), 1);
    get_item_main()->get_player_record(1)->reset();
    if (made) destroy_item_main();
}

TEST_F(MatchSetupTest, TheArcadePlayModeOverridesTheOperatorSettings)
{
    PlayModeRequest request;
    request.set(199, 239, 30, 1);
    set_play_mode(0);
    set_play_mode_chara(request);
    game()->get_game_state()->set_game_kind(0);
    game()->set_selection(0, 4, 0, 0, 0);
    testing::internal::CaptureStdout();
    setup_match_entries(game());
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(versus()->get_time_limit(), 1800);
    EXPECT_EQ(versus()->get_start_life(0), 200);
    EXPECT_EQ(versus()->get_start_life(1), 240);
    EXPECT_EQ(versus()->get_rounds_to_win(), 1);
}

TEST_F(MatchSetupTest, TwoPlayersTakeOnlineRulesFromThePlayModeAndOthersFromTheSettings)
{
    game()->enter_player(1, 1, 0);
    game()->set_selection(0, 2, 0, 0, 0);
    game()->set_selection(1, 5, 1, 1, 0);
    PlayModeRequest request;
    request.set(199, 259, 30, 4);
    set_play_mode_chara(request);
    struct Case {
        int32_t play_mode;
        int32_t time;
        int16_t life0;
        int16_t life1;
        int32_t rounds;
    };
    const Case cases[] = {{4, 1800, 200, 260, 4}, {5, 1800, 200, 260, 4}, {10, 2700, 221, 221, 3}, {0, 2700, 221, 221, 3}};
    for (const Case& c : cases) {
        set_play_mode(c.play_mode);
        setup_versus_match(game(), 14, 0);
        EXPECT_EQ(versus()->get_match_kind(), 1);
        EXPECT_EQ(versus()->get_time_limit(), c.time) << c.play_mode;
        EXPECT_EQ(versus()->get_start_life(0), c.life0) << c.play_mode;
        EXPECT_EQ(versus()->get_start_life(1), c.life1) << c.play_mode;
        EXPECT_EQ(versus()->get_rounds_to_win(), c.rounds) << c.play_mode;
        EXPECT_EQ(versus()->get_stage(), 14);
        EXPECT_EQ(versus()->get_chara(1), 5);
        EXPECT_EQ(versus()->get_costume(1), 1);
        EXPECT_EQ(versus()->get_player_kind(1), 0);
    }
}

TEST_F(MatchSetupTest, ATraceIsRefusedWithoutARecorder)
{
    const uint8_t trace[16] = {};
    versus()->set_round_number(3);
    EXPECT_FALSE(setup_match_entries_from_trace(game(), trace, sizeof(trace), -1, 0));
    EXPECT_EQ(versus()->get_round_number(), 3);  // untouched
}

TEST_F(MatchSetupTest, HeldButtonsChooseTheSingleRoute)
{
    struct Case {
        bool b7, b8, b9;
        int32_t route;  // -1: the drawn route stays
    };
    const Case cases[] = {{true, false, true, 0},  {true, true, false, 1}, {false, true, true, 2},
                          {true, true, true, -1},  {false, false, false, -1}};
    for (const Case& c : cases) {
        clear_input();
        InputState* in = get_input(0);
        in->held.assign(ACTION_BUTTON_1, c.b7);
        in->held.assign(ACTION_BUTTON_2, c.b8);
        in->held.assign(ACTION_BUTTON_3, c.b9);
        random_seed(7, 0);
        const int32_t drawn = static_cast<int32_t>(random_u32(0) % 3);
        random_seed(7, 0);
        testing::internal::CaptureStdout();
        const int32_t route = choose_single_route(0);
        const std::string log = testing::internal::GetCapturedStdout();
        EXPECT_EQ(route, c.route < 0 ? drawn : c.route);
        EXPECT_EQ(log, "single_route " + std::to_string(route) + "\n");
    }
    // Score attack takes its second option byte (1 or 2, else 0).
    start_play_mode_ex(1, PlayModeRequest{}, 2, false);
    testing::internal::CaptureStdout();
    EXPECT_EQ(choose_single_route(0), 2);
    testing::internal::GetCapturedStdout();
}

TEST_F(MatchSetupTest, TheJoinStartTestChecksTheSideFirst)
{
    EXPECT_FALSE(join_start_test(2, 0));
    EXPECT_FALSE(join_start_test(-1, 1));
    get_input(1)->pressed.set(ACTION_START);
    EXPECT_TRUE(join_start_test(1, 0));
    EXPECT_FALSE(join_start_test(0, 0));  // already in the game
    game()->enter_player(1, 1, 0);
    EXPECT_FALSE(join_start_test(1, 0));
}

TEST_F(MatchSetupTest, MatchSetsFollowTheKindAndAreReleasedOnce)
{
    match_sets_load(1);
    EXPECT_FALSE(match_sets_loading());
    match_sets_release();
    match_sets_release();  // nothing more to release
    match_sets_load(4);    // a kind without sets
    EXPECT_FALSE(match_sets_loading());
    match_sets_release();
}

// ---- play mode -------------------------------------------------------------------------------

class PlayModeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        task_manager_create();
        reset_play_mode();
        destroy_game_sequence();
    }
    void TearDown() override
    {
        destroy_game_sequence();
        reset_play_mode();
        task_manager_release();
    }
};

TEST_F(PlayModeTest, StartersFillTheStateAndTheGame)
{
    PlayModeRequest request;
    request.set(199, 199, 30, 2);
    start_play_mode_reset(4, request, 7);
    EXPECT_EQ(get_play_mode(), 4);
    EXPECT_EQ(get_play_mode_option(), 0);
    EXPECT_EQ(get_play_mode_option3(), 7);
    EXPECT_EQ(get_play_mode_rules()->rounds, 2);
    ASSERT_NE(get_game_sequence(), nullptr);
    EXPECT_EQ(get_game_sequence()->get_entry_side(), 0);
    EXPECT_TRUE(get_game_sequence()->is_entered(1));
    EXPECT_EQ(get_mode_state()->next_mode, MODE_GAME);
    destroy_game_sequence();

    // Online versus enters both sides but leaves the mode to the online flow.
    get_mode_state()->next_mode = MODE_MENU;
    start_play_mode(5, request, 3, false);
    EXPECT_TRUE(get_game_sequence()->is_entered(0));
    EXPECT_TRUE(get_game_sequence()->is_entered(1));
    EXPECT_EQ(get_mode_state()->next_mode, MODE_MENU);
    EXPECT_TRUE(is_online_play_mode());
    destroy_game_sequence();

    // Score attack keeps option 1 at 2 whatever is passed.
    start_play_mode_ex(1, request, 1, false);
    EXPECT_EQ(get_play_mode_option(), 2);
    EXPECT_EQ(get_play_mode_option2(), 1);
    EXPECT_FALSE(get_game_sequence()->is_entered(1));

    reset_play_mode();
    EXPECT_EQ(get_play_mode(), 10);
    EXPECT_EQ(get_play_mode_rules()->life_1p, -1);
    EXPECT_EQ(get_play_mode_rules()->round_time, 255);
}

TEST_F(PlayModeTest, TipsByNumberAndPlayMode)
{
    EXPECT_EQ(tip_string_id(1), 908);
    EXPECT_EQ(tip_string_id(16), 923);
    EXPECT_EQ(tip_string_id(17), 925);
    EXPECT_EQ(tip_string_id(18), 927);
    EXPECT_EQ(tip_string_id(27), 936);
    EXPECT_EQ(tip_string_id(0), 936);
    EXPECT_EQ(tip_string_id(28), 936);
    random_streams_create();
    TaskTips tips;
    set_play_mode(6);
    tips.init();
    EXPECT_EQ(tips.tip_id, 927);
    set_play_mode(8);
    for (int i = 0; i < 20; ++i) {
        tips.init();
        EXPECT_TRUE(tips.tip_id == 927 || tips.tip_id == 928 || tips.tip_id == 931 || tips.tip_id == 932)
            << tips.tip_id;
    }
    random_streams_destroy();
}

}  // namespace
