// The AI module interface and the brain's frame and event steps: when a brain is on, whom it
// drives, what the fighter input builder gets, the round-end and replay switches, the bout
// counts of a watched human, and the neutral answers without a brain or a fighter.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "arcade/src/ai/ai_brain_flags.h"
#include "arcade/src/ai/ai_debug.h"
#include "arcade/src/ai/ai_learn.h"
#include "arcade/src/ai/ai_setup.h"
#include "tests/ai/ai_fixture.h"

namespace {

using AiBrainSteps = AiPair;

// Updates alone never switch a brain on: it takes the round start to set flag 0, and the update
// after that decides who drives. The fight start then sets flag 28 and lets the brain leave its
// opening state.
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
        // The word starts at -1 so that a call which returns false but still writes to it is
        // noticed.
        int32_t word = -1;
        uint8_t o1 = 9, o2 = 9;
        ASSERT_FALSE(ai_get_command(0, &word, &o1, &o2)) << "frame " << i;
        EXPECT_EQ(word, -1);
        // The brain's own output is fed back as its fighter's input, which closes the loop for the
        // next frame.
        ai_feed_input(0, int32_t(ai_get_input_bits(0)), 0, 0);
    }
    EXPECT_NE(brain(0).state, kAiStartKamae);
}

// An override of 2 makes a brain drive and 1 keeps it from driving, whatever controls the fighter.
// Both are read by ai_update, so a change shows after the next update, whereas the forced flag is
// answered at once.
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
    // The overrides are back at 0 by now, so flag 1 after this update comes from the forced drive.
    ai_update();
    EXPECT_TRUE(brain(1).has(1));
}

// The round end clears all flags of brain 1, but brain 0, whose fighter is character 3, stays on
// and keeps driving in the drink state.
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
        // The buttons are pressed for two frames out of eight: counters 8 and 9 give 0x7, and 10
        // to 15 give 0. Sixteen updates cover two full periods.
        const uint32_t expected = (brain(0).frame_counter & 7) < 2 ? 0x7 : 0;
        EXPECT_EQ(ai_get_input_bits(0), expected) << "frame counter " << brain(0).frame_counter;
    }
    // Standing in the neutral stance with hit information bit 0: the guard button.
    a_.state.results.rel_flags[0] = 1;
    ai_update();
    EXPECT_EQ(ai_get_input_bits(0), 0x1u);

    // A replay start stops even the drinking brain, which the round end had left on.
    ai_on_replay_start(nullptr, nullptr);
    EXPECT_FALSE(ai_is_driving(0));
    round_start();
    ai_stop_brains();
    // The flags are joined with OR, so one bit left in either brain fails the check.
    EXPECT_EQ(brain(0).flags | brain(1).flags, 0u);
}

TEST_F(AiBrainSteps, TheFightStartedMarkerLastsOneRound)
{
    for (int32_t p : {0, 1}) EXPECT_EQ(ai_brain_board_fight_started(p), 0) << p;
    round_start();
    fight_start();
    for (int32_t p : {0, 1}) EXPECT_EQ(ai_brain_board_fight_started(p), 1) << p;
    // A value other than the reset one is planted here, so the -1 below shows that the round start
    // really resets the work.
    brain(0).round_work.value = 7;
    round_start();  // the next round, before its fight starts
    for (int32_t p : {0, 1}) {
        EXPECT_EQ(ai_brain_board_fight_started(p), 0) << p;
        EXPECT_EQ(brain(p).round_work.value, -1) << p;
    }
    // The marker is raised again first, so that the round end has something to clear.
    fight_start();
    ai_on_round_end(nullptr, nullptr);
    for (int32_t p : {0, 1}) EXPECT_EQ(ai_brain_board_fight_started(p), 0) << p;
}

// Frames with an empty input word count as idle once the round start has switched the brain on.
// Any input, here 0x20, puts the count back to 0.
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

