// The game in progress: creation, the run's caps, the match set-up and the round judge.
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <vector>

#include "arcade/src/aidata/ai_data_record.h"
#include "arcade/src/card/card_systems.h"
#include "arcade/src/card/item_main.h"
#include "arcade/src/card/profile_record.h"
#include "arcade/src/match/game_sequence.h"
#include "port/port_stubs.h"
#include "tests/support/module_heap_suite.h"

namespace {

// Exercises the single global game: who has entered, the match being played and the totals of the
// whole run. A match goes through setup, then start_round, then judge_round, which returns true
// once the match is decided; the run's GameState later merges the counters the match collected.
// Sides are 0 and 1, and 2 stands for no side or a draw. Only one game can exist at a time, so
// each fixture creates it in SetUp and destroys it in TearDown, while tests without a fixture do
// this by hand.
class GameSequenceTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(create_game_sequence(0)); }
    void TearDown() override { destroy_game_sequence(); }

    GameSequence* game() { return get_game_sequence(); }
    VersusState* versus() { return game()->get_versus_state(); }
    GameState* state() { return game()->get_game_state(); }
};

// The two sides get different characters, so no costume clash arises unless a test asks for one. A
// life of 200 is the full bar that the judge's perfect result is measured against, and the streak
// of 4 belongs to the player side alone.
MatchSetup one_player_setup(int32_t rounds)
{
    MatchSetup setup = {};
    setup.match_kind = 0;
    setup.run_kind = 0;
    for (int32_t side = 0; side < 2; ++side) {
        setup.chara[side] = side;
        setup.costume[side] = 0;
        setup.color[side] = 0;
        setup.start_life[side] = 200;
    }
    setup.time_limit = 3600;
    setup.rounds_to_win = rounds;
    setup.player_side = 0;
    setup.stage = 3;
    setup.win_streak = 4;
    return setup;
}

TEST_F(GameSequenceTest, ASecondGameIsRefusedAndTheFirstStaysAsItWas)
{
    GameSequence* first = game();
    // The refused call asks for side 1, so an entry side still at 0 shows that it did not touch
    // the running game.
    EXPECT_FALSE(create_game_sequence(1));
    EXPECT_EQ(get_game_sequence(), first);
    EXPECT_EQ(first->get_entry_side(), 0);
    EXPECT_TRUE(first->is_entered(0));
    EXPECT_FALSE(first->is_entered(1));
    EXPECT_EQ(first->get_chara(0), kCharaNone);
}

// Uses no fixture because it has to start without a game. A kept game is refused by the ordinary
// destroy call and goes away only through destroy_kept_game_sequence.
TEST(GameSequence, CreationRefusesASideAboveOneAndTheKeptGameOutlivesDestroy)
{
    EXPECT_FALSE(create_game_sequence(2));
    EXPECT_EQ(get_game_sequence(), nullptr);
    EXPECT_EQ(get_game_versus_state(), nullptr);
    ASSERT_TRUE(create_kept_game_sequence());
    EXPECT_EQ(get_game_versus_state(), get_game_sequence()->get_versus_state());
    EXPECT_FALSE(destroy_game_sequence());
    EXPECT_TRUE(destroy_kept_game_sequence());
    EXPECT_EQ(get_game_sequence(), nullptr);
    EXPECT_EQ(get_game_versus_state(), nullptr);
}

TEST_F(GameSequenceTest, EntryLeaveAndSideFlag)
{
    // Side 0 joined when the game was created, so entering it again is refused, as is side 2,
    // which does not exist.
    EXPECT_FALSE(game()->enter_player(0, 0, 0));
    EXPECT_FALSE(game()->enter_player(2, 0, 0));
    EXPECT_TRUE(game()->enter_player(1, 1, 2));
    game()->set_selection(1, 5, 2, 1, 0);
    game()->set_side_flag(1, 3);
    EXPECT_EQ(game()->get_side_flag(1), 3);
    // Leaving clears the character, the colour and the side flag. The flag was 3 before, so the 0
    // read at the end shows both the clearing and the refusal of 4.
    EXPECT_TRUE(game()->leave_player(1));
    EXPECT_FALSE(game()->leave_player(1));
    EXPECT_EQ(game()->get_chara(1), kCharaNone);
    EXPECT_EQ(game()->get_color(1), -1);
    game()->set_side_flag(1, 4);  // refused for a side that has not joined
    EXPECT_EQ(game()->get_side_flag(1), 0);
}

