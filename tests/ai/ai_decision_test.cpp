// The decision step of a driving brain over scripted fighters: input sequences, the start
// stance, "ACT SELECT", guards and their timing, the interrupt checks, the attack executor with
// its repeat counts and the rash attack, and the hit reactions.
#include <gtest/gtest.h>

#include "arcade/src/ai/ai_brain_flags.h"
#include "tests/ai/ai_fixture.h"

namespace {

using AiDecision = AiPair;

bool in_history(const AiBrain& b, int32_t state)
{
    for (const AiStateHistoryEntry& e : b.history->entries)
        if (e.state == state) return true;
    return false;
}

TEST_F(AiDecision, ASequenceOfFourOneFrameStepsEndsInTheFifthCall)
{
    AiBrain& b = brain(0);
    static constexpr AiInputStep kSteps[] = {{0x1, 1}, {0x2, 1}, {0x7, 0}, {0x4, 1}, {0x10, 1}, {0, -1}};
    EXPECT_EQ(b.sequence_step(), -1);  // nothing plays
    EXPECT_EQ(b.start_sequence(kSteps), -1);  // flag 2 (ready) is needed
    b.set(2);
    ASSERT_EQ(b.start_sequence(kSteps), 0);
    const int32_t words[4] = {0x1, 0x2, 0x4, 0x10};
    for (int32_t w : words) {
        EXPECT_EQ(b.sequence_step(), 0);
        EXPECT_EQ(b.output.word, w);
    }
    EXPECT_EQ(b.sequence_step(), 1);
    EXPECT_EQ(b.output.word, 0);
    EXPECT_FALSE(b.has(3));
    EXPECT_FALSE(b.has(2));
    EXPECT_EQ(b.sequence, nullptr);
    static constexpr AiInputStep kEmpty[] = {{0x1, 0}, {0, -1}};
    b.set(2);
    EXPECT_EQ(b.start_sequence(kEmpty), -1);
}

TEST_F(AiDecision, StartStanceUntilTheFightStarts)
{
    round_start();
    for (int i = 0; i < 29; ++i) ai_update();
    EXPECT_EQ(brain(0).state, kAiStartKamae);
    EXPECT_EQ(brain(0).sub_step, 29);
    fight_start();
    ai_update();  // sub-step 30: the stance choice, the state stays
    EXPECT_EQ(brain(0).state, kAiStartKamae);
    ai_update();
    EXPECT_NE(brain(0).state, kAiStartKamae);
    EXPECT_TRUE(in_history(brain(0), kAiStartKamae));
}

TEST_F(AiDecision, ActSelectWaitsWhileStunnedAndDrawsAtAnEvenPosition)
{
    into_fight();
    AiBrain& b = brain(0);
    b.switch_state(kAiActSelect);
    a_.state.action.stun_frames = 5.0f;
    a_.state.mhd.flags[0] = 0x1;  // busy
    a_.state.mhd.recover_frame = 30.0f;
    ai_update();
    EXPECT_EQ(b.state, kAiActSelect);
    EXPECT_EQ(ai_get_input_bits(0), 0u);
    a_.state.action.stun_frames = 4.0f;
    b.disadvantage = -1;
    ai_update();
    EXPECT_EQ(b.disadvantage, 0);
    // An even position draws between "ATTACK" and "DEFENSE", which guard (no learned data).
    EXPECT_EQ(b.state, kAiGdWait);
    EXPECT_EQ(b.history->entries[0].state, kAiGdStart);
    EXPECT_TRUE(b.history->entries[1].state == kAiAttack || b.history->entries[1].state == kAiDefense);
    // Down: getting up.
    b.switch_state(kAiActSelect);
    a_.state.mhd.flags[0] = 1u << 11;
    ai_update();
    EXPECT_EQ(b.state, kAiRise);
}

TEST_F(AiDecision, GuardHeightsAndTheGuardHoldOfLevelZero)
{
    into_fight();
    AiBrain& b = brain(0);
    b.level = 0;
    b.enter_guard(1, 5, -1);
    std::vector<uint32_t> w = words(60);
    for (int i = 0; i < 60; ++i) EXPECT_EQ(w[size_t(i)], 0x21u) << "frame " << i;
    EXPECT_EQ(b.state, kAiGdNext);
    w = words(3);
    // "GD WAIT" guards low for the hold of 60 frames, "GD NEXT" 2 more, then the guard ends.
    for (int i = 0; i < 2; ++i) EXPECT_EQ(w[size_t(i)], 0x21u) << "frame " << i;
    EXPECT_EQ(w[2], 0u);
    EXPECT_EQ(b.state, kAiGdNext);

    b.switch_state(kAiActSelect);
    b.enter_guard(1, 4, 3);
    w = words(3);
    EXPECT_EQ(w, (std::vector<uint32_t>{0x1, 0x1, 0x1}));
    EXPECT_EQ(b.state, kAiGdNext);
}

TEST_F(AiDecision, InterruptsRestartTheirStates)
{
    into_fight();
    AiBrain& b = brain(0);
    b_.state.action.last_hit_flags = 1u << 10;  // the opponent's attack was guarded
    b.set(5);
    ai_update();
    EXPECT_EQ(b.state, kAiGdSuccess);
    EXPECT_TRUE(b.has(5));  // the guard height survives the switch into "GD SUCCESS"
    EXPECT_EQ(ai_get_input_bits(0), 0u);  // the guard tap begins with its empty step
    ai_update();
    EXPECT_EQ(ai_get_input_bits(0), 0u);  // restarted: still the first step
    b_.state.action.last_hit_flags = 1u;  // the opponent hit
    ai_update();
    EXPECT_EQ(b.state, kAiYarare);
    b_.state.action.last_hit_flags = 0;
    ai_update();
    EXPECT_EQ(b.state, kAiYarare);
    EXPECT_EQ(b.sub_step, 2);
    ai_update();
    EXPECT_NE(b.state, kAiYarare);
    EXPECT_TRUE(in_history(b, kAiYarare));

    a_.state.mhd.flags[0] = 1;  // busy until frame 26 of 30
    a_.state.mhd.recover_frame = 30.0f;
    a_.state.action.slots[0].kind = 6;  // being thrown: no escape is learned
    ai_update();
    EXPECT_EQ(b.state, kAiNagerare);
    EXPECT_EQ(b.history->entries[0].state, kAiAiNagenuke);
}

TEST_F(AiDecision, EnteringActionStatesSixAndNineteenAgainstTheSnapshot)
{
    into_fight();
    const AiBrain& b = brain(0);
    struct Case {
        int32_t own, snap;
        bool six, nineteen;
    };
    for (const Case& c : {Case{6, 0, true, false}, Case{6, 6, false, false}, Case{19, 6, false, true},
                          Case{19, 19, false, false}, Case{0, 19, false, false}}) {
        a_.state.action.slots[0].kind = c.own;
        b.snapshot->action_state = c.snap;
        EXPECT_EQ(ai_entered_state_6(&b), c.six) << c.own << " " << c.snap;
        EXPECT_EQ(ai_entered_state_19(&b), c.nineteen) << c.own << " " << c.snap;
    }
}

// A brain playing a common command in "STROKE" with the parameter defaults (no delay).
class AiStroke : public AiPair {
protected:
    void play(int32_t number)
    {
        into_fight();
        ai_set_player_flag2(0, 1);
        AiBrain& b = brain(0);
        b.switch_state(kAiActSelect);
        b.set(2);
        b.command = ai_common_command(number);
        b.enter_state(kAiStroke);
    }
};

TEST_F(AiStroke, RepeatCountZeroEstimatesAtOnceAndWaitsForTheSequence)
{
    play(9);  // {0x1, 2}, {0, 8}, repeat 0
    AiBrain& b = brain(0);
    const std::vector<uint32_t> w = words(13);
    EXPECT_EQ(w[2], 0x1u);
    EXPECT_EQ(w[3], 0x1u);
    for (size_t i = 4; i < 13; ++i) EXPECT_EQ(w[i], 0u) << i;
    EXPECT_EQ(b.state, kAiStroke);
    EXPECT_EQ(b.attack_step_no, 3);  // the sequence ended; waiting to act
    EXPECT_EQ(b.disadvantage, 9);   // estimated on the executor's first frame
    ai_update();
    EXPECT_NE(b.state, kAiStroke);
}

TEST_F(AiStroke, RepeatCountTwoRestartsTheHitCheckOnce)
{
    play(6);  // repeat 2
    AiBrain& b = brain(0);
    words(2);
    ASSERT_EQ(b.attack_step_no, 0);
    ASSERT_EQ(b.repeat_count, 2);
    auto attack = [&](bool hit) {
        a_.state.mhd.flags[0] = (1u << 14) | 1u;
        a_.state.action.last_hit_flags = hit ? 1u : 0u;
        ai_update();
        a_.state.mhd.flags[0] = 1u;
        a_.state.action.last_hit_flags = 0;
        ai_update();
    };
    attack(true);
    EXPECT_EQ(b.repeat_count, 1);
    EXPECT_EQ(b.hit_check_step, 0);  // restarted
    EXPECT_EQ(b.hit_result, 0u);
    EXPECT_EQ(b.attack_step_no, 0);
    attack(false);
    EXPECT_EQ(b.repeat_count, 0);
    EXPECT_EQ(b.hit_result, 0x200u);  // missed
    EXPECT_EQ(b.attack_step_no, 1);
}

TEST_F(AiStroke, TheWaitingCommandTurnsIntoTheRashAttackByChance)
{
    struct Case {
        bool forced;  // the defaults: rash chance 0; level 0: 100
        int32_t command;
    } cases[] = {{false, 12}, {true, 16}};
    for (const Case& c : cases) {
        play(15);
        AiBrain& b = brain(0);
        ai_set_player_flag2(0, c.forced ? 1 : 0);
        b.level = 0;
        a_.state.results.opponent_distance = 1.0f;
        b_.state.mhd.head_flags[0] = 1u << 14;
        b_.state.mhd.attack_start = 3.0f;
        b_.state.mot.motion_frame = 1.0f;
        for (int i = 0; i < 40 && b.command == ai_common_command(15); ++i) ai_update();
        EXPECT_EQ(b.command, ai_common_command(c.command)) << c.forced;
        EXPECT_EQ(b.state, kAiStroke);
        TearDown();
        SetUp();
    }
}

TEST_F(AiDecision, DefenceStatesBringTheFighterBack)
{
    into_fight();
    ai_set_player_flag2(0, 1);  // the defaults: skill 50
    AiBrain& b = brain(0);
    // Hit into the air and landing with the mash bit: the mash words alternate with the counter.
    b.switch_state(kAiYarareLand);
    a_.state.mhd.flags[0] = (1u << 18) | 1u;
    for (int i = 0; i < 20; ++i) {
        ai_update();
        const uint32_t w = ai_get_input_bits(0);
        EXPECT_EQ(w, (b.mash_counter & 1u) ? 0x201u : 0x101u);
    }
    EXPECT_GT(b.mash_counter, 2);
    // Knocked down with a recovery roll.
    b.switch_state(kAiYarareDown);
    a_.state.mhd.flags[0] = (1u << 16) | 1u;
    ai_update();
    EXPECT_EQ(b.state, kAiUkemi);
    a_.state.mhd.flags[0] = 0;
    ai_update();
    EXPECT_NE(b.state, kAiUkemi);
    EXPECT_TRUE(in_history(b, kAiUkemi));
}

}  // namespace

