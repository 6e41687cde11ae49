// The default items of a new card and of the default-items edit, taken from the character's
// costume rows 0 and 1 of its item table: ids stored in item sets A and B, ownership bits set
// only for the ids a card keeps (below 1488; below 1000 for the edit).
#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "arcade/src/card/card_device.h"
#include "arcade/src/card/icrw.h"
#include "arcade/src/card/item_main.h"
#include "tests/support/chritm_tables.h"
#include "tools/datagen/card_writers.h"

namespace {

// Character 0: costume 0 wears 100 (slot 1) and 1500 (slot 2), costume 1 wears 1200 (slot 3).
datagen::Bytes chara_table()
{
    datagen::ChritmTableIn t;
    t.entries.resize(1501);
    for (int32_t c = 0; c < 3; ++c) {
        std::array<int32_t, 24> row = {};
        if (c == 0) {
            row[1] = 100;
            row[2] = 1500;
        } else {
            row[3] = 1200;
        }
        t.costume_rows.push_back(row);
    }
    return datagen::chritm_archive_image({{datagen::chritm_member_name(0), datagen::chritm_table_image(t)}});
}

bool owns(const CardRecord& r, int32_t id) { return (r.item_bits[id / 8] >> (id % 8)) & 1u; }

class IcrwItems : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(module_.start(), 0);
        load_chritm_tables(module_.root(), chara_table(), {0});
        ASSERT_TRUE(card_device_open(0));
        const datagen::Bytes image = datagen::card_image(datagen::CardImageDesc{});
        std::memcpy(card_get_image(0, kCardBlockWork, 0), image.data(), image.size());
    }
    static CardRecord& record() { return card_get_payload(0, kCardBlockWork, 0)->record; }

    BootModule module_{false};
};

TEST_F(IcrwItems, ANewCardOwnsItsDefaultItemsBelow1488)
{
    // Through the new-card request, as the card task writes it (every device status 0 completes
    // at once).
    TaskIcrw* task = get_icrw_task(0);
    ASSERT_NE(task, nullptr);
    task->side = 0;
    task->request = task->step = task->counter = 0;
    task->reader_state = task->lamp = task->card_loaded = 1;
    icrw_request_new_card(0, 0);
    for (int i = 0; i < 20 && task->request != kIcrwNone; ++i) task->icrw_step_request();
    EXPECT_EQ(task->result, 1);
    const CardRecord& r = record();
    EXPECT_EQ(r.item_set_a[1], 100);
    EXPECT_EQ(r.item_set_a[2], 1500);
    EXPECT_EQ(r.item_set_b[3], 1200);
    EXPECT_TRUE(owns(r, 100));
    EXPECT_TRUE(owns(r, 1200));
    int32_t owned = 0;
    for (uint8_t byte : r.item_bits) owned += __builtin_popcount(byte);
    EXPECT_EQ(owned, 2);  // 1500 is not kept on a card
}

TEST_F(IcrwItems, TheDefaultItemsEditOwnsIdsBelow1000)
{
    std::memset(record().item_bits, 0, sizeof(record().item_bits));
    record().chara = 0;
    icrw_give_default_items(0);
    const CardRecord& r = record();
    EXPECT_TRUE(owns(r, 100));
    EXPECT_FALSE(owns(r, 1200));
    EXPECT_EQ(r.item_set_b[3], 1200);
    EXPECT_EQ(r.flags_c & 0x14, 0x14);
    EXPECT_EQ(card_get_data_header(0, kCardBlockWork, 0)->write_counter, 1);
}

// The select screens write a picked look into the side's card record: the working card.
TEST_F(IcrwItems, TheCardRecordOfASideIsItsWorkingCard)
{
    EXPECT_EQ(card_get_record(0, true), reinterpret_cast<uint8_t*>(&record()));
    EXPECT_EQ(card_get_record(0, false), reinterpret_cast<uint8_t*>(&card_get_payload(0, kCardBlockWork, 1)->record));
    EXPECT_EQ(card_get_record(7, true), nullptr);
    EXPECT_EQ(card_get_record(-1, true), nullptr);
}

// Two equal costumes in a merge become the character's costumes 0 and 1 with its default items
// (costume rows 0 and 1 of its item table).
TEST_F(IcrwItems, MergingEqualCostumesTakesTheDefaultItemSets)
{
    ItemMain items;
    PlayerRecord older, newer, merged;
    older.character = newer.character = 0;
    older.colour_costume[0] = older.colour_costume[1] = 2;
    newer.colour_costume[0] = 6, newer.colour_costume[1] = 7;  // both in 5 to 9
    for (const PlayerRecord* r : {&older, &newer}) {
        items.merge_player_records(*r, *r, &merged);
        EXPECT_EQ(merged.colour_costume[0], 0);
        EXPECT_EQ(merged.colour_costume[1], 1);
        EXPECT_EQ(merged.equipment[0][1], 100);
        EXPECT_EQ(merged.equipment[0][2], 1500);
        EXPECT_EQ(merged.equipment[1][3], 1200);
    }
}

// The copies between records with no caller, and the item codes: bits 5 and 6 are the two flags,
// and a code the table of codes does not hold (the table holds none here) decodes to index 0.
TEST(ItemMainCopies, PupilMergePlayerCopyAndItemCodes)
{
    ItemMain items;
    PupilRecord older, newer, merged;
    copy_record_text(older.name, "OLD", sizeof older.name);
    copy_record_text(newer.name, "NEW", sizeof newer.name);
    newer.level = 12;
    items.merge_pupil_records(older, newer, &merged);
    EXPECT_STREQ(merged.name, "NEW");
    EXPECT_EQ(merged.level, 12);
    items.merge_pupil_records(older, newer, nullptr);

    PlayerRecord from, to;
    from.character = 7;
    copy_record_text(from.name, "SOMEONE", sizeof from.name);
    from.equipment[1][4] = 321;
    items.copy_player_fields(&to, &from);
    EXPECT_EQ(to.character, 7);
    EXPECT_STREQ(to.name, "SOMEONE");
    EXPECT_EQ(to.equipment[1][4], 321);
    items.copy_player_fields(&to, nullptr);
    EXPECT_EQ(to.character, 7);

    const struct {
        uint32_t code;
        bool a, b;
    } codes[] = {{0x00, false, false}, {0x20, true, false}, {0x40, false, true}, {0x1E7, true, true}, {0x19F, false, false}};
    for (const auto& c : codes) {
        int32_t index = -5;
        bool a = !c.a, b = !c.b;
        item_code_decode(c.code, &index, &a, &b);
        EXPECT_EQ(a, c.a) << c.code;
        EXPECT_EQ(b, c.b) << c.code;
        EXPECT_EQ(index, 0) << c.code;
    }
    // The search the decoder runs, on a table of its own: the position, 0 when not found.
    const uint32_t table[] = {0x101, 0x187, 0x11F};
    EXPECT_EQ(item_code_index(table, 3, 0x187), 1);
    EXPECT_EQ(item_code_index(table, 3, 0x11F), 2);
    EXPECT_EQ(item_code_index(table, 3, 0x1E7), 0);
    EXPECT_EQ(item_code_index(nullptr, 3, 0x101), 0);
}

}  // namespace