TEST_F(GameSequenceTest, VersusResetValues)
{
    // After a reset, 2 in the winner, loser and player side means that nobody holds that place;
    // round numbers start at 1, not 0.
    versus()->reset();
    EXPECT_EQ(versus()->get_winner_side(), 2);
    EXPECT_EQ(versus()->get_loser_side(), 2);
    EXPECT_EQ(versus()->get_round_number(), 1);
    EXPECT_EQ(versus()->get_stage(), kStageNone);
    EXPECT_EQ(versus()->get_player_side(), 2);
    EXPECT_EQ(versus()->get_match_kind(), 5);
    EXPECT_EQ(versus()->get_music_choice(), 6);
    EXPECT_EQ(versus()->get_player_kind(1), 4);
    EXPECT_TRUE(versus()->name_display(0));
}

TEST_F(GameSequenceTest, SetupTakesAtLeastOneRoundToWinAndSkipsAMissingPlayerSide)
{
    MatchSetup setup = one_player_setup(0);
    // With no player side the streak of 4 has no owner and is dropped, and neither side gets an
    // entry scene although play_entry is set.
    setup.player_side = 2;
    setup.play_entry = 1;
    versus()->setup(setup);
    EXPECT_EQ(versus()->get_rounds_to_win(), 1);
    EXPECT_EQ(versus()->get_win_streak(0), 0);
    EXPECT_EQ(versus()->get_win_streak(1), 0);
    EXPECT_FALSE(versus()->entry_scene(0));
    EXPECT_FALSE(versus()->entry_scene(1));
    EXPECT_TRUE(versus()->intro());

    // One round to win decides a match at its first won round.
    versus()->start_round();
    EXPECT_TRUE(versus()->judge_round(true, false, false, false, 50, 0));
    EXPECT_EQ(versus()->get_winner_side(), 0);
}

TEST_F(GameSequenceTest, SetupGivesThePlayerSideItsStreakAndEntryScenes)
{
    struct Case {
        int32_t kind;
        uint8_t play_entry;
        int32_t streak;
        bool player_scene;
    };
    // The opposite side has its entry scene in every row. For the player side, kind 0 follows
    // play_entry, kind 1 shows the scene at a streak of 0 but not at 3, and the kind 2 row shows
    // it in spite of its streak.
    const Case cases[] = {{0, 1, 4, true}, {0, 0, 4, false}, {1, 0, 0, true}, {1, 0, 3, false}, {2, 0, 3, true}};
    for (const Case& c : cases) {
        MatchSetup setup = one_player_setup(2);
        setup.match_kind = c.kind;
        setup.play_entry = c.play_entry;
        setup.win_streak = c.streak;
        setup.player_side = 1;
        versus()->setup(setup);
        EXPECT_EQ(versus()->get_win_streak(1), c.streak);
        EXPECT_EQ(versus()->get_win_streak(0), 0);
        EXPECT_EQ(versus()->entry_scene(1), c.player_scene) << c.kind << " " << c.streak;
        EXPECT_TRUE(versus()->entry_scene(0));
    }
}

