// The stage task on the module started in-process over a collision fixture: the request rules,
// the load and release steps a frame at a time, the values of the loaded row and their
// fallbacks, the ring tests, the stage table's lookups, and the wind task under the stage.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "arcade/src/cloth/wind.h"
#include "arcade/src/effect/effect_task.h"
#include "arcade/src/render/object_draw.h"
#include "arcade/src/render/object_manager.h"
#include "arcade/src/stage/stage_data.h"
#include "arcade/src/stage/stage_start_angles.h"
#include "arcade/src/stage/stage_systems.h"
#include "arcade/src/stage/stage_task.h"
#include "port/frame_timer.h"
#include "port/task.h"
#include "tests/motion/motion_root.h"
#include "tools/datagen/field_coli_writer.h"

namespace {

// Runs the stage task frame by frame and reads its state number: 2, 3 and 4 while loading, 5 when
// ready, 7 and 8 while releasing, 0 when empty. request_stage leaves a number in `requested`, a
// later ctrl_task pass picks it up, and a release has to reach 0 before the next load begins. The
// getters answer from the loaded row, or with fallbacks when there is none. Stages 0 and 1 are the
// ones loaded, over a collision file whose floor outside the ring has the height given here,
// different from the 0 inside.
constexpr float kOutsideFloor = -3.0f;

// Starts the module, clears the tasks it brought along and keeps a pointer to the stage task,
// which the module owns. Tests open the task themselves, since opening is part of what they check.
class StageTaskTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        root_.put_sample_files();
        // The floor just outside the test stage's ring (half size 8) lies at -3.
        datagen::FieldColiFileIn coli;
        coli.polygons.push_back(datagen::field_floor(1, 0x100, 0.0f, 9.0f, 0.5f, kOutsideFloor));
        for (const char* file : {"rom/STGTST_COLI.000.bin", "rom/STGTS2_COLI.000.bin"})
            root_.put(file, datagen::field_coli_image(coli));
        ASSERT_TRUE(root_.start());
        // The killed tasks need a few frames to go. The stage task object itself stays, so it can
        // be fetched afterwards.
        kill_all_tasks();
        run(3);
        stage_ = get_task_stage();
        ASSERT_NE(stage_, nullptr);
        MotionRoot::output();
    }
    // A release takes several frames, so the task is closed and then run on while the module still
    // exists.
    void TearDown() override
    {
        close_stage_task();
        run(12);
    }
    // File reads are finished at the end of each frame. A load step that asked for a file finds it
    // ready in the next frame, which keeps the state sequences independent of the disk.
    static void run(int frames)
    {
        for (int i = 0; i < frames; ++i) {
            frame_timer_begin();
            ctrl_task();
            frame_timer_end();
            MotionRoot::settle_files();
        }
    }
    // Frames until the state is `until` (at most 30); the state after each frame.
    std::vector<int> states_until(int until)
    {
        std::vector<int> seen;
        // The limit ends a load that hangs, so the caller must check the state afterwards. If the
        // state is already reached, no frame runs and the list is empty.
        for (int i = 0; i < 30 && stage_->state != until; ++i) {
            run(1);
            seen.push_back(stage_->state);
        }
        return seen;
    }
    // open_stage_task answers false when it succeeds. A failed ASSERT leaves this helper but not
    // the test that called it.
    void open_and_load(int32_t stage)
    {
        ASSERT_FALSE(open_stage_task("STAGE", 0));
        request_stage(stage);
        states_until(5);
        ASSERT_EQ(stage_->state, 5);
        ASSERT_FALSE(is_stage_loading());
    }

    MotionRoot root_;
    TaskStage* stage_ = nullptr;
};

