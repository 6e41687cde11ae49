// The item texture size table: sizes, costume totals and the largest-texture search.
#include <gtest/gtest.h>

#include <string>

#include "arcade/src/item/item_tex_size.h"
#include "arcade/src/objset/objset.h"
#include "tests/motion/motion_root.h"
#include "tests/support/chritm_tables.h"
#include "tools/datagen/objset_writers.h"

namespace {

TEST(ItemTexSize, SizesAndCostumeTotals)
{
    EXPECT_EQ(item_texture_size(0, 0), 605216u);
    EXPECT_EQ(item_texture_size(0, 3), 174192u);
    EXPECT_EQ(item_object_texture_size(0, 12), 88u);
    EXPECT_EQ(item_texture_size(0, 4), 0u);  // no item there
    EXPECT_EQ(item_texture_size(20, 0), 0u);
    int32_t set[24] = {};
    EXPECT_EQ(costume_texture_size(0, set), 605216u);
    EXPECT_EQ(costume_texture_size(1, set), 611200u);
    EXPECT_EQ(costume_texture_size(18, set), 652192u);
    set[1] = 1;
    set[5] = 1;  // counted twice
    set[9] = 12;
    EXPECT_EQ(costume_texture_size(0, set), 605216u + 2 * 82192u + 128u);
}

TEST(ItemTexSize, LargestTextureItemPerSlot)
{
    MotionRoot root;
    root.put_sample_files();
    // Object sets named after object numbers 1, 2 and 3 of character 0's row, and one whose
    // name carries no number.
    std::vector<datagen::ObjsetDbSetIn> sets(4);
    const char* names[4] = {"TORITM001", "TORITM002", "TORITM003", "TORITM"};
    for (uint32_t i = 0; i < 4; ++i) {
        sets[i].name = names[i];
        sets[i].id = 100 + i;
    }
    root.put("rom/objset/obj_db.bin", datagen::objset_db_image(sets));
    ASSERT_TRUE(root.start());
    load_objset_db();
    // Slot 1: 418040 against 2973492; slot 2: 877524 against 2 x 418040; slot 3: a tie;
    // slot 4: a set without a size (its name carries no number).
    datagen::ChritmTableIn t;
    t.entries.resize(8);
    const int32_t slots[8] = {-1, 1, 1, 2, 2, 3, 3, 4};
    const int32_t a[8] = {-1, 101, 100, 102, 101, 102, 102, 103};
    for (size_t i = 0; i < 8; ++i) {
        t.entries[i].slot = slots[i];
        t.entries[i].objset_a = a[i];
    }
    t.entries[4].objset_b = 101;
    load_chritm_tables(root.root(), datagen::chritm_archive_image({{datagen::chritm_member_name(0),
                                                                     datagen::chritm_table_image(t)}}),
                       {0});
    MotionRoot::output();

    int32_t out[24];
    for (int32_t& item : out) item = -7;
    find_largest_texture_items(out, 19);  // no table: untouched, silent
    EXPECT_EQ(out[0], -7);
    EXPECT_EQ(MotionRoot::output(), "");

    find_largest_texture_items(out, 0);
    EXPECT_EQ(out[0], 0);  // no item for the slot
    EXPECT_EQ(out[1], 2);
    EXPECT_EQ(out[2], 3);
    EXPECT_EQ(out[3], 6);  // equal sizes: the later item
    EXPECT_EQ(out[4], 7);
    const std::string log = MotionRoot::output();
    for (const char* line : {"item_no[0]=0, size=0\n", "item_no[1]=2, size=2973492\n", "item_no[3]=6, size=877524\n",
                             "item_no[4]=7, size=0\n", "sum_size=4728540\n"})
        EXPECT_NE(log.find(line), std::string::npos) << line << log;
    EXPECT_EQ(rob_item_entry(0, 2)->size_cache, 2973492);
}

}  // namespace
