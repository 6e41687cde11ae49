// The AI module interface and the brain's frame and event steps: when a brain is on, whom it
// drives, what the fighter input builder gets, the round-end and replay switches, the bout
// counts of a watched human, and the neutral answers without a brain or a fighter; the learned
// memory: the counting rules, the buckets and classes, the stand and attack samples over a
// scripted fighter, the habit learners, the learning condition and the reset.
#include <gtest/gtest.h>

#include <string>

#include "arcade/src/ai/ai_brain_flags.h"
#include "arcade/src/ai/ai_learn.h"
#include "arcade/src/ai/ai_setup.h"
#include "tests/ai/ai_fixture.h"

namespace {

using AiBrainSteps = AiPair;

TEST_F(AiBrainSteps, OffUntilTheFirstRoundStartThenTheComputerSideDrives)
{
    ai_set_player_flag(1, 1);
    for (int i = 0; i < 5; ++i) ai_update();
    EXPECT_FALSE(ai_is_driving(0));
    EXPECT_FALSE(ai_is_driving(1));
    EXPECT_EQ(brain(0).frame_counter, 5u);  // counted while off

    round_start();
    EXPECT_EQ(brain(0).state, kAiStartKamae);
    EXPECT_TRUE(brain(0).has(0));
    ai_update();
    EXPECT_TRUE(ai_is_driving(0));
    EXPECT_FALSE(ai_is_driving(1));
    // The human's brain watches and learns; its word is 0.
    EXPECT_TRUE(brain(1).has(27));
    EXPECT_FALSE(brain(0).has(27));
    EXPECT_EQ(ai_get_input_bits(1), 0u);

    fight_start();
    EXPECT_TRUE(brain(0).has(28));
    for (int i = 0; i < 200; ++i) {
        ai_update();
        int32_t word = -1;
        uint8_t o1 = 9, o2 = 9;
        ASSERT_FALSE(ai_get_command(0, &word, &o1, &o2)) << "frame " << i;
        EXPECT_EQ(word, -1);
        ai_feed_input(0, int32_t(ai_get_input_bits(0)), 0, 0);
    }
    EXPECT_NE(brain(0).state, kAiStartKamae);
}

TEST_F(AiBrainSteps, DriveOverridesAndTheForcedDriveFlag)
{
    round_start();
    get_combo_record(1)->drive_override = 2;  // drives the human's fighter
    get_combo_record(0)->drive_override = 1;  // keeps the computer's brain from driving
    ai_update();
    EXPECT_FALSE(ai_is_driving(0));
    EXPECT_TRUE(ai_is_driving(1));
    EXPECT_EQ(brain(0).state, kAiNoAct);  // a watching brain is put to "NO ACT"
    get_combo_record(0)->drive_override = 0;
    get_combo_record(1)->drive_override = 0;
    ai_set_player_flag2(1, 1);
    EXPECT_TRUE(ai_is_driving(1));  // forced, whatever the frame decided
    ai_update();
    EXPECT_TRUE(brain(1).has(1));
}

TEST_F(AiBrainSteps, RoundEndStopsEveryBrainButACharacterThreeBrainWhichDrinks)
{
    a_.chara_id = 3;
    b_.control_kind = 1;
    into_fight();
    ai_on_round_end(nullptr, nullptr);
    EXPECT_EQ(brain(0).state, kAiDrink);
    EXPECT_TRUE(brain(0).has(0));
    EXPECT_EQ(brain(1).flags, 0u);
    for (int i = 0; i < 16; ++i) {
        ai_update();
        EXPECT_TRUE(ai_is_driving(0));
        EXPECT_FALSE(ai_is_driving(1));
        const uint32_t expected = (brain(0).frame_counter & 7) < 2 ? 0x7 : 0;
        EXPECT_EQ(ai_get_input_bits(0), expected) << "frame counter " << brain(0).frame_counter;
    }
    // Standing in the neutral stance with hit information bit 0: the guard button.
    a_.state.results.rel_flags[0] = 1;
    ai_update();
    EXPECT_EQ(ai_get_input_bits(0), 0x1u);

    ai_on_replay_start(nullptr, nullptr);
    EXPECT_FALSE(ai_is_driving(0));
    round_start();
    ai_stop_brains();
    EXPECT_EQ(brain(0).flags | brain(1).flags, 0u);
}

TEST_F(AiBrainSteps, IdleFramesCountOnlyWhileOn)
{
    for (int i = 0; i < 3; ++i) ai_feed_input(1, 0, 0, 0);
    EXPECT_EQ(brain(1).idle_frames, 0u);
    round_start();
    for (int i = 0; i < 3; ++i) ai_feed_input(1, 0, 0, 0);
    EXPECT_EQ(brain(1).idle_frames, 3u);
    ai_feed_input(1, 0x20, 0, 0);
    EXPECT_EQ(brain(1).idle_frames, 0u);
}

TEST_F(AiBrainSteps, BoutsOfAWatchedHumanPerOpponentCharacter)
{
    ai_set_player_flag(1, 1);
    a_.chara_id = 5;
    round_start();
    EXPECT_EQ(brain(1).bouts[5], 1);
    EXPECT_EQ(brain(0).bouts[1], 0);  // the computer side counts nothing
    brain(1).bouts[5] = 255;
    round_start();
    EXPECT_EQ(brain(1).bouts[5], 255);

    // No opponent character (21): nothing is counted, nothing is indexed out of the table.
    a_.chara_id = 21;
    round_start();
    for (int c = 0; c < 21; ++c) {
        if (c != 5) {
            EXPECT_EQ(brain(1).bouts[c], 0) << c;
        }
    }
}

TEST_F(AiBrainSteps, ANewCharacterResetsTheLearnedMemoryAndTheSameOneKeepsIt)
{
    round_start();
    brain(0).habits.note(2, 1234);
    round_start();
    EXPECT_EQ(brain(0).habits.count(2, 1234), 3);
    a_.chara_id = 4;
    round_start();
    EXPECT_EQ(brain(0).habits.count(2, 1234), 0);
    EXPECT_EQ(brain(0).last_chara, 4);
}

TEST_F(AiBrainSteps, AMissingFighterLeavesItsBrainUnbound)
{
    ai_init_players(a_.detail, nullptr);
    round_start();
    fight_start();
    for (int i = 0; i < 5; ++i) ai_update();
    EXPECT_EQ(brain(1).own, nullptr);
    EXPECT_FALSE(brain(1).has(0));
    EXPECT_FALSE(ai_is_driving(1));
    EXPECT_EQ(ai_chip_eval(1, 1, 1, 1), 0);
    EXPECT_TRUE(ai_is_driving(0));
}

TEST(AiModule, EveryCallIsNeutralWithoutBrainsOrForAnotherPlayer)
{
    RobImpl a, b;
    ai_init_players(a.detail, b.detail);
    ai_update();
    ai_on_round_start(nullptr, nullptr);
    ai_on_fight_start(nullptr, nullptr);
    ai_on_round_end(nullptr, nullptr);
    ai_set_player_flag(0, 1);
    ai_setup_by_type(0, 3, 0);
    EXPECT_FALSE(ai_is_driving(0));
    EXPECT_EQ(ai_get_input_bits(0), 0u);
    EXPECT_EQ(ai_chip_eval(0, 1, 1, 1), 0);
    EXPECT_EQ(ai_data_stats(0), -1.0f);

    create_ai_brains();
    a.control_kind = b.control_kind = 1;
    ai_init_players(a.detail, b.detail);
    ai_on_round_start(nullptr, nullptr);
    ai_update();
    for (int32_t player : {-1, 2, 255}) {
        int32_t word = 0;
        uint8_t o1 = 0, o2 = 0;
        EXPECT_FALSE(ai_is_driving(player));
        EXPECT_FALSE(ai_get_command(player, &word, &o1, &o2));
        EXPECT_EQ(ai_get_input_bits(player), 0u);
        EXPECT_EQ(ai_chip_eval(player, 1, 1, 1), 0);
        ai_feed_input(player, 0, 0, 0);
        ai_set_level(player, 9);
        ai_set_player_flag2(player, 1);
        bool matches = true;
        EXPECT_FALSE(ai_export_data_checked(player, &word, 0, &matches, 0));
        EXPECT_FALSE(matches);
    }
    EXPECT_TRUE(ai_is_driving(0));
    EXPECT_EQ(ai_brain(0)->level, 0);
    destroy_ai_brains();
    EXPECT_EQ(ai_brain(0), nullptr);
}

TEST_F(AiBrainSteps, SetUpsByTypeLevelAndData)
{
    ai_set_level(0, 12);
    ai_setup_by_type(0, 7, 19);  // no preset row: nothing changes
    EXPECT_EQ(brain(0).level, 12);
    brain(0).habits.note(0, 5);
    ai_setup_by_type(0, 7, 19);
    EXPECT_EQ(brain(0).habits.count(0, 5), 3);
    ai_setup_by_type(0, 7, 0);
    EXPECT_EQ(brain(0).level, 7);
    EXPECT_EQ(brain(0).habit_mode, 1u);
    EXPECT_EQ(brain(0).habits.count(0, 5), 0);

    ai_set_player_flag2(0, 1);
    ai_setup_with_level(0, 20, nullptr);
    EXPECT_EQ(brain(0).level, 20);
    EXPECT_EQ(brain(0).habit_mode, 2u);
    EXPECT_EQ(brain(0).forced_drive, 0);

    EXPECT_TRUE(ai_setup_from_data(1, nullptr, 77));
    EXPECT_EQ(brain(1).owner_value, 77);
    bool matches = false;
    int32_t record = 0;
    ai_export_data_checked(1, &record, 77, &matches, 0);
    EXPECT_TRUE(matches);
    ai_export_data_checked(1, &record, 5, &matches, 0);
    EXPECT_FALSE(matches);
    EXPECT_FALSE(ai_export_data(1, nullptr, 0));

    AiProfileParams profile;
    profile.kind = 3;
    profile.texts[4] = "KOT";
    profile.extra[16] = 9;
    ai_setup_from_profile(1, 25, -1, &profile);
    EXPECT_EQ(brain(1).level, 25);
    EXPECT_EQ(brain(1).profile.texts[4], "KOT");
    ai_clear_all();
    EXPECT_EQ(brain(1).profile.kind, 0);
    EXPECT_EQ(brain(1).profile.texts[4], "");
    EXPECT_EQ(brain(1).level, 25);  // learned data and level stay
}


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
    for (const Case& c : cases) {
        AiYesNo p{c.yes, c.no};
        if (c.count_yes)
            ai_count_pair(&p.yes, &p.no);
        else
            ai_count_pair(&p.no, &p.yes);
        EXPECT_EQ(p.yes, c.want_yes) << c.yes << "/" << c.no;
        EXPECT_EQ(p.no, c.want_no) << c.yes << "/" << c.no;
    }
    uint16_t group[3] = {500, 0, 7};
    ai_count_group(group, 3, 0);
    EXPECT_EQ(group[0], 500);
    EXPECT_EQ(group[1], 0);
    EXPECT_EQ(group[2], 6);
    ai_count_group(group, 3, 1);
    EXPECT_EQ(group[1], 1);
}

