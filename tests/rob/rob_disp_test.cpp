// The fighter display's choices: the drink colour of character 3, character 20's tint program
// forward and back, the fighter light's values, and the display task's frame clamps.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "arcade/src/motion/frame_command_table.h"
#include "arcade/src/motion/motion.h"
#include "arcade/src/objset/skin_disp.h"
#include "arcade/src/rob/rob_chara_data.h"
#include "arcade/src/rob/rob_disp.h"
#include "arcade/src/rob/rob_management.h"
#include "arcade/src/rob/rob_systems.h"

namespace {

TEST(RobDispColor, DrinkPointsTintCharacterThree)
{
    static_objects_rob_display();
    struct Case {
        int32_t chara;
        int32_t drink;
        float g;  // green and blue; red and alpha stay 1
    };
    const Case cases[] = {{3, 0, 1.0f}, {3, 20, 0.75f}, {3, 40, 0.5f}, {3, 60, 0.5f}, {3, -7, 1.0f}, {4, 40, 1.0f}};
    for (const Case& c : cases) {
        float color[4];
        rob_disp_fighter_color(c.chara, c.drink, color);
        EXPECT_FLOAT_EQ(color[0], 1.0f) << c.drink;
        EXPECT_FLOAT_EQ(color[1], c.g) << c.chara << " " << c.drink;
        EXPECT_FLOAT_EQ(color[2], c.g) << c.chara << " " << c.drink;
        EXPECT_FLOAT_EQ(color[3], 1.0f) << c.drink;
    }
}

TEST(RobDispTint, CharacterTwentyRunsItsStepsForwardAndBack)
{
    RobImpl rob;
    rob.chara_id = 20;
    rob.costume = 0;
    RobTintProgram& t = rob.disp->tint;
    t.setup(rob.detail);
    const auto at = [&](float r, float g, float b) {
        return std::fabs(t.current[0] - r) < 1e-4f && std::fabs(t.current[1] - g) < 1e-4f &&
               std::fabs(t.current[2] - b) < 1e-4f;
    };
    for (int i = 0; i < 5; ++i) t.update();
    EXPECT_TRUE(at(1.0f, 0.8f, 0.8f));  // stance 0 stays at the first colour
    rob.state.action.kamae = 1;
    int frames = 0;
    while (!at(1.0f, 1.0f, 1.0f) && frames < 100) {
        t.update();
        ++frames;
    }
    EXPECT_EQ(frames, 1 + 7);  // one frame to leave state 0, seven to white
    frames = 0;
    while (!at(0.0f, 0.0f, 0.0f) && frames < 200) {
        t.update();
        ++frames;
    }
    EXPECT_NEAR(frames, 60, 1);
    frames = 0;
    while (!at(0.3f, 0.0f, 0.1f) && frames < 100) {
        t.update();
        ++frames;
    }
    EXPECT_NEAR(frames, 7, 1);
    // Back to stance 0: the same steps backwards.
    rob.state.action.kamae = 0;
    frames = 0;
    while (!at(1.0f, 0.8f, 0.8f) && frames < 300) {
        t.update();
        ++frames;
    }
    EXPECT_LT(frames, 300);
    EXPECT_GT(frames, 70);

    // Other characters and costumes have no program.
    rob.costume = 4;
    t.setup(rob.detail);
    EXPECT_EQ(t.state, -1);
    rob.chara_id = 3;
    rob.costume = 0;
    t.setup(rob.detail);
    t.update();
    EXPECT_LT(t.current[0], 0.0f);
}

TEST(RobDispLight, TheFighterLightFollowsBoneThirteen)
{
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const float light0[3] = {0.0f, 0.0f, 1.0f};  // in the bone's axes: only its z, flattened away
    RobFighterLight l = rob_fighter_light(1, identity, light0);
    // v = (0, 0, 1) (z forced to 0.01, normalised): u = (1, 0).
    EXPECT_NEAR(l.position[0], 0.38f, 1e-6f);
    EXPECT_NEAR(l.position[1], 0.0f, 1e-6f);
    EXPECT_NEAR(l.position[2], -0.038f, 1e-6f);
    const float n = std::sqrt(1.0f + 0.15f * 0.15f);
    EXPECT_NEAR(l.direction[0], -1.0f / n, 1e-6f);
    EXPECT_NEAR(l.direction[2], 0.15f / n, 1e-6f);
    EXPECT_NEAR(l.intensity, 0.1f + 0.15f, 1e-6f);  // character 1: base 0.1, scale 0.15
    // A light from +x lights nothing beyond the base.
    const float side[3] = {1.0f, 0.0f, 0.0f};
    l = rob_fighter_light(6, identity, side);
    EXPECT_NEAR(l.intensity, 0.08f + 0.05f * (1.0f - 1.0f / std::sqrt(1.0001f)), 1e-6f);
    l = rob_fighter_light(12, identity, light0);
    EXPECT_NEAR(l.intensity, 0.08f + 0.15f, 1e-6f);
}

TEST(RobDispHeld, TheMotionChoosesTheHandMirrored)
{
    RobImpl rob;
    MhdFrameCmdContext context{};
    context.rob = &rob;
    context.state = &rob.state;
    const struct {
        int16_t value;
        bool mirrored;
        int32_t hand;
    } cases[] = {{1, false, 1}, {1, true, 2}, {2, false, 2}, {2, true, 1}, {3, true, 0}};
    for (const auto& c : cases) {
        rob.state.mot.motion_state_bits = c.mirrored ? 0x08 : 0;
        context.cmd_set_display_side(&c.value, nullptr);
        EXPECT_EQ(rob.disp->held_hand, c.hand) << c.value << c.mirrored;
    }
}

TEST(RobDispTask, FramesAreClampedAndNullFightersSkipped)
{
    RobImpl rob;
    TaskRobDisp task;
    const std::vector<RobImpl*> list = {nullptr, &rob};
    task.set_robs(list);
    EXPECT_EQ(task.robs, list);  // the null entry is kept
    EXPECT_TRUE(task.init());
    EXPECT_EQ(rob.disp_ready, 1);
    rob.motion->set_frame(-3.0f);
    task.ctrl();
    EXPECT_EQ(rob.motion->get_frame(), 0.0f);
    rob.motion->set_frame(rob.motion->get_frame_count() + 5.0f);
    task.ctrl();
    EXPECT_EQ(rob.motion->get_frame(), rob.motion->get_frame_count());
    rob.request_reset();
    task.ctrl();
    EXPECT_EQ(rob.reset_request, 0);
    // Inactive: no colour is written.
    rob.disp->color[1] = 0.25f;
    task.disp();
    EXPECT_EQ(rob.disp->color[1], 0.25f);
    rob.state.flags0 |= kRobActive;
    rob.chara_id = 3;
    rob.state.action.drank_point = 20;
    static_objects_rob_display();
    task.disp();
    EXPECT_FLOAT_EQ(rob.disp->color[1], 0.75f);
    EXPECT_TRUE(task.dest());
    EXPECT_TRUE(task.robs.empty());
}

}  // namespace

