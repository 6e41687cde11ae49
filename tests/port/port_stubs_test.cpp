// The placeholder tasks of absent arcade screens and the small port routines.
#include <gtest/gtest.h>

#include <string>

#include "port/port_stubs.h"
#include "port/task.h"

namespace {

class PlaceholderTasks : public ::testing::Test {
protected:
    void SetUp() override { task_manager_create(); }
    void TearDown() override { task_manager_release(); }
};

TEST_F(PlaceholderTasks, ClosingAndTouchAreaFinishAtOnceAndLeaveTheList)
{
    // As the end of the system start-up starts them.
    Task* closing = get_closing_task();
    Task* touch = get_touch_area_task();
    ASSERT_TRUE(start_task(closing, "CLOSING"));
    ASSERT_TRUE(start_task_pri(touch, "TOUCH AREA", 0));
    EXPECT_EQ(get_task_at(0), touch);  // priority 0 runs first

    // First pass: init, then ctrl, then dest, each finishing at once.
    ctrl_task();
    for (Task* t : {closing, touch}) {
        EXPECT_EQ(t->phase, TASK_PHASE_DEST) << t->name;
        EXPECT_EQ(t->next_phase, TASK_PHASE_FINISHED) << t->name;
        EXPECT_TRUE(is_task_registered(t)) << t->name;
    }
    disp_task();  // an ending task is not drawn

    // Second pass: the finished tasks leave the list.
    ctrl_task();
    EXPECT_FALSE(is_task_registered(closing));
    EXPECT_FALSE(is_task_registered(touch));
    EXPECT_EQ(get_task_count(), 0u);
}

TEST_F(PlaceholderTasks, DebugCostumeTaskIsNeverAliveUnlessStarted)
{
    Task* costume = get_debug_costume_task();
    ASSERT_NE(costume, nullptr);
    EXPECT_FALSE(is_task_alive(costume));  // what the select screens ask
    EXPECT_FALSE(kill_task(costume));

    // Started by hand it keeps running until killed.
    ASSERT_TRUE(start_task(costume, "DBG_COSTUME"));
    for (int frame = 0; frame < 3; ++frame) ctrl_task();
    EXPECT_TRUE(is_task_running(costume));
    ASSERT_TRUE(kill_task(costume));
    ctrl_task();
    ctrl_task();
    EXPECT_FALSE(is_task_alive(costume));
}

TEST(PortRoutines, ItemPatchArchiveNameAndDataRoot)
{
    EXPECT_EQ(get_item_patch_suffix(), "_ZTEM_6000");
    EXPECT_EQ(get_data_root_string() + "ram/databank/gm_itm_patch" + get_item_patch_suffix() + ".farc",
              "ram/databank/gm_itm_patch_ZTEM_6000.farc");
}

TEST(PortRoutines, ItemTableClearZeroesTheTwentyOneBlocksOnly)
{
    constexpr int kWords = kItemTableCharacters * kItemTableBlockWords;
    uint64_t table[kWords + 1];
    for (uint64_t& w : table) w = 0x0123456789ABCDEFull;
    item_table_clear(table);
    for (int i = 0; i < kWords; ++i) ASSERT_EQ(table[i], 0u) << i;
    EXPECT_EQ(table[kWords], 0x0123456789ABCDEFull);
    item_table_clear(nullptr);
}

}  // namespace