// Stage numbers run from 0 to 40, and -1 in `requested` means that none is waiting.
TEST_F(StageTaskTest, RequestRules)
{
    ASSERT_FALSE(open_stage_task("STAGE", 0));
    request_stage(41);
    EXPECT_EQ(MotionRoot::output(), "Error: invalid stage number (41)\n");
    EXPECT_EQ(stage_->requested, -1);
    request_stage(40);
    EXPECT_EQ(stage_->requested, 40);
    EXPECT_FALSE(is_stage_loading());  // a pending request is not a load yet
    request_stage(-1);                 // withdraws, although no stage is loaded either
    EXPECT_EQ(stage_->requested, -1);
    request_stage(-2);
    stage_->request(41);
    // Neither -2 nor a 41 given straight to the task changes what is waiting.
    EXPECT_EQ(stage_->requested, -1);
    request_stage(0);
    run(1);
    EXPECT_EQ(get_stage_number(), 0);
    request_stage(0);  // the stage being loaded
    // Frame one has already taken the request for stage 0, so asking for it again adds nothing to
    // do.
    EXPECT_EQ(stage_->requested, -1);
}

// With files settled after each frame the state climbs by at most one per frame. It may stay in
// place, as state 3 does, but may not skip a step.
TEST_F(StageTaskTest, LoadsOneStepAFrameAndKnowsItsRing)
{
    ASSERT_FALSE(open_stage_task("STAGE", 0));
    request_stage(0);
    const std::vector<int> seen = states_until(5);
    ASSERT_GE(seen.size(), 4u);
    EXPECT_EQ(seen[0], 2);
    EXPECT_EQ(seen[1], 3);
    // The light files take their frames in state 3.
    EXPECT_NE(std::find(seen.begin(), seen.end(), 4), seen.end());
    EXPECT_EQ(seen.back(), 5);
    for (size_t i = 1; i < seen.size(); ++i) EXPECT_LE(seen[i] - seen[i - 1], 1);
    // Half of the ring size of 16 that is checked below.
    EXPECT_EQ(stage_ring_half_size(), 8.0f);
    EXPECT_EQ(stage_outside_floor_height(), kOutsideFloor);
    struct Case {
        float x, z, margin, floor;
    };
    // The ring is a square tested on x and z by distance from the centre. 8.1 lies outside the
    // half size of 8, and so does -8.5, but with a margin of 1 the limit is 9 and 8.5 counts as
    // inside.
    for (const Case& c : {Case{7.9f, -7.9f, 0, 0}, Case{8.1f, 0, 0, kOutsideFloor}, Case{0, -8.5f, 0, kOutsideFloor},
                          Case{8.5f, 0, 1, 0}}) {
        const float p[3] = {c.x, 0, c.z};
        EXPECT_EQ(stage_outside_ring_height_margin(p, c.margin), c.floor) << c.x << " " << c.z;
        // The expected answer can be read off the height because the floor outside is -3 and the
        // one inside is 0.
        EXPECT_EQ(stage_outside_ring_margin(p, c.margin), c.floor != 0) << c.x << " " << c.z;
    }
    EXPECT_EQ(get_effect_manager()->state, EFFECT_MANAGER_RUNNING);
    EXPECT_EQ(get_stage_ring_size(0), 16.0f);
    EXPECT_EQ(get_stage_ring_type(), 0);
    // Nothing in the load may ask for a row value before the row is set, as that would print this
    // line.
    EXPECT_EQ(MotionRoot::output().find("stage is not read yet."), std::string::npos);
}

TEST_F(StageTaskTest, ARequestWhileReadyReleasesThenLoads)
{
    open_and_load(0);
    request_stage(1);
    std::vector<int> seen;
    // The state is already 5 when the loop begins, so the empty list is what lets the first frame
    // run.
    for (int i = 0; i < 30 && (seen.empty() || stage_->state != 5); ++i) {
        run(1);
        seen.push_back(stage_->state);
    }
    // The states in the order they were seen (the ending effect tasks may hold state 7 a frame).
    seen.erase(std::unique(seen.begin(), seen.end()), seen.end());
    // The old stage passes through release and reaches 0 before the new one starts at 2.
    EXPECT_EQ(seen, (std::vector<int>{7, 8, 0, 2, 3, 4, 5}));
    EXPECT_EQ(get_stage_number(), 1);
    EXPECT_EQ(get_stage_ring_size(0), 12.0f);
    EXPECT_EQ(get_stage_ring_size(1), 12.0f);
    EXPECT_EQ(stage_ring_half_size(), 6.0f);
}

