// The play bookkeeping: player slots and the versus game record counted into the statistics.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "arcade/src/card/backup_records.h"
#include "arcade/src/card/bookkeeping.h"

namespace {

// Drives the bookkeeping through its public calls and checks what reaches the shared statistics. A
// play opens a slot with a start call, the setters describe it, and the end call counts it; a
// versus game works the same way with a record of its own. Time comes from the variable here, read
// through fake_clock, so a test moves it by assignment. The fixture resets statistics, slots and
// clock before each test, since all of them outlive a test.
int64_t g_now = 1000;
int64_t fake_clock() { return g_now; }

class Bookkeeping : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_now = 1000;
        // The fake clock goes in before any other bookkeeping call, so none of them reads real
        // time.
        bookkeep_set_clock(fake_clock);
        // A test may leave a versus game open, and the next start would then be refused. It is
        // ended before the records are reset, so that its counts are wiped too, and its output is
        // swallowed.
        if (bookkeep_get_game_vs()) quiet([] { bookkeep_game_vs_end(); });
        reset_backup_records();
        reset_player_slot(0);
        reset_player_slot(1);
        // The operating time must count from 1000, so this comes after the clock is set.
        bookkeep_restart_operating_clock();
    }
    void TearDown() override { bookkeep_set_clock(nullptr); }

    template <class F>
    static std::string quiet(F f)
    {
        ::testing::internal::CaptureStdout();
        f();
        return ::testing::internal::GetCapturedStdout();
    }

    // One play of course 0 by side 0, ended for good.
    static void play(int32_t chara, int32_t costume, int32_t score, int32_t time, const char* name = "P1")
    {
        // The slot must be started before it is described, and nothing is complete until the end
        // call counts it.
        bookkeep_player_start(0);
        bookkeep_player_selection(0, chara, costume, name);
        bookkeep_set_course0(0);
        bookkeep_set_score(0, score);
        bookkeep_set_time(0, time);
        bookkeep_player_end(0);
    }

    // Bound once when the fixture is built, so the tests read the live statistics and not a copy.
    Statistics& s = *get_statistics();
};

TEST_F(Bookkeeping, APlayCountsItsCharacterCostumeScoreAndMaxima)
{
    struct Case {
        int32_t costume;
        int32_t counter;  // -1: none
    };
    // Costumes 0 to 5 have a counter each, and 9 is counted with 5. Costumes -1 and 10 raise no
    // costume counter, though the play itself still counts.
    for (const Case& c : {Case{-1, -1}, Case{0, 0}, Case{4, 4}, Case{5, 5}, Case{9, 5}, Case{10, -1}}) {
        // Each case needs empty statistics; without this the second one would find two plays.
        SetUp();
        bookkeep_player_start(0);
        bookkeep_player_selection(0, 3, c.costume, "ANN");
        bookkeep_set_fighter_maxima(0, 5, -2, 7, 1);
        // Each of the values keeps its own maximum over both calls: 5 and 4 give 5, -2 and 9 give
        // 9, 7 and -1 give 7.
        bookkeep_set_fighter_maxima(0, 4, 9, -1, 0);
        bookkeep_set_score(0, 4000);
        bookkeep_player_end(0);
        const CharacterRecord& r = s.characters[3];
        EXPECT_EQ(r.plays, 1u) << c.costume;
        for (int32_t i = 0; i < 6; ++i) EXPECT_EQ(r.costume_plays[i], i == c.counter ? 1u : 0u) << c.costume;
        EXPECT_EQ(r.score_buckets[2], 1u);  // 4000 to 6999
        EXPECT_EQ(r.fighter_maxima[0], 5u);
        EXPECT_EQ(r.fighter_maxima[1], 9u);
        EXPECT_EQ(r.fighter_maxima[2], 7u);
        EXPECT_EQ(r.best_score, 4000u);
        EXPECT_STREQ(r.best_score_name, "ANN");
        EXPECT_EQ(s.player_end_count, 1u);
    }
}