TEST_F(GameSequenceTest, JudgeGivesEachResultKind)
{
    struct Case {
        bool standing0, standing1, out0, out1;
        int16_t life0, life1;
        int32_t round_winner;
        int32_t result;
        int32_t wins0, wins1;
    };
    // A state flag takes precedence over the plain result: the fourth row ends at 0 against 200
    // like the perfect one, yet gives 3, and a double knock-out changes from 4 to 6. A draw has
    // round winner 2 and credits a win to both sides.
    const Case cases[] = {
        {false, true, false, false, 0, 120, 1, 0, 0, 1},   // knock-out
        {false, true, false, false, 0, 200, 1, 1, 0, 1},   // perfect
        {true, true, false, false, 90, 120, 1, 2, 0, 1},   // decision at time up
        {false, true, true, false, 0, 200, 1, 3, 0, 1},    // the loser's state flag
        {false, false, false, false, 0, 0, 2, 4, 1, 1},    // both out
        {true, true, false, false, 100, 100, 2, 5, 1, 1},  // equal life at time up
        {false, false, true, false, 0, 0, 2, 6, 1, 1},     // both out, a state flag
    };
    for (const Case& c : cases) {
        // Three rounds to win keep any single round from deciding the match, so judge_round
        // returns false in each row. Setting up again clears the wins of the row before.
        versus()->setup(one_player_setup(3));
        versus()->start_round();
        EXPECT_FALSE(versus()->judge_round(c.standing0, c.standing1, c.out0, c.out1, c.life0, c.life1));
        const RoundState* round = versus()->get_round_state();
        EXPECT_EQ(round->get_round_winner(), c.round_winner) << c.result;
        EXPECT_EQ(round->get_result_kind(), c.result);
        EXPECT_EQ(versus()->get_round_wins(0), c.wins0) << c.result;
        EXPECT_EQ(versus()->get_round_wins(1), c.wins1) << c.result;
    }
}

TEST_F(GameSequenceTest, ADrawToBothRoundsToWinStartsSuddenDeath)
{
    versus()->setup(one_player_setup(1));
    versus()->start_round();
    // The draw gives each side a win, and as one win is enough, both reach the target together.
    // The match then stays open with winner 2 and goes on to sudden death.
    EXPECT_FALSE(versus()->judge_round(true, true, false, false, 100, 100));
    EXPECT_TRUE(versus()->is_sudden_death());
    EXPECT_EQ(versus()->get_winner_side(), 2);

    // Starting the sudden-death round replaces the set-up's 200 life and 3600 time limit with 1
    // and 900, and takes back the win each side had from the draw.
    versus()->start_round();
    const RoundState* round = versus()->get_round_state();
    EXPECT_EQ(round->get_life(0), 1);
    EXPECT_EQ(round->get_life(1), 1);
    EXPECT_EQ(round->get_time_limit(), 900);
    EXPECT_EQ(round->get_time_left(), 900);
    EXPECT_EQ(versus()->get_round_wins(0), 0);
    EXPECT_EQ(versus()->get_round_wins(1), 0);

    // A drawn sudden-death round goes to the player side.
    EXPECT_TRUE(versus()->judge_round(true, true, false, false, 1, 1));
    EXPECT_EQ(versus()->get_winner_side(), 0);
    EXPECT_EQ(round->get_result_kind(), 2);
}

TEST_F(GameSequenceTest, ASuddenDeathDrawWithoutPlayerSideGivesNoRound)
{
    MatchSetup setup = one_player_setup(1);
    setup.player_side = 2;
    versus()->setup(setup);
    // Marking sudden death directly spares the drawn round that would normally lead to it.
    versus()->mark_sudden_death();
    versus()->start_round();
    // The tie-break favours the player side, and here there is none: the round winner stays 2, no
    // win is credited and the match remains undecided. The result kind is 3 because side 0's state
    // flag is set.
    EXPECT_FALSE(versus()->judge_round(false, false, true, false, 0, 0));
    EXPECT_EQ(versus()->get_round_state()->get_round_winner(), 2);
    EXPECT_EQ(versus()->get_round_state()->get_result_kind(), 3);
    EXPECT_EQ(versus()->get_round_wins(0), 0);
    EXPECT_EQ(versus()->get_round_wins(1), 0);
}

TEST_F(GameSequenceTest, ADecidedTwoPlayerMatchCountsTheWinnersStreak)
{
    MatchSetup setup = one_player_setup(1);
    setup.match_kind = 1;
    versus()->setup(setup);
    versus()->start_round();
    EXPECT_TRUE(versus()->judge_round(false, true, false, false, 0, 50));
    // The set-up gave its streak of 4 to side 0, so side 1 counts up from 0 to 1.
    EXPECT_EQ(versus()->get_win_streak(1), 1);
    EXPECT_EQ(versus()->get_loser_side(), 0);
}

