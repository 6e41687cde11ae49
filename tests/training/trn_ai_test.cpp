// The training dummy over scripted fighters: the queue's timing and recorded takes, which modes
// drive the fighter, the count-down and its demonstration, the action routines (mash, throw
// escape, recovery repeats), the decisions by mode and settings, the state control, and the
// same words for the same seed.
#include <gtest/gtest.h>

#include "arcade/src/training/trn_state_ctrl.h"
#include "tests/training/trn_ai_fixture.h"

namespace {

TEST(TrnAIQueue, EachEntryIsOutputForItsFramesAndZeroFrameEntriesAreSkipped)
{
    TrnAICswQueue q;
    const TrnAISeq seq[] = {{0x10, 2}, {0x20, 0}, {0x30, 1}, {0, -1}};
    ASSERT_TRUE(q.push_entries(seq, 1));
    std::vector<int32_t> out;
    for (int i = 0; i < 5; ++i) {
        q.step();
        out.push_back(q.output);
    }
    EXPECT_EQ(out, (std::vector<int32_t>{0x10, 0x10, 0x30, 0, 0}));
    EXPECT_EQ(q.recorded, 0);
    // A sequence or list that begins without frames appends nothing; an index past the table
    // reads sequence 0 (one neutral frame); negative words of a list are left out.
    const TrnAISeq empty[] = {{0x10, 0}, {0, -1}};
    EXPECT_FALSE(q.push_entries(empty, 1));
    EXPECT_TRUE(q.push_sequence(95, 2));
    EXPECT_EQ(q.entries.size(), 2u);
    q.clear();
    const TrnAICsw none[] = {{0x10, 0}, {0, -1}};
    EXPECT_FALSE(q.push_list(none));
    EXPECT_FALSE(q.push_list(nullptr));
    const TrnAICsw list[] = {{0x10, 1}, {-5, 3}, {0x20, 1}, {0, -1}};
    EXPECT_TRUE(q.push_list(list));
    ASSERT_EQ(q.entries.size(), 2u);
    EXPECT_EQ(q.entries[1].input, 0x20);
}

using TrnAIDummy = TrnAIPair;

TEST_F(TrnAIDummy, ARecordedTakePlaysFrameForFrameThroughTheCommand)
{
    trn_ai_set_mode(1, 12, 0, 0, 0, 0);
    const TrnAICsw take[] = {{0x40000012, 3}, {0x50000004, 2}, {0, -1}};
    ASSERT_TRUE(trn_ai_play_list(1, take));
    EXPECT_TRUE(trn_ai_is_playing_list(1));
    const int32_t want_word[5] = {0x12, 0x12, 0x12, 0x04, 0x04};
    const uint8_t want_a[5] = {0, 0, 0, 1, 1};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(frame(1), want_word[i]) << i;
        int32_t word = -1;
        uint8_t a = 9, b = 9;
        ASSERT_TRUE(trn_ai_get_command(1, &word, &a, &b)) << i;
        EXPECT_EQ(word, want_word[i]);
        EXPECT_EQ(a, want_a[i]) << i;
        EXPECT_EQ(b, 0);
    }
    trn_ai_update();
    int32_t word = 0;
    EXPECT_FALSE(trn_ai_get_command(1, &word, nullptr, nullptr));  // the queue ran empty
    // Playback lasts until the fighter has stood idle for 40 more frames.
    int held = 0;
    while (trn_ai_is_playing_list(1) && held < 100) {
        trn_ai_update();
        ++held;
    }
    EXPECT_GE(held, 40);
    EXPECT_LE(held, 43);
    EXPECT_EQ(ai(1).action, 0);

    // Plain entries after a recorded frame still come as commands until the queue runs empty.
    const TrnAICsw mixed[] = {{0x40000012, 1}, {0x20, 2}, {0, -1}};
    ASSERT_TRUE(trn_ai_play_list(1, mixed));
    for (const int32_t want : {0x12, 0x20, 0x20}) {
        trn_ai_update();
        ASSERT_TRUE(trn_ai_get_command(1, &word, nullptr, nullptr));
        EXPECT_EQ(word, want);
    }
    const TrnAICsw blank[] = {{0x10, 0}, {0, -1}};
    EXPECT_FALSE(trn_ai_play_list(1, blank));
    EXPECT_TRUE(ai(1).queue.empty());
}

