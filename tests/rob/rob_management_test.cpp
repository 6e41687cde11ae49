// The fighter manager on the module started in-process: the slot rules, the versus chain with
// its thirteen tasks in their start order, the match clock, the single display and the loader's
// request rules with its end line.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "arcade/src/item/rob_item.h"
#include "arcade/src/motion/mot_db.h"
#include "arcade/src/motion/motion.h"
#include "arcade/src/rob/rob_disp.h"
#include "arcade/src/rob/rob_load.h"
#include "arcade/src/rob/rob_management.h"
#include "port/frame_timer.h"
#include "port/task.h"
#include "sl/qel_sl_memory.h"
#include "tests/support/chritm_tables.h"
#include "tests/support/rob_match_fixture.h"

namespace {

Task* find_task(const char* name)
{
    for (size_t i = 0; Task* t = get_task_at(i); ++i)
        if (std::strcmp(get_task_name(t), name) == 0 && is_task_alive(t)) return t;
    return nullptr;
}

std::vector<std::string> live_task_names()
{
    std::vector<std::string> names;
    for (size_t i = 0; Task* t = get_task_at(i); ++i)
        if (is_task_alive(t)) names.push_back(get_task_name(t));
    return names;
}

class RobManagementTest : public RobMatchFixture {
protected:
    void TearDown() override
    {
        robs_->close_single(0);
        robs_->close_single(1);
        RobMatchFixture::TearDown();
    }
    // Frames until the loader has nothing left to do and the tasks that wait for it went on.
    static void settle_loads()
    {
        run(3);  // the tasks that post requests start and post them
        for (int i = 0; i < 40 && TaskRobLoad::is_busy(); ++i) run(1);
        run(8);
    }
    RobStartPos versus_entry() const
    {
        RobStartPos pos;
        pos.kind = 0;
        return pos;
    }
};

TEST_F(RobManagementTest, SlotRules)
{
    RobStartPos entry = versus_entry();
    EXPECT_EQ(robs_->entry_rob(21, &entry, 0), -1);  // no character: nothing changes
    EXPECT_FALSE(robs_->is_slot_used(0));
    EXPECT_EQ(robs_->entry_rob(3, &entry, 0), 0);
    run(1);
    EXPECT_EQ(find_task("ROB_TASK_VS"), nullptr);  // the chain waits for the second player
    EXPECT_EQ(find_task("ROB_VS_TIME"), nullptr);
    EXPECT_EQ(robs_->get_vs_time(), -1);
    EXPECT_EQ(robs_->entry_rob(5, &entry, 1), 1);
    run(1);
    EXPECT_NE(find_task("ROB_TASK_VS"), nullptr);
    EXPECT_NE(find_task("ROB_VS_TIME"), nullptr);
    EXPECT_EQ(get_task_multi_step(find_task("ROB_VS_TIME")), 1);
    // A third entry changes nothing.
    EXPECT_EQ(robs_->entry_rob(7, &entry, 2), -1);
    EXPECT_EQ(robs_->get_chara_id(0), 3);
    EXPECT_EQ(robs_->get_chara_id(1), 5);
    EXPECT_EQ(robs_->get_costume(1), 1);
    EXPECT_EQ(robs_->get_rob(1)->player_index, 1);
    const int32_t before = robs_->get_vs_time();
    run(3);
    EXPECT_EQ(robs_->get_vs_time(), before + 3);
    rob_vs_time_reset();  // the versus task, before each match
    EXPECT_EQ(robs_->get_vs_time(), 0);
    run(1);
    EXPECT_EQ(robs_->get_vs_time(), 1);
    robs_->close_rob_tasks();
    run(2);
    EXPECT_EQ(robs_->get_vs_time(), -1);
    EXPECT_EQ(robs_->get_rob(0), nullptr);
    EXPECT_EQ(robs_->get_rob(1), nullptr);
    EXPECT_EQ(robs_->get_chara_id(1), 5);  // a free slot still reads its fighter's last values
}

TEST_F(RobManagementTest, SingleBesideVersusStartsOnlyTheSingle)
{
    RobStartPos entry = versus_entry();
    ASSERT_EQ(robs_->entry_rob(0, &entry, 0), 0);
    RobStartPos single;
    single.kind = 3;
    ASSERT_EQ(robs_->entry_rob(2, &single, 0), 1);
    settle_loads();
    EXPECT_EQ(find_task("ROB_TASK_VS"), nullptr);
    EXPECT_NE(find_task("ROB_TASK_SINGLE"), nullptr);
    EXPECT_NE(find_task("ROB_DISP_SINGLE"), nullptr);
    EXPECT_TRUE(robs_->is_single_running(1));
    EXPECT_EQ(robs_->get_rob(1)->opponent, nullptr);
    EXPECT_EQ(robs_->get_rob_detail(1)->get_opponent(), nullptr);
    robs_->close_single(1);
    run(2);
    EXPECT_EQ(find_task("ROB_TASK_SINGLE"), nullptr);
    EXPECT_FALSE(robs_->is_slot_used(1));
}

TEST_F(RobManagementTest, VersusChainStartsInOrderAndPlacesBothFighters)
{
    RobStartPos entry = versus_entry();
    ASSERT_EQ(robs_->entry_rob(1, &entry, 0), 0);
    ASSERT_EQ(robs_->entry_rob(2, &entry, 0), 1);
    settle_loads();
    const std::vector<std::string> chain = {
        "ROB_AI",           "ROB_PREPARE_CONTROL", "ROB_PREPARE_ACTION",   "ROB_BASE",
        "ROB_COLLISION",    "ROB_INFO",            "ROB_COLLI_ATTACK",     "ROB_MOTION_MODIFIER",
        "ROB_SHORT_REPLAY_REC", "ROB_SHORT_REPLAY", "ROB_AI_LEARN",        "ROB_DISP",
        "ROB_SOUND",
    };
    std::vector<std::string> started;
    for (const std::string& name : live_task_names())
        if (name.rfind("ROB_", 0) == 0 && name != "ROB_TASK_VS" && name != "ROB_VS_TIME" && name != "ROB_CONTROL")
            started.push_back(name);
    EXPECT_EQ(started, chain);
    for (const std::string& name : chain) {
        Task* t = find_task(name.c_str());
        ASSERT_NE(t, nullptr) << name;
        EXPECT_EQ(get_task_multi_step(t), name == "ROB_SOUND" ? 0 : 1) << name;
    }
    RobImpl* a = robs_->get_rob(0);
    RobImpl* b = robs_->get_rob(1);
    EXPECT_EQ(a->opponent, b);
    EXPECT_EQ(b->opponent, a);
    EXPECT_TRUE(robs_->is_rob_active(0));
    EXPECT_EQ(robs_->get_vitality(1), 221);
    EXPECT_EQ(a->state.action.slots[0].kind, 2);
    EXPECT_EQ(robs_->get_rob_detail(0)->get_opponent(), b->detail);
    // The controller answers through the handle: control mode 1, one transition (the start of
    // the main machine, loaded with the character's control script) and a machine ready to run.
    const RobDetail* d = robs_->get_rob_detail(0);
    ASSERT_NE(a->ctrl_handle, nullptr);
    EXPECT_EQ(d->get_control_mode(), 1);
    EXPECT_EQ(d->get_vm_word_25(), 1);
    EXPECT_FALSE(d->is_script_halted());
    EXPECT_FALSE(d->get_vm_node_flag());
    EXPECT_FALSE(d->get_ctrl_flag_bit0());
    EXPECT_FALSE(d->get_ctrl_flag_bit1());
    robs_->set_round_start(0, 0, 180, 200);
    EXPECT_TRUE(robs_->get_body_push());
    EXPECT_EQ(robs_->get_vitality(0), 180);
    EXPECT_FLOAT_EQ(robs_->get_rob_root_pos(1)[0], 1.0f);
    robs_->close_rob_tasks();
    run(3);
    for (const std::string& name : chain) EXPECT_EQ(find_task(name.c_str()), nullptr) << name;
}

TEST_F(RobManagementTest, EquipItems)
{
    RobStartPos single;
    single.kind = 3;
    ASSERT_EQ(robs_->entry_rob(6, &single, 0), 0);
    load_chritm_tables(root_.root(), datagen::sample_chritm_archive(), {6});
    int32_t items[24] = {};
    // Every list offered clears the item scratch first, a refused one too.
    uint8_t* scratch = item_scratch();
    ASSERT_NE(scratch, nullptr);
    std::memset(scratch, 0xA5, kItemScratchSize);
    robs_->equip_items(0, items, nullptr);  // an all-zero list is refused
    EXPECT_EQ(robs_->get_rob_item(0)->item_ids[1], 0);
    for (uint32_t i = 0; i < kItemScratchSize; ++i) ASSERT_EQ(scratch[i], 0) << i;
    // The list is repaired by the equip rules before it is stored: an item beyond the table
    // and the missing trousers come from the costume row.
    items[0] = 501;
    items[1] = 1;
    robs_->equip_items(0, items, nullptr);
    EXPECT_EQ(robs_->get_rob_item(0)->item_ids[0], 0);
    EXPECT_EQ(robs_->get_rob_item(0)->item_ids[1], 1);
    EXPECT_EQ(robs_->get_rob_item(0)->item_ids[19], 2);
    EXPECT_EQ(items[0], 501);  // the caller's list stays as it was
    robs_->set_costume(0, 14);  // the one-skin costume wears no items
    items[0] = 0;
    items[19] = 2;
    items[1] = 0;
    robs_->equip_items_simple(0, items, nullptr);
    EXPECT_EQ(robs_->get_rob_item(0)->item_ids[1], 1);
    robs_->equip_items(5, items, nullptr);  // no such slot: nothing
}

// The customize screens' re-bind: the display takes the motion's skeleton, the slot's shadow and
// display flags 5; a free slot is left alone.
TEST_F(RobManagementTest, ItemMotionRebindsTheDisplay)
{
    RobStartPos single;
    single.kind = 3;
    ASSERT_EQ(robs_->entry_rob(6, &single, 0), 0);
    for (int32_t slot = 0; slot < 2; ++slot) {
        RobDisp* disp = robs_->get_rob_disp(slot);
        ASSERT_NE(disp, nullptr);
        disp->set_skeleton(nullptr, 0, 0);
        disp->shadow_slot = -1;
        disp->disp_flags = 0;
        robs_->set_rob_item_motion(slot);
    }
    const RobDisp* disp = robs_->get_rob_disp(0);
    Motion* motion = robs_->get_motion(0);
    ASSERT_NE(motion, nullptr);
    EXPECT_EQ(disp->nodes, motion->nodes());
    EXPECT_EQ(disp->node_count, motion->node_count());
    EXPECT_EQ(disp->matrix_count, motion->get_matrix_count());
    EXPECT_EQ(disp->shadow_slot, 0);
    EXPECT_EQ(disp->disp_flags, 5);
    EXPECT_EQ(robs_->get_rob_disp(1)->shadow_slot, -1);
    EXPECT_EQ(robs_->get_rob_disp(1)->disp_flags, 0);
    robs_->set_rob_item_motion(7);  // no such slot: nothing
}

TEST_F(RobManagementTest, LoaderRequestsAndEnd)
{
    RobImpl* rob = nullptr;
    RobStartPos single;
    single.kind = 3;
    ASSERT_EQ(robs_->entry_rob(4, &single, 0), 0);
    rob = robs_->get_rob(0);
    TaskRobLoad::start();
    settle_loads();
    ASSERT_NE(TaskRobLoad::get_work(), nullptr);
    EXPECT_FALSE(TaskRobLoad::is_busy());
    EXPECT_FALSE(TaskRobLoad::request_player(2, rob));
    EXPECT_FALSE(TaskRobLoad::request_player(0, nullptr));
    ASSERT_TRUE(TaskRobLoad::request_player(0, rob));
    EXPECT_EQ(TaskRobLoad::get_work()->players[0].requested.objset_id, 1004);
    settle_loads();
    EXPECT_FALSE(TaskRobLoad::is_busy());
    EXPECT_EQ(TaskRobLoad::get_work()->players[0].current.chara_id, 4);
    // The same request again changes nothing; one changed item id is a change.
    ASSERT_TRUE(TaskRobLoad::request_player(0, rob));
    ctrl_task();
    EXPECT_EQ(TaskRobLoad::get_work()->players[0].changed, 0);
    rob->item_work.item_ids[5] = 77;
    ASSERT_TRUE(TaskRobLoad::request_player(0, rob));
    ctrl_task();
    EXPECT_TRUE(TaskRobLoad::is_busy());
    settle_loads();
    EXPECT_EQ(TaskRobLoad::get_work()->players[0].current.item_ids[5], 77);
    // A costume-14 fighter has no item work.
    rob->costume = 14;
    ASSERT_TRUE(TaskRobLoad::request_player(1, rob));
    EXPECT_EQ(TaskRobLoad::get_work()->players[1].requested.item_work, nullptr);
    EXPECT_EQ(TaskRobLoad::get_work()->players[1].requested.objset_id, 2004);
    settle_loads();
    MotionRoot::output();
    TaskRobLoad::end();
    EXPECT_NE(MotionRoot::output().find("TaskRobLoad::end():2\n"), std::string::npos);
    run(1);
    EXPECT_NE(TaskRobLoad::get_work(), nullptr);
    TaskRobLoad::reset_requests();
    TaskRobLoad::end();
    EXPECT_NE(MotionRoot::output().find("TaskRobLoad::end():0\n"), std::string::npos);
    run(2);
    EXPECT_EQ(TaskRobLoad::get_work(), nullptr);
    EXPECT_FALSE(TaskRobLoad::is_busy());
    EXPECT_FALSE(TaskRobLoad::reset_player(0));
}

// Two single displays of one character share its motion file: changing one of them to another
// character keeps the shared file, and it goes only when the last player lets it go.
TEST_F(RobManagementTest, PlayersShareTheirCharactersData)
{
    // A root whose database also knows the motion files of characters 0 and 1 (ids 100, 101),
    // with the common motions the sample's common motion headers are for.
    root_.stop();
    const datagen::Bytes key = datagen::key_data_image(10, {{1, 0.5f, {}}}, false);
    std::vector<datagen::MotDbMotion> common;
    for (uint32_t id = 0x10; id <= datagen::kSampleLowAttackMotion; ++id) common.push_back({"CMN_" + std::to_string(id), id});
    root_.put("rom/mot_db.bin", datagen::mot_db_image({{"cmn", 24, common},
                                                        {"tor", 100, {{"TOR_STAND", 0x100}}},
                                                        {"nek", 101, {{"NEK_STAND", 0x101}}}},
                                                       {"n_hara", "kl_kosi"}));
    root_.put("rom/mot_tor.bin", datagen::mot_file_image({{key, {0}}}));
    root_.put("rom/mot_nek.bin", datagen::mot_file_image({{key, {0}}}));
    // Their motion headers load with them (a missing one would keep the loader waiting).
    root_.put("rom/rob/mothead_tor.bin", datagen::mhd_file_image(0x100, 0x100, {}));
    root_.put("rom/rob/mothead_nek.bin", datagen::mhd_file_image(0x101, 0x101, {}));
    ASSERT_TRUE(root_.start());
    kill_all_tasks();
    robs_ = get_rob_management();
    RobStartPos single;
    single.kind = 3;
    ASSERT_EQ(robs_->entry_rob(0, &single, 0), 0);
    ASSERT_EQ(robs_->entry_rob(0, &single, 0), 1);
    settle_loads();
    EXPECT_TRUE(is_mot_on_memory(0x100));
    EXPECT_EQ(TaskRobLoad::get_work()->players[1].current.chara_id, 0);
    MotionRoot::output();
    robs_->close_single(0);
    run(2);
    EXPECT_NE(MotionRoot::output().find("TaskRobLoad::end():1\n"), std::string::npos);
    ASSERT_EQ(robs_->entry_rob(1, &single, 0), 0);
    settle_loads();
    EXPECT_TRUE(is_mot_on_memory(0x101));
    EXPECT_TRUE(is_mot_on_memory(0x100));  // player 1 still holds it
    EXPECT_EQ(MotionRoot::output().find("free mot_file (tor)"), std::string::npos);
    robs_->close_single(1);
    run(2);
    EXPECT_FALSE(is_mot_on_memory(0x100));
    EXPECT_TRUE(is_mot_on_memory(0x101));
    robs_->close_single(0);
    run(3);
    const std::string log = MotionRoot::output();
    EXPECT_NE(log.find("TaskRobLoad::end():0\n"), std::string::npos) << log;
    EXPECT_EQ(TaskRobLoad::get_work(), nullptr);
    EXPECT_FALSE(is_mot_on_memory(0x101));
}

}  // namespace

