// The per-character item group index: built from the cap lists, sorted, and answering the
// exclusion of a listed item by the network configuration's group mask.
#include <gtest/gtest.h>

#include <string>

#include "arcade/src/item/item_systems.h"
#include "arcade/src/item/item_table.h"
#include "port/arcade_stubs.h"
#include "tools/datagen/item_writers.h"

namespace {

// The table is created before the index and destroyed after it. Both start fresh for each test, so
// a test first feeds its lists through cap_list and then calls item_group_index_build before it
// asks anything.
class ItemGroupIndex : public ::testing::Test {
protected:
    void SetUp() override
    {
        create_item_table();
        create_item_group_index();
    }
    void TearDown() override
    {
        destroy_item_group_index();
        destroy_item_table();
    }
    // Goes through the list text and the member parser instead of filling the table directly. The
    // byte buffer ends with this call.
    static void cap_list(const std::vector<datagen::GmItmBlockIn>& blocks)
    {
        const std::string text = datagen::gm_itm_list_text(blocks);
        datagen::Bytes bytes(text.begin(), text.end());
        item_table_parse_member(kGmItmCap, bytes.data(), bytes.size());
    }
    // The group number travels in the entry's flag field; the rarity plays no part here.
    static datagen::GmItmEntryIn cap(int32_t item, int32_t group)
    {
        return datagen::gm_itm_entry(std::to_string(item), "NONE", std::to_string(group));
    }
};

TEST_F(ItemGroupIndex, ListedItemsOfEnabledGroupsAreNotExcluded)
{
    // Item numbers are out of order and 150 appears twice, with groups -1 and 3, so the build has
    // to cope with unsorted and repeated input.
    cap_list({{"TOR", {cap(300, 5), cap(12, 40), cap(150, -1), cap(150, 3)}}, {"VXL", {cap(7, 31)}}});
    item_group_index_build();
    // This system's configuration enables every group: nothing is excluded, listed or not.
    for (int32_t item : {12, 150, 300, 13, 0}) EXPECT_FALSE(item_group_excluded(0, item)) << item;
    EXPECT_FALSE(item_group_excluded(20, 7));
    EXPECT_FALSE(item_group_excluded(1, 12));
    EXPECT_FALSE(item_group_excluded(21, 12));
    // A character id below zero must answer false as well.
    EXPECT_FALSE(item_group_excluded(-1, 12));
}

TEST_F(ItemGroupIndex, TheGroupMaskDecidesForListedItemsOnly)
{
    cap_list({{"TOR", {cap(300, 5), cap(12, 37), cap(150, -1), cap(40, 3)}}});
    item_group_index_build();
    NetworkConfig config{};
    config.field[0] = 1;
    config.field[4] = int32_t(1u << 5 | 1u << 31);  // groups 5 and 31 (and -1, 37 modulo 32: 31 and 5)
    const struct {
        int32_t item;
        // Item 40 is excluded because its group 3 has a clear bit in the mask; 41 and 0 are not
        // listed, so the mask is not applied to them.
        bool excluded;
    } cases[] = {{300, false}, {12, false}, {150, false}, {40, true}, {41, false}, {0, false}};
    for (const auto& c : cases) EXPECT_EQ(item_group_excluded_by(&config, 0, c.item), c.excluded) << c.item;
    config.field[4] = 0;
    for (int32_t item : {300, 12, 150, 40}) EXPECT_TRUE(item_group_excluded_by(&config, 0, item)) << item;
    EXPECT_FALSE(item_group_excluded_by(&config, 0, 41));
    // Item 300 is listed for character 0 only, so the empty mask does not exclude it for character
    // 1.
    EXPECT_FALSE(item_group_excluded_by(&config, 1, 300));
    // Without a configuration (id -1) every listed item is excluded.
    config.field[0] = -1;
    // With all mask bits set, the exclusion below can only come from the id.
    config.field[4] = -1;
    EXPECT_TRUE(item_group_excluded_by(&config, 0, 300));
    EXPECT_TRUE(item_group_excluded_by(nullptr, 0, 300));
    EXPECT_FALSE(item_group_excluded_by(nullptr, 0, 301));
}

TEST_F(ItemGroupIndex, TheDumpListsEachCharactersCapEntriesInListOrder)
{
    cap_list({{"TOR", {cap(300, 5), cap(12, 40)}}});
    item_group_index_build();
    ::testing::internal::CaptureStdout();
    item_group_index_dump();
    const std::string out = ::testing::internal::GetCapturedStdout();
    // Item 300 stays ahead of 12, so the dump does not follow item order. Characters without
    // entries print no heading.
    EXPECT_EQ(out, "-------- TOR --------\nitem_no[300] : item_group[05]\nitem_no[012] : item_group[40]\n");
}

}  // namespace
