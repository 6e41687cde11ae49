// The team-battle status: loading from the record, result kinds, rewards and the write-back.
#include <gtest/gtest.h>

#include "arcade/src/match/game_sequence.h"
#include "arcade/src/match/kotrial_status.h"

namespace {

class KoTrialStatusTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(create_game_sequence(0));
        record.has_card = 1;
        record.team_battle_state = 5;
    }
    void TearDown() override { destroy_game_sequence(); }

    // A decided match that side 0 won (or lost).
    void decide(bool won) { get_game_sequence()->get_versus_state()->set_winner(won ? 0 : 1); }

    KoTrialStatus status;
    PlayerRecord record;
};

TEST_F(KoTrialStatusTest, LoadingClampsTheCountAndTheLevels)
{
    record.team_battle_count = 1200;
    record.team_battle_levels[2] = 20;
    record.team_battle_levels[3] = 15;
    kot_set_add(record.team_battle_defeated, 33);
    status.load_from_record(&record, 1, 4, 8);
    EXPECT_EQ(status.get_team_count(), 999);
    EXPECT_EQ(status.get_level(2), 15);
    EXPECT_EQ(status.get_level(3), 15);
    EXPECT_TRUE(status.is_defeated(33));
    EXPECT_EQ(status.get_state_byte(), 5);
    EXPECT_TRUE(status.progress_mark(KoTrialStatus::kType8Course));
    EXPECT_EQ(status.get_level(8), 0);
}

TEST_F(KoTrialStatusTest, ResultKindByPlanTypeAndCourseParameter)
{
    kot_set_add(record.team_battle_defeated, 10);
    status.load_from_record(&record, 0, -1, -1);
    struct Case {
        int32_t parameter, type, enemy, kind;
    };
    const Case cases[] = {
        {3, 1, 20, 1}, {3, 1, 10, 0}, {6, 1, 20, 0}, {0, 2, 20, 2}, {6, 3, 20, 3}, {7, 3, 20, 4},
        {5, 3, 20, 0}, {6, 3, 10, 0}, {-1, 4, 20, 7}, {8, 5, 20, 8}, {7, 5, 20, 0}, {9, 9, 20, 9},
        {9, 11, 20, 9}, {8, 11, 20, 0}, {9, 6, 20, 0}, {3, 1, -1, 1},
    };
    for (const Case& c : cases) {
        status.begin_match(0, c.parameter, 0, c.type, c.enemy);
        EXPECT_EQ(status.get_result_kind(), c.kind) << c.parameter << "/" << c.type << "/" << c.enemy;
        EXPECT_EQ(status.result_kind_for(c.parameter, c.type, c.enemy), c.kind);
    }
}

TEST_F(KoTrialStatusTest, BeatingAnAlreadyDefeatedEnemyGivesNoReward)
{
    kot_set_add(record.team_battle_defeated, 10);
    status.load_from_record(&record, 0, -1, -1);
    status.begin_match(0, 2, 0, 1, 10);
    decide(true);
    EXPECT_EQ(status.apply_match_result(0, &record), 0);
    EXPECT_EQ(status.get_reward_count(), 0);
    EXPECT_EQ(status.get_reward_kind(0), -1);
}

TEST_F(KoTrialStatusTest, AWonAreaBattleMarksTheEnemyAndTakesItsReward)
{
    status.load_from_record(&record, 0, -1, -1);
    status.begin_match(0, 2, 0, 1, 20);
    decide(true);
    EXPECT_EQ(status.apply_match_result(0, &record), 1);
    EXPECT_TRUE(status.is_defeated(20));
    EXPECT_TRUE(status.is_new_defeated(20));
    EXPECT_TRUE(status.is_new_cleared(20));
    EXPECT_EQ(status.get_reward_kind(0), 7);
    EXPECT_EQ(status.get_reward_value(0), 25);
    EXPECT_TRUE(kot_set_test(record.team_battle_defeated, 20));
    EXPECT_TRUE(status.result_mark(KoTrialStatus::kResult1));
}

TEST_F(KoTrialStatusTest, AThirdRewardIsRefused)
{
    status.begin_match(0, 2, 0, 1, 20);
    EXPECT_TRUE(status.add_reward(7, 1, &record, 0));
    EXPECT_TRUE(status.add_reward(8, 2, &record, 0));
    EXPECT_FALSE(status.add_reward(9, 3, &record, 0));
    EXPECT_EQ(status.get_reward_count(), 2);
    EXPECT_EQ(status.get_reward_kind(2), -1);
    EXPECT_EQ(status.get_reward_value(2), 0);

    PlayerRecord no_card;
    status.begin_match(0, 2, 0, 1, 20);
    EXPECT_FALSE(status.add_reward(7, 1, &no_card, 0));
    EXPECT_FALSE(status.add_reward(7, 1, nullptr, 0));
}