TEST_F(GameSequenceTest, TheTwoPlayerGameEndsOnlyByTheDecidedSidesFinishFlag)
{
    struct Case {
        int32_t match_kind;
        int32_t winner;
        int32_t flagged_side;
        bool finish;
    };
    // A finish needs match kind 1, a decided winner and that winner's own flag. The rows break
    // these one by one: the loser's flag, no winner, another match kind and no valid flagged side.
    const Case cases[] = {
        {1, 0, 0, true}, {1, 1, 1, true}, {1, 1, 0, false}, {1, 2, 0, false}, {0, 0, 0, false}, {1, 0, -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.match_kind << " " << c.winner << " " << c.flagged_side);
        MatchSetup setup = one_player_setup(1);
        setup.match_kind = c.match_kind;
        // The set-up must also clear the finish flags: if side 1's flag from the second row
        // survived, the third row would wrongly report a finish.
        versus()->setup(setup);
        versus()->set_winner(c.winner);
        versus()->set_finish_flag(c.flagged_side, 1);
        EXPECT_EQ(versus()->two_player_finish(), c.finish);
    }
    // A side above 1 is neither stored nor read; reset clears both flags.
    versus()->set_finish_flag(2, 1);
    EXPECT_EQ(versus()->get_finish_flag(2), 0);
    versus()->set_finish_flag(1, 1);
    versus()->reset();
    EXPECT_EQ(versus()->get_finish_flag(1), 0);
}

TEST_F(GameSequenceTest, TheFinalStageOfAnOrdinaryCourseAddsToItsSlotOnly)
{
    state()->set_game_kind(0);
    state()->add_play_time(400000);
    state()->add_score(12000000);
    // Both totals are clamped, not wrapped: 400000 is held at 360000 and 12000000 at 9999999.
    // Taking off 20000000 then stops at 0 instead of going negative.
    EXPECT_EQ(state()->get_total_time(), 360000);
    EXPECT_EQ(state()->get_total_score(), 9999999);
    state()->add_score(-20000000);
    EXPECT_EQ(state()->get_total_score(), 0);
    // Seven steps from index 0 reach index 7, the last stage of this course. From here on the
    // totals stand still and the values go to slot 7.
    for (int32_t i = 0; i < 7; ++i) state()->advance_stage();
    ASSERT_TRUE(state()->is_final_stage());
    state()->add_play_time(100);
    state()->add_score(500);
    state()->add_score(700);
    EXPECT_EQ(state()->get_total_time(), 360000);
    EXPECT_EQ(state()->get_total_score(), 0);
    EXPECT_EQ(state()->get_stage_time(7), 100);
    // After 500 and then 700 the slot reads 700, not 1200, so scores do not pile up in it.
    EXPECT_EQ(state()->get_stage_score(7), 700);
    EXPECT_EQ(state()->get_stage_reached(), 7);
}

TEST_F(GameSequenceTest, StagesStopAtTheCourseLimit)
{
    struct Case {
        int32_t kind;
        int32_t limit;
    };
    // The team-battle course last: the checks below run at its stage index 10.
    for (const Case& c : {Case{0, 8}, Case{2, 8}, Case{1, 10}}) {
        state()->reset();
        state()->set_game_kind(c.kind);
        // Fifteen steps go past either limit, so the index has to stop by itself at 8 or 10.
        for (int32_t i = 0; i < 15; ++i) state()->advance_stage();
        EXPECT_EQ(state()->get_stage_index(), c.limit) << c.kind;
    }
    // Stage index 10 of a team-battle course: totals only, no slot and no plan entry.
    state()->add_play_time(30);
    state()->add_score(40);
    state()->add_continue();
    EXPECT_EQ(state()->get_total_time(), 30);
    EXPECT_EQ(state()->get_total_score(), 40);
    EXPECT_EQ(state()->get_continue_count(), 1);
    EXPECT_EQ(state()->get_plan_continues(10), 0);
    EXPECT_EQ(state()->get_plan_opponent_name(10), nullptr);
    EXPECT_EQ(state()->get_plan_opponent_chara(10), kCharaNone);
    // The plan has ten entries, 0 to 9, so index 10 is one past its end. Preparing a stage and
    // building an opponent there must leave entry 9 at -1, and the argument 20 below must not
    // count beyond the ten entries.
    state()->prepare_kotrial_stage();
    PlayerRecord record;
    PupilRecord pupil;
    state()->build_kotrial_opponent(&record, &pupil, versus()->get_player_record(0));
    EXPECT_EQ(state()->get_plan_area_kind(9), -1);
    EXPECT_EQ(state()->count_plan_type(20, -1), 10);
    EXPECT_NE(state()->pick_kotrial_stage(20), -1);
}

