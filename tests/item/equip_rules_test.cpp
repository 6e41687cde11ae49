// The equip rules: an equipment list checked and repaired from the costume row, and the fixes of
// a player record's two sets.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

#include "arcade/src/item/equip_rules.h"
#include "arcade/src/match/player_record.h"
#include "tests/motion/motion_root.h"
#include "tests/support/chritm_tables.h"

namespace {

using Sparse = std::map<int32_t, int32_t>;  // slot -> item; every other slot 0

// The items of characters 0 (male) and 1 (female): hair 1 and trousers 2 (1 point each), a
// dummy inner 3, an outer 4; hats 5 (objects missing), 6 (3 points, empties slot 2, not with
// costume 1) and 11 (with no costume 0 to 9); 7 in slot 2 empties slot 3, which 8 fills; 9 does
// not exist; 10 a skin without objects; 12 (8 points) and 13 (1 point) in slots 4 and 5.
// Costume rows 0 and 1 wear 1, 2, 3 and 4; the last row (costume 12) also hat 6. Hair and
// trousers are required. Character 2 has the same items and no costume rows; character 3 has
// them with hair, trousers, 12 and 13 at 2^30 points each.
datagen::ChritmTableIn rules_table(bool rows = true)
{
    datagen::ChritmTableIn t;
    t.entries.resize(14);
    const int32_t slots[14] = {-1, 1, 19, 9, 10, 0, 0, 2, 3, -1, 23, 0, 4, 5};
    const int32_t points[14] = {0, 1, 1, 0, 0, 0, 3, 0, 0, 0, 0, 0, 8, 1};
    for (int32_t i = 0; i < 14; ++i) {
        t.entries[size_t(i)].slot = slots[i];
        t.entries[size_t(i)].points = points[i];
    }
    t.entries[3].flags = 1;  // dummy inner
    t.entries[5].kind = 0;   // objects, but no objset
    t.entries[6].kind = 0;
    t.entries[6].objset_a = 20;
    t.entries[6].exclusion_mask = 1u << 2;
    t.entries[6].costume_mask = 1u << 1;
    t.entries[7].exclusion_mask = 1u << 3;
    t.entries[9].kind = -1;
    t.entries[10].kind = 0;
    t.entries[11].costume_mask = 0x3FF;
    std::array<int32_t, 24> row = {};
    row[1] = 1;
    row[19] = 2;
    row[9] = 3;
    row[10] = 4;
    std::array<int32_t, 24> last = row;
    last[0] = 6;
    if (rows) t.costume_rows = {row, row, last};
    t.required_slots = 1u << 1 | 1u << 19;
    return t;
}

std::array<int32_t, 24> list_of(const Sparse& items)
{
    std::array<int32_t, 24> list = {};
    for (const auto& [slot, item] : items) list[size_t(slot)] = item;
    return list;
}

class EquipRules : public ::testing::Test {
protected:
    void SetUp() override
    {
        root_.put_sample_files();
        ASSERT_TRUE(root_.start());
        const datagen::Bytes table = datagen::chritm_table_image(rules_table());
        const datagen::Bytes no_rows = datagen::chritm_table_image(rules_table(false));
        datagen::ChritmTableIn dear = rules_table();
        for (int32_t item : {1, 2, 12, 13}) dear.entries[size_t(item)].points = 1 << 30;
        load_chritm_tables(root_.root(),
                           datagen::chritm_archive_image({{datagen::chritm_member_name(0), table},
                                                          {datagen::chritm_member_name(1), table},
                                                          {datagen::chritm_member_name(2), no_rows},
                                                          {datagen::chritm_member_name(3), datagen::chritm_table_image(dear)}}),
                           {0, 1, 2, 3});
        MotionRoot::output();
        std::memset(record_.owned_items, 0, sizeof(record_.owned_items));
    }
    void own(std::initializer_list<int32_t> items)
    {
        for (int32_t item : items) record_.owned_items[item / 64] |= 1ull << (item % 64);
    }
    MotionRoot root_;
    PlayerRecord record_;
};

TEST_F(EquipRules, ValidateChecksAndRepairsTheList)
{
    struct Case {
        const char* name;
        int32_t chara;
        int32_t costume;
        Sparse in;
        bool result;
        Sparse out;
        const char* message;
    };
    const Sparse kBase = {{1, 1}, {19, 2}};
    auto with = [&](Sparse more) {
        Sparse s = kBase;
        for (const auto& [slot, item] : more) s[slot] = item;
        return s;
    };
    const Case cases[] = {
        {"a good list stays", 0, 0, kBase, true, kBase, ""},
        {"the earlier exclusion empties a slot before its own exclusion counts", 0, 0, with({{0, 6}, {2, 7}, {3, 8}}),
         true, with({{0, 6}, {3, 8}}), "[exclusion] chara[0] item_no[6] exclusion[2] equiped[7]\n"},
        {"beyond the table", 0, 0, with({{0, 99}}), true, kBase, "[table max over] item_no[99] \n"},
        {"an absent item", 0, 0, with({{0, 9}}), true, kBase, "[can't find objset] chara[0] item_no[9]\n"},
        {"objects without objset", 0, 0, with({{0, 5}}), true, kBase, "[can't find objset] chara[0] item_no[5]\n"},
        {"a skin needs no objects", 0, 0, with({{23, 10}}), true, with({{23, 10}}), ""},
        {"the wrong slot", 0, 0, with({{0, 1}}), true, kBase, "Illegal Equip Sub. item_no[  1] [ 0]!=[ 1]\n"},
        {"not with this costume", 0, 1, with({{0, 6}}), true, kBase, "[bad item costume] item_no[  6] [ 1]\n"},
        {"costume 12 skips the costume test", 0, 12, with({{0, 11}}), true, with({{0, 11}}), ""},
        {"costume 12 repairs from the last row", 0, 12, with({{0, 99}}), true, with({{0, 6}}),
         "[table max over] item_no[99] \n"},
        {"a woman without inner and outer", 1, 0, kBase, true, with({{9, 3}, {10, 4}}),
         "[woman don't have inner and outer] chara[1]\n"},
        {"a dummy inner wants an outer", 0, 0, with({{9, 3}}), true, with({{9, 3}, {10, 4}}),
         "[chara only dummy inner] chara[0]\n"},
        {"required slots are filled quietly", 0, 0, {}, true, kBase, ""},
        {"ten points", 0, 0, with({{4, 12}}), true, with({{4, 12}}), ""},
        {"eleven points", 0, 0, with({{4, 12}, {5, 13}}), false, with({{4, 12}, {5, 13}}),
         "[item point over] chara[0] total[11]\n"},
        {"no costume row to repair from", 2, 0, with({{0, 99}}), false, with({{0, 99}}),
         "Equip Repair ERROR !! chara[2] costume[0] eq_id[0]\n"},
        {"no table", 19, 0, kBase, false, kBase, ""},
    };
    // Hair and trousers are also the rule of the mandatory slots, whatever the required bits say.
    std::array<int32_t, 24> bare = {};
    EXPECT_TRUE(item_equip_repair_required(0, 0, bare.data()));
    EXPECT_EQ(bare, list_of(kBase));
    EXPECT_NE(MotionRoot::output().find("[chara don't have kami] chara[0]\nrob_item : Equip ERROR !! [chara don't "
                                        "have pants] chara[0]\n"),
              std::string::npos);
    for (const Case& c : cases) {
        std::array<int32_t, 24> list = list_of(c.in);
        EXPECT_EQ(item_equip_validate(c.chara, c.costume, list.data(), nullptr), c.result) << c.name;
        EXPECT_EQ(list, list_of(c.out)) << c.name;
        const std::string log = MotionRoot::output();
        if (*c.message) {
            EXPECT_NE(log.find(c.message), std::string::npos) << c.name << "\n" << log;
        } else {
            EXPECT_EQ(log.find("rob_item"), std::string::npos) << c.name << "\n" << log;
        }
    }
}

TEST_F(EquipRules, OwnershipCountsOnlyForARecordThatOwnsSomething)
{
    std::array<int32_t, 24> list = list_of({{0, 6}, {1, 1}, {19, 2}});
    EXPECT_TRUE(item_equip_validate(0, 0, list.data(), &record_));  // owns nothing: everything goes
    EXPECT_EQ(list[0], 6);
    own({1, 2});
    EXPECT_TRUE(item_equip_validate(0, 0, list.data(), &record_));
    EXPECT_EQ(list, list_of({{1, 1}, {19, 2}}));
    EXPECT_NE(MotionRoot::output().find("[don't have item equp] chara[0] item_no[6]\n"), std::string::npos);
}

TEST_F(EquipRules, PlayerRecordSets)
{
    record_.character = 0;
    record_.colour_costume[0] = 0;
    record_.colour_costume[1] = 10;
    uint16_t set[24] = {};
    set[0] = 99;
    set[1] = 1;
    set[19] = 2;
    std::memcpy(record_.equipment[0], set, sizeof(set));
    uint16_t out[24] = {};
    // A record that owns nothing is left alone.
    EXPECT_FALSE(player_set_fix_unknown(0, &record_, out));
    own({1, 2, 3, 4, 12, 13});
    EXPECT_TRUE(player_set_fix_unknown(0, &record_, out));
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[1], 1);
    EXPECT_NE(MotionRoot::output().find("rob_item : ERROR : not found item_no[99] !!\n"), std::string::npos);
    EXPECT_FALSE(player_set_fix_unknown(1, &record_, out));  // costume above 9

