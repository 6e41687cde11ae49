// The character wind: the series and the direction, the step counter's wrap, the wind text
// parser, and the task's life under a parent on the module started in-process.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <sstream>

#include "arcade/src/cloth/wind.h"
#include "port/frame_timer.h"
#include "port/random_stream.h"
#include "tests/motion/motion_root.h"
#include "tools/datagen/wind_writer.h"

namespace {

// Fixture that starts the module in-process and works on the wind task's own record, not a copy.
// Whatever a test parses therefore stays in that record until TearDown puts the saved values back.
class WindTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        root_.put_sample_files();
        ASSERT_TRUE(root_.start());
        kill_all_tasks();
        run(3);
        wind_ = get_task_wind();
        ASSERT_NE(wind_, nullptr);
        record_ = get_task_wind_params();
        ASSERT_NE(record_, nullptr);
        saved_ = *record_;
        // With the series terms zeroed, only the terms a test parses add to its wind. Scale,
        // cycle, rotation and bias keep their current values, so a test that depends on them sets
        // them in its text.
        std::memset(record_->terms, 0, sizeof(record_->terms));
    }
    void TearDown() override
    {
        // The parent is a member of the fixture, so it is killed and given frames to end before
        // the fixture is destroyed and the record restored.
        kill_task(&parent_);
        run(3);
        *record_ = saved_;
    }
    static void run(int frames)
    {
        for (int i = 0; i < frames; ++i) {
            frame_timer_begin();
            ctrl_task();
            frame_timer_end();
        }
    }
    // Parses text straight into the live record. Fields the text does not name keep their values,
    // so calls build on each other.
    void parse(const char* text)
    {
        std::istringstream in(text);
        parse_wind_params(record_, in);
    }
    // Starts the wind under a parent and runs its init and first control step.
    void open()
    {
        ASSERT_TRUE(start_task(&parent_, "WIND PARENT"));
        open_task_wind(&parent_);
        run(2);
    }
    void expect_wind(float x, float y, float z) const
    {
        const float* w = TaskWind::get_wind();
        ASSERT_NE(w, nullptr);
        EXPECT_NEAR(w[0], x, 1e-5f);
        EXPECT_NEAR(w[1], y, 1e-5f);
        EXPECT_NEAR(w[2], z, 1e-5f);
    }

    MotionRoot root_;
    Task parent_;
    TaskWind* wind_ = nullptr;
    WindRecord* record_ = nullptr;
    WindRecord saved_{};
};

TEST_F(WindTest, BiasAndScaleGiveASteadyWindAlongTheTurnedAxis)
{
    parse("scale 0.5\ncycle 0.3\nrot 0 0\nbias 2\n");
    open();
    // No terms are set, so the series is the bias alone at any step: 2 * 0.5 = 1, along +X when
    // unrotated.
    expect_wind(1.0f, 0.0f, 0.0f);
    struct Case {
        const char* rot;
        float x, y, z;
    };
    // Each text changes only the rotation, so the length stays 1. The first angle turns about Y
    // (90 takes +X to -Z), the second about Z (90 takes +X to +Y).
    for (const Case& c : {Case{"rot 90 0", 0, 0, -1}, Case{"rot 0 90", 0, 1, 0}, Case{"rot 180 0", -1, 0, 0}}) {
        parse(c.rot);
        run(1);
        SCOPED_TRACE(c.rot);
        expect_wind(c.x, c.y, c.z);
    }
}

TEST_F(WindTest, CycleZeroIsConstantAndTheSeriesDoublesItsFrequency)
{
    parse("scale 2\ncycle 0\nrot 0 0\nbias 0.5\nspc 0 1 7\nspc 3 0.25 9\n");
    open();
    // At cycle 0 the phase stays 0: each cosine is 1 and each sine 0, so the coefficients 7 and 9
    // add nothing and the wind is 1.75 * 2 = 3.5.
    expect_wind((0.5f + 1.0f + 0.25f) * 2.0f, 0, 0);
    run(5);
    expect_wind((0.5f + 1.0f + 0.25f) * 2.0f, 0, 0);
    // Term i turns at 2^i times the first.
    EXPECT_NEAR(wind_series(record_, 0.1f), 0.5f + std::cos(0.1f) + 7 * std::sin(0.1f) + 0.25f * std::cos(0.8f) +
                                                 9 * std::sin(0.8f),
                1e-5f);
}

