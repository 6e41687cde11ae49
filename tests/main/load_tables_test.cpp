// The constant tables that exist before the module starts: the frame-command table of the
// motion headers, the command-training start situations, the training pause-menu rows, the
// stage start angles and the effect parameter sets.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "arcade/src/effect/effect_params.h"
#include "arcade/src/motion/frame_command_table.h"
#include "arcade/src/stage/stage_start_angles.h"
#include "arcade/src/training/trn_cmd_pause.h"
#include "arcade/src/training/trn_cmd_start_pos.h"
#include "arcade/src/training/trn_free_pause.h"

namespace {

// ---- motion-header frame commands ----

TEST(MhdFrameCmdTable, OnlyRows0_1_8_25_31AreSkippedWhenLate)
{
    for (int32_t type = 0; type < kMhdFrameCmdCount; ++type) {
        const MhdFrameCmdEntry& e = mhd_frame_cmd_table[type];
        const bool late_skip = type == 0 || type == 1 || type == 8 || type == 25 || type == 31;
        // The whole flags word is compared, so a row with some additional bit set fails as well as
        // one whose late-skip bit is wrong.
        EXPECT_EQ(e.flags, late_skip ? kMhdFrameCmdSkipLate : 0u) << "type " << type;
        EXPECT_TRUE(e.handler != nullptr) << "type " << type;
        EXPECT_EQ(e.reserved[0], 0u);
        EXPECT_EQ(e.reserved[1], 0u);
        // Every row names its own handler.
        for (int32_t other = 0; other < type; ++other) {
            EXPECT_FALSE(e.handler == mhd_frame_cmd_table[other].handler) << type << " vs " << other;
        }
    }
}

// A command fires when its type lies inside the table and it is either not late or its row lacks
// the skip flag. Lateness is judged on the frame truncated to an integer: above 0 and more than
// one past the command frame. Command frame 10 reached at 11.9 gives 11 - 10 = 1 and fires;
// reached at 12.0 it gives 2, so type 0 is dropped while type 2 still fires.
TEST(MhdFrameCmdTable, DispatchFollowsTypeRangeAndLateness)
{
    struct Case {
        int32_t type;
        int32_t cmd_frame;
        float frame;
        bool fires;
    };
    // Types 54 and 55 straddle the end of the table. The INT32_MIN row guards the lateness
    // arithmetic: 1 - INT32_MIN does not fit in 32 bits, and a wrapped negative result would make
    // a very late command look on time.
    const Case cases[] = {
        {0, 10, 10.0f, true},    // on time
        {0, 10, 11.9f, true},    // one frame late (the frame is truncated to 11)
        {0, 10, 12.0f, false},   // two frames late: a sound is dropped
        {2, 10, 12.0f, true},    // a turn is never dropped
        {3, 5, 8.0f, true},      // a jump over several frames still fires a flag command
        {0, 5, 8.0f, false},
        {0, -10, -3.0f, true},   // at a frame of 0 or below nothing is late
        {25, -40, 0.5f, true},   // 0.5 truncates to 0
        {31, -40, 1.0f, false},
        {54, 0, 100.0f, true},
        {55, 0, 0.0f, false},    // outside the table
        {1000, 0, 0.0f, false},
        {-1, 0, 0.0f, false},
        {8, INT32_MIN, 1.0f, false},  // a command frame from the file far in the past
    };
    // One zeroed context serves all cases, and each item carries payload 0, which the offset test
    // below expects to read as no payload.
    MhdFrameCmdContext context{};
    for (const Case& c : cases) {
        MhdFrameItem item{c.type, c.cmd_frame, 0};
        EXPECT_EQ(run_mhd_frame_cmd(&context, c.type, &item, c.frame), c.fires)
            << "type " << c.type << " at " << c.cmd_frame << " reached at " << c.frame;
    }
}

// The offset counts bytes from the payload field itself, not from the item or the start of the
// block, so the stored value stays right wherever the block is placed. If an item is three 4-byte
// fields, the first payload field is at byte 8 and payload0 at byte 24, giving 16.
TEST(MhdFrameCmdTable, PayloadOffsetIsSelfRelative)
{
    // Two entries followed by their payloads, as a relocated header file lays them out.
    struct {
        MhdFrameItem items[2];
        int32_t payload0;
    } block{};
    block.items[0] = {3, 0, 0};
    block.items[1] = {4, 0, 0};
    const char* field = reinterpret_cast<const char*>(&block.items[0].payload);
    block.items[0].payload = static_cast<int32_t>(reinterpret_cast<const char*>(&block.payload0) - field);
    EXPECT_EQ(mhd_frame_item_payload(&block.items[0]), &block.payload0);
    // Offset 0 has to give null; adding it blindly would return the address of the field itself.
    EXPECT_EQ(mhd_frame_item_payload(&block.items[1]), nullptr);
}

// ---- command-training start situations ----

bool same_record(const TrnCmdStartRecord& a, const TrnCmdStartRecord& b)
{
    // A byte comparison is stricter than comparing the floats: 0.0 and -0.0 count as different
    // here.
    return std::memcmp(&a, &b, sizeof a) == 0;
}

TEST(TrnCmdStartPos, TableBDiffersOnlyInRows8To12)
{
    for (int32_t i = 0; i < kTrnCmdSituationCount; ++i) {
        const bool differs = !same_record(trncmd_start_tables.a[i], trncmd_start_tables.b[i]);
        EXPECT_EQ(differs, i >= 8 && i <= 12) << "row " << i;
        // In both tables y and z are zero in every row, so a situation places the two characters
        // by x and angle alone.
        for (const TrnCmdStartRecord* t : {trncmd_start_tables.a, trncmd_start_tables.b}) {
            EXPECT_EQ(t[i].player.y, 0.0f);
            EXPECT_EQ(t[i].player.z, 0.0f);
            EXPECT_EQ(t[i].partner.y, 0.0f);
            EXPECT_EQ(t[i].partner.z, 0.0f);
        }
    }
    // Table B's rows stand 1.0 further out, angles unchanged.
    for (int32_t i = 8; i <= 12; ++i) {
        const TrnCmdStartRecord& a = trncmd_start_tables.a[i];
        const TrnCmdStartRecord& b = trncmd_start_tables.b[i];
        // Further out means away from zero, so the sign of table A's x picks the direction. Row 9
        // goes from 3.1 and 4.5 to 4.1 and 5.5: both move the same way and their gap of 1.4 stays.
        EXPECT_FLOAT_EQ(b.player.x, a.player.x + (a.player.x < 0 ? -1.0f : 1.0f)) << "row " << i;
        EXPECT_FLOAT_EQ(b.partner.x, a.partner.x + (a.partner.x < 0 ? -1.0f : 1.0f)) << "row " << i;
        EXPECT_EQ(b.player.angle, a.player.angle);
        EXPECT_EQ(b.partner.angle, a.partner.angle);
    }
}

// The stage alone picks the table, while mirroring is an exclusive or: stage 11 on one side,
// choice 1 outside a demonstration on the other. Both together cancel out, and a demonstration
// switches off only the choice, not the stage's own mirroring.
TEST(TrnCmdStartPos, TableAndMirrorChoice)
{
    struct Case {
        int32_t situation;
        int32_t stage;
        int32_t choice;
        bool demo;
        float player_x;
        uint32_t player_angle;
        float partner_x;
        uint32_t partner_angle;
    };
    // Mirroring negates x and adds half a turn, 0x8000, to the angle, kept within 16 bits: 0xC000
    // becomes 0x4000. Merely negating the angle would also swap 0x4000 and 0xC000 but leave 0x0000
    // as it is, which is why situations 3 and 17 are here.
    const Case cases[] = {
        {9, 0, 0, false, 3.1f, 0x4000, 4.5f, 0xC000},     // ordinary case
        {9, 39, 0, false, 3.1f, 0x4000, 4.5f, 0xC000},
        {9, 11, 0, false, -4.1f, 0xC000, -5.5f, 0x4000},  // stage 11: table B, mirrored
        {9, 0, 1, false, -3.1f, 0xC000, -4.5f, 0x4000},   // mirror asked for
        {9, 0, 1, true, 3.1f, 0x4000, 4.5f, 0xC000},      // not during a demonstration
        {9, 11, 1, false, 4.1f, 0x4000, 5.5f, 0xC000},    // stage 11 inverts it back
        {9, 11, 1, true, -4.1f, 0xC000, -5.5f, 0x4000},
        {9, 0, 2, false, 3.1f, 0x4000, 4.5f, 0xC000},     // only the value 1 mirrors
        {3, 0, 1, false, 0.65f, 0xC000, -0.65f, 0x8000},  // 0x0000 turns to 0x8000
        {17, 0, 1, false, 0.85f, 0x8000, -0.85f, 0x4000},
        {34, 11, 0, false, 0.87f, 0xC000, -0.87f, 0xC000},
    };
    for (const Case& c : cases) {
        TrnCmdStartRecord r{};
        // A refused record would still be all zeros, so the test stops here rather than compare
        // it.
        ASSERT_TRUE(trncmd_start_record(c.situation, c.stage, c.choice, c.demo, &r));
        const std::string at = "situation " + std::to_string(c.situation) + " stage " + std::to_string(c.stage) +
                               " choice " + std::to_string(c.choice) + " demo " + std::to_string(c.demo);
        EXPECT_FLOAT_EQ(r.player.x, c.player_x) << at;
        EXPECT_EQ(r.player.angle, c.player_angle) << at;
        EXPECT_FLOAT_EQ(r.partner.x, c.partner_x) << at;
        EXPECT_EQ(r.partner.angle, c.partner_angle) << at;
        EXPECT_EQ(r.player.y, 0.0f);
        EXPECT_EQ(r.partner.z, 0.0f);
    }
}

// Situation 34 is accepted above, so 35 is the first value past the end. Stage 11 with choice 1 is
// passed to show that neither the table choice nor the mirroring touches the output of a refused
// call.
TEST(TrnCmdStartPos, SituationOutsideTablePlacesNothing)
{
    // Every field is nonzero, so a partial write or a clearing of the record would show.
    const TrnCmdStartRecord marker{{9.0f, 9.0f, 9.0f, 9}, {9.0f, 9.0f, 9.0f, 9}};
    for (int32_t situation : {35, 36, 0xFFFF, -1, INT32_MIN}) {
        TrnCmdStartRecord r = marker;
        EXPECT_FALSE(trncmd_start_record(situation, 11, 1, false, &r)) << situation;
        EXPECT_TRUE(same_record(r, marker)) << situation;
    }
}

// ---- training pause menus ----

template <class Item, size_t N>
void expect_groups_and_rows(const Item (&items)[N], size_t first_group1)
{
    // N is deduced from the array, so a row added to a menu is checked too. Group 0 must fill the
    // rows before first_group1 and group 1 all the rest, without interleaving.
    for (size_t i = 0; i < N; ++i) {
        EXPECT_EQ(items[i].group, i >= first_group1 ? 1 : 0) << "row " << i;
        EXPECT_TRUE(items[i].action != nullptr) << "row " << i;
        EXPECT_EQ(items[i].reserved, 0u) << "row " << i;
        // Comparing with earlier rows only covers each pair once; no two rows of one menu may
        // share an action.
        for (size_t j = 0; j < i; ++j) EXPECT_FALSE(items[i].action == items[j].action) << i << " vs " << j;
    }
}

TEST(TrnPauseItems, RowsOfBothMenus)
{
    // The ending questions form the lower group of each menu.
    expect_groups_and_rows(trn_cmd_pause_items, 6);
    expect_groups_and_rows(trn_free_pause_items, 7);

    // The helper would accept two actions swapped within a menu, so selected rows are pinned to
    // their exact labels, helps and actions. In the lower group the handler ending in 2 comes
    // before the plain end_confirm, in both menus.
    EXPECT_EQ(trn_cmd_pause_items[0].label_id, 391);
    EXPECT_EQ(trn_cmd_pause_items[0].help_id, 160);
    EXPECT_EQ(trn_cmd_pause_items[2].label_id, 548);
    EXPECT_TRUE(trn_cmd_pause_items[2].action == &TaskTrnCmdPause::trn_cmd_pause_next_command);
    EXPECT_EQ(trn_cmd_pause_items[6].label_id, 401);
    EXPECT_TRUE(trn_cmd_pause_items[6].action == &TaskTrnCmdPause::trn_cmd_pause_end_confirm2);
    EXPECT_EQ(trn_cmd_pause_items[7].help_id, 170);
    EXPECT_TRUE(trn_cmd_pause_items[7].action == &TaskTrnCmdPause::trn_cmd_pause_end_confirm);

    EXPECT_EQ(trn_free_pause_items[1].label_id, 551);
    EXPECT_TRUE(trn_free_pause_items[1].action == &TaskTrnFreePause::trn_free_pause_open_cpu);
    EXPECT_EQ(trn_free_pause_items[3].label_id, 398);
    EXPECT_TRUE(trn_free_pause_items[3].action == &TaskTrnFreePause::trn_free_pause_open_list);
    EXPECT_EQ(trn_free_pause_items[8].label_id, 554);
    EXPECT_EQ(trn_free_pause_items[8].help_id, 169);
    EXPECT_TRUE(trn_free_pause_items[8].action == &TaskTrnFreePause::trn_free_pause_selconf2);
    EXPECT_TRUE(trn_free_pause_items[9].action == &TaskTrnFreePause::trn_free_pause_end_confirm);
}

// ---- stage start angles ----

TEST(StageStartAngles, NoStageLoadedReportsAndFallsBackToOrientationW)
{
    ::testing::internal::CaptureStdout();
    // The fallback depends on no stage having been loaded earlier in the same process. The message
    // is matched exactly, including its newline.
    const uint16_t* angles = get_stage_start_angles();
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "stage is not read yet.\n");
    ASSERT_NE(angles, nullptr);
    EXPECT_EQ(angles[0], 0x4000);
    EXPECT_EQ(angles[1], 0xC000);
    // The four orientations, pair by pair: W, N, E, S.
    const uint16_t expected[8] = {0x4000, 0xC000, 0x8000, 0x0000, 0xC000, 0x4000, 0x0000, 0x8000};
    // The two angles of a pair are half a turn apart, so E is W swapped and S is N swapped. The
    // fallback returned above equals the first pair.
    EXPECT_EQ(std::memcmp(stage_start_angles, expected, sizeof expected), 0);
}

