// The environment cube map task: opening and closing with the stage, when a request draws the
// faces, the cube texture's level limit, and the correction file.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "arcade/src/stage/stage_systems.h"
#include "gs/qel_gs_render_target.h"
#include "arcade/src/stage/stage_task.h"
#include "port/frame_timer.h"
#include "port/task.h"
#include "tests/render/render_pass_fixture.h"

namespace {

// Runs the environment map task against a cube texture and checks what drawing leaves behind.
// SetUp brings up the render context, the task manager, the stage task and the environment map in
// that order, and TearDown ends the task before it takes them down. A test opens the task and then
// typically sets a stage number, asks for an update or draws a face. The cube's level limit is the
// sign of a drawing: it starts at 5 and reads 2 once faces have been drawn.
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
        // envmap_update is given no texture and reaches this cube through its id, so the id has to
        // stay 1136. Level 5 of a 64 pixel face is 64 >> 5 = 2 pixels wide.
        cube_ = create_texture_cube(1136, GL_RGBA8, 64, 64, 5, nullptr);
        ASSERT_NE(cube_, nullptr);
    }
    void TearDown() override
    {
        close_envmap_task();
        // Two passes are needed: the first runs the task's dest, the second takes the finished
        // task off the list. Only then may the environment map and the manager go.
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
        // The result tells whether an older task was still open, so false is the good case here.
        ASSERT_FALSE(open_envmap_task(nullptr));
        ctrl_task();  // init: the previews
        ASSERT_TRUE(envmap_is_alive());
    }
    int32_t cube_max_level()
    {
        // The -1 remains if the query writes nothing, and it equals none of the limits the tests
        // expect.
        int32_t level = -1;
        glBindTexture(GL_TEXTURE_CUBE_MAP, cube_->gl_name);
        glGetTexParameteriv(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAX_LEVEL, &level);
        glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
        return level;
    }
    // Puts the limit back to 5 by hand, so that another drawing can be recognised by its fall to
    // 2.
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
    // -1 means that no stage has been drawn yet, so the early request did not survive the start.
    EXPECT_EQ(envmap_get_last_stage(), -1);
    EXPECT_EQ(cube_max_level(), 5);

    envmap_request_update();
    envmap_update();
    EXPECT_EQ(envmap_get_last_stage(), 3);
    EXPECT_EQ(cube_max_level(), 2) << "the level limit is written back";
    // The previews have one id per face, from 0x2A000000 to 0x2A000005; the first and the last are
    // looked up.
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
    // True reports that a task was still open; that one is asked to end, and no new one takes its
    // place.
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
    // The text is 18 characters long and the size passed is 17, so the final 9 is outside. A
    // parser that read on to the terminator would give a contrast of 19 instead of 1.
    envmap_load_correction(text, 17);  // the last number is "1"
    ImgfColorToneParams c{};
    // The file has no hue, so a value is planted here to show that the getter overwrites that
    // field as well.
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

TEST_F(EnvCubeTest, OneFaceAndTheCopyIntoAFace)
{
    open();
    envmap_render_face(2, cube_);
    EXPECT_EQ(cube_max_level(), 2);
    set_cube_max_level(5);
    envmap_render_face(6, cube_);  // no such face
    EXPECT_EQ(cube_max_level(), 5);
    // Only a cube texture and a face 0 to 5 are copied into.
    while (glGetError() != 0) {
    }
    // The loop above has drained older GL errors, so a zero below shows that neither refused call
    // raised one.
    envmap_copy_to_face(cube_, 6);
    envmap_copy_to_face(nullptr, 0);
    EXPECT_EQ(glGetError(), 0u);
}

