// The player record: its card-less defaults, its bounded copy, and the item counter block.
#include <gtest/gtest.h>

#include <cstring>

#include "arcade/src/card/card_time.h"
#include "arcade/src/card/pupil_record.h"
#include "arcade/src/match/item_counters.h"
#include "arcade/src/match/player_record.h"

namespace {

// Builds records and counter blocks on the stack, changes some of their fields, calls one
// operation and compares the fields afterwards. The player and pupil tests look at what
// construction, reset and assign leave behind. The others drive the free functions that work on a
// plain array of 64-bit words or on a caller's counter block. No state passes from one test to
// another, so they can run in any order.
TEST(PlayerRecord, ResetGivesTheCardlessDefaults)
{
    PlayerRecord record;
    // These fields get values that differ from their defaults first, so a field that reset skips
    // shows up below.
    record.has_card = 1;
    record.dan = 30;
    record.wins = 12;
    record.team_battle_state = 3;
    record.last_play_time = 1;
    record.reset();

    EXPECT_EQ(record.has_card, 0);
    EXPECT_STREQ(record.name, "ＮＯ-ＣＡＲＤ");
    EXPECT_STREQ(record.card_text_a, "0");
    EXPECT_STREQ(record.card_text_b, "0");
    EXPECT_STREQ(record.card_text_f, "FFFF");
    EXPECT_STREQ(record.card_text_g, "FFFF");
    EXPECT_EQ(record.dan, 0);
    EXPECT_EQ(record.wins, 0u);
    EXPECT_EQ(record.last_play_time, get_default_time());
    EXPECT_EQ(record.best_score_time, get_default_time());
    EXPECT_EQ(record.colour_costume[0], 0);
    EXPECT_EQ(record.colour_costume[1], 1);
    EXPECT_EQ(record.team_battle_state, 0xFF);
    EXPECT_EQ(record.card_value_o, -1);
    EXPECT_EQ(record.card_flag_d, 1);
    // Card time A keeps the constructor's -1.
    EXPECT_EQ(record.card_time_a, -1);
}

TEST(PlayerRecord, ResetLeavesTheEquipmentAndClearsOnlyTheCounterBlockOfValueF)
{
    PlayerRecord record;
    record.equipment[1][3] = 77;
    // The fill makes each byte of the block non-zero, so the zeros read after the reset can only
    // come from the reset. The byte behind it gets 0x22 to stay distinct from the fill.
    std::memset(&record.item_counters, 0x11, sizeof(record.item_counters));
    record.card_value_f_rest[0] = 0x22;
    record.reset();
    EXPECT_EQ(record.equipment[1][3], 77);
    EXPECT_EQ(record.item_counters.entries[2].pending(), 0);
    EXPECT_EQ(record.item_counters.generation, 0);
    EXPECT_EQ(record.card_value_f_rest[0], 0x22);
}

TEST(PlayerRecord, AssignBoundsAndTerminatesEveryText)
{
    PlayerRecord source;
    std::memset(source.name, 'N', sizeof(source.name));  // no terminator
    std::memset(source.team_text, 'T', sizeof(source.team_text));
    std::memset(source.card_text_h, 'H', sizeof(source.card_text_h));
    source.wins = 5;

    PlayerRecord copy;
    copy.assign(source);
    // A source text that fills all n bytes arrives as n - 1 characters and a zero in the last
    // byte.
    EXPECT_EQ(std::strlen(copy.name), sizeof(copy.name) - 1);
    EXPECT_EQ(std::strlen(copy.team_text), sizeof(copy.team_text) - 1);
    EXPECT_EQ(std::strlen(copy.card_text_h), sizeof(copy.card_text_h) - 1);
    EXPECT_EQ(copy.wins, 5u);

    PlayerRecord self;
    self.wins = 9;
    // Assigning a record to itself must leave it whole. No reset runs here, so the name compared
    // below also shows that the constructor sets the default text.
    self.assign(self);
    EXPECT_EQ(self.wins, 9u);
    EXPECT_STREQ(self.name, "ＮＯ-ＣＡＲＤ");
}

TEST(PlayerRecord, TeamBattleSetsIgnoreIdsOutsideTheirRange)
{
    uint64_t set[kKotSetWords] = {};
    // Valid ids run from 0 to 150. Id 151 would still fit in the third word as bit 23, so it is
    // the id range that refuses it and not the array's size.
    for (int32_t id : {-1, 151, 1000}) {
        kot_set_add(set, id);
        EXPECT_FALSE(kot_set_test(set, id)) << id;
    }
    EXPECT_EQ(set[0] | set[1] | set[2], 0u);
    kot_set_add(set, 150);
    kot_set_add(set, 64);
    EXPECT_TRUE(kot_set_test(set, 150));
    // Id 64 is word 1, bit 0. Id 150 is 2 × 64 + 22, so word 2, bit 22.
    EXPECT_EQ(set[1], 1u);
    EXPECT_EQ(set[2], uint64_t{1} << 22);
}

TEST(PupilRecord, ResetAndBoundedAssign)
{
    // These defaults come from construction alone; reset is not called.
    PupilRecord pupil;
    EXPECT_EQ(pupil.state, -1);
    EXPECT_EQ(pupil.level, 1);
    EXPECT_STREQ(pupil.place, "FFFF");
    EXPECT_STREQ(pupil.long_name, "NO-NAME");
    EXPECT_EQ(pupil.costume[1], 1);
    EXPECT_EQ(pupil.marks[2], -1);
    EXPECT_FLOAT_EQ(pupil.strength, -1.0f);

    PupilRecord source;
    std::memset(source.long_name, 'L', sizeof(source.long_name));
    source.points = 42;
    PupilRecord copy;
    copy.assign(source);
    EXPECT_EQ(std::strlen(copy.long_name), sizeof(copy.long_name) - 1);
    EXPECT_EQ(copy.points, 42);
    copy.assign(copy);
    EXPECT_EQ(copy.points, 42);
}

TEST(ItemCounters, AddingStopsAt65535AndRefusesIndexFour)
{
    ItemCounters block = {};
    block.entries[1].set_pending(65500);
    // The return value is the amount that was really added: 65500 + 100 would be 65600, so only 35
    // fit below the limit of 65535.
    EXPECT_EQ(item_counters_add(&block, 1, 100), 35);
    EXPECT_EQ(block.entries[1].pending(), 65535);
    // Four entries make 4 the first index past the end. It and -1 add nothing and return 0.
    EXPECT_EQ(item_counters_add(&block, 4, 10), 0);
    EXPECT_EQ(item_counters_add(&block, -1, 10), 0);
    EXPECT_EQ(item_counters_add(&block, 0, 10), 10);
}

TEST(ItemCounters, PromotionMovesPendingValuesOnlyWhileEveryCurrentValueIsZero)
{
    struct Case {
        uint16_t current[4];
        uint16_t pending[4];
        uint8_t generation;
        uint16_t want_current[4];
        uint16_t want_pending[4];
        uint8_t want_generation;
    };
    // In the first case one current value holds back all four entries, even those whose own
    // current value is zero. A promotion steps the generation, which wraps from 15 to 0. With
    // nothing pending, the last case leaves the generation at 9.
    const Case cases[] = {
        {{0, 1, 0, 0}, {5, 0, 2, 0}, 4, {0, 1, 0, 0}, {5, 0, 2, 0}, 4},
        {{0, 0, 0, 0}, {3, 0, 7, 0}, 4, {3, 0, 7, 0}, {0, 0, 0, 0}, 5},
        {{0, 0, 0, 0}, {3, 0, 7, 0}, 15, {3, 0, 7, 0}, {0, 0, 0, 0}, 0},
        {{0, 0, 0, 0}, {0, 0, 0, 0}, 9, {0, 0, 0, 0}, {0, 0, 0, 0}, 9},
    };
    for (const Case& c : cases) {
        ItemCounters block = {};
        for (int32_t i = 0; i < 4; ++i) {
            block.entries[i].set_current(c.current[i]);
            block.entries[i].set_pending(c.pending[i]);
        }
        block.generation = c.generation;
        item_counters_promote(&block);
        for (int32_t i = 0; i < 4; ++i) {
            EXPECT_EQ(block.entries[i].current(), c.want_current[i]);
            EXPECT_EQ(block.entries[i].pending(), c.want_pending[i]);
        }
        EXPECT_EQ(block.generation, c.want_generation);
    }
}

// Clear empties the entries but leaves the generation alone, while reset sets the generation to
// zero too.
TEST(ItemCounters, ClearKeepsTheGenerationAndResetZeroesAll)
{
    ItemCounters block = {};
    block.entries[3].set_current(8);
    block.generation = 7;
    item_counters_clear(&block);
    EXPECT_TRUE(item_counter_is_empty(&block.entries[3]));
    EXPECT_EQ(block.generation, 7);
    item_counters_reset(&block);
    EXPECT_EQ(block.generation, 0);
}

}  // namespace
