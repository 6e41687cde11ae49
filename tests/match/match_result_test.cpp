// The match result in the players' records, and the bookkeeping entry points of a match.
#include <gtest/gtest.h>

#include <string>

#include "arcade/src/card/backup_records.h"
#include "arcade/src/card/bookkeeping.h"
#include "arcade/src/card/card_time.h"
#include "arcade/src/match/game_sequence.h"
#include "arcade/src/match/kotrial_status.h"
#include "arcade/src/match/match_bookkeeping.h"

namespace {

class MatchResultTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The operator settings at their defaults, as a first start leaves them.
        reset_backup_records();
        ASSERT_TRUE(create_game_sequence(0));
        setup_match();
    }
    // A two-player match of two rounds to win on stage 4.
    void setup_match()
    {
        MatchSetup setup = {};
        setup.match_kind = 1;
        setup.rounds_to_win = 2;
        setup.player_side = 0;
        setup.stage = 4;
        setup.win_streak = 3;
        versus()->setup(setup);
    }
    void TearDown() override { destroy_game_sequence(); }

    VersusState* versus() { return get_game_sequence()->get_versus_state(); }
    PlayerRecord* record(int32_t side) { return versus()->get_player_record(side); }

    // Side 0 wins 2 rounds to 1.
    void play_to_a_win()
    {
        versus()->start_round();
        versus()->judge_round(true, false, false, false, 10, 0);
        versus()->judge_round(false, true, false, false, 0, 10);
        ASSERT_TRUE(versus()->judge_round(true, false, false, false, 10, 0));
    }
};

TEST_F(MatchResultTest, AWinAndALossGoIntoTheCardedRecords)
{
    record(0)->has_card = 1;
    record(1)->has_card = 1;
    record(0)->result_history = 0x3FF;
    record(1)->result_history = 0x155;
    play_to_a_win();
    versus()->record_match_result();

    EXPECT_EQ(record(0)->wins, 1u);
    EXPECT_EQ(record(0)->result_history, 0x3FFu);
    EXPECT_EQ(record(0)->last_round_wins, 2);
    EXPECT_EQ(record(0)->last_opponent_round_wins, 1);
    EXPECT_EQ(record(0)->best_win_streak, 4);  // the streak of 3 and this win
    EXPECT_EQ(record(1)->losses, 1u);
    EXPECT_EQ(record(1)->result_history, 0x2AAu);
    // No network clock: the time stamp keeps its value.
    EXPECT_EQ(record(0)->last_play_time, get_default_time());
}

TEST_F(MatchResultTest, WinsAndLossesStopAt999999)
{
    record(0)->has_card = 1;
    record(1)->has_card = 1;
    record(0)->wins = 999999;
    record(1)->losses = 999999;
    play_to_a_win();
    versus()->record_match_result();
    EXPECT_EQ(record(0)->wins, 999999u);
    EXPECT_EQ(record(1)->losses, 999999u);
}

TEST_F(MatchResultTest, AnExcludedMatchKeepsTheTotalsButTakesTheRoundBytes)
{
    record(0)->has_card = 1;
    record(1)->has_card = 1;
    record(0)->result_history = 0x5;
    versus()->set_opted_out(0);
    versus()->set_opted_out(1);
    versus()->set_opted_out(2);  // not a side: ignored
    ASSERT_TRUE(versus()->is_result_excluded());
    play_to_a_win();
    versus()->record_match_result();
    EXPECT_EQ(record(0)->wins, 0u);
    EXPECT_EQ(record(1)->losses, 0u);
    EXPECT_EQ(record(0)->result_history, 0x5u);
    EXPECT_EQ(record(0)->last_round_wins, 2);
    EXPECT_EQ(record(0)->best_win_streak, 4);
}

TEST_F(MatchResultTest, SidesWithoutACardAreLeftUntouched)
{
    play_to_a_win();
    versus()->record_match_result();
    versus()->record_team_result();
    versus()->record_course_score(5000, 3, 0, 0);
    versus()->record_course_end(3, 0);
    versus()->copy_win_streak();
    const PlayerRecord fresh;
    for (int32_t side = 0; side < 2; ++side) {
        EXPECT_EQ(record(side)->wins, 0u);
        EXPECT_EQ(record(side)->losses, 0u);
        EXPECT_EQ(record(side)->last_round_wins, 0);
        EXPECT_EQ(record(side)->best_score, 0u);
        EXPECT_EQ(record(side)->stage_reached, 0);
        EXPECT_EQ(record(side)->current_win_streak, 0);
        EXPECT_EQ(record(side)->best_win_streak, fresh.best_win_streak);
    }
}

TEST_F(MatchResultTest, AnUndecidedMatchBooksNoWinner)
{
    record(0)->has_card = 1;
    record(1)->has_card = 1;
    versus()->record_match_result();
    bookkeep_match_end();
    EXPECT_EQ(record(0)->wins + record(0)->losses + record(1)->wins + record(1)->losses, 0u);
    EXPECT_EQ(record(0)->last_round_wins, 0);
}

