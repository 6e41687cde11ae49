// The versus match sequencer run through the task manager with scripted fighters: states,
// waits and hook events of the rounds, the intro skip, the round end by time or knock-out, the
// winner phase with its scenes and jingles, the reset for another match, the joins, and the end
// of the game for both sides in the presentation variant.
#include <algorithm>
#include <map>

#include "arcade/src/match/match_resources.h"
#include "port/module_entry.h"
#include "tests/match/game_vs_support.h"
#include "tests/support/boot_root.h"
#include "tests/support/parked_card_requests.h"

namespace {

using GameVs = GameVsFixture;

// Control steps spent in each state, in the order the states came.
struct StateSteps {
    std::vector<std::pair<int32_t, int>> runs;
    void note(int32_t state)
    {
        if (runs.empty() || runs.back().first != state) runs.push_back({state, 0});
        ++runs.back().second;
    }
    int steps_in(int32_t state) const
    {
        for (const auto& run : runs)
            if (run.first == state) return run.second;
        return 0;
    }
};

TEST_F(GameVs, ARoundRunsItsStatesWaitsAndHooksInOrder)
{
    setup_match(1);
    world.charas[0] = world.charas[1] = 21;  // no entry scenes
    start();
    StateSteps steps;
    world.free[1] = true;
    int guard = 0;
    while (vs()->state != 12 && guard++ < 2000) {
        steps.note(vs()->state);
        // Side 1 goes down in the 30th fight step.
        if (vs()->state == 8 && versus()->get_fight_frames() == 29) world.free[1] = false;
        frame();
    }
    ASSERT_EQ(vs()->state, 12);
    EXPECT_EQ(steps.steps_in(1), 180);  // the preparation's wait: 180 steps from its step 0
    EXPECT_EQ(steps.steps_in(7), 152);
    EXPECT_EQ(steps.steps_in(8), 30);
    EXPECT_EQ(steps.steps_in(10), 181);
    std::vector<int32_t> states;
    for (const auto& run : steps.runs) states.push_back(run.first);
    // State 2 falls through into the scenes, which fall into the round start.
    EXPECT_EQ(states, (std::vector<int32_t>{0, 1, 3, 7, 8, 9, 10, 11}));
    std::vector<int32_t> match_hooks;
    for (int32_t id : hooks)
        if (id >= 2 && id <= 25) match_hooks.push_back(id);
    EXPECT_EQ(match_hooks, (std::vector<int32_t>{2, 3, 4, 5, 6, 8, 9, 25, 10, 11}));
    EXPECT_EQ(versus()->get_round_state()->get_result_kind(), 0);  // knock-out
    EXPECT_TRUE(vs()->decided);
    EXPECT_EQ(world.damage_locks, 0);
    EXPECT_NE(std::find(world.cues.begin(), world.cues.end(), "sy_kovra_knockout"), world.cues.end());
}

// The end of the fight: a time-up locks both fighters against damage before the judge; a
// knock-out is judged at once; hook 7 fires once when 600 frames are left, never for a round
// of 600 frames or less.
struct FightEnd {
    const char* name;
    int32_t time_limit;
    int knock_out_step;  // fight step on which side 1 goes down; -1 never
    int damage_locks;
    int hook7;
    int32_t result_kind;
};

class GameVsFightEnd : public GameVsFixture, public ::testing::WithParamInterface<FightEnd> {};

TEST_P(GameVsFightEnd, RoundEndsByTimeOrKnockOut)
{
    const FightEnd& c = GetParam();
    setup_match(1, c.time_limit);
    world.charas[0] = world.charas[1] = 21;
    start();
    run_until_state(8);
    int fight_steps = 0;
    while (vs()->state == 8 && fight_steps < 5000) {
        if (fight_steps == c.knock_out_step) world.free[1] = false;
        frame();
        ++fight_steps;
    }
    EXPECT_EQ(vs()->state, 9);
    EXPECT_EQ(world.damage_locks, c.damage_locks);
    EXPECT_EQ(std::count(hooks.begin(), hooks.end(), 7), c.hook7);
    EXPECT_EQ(versus()->get_round_state()->get_result_kind(), c.result_kind);
}

INSTANTIATE_TEST_SUITE_P(Cases, GameVsFightEnd,
                         ::testing::Values(FightEnd{"TimeUp", 700, -1, 1, 1, 2},
                                           FightEnd{"ShortRoundTimeUp", 600, -1, 1, 0, 2},
                                           FightEnd{"EarlyKnockOut", 3600, 40, 0, 0, 0},
                                           FightEnd{"KnockOutAfterTheWarning", 650, 60, 0, 1, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(GameVs, ASkippedStageSceneStartsNoEntryScene)
{
    setup_match(0);
    start();
    run_until_state(3);
    // A stage scene that stays alive until it is killed (a winner-kind scene never finishes).
    TaskGameVsAuth3D& scene = vs()->stage_scene;
    scene.kind = AUTH_WINNER;
    scene.uid = 700;
    ASSERT_TRUE(start_task(&scene, "GAME_VS_AUTH3D"));
    for (int i = 0; i < 5; ++i) frame();
    EXPECT_EQ(vs()->state, 3);
    get_input(0)->pressed.set(ACTION_SKIP);
    frame();
    EXPECT_TRUE(vs()->intro_skipped);
    run_until_state(7, 10);
    EXPECT_EQ(vs()->state, 7);
    EXPECT_FALSE(is_task_registered(&vs()->entry_scene[0]));
    EXPECT_FALSE(is_task_registered(&vs()->entry_scene[1]));
    EXPECT_NE(std::find(hooks.begin(), hooks.end(), 4), hooks.end());
}

TEST_F(GameVs, EntryScenesPlayWhenNotSkipped)
{
    setup_match(1);  // two players, the player side without a win streak: both sides enter
    start();
    run_until_state(7, 400);
    // Both entry scenes started, one after the other (their scenes not loading here, each
    // ended at once).
    const int32_t side0[] = {11, 12, 13, 3248};
    const int32_t side1[] = {597, 598, 599, 3258};
    EXPECT_EQ(vs()->entry_scene[0].kind, AUTH_ENTRY);
    EXPECT_EQ(vs()->entry_scene[1].kind, AUTH_ENTRY);
    EXPECT_NE(std::find(std::begin(side0), std::end(side0), vs()->entry_scene[0].uid), std::end(side0));
    EXPECT_NE(std::find(std::begin(side1), std::end(side1), vs()->entry_scene[1].uid), std::end(side1));
    EXPECT_EQ(vs()->state, 7);
}

TEST_F(GameVs, TheRoundNumberStopsAtNine)
{
    setup_match(1, 3600, 3);
    world.charas[0] = world.charas[1] = 21;
    start();
    run_until_state(8);
    versus()->set_round_number(9);
    world.free[1] = false;
    run_until_state(6, 1000);
    EXPECT_FALSE(vs()->decided);
    EXPECT_EQ(versus()->get_round_number(), 9);
    frame();
    frame();
    EXPECT_STREQ(vs()->round_no.layer, "round9");
    EXPECT_STREQ(vs()->round_no.cue, "sy_kovra_round09");
}

TEST_F(GameVs, ResetPreparesAnotherMatchOnlyOnceFinished)
{
    setup_match(1);
    world.charas[0] = world.charas[1] = 21;
    start();
    run_until_state(8);
    EXPECT_FALSE(game_vs_reset());
    EXPECT_EQ(vs()->state, 8);
    world.free[1] = false;
    run_until_state(26, 3000);
    frame();
    ASSERT_TRUE(game_vs_is_finished());
    game_vs_reset();
    EXPECT_FALSE(game_vs_is_finished());
    EXPECT_EQ(vs()->state, 1);
    EXPECT_EQ(vs()->prep_step, 7);
    EXPECT_EQ(vs()->wait, 180);
}

// ---- winner phase ------------------------------------------------------------------------

// Runs a one-round match in which side `winner` knocks the other out, up to the state.
void win_match(GameVsFixture* f, ScriptedWorld* world, int32_t winner, int32_t until)
{
    f->run_until_state(8);
    world->free[1 - winner] = false;
    f->run_until_state(until, 3000);
}

TEST_F(GameVs, ThePlayerLosingToTheCpuGetsTheContinueOnlyWhenOffered)
{
    setup_match(0);
    start();
    win_match(this, &world, 1, 16);
    EXPECT_EQ(vs()->winner_scene.kind, AUTH_LOSER);  // a continue is allowed
    EXPECT_NE(std::find(world.streams.begin(), world.streams.end(), "0:rom/sound/bgm/kovra_jng_los.adx"),
              world.streams.end());
    // The CPU's win: the caption waits 300 display frames.
    EXPECT_EQ(vs()->winner.long_wait, 0);
    continue_setup(get_continue(), 0, 0, 0, 0, 0, 0);
    run_until_state(18, 400);
    EXPECT_EQ(vs()->state, 18);
    EXPECT_TRUE(continue_is_counting(get_continue()) || is_task_alive(get_continue_task()));
}

TEST_F(GameVs, WithoutAnOfferTheLossGoesToGameOver)
{
    setup_match(0);
    start();
    win_match(this, &world, 1, 16);
    run_until_state(22, 400);
    EXPECT_EQ(vs()->state, 22);
    EXPECT_EQ(std::count(hooks.begin(), hooks.end(), 16), 1);
    EXPECT_EQ(vs()->game_over.variant, 0);  // the match's sub-kind
    EXPECT_EQ(vs()->game_over_scene.kind, AUTH_GAME_OVER);
    EXPECT_EQ(vs()->game_over_scene.side, 0);
    run_until_state(26, 10);
    EXPECT_EQ(std::count(hooks.begin(), hooks.end(), 17), 1);
}

TEST_F(GameVs, ALossWithoutContinueRightPlaysTheGameOverKindOfLoserScene)
{
    setup_match(0, 3600, 1, false);  // a run's last stage allows no continue
    start();
    win_match(this, &world, 1, 16);
    EXPECT_EQ(vs()->winner_scene.kind, AUTH_GAME_OVER);
    EXPECT_NE(std::find(world.streams.begin(), world.streams.end(), "0:rom/sound/bgm/kovra_jng_los.adx"),
              world.streams.end());
    run_until_state(26, 400);
    EXPECT_EQ(vs()->state, 26);  // no continue asked for: the caller takes over
}

struct Jingle {
    int32_t special_kind;
    const char* scene_jingle;
    int32_t streak;
    const char* expected;
};

TEST(GameVsJingle, ByStreakSceneAndSpecialKind)
{
    const Jingle cases[] = {
        {0, nullptr, 0, "kovra_jng_win.adx"},       {0, nullptr, 4, "kovra_jng_win.adx"},
        {0, nullptr, 5, "kovra_jng_win_5.adx"},     {0, nullptr, 9, "kovra_jng_win_5.adx"},
        {0, nullptr, 10, "kovra_jng_win_10.adx"},   {0, nullptr, 999, "kovra_jng_win_10.adx"},
        {0, "kusudama_jng_tor.adx", 10, "kusudama_jng_tor.adx"},
        {3, nullptr, 10, "kovra_jng_win.adx"},
    };
    for (const Jingle& c : cases)
        EXPECT_STREQ(winner_jingle_name(c.special_kind, c.scene_jingle, c.streak), c.expected)
            << c.special_kind << " " << c.streak;
}

TEST_F(GameVs, AWinnerOfATwoPlayerMatchGetsTheJingleOfItsStreak)
{
    setup_match(1);
    for (int i = 0; i < 9; ++i) versus()->add_win_streak(0);  // 9 earlier wins
    start();
    win_match(this, &world, 0, 16);
    EXPECT_EQ(vs()->winner_scene.kind, AUTH_WINNER);
    EXPECT_EQ(vs()->winner_scene.side, 0);
    EXPECT_NE(std::find(world.streams.begin(), world.streams.end(), "0:rom/sound/bgm/kovra_jng_win_10.adx"),
              world.streams.end());
    EXPECT_EQ(std::count(hooks.begin(), hooks.end(), 15), 1);
}

// An item's talk entry with one win line and one special win line.
static TalkItem special_win_voice(int32_t item, const char* line)
{
    TalkItem entry{item, {}};
    entry.voices[kTalkWin] = {line};
    entry.voices[kTalkWinSpA] = {line};
    return entry;
}

TEST_F(GameVs, ASpecialWinLineOverTheStockJingleSilencesIt)
{
    setup_match(1);
    world.voices.push_back(special_win_voice(77, "win_a.adx"));
    world.worn_item = 77;
    versus()->get_player_record(0)->owned_items[1] |= uint64_t{1} << 13;  // item 77
    start();
    win_match(this, &world, 0, 16);
    EXPECT_NE(std::find(world.streams.begin(), world.streams.end(), "1:rom/sound/voice/win_a.adx"),
              world.streams.end());
    for (const std::string& stream : world.streams) EXPECT_EQ(stream.find("kovra_jng_win"), std::string::npos);
    EXPECT_EQ(game_talk_get_talked(0), 1);
}

TEST_F(GameVs, AnItemThePlayerDoesNotOwnNeverSpeaks)
{
    setup_match(1);
    world.voices.push_back(special_win_voice(77, "win_a.adx"));
    world.worn_item = 77;
    start();
    win_match(this, &world, 0, 16);
    EXPECT_NE(std::find(world.streams.begin(), world.streams.end(), "0:rom/sound/bgm/kovra_jng_win.adx"),
              world.streams.end());
    EXPECT_EQ(game_talk_get_talked(0), 0);
}

// ---- joins -------------------------------------------------------------------------------

struct JoinCase {
    int32_t state;
    int32_t request;
    int32_t next;  // the state after the check; the request stays when it is unchanged
};

TEST_F(GameVs, AJoinRequestIsTakenByStateAndKind)
{
    setup_match(0);
    const JoinCase cases[] = {
        {8, 2, 19}, {8, 1, 23}, {4, 1, 23}, {12, 2, 19}, {17, 2, 19}, {25, 1, 23},
        {6, 1, 6},  {15, 2, 15}, {2, 1, 2}, {21, 1, 21}, {26, 2, 26},
    };
    for (const JoinCase& c : cases) {
        vs()->versus = versus();
        vs()->state = c.state;
        vs()->decided = 0;
        vs()->join_request = 0;
        game_vs_request_join(c.request);
        vs()->check_join_request();
        EXPECT_EQ(vs()->state, c.next) << "state " << c.state << " request " << c.request;
        EXPECT_EQ(vs()->join_request, c.next == c.state ? c.request : 0) << c.state;
    }
}

struct WindowCase {
    int32_t match_kind;
    int32_t state;
    uint8_t decided;
    int32_t winner;
    int32_t window;
};

TEST_F(GameVs, TheJoinWindowFollowsTheState)
{
    const WindowCase cases[] = {
        {0, 17, 0, 2, 0}, {0, 21, 0, 2, 0}, {0, 25, 0, 2, 0}, {0, 18, 0, 2, 6}, {0, 19, 0, 2, 6},
        {0, 8, 0, 2, 1},  {0, 0, 0, 2, 4},  {0, 26, 0, 2, 4}, {1, 0, 0, 2, 0},  {1, 9, 0, 2, 0},
        {1, 8, 0, 2, 1},  {0, 12, 1, 1, 0}, {0, 12, 1, 0, 1},
    };
    for (const WindowCase& c : cases) {
        setup_match(c.match_kind);
        versus()->set_winner(c.winner);
        vs()->versus = versus();
        vs()->state = c.state;
        vs()->decided = c.decided;
        EXPECT_EQ(game_vs_get_join_window(), c.window) << "kind " << c.match_kind << " state " << c.state;
    }
    // A two-player match whose winner has a streak: nobody joins.
    setup_match(1);
    versus()->set_winner(0);
    versus()->add_win_streak(0);
    vs()->state = 8;
    EXPECT_EQ(game_vs_get_join_window(), 0);
}

TEST_F(GameVs, ANewcomerDuringTheFightShowsTheChallengerAndEndsTheMatch)
{
    setup_match(0);
    world.charas[0] = world.charas[1] = 21;
    start();
    run_until_state(8);
    game_vs_request_join(1);
    run_until_state(26, 400);
    frame();
    EXPECT_EQ(vs()->state, 26);
    EXPECT_EQ(std::count(hooks.begin(), hooks.end(), 18), 1);
    EXPECT_NE(std::find(world.streams.begin(), world.streams.end(), "0:rom/sound/bgm/kovra_jng_cha.adx"),
              world.streams.end());
    EXPECT_TRUE(game_vs_is_finished());
}

// The join, the sequencer's dest and the release of a trace match's sets drop both card tasks'
// pending requests; the release after other kinds of match leaves them.
TEST_F(GameVs, TheJoinTheEndAndATraceMatchsReleaseDropTheCardRequests)
{
    setup_match(0);
    vs()->versus = versus();
    park_card_requests(2);
    vs()->start_join();
    EXPECT_FALSE(card_request_pending(0));
    EXPECT_FALSE(card_request_pending(1));

    park_card_requests(2);
    vs()->dest();
    EXPECT_FALSE(card_request_pending(0));
    EXPECT_FALSE(card_request_pending(1));

    park_card_requests(2);
    match_sets_load(1);
    match_sets_release();
    EXPECT_TRUE(card_request_pending(0));
    EXPECT_TRUE(card_request_pending(1));
    match_sets_load(2);
    match_sets_release();
    EXPECT_FALSE(card_request_pending(0));
    EXPECT_FALSE(card_request_pending(1));
}

}  // namespace

namespace {

// When the sequencer could not be made, every operation answers neutral and changes nothing.
TEST(GameVsAbsent, EveryOperationAnswersNeutral)
{
    ASSERT_EQ(get_game_vs(), nullptr);
    start_game_vs("GAME_VS", nullptr);
    close_game_vs();
    game_vs_request_join(1);
    game_vs_close_join();
    game_vs_set_side_parity(1);
    EXPECT_FALSE(game_vs_reset());
    EXPECT_FALSE(game_vs_is_finished());
    EXPECT_FALSE(game_vs_is_in_match());
    EXPECT_FALSE(game_vs_is_match_decided());
    EXPECT_FALSE(game_vs_is_fighting());
    EXPECT_FALSE(game_vs_is_replaying());
    EXPECT_FALSE(game_vs_is_in_round());
    EXPECT_FALSE(game_vs_is_join_ending());
    EXPECT_FALSE(game_vs_is_alive());
    EXPECT_FALSE(game_vs_is_running());
    EXPECT_FALSE(game_vs_is_join_running());
    EXPECT_FALSE(game_vs_is_winner_done());
    EXPECT_TRUE(game_vs_allows_effects());
    EXPECT_EQ(game_vs_get_join_window(), 0);
    EXPECT_EQ(game_vs_get_side_parity(), 0);
    EXPECT_EQ(game_vs_get_win_pose(), 0);
}

}  // namespace

namespace {

// During the preparation a card player who holds buttons 7, 8 and 9 for 60 steps keeps the
// match out of the records; with both out, a promotion match is dropped.
TEST_F(GameVsFixture, HoldingThreeButtonsThroughThePreparationExcludesTheResult)
{
    setup_match(1);
    for (int32_t side = 0; side < 2; ++side) {
        versus()->get_player_record(side)->has_card = 1;
        PupilRecord* pupil = versus()->get_pupil_record(side);
        pupil->from_card = 1;
        pupil->keep_identity = 0;
        pupil->state = 0;
    }
    start();
    run_until_state(1);
    auto hold = [](int32_t side, bool on) {
        for (int32_t action : {ACTION_BUTTON_1, ACTION_BUTTON_2, ACTION_BUTTON_3}) get_input(side)->held.assign(action, on);
    };
    hold(0, true);
    for (int i = 0; i < 30; ++i) frame();
    hold(0, false);  // released: the count starts again
    frame();
    hold(0, true);
    for (int i = 0; i < 59; ++i) frame();
    EXPECT_FALSE(versus()->opted_out(0));
    frame();
    EXPECT_TRUE(versus()->opted_out(0));
    EXPECT_FALSE(versus()->is_result_excluded());
    hold(1, true);
    for (int i = 0; i < 60; ++i) frame();
    EXPECT_TRUE(versus()->is_result_excluded());
    EXPECT_EQ(vs()->state, 1);  // all within the preparation
    clear_input();
}

}  // namespace

namespace {

// In the presentation variant (option byte 5 = 2) a match not lost to the CPU ends the game for
// both sides once the winner phase is over: the entered side's selection is cleared and its card
// given up when none is inserted (lamp off, card data not loaded, request dropped); the side not
// entered is entered, its card task left as it was.
TEST(GameVsPresentation, TheEndOfTheGameGivesUpTheEnteredSidesCardThatIsNotInserted)
{
    BootModule module;
    ASSERT_EQ(module.start(0x0000020000000000ull), 0);
    ASSERT_TRUE(module_option_direct_start());
    ASSERT_TRUE(create_game_sequence(0));
    GameSequence* game = get_game_sequence();
    ASSERT_TRUE(game->is_entered(0));
    ASSERT_FALSE(game->is_entered(1));
    game->set_selection(0, 3, 1, 1, 0);
    park_card_requests(1);
    TaskGameVs* vs = get_game_vs();
    ASSERT_NE(vs, nullptr);
    vs->state = 16;
    EXPECT_FALSE(step_end_state(vs));
    EXPECT_EQ(vs->state, 26);
    EXPECT_EQ(game->get_chara(0), kCharaNone);
    EXPECT_TRUE(game->is_entered(1));
    const TaskIcrw* card0 = get_icrw_task(0);
    EXPECT_FALSE(card_request_pending(0));
    EXPECT_EQ(card0->lamp, 0);
    EXPECT_EQ(card0->card_loaded, 0);
    const TaskIcrw* card1 = get_icrw_task(1);
    EXPECT_TRUE(card_request_pending(1));
    EXPECT_EQ(card1->lamp, 1);
    EXPECT_EQ(card1->card_loaded, 1);
    for (int32_t side = 0; side < 2; ++side) get_icrw_task(side)->request = kIcrwNone;
    destroy_game_sequence();
}

}  // namespace
