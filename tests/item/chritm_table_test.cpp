// The character item tables: loading through the archive, relocation, queries and lists.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "arcade/src/item/chritm_table.h"
#include "arcade/src/item/equip_rules.h"
#include "arcade/src/match/player_record.h"
#include "arcade/src/rob/rob_chara_data.h"
#include "port/file.h"
#include "tests/motion/motion_root.h"
#include "tests/support/chritm_tables.h"
#include "tools/datagen/chritm_writers.h"

namespace {

using datagen::Bytes;
using datagen::ChritmEntryIn;
using datagen::ChritmTableIn;

// Character 0's table: item 0 of kind -1 (still an item), 1 a hair item with objects, a
// transform, texts and rules, 2 an absent item (kind -1), 3 listed trousers; four costume rows
// whose slot 0 holds item 3 - the row.
ChritmTableIn rich_table()
{
    ChritmTableIn t;
    t.entries.resize(4);
    t.entries[0].kind = -1;
    ChritmEntryIn& hair = t.entries[1];
    hair.flags = 2 | 4;
    hair.name_id = 7;
    hair.objset_a = 20;
    hair.objset_b = 21;
    hair.kind = 0;
    hair.slot = 1;
    hair.block.present = true;
    hair.block.pairs = {{20 << 16 | 1, 15}, {-1, -1}};
    datagen::ChritmTransformIn transform;
    transform.slot = 1;
    transform.item = 1;
    transform.values = {1, 2, 3, 0, 90, 0, 1, 1, 1};
    hair.block.transforms = {transform};
    hair.block.texture_pairs = {{0x10, 0x20}};
    hair.text = "hair";
    hair.icon_name = "NO_SUCH_SPRITE";
    hair.exclusion_mask = 1u << 2;
    hair.linked_item = 3;
    hair.costume_mask = 1u << 1;
    hair.points = 3;
    t.entries[2].kind = -1;
    t.entries[3].flags = 2 | 8;
    t.entries[3].slot = 19;
    for (int32_t r = 0; r < 4; ++r) {
        std::array<int32_t, 24> row = {};
        row[0] = 3 - r;
        t.costume_rows.push_back(row);
    }
    t.extra_count = 2;
    t.required_slots = 1u << 1;
    return t;
}

Bytes archive(const std::vector<std::pair<int32_t, Bytes>>& tables)
{
    std::vector<std::pair<std::string, Bytes>> members;
    for (const auto& [chara, bytes] : tables) members.push_back({datagen::chritm_member_name(chara), bytes});
    return datagen::chritm_archive_image(members);
}

class ChritmTableLoad : public ::testing::Test {
protected:
    void start_with(const Bytes& farc)
    {
        root_.put_sample_files();
        root_.put("rom/chritm_tbl.farc", farc);
        ASSERT_TRUE(root_.start());
        chritm_tables_set_names();
    }
    // Requests characters and parses until the step reports nothing left.
    static void load(const std::vector<int32_t>& charas)
    {
        for (int32_t c : charas) chritm_table_request_one(c, c);
        MotionRoot::pass_while([] { return chritm_tables_parse(); });
    }
    MotionRoot root_;
};

TEST_F(ChritmTableLoad, LoadedTableAnswersItsQueries)
{
    ChritmTableIn other = rich_table();
    other.version = 1;
    start_with(archive({{0, datagen::chritm_table_image(rich_table())}, {1, datagen::chritm_table_image(other)}}));
    load({0, 1});
    const std::string log = MotionRoot::output();
    // A wrong version is announced and the table used all the same.
    EXPECT_NE(log.find(std::string(68, '@') + "\n@ agen_item_* chritm_tbl.farc VERSION ERROR !! char_no[01]\n" +
                       std::string(68, '@') + "\n"),
              std::string::npos)
        << log;
    EXPECT_EQ(log.find("char_no[00]"), std::string::npos);
    ASSERT_NE(chritm_table_of(1), nullptr);
    ASSERT_NE(chritm_table_of(0), nullptr);
    EXPECT_EQ(chritm_table_of(19), nullptr);
    EXPECT_EQ(chritm_table_of(21), nullptr);

    // Presence: item 0 always, kind -1 above 0 never, nothing at the count.
    EXPECT_EQ(chritm_table_item_count(0), 4u);
    EXPECT_TRUE(rob_item_exists(0, 0));
    EXPECT_TRUE(rob_item_exists(0, 1));
    EXPECT_FALSE(rob_item_exists(0, 2));
    EXPECT_TRUE(rob_item_exists(0, 3));
    EXPECT_FALSE(rob_item_exists(0, 4));
    EXPECT_FALSE(rob_item_exists(0, -1));
    EXPECT_FALSE(rob_item_exists(21, 0));

    // The hair item's fields, its name id raised by character 0's base and its lists.
    const RobItemTableEntry* hair = rob_item_entry(0, 1);
    ASSERT_NE(hair, nullptr);
    EXPECT_EQ(hair->name_id, 1104 + 7);
    EXPECT_EQ(rob_item_entry(1, 1)->name_id, 11736 + 7);
    EXPECT_EQ(rob_item_slot(0, 1), 1);
    EXPECT_EQ(rob_item_part_group(0, 1), 0);
    EXPECT_EQ(rob_item_part_group(0, 0), -1);
    EXPECT_EQ(rob_item_part_group(0, 3), 4);
    EXPECT_EQ(rob_item_kind(0, 1), 0);
    EXPECT_EQ(rob_item_kind(0, 2), -1);
    int32_t objsets[2] = {0, 0};
    rob_item_objsets(0, 1, objsets, 2);
    EXPECT_EQ(objsets[0], 20);
    EXPECT_EQ(objsets[1], 21);
    rob_item_objsets(0, 2, objsets, 2);
    EXPECT_EQ(objsets[0], -1);
    objsets[0] = 9;
    rob_item_objsets(0, 1, objsets, 1);  // too small: untouched
    EXPECT_EQ(objsets[0], 9);
    EXPECT_EQ(rob_item_exclusion_mask(0, 1), 4u);
    EXPECT_EQ(rob_item_linked_item(0, 1), 3);
    EXPECT_EQ(rob_item_costume_allowed(0, 1, 0), 1);
    EXPECT_EQ(rob_item_costume_allowed(0, 1, 1), 0);
    EXPECT_EQ(rob_item_costume_allowed(0, 1, -1), 0);
    EXPECT_EQ(item_point_cost(0, 1), 3);
    EXPECT_EQ(item_point_cost(0, 2), 0);
    EXPECT_EQ(rob_item_icon_sprite(0, 1), -1);  // an unknown sprite name: the fallback entry
    EXPECT_TRUE(rob_item_has_flag4(0, 1));
    EXPECT_FALSE(rob_item_has_flag8(0, 1));
    EXPECT_TRUE(rob_item_has_flag8(0, 3));
    EXPECT_STREQ(rob_item_text(0, 1), "hair");
    EXPECT_EQ(rob_item_text(0, 3), nullptr);
    EXPECT_STREQ(rob_item_name(0, 2), "");
    EXPECT_TRUE(rob_item_slot_required(0, 1));
    EXPECT_FALSE(rob_item_slot_required(0, 19));
    EXPECT_TRUE(rob_item_slot_required(19, 19));  // no table: every slot
    EXPECT_NE(chritm_table_extra_records(0), nullptr);

    const RobItemObjectBlock* block = rob_item_object_block(hair);
    ASSERT_NE(block, nullptr);
    ASSERT_EQ(block->pair_count, 2u);
    EXPECT_EQ(rob_item_object_pairs(block)[0].object_id, 20 << 16 | 1);
    EXPECT_EQ(rob_item_object_pairs(block)[1].part, -1);
    EXPECT_EQ(rob_item_texture_pairs(block)[0].replacement, 0x20u);
    EXPECT_EQ(rob_item_texture_records(block), nullptr);
    std::vector<RobItemNodeTransform> transforms(1);
    rob_item_node_transforms(0, 1, transforms, false);
    ASSERT_EQ(transforms.size(), 2u);
    EXPECT_FLOAT_EQ(transforms[1].rotation[1], 90.0f);
    rob_item_node_transforms(0, 3, transforms, true);
    EXPECT_TRUE(transforms.empty());

    // Listed items replace the list only for a loaded table.
    std::vector<uint32_t> listed = {99};
    chritm_table_apply_info(0, listed);
    EXPECT_EQ(listed, (std::vector<uint32_t>{1, 3}));
    chritm_table_apply_info(19, listed);
    EXPECT_EQ(listed, (std::vector<uint32_t>{1, 3}));

    // Costume rows: 12 the last, count - 2 the last ordinary row, count - 1 an error (row 0).
    EXPECT_EQ(item_table(0, 12)[0], 0);
    EXPECT_EQ(item_table(0, 2)[0], 1);
    MotionRoot::output();
    EXPECT_EQ(item_table(0, 3)[0], 3);
    EXPECT_NE(MotionRoot::output().find("costume [3] do not exist in item_table.\n"), std::string::npos);
    int32_t list[24] = {};
    EXPECT_TRUE(rob_item_copy_costume_slot(0, 12, 0, list));
    EXPECT_EQ(list[0], 0);
    EXPECT_FALSE(rob_item_copy_costume_slot(19, 0, 0, list));

    // Released tables answer absent.
    chritm_table_release_one(0);
    EXPECT_EQ(rob_item_entry(0, 1), nullptr);
    EXPECT_NE(chritm_table_of(1), nullptr);
    chritm_tables_release();
    EXPECT_EQ(chritm_table_of(1), nullptr);
}

TEST_F(ChritmTableLoad, ParseStopsAtTheFirstBusyTable)
{
    const Bytes table = datagen::chritm_table_image(datagen::sample_chritm_table());
    start_with(archive({{0, table}, {1, table}}));
    chritm_table_request_one(1, 1);
    MotionRoot::settle([] { return chritm_slot_file(chritm_table_slot(1))->is_busy(); });
    chritm_table_request_one(0, 0);
    ASSERT_TRUE(chritm_slot_file(chritm_table_slot(0))->is_busy());
    EXPECT_TRUE(chritm_tables_parse());
    EXPECT_EQ(chritm_table_of(1), nullptr);  // finished, but behind a busy table
    load({});
    EXPECT_NE(chritm_table_of(0), nullptr);
    EXPECT_NE(chritm_table_of(1), nullptr);
    EXPECT_FALSE(chritm_tables_parse());
    // A parsed slot is not requested again.
    chritm_table_request_one(0, 0);
    EXPECT_FALSE(chritm_slot_file(chritm_table_slot(0))->is_busy());
}

TEST_F(ChritmTableLoad, DamagedMemberIsRefusedAndAnswersAbsent)
{
    // The costume rows' offset past the member's end (character 0's table), and before its
    // start (character 1's): the line names the archive as well as its member, and the offset
    // as the member holds it.
    const Bytes whole = datagen::chritm_table_image(rich_table());
    const uint32_t offsets[2] = {uint32_t(whole.size()), 0xFFFFFFD7u};
    Bytes broken[2] = {whole, whole};
    for (int c = 0; c < 2; ++c) std::memcpy(&broken[c][16], &offsets[c], 4);
    start_with(archive({{0, broken[0]}, {1, broken[1]}}));
    load({0, 1});
    const std::string out = MotionRoot::output();
    char past[128];
    std::snprintf(past, sizeof past, "rom/chritm_tbl.farc:toritm_tbl.bin: broken data, costume rows (offset 0x%x)\n",
                  unsigned(whole.size()));
    EXPECT_NE(out.find(past), std::string::npos) << out;
    EXPECT_NE(out.find("rom/chritm_tbl.farc:nekitm_tbl.bin: broken data, costume rows (offset 0xffffffd7)\n"),
              std::string::npos)
        << out;
    for (int32_t c = 0; c < 2; ++c) {
        EXPECT_EQ(chritm_table_of(c), nullptr) << c;
        EXPECT_EQ(item_table(c, 0), nullptr) << c;
    }
    EXPECT_FALSE(chritm_tables_parse());  // not read again
}

// The numbers a member gives as they stand: item numbers that name no entry (in a costume row, as
// a linked item, in a node transform), a slot outside 0 to 23 and object sets the object-set
// database lacks load with the member. Every lookup bounds them: no entry, no slot or part
// group, a set that is never ready; and the equip rules answer the items worn with their lines,
// repairing from the costume row.
TEST_F(ChritmTableLoad, NumbersNoEntrySlotOrSetAnswersLoadAsTheyStand)
{
    ChritmTableIn t = rich_table();
    t.costume_rows[0][2] = 4;  // the item count
    t.costume_rows[1][2] = -1;
    t.entries[1].linked_item = 0xFFFF;
    t.entries[1].block.transforms[0].item = 4;
    t.entries[1].objset_b = 7;
    t.entries[1].block.pairs[0][0] = 7 << 16 | 1;
    t.entries[3].slot = 24;
    start_with(archive({{0, datagen::chritm_table_image(t)}}));
    load({0});
    EXPECT_EQ(MotionRoot::output().find("broken data"), std::string::npos);
    ASSERT_NE(chritm_table_of(0), nullptr);
    EXPECT_EQ(item_table(0, 0)[2], 4);
    EXPECT_EQ(rob_item_entry(0, 4), nullptr);
    EXPECT_EQ(rob_item_entry(0, -1), nullptr);
    EXPECT_EQ(rob_item_linked_item(0, 1), 0xFFFF);
    EXPECT_EQ(rob_item_linked_item(0, 0xFFFF), 0);
    EXPECT_EQ(rob_item_slot(0, 3), 24);
    EXPECT_EQ(rob_item_part_group(0, 3), -1);
    rob_item_slot_lists_build();
    for (const std::vector<int32_t>& list : {rob_item_slot_list(0)[19], rob_item_slot_list(0)[23]})
        EXPECT_EQ(list, std::vector<int32_t>{});
    rob_item_slot_lists_release();

    // Row 0 wears item 3 in slot 0 and item 4 in slot 2: each printed and repaired from the row.
    int32_t list[24];
    std::memcpy(list, item_table(0, 0), sizeof list);
    item_equip_validate(0, 0, list, nullptr);
    const std::string out = MotionRoot::output();
    EXPECT_NE(out.find("rob_item : Equip ERROR !! Illegal Equip Sub. item_no[  3] [ 0]!=[24]\n"), std::string::npos)
        << out;
    EXPECT_NE(out.find("rob_item : EQUIP ERROR !! [table max over] item_no[4] \n"), std::string::npos) << out;
    EXPECT_EQ(list[0], 3);
    EXPECT_EQ(list[2], 4);
}

// Offsets, counts and texts that do not fit the member are refused, leaving it as loaded.
TEST(ChritmTable, RelocationRefusesWhatDoesNotFit)
{
    const Bytes good = datagen::chritm_table_image(rich_table());
    uint32_t block = 0;
    std::memcpy(&block, &good[40 + 76 + 32], 4);
    struct Case {
        const char* name;
        uint32_t at;
        uint32_t value;
    };
    const Case cases[] = {
        {"short header", 0, 0},
        {"entries past the end", 4, 100000},
        {"entries without offset", 8, 0},
        {"rows without offset", 16, 0},
        {"extra records without offset", 24, 0},
        {"unaligned entries", 8, 42},
        {"object pairs past the end", block, 0x10000000},
        {"block over the costume rows", 40 + 76 + 32, 40 + 4 * 76},
        {"texture records without offset", block + 24, 1},
        {"text not terminated", 40 + 76 + 40, uint32_t(good.size() - 1)},
    };
    for (const Case& c : cases) {
        std::vector<uint32_t> words((good.size() + 3) / 4);
        std::memcpy(words.data(), good.data(), good.size());
        uint64_t size = good.size();
        if (std::string(c.name) == "short header") {
            size = 36;
        } else {
            // The text of the last case runs up to the member's last byte, which is not zero.
            if (std::string(c.name) == "text not terminated") reinterpret_cast<uint8_t*>(words.data())[size - 1] = 'x';
            std::memcpy(reinterpret_cast<uint8_t*>(words.data()) + c.at, &c.value, 4);
        }
        const std::vector<uint32_t> before = words;
        EXPECT_FALSE(chritm_table_relocate(words.data(), size, 0)) << c.name;
        EXPECT_EQ(words, before) << c.name;
    }
    // A name id at the top of the range wraps round when the base is added (found by fuzzing:
    // the addition overflowed).
    ChritmTableIn top = rich_table();
    top.entries[1].name_id = INT32_MAX;
    const Bytes image = datagen::chritm_table_image(top);
    std::vector<uint32_t> words((image.size() + 3) / 4);
    std::memcpy(words.data(), image.data(), image.size());
    ASSERT_TRUE(chritm_table_relocate(words.data(), image.size(), 0));
    EXPECT_EQ(int32_t(words[(40 + 76 + 4) / 4]), INT32_MIN + 1103);
}

TEST(ChritmTable, SlotsGroupsAndPlates)
{
    EXPECT_STREQ(rob_item_slot_name(0), "ZUJO");
    EXPECT_STREQ(rob_item_slot_name(16), "JOHA_USHIRO");
    EXPECT_STREQ(rob_item_slot_name(23), "HADA");
    EXPECT_EQ(rob_item_slot_name(24), nullptr);
    EXPECT_EQ(rob_item_slot_name(-1), nullptr);
    std::vector<int32_t> slots = {-5};
    rob_item_slots_of_group(2, slots);
    EXPECT_EQ(slots, (std::vector<int32_t>{-5, 8, 9, 10, 15, 16, 23}));
    EXPECT_EQ(rob_item_slot_group(24), -1);
    // Option byte 6 is 0 outside a module run.
    EXPECT_EQ(costume_plate_sprite(0, 0), 34);
    EXPECT_EQ(costume_plate_sprite(1, 3), 41);
    EXPECT_EQ(costume_plate_sprite(-2, 9), 44493);
    EXPECT_EQ(costume_plate_sprite(4, 5), 44494);
    uint64_t bits[32] = {};
    bits[31] = ~0ull;
    EXPECT_TRUE(item_bit_test(bits, 1999));
    EXPECT_FALSE(item_bit_test(bits, 2000));  // beyond the 2000 items, even with the bit set
    EXPECT_FALSE(item_bit_test(bits, -1));
}

// The customize editor's costume menu offers costumes 0 to 4 and one entry for 5 to 9, each when
// `costume_available` finds its row, and its rules move between 5 and 9: every table of the sample
// root holds a row for each, without the lines of a costume the table lacks.
TEST_F(ChritmTableLoad, SampleTablesHoldEveryCostumeTheEditorOffers)
{
    start_with(datagen::sample_chritm_archive());
    std::vector<int32_t> charas;
    for (int32_t c = 0; c < kChritmCharaCount; ++c)
        if (c != 19) charas.push_back(c);
    for (int32_t c : charas) chritm_table_request_one(c, c);
    MotionRoot::pass_while([] { return chritm_tables_parse(); });
    MotionRoot::output();
    PlayerRecord record;
    std::memset(record.owned_items, 0xFF, sizeof(record.owned_items));
    for (int32_t c : charas) {
        ASSERT_NE(chritm_table_of(c), nullptr) << c;
        for (int32_t costume = 0; costume <= 9; ++costume) EXPECT_TRUE(costume_available(c, costume, &record)) << c;
        EXPECT_NE(item_table(c, 12), nullptr);
    }
    EXPECT_EQ(MotionRoot::output(), "");
}

TEST_F(ChritmTableLoad, CostumesOwnershipListsAndNgItems)
{
    start_with(datagen::sample_chritm_archive());
    load({0, 5});
    PlayerRecord record;
    std::memset(record.owned_items, 0, sizeof(record.owned_items));
    EXPECT_FALSE(costume_available(0, 0, &record));
    for (int32_t item = 1; item <= 4; ++item) record.owned_items[0] |= 1ull << item;
    EXPECT_TRUE(costume_available(0, 0, &record));
    EXPECT_FALSE(costume_available(19, 0, &record));

    // The lists are counted: built twice, they empty only after the second release.
    rob_item_slot_lists_build();
    rob_item_group_lists_build();
    rob_item_slot_lists_build();
    EXPECT_EQ(rob_item_slot_list(0)[19], (std::vector<int32_t>{2}));
    EXPECT_TRUE(rob_item_slot_list(1)[19].empty());  // not loaded
    EXPECT_EQ(rob_item_group_list(5)[2], (std::vector<int32_t>{3, 4}));
    EXPECT_EQ(rob_item_slot_list(21), nullptr);
    rob_item_slot_lists_release();
    EXPECT_EQ(rob_item_slot_list(0)[19].size(), 1u);
    rob_item_slot_lists_release();
    EXPECT_TRUE(rob_item_slot_list(0)[19].empty());
    rob_item_group_lists_release();
    EXPECT_TRUE(rob_item_group_list(5)[2].empty());

    // The platform fills no NG item and no override.
    ng_item_bits_refresh();
    item_name_overrides_refresh();
    item_point_overrides_refresh();
    EXPECT_EQ(is_ng_item(0, 1), 0);
    EXPECT_EQ(rob_item_ng_check(0, 1), 1);
    EXPECT_EQ(rob_item_ng_check(21, 1), 1);
    EXPECT_EQ(rob_item_point_override(0, 1), -1);
    EXPECT_STREQ(rob_item_name_override(0, 1), "");
}

}  // namespace