TEST_F(WindTest, StepCounterWrapsEvery65536Steps)
{
    parse("scale 1\ncycle 0.001\nrot 0 0\nbias 0\nspc 0 0 1\n");
    open();
    wind_->step = 65536 + 10;  // the next step is 65536 + 11, which counts as 11
    run(1);
    const float wrapped = TaskWind::get_wind()[0];
    wind_->step = 10;
    run(1);
    // Compared exactly: both runs must reach the same phase, 11 * 0.001. An unwrapped count would
    // give 65.547 and another sine.
    EXPECT_EQ(TaskWind::get_wind()[0], wrapped);
    EXPECT_NEAR(wrapped, std::sin(11 * 0.001f), 1e-6f);
}

TEST_F(WindTest, AFileWithOnlyABiasKeepsEveryOtherValue)
{
    datagen::WindTextIn full;
    full.scale = 3.0f;
    full.cycle = 0.25f;
    full.rot = {10.0f, 20.0f};
    full.bias = 1.0f;
    full.terms = {{2, 4.0f, 5.0f}};
    parse(datagen::wind_text(full).c_str());
    datagen::WindTextIn bias_only;
    bias_only.bias = 7.0f;
    parse(datagen::wind_text(bias_only).c_str());
    EXPECT_EQ(record_->scale, 3.0f);
    EXPECT_EQ(record_->cycle, 0.25f);
    EXPECT_EQ(record_->rotation_y, 10.0f);
    EXPECT_EQ(record_->rotation_z, 20.0f);
    EXPECT_EQ(record_->bias, 7.0f);
    EXPECT_EQ(record_->terms[2].cos, 4.0f);
    EXPECT_EQ(record_->terms[2].sin, 5.0f);
    // The parsed terms become the defaults of new records.
    EXPECT_EQ(wind_default_terms()[2].sin, 5.0f);
}

TEST_F(WindTest, BrokenValuesLeaveTheirFields)
{
    parse("scale 3\nrot 10 20\nspc 1 2 3\n");
    // A short line sets just the values it has: "rot 5" leaves the Z angle at 20, and "spc 1 6"
    // leaves the sine at 3. Term indices outside 0 to 15, unknown words and blank lines change
    // nothing.
    parse("scale x\nrot 5\nspc 1 6\nspc 16 9 9\nspc -1 9 9\nwind 4\n  \nspc 15 1");
    EXPECT_EQ(record_->scale, 3.0f);  // a failed number is not 0
    EXPECT_EQ(record_->rotation_y, 5.0f);
    EXPECT_EQ(record_->rotation_z, 20.0f);
    EXPECT_EQ(record_->terms[1].cos, 6.0f);
    EXPECT_EQ(record_->terms[1].sin, 3.0f);
    EXPECT_EQ(record_->terms[15].cos, 1.0f);  // the last line without a newline counts
    for (int i = 2; i < 15; ++i) EXPECT_EQ(record_->terms[i].cos, 0.0f) << i;
    // A line longer than 255 characters ends the parsing; its first 255 count.
    std::string text = "bias 4" + std::string(300, ' ') + "\nscale 9\n";
    // The first line has 306 characters, so its bias is taken but the scale line after it is never
    // reached and the scale stays 3.
    parse(text.c_str());
    EXPECT_EQ(record_->bias, 4.0f);
    EXPECT_EQ(record_->scale, 3.0f);
}

TEST_F(WindTest, InitDraws150ValuesOfStreamZeroAndEndingClearsTheWind)
{
    random_seed(1234, 0);
    for (int i = 0; i < 150; ++i) random_float(0);
    // The 151st value of the stream is the reference. After reseeding, the parse and the two
    // frames of open() must together draw exactly 150 values for the next draw to match it.
    const uint32_t expected = random_u32(0);
    random_seed(1234, 0);
    parse("scale 1\ncycle 0\nbias 1\nrot 0 0\n");
    open();
    EXPECT_EQ(random_u32(0), expected);
    EXPECT_EQ(get_task_multi_step(wind_), 1);
    EXPECT_STREQ(get_task_name(wind_), "CHARA WIND");
    expect_wind(1, 0, 0);
    kill_task(&parent_);
    run(3);
    // Killing the parent ends the wind task too. The wind pointer stays non-null afterwards and
    // reads zero.
    expect_wind(0, 0, 0);
}

}  // namespace