// A request made during a load does not break it off. It waits in `requested` until the task has
// come round to state 0.
TEST_F(StageTaskTest, ARequestWhileLoadingWaitsForTheLoad)
{
    ASSERT_FALSE(open_stage_task("STAGE", 0));
    request_stage(0);
    run(1);
    request_stage(1);
    // Stage 0 is in the middle of its load, yet the answer is false as long as another request
    // waits. False therefore does not mean that the requested stage is ready.
    EXPECT_FALSE(is_stage_loading());
    run(1);
    EXPECT_EQ(stage_->state, 3);  // the load goes on
    states_until(0);
    // At state 0 the old stage is gone and the request is still there; a following frame takes it.
    EXPECT_EQ(stage_->requested, 1);
    states_until(5);
    EXPECT_EQ(get_stage_number(), 1);
}

TEST_F(StageTaskTest, ADamagedCollisionFileStillCompletesTheLoad)
{
    datagen::FieldColiFileIn coli;
    coli.version = 1009;
    coli.polygons.push_back(datagen::field_floor(1, 0x100, 0.0f, 7.0f, 0.5f, kOutsideFloor));
    // Replaces the good file from SetUp. It has to be written before stage 1 is requested, since
    // the load reads it then.
    root_.put("rom/STGTS2_COLI.000.bin", datagen::field_coli_image(coli));
    open_and_load(1);
    EXPECT_NE(MotionRoot::output().find("Invalid Field-Collision data."), std::string::npos);
    // -1001 is the height given when there is no floor, so callers get a number even after a
    // rejected file.
    EXPECT_EQ(stage_outside_floor_height(), -1001.0f);  // no floor outside the ring
}

// Puts the task by hand into each of the two early load states and calls dest once. A full release
// goes through 7 and 8; from here one call must be enough.
TEST_F(StageTaskTest, EarlyReleasesSkipAhead)
{
    ASSERT_FALSE(open_stage_task("STAGE", 0));
    request_stage(0);
    run(1);
    ASSERT_EQ(stage_->state, 2);
    for (int from : {2, 3}) {
        stage_->state = from;
        // The previous round's release cleared the number and the row, so they are set again for
        // each state.
        stage_->stage_number = 0;
        stage_->row = &stage_table[0];
        EXPECT_TRUE(stage_->dest()) << from;  // one release step reaches state 0
        EXPECT_EQ(stage_->state, 0);
        EXPECT_EQ(get_stage_number(), -1);
        EXPECT_EQ(stage_outside_floor_height(), -1001.0f);
    }
}

// close_stage_task is not called here: opening a task that is already open answers true and itself
// sets the running one ending.
TEST_F(StageTaskTest, CloseReleasesTheStageAndEndsTheWindUnderIt)
{
    open_and_load(0);
    TaskWind* wind = get_task_wind();
    ASSERT_NE(wind, nullptr);
    EXPECT_TRUE(is_task_alive(wind));
    EXPECT_EQ(get_task_parent(wind), stage_);
    EXPECT_TRUE(is_stage_task_running());
    MotionRoot::output();  // the load's lines (the root has no object-set database)
    EXPECT_TRUE(open_stage_task("STAGE", 0));
    // The last line; the lines before it are the authored-scene player's about this stage's
    // categories and scenes, which the sample database does not list.
    const std::string out = MotionRoot::output();
    // The message has no line break at its end, so the text after the last one is exactly this
    // message.
    EXPECT_EQ(out.substr(out.rfind('\n') + 1), "open_stage_task: stage task has not been closed.");
    run(12);
    EXPECT_FALSE(is_stage_task_alive());
    // The wind task is a child of the stage task and goes with it, leaving a wind of 0.
    EXPECT_FALSE(is_task_alive(wind));
    EXPECT_EQ(TaskWind::get_wind()[0], 0.0f);
    EXPECT_EQ(get_effect_manager()->state, EFFECT_MANAGER_IDLE);
    EXPECT_EQ(get_stage_number(), -1);
    // Without a stage the ring has no size: every point but the centre line is outside.
    EXPECT_EQ(stage_outside_ring(std::vector<float>{3, 0, 0}.data()), -1001.0f);
    // With a half size of 0, the point x = 0, z = 0 is not outside, and its height of 5 plays no
    // part.
    EXPECT_EQ(stage_outside_ring(std::vector<float>{0, 5, 0}.data()), 0.0f);
    EXPECT_FALSE(open_stage_task("STAGE", 0));  // closed: opens again
}

