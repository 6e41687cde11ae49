// The choices from learned data: the weighted draws, the shift and floors, and the draws over the
// learned habit counters.
#include <gtest/gtest.h>

#include <vector>

#include "arcade/src/ai/ai_board.h"
#include "arcade/src/ai/ai_choice.h"
#include "arcade/src/ai/ai_learn.h"
#include "tests/ai/ai_fixture.h"

namespace {

TEST(AiChoicePicks, WeightedDraws)
{
    random_streams_create();
    const int32_t zero_zero_five[3] = {0, 0, 5};
    random_seed(7, 0);
    for (int i = 0; i < 20; ++i) EXPECT_EQ(ai_pick_weighted(zero_zero_five, 3), 2);
    const int32_t none[2] = {0, 0};
    EXPECT_EQ(ai_pick_weighted(none, 2), -1);

    // Weights 3:1 take the draw modulo 4: 0, 1, 2 give 0 and 3 gives 1.
    const int32_t three_one[2] = {3, 1};
    random_seed(11, 0);
    std::vector<uint32_t> draws;
    for (int i = 0; i < 16; ++i) draws.push_back(random_u32(0));
    random_seed(11, 0);
    for (uint32_t d : draws) EXPECT_EQ(ai_pick_weighted(three_one, 2), d % 4 == 3 ? 1 : 0) << d;
    random_streams_destroy();
}

TEST(AiChoicePicks, ShiftAndFloors)
{
    struct Case {
        int32_t yes, no, shift, minimum;
        int32_t want_yes, want_no;
    } cases[] = {
        {40, 60, 50, 50, 50, 50},  // below the minimum: the floor
        {40, 60, 50, 0, 40, 60},
        {100, 100, 25, 0, 50, 150},  // a quarter of yes moves to no
        {100, 100, 100, 0, 200, 0},
        {0, 0, 0, 80, 0, 0},  // nothing to shift
    };
    for (const Case& c : cases) {
        int32_t yes = c.yes, no = c.no;
        ai_shift_and_floor(&yes, &no, c.shift, c.minimum);
        EXPECT_EQ(yes, c.want_yes) << c.yes << "/" << c.no << " shift " << c.shift;
        EXPECT_EQ(no, c.want_no) << c.yes << "/" << c.no << " shift " << c.shift;
    }
    int32_t yes = 0, no = 0;
    ai_with_driving_minimum(&yes, &no, 30);
    EXPECT_EQ(yes, 30);
    EXPECT_EQ(no, 70);
    yes = 1, no = 1;
    ai_with_driving_minimum(&yes, &no, 50);
    EXPECT_EQ(yes, 1);
    yes = 1, no = 3;
    ai_with_driving_minimum(&yes, &no, 50);
    EXPECT_EQ(yes, 50);
    EXPECT_EQ(no, 50);
}

using AiChoice = AiPair;

TEST_F(AiChoice, HabitDraws)
{
    AiBrain& b = brain(0);
    EXPECT_FALSE(ai_choose_rising(&b));  // nothing learned
    b.learn.rising_pair.pair = {7, 0};
    EXPECT_TRUE(ai_choose_rising(&b));
    b.learn.start_stance[0] = 0;
    b.learn.start_stance[1] = 100;
    EXPECT_TRUE(ai_choose_start_stance(&b));
    EXPECT_EQ(ai_choose_rising_option(&b, 1), 2);  // no weights: no choice
    b.learn.rising.counters[1][1] = 4;
    EXPECT_EQ(ai_choose_rising_option(&b, 1), 1);
    a_.state.mot.motion_id = 100;
    EXPECT_EQ(ai_choose_counter_move(&b), -1);  // the counter table holds no real motion

    EXPECT_EQ(ai_choose_ex_attack(&b, 9), kAiNoEntry);  // no such list
    b.learn.lists.ex[2] = {{kAiNoEntry, 50}, {5, 1}};
    EXPECT_EQ(ai_choose_ex_attack(&b, 2), 5);
    EXPECT_EQ(ai_choose_rising_attack(&b, 1), kAiNoEntry);
}

TEST_F(AiChoice, AdaptationCountsUnescapedThrowsAndStrikes)
{
    AiBrain& b = brain(0);
    AiAdaptation& a = b.learn.adaptation;
    uint16_t record[5] = {0, 0, 0x200, 0, 0};  // slot 0, escape kind 0
    a_.state.mhd.nagenuke.assign(1, reinterpret_cast<const MhdNagenuke*>(record));
    a_.state.action.slots[0].kind = 6;
    ai_adapt_step(&b);
    EXPECT_EQ(a.slot, 0);
    a_.state.action.slots[0].kind = 1;
    ai_adapt_step(&b);
    EXPECT_EQ(a.counters[2], 1);
    EXPECT_EQ(a.slot, 7);
    a_.state.mhd.nagenuke.clear();

    b_.state.action.last_hit_flags = 0x4;
    b_.state.mhd.attack_kind = 2;
    ai_adapt_step(&b);
    EXPECT_EQ(a.counters[0], 1);
    a.counters[1] = -1;
    b_.state.mhd.attack_kind = 5;
    ai_adapt_step(&b);
    EXPECT_EQ(a.counters[1], -1);
}

TEST_F(AiChoice, AttackProgress)
{
    AiBrain& b = brain(0);
    b.attack_main = -1;
    EXPECT_TRUE(ai_attack_progress(&b, true, false));  // no attack being executed
    b.attack_first = 50;
    b.attack_main = 60;
    a_.state.mot.motion_id = 40;
    EXPECT_FALSE(ai_attack_progress(&b, true, false));  // the first motion has not started
    EXPECT_EQ(b.attack_first, 50);
    a_.state.mot.motion_id = 50;
    EXPECT_FALSE(ai_attack_progress(&b, true, false));  // it has: the pending id is cleared
    EXPECT_EQ(b.attack_first, -1);
    a_.state.mhd.flags[0] = 1;
    EXPECT_FALSE(ai_attack_progress(&b, true, false));  // busy in another motion
    a_.state.mot.motion_id = 60;
    EXPECT_TRUE(ai_attack_progress(&b, true, false));
    a_.state.mhd.flags[0] = 0;
    a_.state.mot.motion_id = 70;
    EXPECT_TRUE(ai_attack_progress(&b, true, false));  // free again
}

TEST_F(AiChoice, CommandsFromEntriesAndFollowUps)
{
    AiBrain& b = brain(0);
    static constexpr AiInputStep kSteps[] = {{0x2, 1}, {0, -1}};
    static constexpr AiMotionEntry kTable[] = {{0x80, 0, 0, 50, -1, 60, kSteps},
                                               {0x8, 0, 0, 51, -1, 61, kSteps},
                                               {0, 0, 0, 52, -1, 62, nullptr},
                                               {0x40000000u, 0, 0, -1, -1, -1, nullptr}};
    b.type.motions = kTable;
    ai_motion_index_build(&b);
    struct Case {
        uint16_t entry;
        bool made;
        uint8_t follow_up;
    } cases[] = {{0, true, 12}, {1, true, 11}, {2, false, 0}, {kAiNoEntry, false, 0}};
    for (const Case& c : cases) {
        const AiCommand* cmd = ai_command_for_entry(&b, c.entry);
        ASSERT_EQ(cmd != nullptr, c.made) << c.entry;
        if (!cmd) continue;
        EXPECT_EQ(cmd->value_b, 100);
        EXPECT_EQ(cmd->data->follow_up, c.follow_up);
        EXPECT_EQ(cmd->data->repeat, 0);
        EXPECT_EQ(cmd->data->steps, kSteps);
    }

    const int32_t m1 = 0x1000 + 101;
    ai_type_row_set(&b, 1);
    b.learn.move_pairs.slots[2] = {m1, {3, 0}};
    a_.state.mot.motion_id = m1;
    a_.state.action.last_hit_flags = 0;
    EXPECT_EQ(ai_choose_follow_up(&b), nullptr);  // the motion did not land
    a_.state.action.last_hit_flags = 0x400;
    EXPECT_EQ(ai_choose_follow_up(&b), ai_sequence_data(&b, m1));
    b.learn.move_pairs.slots[2].counts[0] = 0;
    EXPECT_EQ(ai_choose_follow_up(&b), nullptr);  // no counts: nothing to draw

    a_.state.results.opponent_distance = 2.5f;
    EXPECT_EQ(ai_choose_third(&b), 0);  // too far for a third way
}

TEST_F(AiChoice, DefenceDrawsFromTheEntryWithTheAllowTableAndTheEdge)
{
    AiBrain& b = brain(0);
    a_.state.mot.motion_id = 100;
    b_.state.mot.motion_id = 100;
    a_.state.results.opponent_distance = 1.0f;
    a_.state.shape.wall_range[2] = 5.0f;
    AiDefenceEntry& e = b.learn.defence.entries[0][0][3];
    EXPECT_EQ(ai_choose_defence(&b), -1);  // nothing learned
    EXPECT_EQ(b.learn.stand.last_response, -1);

    e = {{5, 0, 0, 0, 0, 0, 0}};
    EXPECT_EQ(ai_choose_defence(&b), 0);
    EXPECT_EQ(b.learn.stand.last_response, 0);
    EXPECT_EQ(ai_choose_defence(&b), -1);  // standing guard twice in a row weighs 0
    EXPECT_EQ(ai_choose_defence(&b), 0);

    // Strikes of kinds 3 and 5 piling up turn a standing guard into a crouching one.
    b.learn.stand.last_response = -1;
    b.learn.adaptation.counters[1] = 11;
    EXPECT_EQ(ai_choose_defence(&b), 1);
    EXPECT_EQ(b.learn.adaptation.counters[1], 6);

    e = {{0, 0, 9, 0, 0, 0, 1}};
    a_.state.shape.wall_range[2] = 1.5f;  // an edge close behind: no move back
    for (int i = 0; i < 10; ++i) EXPECT_EQ(ai_choose_defence(&b), 6);
    a_.state.shape.wall_range[2] = 5.0f;
    int backs = 0;
    for (int i = 0; i < 40; ++i) backs += ai_choose_defence(&b) == 2;
    EXPECT_GT(backs, 20);
}

TEST_F(AiChoice, ThrowEscapes)
{
    AiBrain& b = brain(0);
    b.params.level.p[2] = 50;
    b.params.m[2] = 0;
    b.params.personal_active = 0;
    EXPECT_FALSE(ai_choose_throw_escape(&b, 7));  // no such slot
    b.learn.escapes.yes[4] = 0;
    b.learn.escapes.no[4] = 0;
    EXPECT_FALSE(ai_choose_throw_escape(&b, 4));  // nothing learned, no minimum
    b.learn.escapes.yes[4] = 3;
    EXPECT_TRUE(ai_choose_throw_escape(&b, 4));
    b.params.m[2] = 100;  // a minimum of 100 % always escapes
    b.learn.escapes.yes[1] = 0;
    b.learn.escapes.no[1] = 40;
    EXPECT_TRUE(ai_choose_throw_escape(&b, 1));
    EXPECT_EQ(b.board.instruct_flag, 0);

    // Instruction 7 raises the minimum to 99 and is used up by an escape.
    b.params.m[2] = 0;
    b.board.instruction = 7;
    b.board.uses = 1;
    b.board.lifetime = 240;
    EXPECT_TRUE(ai_choose_throw_escape(&b, 1));
    EXPECT_EQ(b.board.instruct_flag, 1);
    EXPECT_EQ(ai_board_peek(&b.board), -1);
}

TEST_F(AiChoice, AttacksFromTheLearnedLists)
{
    AiBrain& b = brain(0);
    static constexpr AiInputStep kSteps[] = {{0x2, 1}, {0, -1}};
    static constexpr AiMotionEntry kTable[] = {{0x33, 0, 0, 50, -1, 60, kSteps},
                                               {0x33, 0, 0, 51, -1, 61, kSteps},
                                               {0x80000033u, 0, 0, 52, -1, 62, kSteps},
                                               {0x40000000u, 0, 0, -1, -1, -1, nullptr}};
    b.type.motions = kTable;
    ai_motion_index_build(&b);
    a_.state.mot.motion_id = 100;
    b_.state.mot.motion_id = 100;
    a_.state.results.opponent_distance = 1.0f;
    AiMonitor& m = *get_combo_record(0);

    EXPECT_EQ(ai_choose_attack(&b), kAiNoEntry);  // nothing learned
    EXPECT_STREQ(m.message, "NO ATTACK!");
    EXPECT_EQ(m.message_countdown, 30);
    EXPECT_EQ(b.attack_main, -1);

    // Near list of stance 0 at an even position (bucket 3); the disabled entry is no candidate.
    b.learn.lists.near[0][3] = {{2, 400}, {kAiNoEntry, 400}, {1, 3}};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(ai_choose_attack(&b), 1);
    EXPECT_EQ(b.attack_first, 51);
    EXPECT_EQ(b.attack_main, 61);
    b.learn.lists.far[0] = {{0, 1}};
    a_.state.results.opponent_distance = 3.5f;  // far: the far list
    EXPECT_EQ(ai_choose_attack(&b), 0);
}

// The defence choice's single-purpose forms: the board's level 1 and 2 adjustments on an entry,
// the response marks, the allow table, the step-11 tests and the two size tests.
TEST_F(AiChoice, SinglePurposeFormsOfTheDefenceSteps)
{
    int32_t w[7] = {10, 10, 0, 0, 10, 0, 40};
    ai_defence_level1(w, 0.5f, 3, false);  // half of the attack counter, a quarter into each guard
    EXPECT_EQ((std::vector<int32_t>(w, w + 7)), (std::vector<int32_t>{20, 20, 0, 0, 10, 0, 20}));
    ai_defence_level1(w, 0.5f, 0, false);  // bucket 0 keeps the counters
    ai_defence_level1(w, 0.5f, 3, true);   // so does a common motion 205 or 206
    ai_defence_level1(w, 0.05f, 3, false);
    EXPECT_EQ(w[6], 20);
    ai_defence_level1(w, -0.5f, 0, false);  // the guards and the evade into the attack
    EXPECT_EQ((std::vector<int32_t>(w, w + 7)), (std::vector<int32_t>{10, 10, 0, 0, 5, 0, 45}));
    ai_defence_level2(w, 0.5f);
    EXPECT_EQ(w[0], 5);
    EXPECT_EQ(w[1], 15);
    ai_defence_level2(w, -1.0f);
    EXPECT_EQ(w[0], 20);
    EXPECT_EQ(w[1], 0);

    const int32_t marks[9] = {0, 0, 2, -1, -1, -1, 1, -1, -1};
    for (int32_t t = 0; t < 9; ++t) EXPECT_EQ(ai_response_mark(t), marks[t]) << t;
    EXPECT_FALSE(ai_response_allowed(0, 0));
    EXPECT_FALSE(ai_response_allowed(5, 4));
    EXPECT_TRUE(ai_response_allowed(4, 6));
    EXPECT_TRUE(ai_response_allowed(0, -1));
    EXPECT_TRUE(ai_response_allowed(1, 7));

    AiBrain& b = brain(0);
    b_.state.mhd.flags[0] = 1u << 17;
    b_.state.mhd.head_flags[0] = 1u << 14;
    EXPECT_TRUE(ai_defence_forward_to_guard(&b, 2, 3, 1));
    EXPECT_FALSE(ai_defence_forward_to_guard(&b, 1, 3, 1));
    EXPECT_FALSE(ai_defence_forward_to_guard(&b, 2, 3, 2));
    EXPECT_FALSE(ai_defence_forward_to_guard(&b, 2, 4, 1));
    b.params.level.p[9] = 100;  // every draw below the throw-start percentage
    EXPECT_TRUE(ai_defence_evade_to_throw(&b, 4));
    EXPECT_FALSE(ai_defence_evade_to_throw(&b, 3));
    b.params.level.p[9] = 0;
    EXPECT_FALSE(ai_defence_evade_to_throw(&b, 4));
    b.params.level.p[9] = 100;
    b_.state.mhd.head_flags[2] = 1u << 17;
    EXPECT_FALSE(ai_defence_evade_to_throw(&b, 4));

    const struct {
        int32_t a, b, sign;
        bool sum;
    } sizes[] = {{19, 10, 0, true}, {21, 10, 1, true}, {0, 10, -1, true}, {4, 5, 0, false}, {-5, -5, 0, true}, {-9, 0, 0, false}};
    for (const auto& c : sizes) {
        EXPECT_EQ(ai_sign_beyond_9(c.a, c.b), c.sign) << c.a << " " << c.b;
        EXPECT_EQ(ai_sum_beyond_9(c.a, c.b), c.sum) << c.a << " " << c.b;
    }
}

}  // namespace
