// The brain's motion queries over the character AI table: the index of a character's row, entry
// lookups, usability, observed-attack matching, sequences, special motions, throw escapes, the
// common commands and the table's shape.
#include <gtest/gtest.h>

#include <cstring>

#include "arcade/src/ai/ai_motion.h"
#include "tests/ai/ai_fixture.h"

namespace {

using AiMotion = AiPair;

int32_t reactions_of(const AiTypeRow& row)
{
    int32_t n = 0;
    while (row.reactions[n]) ++n;
    return n;
}

TEST(AiTypeTable, RowsOfTheRosterWithoutCharacterNineteen)
{
    int32_t rows = 0;
    for (const AiTypeRow* row = AiTypeTable; row->chara != 21; ++row, ++rows) {
        EXPECT_NE(row->chara, 19);
        EXPECT_EQ(reactions_of(*row), row->chara == 20 ? 0 : (row->chara == 17 || row->chara == 18) ? 2 : 4) << row->chara;
        bool disabled = false, unindexed = false;
        int32_t n = 0;
        for (const AiMotionEntry* e = row->motions; !(e->flags & 0x40000000u); ++e, ++n) {
            disabled = disabled || (e->flags & 0x80000000u);
            unindexed = unindexed || (e->flags & 0x40u);
            ASSERT_NE(e->data, nullptr);
        }
        EXPECT_TRUE(disabled && unindexed) << row->chara;
        ASSERT_NE(row->sequences[0].data, nullptr);
    }
    EXPECT_EQ(rows, 20);
    EXPECT_TRUE(ai_has_chara_row(0));
    EXPECT_TRUE(ai_has_chara_row(18));
    EXPECT_FALSE(ai_has_chara_row(19));
    EXPECT_FALSE(ai_has_chara_row(20));  // its row exists all the same
    EXPECT_FALSE(ai_has_chara_row(21));
}

TEST_F(AiMotion, EntriesIndexAndUsability)
{
    AiBrain& b = brain(0);
    ai_type_row_set(&b, 1);
    ASSERT_NE(b.type.motions, nullptr);
    EXPECT_EQ(b.type.count, 8);
    EXPECT_EQ(ai_motion_entry(&b, kAiNoEntry), nullptr);
    EXPECT_EQ(ai_motion_entry(&b, 8), &b.type.motions[0]);  // at or beyond the count: entry 0
    EXPECT_EQ(ai_motion_entry(&b, 3), &b.type.motions[3]);
    EXPECT_EQ(b.type.by_main.count(-1), 0u);  // entry 0 is not indexed

    // Entry 5 wants a hit, a crouching own posture, a crouching opponent and 10 drink points.
    EXPECT_FALSE(ai_motion_usable(&b, 5));
    a_.state.results.rel_flags[1] = 0x08;
    a_.state.flags0 = 0x20;
    b_.state.flags0 = 0x20;
    a_.state.action.drank_point = 9;
    EXPECT_FALSE(ai_motion_usable(&b, 5));
    a_.state.action.drank_point = 10;
    EXPECT_TRUE(ai_motion_usable(&b, 5));
    b_.state.flags0 = 0;
    EXPECT_FALSE(ai_motion_usable(&b, 5));
    EXPECT_FALSE(ai_motion_usable(&b, 7));  // disabled
    EXPECT_FALSE(ai_motion_usable(&b, 1));  // wants no hit
    a_.state.results.rel_flags[1] = 0;
    EXPECT_TRUE(ai_motion_usable(&b, 1));

    // Without a row the brain has no table; the index stays as it was.
    ai_type_row_set(&b, 19);
    EXPECT_EQ(b.type.motions, nullptr);
    EXPECT_EQ(ai_motion_entry(&b, 1), nullptr);
    EXPECT_FALSE(ai_motion_usable(&b, 1));
    EXPECT_EQ(ai_find_motion_entry(&b, 0x1065, {0x1065}, -1), kAiNoEntry);
}

TEST_F(AiMotion, ObservedAttacksFindTheirEntry)
{
    AiBrain& b = brain(0);
    ai_type_row_set(&b, 2);
    const int32_t m1 = 0x1000 + 102, m2 = 0x1000 + 202;
    // The first motion -1 matches any sequence of its kind.
    EXPECT_EQ(ai_find_motion_entry(&b, m1, {5, 6}, -1), 1);
    EXPECT_EQ(ai_find_motion_entry(&b, m1, {}, -1), kAiNoEntry);
    EXPECT_EQ(ai_find_motion_entry(&b, -1, {m1}, -1), kAiNoEntry);
    // Main m2: entry 3 opens with m1, entry 4 answers kind 16, and the disabled entry 7 (first
    // motion -1) takes any other sequence: matching does not ask whether an entry is usable.
    EXPECT_EQ(ai_find_motion_entry(&b, m2, {m1, m2}, -1), 3);
    EXPECT_EQ(ai_find_motion_entry(&b, m2, {m2}, -1), 7);
    EXPECT_EQ(ai_find_motion_entry(&b, m2, {m2}, 16), 4);
    EXPECT_EQ(ai_find_motion_entry(&b, m2, {m2}, 5), kAiNoEntry);
    // Two entries under m1 (1 and 5): the lower number wins.
    EXPECT_EQ(ai_find_motion_entry(&b, m1, {m1, m1}, -1), 1);
    // The "EX" entry: its second motion anywhere in the seen list.
    EXPECT_EQ(ai_find_motion_entry(&b, 0x11, {m2, 3, 0x11}, 2), 6);
    EXPECT_EQ(ai_find_motion_entry(&b, 0x11, {m2, 3}, 2), kAiNoEntry);

    // An entry whose first and second motion are the same matches exactly two ids.
    static constexpr AiInputStep kSteps[] = {{0x2, 1}, {0, -1}};
    static constexpr AiMotionEntry kRepeat[] = {{0, 3, 0, 50, 50, 60, kSteps}, {0x40000000u, 0, 0, -1, -1, -1, nullptr}};
    b.type.motions = kRepeat;
    ai_motion_index_build(&b);
    EXPECT_EQ(b.type.count, 1);
    EXPECT_EQ(ai_find_motion_entry(&b, 60, {50, 60}, 3), 0);
    EXPECT_EQ(ai_find_motion_entry(&b, 60, {50, 60, 70}, 3), kAiNoEntry);
    EXPECT_EQ(ai_find_motion_entry(&b, 60, {50}, 3), kAiNoEntry);
}

TEST_F(AiMotion, SequencesSpecialsAndFixedMotions)
{
    AiBrain& b = brain(0);
    const int32_t m1 = 0x1000 + 101, m2 = 0x1000 + 201;
    a_.chara_id = 1;
    ai_type_row_set(&b, 1);
    EXPECT_NE(ai_sequence_data(&b, m1), nullptr);
    EXPECT_EQ(ai_sequence_follow(&b, m1), m2);
    EXPECT_EQ(ai_sequence_follow(&b, 999), -1);
    EXPECT_EQ(ai_sequence_entry(&b, 0x10), &b.type.sequences[1]);
    EXPECT_EQ(ai_sequence_test(&b, m1, m2), 1);
    EXPECT_EQ(ai_sequence_test(&b, m1, 0x11), -1);  // an alternative of the first entry
    EXPECT_EQ(ai_sequence_test(&b, 0x10, 0x42), 0);
    EXPECT_FALSE(ai_id_in_list(&b, 0));

    a_.state.mot.motion_id = m2;
    EXPECT_TRUE(ai_is_special_motion(&b));
    b.extra_move_kind = 0;
    ASSERT_NE(b.snapshot, nullptr);
    b.snapshot->motion_id = m2;
    EXPECT_TRUE(ai_special_motion_take(&b));
    EXPECT_EQ(b.extra_move_kind, 0);  // unchanged while the snapshot shows the same motion
    b.snapshot->motion_id = 0x10;
    EXPECT_TRUE(ai_special_motion_take(&b));
    EXPECT_EQ(b.extra_move_kind, 1);
    ai_type_row_set(&b, 0);  // character 0 has no special motion
    EXPECT_FALSE(ai_is_special_motion(&b));

    for (int32_t m : {1035, 1033}) {
        a_.state.mot.motion_id = m;
        EXPECT_TRUE(ai_is_fixed_common_motion(&b));
    }
    EXPECT_TRUE(ai_is_motion_1033(&b));
    EXPECT_EQ(ai_counter_class(&b, 8604), 1);
    EXPECT_EQ(ai_counter_class(&b, 8605), 2);
    EXPECT_EQ(ai_counter_class(&b, 8606), 0);
    EXPECT_EQ(ai_counter_slot(&b, 8604), kAiNoEntry);
}

TEST_F(AiMotion, ThrowEscapeSlots)
{
    AiBrain& b = brain(0);
    EXPECT_EQ(ai_throw_escape_slot(&b), 7);  // no escape records
    struct Case {
        uint16_t kind;
        uint16_t input;
        int32_t slot;
    } cases[] = {{0, 0x200, 0}, {0, 0x0, 1}, {0, 0x100, 2}, {1, 0x220, 3}, {1, 0x20, 4}, {1, 0x120, 5}, {1, 0x200, 7}, {2, 0x0, 7}};
    for (const Case& c : cases) {
        uint16_t record[5] = {c.kind, 0, c.input, 0, 0};
        a_.state.mhd.nagenuke.assign(1, reinterpret_cast<const MhdNagenuke*>(record));
        EXPECT_EQ(ai_throw_escape_slot(&b), c.slot) << c.kind << " " << c.input;
        a_.state.mhd.nagenuke.clear();
    }
    for (int32_t s = 0; s < 6; ++s) EXPECT_EQ(ai_throw_escape_slot_of(s / 3, ai_throw_escape_input(s)), s);
    EXPECT_TRUE(ai_is_kind1_slot(4));
    EXPECT_FALSE(ai_is_kind1_slot(2));
}

TEST(AiCommonCommands, TableAndSteps)
{
    EXPECT_EQ(ai_common_command(17), nullptr);
    EXPECT_EQ(ai_common_command(-1), nullptr);
    const AiCommand* c1 = ai_common_command(1);
    ASSERT_NE(c1, nullptr);
    EXPECT_EQ(c1->value_b, 12);
    EXPECT_EQ(c1->data->follow_up, 6);
    EXPECT_EQ(c1->data->steps[0].input, 0x22);
    const AiCommand* c8 = ai_common_command(8);
    EXPECT_EQ(c8->data->steps[2].input, 0x107);
    EXPECT_EQ(c8->data->steps[4].frames, -1);
    EXPECT_EQ(ai_common_command(3)->flags, 0x1000u);
    EXPECT_EQ(ai_common_command(9)->data->repeat, 0);
    EXPECT_EQ(ai_common_command(15)->data->follow_up, 11);
    EXPECT_EQ(ai_common_command(16)->data->steps[0].frames, 10);
}

}  // namespace