TEST_F(Bookkeeping, BestTimesAndScores)
{
    // Run time 0 on an empty table leads it.
    play(2, 0, 500, 0);
    EXPECT_EQ(s.best_times[0].chara, 2);
    // An empty entry holds 0xFFFFFFFF, so even a time of 0 must be stored as a real time and not
    // taken for an unused entry.
    EXPECT_EQ(s.best_times[0].value, 0u);
    EXPECT_STREQ(s.best_times[0].name, "P1");
    EXPECT_EQ(s.best_scores[0].value, 500u);
    EXPECT_EQ(s.characters[2].best_time, 0u);

    // Run time -1: no best score, however high.
    play(4, 0, 90000, -1);
    EXPECT_EQ(s.best_scores[0].value, 500u);
    EXPECT_EQ(s.characters[4].best_score, 90000u);  // the character's own record takes it

    // A score equal to the tenth does not enter; one above does, behind equal values.
    for (int32_t i = 0; i < 10; ++i) s.best_scores[i].value = uint32_t(1000 - i * 10);
    play(5, 0, 910, 100, "SAME");
    EXPECT_STRNE(s.best_scores[9].name, "SAME");
    // The 930 already there stays at index 7 and the new one goes in at 8. The old 920 moves to 9
    // and 910 drops out.
    play(5, 0, 930, 100, "UP");
    EXPECT_STREQ(s.best_scores[8].name, "UP");
    EXPECT_EQ(s.best_scores[8].value, 930u);
    EXPECT_EQ(s.best_scores[7].value, 930u);

    // The entered name is preferred, cut to 63 characters.
    bookkeep_player_start(0);
    bookkeep_player_selection(0, 1, 0, "CARD");
    // This name comes after the one given with the selection, and it is the one stored in the
    // table.
    bookkeep_player_name(0, std::string(80, 'N').c_str());
    bookkeep_set_consecutive_wins(0, 12);
    bookkeep_player_end(0);
    EXPECT_EQ(s.best_wins[0].value, 12u);
    EXPECT_EQ(std::string(s.best_wins[0].name), std::string(63, 'N'));
}

TEST_F(Bookkeeping, CharacterNoneOrNegativeCountsOnlyTheEndAndTheCourse)
{
    // The comparison covers the raw bytes from characters up to courses, so it relies on the order
    // of these members in Statistics.
    const std::vector<uint8_t> before(reinterpret_cast<uint8_t*>(s.characters),
                                      reinterpret_cast<uint8_t*>(&s.courses));
    // Character 21 counts as none although the table has a row for it, and a negative id must not
    // be used as an index.
    for (int32_t chara : {21, -3}) {
        bookkeep_player_start(0);
        bookkeep_player_selection(0, chara, 0, "X");
        bookkeep_set_course0(0);
        bookkeep_set_score(0, 5000);
        bookkeep_set_time(0, 10);
        bookkeep_set_consecutive_wins(0, 5);
        bookkeep_player_end(0);
    }
    EXPECT_EQ(s.player_end_count, 2u);
    // No rank was set for these plays, and both are counted in row 2.
    EXPECT_EQ(s.courses.course0[2].plays, 2u);
    const std::vector<uint8_t> after(reinterpret_cast<uint8_t*>(s.characters),
                                     reinterpret_cast<uint8_t*>(&s.courses));
    EXPECT_TRUE(before == after);  // characters, stages, versus rows and best tables unchanged
}