TEST(AiLearnCounting, ListRule)
{
    AiAttackList l = {{4, 499}, {9, 0}, {2, 10}, {7, 1}};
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
    ai_count_list(&full, 1);
    EXPECT_EQ(full.back().weight, 32769);
    EXPECT_EQ(full.front().weight, 51);
}

TEST(AiLearnCounting, BucketsAndDistanceClasses)
{
    struct Bucket {
        float x;
        int32_t bucket;
    } buckets[] = {{-11.5f, 0}, {-11.4f, 1}, {-5.5f, 1}, {-1.5f, 2}, {0.0f, 3}, {1.5f, 3}, {5.5f, 4}, {11.5f, 5}, {11.6f, 6}, {999.5f, 6}};
    for (const Bucket& b : buckets) EXPECT_EQ(ai_advantage_bucket(b.x), b.bucket) << b.x;
    struct Distance {
        float d;
        int32_t cls;
    } distances[] = {{1.5f, 0}, {1.51f, 1}, {2.25f, 1}, {3.0f, 2}, {3.01f, 3}};
    for (const Distance& d : distances) EXPECT_EQ(ai_distance_class(d.d), d.cls) << d.d;
    const uint32_t words[3] = {0, 0, 1u << 2};
    EXPECT_TRUE(ai_test_bit(words, 66));
    EXPECT_FALSE(ai_test_bit(words, 2));
}

