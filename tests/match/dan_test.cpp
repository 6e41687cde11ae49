// Dan experience and promotion: the tables, the change flags and the applied results.
#include <gtest/gtest.h>

#include "arcade/src/match/dan.h"
#include "arcade/src/match/game_sequence.h"
#include "port/port_stubs.h"

namespace {

// Checks how a match moves a player's dan and experience. prepare fills the shared match context
// for both sides and has their changes worked out; apply then writes the result into a fresh
// record, which the tests compare with worked numbers. Gains and losses are thus fixed before the
// result is known, and apply depends on what prepare left. The context and the game in progress
// are global, so the fixture clears both after each test.
struct Side {
    int32_t dan;
    int32_t experience;
    int32_t win_chain = 0;
    int32_t loss_chain = 0;
};

// Fills the match context for a carded pair and computes both sides' flags, as the pre-match
// step does for a ranked match.
void prepare(const Side& a, const Side& b)
{
    dan_clear_state();
    DanMatchState* state = const_cast<DanMatchState*>(dan_get_state());
    state->active = 1;
    const Side sides[2] = {a, b};
    for (int32_t i = 0; i < 2; ++i) {
        state->side[i].dan = static_cast<uint8_t>(sides[i].dan);
        state->side[i].experience = static_cast<int16_t>(sides[i].experience);
        state->side[i].win_chain = static_cast<uint8_t>(sides[i].win_chain);
        state->side[i].loss_chain = static_cast<uint8_t>(sides[i].loss_chain);
    }
    // Both sides are stored before the first call because a side's change depends on its opponent:
    // dan 9 gains 23 against dan 3, but 46 against dan 25.
    dan_change_flags(0);
    dan_change_flags(1);
}

PlayerRecord apply(int32_t side, bool won)
{
    PlayerRecord record;
    // Only the card mark is set. Dan and experience come from the context, so even a match that
    // changes nothing fills them in, as with 30 and 7000 in the tier-two test.
    record.has_card = 1;
    dan_apply_result(&record, side, won);
    return record;
}

class DanTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        dan_clear_state();
        // Rank parameters live in the game in progress and override the tables for dans 44 and 45,
        // so a game left behind would change later answers.
        destroy_game_sequence();
    }
};

TEST_F(DanTest, TablesAnswerTheUnreachableValuesOutsideZeroToFortyFive)
{
    for (int32_t dan : {46, 200, -1}) {
        EXPECT_EQ(dan_promotion_points(dan), 32767) << dan;
        EXPECT_EQ(dan_win_chain_needed(dan), 32767);
        EXPECT_EQ(dan_demotion_threshold(dan), -32768);
        EXPECT_EQ(dan_loss_chain_limit(dan), 32767);
        EXPECT_EQ(dan_tier(dan), 4);
        EXPECT_STREQ(dan_get_name_text(dan), "0");
    }
    EXPECT_EQ(dan_promotion_points(19), 600);
    EXPECT_EQ(dan_win_chain_needed(16), 5);
    EXPECT_EQ(dan_demotion_threshold(33), 8650);
    EXPECT_EQ(dan_loss_chain_limit(41), 4);
    EXPECT_EQ(dan_experience_cap(45), 20);
    EXPECT_EQ(dan_range(20), 500);
    EXPECT_EQ(dan_range(30), 1200);
    EXPECT_EQ(dan_range(12), 0);
    EXPECT_STREQ(dan_get_name_text(45), "45");
}

TEST_F(DanTest, TierZeroGainsAndConsolations)
{
    // Below dan 10 even a defeat adds points, so these losses are positive. The win gain runs from
    // 50 at dan 0 down to 23 at dan 9.
    const int32_t consolation[10] = {34, 27, 21, 16, 12, 10, 10, 10, 10, 10};
    for (int32_t dan = 0; dan < 10; ++dan) {
        prepare({dan, 0}, {3, 0});
        EXPECT_EQ(dan_get_loss_change(0), consolation[dan]) << dan;
        EXPECT_EQ(dan_get_win_gain(0), 3 * (10 - dan) + 20) << dan;
    }
}

TEST_F(DanTest, PromotionCases)
{
    struct Case {
        Side player;
        Side opponent;
        bool won;
        int32_t gain;
        int32_t dan;
        int32_t experience;
        bool promoted;
    };
    // The gain is what a win would give, also in the rows that are lost. Surplus points carry over
    // within tier 0 (95 + 35 = 130 leaves 30 at dan 6) but are dropped on entry to dan 10 (90 + 46
    // = 136 leaves 0). At dan 45, 20 + 1 is held at the cap of 20.
    const Case cases[] = {
        {{9, 90}, {25, 0}, true, 46, 10, 0, true},   // doubled against dan 20 and above
        {{5, 95}, {3, 0}, true, 35, 6, 30, true},
        {{5, 40}, {3, 0}, false, 35, 5, 50, false},  // the tier-0 consolation
        {{5, 90}, {3, 0}, false, 35, 6, 0, true},    // a consolation that reaches 100 promotes
        {{12, 10, 2}, {12, 0}, true, 100, 13, 0, true},  // a chain of three same-dan wins
        {{45, 20}, {45, 20}, true, 1, 45, 20, false},    // dan 45 never promotes
    };
    for (const Case& c : cases) {
        prepare(c.player, c.opponent);
        EXPECT_EQ(dan_get_win_gain(0), c.gain) << c.player.dan;
        const PlayerRecord record = apply(0, c.won);
        EXPECT_EQ(record.dan, c.dan) << c.player.dan;
        EXPECT_EQ(record.experience, c.experience) << c.player.dan;
        EXPECT_EQ(record.promoted, c.promoted) << c.player.dan;
        if (c.promoted) {
            EXPECT_EQ(record.win_chain, 0);
            EXPECT_EQ(record.loss_chain, 0);
        }
    }
}