TEST_F(TrnAIDummy, WhichModesDriveTheFighter)
{
    EXPECT_FALSE(trn_ai_active(0));  // a new dummy is in mode 0
    EXPECT_FALSE(trn_ai_active(5));
    for (const int32_t mode : {11, 18}) {
        trn_ai_set_mode(0, mode, 0, -1, 0, 0);
        EXPECT_FALSE(trn_ai_active(0)) << mode;
        EXPECT_EQ(a_.control_kind, mode == 11 ? 0 : 1);
    }
    trn_ai_set_mode(0, 3, 0, -1, 7, 9);
    EXPECT_TRUE(trn_ai_active(0));
    EXPECT_EQ(trn_ai_query(0), 7);
    EXPECT_EQ(trn_ai_query2(0), 9);
    EXPECT_EQ(trn_ai_query(4), 0);

    // Mode 10: the brain fights at the level of the index; the dummy takes over for a recovery.
    trn_ai_set_mode(0, 10, 3, -1, 0, 0);
    EXPECT_EQ(ai_brain(0)->level, 23);
    trn_ai_update();
    EXPECT_EQ(ai(0).action, 0);
    EXPECT_FALSE(trn_ai_active(0));
    a_.state.action.slots[0].kind = 9;  // down: the tech and rise action
    trn_ai_update();
    EXPECT_EQ(ai(0).action, 27);
    EXPECT_TRUE(trn_ai_active(0));

    // A second bind of a player keeps its dummy.
    TrnAIMain* first = trn_ai_find(0);
    trn_ai_bind(0, &b_);
    EXPECT_EQ(trn_ai_find(0), first);
    EXPECT_EQ(first->fighter, &a_);
}

TEST_F(TrnAIDummy, CountDownThenTheSequenceAndTheEndAfterTheMotion)
{
    trn_ai_set_mode(1, 4, 23, -1, 0, 0);
    b_.state.results.opponent_distance = 1.5f;
    std::vector<int32_t> counts;
    std::vector<int32_t> words;
    for (int i = 0; i < 62; ++i) {
        words.push_back(frame(1));
        counts.push_back(ai(1).count_value);
        if (i == 10) {
            trn_ai_draw();
            EXPECT_EQ(ai(1).count_window, 0u);  // no skeleton, no bone 8: no window
        }
    }
    EXPECT_EQ(ai(1).action, 4);
    // Update 1 starts the action (frames 0); frames 1-19 show 3, 20-39 2, 40-59 1, 60 0.
    EXPECT_EQ(counts[0], -1);
    for (int f = 1; f <= 60; ++f) EXPECT_EQ(counts[size_t(f)], f < 20 ? 3 : f < 40 ? 2 : f < 60 ? 1 : 0) << f;
    EXPECT_EQ(counts[61], -1);
    for (int f = 0; f < 60; ++f) EXPECT_EQ(words[size_t(f)], 0) << f;
    EXPECT_EQ(words[60], 0x02);
    EXPECT_EQ(words[61], 0x02);
    // The queue is empty; motion flag bit 6 holds the action, its end finishes it.
    set_mflag(b_, 6, true);
    frame(1);
    frame(1);
    EXPECT_EQ(ai(1).action, 4);
    set_mflag(b_, 6, false);
    frame(1);
    EXPECT_EQ(ai(1).action, 0);
}

TEST_F(TrnAIDummy, StunMashAlternatesTheLeverOnEveryFifthUpdate)
{
    trn_ai_set_mode(0, 9, 0, -1, 0, 0);
    trn_ai_set_stun_mash(0, 1);
    a_.state.action.slots[0].kind = 9;
    a_.state.action.stun_frames = 30.0f;
    const int32_t up_back = map_[0].relative_to_lever(0x210);
    const int32_t up_forward = map_[0].relative_to_lever(0x110);
    ASSERT_NE(up_back, up_forward);
    for (int i = 1; i <= 20; ++i) {
        const int32_t built = frame(0);
        const int32_t out = int32_t(trn_ai_get_input_bits(0));
        ASSERT_EQ(ai(0).action, 27);
        if (i % 5 != 0) {
            EXPECT_EQ(out, 0) << i;
        } else {
            EXPECT_EQ(out, i & 1 ? 0x210 : 0x110) << i;
            EXPECT_EQ(built, i & 1 ? up_back : up_forward) << i;
        }
    }
}