namespace {

// A whole run in-process: two versus players entered, the chain running for some frames, the
// match closed and the module stopped: every block the module took is given back.
TEST(RobManagementRun, VersusChainStopsWithoutLeaks)
{
    MotionRoot root;
    root.put_sample_files();
    qel::sl::mem_stats_t before{};
    qel::sl::mem_get_stats(&before);
    ASSERT_TRUE(root.start());
    kill_all_tasks();
    RobManagement* robs = get_rob_management();
    ASSERT_NE(robs, nullptr);
    RobStartPos entry;
    entry.kind = 0;
    ASSERT_EQ(robs->entry_rob(10, &entry, 3), 0);
    ASSERT_EQ(robs->entry_rob(11, &entry, 4), 1);
    for (int i = 0; i < 12; ++i) {
        frame_timer_begin();
        ctrl_task();
        frame_timer_end();
        MotionRoot::settle_files();
    }
    EXPECT_NE(find_task("ROB_SOUND"), nullptr);
    EXPECT_GT(robs->get_vs_time(), 0);
    robs->close_rob_tasks();
    root.stop();
    qel::sl::mem_stats_t after{};
    qel::sl::mem_get_stats(&after);
    EXPECT_EQ(after.count, before.count);
    EXPECT_EQ(after.bytes, before.bytes);
}

}  // namespace