// No stage has been opened, so each getter must print its line and hand back usable values, not a
// null pointer.
TEST_F(StageTaskTest, ValuesWithoutARowPrintAndFallBack)
{
    EXPECT_EQ(get_stage_ring_size(0), 16.0f);
    EXPECT_EQ(get_stage_ring_size(1), 16.0f);
    EXPECT_EQ(get_stage_ring_type(), 0);
    EXPECT_EQ(get_stage_footstep_set(), 0);
    EXPECT_EQ(get_stage_camera_vector()[2], 4.3f);
    EXPECT_EQ(get_stage_start_angles()[0], 0x4000);
    EXPECT_EQ(get_stage_start_positions()[0], -1.0f);
    EXPECT_EQ(get_stage_data_record()[3], 1.0f);
    std::string out = MotionRoot::output();
    size_t lines = 0;
    // Stepping `at` one on from each hit makes the next search start behind it; without that the
    // loop would find the same line for ever.
    for (size_t at = 0; (at = out.find("stage is not read yet.\n", at)) != std::string::npos; ++at) ++lines;
    // One line for each of the eight getter calls above, the two ring sizes counted separately.
    EXPECT_EQ(lines, 8u);
    uint8_t flags = 7;
    get_stage_effect_flags(&flags);
    get_stage_effect_flags(nullptr);
}

