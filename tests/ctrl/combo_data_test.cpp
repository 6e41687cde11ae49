// The AI's combo record, the per-player combo work store, and the starting values of the
// fighter state's attack and hit-reaction work.
#include <gtest/gtest.h>

#include "arcade/src/ctrl/combo_data.h"
#include "arcade/src/ctrl/ctrl_systems.h"
#include "arcade/src/rob/rob_impl.h"

namespace {

TEST(ComboData, ResetGivesTwentyOneZeroCounters)
{
    ai_cmb::ComboData combo;
    // A newly constructed record already has the version value that reset restores.
    EXPECT_EQ(combo.kver, 1);
    combo.kver = 3;
    combo.cmbcnt = 4;
    combo.motnum.push_back({0x10, 1});
    combo.input.push_back({1, 2});
    combo.cond = 0x3FF;
    // One vector is made longer than 21 and the other shorter, so reset has to set the size as
    // well as clear the values.
    combo.chr_normal.assign(40, 7);
    combo.chr_mirror.resize(3, 9);
    // The second pass resets a record that is already in its starting state and must give the same
    // result, with nothing appended to the 21 counters.
    for (int pass = 0; pass < 2; ++pass) {
        combo.reset();
        EXPECT_EQ(combo.kver, 1);
        EXPECT_EQ(combo.cmbcnt, 0);
        EXPECT_TRUE(combo.motnum.empty());
        EXPECT_TRUE(combo.input.empty());
        EXPECT_EQ(combo.cond, 0u);
        EXPECT_EQ(combo.chr_normal, std::vector<uint16_t>(21, 0));
        EXPECT_EQ(combo.chr_mirror, std::vector<uint16_t>(21, 0));
    }
}

TEST(ComboData, StoreOfTwoPlayers)
{
    create_combo_store();
    AiMonitor* first = get_combo_record(0);
    ASSERT_NE(first, nullptr);
    // The two records lie next to each other in memory, so the pointer to player 0 also reaches
    // player 1. Indexes on either side of 0 and 1 give null.
    EXPECT_EQ(get_combo_record(1), first + 1);
    EXPECT_EQ(get_combo_record(2), nullptr);
    EXPECT_EQ(get_combo_record(-1), nullptr);
    EXPECT_EQ(first->drive_override, 0);
    // Starting values differ between the override fields: drive_override is 0, while
    // level_override and the checked chip and personal entries are -1.
    EXPECT_EQ(first->level_override, -1);
    EXPECT_EQ(first->habit_switch, 1);
    EXPECT_NE(first->learning_switch, 0);
    EXPECT_EQ(first->instruction_switch, 0);
    EXPECT_EQ(*first->attack_view, 0xFFFF);
    // The pointer refers to a member of the same record, so a plain member-wise copy of a record
    // would still point into the one it was copied from.
    EXPECT_EQ(first->combo_view, &first->default_combo);
    EXPECT_STREQ(first->view_texts[4], "");
    EXPECT_EQ(first->custom_param_switch, 0);
    EXPECT_EQ(first->custom_level[5], 33);
    EXPECT_EQ(first->custom_level[6], 100);
    EXPECT_EQ(first->custom_level[12], 20);
    EXPECT_EQ(first->chip_override[2], -1);
    EXPECT_EQ(first->personal_override[6], -1);
    EXPECT_STREQ(first->message, "");
    EXPECT_EQ(first->default_combo.chr_mirror.size(), 21u);
    // Ends the lifetime of the records: first dangles from here on, and a lookup gives null even
    // for a valid player.
    destroy_combo_store();
    EXPECT_EQ(get_combo_record(0), nullptr);
}

TEST(RobStateInit, AttackAndHitWorkStartingValues)
{
    RobActionWork attack;
    // Fields are given other values first, so the checks below see the work of init_attack_slots
    // and not just what the constructor left.
    attack.frames_since = 3;
    attack.parry_result = 5;
    attack.launch_list.push_back(1);
    attack.slots[2].value = 7;
    attack.recover_timers[1] = 2.0f;
    RobImpl::init_attack_slots(&attack);
    for (const RobActionSlot& slot : attack.slots) {
        EXPECT_EQ(slot.kind, 0);
        EXPECT_EQ(slot.flag, 0);
        EXPECT_EQ(slot.value, -1);
        EXPECT_EQ(slot.request.value, -1);  // the request defaults of kind 0
    }
    // 0x7FFF is 32767, the largest signed 16-bit value, so the count starts at its far end and not
    // at 0.
    EXPECT_EQ(attack.frames_since, 0x7FFF);
    EXPECT_TRUE(attack.launch_list.empty());
    EXPECT_EQ(attack.parry_result, 0u);
    // Every timer is checked, not only the one changed above; -1 differs from a timer that has run
    // down to 0.
    for (float t : attack.recover_timers) EXPECT_EQ(t, -1.0f);

    RobMotionWork hit;
    hit.motion_id = 4;
    hit.height_ratio = 0.5f;
    hit.sub_motion_id = 3;
    // The ids go back to -1, since 0 could be a real id, and the ratios to the neutral factor 1.
    RobImpl::init_hit_work(&hit);
    EXPECT_EQ(hit.motion_id, -1);
    EXPECT_EQ(hit.prev_motion_id, -1);
    EXPECT_EQ(hit.height_ratio, 1.0f);
    EXPECT_EQ(hit.base_ratio, 1.0f);
    EXPECT_EQ(hit.sub_motion_id, -1);
}

}  // namespace
