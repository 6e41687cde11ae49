// Behaviour chips: the chip table's text, the slots of a round, the fight-start passes (copy,
// support, active lists) and the evaluation a hit or a damage addition asks for.
#include <gtest/gtest.h>

#include <sstream>

#include "arcade/src/ai/ai_chip_table.h"
#include "arcade/src/ctrl/combo_data.h"
#include "fw/prj/prj_properties.h"
#include "tests/ai/ai_fixture.h"
#include "tools/datagen/ai_chip_writers.h"

namespace {

using datagen::ChipTextIn;
using datagen::chip_table_text;

bool read_text(AiChipTable* table, const std::string& text)
{
    Properties properties;
    std::istringstream in(text);
    properties.load(in);
    return ai_chip_table_read(table, properties);
}

TEST(AiChipTable, ReadingTheText)
{
    AiChipTable table;
    EXPECT_EQ(table.find(1), nullptr);  // nothing loaded
    EXPECT_EQ(table.name_of(1), "");
    EXPECT_FALSE(read_text(&table, "chip.0.data.0.id=1\n"));  // no list length
    EXPECT_TRUE(read_text(&table, chip_table_text({}, "0")));
    EXPECT_TRUE(table.chips.empty());

    // The third chip lacks its range: false, and the two before it stay.
    EXPECT_FALSE(read_text(&table, chip_table_text({{"1", "ONE", 1, 2, 3, 1, 20, {}},
                                                    {"2", "TWO", 0, 0, 4, 0, -5, {}},
                                                    {"3", "THREE", 0, 0, 4, 0, 5, {".range"}}})));
    ASSERT_EQ(table.chips.size(), 2u);
    const AI_Chip* one = table.find(1);
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(one->name, "ONE");
    EXPECT_EQ(one->state, 1);
    EXPECT_EQ(one->action, 2);
    EXPECT_EQ(one->range, 3);
    EXPECT_EQ(one->effect, 1);
    EXPECT_EQ(one->effect_param, 20);
    EXPECT_EQ(one->bonus_param[0], 0);
    EXPECT_EQ(table.find(2)->effect_param, -5);
    EXPECT_EQ(table.find(3), nullptr);

    // The low 16 bits of an id; a second chip of the same id is dropped.
    table.reset();
    EXPECT_TRUE(read_text(&table, chip_table_text({{"65537", "WIDE", 0, 0, 0, 0, 70000, {}}, {"1", "AGAIN", 0, 0, 0, 0, 9, {}}})));
    ASSERT_EQ(table.chips.size(), 1u);
    EXPECT_EQ(table.name_of(1), "WIDE");
    EXPECT_EQ(table.find(1)->effect_param, int16_t(70000 & 0xFFFF));

    // A negative length reads until a key is missing.
    table.reset();
    EXPECT_FALSE(read_text(&table, chip_table_text({{"5", "A", 0, 0, 0, 0, 1, {}}, {"6", "B", 0, 0, 0, 0, 1, {}}}, "-1")));
    EXPECT_EQ(table.chips.size(), 2u);
}

TEST(AiChipTable, TheLoadedBytesAreReadUpToTheirSize)
{
    AiChipTable table;
    std::string bytes = chip_table_text({{"4", "CUT", 0, 0, 0, 0, 12, {}}});
    table.request.state = kFileStateDone;
    table.request.data = bytes.data();
    table.request.size = bytes.size() - 2;  // the file ends in "effect_param=1"
    table.loading = 1;
    table.parse_loaded();
    EXPECT_EQ(table.read_result, 1);
    EXPECT_EQ(table.loading, 0);
    ASSERT_NE(table.find(4), nullptr);
    EXPECT_EQ(table.find(4)->effect_param, 1);
    EXPECT_EQ(table.request.state, kFileStateClosed);
}

// Two brains over the scripted fighters with chips in their own slots, as the fight start
// leaves them.
class AiChips : public AiPair {
protected:
    void SetUp() override
    {
        AiPair::SetUp();
        read_text(get_ai_chip_table(), chip_table_text({
                                           {"1", "GUARD", 0, 0, 4, 1, 20, {}},    // defence, damage events
                                           {"2", "POWER", 1, 0, 0, 0, 30, {}},    // attack, holder leads
                                           {"3", "COPY", 0, 0, 7, 2, 1, {}},      // copy
                                           {"4", "SUPPORT", 0, 0, 8, 3, 10, {}},  // support
                                           {"5", "LATE", 5, 0, 4, 1, 50, {}},     // the last 10 seconds
                                       }));
    }
    void chips(int32_t player, std::initializer_list<int32_t> ids)
    {
        int32_t slot = 0;
        for (int32_t id : ids) get_combo_record(player)->chip_override[slot++] = id;
    }
    // Round start, fight start and one frame in which both sets refresh.
    void fight()
    {
        b_.control_kind = 1;
        into_fight();
    }
};

TEST_F(AiChips, AnEmptyTableOrOneRefreshedSideGivesNothing)
{
    AiPair::TearDown();
    AiPair::SetUp();
    fight();
    EXPECT_EQ(ai_chip_eval(0, 0, 1, 0), 0);
    EXPECT_EQ(ai_chip_eval(1, 0, 1, 1), 0);
    // Chips on both sides, but the human's set is never refreshed without an override.
    AiPair::TearDown();
    AiPair::SetUp();
    read_text(get_ai_chip_table(), chip_table_text({{"1", "GUARD", 0, 0, 4, 1, 20, {}}}));
    chips(0, {1});
    b_.control_kind = 0;
    into_fight();  // side 1 is a human without chip overrides
    EXPECT_EQ(ai_chip_eval(0, 0, 1, 0), 0);
    EXPECT_EQ(ai_chip_eval(1, 0, 1, 0), 0);
}

TEST_F(AiChips, ADefenceChipTakesTwentyPercentOffAndTheFirstResultOfAFrameStays)
{
    chips(0, {1});
    fight();
    EXPECT_EQ(brain(0).chips.active[0].effect_param, 20);
    EXPECT_EQ(ai_chip_eval(0, 0, 1, 0), -20);  // a damage addition
    EXPECT_EQ(ai_chip_eval(0, 0xFFFF, 3, 1), -20);  // cached until the next refresh
    ai_update();
    EXPECT_EQ(ai_chip_eval(0, 0, 1, 1), 0);  // a hit resolution: range 4 does not hold
    EXPECT_EQ(ai_chip_eval(1, 0, 1, 0), 0);  // the opponent holds nothing
}

TEST_F(AiChips, AnAttackChipActsOnTheOpponentWhenItsHolderLeads)
{
    chips(1, {2});
    fight();
    a_.vitality = 100;
    b_.vitality = 150;
    ai_update();
    b_.state.mhd.attack_kind = 3;
    EXPECT_EQ(ai_chip_eval(0, 0, 1, 1), 30);
    b_.vitality = 50;
    ai_update();
    EXPECT_EQ(ai_chip_eval(0, 0, 1, 1), 0);
}

TEST_F(AiChips, CopyAndSupportPasses)
{
    chips(0, {3, 3});
    chips(1, {1, 3, 4});
    fight();
    // Slot 0 copies the other side's defence chip; slot 1 faces a copy chip and stays inert.
    EXPECT_EQ(brain(0).chips.own_slots[0].name, "GUARD");
    EXPECT_EQ(brain(0).chips.own_slots[1].name, "COPY");
    EXPECT_EQ(ai_chip_eval(0, 0, 1, 0), -20);
    // Side 1: its support chip in slot 2 gives bonus 0 to slot 0 and bonus 1 to slot 1.
    EXPECT_EQ(brain(1).chips.own_slots[0].bonus_param[0], 10);
    EXPECT_EQ(brain(1).chips.own_slots[1].bonus_param[1], 10);
    EXPECT_EQ(brain(1).chips.own_slots[2].bonus_param[0], 0);
    // The defence chip with its bonus: -(20 + 10).
    EXPECT_EQ(ai_chip_eval(1, 0, 1, 0), -30);
}

TEST_F(AiChips, ASupportChipInSlotOneFeedsTheEmptySlotZero)
{
    chips(1, {9999, 4, 1});
    fight();
    EXPECT_EQ(brain(1).chips.own_slots[0].effect_param, 0);
    EXPECT_EQ(brain(1).chips.own_slots[0].bonus_param[0], 10);
    EXPECT_EQ(brain(1).chips.own_slots[2].bonus_param[1], 10);
    EXPECT_EQ(ai_chip_eval(1, 0, 1, 0), -30);
}

TEST_F(AiChips, RoundConditionsHoldOnlyInAGame)
{
    chips(0, {5});
    fight();
    EXPECT_EQ(ai_chip_eval(0, 0, 1, 0), 0);
}

}  // namespace
