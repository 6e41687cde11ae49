// The environment cube map task: opening and closing with the stage, when a request draws the
// faces, the cube texture's level limit, and the correction file.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "arcade/src/stage/stage_systems.h"
#include "arcade/src/stage/stage_task.h"
#include "port/frame_timer.h"
#include "port/task.h"
#include "tests/render/render_pass_fixture.h"

namespace {

class EnvCubeTest : public render_test::RenderPassFixture {
protected:
    void SetUp() override
    {
        RenderPassFixture::SetUp();
        task_manager_create();
        ::testing::internal::CaptureStdout();
        frame_timer_init();
        ::testing::internal::GetCapturedStdout();
        frame_timer_begin();
        create_task_stage();
        envmap_create();
        cube_ = create_texture_cube(1136, GL_RGBA8, 64, 64, 5, nullptr);
        ASSERT_NE(cube_, nullptr);
    }
    void TearDown() override
    {
        close_envmap_task();
        ctrl_task();
        ctrl_task();
        envmap_destroy();
        destroy_task_stage();
        task_manager_release();
        release_texture(cube_);
        RenderPassFixture::TearDown();
    }
    void open()
    {
        ASSERT_FALSE(open_envmap_task(nullptr));
        ctrl_task();  // init: the previews
        ASSERT_TRUE(envmap_is_alive());
    }
    int32_t cube_max_level()
    {
        int32_t level = -1;
        glBindTexture(GL_TEXTURE_CUBE_MAP, cube_->gl_name);
        glGetTexParameteriv(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAX_LEVEL, &level);
        glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
        return level;
    }
    void set_cube_max_level(int32_t level)
    {
        glBindTexture(GL_TEXTURE_CUBE_MAP, cube_->gl_name);
        glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAX_LEVEL, level);
        glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
    }
    TEXTURE* cube_ = nullptr;
};

TEST_F(EnvCubeTest, ARequestDrawsOncePerStage)
{
    envmap_request_update();  // made before the task runs: dropped by its start
    open();
    get_task_stage()->stage_number = 3;
    envmap_update();
    EXPECT_EQ(envmap_get_last_stage(), -1);
    EXPECT_EQ(cube_max_level(), 5);

    envmap_request_update();
    envmap_update();
    EXPECT_EQ(envmap_get_last_stage(), 3);
    EXPECT_EQ(cube_max_level(), 2) << "the level limit is written back";
    EXPECT_NE(get_texture(0x2A000000), nullptr);
    EXPECT_NE(get_texture(0x2A000005), nullptr);

    // A second request on the same stage draws nothing.
    set_cube_max_level(5);
    envmap_request_update();
    envmap_update();
    EXPECT_EQ(cube_max_level(), 5);

    get_task_stage()->stage_number = 4;
    envmap_request_update();
    envmap_update();
    EXPECT_EQ(cube_max_level(), 2);
    EXPECT_EQ(envmap_get_last_stage(), 4);
}

TEST_F(EnvCubeTest, OpeningTwiceAsksTheOldTaskToEnd)
{
    open();
    ::testing::internal::CaptureStdout();
    EXPECT_TRUE(open_envmap_task(nullptr));
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("open_envmap_task: envmap task has not been closed."), std::string::npos) << out;
    ctrl_task();
    ctrl_task();
    EXPECT_FALSE(envmap_is_alive());
    EXPECT_EQ(get_texture(0x2A000000), nullptr) << "the previews go with the task";
}

TEST_F(EnvCubeTest, CorrectionFileGivesNineValuesFromItsOwnBytes)
{
    open();
    const char text[] = "1 1 1 0 0 0 1 0 19";
    envmap_load_correction(text, 17);  // the last number is "1"
    ImgfColorToneParams c{};
    c.hue = 5.0f;
    envmap_get_correction(&c);
    EXPECT_EQ(c.gain[0], 1.0f);
    EXPECT_EQ(c.offset[2], 0.0f);
    EXPECT_EQ(c.saturation, 1.0f);
    EXPECT_EQ(c.brightness, 0.0f);
    EXPECT_EQ(c.contrast, 1.0f);
    EXPECT_EQ(c.hue, 0.0f);
    EXPECT_EQ(c.invert, 0);
}

}  // namespace
