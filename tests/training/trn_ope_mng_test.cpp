// The tutorial judge's hook events: the player's attack hits (event 21) and the dummy's cleared
// combos (event 31), and the goal counts without fighters.
#include <gtest/gtest.h>

#include "arcade/src/rob/rob_hit_work.h"
#include "arcade/src/rob/rob_impl.h"
#include "arcade/src/training/trn_ope_mng.h"

namespace {

// A fighter with its own view of itself.
struct OpeFighter {
    explicit OpeFighter(uint8_t side) { rob.player_index = side; }
    RobImpl rob;
};

TEST(TrnOpeJudge, CountsThePlayersHitsFlagHitsAndTheDummysCombos)
{
    TrnOpeMng m;
    m.player_side = 0;
    m.partner_side = 1;
    OpeJudge judge(&m, 1);
    OpeFighter player(0), dummy(1);

    const struct {
        int32_t kind;
        OpeFighter* attacker;
        int32_t attack_kind;
        int32_t hits, special;
    } cases[] = {
        {1, &player, 0, 1, 0},  {14, &player, 12, 1, 1}, {10, &player, 14, 1, 1},
        {9, &player, 0, 0, 0},  {15, &player, 0, 0, 0},  {1, &dummy, 12, 0, 0},
    };
    for (const auto& c : cases) {
        judge.hits = judge.special_hits = 0;
        c.attacker->rob.state.mhd.attack_kind = c.attack_kind;
        HitEvent e;
        e.attacker = &c.attacker->rob;
        e.kind = c.kind;
        OpeJudge::on_attack_hit(&judge, &e);
        EXPECT_EQ(judge.hits, c.hits) << c.kind;
        EXPECT_EQ(judge.special_hits, c.special) << c.kind;
    }

    // A flag hit: the record's side-hit byte, the attacker in action state 1 with state flag
    // 0x40 or 7 with 0x20; once until the player starts a new motion.
    HitEvent e;
    e.attacker = &player.rob;
    e.kind = 17;
    e.side_hit = 1;
    player.rob.state.action.slots[0].kind = 1;
    player.rob.state.flags0 = 0x20;
    OpeJudge::on_attack_hit(&judge, &e);
    EXPECT_EQ(judge.flag_hits, 0);
    player.rob.state.action.slots[0].kind = 7;
    OpeJudge::on_attack_hit(&judge, &e);
    EXPECT_EQ(judge.flag_hits, 1);
    EXPECT_EQ(judge.flag_latched, 1);
    OpeJudge::on_attack_hit(&judge, &e);
    EXPECT_EQ(judge.flag_hits, 1);
    judge.flag_latched = 0;
    e.side_hit = 0;
    OpeJudge::on_attack_hit(&judge, &e);
    EXPECT_EQ(judge.flag_hits, 1);

    // A cleared combo of the dummy counts when it did 35 or more in 2 or more hits.
    const struct {
        OpeFighter* fighter;
        int32_t hits, damage, combos;
    } combos[] = {{&dummy, 2, 35, 1}, {&dummy, 1, 80, 0}, {&dummy, 3, 34, 0}, {&player, 5, 90, 0}};
    for (const auto& c : combos) {
        judge.combos = 0;
        judge.last_combo_hits = c.hits;
        judge.last_combo_damage = c.damage;
        OpeJudge::on_combo_cleared(&judge, &c.fighter->rob);
        EXPECT_EQ(judge.combos, c.combos) << c.hits << " " << c.damage;
        if (c.fighter == &dummy) {
            EXPECT_EQ(judge.last_combo_damage, 0);
        }
    }
}

TEST(TrnOpeJudge, GoalsCountUpToTheirRequiredCountsAndBothEndTheLesson)
{
    TrnOpeMng m;
    m.set_lesson(0);
    m.state = 7;
    m.judge = std::make_unique<OpeJudge>(&m, 0);
    for (int i = 0; i < 7; ++i) m.judge->count_goal(false);
    EXPECT_EQ(m.goal_a_done, 5);
    EXPECT_EQ(m.state, 7);
    for (int i = 0; i < 4; ++i) m.judge->count_goal(true);
    EXPECT_EQ(m.state, 7);
    m.judge->reset_goals();
    EXPECT_EQ(m.goal_a_done, 0);
    EXPECT_EQ(m.goal_b_done, 0);
    for (int i = 0; i < 5; ++i) {
        m.judge->count_goal(false);
        m.judge->count_goal(true);
    }
    EXPECT_EQ(m.state, 10);
    EXPECT_EQ(m.succeeded, 1);

    // Lesson 15 has no goals: a count ends it at once; outside the table the lesson is 0.
    m.set_lesson(15);
    EXPECT_EQ(m.goal_a_required, -1);
    m.state = 7;
    m.judge->count_goal(false);
    EXPECT_EQ(m.state, 10);
    m.set_lesson(25);
    EXPECT_EQ(m.lesson, 0);
    m.judge.reset();
}

}  // namespace
