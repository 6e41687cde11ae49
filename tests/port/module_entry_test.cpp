// The module entry in-process: paths, options, suspension, volume and result reports.
#include <gtest/gtest.h>

#include "tests/support/boot_root.h"

#include <cstring>
#include <string>

#include "arcade/src/score/game_score.h"
#include "arcade/src/score/result_screen.h"
#include "arcade/src/stage/stage_task.h"
#include "cs/system_data.h"
#include "port/app.h"
#include "port/module_entry.h"
#include "port/platform_system.h"
#include "sl/qel_sl_shared_state.h"
#include "tests/support/in_process_module.h"

namespace {

int g_idle_calls = 0;
void counting_idle() { ++g_idle_calls; }

void reporting_idle()
{
    ++g_idle_calls;
    report_score_to_host(7, 33);
}

// Starts the module in-process on a minimal start record.
class ModuleEntry : public ::testing::Test {
protected:
    void start(const std::string& root, uint64_t options = 0)
    {
        ASSERT_EQ(module_.start(root, options), 0);
        // The roots are not there: the databases the boot reads are missing, the fatal data
        // error; the layer and the frames are let go on for the entry points these tests try.
        BootModule::take_data_error();
        ASSERT_EQ(module_.callback, &module_frame_callback);
        g_idle_calls = 0;
    }
    void TearDown() override
    {
        set_idle_func(nullptr);
        module_.stop();
    }
    int32_t frame(uint32_t flags = 0)
    {
        frame_.flags = flags;
        return module_.frame(&frame_);
    }