TEST_F(KoTrialStatusTest, TableRewardsComeFromTheRankParamsRowWhenOneIsInForce)
{
    const KoTrialStatus::KotDefeatBonus entries[3] = {{7, 10}, {8, 4}, {9, 1}};
    status.begin_match(0, 2, 0, 1, 20);
    status.add_rewards_from_table(&record, entries, 3, 0, 2, 5);
    EXPECT_EQ(status.get_reward_count(), 2);
    EXPECT_EQ(status.get_reward_value(0), 15);  // kind 7 with the bonus
    EXPECT_EQ(status.get_reward_kind(1), 8);

    RankParams params = *get_game_sequence()->get_rank_params();
    params.marker = 0;
    params.reward_rows[1][0] = 3;
    params.reward_rows[1][2] = 6;
    params.reward_rows[1][3] = 9;
    get_game_sequence()->set_rank_params(params);
    status.begin_match(0, 2, 0, 1, 20);
    status.add_rewards_from_table(&record, entries, 3, 1, 2, 0);
    EXPECT_EQ(status.get_reward_count(), 2);
    EXPECT_EQ(status.get_reward_value(0), 3);
    EXPECT_EQ(status.get_reward_value(1), 6);
    status.begin_match(0, 2, 0, 1, 20);
    status.add_rewards_from_table(&record, entries, 3, 3, 2, 0);  // no such row
    EXPECT_EQ(status.get_reward_count(), 0);
}

TEST_F(KoTrialStatusTest, AKindEightResultClearsTheRecordsProgressAndCountsATeam)
{
    record.team_battle_count = 4;
    record.team_battle_levels[1] = 3;
    kot_set_add(record.team_battle_defeated, 5);
    kot_set_add(record.team_battle_cleared, 6);
    status.load_from_record(&record, 0, -1, 8);
    status.begin_match(0, 8, 0, 5, 30);
    decide(true);
    EXPECT_EQ(status.apply_match_result(0, &record), 8);
    EXPECT_EQ(record.team_battle_count, 5);
    EXPECT_FALSE(kot_set_test(record.team_battle_defeated, 5));
    EXPECT_FALSE(kot_set_test(record.team_battle_cleared, 6));
    EXPECT_EQ(record.team_battle_levels[1], 0);
    EXPECT_EQ(record.team_battle_marks[1], 1);  // mark B
    EXPECT_EQ(record.team_battle_marks[2], 0);  // mark C cleared with the progress
    EXPECT_TRUE(status.is_kind8());
}

TEST_F(KoTrialStatusTest, ALostMatchCountsTheLevelOfItsCourseParameterOnly)
{
    status.load_from_record(&record, 0, -1, -1);
    decide(false);
    for (int32_t parameter : {3, -1, 8, 9}) {
        status.begin_match(0, parameter, 0, 1, 20);
        status.apply_match_result(0, &record);
    }
    EXPECT_EQ(status.get_level(3), 1);
    for (int32_t i = 0; i < 20; ++i) status.count_level(3);
    EXPECT_EQ(status.get_level(3), 15);
    EXPECT_EQ(record.team_battle_levels[3], 1);
    EXPECT_FALSE(status.is_defeated(20));
}

TEST_F(KoTrialStatusTest, TheMatchEnemyIdOfNoneMarksNothing)
{
    status.begin_match(-1, -1, -1, 2, -1);
    decide(true);
    status.apply_match_result(0, &record);
    for (int32_t id = 0; id < kKotSetBits; ++id) EXPECT_FALSE(status.is_new_defeated(id));
}

TEST_F(KoTrialStatusTest, OpponentsOfTypesSixToElevenCountTeamWins)
{
    status.begin_match(0, 9, 0, 9, 12);
    decide(true);
    EXPECT_EQ(status.apply_match_result(0, &record), 9);
    EXPECT_EQ(status.get_mark_a(), 1);
    EXPECT_EQ(status.get_win_count(), 1);
    EXPECT_FALSE(status.is_defeated(12));
    EXPECT_EQ(status.get_reward_value(0), 5);  // no pupil award this match
}

TEST_F(KoTrialStatusTest, MarksGoToACardedRecordOnly)
{
    status.begin_match(0, 8, 0, 5, 30);
    decide(true);
    status.apply_match_result(0, &record);
    status.store_marks(&record);
    EXPECT_EQ(record.team_battle_result_marks[1], 1);
    EXPECT_EQ(status.get_state_byte(), 0xFF);

    PlayerRecord no_card;
    status.set_state_byte(3);
    status.store_marks(&no_card);
    EXPECT_EQ(no_card.team_battle_state, 0xFF);
    EXPECT_EQ(no_card.team_battle_result_marks[1], 0);
    EXPECT_EQ(status.get_state_byte(), 3);
}

TEST(KotGameRecordView, ShowsTheStatusMatchAndNoneWithoutAStatus)
{
    const bool had_status = get_kotrial_status() != nullptr;
    destroy_kotrial_status();
    EXPECT_EQ(get_kot_game_record(), nullptr);
    create_kotrial_status();
    KoTrialStatus* status = get_kotrial_status();
    ASSERT_NE(status, nullptr);
    status->set_match_values(7, 0x1234, 3, true);
    status->set_presentation(1);
    const KotGameRecord* kot = get_kot_game_record();
    ASSERT_NE(kot, nullptr);
    EXPECT_EQ(kot->shown, 1);
    EXPECT_EQ(kot->npc_type, 7);
    EXPECT_EQ(kot->kot_value_b, 9);
    EXPECT_EQ(kot->enemy_index, 0x1234);
    EXPECT_EQ(kot->flags, 0u);
    status->reset();
    EXPECT_EQ(get_kot_game_record()->shown, 0);
    EXPECT_EQ(get_kot_game_record()->npc_type, -1);
    if (!had_status) destroy_kotrial_status();
}

}  // namespace