TEST_F(GameSequenceTest, ContinuesCountPerStageOnATeamCourse)
{
    state()->set_game_kind(1);
    // One step first, so that the continues belong to index 1 rather than the starting index. The
    // second step shows that moving on leaves that entry's count alone.
    state()->advance_stage();
    state()->add_continue();
    state()->add_continue();
    state()->advance_stage();
    EXPECT_EQ(state()->get_plan_continues(1), 2);
    EXPECT_EQ(state()->get_continue_count(), 2);
    EXPECT_EQ(state()->get_stage_reached(), 1);  // fixed at the first continue
}

TEST_F(GameSequenceTest, MergesCapTheTotalsAndKeepIdsInFirstSeenOrder)
{
    // Event numbers start at 1 but totals are indexed from 0, so event 1 is read back at 0 and
    // event 5 at 4.
    for (int32_t i = 0; i < 130; ++i) versus()->count_score_event_1();
    versus()->count_score_events_5_6(5, 60);
    versus()->count_play_counter(0);  // counts only in sudden death
    versus()->count_play_counter(3);
    for (uint32_t id : {7u, 3u, 7u, 9u}) versus()->add_distinct_id(id);
    state()->merge_score_events(versus());
    // A merge does not empty the match's counters, so merging twice adds them twice: event 5 goes
    // from 1 to 2, while event 1 with its 130 counts stops at 128.
    state()->merge_score_events(versus());
    state()->merge_play_counters(versus());
    // The reset leaves only the new ids for the next merge. Id 9 is already known and keeps its
    // place, and 1 is appended, which gives 7, 3, 9, 1. Counter 3 stays at 1 because the match
    // counted nothing more.
    versus()->reset();
    for (uint32_t id : {9u, 1u}) versus()->add_distinct_id(id);
    state()->merge_play_counters(versus());

    EXPECT_EQ(state()->get_score_event_total(0), 128);
    EXPECT_EQ(state()->get_score_event_total(4), 2);
    EXPECT_EQ(state()->get_play_counter_total(0), 0);
    EXPECT_EQ(state()->get_play_counter_total(3), 1);
    EXPECT_EQ(state()->get_distinct_ids(), (std::vector<uint32_t>{7, 3, 9, 1}));
}

TEST_F(GameSequenceTest, PickedStagesAvoidEarlierPlanEntries)
{
    state()->set_game_kind(1);
    // One pick would show just one stage, so forty are checked against the allowed set: 4 to 24,
    // 39 and 40. A result of -1 would mean that no stage was found.
    for (int32_t draw = 0; draw < 40; ++draw) {
        const int32_t stage = state()->pick_kotrial_stage(0);
        EXPECT_NE(stage, -1);
        EXPECT_TRUE(stage == 4 || (stage >= 5 && stage <= 24) || stage == 39 || stage == 40) << stage;
    }
}

TEST_F(GameSequenceTest, LoadingRecordsCopiesTheResolvedCostumeBack)
{
    // Both sides on the same character and costume: the side opposite the player flips its colour.
    MatchSetup setup = one_player_setup(2);
    setup.match_kind = 1;
    setup.chara[1] = 0;
    setup.color[0] = 0;
    setup.color[1] = -1;  // cleared: reads as colour 0
    versus()->setup(setup);
    // Loading settles the clash and writes the result to three places: the match, the game and the
    // side's record. Side 1 starts with costume 0 and colour 0, the same as side 0, and ends with
    // 1 for both. Loading also turns off the name display that a reset turns on.
    game()->load_match_records();
    EXPECT_EQ(versus()->get_color(1), 1);
    EXPECT_EQ(versus()->get_costume(1), 1);
    EXPECT_EQ(game()->get_color(1), 1);
    EXPECT_EQ(game()->get_costume(1), 1);
    EXPECT_EQ(versus()->get_player_record(1)->colour_variant, 1);
    EXPECT_FALSE(versus()->name_display(0));
    EXPECT_FALSE(versus()->name_display(1));
}