// The copy into a face takes the drawn target outside any framebuffer (the layer's copy of the
// bound target, into the first face's top level): the resolve waits in the device context until
// the targets are flushed, and the cube it names may be released before or after that flush.
TEST_F(EnvCubeTest, CopyIntoAFaceSurvivesTheCubeReleasedBeforeOrAfterTheFlush)
{
    open();
    qel::gs_tex_info_t cube_info{};
    // GL names count from 1 and the table from 0, hence the minus one.
    ASSERT_EQ(qel::gs::tex_get_info(&cube_info, gl_->textures.entries[cube_->gl_name - 1].handle), 0);
    // The target takes its size and format from the cube, so the copy needs no conversion.
    const uint32_t drawn =
        qel::gs::tex_create_rt(64, 64, 1, cube_info.format, 1, nullptr, 0xF0000000u, nullptr, 0);
    ASSERT_NE(drawn, 0u);
    glViewport(0, 0, 64, 64);
    for (const bool release_first : {false, true}) {
        SCOPED_TRACE(release_first ? "released before the flush" : "released after the flush");
        TEXTURE* cube = create_texture_cube(1137, GL_RGBA8, 64, 64, 5, nullptr);
        ASSERT_NE(cube, nullptr);
        const uint32_t cube_handle = gl_->textures.entries[cube->gl_name - 1].handle;
        const qel::cgs_device_context::target_word_t target{drawn, 0};
        qel::cgs_device_context::set_render_targets(&ctx_, &target, 1, nullptr, 0);
        glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        envmap_copy_to_face(cube, 0);
        ASSERT_EQ(ctx_.resolve_queue.count, 1u) << "the copy waits for the flush";
        if (release_first) {
            release_texture(cube);
            qel::cgs_device_context::flush_targets(&ctx_);
            // The waiting copy had kept the cube alive after its release; once the flush has
            // carried it out, the handle no longer leads to a texture.
            EXPECT_EQ(qel::gs::tex_get(cube_handle), nullptr) << "the flush lets the cube go";
        } else {
            qel::cgs_device_context::flush_targets(&ctx_);
            const std::vector<uint8_t> face = level_bytes(cube_handle, 0, 0);
            ASSERT_EQ(face.size(), 64u * 64u * 4u);
            EXPECT_EQ(face[0], 0xFF);
            EXPECT_EQ(face[1], 0x00);
            EXPECT_EQ(face[3], 0xFF);
            // The clear colour has an alpha of 1, so a copy that spilled into face 1 would show
            // 0xFF here.
            EXPECT_EQ(level_bytes(cube_handle, 0, 1)[3], 0x00) << "the other faces are left alone";
            release_texture(cube);
        }
    }
    qel::gs::tex_release(drawn);
}

// The developer reload reads the stage's file from the ram or the rom folder and says which.
TEST_F(EnvCubeTest, ReloadingTheCorrectionSaysWhatItRead)
{
    open();
    get_task_stage()->stage_number = 4;  // "ban"
    char pattern[] = "/tmp/kovra_envmap_XXXXXX";
    const char* dir = mkdtemp(pattern);
    ASSERT_NE(dir, nullptr);
    const std::filesystem::path before = std::filesystem::current_path();
    // Only the rom folder is made, so the later load from the ram folder has to fail.
    std::filesystem::create_directories(std::string(dir) + "/media/rom/light_param");
    std::ofstream(std::string(dir) + "/media/rom/light_param/envmap_correct_ban.txt") << "2 2 2 0.5 0 0 1 0 1";
    // The loader uses paths relative to the working directory, so the test moves into its
    // temporary folder.
    std::filesystem::current_path(dir);

    ::testing::internal::CaptureStdout();
    envmap_reload_correction(1);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Load : media/rom/light_param/envmap_correct_ban.txt\n");
    ImgfColorToneParams c{};
    envmap_get_correction(&c);
    // The nine numbers are three gains, three offsets, saturation, brightness and contrast:
    // gain[1] is the second (2), offset[0] the fourth (0.5) and contrast the ninth (1).
    EXPECT_EQ(c.gain[1], 2.0f);
    EXPECT_EQ(c.offset[0], 0.5f);
    EXPECT_EQ(c.contrast, 1.0f);

    ::testing::internal::CaptureStdout();
    envmap_reload_correction(0);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "ERROR : can not open media/ram/light_param/envmap_correct_ban.txt\n");
    envmap_get_correction(&c);
    EXPECT_EQ(c.gain[1], 2.0f);  // kept

    // The old directory is restored before the temporary one is deleted, since later tests may
    // rely on relative paths.
    std::filesystem::current_path(before);
    std::filesystem::remove_all(dir);
    envmap_reset_correction(&c);
    EXPECT_EQ(c.brightness, -0.8f);
}

}  // namespace