    InProcessModule module_;
    FrameRecord frame_{};
};

TEST_F(ModuleEntry, PathsAreBuiltFromTheRoot)
{
    start("/games/kovra");
    EXPECT_STREQ(module_root_copy(), "/games/kovra");
    EXPECT_STREQ(module_data_path(), "/games/kovra/kovra_data");
    EXPECT_STREQ(module_media_path(), "/games/kovra/kovra_media");
    EXPECT_STREQ(module_archive_path(), "/games/kovra/kovra_data.par");
    EXPECT_EQ(module_archive_handle(), 0u);  // no archive there
}

TEST_F(ModuleEntry, LongRootPathsAreCutAt259Characters)
{
    const std::string root(259, 'r');
    start(root);
    EXPECT_EQ(std::string(module_root_copy()), root);
    EXPECT_EQ(std::string(module_data_path()), root);
    EXPECT_EQ(std::string(module_media_path()), root);
    EXPECT_EQ(std::string(module_archive_path()), root);

    // A root that leaves room for part of a suffix keeps what fits.
    TearDown();
    const std::string shorter(250, 's');
    start(shorter);
    EXPECT_EQ(std::string(module_data_path()), shorter + "/kovra_da");
    EXPECT_EQ(std::string(module_archive_path()), shorter + "/kovra_da");
}

TEST_F(ModuleEntry, ARootTooLongForTheArchivesPathIsTheFatalDataErrorNamingTheArchive)
{
    // 244 bytes leave room for "/kovra_data.par": the archive is looked for (and is not there).
    ASSERT_EQ(module_.start(std::string(244, 'a'), 0), 0);
    EXPECT_NE(BootModule::take_data_error(), "kovra_data.par");
    module_.stop();
    // One more, and the cut path would name another file: the archive is refused by name.
    ASSERT_EQ(module_.start(std::string(245, 'b'), 0), 0);
    ASSERT_NE(platform_data_error_reason(), nullptr);
    EXPECT_STREQ(platform_data_error_reason(), "refused: the root path is too long for the module's paths (259 bytes)");
    EXPECT_EQ(BootModule::take_data_error(), "kovra_data.par");
    EXPECT_EQ(module_archive_handle(), 0u);
    module_.stop();
    start("/games/kovra");
}

TEST_F(ModuleEntry, OptionWordFlags)
{
    struct Case {
        uint64_t options;
        bool home, direct, alt, boss;
    } cases[] = {
        {0, false, false, false, false},
        {0x0000010000000000ull, true, false, false, false},
        {0x0000020000000000ull, true, true, false, false},
        {0x0100000000000000ull, false, false, true, false},
        {0x1000000000000000ull, false, false, false, true},
        {0xF1FF03FFFFFFFFFFull, true, false, true, true},
    };
    for (const Case& c : cases) {
        start("/r", c.options);
        EXPECT_EQ(module_option_word(), c.options);
        EXPECT_EQ(module_option_home_console(), c.home) << std::hex << c.options;
        EXPECT_EQ(module_option_direct_start(), c.direct) << std::hex << c.options;
        EXPECT_EQ(module_option_alt_start_button(), c.alt) << std::hex << c.options;
        EXPECT_EQ(module_option_boss_unlocked(), c.boss) << std::hex << c.options;
        TearDown();
    }
}

// The SDK allocator refuses the first block of one size (a task of the start-up list).
size_t g_refused_size = 0;
int g_refusals = 0;
void* refusing_alloc(uint64_t size, uint64_t alignment)
{
    if (size == g_refused_size && g_refusals == 0) {
        ++g_refusals;
        return nullptr;
    }
    return qel::sl::default_alloc_hook(size, alignment);
}

// A task the start cannot allocate (the result screen) is not constructed: its global stays
// null and the start, its frames and its stop go on without it.
TEST_F(ModuleEntry, ATaskRefusedAtTheStartLeavesItsGlobalNull)
{
    qel::sl::shared_state* state = qel::sl::current_state();
    const qel::sl::mem_alloc_hook_t saved = state->alloc_hook;
    g_refused_size = sizeof(TaskEdgResult);
    g_refusals = 0;
    state->alloc_hook = refusing_alloc;
    start("/r");
    state->alloc_hook = saved;
    EXPECT_EQ(g_refusals, 1);
    EXPECT_EQ(get_result_screen(), nullptr);
    EXPECT_NE(get_task_stage(), nullptr) << "the steps after it ran";
    start_result_screen();
    EXPECT_FALSE(is_result_screen_alive());
    EXPECT_EQ(get_end_menu_choice(), 2);
    EXPECT_EQ(frame(0), 0);
}

TEST_F(ModuleEntry, SuspensionPausesOnceAndResumesBeforeThePoll)
{
    start("/r");
    set_idle_func(counting_idle);

    EXPECT_EQ(frame(FRAME_FLAG_SUSPENDED), 0);
    EXPECT_TRUE(module_is_suspended());
    EXPECT_EQ(frame(FRAME_FLAG_SUSPENDED), 0);
    EXPECT_TRUE(module_is_suspended());
    EXPECT_EQ(g_idle_calls, 0);  // the application does not run while suspended

    EXPECT_EQ(frame(0), 0);
    EXPECT_FALSE(module_is_suspended());
    EXPECT_EQ(g_idle_calls, 1);
}

TEST_F(ModuleEntry, PollWithoutIdleCallbackEndsTheGame)
{
    start("/r");
    set_idle_func(nullptr);  // the game's own callback is gone
    frame_.result = 55;
    EXPECT_EQ(frame(0), -1);
    EXPECT_EQ(frame_.result, -1);
    EXPECT_EQ(current_frame_record, nullptr);
}

TEST_F(ModuleEntry, VolumeRewritesTheFirstTwoSettingsOnlyWhenChanged)
{
    start("/r");
    set_idle_func(counting_idle);
    const UserSettings initial{4, 4, 9, 1};
    set_user_sound_settings(&initial);

    frame_.volume = 4;
    frame(0);
    EXPECT_EQ(get_user_settings()->se_volume, 4);
    EXPECT_EQ(get_user_settings()->bgm_select, 9);

    const UserSettings odd{11, 4, 9, 1};  // the music volume equals the host's: nothing changes
    set_user_sound_settings(&odd);
    frame(0);
    EXPECT_EQ(get_user_settings()->se_volume, 11);

    frame_.volume = 17;
    frame(FRAME_FLAG_SUSPENDED);  // read on suspended frames too
    EXPECT_EQ(get_user_settings()->se_volume, 17);
    EXPECT_EQ(get_user_settings()->bgm_volume, 17);
    EXPECT_EQ(get_user_settings()->bgm_select, 9);
    EXPECT_EQ(get_user_settings()->auto_save, 1);
}

TEST_F(ModuleEntry, ResultReportOnlyInTheHomeConsolePresentation)
{
    for (uint64_t options : {0ull, 0x0000010000000000ull}) {
        start("/r", options);
        set_idle_func(reporting_idle);
        frame_ = FrameRecord{};
        frame(0);
        ASSERT_EQ(g_idle_calls, 1);
        if (options) {
            EXPECT_EQ(frame_.flags & FRAME_FLAG_RESULT_REPORT, FRAME_FLAG_RESULT_REPORT);
            EXPECT_EQ(frame_.report_chara, 7);
            EXPECT_EQ(frame_.report_stage, 33);
        } else {
            EXPECT_EQ(frame_.flags & FRAME_FLAG_RESULT_REPORT, 0u);
            EXPECT_EQ(frame_.report_chara, 0);
            EXPECT_EQ(frame_.report_stage, 0);
        }
        TearDown();
    }
    // Outside a frame there is no record to write.
    report_score_to_host(1, 2);
}

TEST(BoundedText, CopyAndAppend)
{
    char buf[kModulePathSize];
    std::memset(buf, 'x', sizeof buf);
    EXPECT_EQ(bounded_copy(buf, 0, "abc"), buf);
    EXPECT_EQ(buf[0], 'x');  // size 0 writes nothing
    bounded_copy(buf, 3, "abcdef");
    EXPECT_STREQ(buf, "ab");
    bounded_copy(buf, sizeof buf, "root");
    bounded_append(buf, "/data");
    EXPECT_STREQ(buf, "root/data");

    std::string full(259, 'f');
    bounded_copy(buf, sizeof buf, full.c_str());
    bounded_append(buf, ".par");
    EXPECT_EQ(std::string(buf), full);
}

TEST(DllMainEntry, AnswersOneForEveryReason)
{
    for (uint32_t reason : {0u, 1u, 2u, 3u}) EXPECT_EQ(DllMain(nullptr, reason, nullptr), 1);
}

}  // namespace