TEST_F(GameSequenceTest, AColourOutsideZeroAndOnePicksTheFirstCostume)
{
    MatchSetup setup = one_player_setup(2);
    // Colour 7 is out of range, so the requested costume 4 is given up for costume 0, which then
    // passes the costume check.
    setup.color[0] = 7;
    setup.costume[0] = 4;
    versus()->setup(setup);
    versus()->load_side_record(0);
    EXPECT_EQ(versus()->get_costume(0), 0);
    EXPECT_TRUE(versus()->check_costume(0));
}

// The table is null both without a game and with a game whose own copy still has the unset marker.
// No fixture is used because the first checks need the state before any game exists.
TEST(RankParamTable, NullWhileBothCopiesAreUnset)
{
    EXPECT_EQ(get_rank_param_default()->marker, RankParams::kUnset);
    EXPECT_EQ(get_rank_param_default()->top_pupil_level, 60);
    EXPECT_EQ(get_rank_param_default()->unread_a[0], 100);
    EXPECT_EQ(get_rank_param_table(), nullptr);
    ASSERT_TRUE(create_game_sequence(1));
    EXPECT_EQ(get_rank_param_table(), nullptr);
    RankParams params = *get_rank_param_default();
    // Zero is enough to mark the copy as set, since only kUnset counts as unset. The lookup then
    // returns the game's own copy, not the local variable passed in.
    params.marker = 0;
    get_game_sequence()->set_rank_params(params);
    EXPECT_EQ(get_rank_param_table(), get_game_sequence()->get_rank_params());
    destroy_game_sequence();
}

}  // namespace

namespace {

class KotrialDataTest : public ModuleHeapSuite {
protected:
    void SetUp() override { ASSERT_TRUE(create_game_sequence(0)); }
    void TearDown() override { destroy_game_sequence(); }
};

// Opponent entries of the given kinds, each marked with its position in byte 8.
std::vector<uint8_t> opponent_entries(std::initializer_list<int32_t> kinds)
{
    std::vector<uint8_t> bytes;
    uint8_t position = 0;
    for (int32_t kind : kinds) {
        // The profile header and a learned-AI record.
        std::vector<uint8_t> entry(size_t(kKotEntryHeaderSize + ai_data_record_size()), 0);
        // The kind fills bytes 4 to 7, so the position mark in byte 8 does not overlap it. memcpy
        // is used because a byte buffer gives no promise of alignment for an int32_t.
        std::memcpy(entry.data() + 4, &kind, sizeof(kind));
        entry[8] = position++;
        bytes.insert(bytes.end(), entry.begin(), entry.end());
    }
    return bytes;
}

TEST_F(KotrialDataTest, EntriesAreSortedByKindAndReadWithinTheirBlock)
{
    GameState* state = get_game_sequence()->get_game_state();
    EXPECT_FALSE(state->has_kotrial_data());
    // Kind 0 is filed under type 6, kinds 1 and 2 under type 7, and kind -1 under type 8. Entries
    // of one type keep their input order, so type 6 holds positions 0 and 4, and type 7 holds 2
    // and 5. Position 3, of kind 7, turns up in none of the lists read below.
    const std::vector<uint8_t> entries = opponent_entries({0, -1, 2, 7, 0, 1});
    const uint8_t leader[3] = {1, 2, 3};
    state->load_kotrial_data(entries.data(), true, 6, leader, sizeof(leader), true);
    EXPECT_TRUE(state->has_kotrial_data());

    struct Case {
        int32_t type, index, position;
    };
    for (const Case& c : {Case{6, 0, 0}, Case{6, 1, 4}, Case{8, 0, 1}, Case{7, 0, 2}, Case{7, 1, 5}}) {
        // The cases name the type first, while the call takes the index first.
        const uint8_t* entry = state->get_kotrial_entry(c.index, c.type);
        ASSERT_NE(entry, nullptr) << c.type << "/" << c.index;
        EXPECT_EQ(entry[8], c.position);
    }
    // An index past the end of a type's list, a negative index and an unknown type all give null.
    // Type 9 is the leader block, which has a single entry at index 0.
    for (const Case& c : {Case{6, 2, 0}, Case{8, 1, 0}, Case{7, -1, 0}, Case{9, 1, 0}, Case{10, 0, 0}})
        EXPECT_EQ(state->get_kotrial_entry(c.index, c.type), nullptr) << c.type << "/" << c.index;
    ASSERT_NE(state->get_kotrial_entry(0, 9), nullptr);
    EXPECT_EQ(state->get_kotrial_entry(0, 9)[2], 3);

    state->free_kotrial_data();
    EXPECT_FALSE(state->has_kotrial_data());
    EXPECT_EQ(state->get_kotrial_entry(0, 6), nullptr);
}

TEST_F(KotrialDataTest, PlayerAiDataIsCopiedOnceAndFreed)
{
    GameSequence* game = get_game_sequence();
    const uint8_t data[4] = {9, 8, 7, 6};
    game->store_player_ai_data(1, data, sizeof(data));
    const uint8_t other[4] = {};
    // The second store is ignored while side 1 has a block, so the first byte stays 9 instead of
    // becoming 0. Replacing the data would need free_player_ai_data first.
    game->store_player_ai_data(1, other, sizeof(other));  // a block exists already
    ASSERT_NE(game->get_player_ai_data(1), nullptr);
    EXPECT_EQ(static_cast<const uint8_t*>(game->get_player_ai_data(1))[0], 9);
    game->store_player_ai_data(2, data, sizeof(data));
    EXPECT_EQ(game->get_player_ai_data(2), nullptr);
    game->free_player_ai_data(1);
    EXPECT_EQ(game->get_player_ai_data(1), nullptr);
}

}  // namespace

