// The module started in-process for the weather and ground effects: frames of the task passes,
// effect tasks started the way the effect manager starts them, a settable frame rate, and bone
// matrices a test places by hand.
#pragma once

#include <gtest/gtest.h>

#include <cstring>

#include "arcade/src/effect/effect_task.h"
#include "port/fade.h"
#include "port/frame_timer.h"
#include "port/task.h"
#include "tests/motion/motion_root.h"

class WeatherFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        root_.put_sample_files();
        ASSERT_TRUE(root_.start());
        kill_all_tasks();
        run(3);
        set_ = get_effect_task_set();
        ASSERT_NE(set_, nullptr);
        MotionRoot::output();
    }
    void TearDown() override
    {
        for (TaskEffect* t : started_) kill_task(t);
        run(3);
        effect_end_stage();
        for (int i = 0; i < 10 && effect_release_stage(); ++i) run(1);
    }
    static void run(int frames)
    {
        for (int i = 0; i < frames; ++i) {
            frame_timer_begin();
            ctrl_task();
            frame_timer_end();
        }
    }
    // Starts effect `id` as the manager does and runs frames until its init has finished.
    TaskEffect* start_effect(int32_t id, int32_t stage)
    {
        TaskEffect* t = set_->tasks[id];
        EXPECT_TRUE(start_task(t, effect_task_name(id)));
        t->pre_init(stage);
        t->set_enable(1);
        set_task_multi_step(t, 1);
        started_.push_back(t);
        for (int i = 0; i < 5 && !is_task_running(t); ++i) run(1);
        EXPECT_TRUE(is_task_running(t));
        return t;
    }
    // Loads a stage's effects through the manager until they run.
    static void start_stage(int32_t stage)
    {
        effect_request_stage(stage);
        for (int i = 0; i < 20 && effect_manager_ctrl(); ++i) run(1);
    }
    static void end_stage()
    {
        effect_end_stage();
        for (int i = 0; i < 10 && effect_release_stage(); ++i) run(1);
    }

    MotionRoot root_;
    EffectTaskSet* set_ = nullptr;
    std::vector<TaskEffect*> started_;
};

// A time source of a fixed rate.
class FixedRate : public FrameRateControl {
public:
    explicit FixedRate(float r) : rate(r) {}
    float get_rate() override { return rate; }
    float rate;
};

// Bone matrices by slot and bone number (translation only); a bone without one has no matrix.
struct BoneTable {
    float m[2][160][16];
    bool present[2][160];

    void put(int32_t slot, int32_t bone, float x, float y, float z)
    {
        float* e = m[slot][bone];
        std::memset(e, 0, sizeof(float) * 16);
        e[0] = e[5] = e[10] = e[15] = 1.0f;
        e[3] = x, e[7] = y, e[11] = z;
        present[slot][bone] = true;
    }
};

inline BoneTable g_bone_table{};

inline const float* bone_table_matrix(int32_t slot, int32_t bone)
{
    if (slot < 0 || slot > 1 || bone < 0 || bone >= 160 || !g_bone_table.present[slot][bone]) return nullptr;
    return g_bone_table.m[slot][bone];
}
