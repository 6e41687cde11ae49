// The stage lighting texts: the line reader, the fog and glow keys, and the light table's file
// requests on a module started on a root of its own.
#include <gtest/gtest.h>

#include <string>

#include "arcade/src/effect/fog.h"
#include "arcade/src/render/light.h"
#include "arcade/src/render/light_text.h"
#include "arcade/src/render/post_process.h"
#include "tests/support/boot_root.h"
#include "tests/support/module_heap_suite.h"
#include "tools/datagen/light_writers.h"
#include "tools/datagen/wind_writer.h"

namespace {

std::vector<std::string> read_lines(const std::string& text, size_t size)
{
    LightTextReader reader(text.data(), size);
    std::vector<std::string> lines;
    std::string line;
    while (reader.next(&line)) lines.push_back(line);
    return lines;
}

TEST(LightTextReader, SplitsLongLinesStopsAtTheDataSizeAndAtAZeroByte)
{
    // 300 characters: 254 kept, the 255th dropped, the rest is the next line.
    std::string long_line(300, 'a');
    long_line[254] = 'X';
    long_line[255] = 'b';
    auto lines = read_lines(long_line + "\nlast", long_line.size() + 5);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], std::string(254, 'a'));
    EXPECT_EQ(lines[1], "b" + std::string(44, 'a'));
    EXPECT_EQ(lines[2], "last");

    // No trailing zero is needed: reading ends at the size given.
    const std::string text = "gamma 2\nexposure 3";
    lines = read_lines(text, 7);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "gamma 2");

    lines = read_lines(std::string("one\0two", 7), 7);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "one");
    EXPECT_TRUE(read_lines("", 0).empty());
    LightTextReader none(nullptr, 10);
    std::string line;
    EXPECT_FALSE(none.next(&line));
}

class LightParamFog : public ::testing::Test {
protected:
    void SetUp() override
    {
        fog_init_default();
        for (int32_t i = 0; i < kFogSlotCount; ++i) {
            FogSlot* slot = fog_get_slot(i);
            fog_set_mode(slot, 0);
            fog_set_end(slot, 200.0f);
            fog_set_start(slot, 0.0f);
            fog_set_density(slot, 0.0f);
        }
    }
    static void read(const std::string& text) { light_param_read_fog(text.data(), text.size()); }
};

TEST_F(LightParamFog, LinearKeepsStartBelowEndAndGroupsSelectSlots)
{
    read("linear 100 50\n");
    EXPECT_FLOAT_EQ(fog_get_start(fog_get_slot(0)), 100.0f);
    EXPECT_FLOAT_EQ(fog_get_end(fog_get_slot(0)), 100.01f);

    // Carriage returns are white space; later lines overwrite earlier ones; comments and
    // unknown keys are ignored; a group outside 0 to 2 drops its lines.
    read("# comment\r\ntype 2\r\ndensity 0.5\r\ndensity 0.25\r\nunknown 7\r\ngroup_start 2\r\ntype 1\r\n"
         "color 0.5 0.25\r\ngroup_start 3\r\ndensity 9\r\n");
    float c[4];
    FogSlot* slot0 = fog_get_slot(0);
    FogSlot* slot2 = fog_get_slot(2);
    EXPECT_EQ(fog_get_mode(slot0), 2);
    EXPECT_FLOAT_EQ(fog_get_density(slot0), 0.25f);
    EXPECT_EQ(fog_get_mode(slot2), 1);
    fog_get_color(slot2, &c[0], &c[1], &c[2], &c[3]);
    EXPECT_FLOAT_EQ(c[0], 0.5f);
    EXPECT_FLOAT_EQ(c[1], 0.25f);
    EXPECT_FLOAT_EQ(c[2], 0.0f);  // missing values read as 0
    EXPECT_FLOAT_EQ(c[3], 0.0f);
    EXPECT_FLOAT_EQ(fog_get_density(slot2), 0.0f);
}

TEST_F(LightParamFog, EofEndsTheFileButNotWithACarriageReturn)
{
    read("density 0.5\nEOF\ndensity 0.75\n");
    EXPECT_FLOAT_EQ(fog_get_density(fog_get_slot(0)), 0.5f);
    read("density 0.5\nEOF\r\ndensity 0.75\n");
    EXPECT_FLOAT_EQ(fog_get_density(fog_get_slot(0)), 0.75f);
}

class LightParamGlow : public ModuleHeapSuite {
protected:
    void SetUp() override { post_process_create(); }
    void TearDown() override { post_process_destroy(); }
};

