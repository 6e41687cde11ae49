// The effect manager on the module started in-process: the common and the stage's effect tasks
// in their order, the enable byte, ending and releasing, broadcasts and by-id calls, and the fog
// colour animation of stages 13 and 14.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "arcade/src/effect/effect_task.h"
#include "arcade/src/effect/fog.h"
#include "port/frame_timer.h"
#include "port/task.h"
#include "tests/motion/motion_root.h"

namespace {

// Walks the task table by index until it returns null and keeps the live tasks whose name starts
// with the seven characters EFFECT_. The names come out in table order, so a comparison with a
// list also checks the order in which the tasks stand.
std::vector<std::string> live_effect_tasks()
{
    std::vector<std::string> names;
    for (size_t i = 0; Task* t = get_task_at(i); ++i)
        if (is_task_alive(t) && std::strncmp(get_task_name(t), "EFFECT_", 7) == 0) names.push_back(get_task_name(t));
    return names;
}

// A task of the block standing in for one effect class, recording what reaches it.
class ProbeEffect : public TaskEffect {
public:
    // While dest_done is false the release has to keep waiting for this task.
    bool dest() override { return dest_done; }
    void set_enable(uint8_t b) override { enables.push_back(b); }
    void clear() override { ++clears; }
    // Packs both arguments into one number: key 0 with value 1 is stored as 1, key 1 with value 1
    // as 101.
    void command(int32_t key, int32_t value) override { commands.push_back(key * 100 + value); }
    void get_state(int32_t, int32_t* out) override { *out = 42; }
    std::vector<int> enables, commands;
    int clears = 0;
    bool dest_done = true;
};

class EffectManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        root_.put_sample_files();
        ASSERT_TRUE(root_.start());
        kill_all_tasks();
        run(3);
        set_ = get_effect_task_set();
        ASSERT_NE(set_, nullptr);
        // Colour 1, 1, 1 with alpha 0 is the known start value. The stage 13 test relies on its
        // sum of 3.
        static_objects_fog_settings_reset();
        MotionRoot::output();
    }
    void TearDown() override
    {
        // The stage has to be released before the real task goes back into the set, because until
        // then the manager may still call the probe, which dies with the fixture. Ten tries bound
        // the wait if a dest never finishes.
        effect_end_stage();
        for (int i = 0; i < 10 && effect_release_stage(); ++i) run(1);
        if (saved_) set_->tasks[probe_id_] = saved_;
    }
    static void static_objects_fog_settings_reset() { fog_set_color(fog_get_slot(0), 1, 1, 1, 0); }
    static void run(int frames)
    {
        for (int i = 0; i < frames; ++i) {
            frame_timer_begin();
            ctrl_task();
            frame_timer_end();
        }
    }
    // Loads a stage's effects: polls the manager once a frame until it reports them running.
    static int start(int32_t stage)
    {
        // Gives up after 20 polls, so a stage that never finishes loading fails the expectations
        // of the test and does not hang it.
        effect_request_stage(stage);
        int polls = 0;
        while (effect_manager_ctrl() && polls < 20) {
            run(1);
            ++polls;
        }
        return polls;
    }
    // Call it before start, since the manager takes its tasks from the set by id, and once per
    // test, since a second call would overwrite the one saved pointer.
    void put_probe(int32_t id)
    {
        probe_id_ = id;
        saved_ = set_->tasks[id];
        set_->tasks[id] = &probe_;
    }

    MotionRoot root_;
    EffectTaskSet* set_ = nullptr;
    ProbeEffect probe_;
    TaskEffect* saved_ = nullptr;
    int32_t probe_id_ = 0;
};

TEST_F(EffectManagerTest, StageZeroStartsTheSixCommonTasksInOrder)
{
    start(0);
    EXPECT_EQ(get_effect_manager()->state, EFFECT_MANAGER_RUNNING);
    EXPECT_EQ(live_effect_tasks(), (std::vector<std::string>{"EFFECT_HIT", "EFFECT_AUTH3D", "EFFECT_DOWN",
                                                               "EFFECT_MOVE", "EFFECT_PARTICLE", "EFFECT_POISON"}));
    // Every task the manager has started is expected to step once per frame.
    for (int i = 0; i < get_effect_manager()->count; ++i)
        EXPECT_EQ(get_task_multi_step(get_effect_manager()->tasks[i]), 1);
}