TEST_F(Bookkeeping, CourseOneCountsByRankClassStageAndEndKind)
{
    bookkeep_player_start(1);
    bookkeep_player_selection(1, 7, 0, nullptr);  // a null name keeps the slot's name
    bookkeep_set_rank_valid(1);
    // With a valid rank of 12 the play is counted in row 1, not in row 2 like a play without a
    // rank.
    bookkeep_set_rank(1, 12);
    bookkeep_set_course1(1, 0, 0, 0);
    bookkeep_set_stage_reached(1, 4);
    bookkeep_set_end_kind(1, 1);
    bookkeep_set_score(1, 100);
    // A continue counts the play so far and keeps the slot open. Together with the end call that
    // makes two plays and two entries under the end kind, but one first play and one final end.
    bookkeep_player_continue(1);
    EXPECT_TRUE(bookkeep_is_active(1));
    // The higher score after the continue is there to show that the character's best stays at 100.
    bookkeep_set_score(1, 200);
    bookkeep_player_end(1);
    const CourseRow& row = s.courses.course1[1];
    EXPECT_EQ(row.plays, 2u);
    EXPECT_EQ(row.first_plays, 1u);
    EXPECT_EQ(row.first_plays_by_stage[4], 1u);
    EXPECT_EQ(row.final_ends_by_stage[4], 1u);
    EXPECT_EQ(row.by_end_kind[1], 2u);
    // The continued play sets no best score of its character.
    EXPECT_EQ(s.characters[7].best_score, 100u);
    EXPECT_STREQ(s.characters[7].best_score_name, "NO NAME");

    // End kind not set (-1): counted under no end kind, and nothing before the counters changes.
    const CourseRow saved = s.courses.course1[2];
    bookkeep_player_start(0);
    bookkeep_set_course1(0, 0, 0, 0);
    bookkeep_player_end(0);
    const CourseRow& none = s.courses.course1[2];
    EXPECT_EQ(none.plays, saved.plays + 1);
    EXPECT_EQ(std::memcmp(none.first_plays_by_stage, saved.first_plays_by_stage, sizeof(saved.first_plays_by_stage)), 0);
    EXPECT_EQ(std::memcmp(none.by_end_kind, saved.by_end_kind, sizeof(saved.by_end_kind)), 0);
}

TEST_F(Bookkeeping, PlayAndOperatingSeconds)
{
    bookkeep_player_start(0);
    g_now = 1010;
    bookkeep_player_start(1);  // the play clock runs from the first start
    g_now = 1030;
    bookkeep_player_end(0);
    // The first end adds the 30 seconds from 1000 to 1030.
    EXPECT_EQ(s.play_seconds, 30u);
    g_now = 1050;
    bookkeep_player_end(1);
    // The second adds 20 more, from 1030 to 1050. Time in which both sides play is counted once,
    // so the sum is 50 and not 30 plus 40.
    EXPECT_EQ(s.play_seconds, 50u);
    EXPECT_EQ(s.operating_seconds, 50u);
}

TEST_F(Bookkeeping, MisorderedCallsLogAndChangeNothing)
{
    // An end without a start is refused before anything is counted.
    EXPECT_EQ(quiet([] { bookkeep_player_end(0); }), "Error: bookkeep_player_end_internal: not start, but end\n");
    EXPECT_EQ(s.player_end_count, 0u);
    bookkeep_player_start(0);
    EXPECT_EQ(quiet([] { bookkeep_player_start(0); }), "Error: bookkeep_player_start: twice\n");
    // The refused second start leaves the running play as it was.
    EXPECT_TRUE(bookkeep_is_active(0));
    EXPECT_EQ(quiet([] { bookkeep_game_vs_end(); }), "Error: bookkeep_game_vs_end: mismatch.\n");
    EXPECT_EQ(s.vs_game_count, 0u);
    // This game is left open on purpose of the next check; the next SetUp ends it.
    bookkeep_game_vs_start();
    EXPECT_EQ(quiet([] { bookkeep_game_vs_start(); }), "Error: bookkeep_game_vs_start: twice\n");
}

