// The authored-scene player in a booting module: the data boot loads the database, the
// settings and the resident categories, and a scene of the sample root plays through a handle
// on the "AUTH_3D" task, moving the global camera.
#include <gtest/gtest.h>

#include "arcade/src/auth3d/auth3d.h"
#include "arcade/src/auth3d/camera.h"
#include "port/data_init.h"
#include "port/frame_timer.h"
#include "port/task.h"
#include "tests/support/boot_root.h"
#include "tools/datagen/auth3d_writers.h"

namespace {

class A3dBoot : public ::testing::Test {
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
        kill_task(a3d::get_auth3d_task());
        ctrl_task();
        ctrl_task();
        task_manager_release();
    }
    void frame()
    {
        BootModule::settle_files();
        ctrl_task();
    }
    BootModule module_;
};

TEST_F(A3dBoot, TheBootLoadsTheResidentDataAndASceneDrivesItsCamera)
{
    data_init_start_task();
    a3d::start_auth3d_task();
    // The boot's own state says done only once its task has run its init: the frames start
    // before it is asked (an earlier module run in this process may have left it done).
    for (int i = 0; i < 40 && (i == 0 || !data_init_is_done()); ++i) frame();
    ASSERT_TRUE(data_init_is_done());

    // The database names every category of the sample root and the scenes by uid; the boot
    // loads the three resident categories alone.
    EXPECT_EQ(a3d::category_count(), int32_t(datagen::sample_auth3d_categories().size()));
    EXPECT_EQ(a3d::Auth3dManager::find_uid_by_name("EFF_HIT_SPARK"), 3291);
    EXPECT_GT(a3d::uid_count(), 3291);
    for (const char* name : {"EFFEFFCMN", "STGCMN", "NAGE_XQ4"}) {
        EXPECT_TRUE(a3d::category_load_is_done(name)) << name;
        ASSERT_NE(a3d::find_category(name), nullptr) << name;
        EXPECT_EQ(a3d::find_category(name)->ref_count, 1) << name;
    }
    ASSERT_NE(a3d::find_category("TOR"), nullptr);
    EXPECT_EQ(a3d::find_category("TOR")->ref_count, 0);
    // The resident effect category: the camera scene and the effect scenes.
    EXPECT_EQ(a3d::find_category("EFFEFFCMN")->farc.get_count(), 4);
    EXPECT_FALSE(a3d::db_is_loading());

    int32_t h = a3d::Handle::create(a3d::Auth3dManager::find_uid_by_name("EFFCMN_CAMERA"));
    ASSERT_TRUE(a3d::handle_is_valid(h));
    a3d::Auth3dManager::uid_load_req(h);
    frame();
    ASSERT_TRUE(a3d::handle_is_loaded(h));
    EXPECT_EQ(a3d::handle_get_last_frame(h), 120.0f);
    a3d::handle_set_enable(h, true);
    a3d::handle_set_paused(h, false);
    for (int i = 0; i < 60; ++i) frame();
    const float at = a3d::handle_get_frame(h);
    EXPECT_GT(at, 30.0f);

    // The eye runs along x from -2 to 2 over the 120 frames, the field of view is 0.6 rad.
    a3d::Scene* s = a3d::handle_scene(h);
    ASSERT_EQ(s->camera_roots.size(), 1u);
    CameraPose pose{};
    s->camera_roots[0].get_pose(at, *s, &pose);
    EXPECT_NEAR(pose.view_point[0], -2.0f + 4.0f * at / 120.0f, 1e-4);
    EXPECT_FLOAT_EQ(pose.view_point[2], 6.0f);
    EXPECT_FLOAT_EQ(pose.interest[1], 1.0f);
    EXPECT_FLOAT_EQ(pose.fov, 0.6f);
    // The last step put that pose into the global camera.
    CameraPose camera{};
    camera_get_pose(&camera);
    EXPECT_NEAR(camera.view_point[0], pose.view_point[0], 1e-5);
    EXPECT_NEAR(camera.view_point[2], 6.0f, 1e-5);
    EXPECT_NEAR(camera.fov, 0.6f, 1e-5);
    a3d::Handle::release(h);
    EXPECT_EQ(a3d::find_category("EFFEFFCMN")->ref_count, 1);
}

}  // namespace
