// The learned memory: the counting rules, the buckets and classes, the stand and attack samples
// over a scripted fighter, the habit learners, the learning condition and the reset.
#include <gtest/gtest.h>

#include <string>

#include "arcade/src/ai/ai_brain_flags.h"
#include "arcade/src/ai/ai_learn.h"
#include "tests/ai/ai_fixture.h"

namespace {

// Counting raises the first number of a pair by one up to a ceiling of 500. Once it stands there,
// the other number is lowered instead, with a floor of 0, so a long habit can still be unlearned.
TEST(AiLearnCounting, PairAndGroupRules)
{
    struct Case {
        uint16_t yes, no;
        bool count_yes;
        uint16_t want_yes, want_no;
    } cases[] = {
        {500, 0, true, 500, 0},    // at the ceiling with nothing to lower
        {500, 0, false, 500, 1},
        {500, 300, true, 500, 299},
        {3, 4, true, 4, 4},
        {0, 500, true, 1, 500},
    };
    // The order of the arguments picks the counted side. With 500/0, counting "no" gives 500/1: a
    // full other side does not stop the rise and is not lowered by it.
    for (const Case& c : cases) {
        AiYesNo p{c.yes, c.no};
        if (c.count_yes)
            ai_count_pair(&p.yes, &p.no);
        else
            ai_count_pair(&p.no, &p.yes);
        EXPECT_EQ(p.yes, c.want_yes) << c.yes << "/" << c.no;
        EXPECT_EQ(p.no, c.want_no) << c.yes << "/" << c.no;
    }
    // The same rule over a group: entry 0 is already at 500, so the others give way, 7 falling to
    // 6 while 0 stays 0. Counting entry 1 afterwards raises it from 0 to 1.
    uint16_t group[3] = {500, 0, 7};
    ai_count_group(group, 3, 0);
    EXPECT_EQ(group[0], 500);
    EXPECT_EQ(group[1], 0);
    EXPECT_EQ(group[2], 6);
    ai_count_group(group, 3, 1);
    EXPECT_EQ(group[1], 1);
}

// The position of an entry carries meaning: the counted one moves to the back, so the checks by
// position below read the order left by the call before.
TEST(AiLearnCounting, ListRule)
{
    AiAttackList l = {{4, 499}, {9, 0}, {2, 10}, {7, 1}};
    // The count takes 499 to 500, which halves the whole list. A nonzero weight w becomes w / 2 +
    // 1: 500 gives 251, 10 gives 6 and 1 stays 1, so halving does not wipe out an entry that was
    // in use. With entry 4 moved to the back, l[0] is now entry 9.
    ai_count_list(&l, 4);
    ASSERT_EQ(l.size(), 4u);
    EXPECT_EQ(l.back().index, 4);
    EXPECT_EQ(l.back().weight, 251);
    EXPECT_EQ(l[0].weight, 0);  // a zero weight stays 0
    EXPECT_EQ(l[1].weight, 6);
    EXPECT_EQ(l[2].weight, 1);

    ai_count_list(&l, 9);  // counted and moved last
    EXPECT_EQ(l.back().index, 9);
    EXPECT_EQ(l.back().weight, 1);
    ai_count_list(&l, 30);  // new entries are appended with weight 1
    EXPECT_EQ(l.back().index, 30);
    EXPECT_EQ(l.back().weight, 1);

    // A weight at the top of its range (from a data file) is halved, not wrapped to 0.
    AiAttackList full = {{1, 0xFFFF}, {2, 100}};
    // 65535 + 1 is 65536, and 65536 / 2 + 1 is 32769. The same sum held in 16 bits would be 0. The
    // uncounted weight 100 becomes 51.
    ai_count_list(&full, 1);
    EXPECT_EQ(full.back().weight, 32769);
    EXPECT_EQ(full.front().weight, 51);
}

TEST(AiLearnCounting, BucketsAndDistanceClasses)
{
    // Each upper edge belongs to the lower bucket: -11.5 is still bucket 0 and 11.5 still bucket
    // 5, while -11.4 and 11.6 fall in the next one. An advantage of 0 lands in the middle bucket
    // 3, which the sample tests below rely on.
    struct Bucket {
        float x;
        int32_t bucket;
    } buckets[] = {{-11.5f, 0}, {-11.4f, 1}, {-5.5f, 1}, {-1.5f, 2}, {0.0f, 3}, {1.5f, 3}, {5.5f, 4}, {11.5f, 5}, {11.6f, 6}, {999.5f, 6}};
    for (const Bucket& b : buckets) EXPECT_EQ(ai_advantage_bucket(b.x), b.bucket) << b.x;
    // The edges 1.5, 2.25 and 3.0 are inclusive too, so 1.5 is class 0 and 1.51 is class 1.
    struct Distance {
        float d;
        int32_t cls;
    } distances[] = {{1.5f, 0}, {1.51f, 1}, {2.25f, 1}, {3.0f, 2}, {3.01f, 3}};
    for (const Distance& d : distances) EXPECT_EQ(ai_distance_class(d.d), d.cls) << d.d;
    // Bit 66 is bit 2 of word 2, since 66 = 2 * 32 + 2. Bit 2 lies in word 0, which is zero, so
    // the second check fails if the word index is ignored.
    const uint32_t words[3] = {0, 0, 1u << 2};
    EXPECT_TRUE(ai_test_bit(words, 66));
    EXPECT_FALSE(ai_test_bit(words, 2));
}

// Fixture for the learners: a test writes the state of b_ and then calls ai_learn_update once for
// each frame it wants to pass. The results are read from the learned memory of brain 1 and from
// the monitor record of side 1.
class AiLearn : public AiPair {
protected:
    // Brain 1 watches the human of side 1 with both learning bits set, fighters standing apart.
    void SetUp() override
    {
        // Must run first: it creates the brains and the combo store, and brain(1) and monitor()
        // dereference what those hand out.
        AiPair::SetUp();
        round_start();
        AiBrain& w = brain(1);
        w.set(27);
        w.set(28);
        // A distance of 1.0 is class 0, so samples land in the entries with distance index 0 until
        // a test moves the fighters.
        b_.state.results.opponent_distance = 1.0f;
        a_.state.results.opponent_distance = 1.0f;
        a_.state.mot.motion_id = 100;  // not a common motion: no advantage of its own
    }
    AiBrain& watcher() { return brain(1); }
    AiMonitor& monitor() { return *get_combo_record(1); }
    // Idle, then guarding in motion 500 until the sample closes.
    void guard_once(bool crouch)
    {
        // Going back to idle first lets the helper be called twice in one test. The sample needs
        // idle frames to arm before it can notice a change of state.
        b_.state.mhd.flags[0] = 0;
        b_.state.action.slots[0].kind = 0;
        b_.state.mot.motion_id = 100;
        ai_learn_update();  // armed
        ai_learn_update();  // nothing changed yet
        b_.state.action.slots[0].kind = 4;
        b_.state.mot.motion_id = 500;
        // Bit 13 separates the two guards: set, the sample is counted as response 1, clear, as
        // response 0.
        b_.state.mhd.head_flags[0] = crouch ? 1u << 13 : 0u;
        for (int i = 0; i < 3; ++i) ai_learn_update();
    }
};

TEST_F(AiLearn, StandSampleCountsTheGuardInItsEntry)
{
    guard_once(false);
    // The last two indices are distance class 0 and advantage bucket 3.
    const AiDefenceEntry& e = watcher().learn.defence.entries[0][0][3];
    EXPECT_EQ(e.counts[0], 1);
    EXPECT_EQ(monitor().response_counts[0], 1);
    EXPECT_EQ(watcher().learn.stand.state, 0);
    EXPECT_EQ(watcher().learned, 1);

    b_.state.results.opponent_distance = 2.6f;  // distance class 2 uses bucket 3 only
    guard_once(true);
    EXPECT_EQ(watcher().learn.defence.entries[0][2][3].counts[1], 1);
    EXPECT_EQ(monitor().response_counts[1], 1);
}

TEST_F(AiLearn, NothingIsCountedWithoutTheSwitchOrTheBits)
{
    // The switch and the bits are tested apart. Here both bits are set and the switch alone stops
    // the sampling; further down the switch is on again and clearing bit 28 is enough, though bit
    // 27 stays set.
    monitor().learning_switch = 0;
    guard_once(false);
    EXPECT_EQ(watcher().learn.defence.entries[0][0][3].counts[0], 0);
    EXPECT_EQ(watcher().learn.stand.state, 0);
    EXPECT_EQ(watcher().learned, 0);

    monitor().learning_switch = 1;
    watcher().clear(28);
    guard_once(false);
    EXPECT_EQ(watcher().learn.defence.entries[0][0][3].counts[0], 0);
}

TEST_F(AiLearn, AttackWithoutMotionDataShowsItsMessage)
{
    AiBrain& w = watcher();
    b_.state.mhd.flags[0] = 0;
    b_.state.mot.motion_id = 100;
    ai_learn_update();
    ai_learn_update();
    b_.state.mhd.flags[0] = 1;
    b_.state.mhd.head_flags[0] = 1u << 14;  // an attack
    b_.state.mot.motion_id = 777;
    for (int i = 0; i < 3; ++i) ai_learn_update();  // closing, then the attack sample starts and takes the motion
    EXPECT_EQ(w.learn.attack.state, 2);
    // The stand sample has closed without a count. It keeps a pointer to its entry, because its
    // response is known only once the attack that followed has been accepted.
    EXPECT_NE(w.learn.stand.waiting, nullptr);
    EXPECT_EQ(w.learn.first_motion, 777);
    ASSERT_EQ(w.learn.seen_motions.size(), 1u);
    b_.state.mhd.flags[0] = 0;  // the attack ends
    ai_learn_update();
    ai_learn_update();
    EXPECT_EQ(w.learn.attack.state, 0);
    EXPECT_STREQ(monitor().message, "NO MOT DATA!");
    EXPECT_EQ(monitor().message_countdown, 29);  // set to 30, then the monitor's frame counts it down
    EXPECT_EQ(monitor().committed_attacks, 0);
    EXPECT_NE(w.learn.stand.waiting, nullptr);  // still waiting for an attack that counts
}

// An accepted attack counts in two places: in the attack list under its table index, and as
// response 6 in the defence entry that the stand sample left waiting.
TEST_F(AiLearn, AttackAnsweringAStandSampleIsCountedTwice)
{
    AiBrain& w = watcher();
    static constexpr AiInputStep kSteps[] = {{0x2, 1}, {0, -1}};
    // Entry 0 has 777 as its main motion and -1 as its first, which matches any seen sequence. The
    // entry with flag 0x40000000 ends the table.
    static constexpr AiMotionEntry kTable[] = {{0, -1, 0, -1, -1, 777, kSteps}, {0x40000000u, 0, 0, -1, -1, -1, nullptr}};
    w.type.motions = kTable;
    // Lookups go through the index, so it has to be rebuilt after the table is replaced by hand.
    ai_motion_index_build(&w);
    b_.state.mhd.flags[0] = 0;
    b_.state.mot.motion_id = 100;
    ai_learn_update();
    ai_learn_update();
    b_.state.mhd.flags[0] = 1;
    b_.state.mhd.head_flags[0] = 1u << 14;
    b_.state.mot.motion_id = 777;
    for (int i = 0; i < 3; ++i) ai_learn_update();
    b_.state.mhd.flags[0] = 0;
    ai_learn_update();
    ai_learn_update();
    const AiAttackList& near = w.learn.lists.near[0][3];
    ASSERT_EQ(near.size(), 1u);
    EXPECT_EQ(near[0].index, 0);
    EXPECT_EQ(near[0].weight, 1);
    EXPECT_EQ(w.learn.defence.entries[0][0][3].counts[6], 1);  // the stand sample's attack response
    EXPECT_EQ(w.learn.stand.waiting, nullptr);
    EXPECT_EQ(monitor().response_counts[6], 1);
    EXPECT_EQ(monitor().committed_attacks, 1);
}

TEST_F(AiLearn, SecondSampleFails)
{
    AiAttackSample& a = watcher().learn.attack;
    EXPECT_TRUE(a.begin(-3.0f, 2, 1, kAiListEx, 4));
    EXPECT_EQ(a.extra, 4);
    ::testing::internal::CaptureStdout();
    EXPECT_FALSE(a.begin(0.0f, 0, 0, kAiListNormal, -1));
    EXPECT_NE(::testing::internal::GetCapturedStdout().find("ROB_AI: LEARN SET FAILED!\n"), std::string::npos);
    // The refused call leaves the open sample as it was: list kind and stance are still those of
    // the first begin.
    EXPECT_EQ(a.list_kind, kAiListEx);
    EXPECT_EQ(a.stance, 2);
}

TEST_F(AiLearn, ThrowEscapes)
{
    AiThrowEscapes& t = watcher().learn.escapes;
    struct Case {
        int32_t exit_state;
        int32_t detail;
        bool escaped;
    } cases[] = {{5, 0x40, true}, {5, 0, false}, {1, 0x40, false}};
    // An escape needs both exit state 5 and bit 0x40 in the request flags. Either one without the
    // other counts as a failed escape.
    for (const Case& c : cases) {
        t = {};
        // Slot 7 stands for no slot, as the real ones run from 0 to 5. Starting there shows that
        // the first step fills in slot 4 itself.
        t.slot = 7;
        uint16_t record[5] = {1, 0, 0x20, 0, 0};  // slot 4
        b_.state.mhd.nagenuke.assign(1, reinterpret_cast<const MhdNagenuke*>(record));
        b_.state.action.slots[0].kind = 6;
        ai_throw_escape_step(&watcher());
        EXPECT_EQ(t.slot, 4);
        ai_throw_escape_step(&watcher());  // still being thrown
        b_.state.action.slots[0].kind = c.exit_state;
        b_.state.action.slots[0].request.flags = uint32_t(c.detail);
        ai_throw_escape_step(&watcher());
        EXPECT_EQ(t.yes[4], c.escaped ? 1 : 0) << c.exit_state;
        EXPECT_EQ(t.no[4], c.escaped ? 0 : 1) << c.exit_state;
        EXPECT_EQ(t.watching, 0);
        // The list was filled from an array local to this pass, so it is emptied before that array
        // goes out of scope.
        b_.state.mhd.nagenuke.clear();
    }
}

TEST_F(AiLearn, MovePairs)
{
    AiBrain& w = watcher();
    const int32_t m1 = 0x1000 + 101, m2 = 0x1000 + 201;
    b_.chara_id = 1;
    // Row 1 holds the sequence in which m1 is followed by m2, with 0x11 as an alternative. Without
    // that row m1 would not start a watch.
    ai_type_row_set(&w, 1);
    AiMovePairs& mp = w.learn.move_pairs;
    b_.state.mot.motion_id = m1;
    ai_move_pair_step(&w);
    ASSERT_EQ(mp.watching, 1);
    EXPECT_EQ(mp.slots[0].motion, m1);
    b_.state.mot.motion_id = 0x11;  // an alternative: nothing counted, still watching
    ai_move_pair_step(&w);
    EXPECT_EQ(mp.watching, 1);
    b_.state.mot.motion_id = m2;
    ai_move_pair_step(&w);
    EXPECT_EQ(mp.slots[0].counts[0], 1);
    EXPECT_EQ(mp.watching, 0);

    // Sixteen other ids: a new motion gets no slot.
    for (int32_t i = 0; i < 16; ++i) mp.slots[i] = {9000 + i, {0, 0}};
    b_.state.mot.motion_id = m1;
    ai_move_pair_step(&w);
    EXPECT_EQ(mp.watching, 0);
    for (const AiMovePairSlot& s : mp.slots) EXPECT_EQ(s.counts[0] + s.counts[1], 0);
}

TEST_F(AiLearn, RisingPairAndSpecialMotionWhileASampleIsOpen)
{
    AiBrain& w = watcher();
    AiRisingPair& r = w.learn.rising_pair;
    r.pair = {500, 0};
    // Exit state 10 counts as yes and 3 as no. From 500/0 the first changes nothing, being at the
    // ceiling with nothing to lower, and the second gives 500/1. In the opposite order the pair
    // would end at 500/0.
    for (int32_t exit_state : {10, 3}) {
        b_.state.action.slots[0].kind = 8;
        b_.state.action.motion_state_flags[0] = 1;
        ai_rising_pair_step(&w);
        b_.state.action.slots[0].kind = exit_state;
        ai_rising_pair_step(&w);
    }
    EXPECT_EQ(r.pair.yes, 500);
    EXPECT_EQ(r.pair.no, 1);

    b_.chara_id = 1;
    ai_type_row_set(&w, 1);
    // Holds the single attack sample open, so the special motion below has nowhere to be recorded.
    ASSERT_TRUE(w.learn.attack.begin(0.0f, 0, 0, kAiListNormal, -1));
    b_.state.mot.motion_id = 0x1000 + 201;  // a special motion of character 1
    ai_special_motion_step(&w);
    b_.state.mot.motion_id = 100;
    ai_special_motion_step(&w);
    ::testing::internal::CaptureStdout();
    // The motion was entered and left in the two steps before. This one tries to begin a sample,
    // is refused, and still returns the special motion state to 0 instead of trying again.
    ai_special_motion_step(&w);
    EXPECT_NE(::testing::internal::GetCapturedStdout().find("ROB_AI: LEARN SET FAILED!"), std::string::npos);
    EXPECT_EQ(w.learn.attack.list_kind, kAiListNormal);
    EXPECT_EQ(w.specials.state, 0);
}

TEST_F(AiLearn, ResetLearnedEmptiesTheMemory)
{
    AiBrain& w = watcher();
    // Leaves a real count in both the defence entry and the monitor, so the zero checks after the
    // reset prove something.
    guard_once(false);
    w.learn.lists.near[1][2].push_back({3, 5});
    w.learn.escapes.yes[2] = 9;
    w.learn.move_pairs.slots[3] = {77, {1, 2}};
    w.learn.counter_moves.motion = 5;
    w.learn.start_stance[0] = 40;
    w.bouts[4] = 3;
    w.reset_learned();
    EXPECT_EQ(w.learn.defence.entries[0][0][3].counts[0], 0);
    EXPECT_TRUE(w.learn.lists.near[1][2].empty());
    EXPECT_EQ(w.learn.escapes.yes[2], 0);
    // Empty is not 0 everywhere: slot and motion fields go back to 7 or -1, because 0 would name a
    // real slot or motion.
    EXPECT_EQ(w.learn.escapes.slot, 7);
    EXPECT_EQ(w.learn.three_way.watched_class, -1);
    EXPECT_EQ(w.learn.move_pairs.slots[3].motion, -1);
    EXPECT_EQ(w.learn.counter_moves.motion, -1);
    EXPECT_EQ(w.learn.reserved[7].first, -1);
    EXPECT_EQ(w.learn.adaptation.slot, 7);
    EXPECT_EQ(w.learn.start_stance[0], 0);
    EXPECT_EQ(w.bouts[4], 0);
    EXPECT_EQ(w.learn_from_player, 1);
    // The reset reaches beyond the brain and clears the monitor's response counts as well.
    EXPECT_EQ(monitor().response_counts[0], 0);
    EXPECT_FALSE(ai_stand_filled(&w, 0));
    EXPECT_FALSE(ai_attack_filled(&w, 0));
}

}  // namespace