namespace {

// Bones first..first+count-1.
std::vector<int32_t> bone_run(int32_t first, int32_t count)
{
    std::vector<int32_t> b;
    for (int32_t i = 0; i < count; ++i) b.push_back(first + i);
    return b;
}

TEST(RobDispShadow, PartsMergeInGroupsUnderSixtyFourBones)
{
    std::vector<int32_t> bones[31];
    bool eligible[31] = {};
    // Parts 1 to 3 share 40 bones: one group.
    for (int32_t n : {1, 2, 3}) {
        bones[n] = bone_run(0, 40);
        eligible[n] = true;
    }
    RobShadowGroups g = rob_disp_group_shadow_parts(bones, eligible);
    ASSERT_EQ(g.groups.size(), 1u);
    EXPECT_EQ(g.groups[0], (std::vector<int32_t>{1, 2, 3}));

    // Part 4 would push the group to 70 bones: it starts the next group; part 5 still fits the
    // first; part 6 is not eligible (its flags or its attachment keep it out).
    bones[4] = bone_run(100, 30);
    eligible[4] = true;
    bones[5] = bone_run(40, 10);
    eligible[5] = true;
    bones[6] = bone_run(0, 1);
    g = rob_disp_group_shadow_parts(bones, eligible);
    ASSERT_EQ(g.groups.size(), 2u);
    EXPECT_EQ(g.groups[0], (std::vector<int32_t>{1, 2, 3, 5}));
    EXPECT_EQ(g.groups[1], (std::vector<int32_t>{4}));
    EXPECT_TRUE(g.own_shadow.empty());

    // A part of 64 bones of its own never fits a group: it casts its own shadow, and the grouping
    // still ends.
    bones[7] = bone_run(200, 64);
    eligible[7] = true;
    g = rob_disp_group_shadow_parts(bones, eligible);
    EXPECT_EQ(g.groups.size(), 2u);
    EXPECT_EQ(g.own_shadow, std::vector<int32_t>{7});
    // Part 0 (the one-skin object) never merges.
    eligible[0] = true;
    bones[0] = bone_run(0, 3);
    EXPECT_EQ(rob_disp_group_shadow_parts(bones, eligible).groups[0].front(), 1);
}

}  // namespace