// The count is kept in the watching brain and indexed by the opponent's character, so brain 1
// counts under 5, the character of fighter 0.
TEST_F(AiBrainSteps, BoutsOfAWatchedHumanPerOpponentCharacter)
{
    ai_set_player_flag(1, 1);
    a_.chara_id = 5;
    round_start();
    EXPECT_EQ(brain(1).bouts[5], 1);
    EXPECT_EQ(brain(0).bouts[1], 0);  // the computer side counts nothing
    // The count stops at 255, since wrapping round to 0 would make a well-known opponent look new.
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

// The round start compares the fighter's character with last_chara and wipes the habits only when
// they differ. The first round start comes before the note so that the character is already
// recorded; a single note counts as 3.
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

// A null fighter leaves its brain without an owner, so the round start does not switch it on and
// its queries give neutral answers. The other brain must still drive with no opponent bound.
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
    // The fighters are handed over again because the first call had no brains to bind them to.
    ai_init_players(a.detail, b.detail);
    ai_on_round_start(nullptr, nullptr);
    ai_update();
    // These are the values on either side of the valid players 0 and 1, and one far beyond.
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
        // It starts as true so that the false below proves the export wrote it even for a player
        // that does not exist.
        bool matches = true;
        EXPECT_FALSE(ai_export_data_checked(player, &word, 0, &matches, 0));
        EXPECT_FALSE(matches);
    }
    EXPECT_TRUE(ai_is_driving(0));
    // Setting level 9 for the invalid players must not have reached player 0.
    EXPECT_EQ(ai_brain(0)->level, 0);
    destroy_ai_brains();
    EXPECT_EQ(ai_brain(0), nullptr);
}

// Each kind of set-up replaces a different part of a brain, so the steps run in order on the same
// two brains and each checks what changed and what stayed.
TEST_F(AiBrainSteps, SetUpsByTypeLevelAndData)
{
    ai_set_level(0, 12);
    ai_setup_by_type(0, 7, 19);  // no preset row: nothing changes
    EXPECT_EQ(brain(0).level, 12);
    brain(0).habits.note(0, 5);
    ai_setup_by_type(0, 7, 19);
    EXPECT_EQ(brain(0).habits.count(0, 5), 3);
    // Type 7 with last argument 0 does have a preset row, so level, habit mode and habits are all
    // replaced, unlike with 19 above.
    ai_setup_by_type(0, 7, 0);
    EXPECT_EQ(brain(0).level, 7);
    EXPECT_EQ(brain(0).habit_mode, 1u);
    EXPECT_EQ(brain(0).habits.count(0, 5), 0);

    // The forced drive is switched on first to show that a set-up by level switches it off again.
    ai_set_player_flag2(0, 1);
    ai_setup_with_level(0, 20, nullptr);
    EXPECT_EQ(brain(0).level, 20);
    EXPECT_EQ(brain(0).habit_mode, 2u);
    EXPECT_EQ(brain(0).forced_drive, 0);

    // Null data is accepted, and the owner value is stored all the same.
    EXPECT_TRUE(ai_setup_from_data(1, nullptr, 77));
    EXPECT_EQ(brain(1).owner_value, 77);
    bool matches = false;
    std::vector<uint8_t> record(30892);
    // The match flag compares the value passed in with the stored owner value: 77 matches and 5
    // does not.
    ai_export_data_checked(1, record.data(), 77, &matches, 0);
    EXPECT_TRUE(matches);
    ai_export_data_checked(1, record.data(), 5, &matches, 0);
    EXPECT_FALSE(matches);
    EXPECT_FALSE(ai_export_data(1, nullptr, 0));

    AiProfileParams profile;
    profile.all_present = 1;
    profile.motion_names[4] = "KOT";
    profile.escapes[5] = 9;
    ai_setup_from_profile(1, 25, -1, &profile);
    EXPECT_EQ(brain(1).level, 25);
    EXPECT_EQ(brain(1).profile.motion_names[4], "KOT");
    // Clearing drops the profile of the brain but not its level.
    ai_clear_all();
    EXPECT_EQ(brain(1).profile.all_present, 0);
    EXPECT_EQ(brain(1).profile.motion_names[4], "");
    EXPECT_EQ(brain(1).level, 25);  // learned data and level stay
}

}  // namespace