class AiLearn : public AiPair {
protected:
    // Brain 1 watches the human of side 1 with both learning bits set, fighters standing apart.
    void SetUp() override
    {
        AiPair::SetUp();
        round_start();
        AiBrain& w = brain(1);
        w.set(27);
        w.set(28);
        b_.state.results.opponent_distance = 1.0f;
        a_.state.results.opponent_distance = 1.0f;
        a_.state.mot.motion_id = 100;  // not a common motion: no advantage of its own
    }
    AiBrain& watcher() { return brain(1); }
    AiMonitor& monitor() { return *get_combo_record(1); }
    // Idle, then guarding in motion 500 until the sample closes.
    void guard_once(bool crouch)
    {
        b_.state.mhd.flags[0] = 0;
        b_.state.action.slots[0].kind = 0;
        b_.state.mot.motion_id = 100;
        ai_learn_update();  // armed
        ai_learn_update();  // nothing changed yet
        b_.state.action.slots[0].kind = 4;
        b_.state.mot.motion_id = 500;
        b_.state.mhd.head_flags[0] = crouch ? 1u << 13 : 0u;
        for (int i = 0; i < 3; ++i) ai_learn_update();
    }
};

TEST_F(AiLearn, StandSampleCountsTheGuardInItsEntry)
{
    guard_once(false);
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
    EXPECT_NE(w.learn.stand.waiting, nullptr);
    EXPECT_EQ(w.learn.first_motion, 777);
    ASSERT_EQ(w.learn.seen_motions.size(), 1u);
    b_.state.mhd.flags[0] = 0;  // the attack ends
    ai_learn_update();
    ai_learn_update();
    EXPECT_EQ(w.learn.attack.state, 0);
    EXPECT_STREQ(monitor().message, "NO MOT DATA!");
    EXPECT_EQ(monitor().message_countdown, 30);
    EXPECT_EQ(monitor().committed_attacks, 0);
    EXPECT_NE(w.learn.stand.waiting, nullptr);  // still waiting for an attack that counts
}