namespace {

TEST(RobDispEntry, FlagsOfTheFighterAndItsParts)
{
    rob_disp_set_stage_entry_bytes(1, 1);
    EXPECT_EQ(rob_disp_entry_flags(0, 5), 0x505u);
    EXPECT_EQ(rob_disp_entry_flags(1, 4), 0x501u);
    EXPECT_EQ(rob_disp_entry_flags(-1, 5), 0x500u);  // no shadow slot: neither 0x1 nor 0x4
    struct Case {
        uint32_t part_flags;
        bool attachment;
        uint32_t flags;
    };
    const Case cases[] = {
        {0, false, 0x500}, {1, false, 0x500}, {2, false, 0}, {4, false, 0x505},
        {5, false, 0x500}, {0, true, 0x505},  {6, false, 5}, {7, true, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(rob_disp_part_entry_flags(c.part_flags, c.attachment), c.flags) << c.part_flags << c.attachment;
    rob_disp_set_stage_entry_bytes(0, 1);
    EXPECT_EQ(rob_disp_part_entry_flags(0, false), 0x400u);
    rob_disp_set_stage_entry_bytes(0, 0);
    EXPECT_EQ(rob_disp_entry_flags(0, 5), 0x5u);
}

TEST(RobDispEntry, ShadowFloor)
{
    const float standing[5] = {0.9f, 0.1f, 0.1f, 1.2f, 1.3f};
    const float low[5] = {0.9f, -0.2f, 0.1f, 1.2f, 1.3f};
    const float barely[5] = {0.9f, -0.19f, 0.1f, 1.2f, 1.3f};
    EXPECT_EQ(rob_disp_shadow_floor(standing), 0.05f);
    EXPECT_EQ(rob_disp_shadow_floor(low), -0.5f);
    EXPECT_EQ(rob_disp_shadow_floor(barely), 0.05f);
}

TEST(RobDispParts, BindingALook)
{
    RobDisp d;
    d.set_part(0x10003, 3);  // no skeleton yet
    EXPECT_EQ(d.get_node_object(3), -1);

    prj::vecmath::Matrix4f matrices[2];
    Node nodes[2];
    for (int i = 0; i < 2; ++i) nodes[i].matrix = nodes[i].matrix_unscaled = &matrices[i];
    d.set_skeleton(nodes, 2, 2);
    EXPECT_EQ(d.bone_matrices, &matrices[0]);
    EXPECT_EQ(d.get_part(7)->tag, 7u);
    d.set_body_part(3, 0x10003);
    d.set_body_part(15, 0x10004);  // not a body part
    d.set_item_part(15, 0x20001);
    d.set_item_part(14, 0x20002);  // not an item part
    EXPECT_EQ(d.get_node_object(3), 0x10003);
    EXPECT_EQ(d.get_node_object(15), 0x20001);
    EXPECT_EQ(d.get_node_object(14), -1);
    EXPECT_EQ(d.get_node_object(31), -1);
    EXPECT_EQ(d.get_part(31), nullptr);
    EXPECT_EQ(d.get_part(3)->rob_disp, &d);

    d.set_one_skin(true);
    EXPECT_EQ(d.first_part, 0);
    EXPECT_EQ(d.part_count, 1);
    d.set_one_skin(false);
    EXPECT_EQ(d.first_part, 1);
    EXPECT_EQ(d.part_count, 30);

    // "Hidden" setters clear their bit when on and set it when off.
    d.set_part_hidden1(4, false);
    d.set_part_hidden4(4, false);
    EXPECT_EQ(d.part_flags[4], 5u);
    d.set_part_hidden1(4, true);
    EXPECT_EQ(d.part_flags[4], 4u);
    d.set_shadow_slot(2);
    EXPECT_EQ(d.shadow_slot, -1);
    d.set_shadow_slot(1);
    EXPECT_EQ(d.shadow_slot, 1);

    d.reset();
    EXPECT_EQ(d.get_node_object(3), -1);
    EXPECT_EQ(d.get_part(3)->tag, 0xDEADBEEFu);
    EXPECT_EQ(d.shadow_slot, -1);
    EXPECT_EQ(d.nodes, nullptr);
}

TEST(RobDispParts, OneSkinCostumeAndItsObject)
{
    const struct {
        int32_t costume;
        bool one_skin;
    } costumes[] = {{14, true}, {13, false}, {0, false}, {-1, false}, {15, false}};
    for (const auto& c : costumes) EXPECT_EQ(is_one_skin_costume(c.costume), c.one_skin) << c.costume;
    const RobCharaData* row = get_chara_data_row(0);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(rob_one_skin_object(row, 2), row->one_skin_objects[2]);
    EXPECT_EQ(rob_one_skin_object(row, 13), row->plain_objects[0]);
    EXPECT_EQ(rob_one_skin_object(row, 14), row->plain_objects[1]);
    EXPECT_EQ(rob_one_skin_object(row, 15), -1);
    EXPECT_EQ(rob_one_skin_object(nullptr, 0), -1);
}

}  // namespace