TEST_F(TrnAIDummy, ThrowEscapeInputsByRecordType)
{
    struct Nagenuke {
        int16_t type;
        int16_t pad;
        uint32_t lever;
    };
    struct Case {
        int16_t type;
        uint32_t opp_head_flags;
        int32_t want;
    } cases[] = {
        {0, 0, 0x83}, {1, 0, 0x83}, {4, 0, 0x83}, {5, 0, 0x80}, {6, 0, 0x81}, {7, 0, 0x80},
        {2, 1u << 13, 0x83}, {2, 1u << 14, 0x43}, {3, 0, 0x23}, {3, 1u << 14, 0x63},
    };
    trn_ai_set_throw_escape(0, 1);
    for (const Case& c : cases) {
        trn_ai_set_mode(0, 10, 0, -1, 0, 0);
        const Nagenuke record{c.type, 0, 0x80};
        a_.state.mhd.nagenuke.assign(1, reinterpret_cast<const MhdNagenuke*>(&record));
        b_.state.action.slots[0].request.flags = c.opp_head_flags;
        EXPECT_EQ(outputs(0, 3), (std::vector<int32_t>{c.want, c.want, 0})) << c.type;
        EXPECT_EQ(ai(0).action, 26);
        a_.state.mhd.nagenuke.clear();
    }
    trn_ai_set_throw_escape(0, 0);
    trn_ai_set_mode(0, 10, 0, -1, 0, 0);
    ctrl_[0].ctrl_flags = 1;  // the controller's throw flag alone also calls for an escape
    EXPECT_EQ(outputs(0, 2), (std::vector<int32_t>{0, 0}));
    EXPECT_EQ(ai(0).action, 26);
}

TEST_F(TrnAIDummy, RecoveryInputRepeatsWithoutAGapAndKeepsItsDraw)
{
    trn_ai_set_mode(0, 10, 0, -1, 0, 0);
    trn_ai_set_recovery(0, 0);
    a_.state.results.rel_flags[1] = 0x08;  // hit information: recovery wanted
    EXPECT_EQ(outputs(0, 9), std::vector<int32_t>(9, 0x1));
    EXPECT_EQ(ai(0).action, 25);
    a_.state.results.rel_flags[1] = 0;
    outputs(0, 2);
    EXPECT_EQ(ai(0).action, 0);

    trn_ai_set_recovery(0, 6);
    a_.state.results.rel_flags[1] = 0x08;
    trn_ai_update();
    const int32_t pick = ai(0).pick_a;
    ASSERT_GE(pick, 0);
    ASSERT_LT(pick, 6);
    outputs(0, 30);
    EXPECT_EQ(ai(0).action, 25);
    EXPECT_EQ(ai(0).pick_a, pick);

    // A recovery setting outside 0-6 pushes nothing; the repeats stop within the update.
    trn_ai_set_recovery(0, 9);
    trn_ai_set_mode(0, 10, 0, -1, 0, 0);
    EXPECT_EQ(outputs(0, 3), std::vector<int32_t>(3, 0));
}

TEST_F(TrnAIDummy, ReactionNineDrawsOncePerOpponentAttack)
{
    trn_ai_set_mode(0, 9, 0, -1, 0, 0);
    trn_ai_set_reaction(0, 9);
    auto attack = [&](bool on) {
        uint32_t& w = b_.state.mhd.head_flags[0];
        w = on ? w | (1u << 14) : w & ~(1u << 14);
    };
    for (int edge = 0; edge < 3; ++edge) {
        random_seed(77 + uint32_t(edge), 0);
        const bool first = random_one_in(2, 0);
        const uint32_t after = random_u32(0);
        random_seed(77 + uint32_t(edge), 0);
        attack(true);
        outputs(0, 6);
        EXPECT_EQ(ai(0).pick_c, first ? 8 : 1);
        EXPECT_EQ(random_u32(0), after);  // one draw for the whole attack
        attack(false);
        outputs(0, 2);
    }
}

TEST_F(TrnAIDummy, ModeNineWithoutGuardOrReactionOnlyRecovers)
{
    trn_ai_set_mode(0, 9, 0, -1, 0, 0);
    b_.state.mhd.head_flags[0] |= 1u << 14;  // the opponent attacks: nothing answers it
    struct Case {
        int32_t state;
        bool falling;  // motion flag 17
        int32_t want;
    } cases[] = {{1, false, 0}, {6, false, 12}, {8, false, 12}, {9, true, 12}, {10, false, 12}, {9, false, 27}};
    for (const Case& c : cases) {
        trn_ai_set_mode(0, 9, 0, -1, 0, 0);
        a_.state.action.slots[0].kind = c.state;
        set_mflag(a_, 17, c.falling);
        trn_ai_update();
        EXPECT_EQ(ai(0).action, c.want) << c.state;
        EXPECT_EQ(trn_ai_get_input_bits(0), 0u);
    }
}