// ---- effect parameter sets ----

TEST(EffectParams, FogAnimationRowsByStage)
{
    // A row's position does not follow its stage number: row 0 holds stage 14 and row 1 stage 13,
    // so the stage field has to identify the row.
    const FogAnimStageRow& hue = fog_anim_stage_rows[0];
    EXPECT_EQ(hue.stage, 14);
    EXPECT_EQ(hue.enable, 1);
    EXPECT_FLOAT_EQ(hue.base[0], 0.2f);
    EXPECT_FLOAT_EQ(hue.amplitude[0], 0.25f);
    EXPECT_FLOAT_EQ(hue.speed[0], 1.5f);
    EXPECT_EQ(hue.speed[1], 0.0f);
    const FogAnimStageRow& flicker = fog_anim_stage_rows[1];
    EXPECT_EQ(flicker.stage, 13);
    EXPECT_FLOAT_EQ(flicker.base[0], 1.0f);
    EXPECT_FLOAT_EQ(flicker.amplitude[0], 0.09f);
    EXPECT_FLOAT_EQ(flicker.speed[0], 0.7f);
}

TEST(EffectParams, FogRingRow)
{
    // This is a single row rather than an array, so the ring settings here belong to stage 22
    // only.
    const FogRingStageRow& r = fog_ring_stage_row;
    EXPECT_EQ(r.stage, 22);
    EXPECT_EQ(r.count, 2000);
    EXPECT_EQ(r.texture_id, 15650);
    EXPECT_FLOAT_EQ(r.area_size, 16.0f);
    EXPECT_FLOAT_EQ(r.drift_x, 0.4f);
    EXPECT_FLOAT_EQ(r.drift_z, -0.12f);
    EXPECT_FLOAT_EQ(r.point_size, 18.0f);
    EXPECT_FLOAT_EQ(r.clear_level, 0.1f);
}

TEST(EffectParams, RainDefaults)
{
    const RainParams& p = rain_default_params;
    EXPECT_EQ(p.drops_per_second, 2000);
    // Each colour's alpha is followed by its brightness.
    EXPECT_FLOAT_EQ(p.head_color[3], 0.4f);
    // The alpha and brightness values differ, 0.4 then 0.5 and 0.0 then 1.0, so initialisers
    // shifted by one float would fail here.
    EXPECT_FLOAT_EQ(p.head_brightness, 0.5f);
    EXPECT_FLOAT_EQ(p.tail_color[0], 0.59f);
    EXPECT_FLOAT_EQ(p.tail_color[3], 0.0f);
    EXPECT_FLOAT_EQ(p.tail_brightness, 1.0f);
    EXPECT_FLOAT_EQ(p.length_base, 0.7f);
    EXPECT_FLOAT_EQ(p.speed_base, 20.0f);
    EXPECT_FLOAT_EQ(p.spawn_height, 10.0f);
    EXPECT_FLOAT_EQ(p.spawn_radius, 16.0f);
    EXPECT_FLOAT_EQ(p.direction[1], -1.0f);
    EXPECT_FLOAT_EQ(p.direction_spread, 0.07f);
}

}  // namespace
