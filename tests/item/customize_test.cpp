// The customize mode's parts: the camera table and its clamps, the view's motion frame and
// mirror, the customize equip rules, the equipment task's requests and its catalogue built from
// fixture tables.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#include "arcade/src/auth3d/camera.h"
#include "arcade/src/item/customize_mode.h"
#include "arcade/src/item/item_systems.h"
#include "arcade/src/item/item_table.h"
#include "arcade/src/motion/motion.h"
#include "cs/system_data.h"
#include "tests/motion/motion_root.h"
#include "tests/support/chritm_tables.h"
#include "tools/datagen/item_writers.h"

namespace {

// ---- camera ----

TEST(CustomizeCamera, RowsOfTheTable)
{
    const float* r = customize_camera_row(0, 0, 0);
    const float expected[11] = {3.25f, 0.7f, 1.25f, -0.05f, 0.7f, 0.15f, 35.0f, 0.2f, 1.8f, 10.0f, 40.0f};
    for (int i = 0; i < 11; ++i) EXPECT_FLOAT_EQ(r[i], expected[i]) << "column " << i;
    EXPECT_FLOAT_EQ(customize_camera_row(0, 0, 1)[0], 3.35f);
    EXPECT_FLOAT_EQ(customize_camera_row(0, 0, 1)[3], 0.05f);
    EXPECT_FLOAT_EQ(customize_camera_row(17, 1, 0)[0], 3.85f);
    EXPECT_FLOAT_EQ(customize_camera_row(17, 1, 1)[0], 3.85f);
    EXPECT_FLOAT_EQ(customize_camera_row(17, 0, 0)[0], 3.75f);
    EXPECT_EQ(customize_camera_row(25, 2, 1), customize_camera_row(0, 2, 1));
    EXPECT_FLOAT_EQ(customize_camera_row(19, 3, 1)[0], -0.83f);
    EXPECT_FLOAT_EQ(customize_camera_row(3, 2, 0)[6], 25.0f);
}

TEST(CustomizeCamera, OffsetsStayInTheRowsRangesAndOnlyResetMarksTheCamera)
{
    Camera* current = camera_get_current();
    CustomizeCamera camera;
    current->update_requested = current->changed = 0;
    camera.reset(0, 0, 0);
    EXPECT_TRUE(camera_is_changed());
    current->update_requested = current->changed = 0;

    CameraPose pose;
    camera.add_height(0, 100.0f, 0);
    EXPECT_FLOAT_EQ(camera.height, 1.1f);
    camera_get_pose(&pose);
    EXPECT_FLOAT_EQ(pose.view_point[1], 1.8f);
    EXPECT_FLOAT_EQ(pose.interest[1], 1.8f);
    camera.add_height(0, -100.0f, 0);
    EXPECT_FLOAT_EQ(camera.height, -0.5f);
    camera_get_pose(&pose);
    EXPECT_FLOAT_EQ(pose.view_point[1], 0.2f);

    camera.add_fov(0, 50.0f, 0);
    EXPECT_FLOAT_EQ(camera.fov, 5.0f);
    camera_get_pose(&pose);
    EXPECT_NEAR(pose.fov, 40.0f * 0.017453292f, 1e-6f);
    camera.add_fov(0, -50.0f, 0);
    EXPECT_FLOAT_EQ(camera.fov, -25.0f);
    camera_get_pose(&pose);
    EXPECT_NEAR(pose.fov, 10.0f * 0.017453292f, 1e-6f);

    // A quarter turn moves the eye from +x to -z.
    camera.add_yaw(0, 90.0f, 0);
    camera_get_pose(&pose);
    EXPECT_NEAR(pose.view_point[0], 1.25f, 1e-5f);
    EXPECT_NEAR(pose.view_point[2], -3.25f, 1e-5f);
    EXPECT_FALSE(camera_is_changed());
}

// ---- view ----

TEST(CustomizeView, FrameRunsToItsLengthAndFreezeHoldsFrameZero)
{
    CustomizeView view;
    view.length = 3.0f;
    std::vector<float> frames;
    for (int i = 0; i < 5; ++i) {
        frames.push_back(view.frame);
        view.step();
    }
    EXPECT_EQ(frames, (std::vector<float>{0, 1, 2, 0, 1}));

    view.toggle_freeze();
    view.step();
    EXPECT_EQ(view.frame, 0.0f);
    view.step();
    EXPECT_EQ(view.frame, 0.0f);
    view.toggle_freeze();
    frames.clear();
    for (int i = 0; i < 2; ++i) {
        frames.push_back(view.frame);
        view.step();
    }
    EXPECT_EQ(frames, (std::vector<float>{0, 1}));
}

TEST(CustomizeView, MirrorTwiceRestoresAndEachToggleAsksForAReset)
{
    CustomizeView view;
    Motion a, b;
    view.fighters[0].motion = &a;
    view.fighters[1].motion = &b;
    view.toggle_mirror();
    EXPECT_TRUE(view.is_mirrored());
    EXPECT_TRUE(a.get_flag2());
    EXPECT_TRUE(b.get_flag2());
    EXPECT_EQ(view.reset_request, 1);
    view.length = 10.0f;
    view.step();
    EXPECT_EQ(view.reset_request, 0);
    view.toggle_mirror();
    EXPECT_EQ(view.reset_request, 1);
    EXPECT_FALSE(view.is_mirrored());
    EXPECT_FALSE(a.get_flag2());
    EXPECT_FALSE(b.get_flag2());
    view.fighters[0].motion = view.fighters[1].motion = nullptr;
}

// ---- rules and catalogue ----

using List = std::array<int32_t, 24>;

List list_of(std::initializer_list<std::pair<int32_t, int32_t>> items)
{
    List list = {};
    for (const auto& [slot, item] : items) list[size_t(slot)] = item;
    return list;
}

// Character 0's items: hair 1 (slot 1) and trousers 2 (slot 19), both required; outer 3
// (slot 10); 4 in slot 1 excludes slot 0, where 5 goes; 10 (slot 10) may not be worn with
// costumes 5 and 6; 11 (slot 3) not with 7, 12 (slot 4) not with 8; 13 (slot 4); the chain
// 20 -> 21 -> 22 (slots 6, 7, 8, 2 points each). Catalogue items of slot 3: 30 (sort key 5) and
// 31 (sort key 2) owned, 32 not owned, 33 a dummy, 34 without slot, 35 and 36 not owned and in
// the last costume row. Eleven costume rows wear 1, 2 and 3 (the last also 35 and 36).
datagen::ChritmTableIn customize_table()
{
    datagen::ChritmTableIn t;
    t.entries.resize(40);
    auto item = [&](int32_t n, int32_t slot, int32_t points = 1) -> datagen::ChritmEntryIn& {
        datagen::ChritmEntryIn& e = t.entries[size_t(n)];
        e.slot = slot;
        e.points = points;
        return e;
    };
    item(1, 1);
    item(2, 19);
    item(3, 10);
    item(4, 1).exclusion_mask = 1u << 0;
    item(5, 0);
    item(10, 10).costume_mask = 1u << 5 | 1u << 6;
    item(11, 3).costume_mask = 1u << 7;
    item(12, 4).costume_mask = 1u << 8;
    item(13, 4);
    item(20, 6, 2).linked_item = 21;
    item(21, 7, 2).linked_item = 22;
    item(22, 8, 2);
    item(30, 3).sort_key = 5;
    item(31, 3).sort_key = 2;
    item(32, 3);
    item(33, 3).flags = 1;
    item(34, -1);
    item(35, 3);
    item(36, 3);
    List row = list_of({{1, 1}, {19, 2}, {10, 3}});
    for (int i = 0; i < 10; ++i) t.costume_rows.push_back(row);
    row[3] = 35;
    row[4] = 36;
    t.costume_rows.push_back(row);
    t.required_slots = 1u << 1 | 1u << 19;
    return t;
}

class CustomizeRules : public ::testing::Test {
protected:
    void SetUp() override
    {
        root_.put_sample_files();
        ASSERT_TRUE(root_.start());
        datagen::ChritmTableIn no_rows = customize_table();
        no_rows.costume_rows.clear();
        load_chritm_tables(root_.root(),
                           datagen::chritm_archive_image(
                               {{datagen::chritm_member_name(0), datagen::chritm_table_image(customize_table())},
                                {datagen::chritm_member_name(2), datagen::chritm_table_image(no_rows)}}),
                           {0, 2});
        MotionRoot::output();
    }
    MotionRoot root_;
};

TEST_F(CustomizeRules, ABodyItemUnderCostumeSevenRemovesWhatItsCostumeExcludes)
{
    List list = list_of({{1, 1}, {19, 2}, {3, 11}, {4, 12}, {10, 3}});
    equip_rule_apply(0, 7, list.data(), 10);
    EXPECT_EQ(list, list_of({{1, 1}, {19, 2}, {4, 12}, {10, 10}}));
}

TEST_F(CustomizeRules, AnItemTakenOffARequiredSlotLeavesTheCostumesDefault)
{
    List list = list_of({{1, 4}, {19, 2}});
    equip_rule_apply(0, 0, list.data(), 5);
    EXPECT_EQ(list, list_of({{0, 5}, {1, 1}, {19, 2}}));
}

TEST_F(CustomizeRules, LinkedItemsPointsAndRemovedItems)
{
    const List list = list_of({{1, 1}, {19, 2}, {4, 12}});
    List placed = list;
    equip_rule_apply(0, 0, placed.data(), 20);
    EXPECT_EQ(placed[6], 20);
    EXPECT_EQ(placed[7], 21);
    EXPECT_EQ(placed[8], 22);
    EXPECT_EQ(equip_rule_points(0, 0, list.data(), 20), 3 + 6);

    // Replacing the item of the chosen slot is not a removal.
    std::vector<int32_t> removed;
    equip_rule_removed(0, 0, list.data(), 13, &removed);
    EXPECT_TRUE(removed.empty());
    removed.clear();
    const List worn = list_of({{1, 4}, {19, 2}, {0, 13}});
    equip_rule_removed(0, 0, worn.data(), 5, &removed);
    EXPECT_EQ(removed, (std::vector<int32_t>{4}));
}

TEST_F(CustomizeRules, TheSameSetAndItemsWithAnotherCostumeStartNoLoad)
{
    customize::ItmEqTask task;
    const List items = list_of({{1, 1}, {19, 2}});
    setup_equip_task(&task, 0, 0, 0, items.data());
    EXPECT_FALSE(request_equip(&task, 0, 3, items.data()));
    EXPECT_EQ(task.changed, 0);
    EXPECT_EQ(task.costume, 0);
    const List other = list_of({{1, 1}, {19, 2}, {0, 5}});
    EXPECT_TRUE(request_equip(&task, 0, 3, other.data()));
    EXPECT_EQ(task.changed, 1);
    EXPECT_EQ(task.costume, 3);
    EXPECT_TRUE(request_equip(&task, 1, 3, other.data()));
}

TEST_F(CustomizeRules, TheCatalogueOfOwnedItemsAndTheirGroups)
{
    PlayerRecord* record = customize_player_record();
    ASSERT_NE(record, nullptr);
    std::memset(record->owned_items, 0, sizeof(record->owned_items));
    for (int32_t n : {3, 30, 31, 33, 34}) record->owned_items[n / 64] |= uint64_t(1) << (n % 64);
    // Groups {id, rarity, group id, group index, key}; the color entry makes 36 a medal base.
    std::vector<std::vector<std::vector<int32_t>>> groups(1);
    groups[0] = {{30, 0, 2, 1, 100}, {31, 0, 1, 0, 200}, {32, 0, 2, 0, 100},
                 {35, 0, 2, 2, 100}, {36, 0, 2, 3, 100}, {3, 0, 3, 0, 300}};
    std::vector<std::vector<std::vector<int32_t>>> colors(1);
    colors[0] = {{50, 0, 0, 0, 36, 1, 1}};
    datagen::Bytes group_image = datagen::gm_itm_binary_member(groups);
    datagen::Bytes color_image = datagen::gm_itm_binary_member(colors);
    item_table_parse_member(kGmItmGroup, group_image.data(), group_image.size());
    item_table_parse_member(kGmItmColor, color_image.data(), color_image.size());

    customize::ItmEqTask task;
    const List items = {};
    setup_equip_task(&task, 0, 0, 0, items.data());
    build_slot_items(&task);
    build_catalogue(&task);

    std::vector<customize::ItmEqTask::Item> list;
    get_slot_items(&task, 0, 3, &list);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].item, 31u);
    EXPECT_EQ(list[1].item, 30u);

    std::vector<gm_itm::ItemGroupData> slot;
    get_slot_groups(&task, 0, 3, &slot);
    ASSERT_EQ(slot.size(), 2u);
    EXPECT_EQ(slot[0].g_id, 200);
    EXPECT_EQ(slot[1].g_id, 100);

    // 32 not owned and listed, 35 a costume item without the medal flag left out, 36 listed.
    get_group_items(&task, 100, &list);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].item, 32u);
    EXPECT_EQ(list[0].flags, 0u);
    EXPECT_EQ(list[1].item, 30u);
    EXPECT_EQ(list[1].flags, 1u);
    EXPECT_EQ(list[2].item, 36u);
    EXPECT_EQ(list[2].flags, 12u);

    // Costumes 5 to 9 share row 5; slot 10's body list is rows 5 to 9 one after the other.
    get_slot_groups(&task, 6, 10, &slot);
    ASSERT_EQ(slot.size(), 1u);
    get_slot_groups_costume_body(&task, &slot);
    ASSERT_EQ(slot.size(), 5u);
    for (const gm_itm::ItemGroupData& g : slot) EXPECT_EQ(g.g_id, 300);
    get_slot_groups(&task, 10, 3, &slot);
    EXPECT_TRUE(slot.empty());
    get_slot_groups(&task, 0, 24, &slot);
    EXPECT_TRUE(slot.empty());
}