namespace {

TEST_F(AiDecision, SidestepsGoUpOrDownAndTheOpponentsSideFlagSwapsThem)
{
    struct Case {
        uint8_t side;
        bool swapped;
        uint8_t kind;
        std::vector<uint32_t> words;
    } cases[] = {
        {1, false, 1, {0, 0x10}}, {1, true, 1, {0, 0x20}}, {2, false, 1, {0, 0x20}},
        {2, true, 1, {0, 0x10}},  {1, false, 2, {0, 0x10, 0, 0x7}},
    };
    into_fight();
    AiBrain& b = brain(0);
    for (const Case& c : cases) {
        b_.state.results.state_bits = c.swapped ? 1 : 0;
        b.switch_state(kAiActSelect);
        b.sidestep_side = c.side;
        b.enter_sidestep(c.kind);
        EXPECT_EQ(words(int(c.words.size())), c.words) << int(c.side) << " " << c.swapped << " " << int(c.kind);
        ai_update();
        EXPECT_EQ(b.state, kAiYokeNext);
        EXPECT_EQ(b.sidestep_side, 0);
    }
}

TEST_F(AiDecision, RiseOutputs)
{
    struct Case {
        uint8_t kind;
        uint32_t flags;  // decision flags 8 and 9
        uint8_t hit_info;
        uint32_t counter;
        int32_t word;
    } cases[] = {
        {2, 0, 0, 4, 0x11},    {2, 0, 0, 5, 0x10},    {3, 0, 0, 8, 0x21},  {3, 0, 0, 9, 0x20},
        {4, 0, 1, 0, 0x101},   {4, 0, 0, 1, 0x200},   {1, 0, 0, 0, 0x1},   {1, 0, 0, 3, 0},
        {2, 0x100, 0, 0, 0x4}, {2, 0x100, 0, 2, 0},   {3, 0x200, 0, 4, 0x24}, {3, 0x200, 0, 5, 0x20},
        {0, 0x100, 0, 0, 0x55},
    };
    AiBrain& b = brain(0);
    for (const Case& c : cases) {
        b.rise_kind = c.kind;
        b.flags = c.flags;
        a_.state.results.rel_flags[0] = c.hit_info;
        b.frame_counter = c.counter;
        b.output.word = 0x55;
        b.rise_output();
        EXPECT_EQ(b.output.word, c.word) << int(c.kind) << " " << c.flags << " " << c.counter;
    }
}

TEST_F(AiDecision, LandingWithTheOpponentsStringGuardsByTheDisadvantage)
{
    into_fight();
    AiBrain& b = brain(0);
    // The state after "YARARE LAND" in the history: "GD START" when the brain guarded at once.
    auto guarded_after_landing = [&](int16_t d) {
        b.switch_state(kAiYarareLand);
        b.set(7);
        b.disadvantage = d;
        ai_update();
        for (int i = 1; i < 8; ++i)
            if (b.history->entries[i].state == kAiYarareLand) return b.history->entries[i - 1].state == kAiGdStart;
        return false;
    };
    int positive = 0, even = 0;
    for (int i = 0; i < 400; ++i) {
        positive += guarded_after_landing(3) ? 1 : 0;
        even += guarded_after_landing(0) ? 1 : 0;
    }
    EXPECT_GT(positive, 60);
    EXPECT_LT(positive, 140);
    EXPECT_GT(even, 260);
    EXPECT_LT(even, 340);
}

}  // namespace
