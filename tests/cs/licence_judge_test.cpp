// The challenge judgement: every condition kind over the play records' counters and the match
// winner, and the special judgement of the multi-fight kinds.
#include <gtest/gtest.h>

#include <vector>

#include "cs/licence/lc_data.h"
#include "cs/licence/lc_judge.h"
#include "cs/licence_challenge.h"
#include "tests/cs/licence_support.h"

namespace {

using namespace licence_test;

class LicenceJudge : public ::testing::Test {
protected:
    void SetUp() override
    {
        use_facts();
        lc_reset_judge();
        lc_set_current_index(0);
    }
    void TearDown() override
    {
        lc::va::set_match_facts_source(nullptr);
        lc_reset_judge();
        lc_data_destroy();
    }
};

struct Counter {
    int32_t side, n, value;  // side 0 the player (entry side 0), 1 the opponent
};

struct Case {
    int32_t kind, target;
    std::vector<Counter> counters;
    int32_t winner;
    bool verdict;
    int32_t count, target_out;
};

TEST_F(LicenceJudge, EveryKindCountsItsCountersAndTestsTheWinner)
{
    const Case cases[] = {
        {0, 5, {{0, 58, 2}, {0, 63, 2}, {0, 70, 3}}, 0, true, 5, 5},  // shown count stops at the target
        {0, 5, {{0, 58, 2}, {0, 63, 2}, {0, 70, 3}}, 1, false, 5, 5},
        {1, 2, {{0, 59, 1}, {0, 69, 1}}, 0, true, 2, 2},
        {2, 2, {{0, 60, 1}}, 0, false, 1, 2},
        {3, 1, {{1, 71, 1}}, 2, true, 1, 1},  // the opponent must not win: a draw will do
        {3, 1, {{1, 71, 1}}, 1, false, 1, 1},
        {4, 1, {{1, 67, 4}}, 0, true, 1, 1},
        {5, 3, {{0, 62, 1}, {0, 67, 1}, {0, 72, 1}}, 0, false, 3, 3},  // must stay below
        {5, 3, {{0, 62, 1}, {0, 67, 1}}, 0, true, 2, 3},
        {7, 9, {}, 0, true, 1, 1},
        {7, 9, {}, 1, false, 0, 1},
        {10, 1, {{0, 76, 1}}, 0, true, 1, 1},
        {11, 2, {{0, 77, 1}}, 0, false, 1, 2},
        {12, 3, {{0, 25, 1}, {0, 30, 1}, {0, 54, 1}}, 0, true, 3, 3},
        {13, 2, {{1, 34, 1}, {1, 56, 1}}, 0, true, 2, 2},
        {14, 1, {{0, 26, 1}}, 0, true, 1, 1},
        {15, 0, {}, 0, true, 1, 1},
        {16, 0, {}, 1, false, 0, 1},
        {17, 2, {{0, 74, 1}}, 0, true, 1, 2},
        {18, 2, {{0, 73, 2}}, 0, false, 2, 2},
        {19, 0, {}, 0, true, 0, 0},   // the opponent is not character 3: only target 0 is met
        {19, 2, {}, 0, false, 0, 2},
        {21, 1, {{0, 90, 1}}, 1, true, 1, 1},  // winning is not needed
        {23, 1, {{0, 91, 1}}, 1, true, 1, 1},
        {24, 2, {{0, 89, 1}}, 0, false, 1, 2},
        {25, 0, {}, 0, true, 1, 1},
        {-1, -1, {}, 0, false, -7, -1},  // no special judgement armed: false, count untouched
        {8, 3, {}, 0, false, -7, 3},
        {20, 3, {}, 0, false, -7, 3},
    };
    for (const Case& c : cases) {
        one_step(c.kind, c.target);
        facts = lc::va::MatchFacts{};
        facts.player_side = 0;
        facts.winner = c.winner;
        for (auto& side : counts)
            for (uint16_t& v : side) v = 0;
        for (const Counter& k : c.counters) counts[k.side][k.n] = uint16_t(k.value);
        auto analysis = lc::va::lc_analysis_create();
        ASSERT_NE(analysis, nullptr);
        EXPECT_TRUE(analysis->update());
        int32_t count = -7, target = -7;
        EXPECT_EQ(analysis->judge(&count, &target), c.verdict) << "kind " << c.kind << " target " << c.target;
        EXPECT_EQ(count, c.count) << "kind " << c.kind;
        EXPECT_EQ(target, c.target_out) << "kind " << c.kind;
        // The row's own checker gives the same for the player's side.
        if (c.kind < 0 || c.kind > 25) continue;
        const auto& info = static_cast<const lc::va::CVersusAnalysisInfo&>(*analysis);
        int32_t own_count = -7, own_target = c.target;
        EXPECT_EQ(lc::va::lc_check_kind(c.kind, info, &own_count, &own_target, 0), c.verdict) << "kind " << c.kind;
        EXPECT_EQ(own_count, c.count) << "kind " << c.kind;
        EXPECT_EQ(own_target, c.target_out) << "kind " << c.kind;
    }
    // The checker of the other side reads that side's counters.
    one_step(1, 2);
    facts = lc::va::MatchFacts{};
    facts.winner = 1;
    for (auto& side : counts)
        for (uint16_t& v : side) v = 0;
    counts[1][59] = 2;
    auto analysis = lc::va::lc_analysis_create();
    ASSERT_TRUE(analysis->update());
    const auto& info = static_cast<const lc::va::CVersusAnalysisInfo&>(*analysis);
    int32_t count = 0, target = 2;
    EXPECT_TRUE(lc::va::lc_check_kind(1, info, &count, &target, 1));
    EXPECT_EQ(count, 2);
    target = 2;
    EXPECT_FALSE(lc::va::lc_check_kind(1, info, &count, &target, 0));
    EXPECT_EQ(count, 0);
    target = 2;
    EXPECT_FALSE(lc::va::lc_check_kind(26, info, &count, &target, 0));
}

// Kind 6 counts the versus counter, 22 the round-start counter, 9 the damage over the match's
// rounds, 19 the opponent's drink points of character 3; the player on side 1 reads side 1.
TEST_F(LicenceJudge, KindsReadingTheMatchFacts)
{
    auto judge = [](int32_t* count) {
        auto analysis = lc::va::lc_analysis_create();
        analysis->update();
        int32_t target = 0;
        return analysis->judge(count, &target);
    };
    int32_t count = 0;
    facts = lc::va::MatchFacts{};
    facts.winner = 0;
    one_step(6, 2);
    facts.event_counter = 2;
    EXPECT_TRUE(judge(&count));
    one_step(22, 1);
    facts.winner = 1;
    facts.round_start_counter = 1;
    EXPECT_TRUE(judge(&count));
    one_step(19, 12);
    facts.winner = 2;
    facts.opponent_chara = 3;
    facts.opponent_drink = 12;
    EXPECT_TRUE(judge(&count));
    EXPECT_EQ(count, 12);

    one_step(9, 50);
    facts.winner = 0;
    facts.player_max_life = 200;
    facts.player_life = 170;
    auto analysis = lc::va::lc_analysis_create();
    analysis->on_round_end();  // 30 taken in round 1
    facts.player_life = 185;  // 15 more in this round
    EXPECT_TRUE(analysis->judge(&count, nullptr));
    EXPECT_EQ(count, 45);
    facts.player_life = 179;
    EXPECT_FALSE(analysis->judge(&count, nullptr));

    one_step(10, 1);
    facts.player_side = 1;
    facts.winner = 1;
    for (auto& side : counts)
        for (uint16_t& v : side) v = 0;
    counts[1][76] = 1;
    EXPECT_TRUE(judge(&count));
    counts[1][76] = 0;
    counts[0][76] = 1;
    EXPECT_FALSE(judge(&count));
}

TEST_F(LicenceJudge, TheSpecialJudgementCountsWinsToItsLimit)
{
    lc_judge_arm(9, 4);  // only kinds 8 and 20 arm it
    EXPECT_FALSE(lc_judge_active());
    lc_judge_arm(8, 3);
    EXPECT_TRUE(lc_judge_is_kind(8));
    lc_judge_arm(9, 7);  // another kind leaves it alone
    EXPECT_EQ(lc_judge_limit(), 3);
    for (int i = 0; i < 4; ++i) lc_judge_count_up();
    EXPECT_EQ(lc_judge_count(), 3);
    EXPECT_TRUE(lc_judge_reached());
    EXPECT_FALSE(lc_judge_running());
    EXPECT_FALSE(lc_judge_is(8));

    // A step without a condition is judged by the armed judgement.
    one_step(-1, -1);
    facts = lc::va::MatchFacts{};
    facts.winner = 0;
    auto analysis = lc::va::lc_analysis_create();
    int32_t count = 0, target = 0;
    EXPECT_TRUE(analysis->judge(&count, &target));
    EXPECT_EQ(count, 3);
    EXPECT_EQ(target, 3);
    EXPECT_TRUE(lc_condition_met());
    facts.winner = 1;
    EXPECT_FALSE(analysis->judge(&count, &target));
    EXPECT_FALSE(lc_condition_met());

    lc_set_mode_value(150);
    EXPECT_EQ(lc_mode_value(), 150);
    lc_judge_finish();
    EXPECT_FALSE(lc_judge_active());
    EXPECT_EQ(lc_mode_value(), 0);
    lc_judge_arm(20, 2);
    lc_judge_count_up();
    lc_judge_finish();  // below its limit: stays armed
    EXPECT_TRUE(lc_judge_running());
    lc_reset_judge2();
    EXPECT_FALSE(lc_judge_active());
}

}  // namespace