// A character without costume rows has no default items: a costume change keeps the set's
// items and empties its required slots.
TEST_F(CustomizeRules, ACostumeChangeWithoutCostumeRowsKeepsTheItems)
{
    PlayerRecord* record = customize_player_record();
    ASSERT_NE(record, nullptr);
    record->character = 2;
    std::memset(record->equipment, 0, sizeof(record->equipment));
    record->equipment[0][1] = 1;
    record->equipment[0][19] = 2;
    record->equipment[0][3] = 11;
    set_costumes(0, 3, 4);
    EXPECT_EQ(record->colour_costume[0], 3);
    EXPECT_EQ(record->colour_costume[1], 4);
    EXPECT_EQ(record->equipment[0][1], 0);
    EXPECT_EQ(record->equipment[0][19], 0);
    EXPECT_EQ(record->equipment[0][3], 11);
    MotionRoot::output();
    List list = list_of({{1, 4}, {19, 2}});
    equip_rule_apply(2, 0, list.data(), 5);
    EXPECT_EQ(list, list_of({{0, 5}, {19, 2}}));
}

// A fighter that cannot be registered (a character outside the roster) never loads: the visit
// says so, allows interrupts and ends instead of waiting for it.
TEST_F(CustomizeRules, AVisitWhoseFightersCannotBeRegisteredEnds)
{
    PlayerRecord* record = customize_player_record();
    ASSERT_NE(record, nullptr);
    record->character = 25;
    ASSERT_TRUE(CustomizeMode::init());
    EXPECT_FALSE(interrupt_allowed());
    bool done = false;
    for (int i = 0; i < 3 && !done; ++i) done = CustomizeMode::ctrl();
    EXPECT_TRUE(done);
    EXPECT_EQ(get_customize_mode()->state, 40);
    EXPECT_TRUE(interrupt_allowed());
    EXPECT_NE(MotionRoot::output().find("CustomizeMode: no display fighter in slot 0"), std::string::npos);
    EXPECT_TRUE(CustomizeMode::dest());
    kill_all_tasks();
}

}  // namespace