// The slot's two spare flags: set and cleared only on an active slot, cleared with the slot's
// end, and changing no statistic.
TEST_F(Bookkeeping, TheSpareSlotFlagsLiveWithTheirSlot)
{
    bookkeep_set_slot_flag_a(0, 1);  // no play yet: nothing to set
    EXPECT_EQ(bookkeep_slot_flags(0), 0u);
    bookkeep_player_start(0);
    bookkeep_set_slot_flag_a(0, 5);
    // Any value but 0 sets the flag: 5 is stored as bit 0, and the second flag is bit 1, so both
    // together read 3.
    EXPECT_EQ(bookkeep_slot_flags(0), 1u);
    bookkeep_set_slot_flag_b(0, 1);
    bookkeep_set_slot_flag_b(2, 1);  // no such side
    EXPECT_EQ(bookkeep_slot_flags(0), 3u);
    EXPECT_EQ(bookkeep_slot_flags(1), 0u);
    // Clearing the first flag leaves the second, so 3 becomes 2.
    bookkeep_set_slot_flag_a(0, 0);
    EXPECT_EQ(bookkeep_slot_flags(0), 2u);
    bookkeep_player_end(0);
    EXPECT_EQ(bookkeep_slot_flags(0), 0u);
    EXPECT_EQ(s.player_end_count, 1u);
}

TEST_F(Bookkeeping, AVersusGameCountsItsResultStageEventsAndLength)
{
    bookkeep_game_vs_start();
    // Ten events are kept. The dropped one is also 2700 frames long, so the last bucket shows 1
    // where it would show 2.
    for (int32_t frames : {299, 2700, 600, 600, 600, 600, 600, 600, 600, 600, 2700})
        bookkeep_add_event(frames == 299 ? 3 : 0, frames);  // the eleventh is dropped
    // Character 4 beats character 6 and brings a streak of 7, which is checked in row 4 below.
    bookkeep_set_match_result(4, 6, 7);
    bookkeep_set_stage(12, 1);
    bookkeep_mark_match_type2();
    bookkeep_mark_sudden_death();
    // The game began at 1000, so its length is 100 seconds. As the first one it is the total, the
    // longest and the shortest at once.
    g_now = 1100;
    bookkeep_game_vs_end();
    EXPECT_EQ(bookkeep_get_game_vs(), nullptr);
    EXPECT_EQ(s.vs_game_count, 1u);
    EXPECT_EQ(s.vs_flag_counts[0], 1u);
    EXPECT_EQ(s.vs_flag_counts[1], 0u);
    // At 60 frames a second 299 frames are just under 5 seconds and are rounded down. The three
    // buckets checked fit five seconds each: 4 gives 0, 10 gives 2, 45 gives 9.
    EXPECT_EQ(s.event_buckets[0], 1u);  // 299 frames: 4 seconds
    EXPECT_EQ(s.event_buckets[2], 8u);  // 600 frames: 10 seconds
    EXPECT_EQ(s.event_buckets[9], 1u);  // 2700 frames: 45 seconds
    EXPECT_EQ(s.vs_stages[12].games, 1u);
    EXPECT_EQ(s.vs_stages[12].events, 10u);
    EXPECT_EQ(s.vs_stages[12].sudden_death_games, 1u);
    // The event of 299 frames was the one added with kind 3.
    EXPECT_EQ(s.vs_stages[12].events_kind_3_6, 1u);
    EXPECT_EQ(s.vs_length.count, 1u);
    EXPECT_EQ(s.vs_length.total, 100u);
    EXPECT_EQ(s.vs_length.longest, 100u);
    EXPECT_EQ(s.vs_length.shortest, 100u);
    EXPECT_EQ(s.vs_rows[4].games, 1u);
    EXPECT_EQ(s.vs_rows[6].games, 1u);
    EXPECT_EQ(s.vs_rows[4].wins_over[6], 1u);
    EXPECT_EQ(s.vs_rows[4].best_streak, 7u);

    // A negative character id counts in no row.
    const std::vector<uint8_t> rows(reinterpret_cast<uint8_t*>(s.vs_rows), reinterpret_cast<uint8_t*>(s.best_wins));
    bookkeep_game_vs_start();
    bookkeep_set_match_result(-1, 6, 3);
    bookkeep_game_vs_end();
    EXPECT_TRUE(rows == std::vector<uint8_t>(reinterpret_cast<uint8_t*>(s.vs_rows),
                                             reinterpret_cast<uint8_t*>(s.best_wins)));
    // The game itself still counts, even though no row was changed.
    EXPECT_EQ(s.vs_game_count, 2u);
}

}  // namespace