TEST_F(DanTest, DanTenNeverLosesPointsOrRank)
{
    prepare({10, 0}, {12, 0});
    const PlayerRecord record = apply(0, false);
    EXPECT_EQ(record.dan, 10);
    EXPECT_EQ(record.experience, 0);
    EXPECT_FALSE(record.demoted);
}

TEST_F(DanTest, SameClassGainsShrinkWithTheWinnersLead)
{
    struct Case {
        int32_t winner_points, loser_points, gain, loss;
    };
    // The winner's lead sets the amount: level points give 100, a lead of 500 gives 90 and one of
    // 3000 gives 50. The loser gives up exactly what the winner gains.
    for (const Case& c : {Case{7000, 7000, 100, -100}, Case{7500, 7000, 90, -90}, Case{9000, 6000, 50, -50}}) {
        prepare({30, c.winner_points}, {31, c.loser_points});
        EXPECT_EQ(dan_get_win_gain(0), c.gain);
        EXPECT_EQ(dan_get_loss_change(1), c.loss);
    }
}

TEST_F(DanTest, TierTwoAgainstAnotherTierChangesNothing)
{
    for (int32_t opponent : {15, 41}) {
        prepare({30, 7000}, {opponent, 0});
        EXPECT_EQ(dan_get_change_flags(0), 0);
        EXPECT_EQ(dan_get_win_gain(0), 0);
        EXPECT_EQ(dan_get_loss_change(0), 0);
        const PlayerRecord record = apply(0, true);
        EXPECT_EQ(record.dan, 30);
        EXPECT_EQ(record.experience, 7000);
    }
}

TEST_F(DanTest, DemotionFromFortyOneGivesFortyWithItsEntryPoints)
{
    prepare({41, -2}, {41, 0});
    EXPECT_TRUE(dan_get_change_flags(0) & kDanDemoteByPoints);
    const PlayerRecord record = apply(0, false);
    EXPECT_EQ(record.dan, 40);
    EXPECT_EQ(record.experience, 16300);
    EXPECT_TRUE(record.demoted);
}

TEST_F(DanTest, RankParamsOverrideDansFortyFourAndFortyFiveEvenWhenZero)
{
    EXPECT_EQ(dan_promotion_points(44), 25);
    ASSERT_TRUE(create_game_sequence(0));
    RankParams params = *get_rank_param_default();
    // The default copy carries the unset marker, and while that stands the parameter lookup gives
    // null, so the marker has to change for the overrides to count.
    params.marker = 1;
    // Index 0 stands for dan 44 and index 1 for dan 45. Zero counts as a value and does not fall
    // back to the table's 25.
    params.promotion_points[0] = 0;
    params.experience_cap[1] = 7;
    params.loss_chain[1] = 9;
    get_game_sequence()->set_rank_params(params);
    EXPECT_EQ(dan_promotion_points(44), 0);
    EXPECT_EQ(dan_win_chain_needed(44), 0);
    EXPECT_EQ(dan_experience_cap(45), 7);
    EXPECT_EQ(dan_loss_chain_limit(45), 9);
    EXPECT_EQ(dan_promotion_points(43), 20);

    prepare({45, 20}, {45, 0});
    const PlayerRecord record = apply(0, true);
    // The cap is applied to the total, so a cap below the present 20 points takes points away even
    // on a win.
    EXPECT_EQ(record.experience, 7);
}

TEST_F(DanTest, AnInactiveContextLeavesTheRecord)
{
    dan_clear_state();
    EXPECT_TRUE(dan_is_inactive());
    PlayerRecord record;
    record.dan = 7;
    record.experience = 50;
    dan_apply_result(&record, 0, true);
    EXPECT_EQ(record.dan, 7);
    EXPECT_EQ(record.experience, 50);
    EXPECT_EQ(dan_get_rank_item(0), -1);
    // Not a ranked online match here: the versus pre-match step stays inactive.
    PlayerRecord other;
    EXPECT_FALSE(dan_prepare_versus(&record, &other, 0, true));
    EXPECT_TRUE(dan_is_inactive());
}

TEST_F(DanTest, PenaltyRaisesTierOneToItsFloorAndDemotesTierThree)
{
    uint8_t dan = 12;
    int16_t experience = -900;
    int16_t range = 0;
    uint8_t win_chain = 2;
    uint8_t loss_chain = 0;
    // The arguments are updated in place and the return value tells of a demotion. Here -900 is
    // raised to -600 and no demotion is reported.
    EXPECT_FALSE(dan_apply_penalty(&dan, &experience, &range, &win_chain, &loss_chain));
    EXPECT_EQ(experience, -600);

    dan = 42;
    experience = 0;
    loss_chain = 2;
    EXPECT_TRUE(dan_apply_penalty(&dan, &experience, &range, &win_chain, &loss_chain));
    EXPECT_EQ(dan, 41);
    EXPECT_EQ(loss_chain, 0);
    EXPECT_EQ(win_chain, 0);
}

}  // namespace