TEST_F(LightParamGlow, KeysReachThePostProcessAndGammaAloneChangesOnlyGamma)
{
    PostProcess* pp = get_post_process();
    ASSERT_NE(pp, nullptr);
    pp->tone_dirty = 0;
    const std::string gamma = "gamma 2.2\n";
    light_param_read_glow(gamma.data(), gamma.size());
    EXPECT_FLOAT_EQ(pp->gamma, 2.2f);
    EXPECT_EQ(pp->tone_dirty, 1);
    EXPECT_FLOAT_EQ(pp->exposure, 2.0f);
    EXPECT_EQ(pp->saturate_power, 1);
    EXPECT_FLOAT_EQ(pp->sigma[0], 2.0f);
    EXPECT_FLOAT_EQ(pp->flare[2], 1.0f);

    const std::string all = "exposure 3\nsaturate_power 4\nflare 0.5 0.6 0.7\nsigma 1 2 3\nintensity 4 5\n";
    light_param_read_glow(all.data(), all.size());
    EXPECT_FLOAT_EQ(pp->exposure, 3.0f);
    EXPECT_EQ(pp->saturate_power, 4);
    EXPECT_FLOAT_EQ(pp->flare[2], 0.7f);
    EXPECT_FLOAT_EQ(pp->sigma[2], 3.0f);
    EXPECT_FLOAT_EQ(pp->intensity[1], 5.0f);
    EXPECT_FLOAT_EQ(pp->intensity[2], 0.0f);
}

// The module started on a root with the test stage's lighting files and those of stage 17.
class LightTableModule : public ::testing::Test {
protected:
    static void put_text(const BootRoot& root, const std::string& path, const std::string& text)
    {
        root.put(path, std::vector<uint8_t>(text.begin(), text.end()));
    }
    static void put_stage(const BootRoot& root, const std::string& code, const std::string& glow, bool correction)
    {
        root.put("rom/ibl/" + code + ".ibl", datagen::sample_ibl_file());
        put_text(root, "rom/light_param/light_" + code + ".txt", datagen::sample_light_text());
        put_text(root, "rom/light_param/fog_" + code + ".txt", datagen::sample_fog_text());
        put_text(root, "rom/light_param/glow_" + code + ".txt", glow);
        put_text(root, "rom/light_param/wind_" + code + ".txt", datagen::wind_text(datagen::sample_wind()));
        if (correction)
            put_text(root, "rom/light_param/envmap_correct_" + code + ".txt",
                     datagen::sample_envmap_correction_text());
    }
};

TEST_F(LightTableModule, TestStageIsAppliedInTheFirstFrameAndRequestsLoadTheirStage)
{
    BootModule module;
    put_stage(module.root(), "tst", datagen::light_param_text({"gamma 1.25"}), true);
    // Stage 17 lacks its correction text: the rest is applied all the same.
    put_stage(module.root(), "gul", datagen::light_param_text({"exposure 3.5", "gamma 0.75"}), false);
    ASSERT_EQ(module.start(), 0);
    // The game's initialisation runs in the first frame and reads the test stage's files.
    FrameRecord frame{};
    ASSERT_EQ(module.frame(&frame), 0);
    PostProcess* pp = get_post_process();
    ASSERT_NE(pp, nullptr);
    EXPECT_FLOAT_EQ(pp->gamma, 1.25f);
    EXPECT_STREQ(LightTableProc::get_stage_code(), "tst");
    EXPECT_EQ(LightTableProc::poll(), 0);  // idle

    for (int32_t stage : {41, -1}) {
        LightTableProc::request_stage(stage);
        EXPECT_STREQ(LightTableProc::get_stage_code(), "tst");
        EXPECT_EQ(LightTableProc::poll(), 0);
    }

    LightTableProc::request_stage(17);
    EXPECT_STREQ(LightTableProc::get_stage_code(), "gul");
    int32_t polls = 0;
    // Other reads of the boot may still be queued before these: the file layer runs until
    // nothing is in flight between two polls.
    while (LightTableProc::poll() != 0 && polls < 100) {
        BootModule::settle_files();
        ++polls;
    }
    EXPECT_GT(polls, 0);
    EXPECT_FLOAT_EQ(pp->exposure, 3.5f);
    EXPECT_FLOAT_EQ(pp->gamma, 0.75f);
    EXPECT_FLOAT_EQ(fog_get_end(fog_get_slot(0)), 300.0f);
    module.stop();
}

}  // namespace
