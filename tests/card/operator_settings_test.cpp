// The operator settings over PrimaryData's settings word: fields, choices, steps and the checks.
#include <gtest/gtest.h>

#include <string>

#include "arcade/src/card/backup_records.h"
#include "arcade/src/card/operator_settings.h"
#include "tools/datagen/backup_writers.h"

namespace {

// Reads and writes settings through a table of wrapper objects that share one 64-bit word, each
// owning a few bits of it. The word holds small stored numbers, and get_setting_value and
// get_setting_text turn them into the operator's choice. Because that word is global, the fixture
// saves the whole PrimaryData before each test and puts it back afterwards. The tests are
// therefore free to overwrite the word or reset it.
class OperatorSettings : public ::testing::Test {
protected:
    void SetUp() override
    {
        fill_settings_table(table);
        saved_ = primary_data();
    }
    void TearDown() override { primary_data() = saved_; }

    // Fetched when the fixture is constructed, before SetUp fills the table through this pointer.
    WrapInterface** table = get_operator_settings();

private:
    PrimaryData saved_{};
};

TEST_F(OperatorSettings, SetStoresTheFieldsLowBitsAndLeavesTheRestOfTheWord)
{
    primary_data().settings = ~uint64_t(0);
    table[WRAP_POINT_MAX_VS]->set(5);  // bits 10-11
    EXPECT_EQ(table[WRAP_POINT_MAX_VS]->get(), 1);
    // The field is two bits wide, so 5 (binary 101) is stored as 1 (binary 01). Starting from all
    // ones, bit 11 is then the only bit of the word that changes.
    EXPECT_EQ(primary_data().settings, ~uint64_t(0) & ~(uint64_t(2) << 10));
    table[11]->set(5);  // Wrap_vs_finish, bits 16-19
    // This field has four bits, so the same 5 fits and is read back whole.
    EXPECT_EQ(table[11]->get(), 5);
    EXPECT_EQ((primary_data().settings >> 16) & 0xF, 5u);
    EXPECT_TRUE(table[11]->greater(4));
    EXPECT_TRUE(table[11]->less_equal(5));
    EXPECT_FALSE(table[11]->less(5));
}

TEST_F(OperatorSettings, AnIndexTheTableLacksReadsAsTheDefaultChoice)
{
    // These three settings have no choice for a stored 3. The value and the text both fall back to
    // 45 instead of reading past the choices.
    primary_data().settings = datagen::backup_settings_word({{19, 3}, {20, 3}, {21, 3}});
    for (int32_t i : {19, 20, 21}) {
        EXPECT_EQ(get_setting_value(&table[i]), 45) << i;
        EXPECT_STREQ(get_setting_text(&table[i]), "45") << i;
    }
}

// This setting stores 0 to 10. A step up from 10 gives 0, a step down from 0 gives 10, and a step
// of 0 changes nothing.
TEST_F(OperatorSettings, StepWrapsAtBothEnds)
{
    table[11]->set(10);
    step_setting(&table[11], 1);
    EXPECT_EQ(table[11]->get(), 0);
    step_setting(&table[11], -1);
    EXPECT_EQ(table[11]->get(), 10);
    step_setting(&table[11], 0);
    EXPECT_EQ(table[11]->get(), 10);
}

TEST_F(OperatorSettings, TheAllZeroWordReadsAsTheFirstChoices)
{
    // Stored 0 means the first choice and not the value zero: setting 7 reads as 2, setting 9 as
    // 200 and setting 19 as 30.
    primary_data().settings = 0;
    const struct {
        int32_t index;
        int32_t value;
        const char* label;
    } cases[] = {{0, 0, "OFF"},         {1, 0, "OFF"},         {2, 0, "OFF"},        {3, 0, "OFF"},
                 {4, 0, "OPTIONAL"},    {5, 0, "DON'T SKIP"},  {7, 2, "2"},          {8, 2, "2"},
                 {9, 200, "200"},       {10, 200, "200"},      {11, 0, "OFF"},       {12, 0, "VERY EASY"},
                 {13, 0, "SATELLITE"},  {14, 0, "OFF"},        {15, 0, "VERY EASY"}, {18, 0, "OFF"},
                 {19, 30, "30"},        {20, 30, "30"},        {21, 30, "30"}};
    for (const auto& c : cases) {
        EXPECT_EQ(get_setting_value(&table[c.index]), c.value) << c.index;
        EXPECT_STREQ(get_setting_text(&table[c.index]), c.label) << c.index;
    }
}

TEST_F(OperatorSettings, ResetsAndTheGroupChecks)
{
    // All ones, so any bit that the reset leaves alone shows up as a 1 afterwards.
    primary_data().settings = ~uint64_t(0);
    reset_settings(table);
    // Bits of no setting (23, 27 to 30, 46 to 63) stay as they were; the record reset clears them.
    constexpr uint64_t kFree = 0xFFFFC00078800000ull;
    EXPECT_EQ(primary_data().settings, kFree | datagen::backup_default_settings_word());
    reset_backup_records();
    EXPECT_EQ(primary_data().settings, datagen::backup_default_settings_word());
    EXPECT_TRUE(is_single_sa_default());
    EXPECT_TRUE(is_vs_default());
    EXPECT_TRUE(is_single_kt_within_default());
    EXPECT_TRUE(is_vs_within_default());

    table[WRAP_TIME_LIMIT_SINGLE_SA]->set(2);
    EXPECT_FALSE(is_single_sa_default());
    // The two checks differ in strictness: an energy setting of 0 is no longer the default but
    // still counts as within it, while a points setting of 2 fails both.
    table[WRAP_ENERGY_MAX_VS]->set(0);
    EXPECT_FALSE(is_vs_default());
    EXPECT_TRUE(is_vs_within_default());
    table[WRAP_POINT_MAX_VS]->set(2);
    EXPECT_FALSE(is_vs_within_default());

    // Course 1: rounds to win of value 4 fails whatever the other two hold.
    table[WRAP_ENERGY_MAX_SINGLE_KT]->set(0);
    table[WRAP_TIME_LIMIT_SINGLE_KT]->set(0);
    table[WRAP_POINT_MAX_SINGLE_KT]->set(2);
    EXPECT_FALSE(is_single_kt_within_default());
    // With the other two settings still at 0, stored 1 is accepted where stored 2 was not. The
    // time limit is then raised to 2 to show that it can fail the check alone.
    table[WRAP_POINT_MAX_SINGLE_KT]->set(1);
    EXPECT_TRUE(is_single_kt_within_default());
    table[WRAP_TIME_LIMIT_SINGLE_KT]->set(2);
    EXPECT_FALSE(is_single_kt_within_default());
}

}  // namespace