namespace {

// A profile makes the side a profile-built, carded team opponent with the profile's team name;
// the pupil copy takes the card layer's pupil into the side's record and names the pupil.
TEST_F(GameSequenceTest, ProfileOpponentAndThePupilCopy)
{
    ProfileRecord profile;
    reset_profile_record(&profile);
    std::strcpy(profile.affiliation, "RIVER SIDE");
    std::strcpy(profile.name, "KAZE");
    versus()->set_profile_opponent(1, &profile);
    versus()->set_profile_opponent(2, &profile);  // no such side: nothing
    // A null profile leaves side 0 as it was, which the profile_opponent check on that side
    // confirms.
    versus()->set_profile_opponent(0, nullptr);
    const PlayerRecord* r = versus()->get_player_record(1);
    EXPECT_EQ(r->profile_opponent, 1);
    EXPECT_EQ(r->team_opponent, 1);
    EXPECT_EQ(r->has_card, 1);
    EXPECT_STREQ(r->team_text, "RIVER SIDE");
    EXPECT_EQ(versus()->get_player_record(0)->profile_opponent, 0);

    // The item object is global and may exist already. It is created only when missing, and only
    // an object made here is destroyed at the end, so another user's object is left in place.
    const bool made = !get_item_main();
    if (made) create_item_main();
    ASSERT_NE(get_item_main(), nullptr);
    PupilRecord* card_pupil = get_item_main()->get_pupil_record(0);
    ASSERT_NE(card_pupil, nullptr);
    std::strcpy(card_pupil->pr1, "first line");
    card_pupil->chara = 7;
    card_pupil->costume[1] = 3;
    card_pupil->equip[0][5] = 1234;
    PlayerRecord* record = versus()->get_player_record(0);
    // The owner's name has to be in the side's record before the copy, because the copy takes the
    // pupil's name from there.
    std::strcpy(record->name, "OWNER");
    versus()->copy_pupil_to_record(0);
    EXPECT_EQ(record->has_card, 1);
    EXPECT_STREQ(record->card_text_d, "first line");
    EXPECT_EQ(record->character, 7);
    EXPECT_EQ(record->colour_costume[1], 3);
    EXPECT_EQ(record->equipment[0][5], 1234);
    EXPECT_STREQ(versus()->get_pupil_record(0)->name, "OWNER");
    if (made) destroy_item_main();
}

}  // namespace
