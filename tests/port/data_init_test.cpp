// The resident-data boot: the boot loaders' order and the data-initialise task's steps, logo,
// voice and loading icon.
#include <gtest/gtest.h>

#include <vector>

#include "arcade/src/cloth/ctrl_debug.h"
#include "arcade/src/motion/motion_data.h"
#include "arcade/src/rob/rob_mot_tbl.h"
#include "arcade/src/aet/aet_object.h"
#include "arcade/src/aet/sprite.h"
#include "port/data_init.h"
#include "port/frame_timer.h"
#include "port/task.h"
#include "tests/support/boot_root.h"

namespace {

TEST(DataInitBoot, LoadersRunInTheirOrder)
{
    // Motion database, object sets, textures (after the object sets, before the 2D databases),
    // sprites, layouts, the control debug hook, the fighters' motion table, the platform hook.
    size_t count = 0;
    const DataInitLoader* loaders = data_init_loaders(&count);
    ASSERT_EQ(count, 8u);
    EXPECT_EQ(loaders[0], &load_mot_db);
    EXPECT_EQ(loaders[3], &spr_db_load);
    EXPECT_EQ(loaders[4], &aet_db_load);
    EXPECT_EQ(loaders[5], &init_task_rob_ctrl_debug);
    EXPECT_EQ(loaders[6], &request_load_rob_mot_tbl);
    for (size_t i = 0; i < count; ++i) EXPECT_NE(loaders[i], nullptr) << i;
}

TEST(DataInitTask, StepsReachTheEndForEveryStartUpKind)
{
    // With every load complete within its frame, each request step is followed by one wait
    // step; the kind picks its own sets after the common loads.
    BootModule module;
    ASSERT_EQ(module.start(), 0);
    const std::vector<int32_t> common = {1, 2, 3, 4, 5};
    struct Case {
        int32_t kind;
        std::vector<int32_t> tail;
    };
    const Case cases[] = {
        {0, {6, 7, 12}},   // satellite
        {2, {8, 9, 12}},   // tv
        {3, {10, 11, 12}}, // terminal
        {1, {12}},         // server: no sets of its own
        {7, {12}},         // unknown kinds load none either
    };
    for (const Case& c : cases) {
        TaskDataInit task;
        std::vector<int32_t> states;
        for (int frame = 0; frame < 20 && task.state != kDataInitDone; ++frame) {
            task.step(c.kind);
            BootModule::settle_files();
            states.push_back(task.state);
        }
        std::vector<int32_t> expected = common;
        expected.insert(expected.end(), c.tail.begin(), c.tail.end());
        EXPECT_EQ(states, expected) << "kind " << c.kind;
        task.step(c.kind);
        EXPECT_EQ(task.state, kDataInitDone) << "kind " << c.kind;
    }
}

TEST(DataInitTask, LogoByRegionAndPresentation)
{
    struct Case {
        int region;
        bool home;
        const char* layer;
        const char* start_marker;
        const char* end_marker;
        float voice_frame;
    };
    const Case cases[] = {
        {0, false, "logo_jpn", "ORSEN_s", "INFO_end", 645.0f},
        {0, true, "logo_jpn", "ORSEN_s", "ORSEN_e", 645.0f},
        {2, false, "logo_usu", "ORSEN_s", "INFO_end", 263.0f},
        {2, true, "logo_usu", "ORSEN_s", "ORSEN_e", 263.0f},
        {1, false, "logo_usu", "REATING_s", "INFO_end", 263.0f},
    };
    for (const Case& c : cases) {
        const DataInitLogo logo = data_init_logo(c.region, c.home);
        EXPECT_STREQ(logo.layer, c.layer) << c.region << c.home;
        EXPECT_STREQ(logo.start_marker, c.start_marker) << c.region << c.home;
        EXPECT_STREQ(logo.end_marker, c.end_marker) << c.region << c.home;
        EXPECT_EQ(logo.voice_frame, c.voice_frame) << c.region << c.home;
    }
}

TEST(DataInitTask, VoiceGetsOneChanceWhenTheLogoPassesItsFrame)
{
    struct Frame {
        float logo_frame;
        bool pad_held;
        bool plays;
        float voice_frame_after;
    };
    struct Case {
        const char* what;
        float voice_frame;
        int32_t logo;
        std::vector<Frame> frames;
    };
    const Case cases[] = {
        {"played when a pad holds decide or cancel past the frame", 645.0f, 5,
         {{644.0f, true, false, 645.0f}, {645.0f, true, false, 645.0f}, {645.5f, true, true, -1.0f},
          {700.0f, true, false, -1.0f}}},
        {"skipped for good without a pad in that frame", 263.0f, 5,
         {{264.0f, false, false, -1.0f}, {265.0f, true, false, -1.0f}}},
        {"not due without a logo object", 263.0f, 0, {{300.0f, true, false, 263.0f}}},
        {"not due once played", -1.0f, 5, {{300.0f, true, false, -1.0f}}},
    };
    for (const Case& c : cases) {
        TaskDataInit task;
        task.voice_frame = c.voice_frame;
        task.logo = c.logo;
        for (const Frame& f : c.frames) {
            EXPECT_EQ(task.take_voice_chance(f.logo_frame, f.pad_held), f.plays) << c.what << " at " << f.logo_frame;
            EXPECT_EQ(task.voice_frame, f.voice_frame_after) << c.what << " at " << f.logo_frame;
        }
    }
}

TEST(DataInitTask, LoadingIconStaysHiddenOnTheHomePresentation)
{
    EXPECT_TRUE(data_init_loading_icon_due(true, false));
    EXPECT_FALSE(data_init_loading_icon_due(true, true));
    EXPECT_FALSE(data_init_loading_icon_due(false, false));
}

class DataInitManaged : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(module_.start(), 0);
        ::testing::internal::CaptureStdout();
        frame_timer_init();
        ::testing::internal::GetCapturedStdout();
        frame_timer_begin();  // one step per frame
        task_manager_create();
    }
    void TearDown() override
    {
        data_init_kill();
        ctrl_task();
        ctrl_task();
        task_manager_release();
    }
    BootModule module_;
};

TEST_F(DataInitManaged, RunsUnderItsNameUntilDoneAndEndsWhenKilled)
{
    TaskDataInit* task = get_data_init_task();
    task->state = 12;  // as a run before this one left it
    data_init_start_task();
    ASSERT_TRUE(is_task_registered(task));
    EXPECT_STREQ(get_task_name(task), "DATA_INITIALIZE");
    ctrl_task();  // its init, then the first step
    EXPECT_EQ(task->voice_frame, -1.0f);
    EXPECT_EQ(task->state, 1);
    int frames = 1;
    while (!data_init_is_done() && frames < 60) {
        BootModule::settle_files();
        ctrl_task();
        ++frames;
    }
    // The cabinet answers satellite: five common steps, then its two; the common loads take a
    // frame more for each of the 20 character item tables, which are parsed one per frame.
    EXPECT_EQ(frames, 28);
    EXPECT_TRUE(is_task_running(task));  // it never finishes by itself
    ctrl_task();
    EXPECT_TRUE(data_init_is_done());

    data_init_kill();
    ctrl_task();  // its dest
    ctrl_task();  // taken off the list
    EXPECT_FALSE(is_task_registered(task));

    data_init_start_task();  // the boot of a later start begins afresh
    ctrl_task();
    EXPECT_EQ(task->state, 1);
    EXPECT_FALSE(data_init_is_done());
}

}  // namespace