TEST_F(EffectManagerTest, StageFifteenStartsTenAndNumbersOutsideTheTableOnlyTheCommonOnes)
{
    start(15);
    EXPECT_EQ(live_effect_tasks(),
              (std::vector<std::string>{"EFFECT_HIT", "EFFECT_AUTH3D", "EFFECT_DOWN", "EFFECT_MOVE", "EFFECT_PARTICLE",
                                        "EFFECT_POISON", "EFFECT_WALL", "EFFECT_WATER_RING", "EFFECT_RIPPLE",
                                        "EFFECT_SPLASH"}));
    effect_end_stage();
    while (effect_release_stage()) run(1);
    EXPECT_EQ(live_effect_tasks(), std::vector<std::string>{});
    // One number above the table and one below it: both leave the six common tasks and add none
    // for a stage.
    for (int32_t stage : {41, -2}) {
        start(stage);
        EXPECT_EQ(get_effect_manager()->count, 6) << stage;
        effect_end_stage();
        while (effect_release_stage()) run(1);
    }
}

TEST_F(EffectManagerTest, AnIdWithoutATaskLeavesItsSlotEmpty)
{
    // The probe itself is not used here. The call saves the real task, so that TearDown can put it
    // back after the slot is set to null.
    put_probe(2);
    set_->tasks[2] = nullptr;
    start(1);
    EXPECT_NE(MotionRoot::output().find("No such effect task 2\n"), std::string::npos);
    // The missing task still counts: six common ones plus one of stage 1 make 7, with -1 as the id
    // in the last slot and six tasks alive.
    EXPECT_EQ(get_effect_manager()->count, 7);
    EXPECT_EQ(get_effect_manager()->ids[6], -1);
    EXPECT_EQ(live_effect_tasks().size(), 6u);
}

TEST_F(EffectManagerTest, EnableByteReachesTasksOnlyOnChangeAndOnceRunning)
{
    put_probe(2);
    effect_set_enable_all(0);  // stored before a stage
    start(1);
    // Given at its start and again when the manager enters the running state.
    EXPECT_EQ(probe_.enables, (std::vector<int>{0, 0}));
    // The byte is already 0, so nothing is forwarded and the record stays at two entries.
    effect_set_enable_all(0);
    EXPECT_EQ(probe_.enables.size(), 2u);
    effect_set_enable_all(1);
    EXPECT_EQ(probe_.enables, (std::vector<int>{0, 0, 1}));
    EXPECT_EQ(effect_get_enable(), 1);
}

TEST_F(EffectManagerTest, BroadcastsAndByIdCallsReachTheActiveTasks)
{
    put_probe(2);
    // The start value -5 differs from the 42 the probe answers, so an untouched out value can be
    // told from a written one.
    int32_t state = -5;
    effect_get_state_by_id(2, 0, &state);
    effect_clear_all();
    EXPECT_EQ(state, -5);  // nothing runs: the out value stays
    EXPECT_EQ(probe_.clears, 0);
    start(1);
    effect_clear_all();
    effect_command_by_id(2, 0, 1);
    effect_command_by_id(9, 1, 1);  // no thunder on stage 1
    effect_get_state_by_id(2, 0, &state);
    EXPECT_EQ(probe_.clears, 1);
    EXPECT_EQ(probe_.commands, std::vector<int>{1});
    EXPECT_EQ(state, 42);
    // Both start non-zero, so the zeros below must have been written by the call.
    int32_t value = -5;
    uint8_t flag = 9;
    effect_get_value_by_id(0, 0, &value);  // the base answers 0
    effect_get_flag_by_id(0, 0, &flag);
    EXPECT_EQ(value, 0);
    EXPECT_EQ(flag, 0);
}

TEST_F(EffectManagerTest, EndWhileLoadingStartsNothingAndReleasesAtOnce)
{
    // No frame runs between request and end, so the load is cut off before a task could start.
    effect_request_stage(4);
    effect_end_stage();
    EXPECT_FALSE(effect_manager_ctrl());
    EXPECT_FALSE(effect_release_stage());
    EXPECT_EQ(live_effect_tasks(), std::vector<std::string>{});
    EXPECT_EQ(get_effect_manager()->state, EFFECT_MANAGER_IDLE);
}