TEST_F(StageTaskTest, ValuesOfTheLoadedRow)
{
    open_and_load(1);
    EXPECT_EQ(get_stage_ring_type(), 1);
    // Compares addresses: the getter hands out the shared table entry itself, not a copy.
    EXPECT_EQ(get_stage_start_angles(), stage_start_angles[STAGE_ORIENTATION_W]);
    // Effects are on only when both arguments are 1: (0, 1) and (1, 0) give 0, and (1, 1) gives 1.
    set_stage_effect_flags(0, 1);
    EXPECT_EQ(effect_get_enable(), 0);
    uint8_t flags = 7;
    get_stage_effect_flags(&flags);
    // The variable started at 7, so a 0 proves that the getter wrote to it.
    EXPECT_EQ(flags, 0);
    set_stage_effect_flags(1, 0);
    EXPECT_EQ(effect_get_enable(), 0);
    set_stage_effect_flags(1, 1);
    EXPECT_EQ(effect_get_enable(), 1);
    const float m[16] = {1, 0, 0, 2, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    set_stage_object_matrix(m);
    // The 2 sits at index 3 of the array and has to arrive at the same index, so the matrix is
    // stored without being transposed.
    EXPECT_EQ(stage_->object_matrix.m[3], 2.0f);
    set_stage_rotation(90.0f);
    stage_->disp();
}

// Stages 8 and 9 close their floor in the depth buffer: the display step queues one user draw
// into display list 21; other stages queue none.
TEST_F(StageTaskTest, StagesEightAndNineQueueTheirDepthSquare)
{
    open_and_load(1);
    set_stage_effect_flags(1, 1);
    init_object_manager();  // the object buffer the game's initialisation makes
    const int32_t loaded = stage_->stage_number;
    for (const auto& [number, queued] : {std::pair{1, 0}, std::pair{8, 1}, std::pair{9, 1}}) {
        // The number is changed on a loaded task so that disp takes the branch of stages 8 and 9
        // without loading them. It is put back at the end, so that TearDown releases the stage
        // that is really loaded.
        stage_->stage_number = number;
        // Emptied before each disp so that the count covers that one call.
        reset_object_lists();
        stage_->disp();
        EXPECT_EQ(object_list_count(21), queued) << number;
    }
    stage_->stage_number = loaded;
    reset_object_lists();
}

// Here open_stage_task answers false as well, so false alone does not show that a task is open;
// is_stage_task_alive does.
TEST_F(StageTaskTest, WithoutTheTaskEveryOperationAnswersNeutrally)
{
    destroy_task_stage();
    request_stage(3);
    EXPECT_FALSE(is_stage_loading());
    EXPECT_EQ(get_stage_number(), -1);
    EXPECT_FALSE(open_stage_task("STAGE", 0));
    EXPECT_FALSE(is_stage_task_alive());
    set_stage_effect_flags(0, 0);
    set_stage_render_switch(1);
    close_stage_task();
    // Makes the task again for TearDown and the module's stop, and renews stage_, which pointed to
    // the destroyed one.
    create_task_stage();
    stage_ = get_task_stage();
}

// Reads the table directly, so no module is started. The second argument of the music lookup runs
// from 0 to 6; 7 and -1 give null, as do the stage numbers 41 and -1.
TEST(StageTable, Lookups)
{
    EXPECT_STREQ(stage_table_get_bgm(4, 6), "rom/sound/bgm/kovra_bgm_ban.adx");
    EXPECT_STREQ(stage_table_get_bgm(0, 3), "rom/sound/bgm/h_ban_xq2.adx");
    EXPECT_STREQ(stage_table_get_bgm(9, 2), "rom/sound/bgm/h_jin_xq4ev.adx");
    EXPECT_STREQ(stage_table_get_bgm(40, 5), "rom/sound/bgm/xq5r_smo.adx");
    EXPECT_EQ(stage_table_get_bgm(41, 0), nullptr);
    EXPECT_EQ(stage_table_get_bgm(-1, 0), nullptr);
    EXPECT_EQ(stage_table_get_bgm(4, 7), nullptr);
    EXPECT_EQ(stage_table_get_bgm(4, -1), nullptr);
    EXPECT_EQ(get_stage_number_by_name("STGYUK"), 16);
    // Names are compared with case, and an unknown name gives -1.
    EXPECT_EQ(get_stage_number_by_name("stgyuk"), -1);
    EXPECT_EQ(get_stage_number_by_name("STGEVO09"), 38);
    EXPECT_STREQ(stage_table_get_code(29), "STGEVO00");
    EXPECT_EQ(stage_table_get_code(41), nullptr);
    EXPECT_EQ(stage_table_get_code(-1), nullptr);
    EXPECT_EQ(stage_table_get_ring_type(9), 4);
    EXPECT_EQ(stage_table_get_layout(9), 1);
    // 0 stands for an unknown stage here and may also be a row's real layout, so check the number
    // first if the difference matters.
    EXPECT_EQ(stage_table_get_layout(41), 0);
    for (int32_t i = 0; i < kStageCount; ++i) {
        // Stage 15 is the one row with shadow values of its own. The category must be "EFF"
        // followed by the row's code, which exposes a row whose columns have slipped.
        const StageTableRow& row = stage_table[i];
        EXPECT_EQ(row.shadow_dist_attn, i == 15 ? 0.1f : 1.7f) << i;
        EXPECT_EQ(row.shadow_second, i == 15 ? -1.0f : 0.4f) << i;
        EXPECT_EQ(std::string(row.effect_category), std::string("EFF") + row.code) << i;
        EXPECT_EQ(row.refraction, nullptr) << i;
    }
    EXPECT_EQ(stage_table[14].start_angles[0], 0x8000);
    EXPECT_EQ(stage_table[14].camera_vector[0], 4.3f);
    EXPECT_EQ(stage_table[29].start_positions[2], -1.0f);
    EXPECT_EQ(stage_table[25].objset, 5529u);
    EXPECT_EQ(stage_table[25].object_a, int32_t(0x15990000));
    EXPECT_EQ(stage_table[39].reflection[0], 1);
}

// The characters are chosen so that each of the four weights 1.0, 1.1, 1.2 and 1.3 comes up at
// least twice. The values are compared exactly, as they come from the same literals.
TEST(StageTable, EquipmentWeightOfTheCharacters)
{
    struct Case {
        int32_t chara;
        float weight;
    };
    for (const Case& c : {Case{0, 1.0f}, Case{1, 1.1f}, Case{2, 1.3f}, Case{4, 1.1f}, Case{7, 1.1f}, Case{9, 1.3f},
                          Case{11, 1.2f}, Case{12, 1.2f}, Case{20, 1.0f}})
        EXPECT_EQ(stage_chara_weight(c.chara), c.weight) << c.chara;
}

}  // namespace