TEST_F(AiLearn, AttackAnsweringAStandSampleIsCountedTwice)
{
    AiBrain& w = watcher();
    static constexpr AiInputStep kSteps[] = {{0x2, 1}, {0, -1}};
    static constexpr AiMotionEntry kTable[] = {{0, -1, 0, -1, -1, 777, kSteps}, {0x40000000u, 0, 0, -1, -1, -1, nullptr}};
    w.type.motions = kTable;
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
    for (const Case& c : cases) {
        t = {};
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
        b_.state.mhd.nagenuke.clear();
    }
}

TEST_F(AiLearn, MovePairs)
{
    AiBrain& w = watcher();
    const int32_t m1 = 0x1000 + 101, m2 = 0x1000 + 201;
    b_.chara_id = 1;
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
    ASSERT_TRUE(w.learn.attack.begin(0.0f, 0, 0, kAiListNormal, -1));
    b_.state.mot.motion_id = 0x1000 + 201;  // a special motion of character 1
    ai_special_motion_step(&w);
    b_.state.mot.motion_id = 100;
    ai_special_motion_step(&w);
    ::testing::internal::CaptureStdout();
    ai_special_motion_step(&w);
    EXPECT_NE(::testing::internal::GetCapturedStdout().find("ROB_AI: LEARN SET FAILED!"), std::string::npos);
    EXPECT_EQ(w.learn.attack.list_kind, kAiListNormal);
    EXPECT_EQ(w.specials.state, 0);
}

TEST_F(AiLearn, ResetLearnedEmptiesTheMemory)
{
    AiBrain& w = watcher();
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
    EXPECT_EQ(w.learn.escapes.slot, 7);
    EXPECT_EQ(w.learn.three_way.watched_class, -1);
    EXPECT_EQ(w.learn.move_pairs.slots[3].motion, -1);
    EXPECT_EQ(w.learn.counter_moves.motion, -1);
    EXPECT_EQ(w.learn.reserved[7].first, -1);
    EXPECT_EQ(w.learn.adaptation.slot, 7);
    EXPECT_EQ(w.learn.start_stance[0], 0);
    EXPECT_EQ(w.bouts[4], 0);
    EXPECT_EQ(w.learn_from_player, 1);
    EXPECT_EQ(monitor().response_counts[0], 0);
    EXPECT_FALSE(ai_stand_filled(&w, 0));
    EXPECT_FALSE(ai_attack_filled(&w, 0));
}

}  // namespace