TEST_F(TrnAIDummy, ApproachModesSkipTheDecisionWhileTheFighterIsBusy)
{
    b_.state.mhd.flags[0] |= 1u << 10;  // the opponent is down: action 5 performs
    struct Case {
        int32_t mode;
        int32_t action;
    } modes[] = {{4, 4}, {5, 5}, {16, 32}};
    for (const Case& m : modes) {
        for (int cause = 0; cause < 4; ++cause) {
            trn_ai_set_mode(0, m.mode, 0, -1, 0, 0);
            for (int n : {0, 10, 11}) set_mflag(a_, n, false);
            a_.state.mhd.recover_frame = 30.0f;
            if (cause == 1) set_mflag(a_, 0, true);  // situation bit 0x8000
            if (cause == 2) set_mflag(a_, 10, true);
            if (cause == 3) set_mflag(a_, 11, true);
            trn_ai_update();
            EXPECT_EQ(ai(0).action, cause == 0 ? m.action : 0) << m.mode << " " << cause;
        }
    }
    for (int n : {0, 11}) set_mflag(a_, n, false);
}

TEST_F(TrnAIDummy, TheSameSeedGivesTheSameWords)
{
    auto play = [&] {
        random_seed(4242, 0);
        trn_ai_set_mode(0, 9, 0, -1, 0, 0);
        trn_ai_set_reaction(0, 10);
        trn_ai_set_recovery(0, 6);
        trn_ai_set_stun_mash(0, 3);
        std::vector<int32_t> words;
        for (int i = 0; i < 200; ++i) {
            uint32_t& w = b_.state.mhd.head_flags[0];
            w = (i / 7) % 2 ? w | (1u << 14) : w & ~(1u << 14);
            a_.state.results.rel_flags[1] = (i / 13) % 3 == 0 ? 0x08 : 0;
            a_.state.action.slots[0].kind = (i / 40) % 2 ? 9 : 1;
            a_.state.action.stun_frames = (i / 20) % 2 ? 10.0f : 0.0f;
            words.push_back(frame(0));
        }
        return words;
    };
    const std::vector<int32_t> first = play();
    EXPECT_EQ(play(), first);
    int non_zero = 0;
    for (int32_t w : first) non_zero += w != 0;
    EXPECT_GT(non_zero, 10);
}

TEST_F(TrnAIDummy, StateControlForcesTheDownTimerOnlyAtItsWaitingStep)
{
    TrnStateCtrlList& list = *trn_state_ctrl_list();
    ASSERT_EQ(list.size(), 2u);
    list[0].state = &a_.state;
    trn_state_ctrl_set_mode(0, 1);
    trn_state_ctrl_set_mode(-1, 0);
    trn_state_ctrl_set_mode(2, 0);
    EXPECT_EQ(list[0].mode, 1);
    struct Case {
        int32_t state;
        uint8_t head;
        float want;
    } cases[] = {{9, 3, 40.0f}, {9, 2, 5.0f}, {8, 3, 5.0f}};
    for (const Case& c : cases) {
        a_.state.action.slots[0].kind = c.state;
        a_.state.action.action_substate = c.head;
        a_.state.frame.kind9_timer = 5.0f;
        trn_state_ctrl_update();
        EXPECT_EQ(a_.state.frame.kind9_timer, c.want) << c.state << " " << int(c.head);
    }
    // Modes without a handler, a negative one included, do nothing.
    a_.state.action.slots[0].kind = 9;
    a_.state.action.action_substate = 3;
    a_.state.frame.kind9_timer = 5.0f;
    for (const int32_t mode : {-1, 2, 0}) {
        list[0].mode = mode;
        trn_state_ctrl_update();
        EXPECT_EQ(a_.state.frame.kind9_timer, 5.0f) << mode;
    }
    trn_state_ctrl_set_mode(0, 1);
    trn_state_ctrl_clear_modes();
    EXPECT_EQ(list[0].mode, 0);
    trn_state_ctrl_unbind();
    EXPECT_EQ(list[0].state, nullptr);
    EXPECT_EQ(trn_stance_count(0), 1);
    EXPECT_EQ(trn_stance_count(11), 7);
    EXPECT_EQ(trn_stance_count(21), 0);
}

}  // namespace