    record_.equipment[0][0] = 11;  // not owned
    EXPECT_TRUE(equip_check_owned(0, &record_, out));
    EXPECT_EQ(out[0], 0);
    EXPECT_FALSE(player_set_fix_ng(0, &record_, out));  // the platform names no NG item

    record_.equipment[0][0] = 0;
    record_.equipment[0][4] = 12;
    EXPECT_FALSE(player_set_fix_points(0, &record_, out));  // ten points
    record_.equipment[0][5] = 13;
    EXPECT_TRUE(player_set_fix_points(0, &record_, out));  // eleven: the whole costume row
    const uint16_t row[24] = {0, 1, 0, 0, 0, 0, 0, 0, 0, 3, 4, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0};
    EXPECT_EQ(std::memcmp(out, row, sizeof(row)), 0);

    EXPECT_FALSE(player_set_matches_costume(0, &record_));
    std::memcpy(record_.equipment[0], row, sizeof(row));
    EXPECT_TRUE(player_set_matches_costume(0, &record_));
    EXPECT_TRUE(player_set_matches_costume(1, &record_));  // costume above 9
}

// Four items at 2^30 points add up to 2^32: over the limit like any total of 11 or more, printed
// as it is, and the record's set becomes the costume row.
TEST_F(EquipRules, PointTotalsPastThe32BitRangeAreOver)
{
    const Sparse worn = {{1, 1}, {19, 2}, {4, 12}, {5, 13}};
    std::array<int32_t, 24> list = list_of(worn);
    EXPECT_FALSE(item_equip_validate(3, 0, list.data(), nullptr));
    EXPECT_EQ(list, list_of(worn));
    EXPECT_NE(MotionRoot::output().find("[item point over] chara[3] total[4294967296]\n"), std::string::npos);

    record_.character = 3;
    record_.colour_costume[0] = 0;
    std::memset(record_.equipment[0], 0, sizeof(record_.equipment[0]));
    for (const auto& [slot, item] : worn) record_.equipment[0][slot] = uint16_t(item);
    own({1, 2, 12, 13});
    uint16_t out[24] = {};
    EXPECT_TRUE(player_set_fix_points(0, &record_, out));
    EXPECT_EQ(out[4], 0);
    EXPECT_EQ(out[10], 4);
    EXPECT_NE(MotionRoot::output().find("rob_item : ERROR : item point over !!\n"), std::string::npos);
}

}  // namespace