TEST_F(EffectManagerTest, ReleaseWaitsForEveryDestAndRestoresTheEnableByte)
{
    put_probe(2);
    effect_set_enable_all(0);
    start(1);
    // Holds the release back: the enable byte stays 0 as long as the stage is not fully released
    // and returns to 1 with the release that succeeds.
    probe_.dest_done = false;
    effect_end_stage();
    run(2);
    EXPECT_TRUE(effect_release_stage());
    EXPECT_EQ(effect_get_enable(), 0);
    probe_.dest_done = true;
    run(2);
    EXPECT_FALSE(effect_release_stage());
    EXPECT_EQ(effect_get_enable(), 1);
    EXPECT_EQ(get_effect_manager()->stage, -1);
    EXPECT_EQ(get_effect_manager()->count, 0);
}

TEST_F(EffectManagerTest, FogAnimationCyclesTheHueOfStageFourteen)
{
    start(14);
    ASSERT_NE(fog_anim_get_state(), nullptr);
    EXPECT_NE(MotionRoot::output().find("TaskEffectFogAnim::pre_init()\n"), std::string::npos);
    FogAnimState* s = fog_anim_get_state();
    s->speed[0] = 0.0f;  // hold the angle at 0 to read the colour there
    s->angle[0] = 0.0f;
    run(1);
    // The same wave at angle 0: sin(-1.5) is about -0.9975, which gives m0 of about 0.0503, so red
    // is about 1.0705 and green about 0.9641.
    const float m0 = ((std::sin(-1.5f) + 1.0f) * 0.5f + 0.2f) * 0.25f;
    float r, g, b, a;
    fog_get_color(fog_get_slot(0), &r, &g, &b, &a);
    EXPECT_FLOAT_EQ(r, 1.0f + 1.4022f * m0);
    EXPECT_FLOAT_EQ(g, 1.0f - 0.714486f * m0);
    EXPECT_FLOAT_EQ(b, 1.0f);
    EXPECT_EQ(a, 1.0f);
    // An angle wraps only above 360.
    s->angle[0] = 359.0f;
    // 359 + 1 gives 360, which stays. The next step gives 361, which wraps to 1.
    s->speed[0] = 1.0f;
    run(1);
    EXPECT_EQ(s->angle[0], 360.0f);
    run(1);
    EXPECT_FLOAT_EQ(s->angle[0], 1.0f);
    effect_round_reset_all();
    EXPECT_EQ(s->angle[0], 0.0f);
}

TEST_F(EffectManagerTest, FogAnimationFlickersStageThirteenWithoutTouchingTheFog)
{
    start(13);
    FogAnimState* s = fog_anim_get_state();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->stage, 13);
    EXPECT_FLOAT_EQ(s->speed[0], 0.7f);
    s->angle[0] = 0.0f;
    // Three steps of 0.7 make 2.1. The fog keeps the fixture's colour, 1 + 1 + 1 + 0 = 3, where
    // the stage 14 animation would have set alpha to 1.
    run(3);
    EXPECT_FLOAT_EQ(s->angle[0], 2.1f);
    float r, g, b, a;
    fog_get_color(fog_get_slot(0), &r, &g, &b, &a);
    EXPECT_EQ(r + g + b + a, 3.0f);
    effect_end_stage();
    while (effect_release_stage()) run(1);
    EXPECT_EQ(fog_anim_get_state(), nullptr);
}

TEST_F(EffectManagerTest, FogAnimationOfAStageWithoutARowStaysIdle)
{
    // A task of its own, driven by hand without the manager. It needs its dest before it goes out
    // of scope, after which the state getter returns null.
    TaskEffectFogAnim task;
    task.pre_init(5);
    EXPECT_EQ(task.state.active, 0);
    EXPECT_EQ(task.state.stage, -1);
    task.ctrl();
    EXPECT_EQ(task.state.angle[0], 0.0f);
    task.dest();
    EXPECT_EQ(fog_anim_get_state(), nullptr);
}

}  // namespace