TEST_F(MatchResultTest, TheBestScoreRisesWithoutAClockAndOnlyWithoutContinues)
{
    record(0)->has_card = 1;
    struct Case {
        int32_t score, continues;
        uint32_t best;
    };
    for (const Case& c : {Case{4000, 0, 4000}, Case{3000, 0, 4000}, Case{6000, 1, 4000}, Case{10000000, 0, 4000},
                          Case{9999999, 0, 9999999}}) {
        versus()->record_course_score(c.score, 7, c.continues, 0);
        EXPECT_EQ(record(0)->best_score, c.best) << c.score;
    }
    EXPECT_EQ(record(0)->best_score_time, get_default_time());
    EXPECT_EQ(record(0)->stage_reached, 7);
    versus()->record_course_end(11, 0);
    EXPECT_EQ(record(0)->stage_reached, 7);
}

TEST_F(MatchResultTest, TheWinStreakIsCopiedIntoACardedRecord)
{
    record(0)->has_card = 1;
    versus()->copy_win_streak();
    EXPECT_EQ(record(0)->current_win_streak, 3);
}

TEST_F(MatchResultTest, BookkeepingRunsWithAndWithoutAGame)
{
    play_to_a_win();
    bookkeep_match_selection();
    bookkeep_match_events();
    bookkeep_match_end();
    bookkeep_entry_end();
    destroy_game_sequence();
    bookkeep_match_selection();
    bookkeep_match_events();
    bookkeep_match_end();
    bookkeep_entry_end();
    EXPECT_EQ(get_game_sequence(), nullptr);
}

// Two matches of one two-player game: the first match's end closes its loser's play and the
// versus game; the loser stays joined, and the booking of the next match starts both again, so
// the second end closes what it should and the statistics hold both games.
TEST_F(MatchResultTest, ALoserWhoStaysJoinedPlaysTheNextMatchAnew)
{
    ASSERT_TRUE(get_game_sequence()->enter_player(1, 1, 0));
    const Statistics before = *get_statistics();
    ::testing::internal::CaptureStdout();
    for (int match = 0; match < 2; ++match) {
        setup_match();
        bookkeep_match_selection();
        EXPECT_TRUE(bookkeep_is_active(0) && bookkeep_is_active(1)) << match;
        ASSERT_NE(bookkeep_get_game_vs(), nullptr) << match;
        play_to_a_win();
        bookkeep_match_events();
        bookkeep_match_end();
        EXPECT_FALSE(bookkeep_is_active(1)) << match;
        EXPECT_EQ(bookkeep_get_game_vs(), nullptr) << match;
    }
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.find("Error"), std::string::npos) << out;
    const Statistics& after = *get_statistics();
    EXPECT_EQ(after.vs_game_count - before.vs_game_count, 2u);
    EXPECT_EQ(after.player_end_count - before.player_end_count, 2u);  // the loser's two plays
    EXPECT_EQ(after.vs_stages[4].games - before.vs_stages[4].games, 2u);
}

// The game going away (a soft reset, the end of an online match, a select screen left) ends
// every play and the versus game still open, once: a new game then starts without a second start.
TEST_F(MatchResultTest, DestroyingTheGameEndsWhatIsStillOpen)
{
    ASSERT_TRUE(get_game_sequence()->enter_player(1, 1, 0));
    const Statistics before = *get_statistics();
    ::testing::internal::CaptureStdout();
    EXPECT_TRUE(destroy_game_sequence());
    EXPECT_FALSE(bookkeep_is_active(0) || bookkeep_is_active(1));
    EXPECT_EQ(bookkeep_get_game_vs(), nullptr);
    ASSERT_TRUE(create_game_sequence(0));
    EXPECT_TRUE(bookkeep_is_active(0));
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.find("Error"), std::string::npos) << out;
    const Statistics& after = *get_statistics();
    EXPECT_EQ(after.player_end_count - before.player_end_count, 2u);
    EXPECT_EQ(after.vs_game_count - before.vs_game_count, 1u);
}

// A two-player match won by either side, then the game left before the next selection (a soft
// reset on the select screen): the match's end ended the loser's play; the game's end ends the
// entry side's (side 0's) play only when it is still open, and the game going away the other's.
// Each play has one end and no line says otherwise.
TEST_F(MatchResultTest, TheGameLeftAfterAMatchEndsEachPlayOnce)
{
    for (int32_t winner = 0; winner < 2; ++winner) {
        SCOPED_TRACE(winner);
        if (winner == 1) {
            ASSERT_TRUE(create_game_sequence(0));
            setup_match();
        }
        ASSERT_TRUE(get_game_sequence()->enter_player(1, 1, 0));
        bookkeep_match_selection();
        const Statistics before = *get_statistics();
        ::testing::internal::CaptureStdout();
        versus()->start_round();
        versus()->judge_round(winner == 0, winner == 1, false, false, winner == 0 ? 10 : 0, winner == 1 ? 10 : 0);
        ASSERT_TRUE(versus()->judge_round(winner == 0, winner == 1, false, false, winner == 0 ? 10 : 0, winner == 1 ? 10 : 0));
        bookkeep_match_end();
        EXPECT_FALSE(bookkeep_is_active(1 - winner));
        bookkeep_entry_end();
        EXPECT_TRUE(destroy_game_sequence());
        EXPECT_FALSE(bookkeep_is_active(0) || bookkeep_is_active(1));
        const std::string out = ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(out.find("Error"), std::string::npos) << out;
        EXPECT_EQ(get_statistics()->player_end_count - before.player_end_count, 2u);
    }
}

TEST(PlatformNotices, NoConditionReportsSoNothingIsPending)
{
    platform_notices_raise();
    EXPECT_FALSE(platform_notices_pending());
    platform_notices_lower();
    EXPECT_FALSE(platform_notices_pending());
}

}  // namespace
