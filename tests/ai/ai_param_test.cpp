// The parameter record: the level table and its vitality variant, the defaults, the blend sets,
// the strongest row against an idle opponent, the personal values of the pupil record and the
// built-in presets.
#include <gtest/gtest.h>

#include "arcade/src/ai/ai_brain_flags.h"
#include "arcade/src/card/pupil_record.h"
#include "arcade/src/match/game_sequence.h"
#include "tests/ai/ai_fixture.h"

namespace {

// These tests check how a brain's parameter record is filled. They set a level, vitality, flag or
// parameter mode, call select or reset_and_blend, or run round_start and ai_update, and then read
// the level part, the minimums and the personal values. The personal values are taken from the
// pupil record at round start, so a changed record needs another round_start. The final test reads
// the built-in tables directly.
struct LevelCase {
    int32_t level;
    int16_t vitality;
    uint8_t p[12];
    uint16_t hold;
};

using AiParams = AiPair;

TEST_F(AiParams, SelectionByLevelAndVitality)
{
    // Level 20 appears with vitality 100 and 99 because the row changes between them: p[1] goes
    // from 40 to 45 and p[10] from 60 to 50. Level -1 checks a value below the table.
    const LevelCase cases[] = {
        {0, 221, {0, 0, 0, 60, 60, 0, 0, 26, 100, 100, 100, 0}, 60},
        {20, 100, {40, 40, 40, 0, 0, 50, 60, 2, 10, 0, 60, 60}, 20},
        {20, 99, {40, 45, 40, 0, 0, 60, 60, 1, 0, 0, 50, 70}, 20},
        {-1, 221, {50, 50, 50, 0, 0, 33, 100, 0, 0, 0, 50, 50}, 20},
        {40, 221, {70, 70, 60, 0, 0, 100, 100, 0, 0, 0, 50, 100}, 20},
        {17, 50, {25, 40, 25, 0, 10, 46, 60, 2, 10, 0, 60, 60}, 25},
    };
    for (const LevelCase& c : cases) {
        brain(0).level = int16_t(c.level);
        a_.vitality = c.vitality;
        AiParamRecord::select(&brain(0), false);
        const AiLevelPart& got = brain(0).params.level;
        for (int i = 0; i < 12; ++i) EXPECT_EQ(got.p[i], c.p[i]) << "level " << c.level << " p" << i;
        EXPECT_EQ(got.guard_hold, c.hold) << "level " << c.level;
    }
    // The monitor's level override, then its custom level part.
    brain(0).level = 0;
    a_.vitality = 221;
    // The override must win over the brain's level 0, whose row has 0 in p[0].
    get_combo_record(0)->level_override = 31;
    AiParamRecord::select(&brain(0), false);
    EXPECT_EQ(brain(0).params.level.p[0], 70);
    get_combo_record(0)->custom_param_switch = 1;
    get_combo_record(0)->custom_level[11] = 77;
    AiParamRecord::select(&brain(0), false);
    EXPECT_EQ(brain(0).params.level.p[11], 77);
    // Level 0 has a guard hold of 60, so 20 shows that the custom part does not mix with that row.
    EXPECT_EQ(brain(0).params.level.guard_hold, 20);
}

TEST_F(AiParams, ForcedDriveUsesTheDefaultsAndBlendingKeepsItsRecord)
{
    brain(0).level = 0;
    // With the flag set the level is passed over: level 0 would give 0, 0, 26 and 0 in the four
    // values checked.
    ai_set_player_flag2(0, 1);
    AiParamRecord::select(&brain(0), false);
    EXPECT_EQ(brain(0).params.level.p[5], 33);
    EXPECT_EQ(brain(0).params.level.p[6], 100);
    EXPECT_EQ(brain(0).params.level.p[7], 0);
    EXPECT_EQ(brain(0).params.level.p[11], 50);

    ai_set_player_flag2(0, 0);
    brain(0).param_mode = 1;
    AiParamRecord::reset_and_blend(&brain(0), 100);
    // The blend does not start from level 0's row: midway between its 60 and the default 0, p[3]
    // would be 30, not 15. Fractions are dropped, as the default 33 gives 16.
    const uint8_t halfway[12] = {25, 25, 30, 15, 20, 16, 50, 5, 25, 25, 75, 25};
    for (int i = 0; i < 12; ++i) EXPECT_EQ(brain(0).params.level.p[i], halfway[i]) << "p" << i;
    EXPECT_EQ(brain(0).params.level.guard_hold, 30);
    AiParamRecord::select(&brain(0), false);  // blending: the selection leaves it
    // A selection that took effect would put level 0's 0 here.
    EXPECT_EQ(brain(0).params.level.p[0], 25);

    AiParamRecord::reset_and_blend(&brain(0), 350);
    const uint8_t minimums[4] = {30, 30, 30, 40};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(brain(0).params.m[i], minimums[i]);
    EXPECT_EQ(brain(0).params.level.p[0], 50);
    AiParamRecord::reset_and_blend(&brain(0), 1000);
    EXPECT_EQ(brain(0).params.m[3], 80);
    AiParamRecord::reset_and_blend(&brain(0), 250);
    // The minimums start afresh on a new call: the 30 that 350 gave is gone at 250.
    EXPECT_EQ(brain(0).params.m[0], 0);
    // Parameter mode 0: the defaults only.
    brain(0).param_mode = 0;
    AiParamRecord::reset_and_blend(&brain(0), 100);
    // The same 100 that gave 25 in parameter mode 1 gives the full default 50 here.
    EXPECT_EQ(brain(0).params.level.p[0], 50);
}

TEST_F(AiParams, AnOpponentIdleForMoreThanSixHundredFramesBringsTheStrongestRow)
{
    brain(0).level = 0;
    round_start();
    // The idle count grows with the fed input, not with ai_update, so 600 frames can be fed before
    // one update. Exactly 600 still keeps level 0's row; the next idle frame tips it.
    for (int i = 0; i < 600; ++i) ai_feed_input(1, 0, 0, 0);
    ai_update();
    EXPECT_EQ(brain(0).params.level.p[7], 26);
    ai_feed_input(1, 0, 0, 0);
    ai_update();
    EXPECT_EQ(brain(0).params.level.p[0], 70);
    EXPECT_EQ(brain(0).params.level.p[11], 100);
    EXPECT_EQ(brain(0).params.level.p[7], 0);
    // Only while the brain drives: the watching brain keeps its own row.
    for (int i = 0; i < 700; ++i) ai_feed_input(0, 0, 0, 0);
    brain(1).level = 3;
    ai_update();
    // Brain 1's opponent has now idled for 700 frames, yet p[11] is level 3's 10 and not the
    // strongest row's 100.
    EXPECT_EQ(brain(1).params.level.p[11], 10);
}

TEST_F(AiParams, PersonalValuesFromThePupilRecord)
{
    round_start();
    for (uint8_t q : brain(0).params.q) EXPECT_EQ(q, 0);  // no game in progress
    ASSERT_TRUE(create_game_sequence(0));
    PupilRecord* pupil = get_game_sequence()->get_versus_state()->get_pupil_record(0);
    ASSERT_NE(pupil, nullptr);
    // Both tails must give the same result, because a value above 30 counts as 30.
    const uint8_t tails[2][7] = {{30, 30, 30, 30, 30, 30, 30}, {200, 31, 99, 255, 40, 30, 60}};
    for (const auto& tail : tails) {
        std::copy(tail, tail + 7, pupil->tail);
        round_start();
        const uint8_t expected[7] = {80, 80, 60, 60, 90, 90, 90};
        for (int i = 0; i < 7; ++i) EXPECT_EQ(brain(0).params.q[i], expected[i]) << i;
    }
    // Below 30 the values scale: 15 of 30 gives half of 80, so 40, and 10 of 30 gives a third of
    // 90, so 30. A 0 gives 0 in q[3] but 33 in q[5].
    const uint8_t small[7] = {15, 3, 1, 0, 10, 0, 29};
    std::copy(small, small + 7, pupil->tail);
    // The override replaces what the 29 would give, and its low byte is kept: 0x1FF reads as 0xFF.
    get_combo_record(0)->personal_override[6] = 0x1FF;
    round_start();
    const uint8_t expected[7] = {40, 8, 2, 0, 30, 33, 0xFF};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(brain(0).params.q[i], expected[i]) << i;
    // Counted only while the brain drives.
    EXPECT_EQ(brain(0).params.personal(0), 0);
    ai_update();
    EXPECT_EQ(brain(0).params.personal(0), 40);
    // The game sequence is global; left alive, it would break a test that expects no game in
    // progress.
    destroy_game_sequence();
}

TEST(AiTables, PresetFilesAndDefencePresets)
{
    EXPECT_EQ(ai_preset_file(0), 2500);
    EXPECT_EQ(ai_preset_file(10), 2740);
    EXPECT_EQ(ai_preset_file(20), 2720);
    EXPECT_EQ(ai_preset_file(19), -1);
    EXPECT_EQ(ai_preset_file(21), -1);
    // The addresses are compared: a number outside the presets, on either side, returns preset 0
    // itself.
    EXPECT_EQ(ai_defence_preset(7), ai_defence_preset(0));
    EXPECT_EQ(ai_defence_preset(-1), ai_defence_preset(0));
    // Group 1 of preset 2: (40, 40, 20, 20, 0, 0, 300); group 16 of preset 4: (50, 0, 0, 80, 0, 0, 200).
    const uint16_t group1[7] = {40, 40, 20, 20, 0, 0, 300};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(ai_defence_preset(2)[7 + i], group1[i]);
    // Group 16 starts at 16 * 7 = 112, so 115 and 118 are its counters 3 and 6.
    EXPECT_EQ(ai_defence_preset(4)[112], 50);
    EXPECT_EQ(ai_defence_preset(4)[115], 80);
    EXPECT_EQ(ai_defence_preset(4)[118], 200);
    // 125 is 17 * 7 + 6, the last counter of group 17.
    EXPECT_EQ(ai_defence_preset(6)[125], 0);
}

}  // namespace
