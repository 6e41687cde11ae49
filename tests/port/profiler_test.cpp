// The frame-time meter and the section profiler. Their clock reads no time, so every
// recorded time is 0; the tests check the bookkeeping around it.
#include <gtest/gtest.h>

#include <string>

#include "port/profiler.h"

namespace {

const char kHeader[] =
    "__________ Results of profiling ______________________________________________________________\n"
    "Count  | Sum[micro] | Avg[micro]   | Max[count]:[micro]| Min[count]:[micro]| Loss[micro]| Name\n";
const char kClosing[] =
    "______________________________________________________________________________________________\n";

class Pflog : public ::testing::Test {
protected:
    void SetUp() override { pflog_init(sections_, 4); }
    void TearDown() override
    {
        pflog_suspend(false);
        pflog_term();
    }

    static std::string report()
    {
        testing::internal::CaptureStderr();
        pflog_report();
        return testing::internal::GetCapturedStderr();
    }

    PflogSection sections_[4];
};

TEST_F(Pflog, ReportWithoutSections)
{
    EXPECT_EQ(report(), std::string(kHeader) + "no section.\n" + kClosing);
    pflog_term();
    EXPECT_EQ(report(), "");  // only while on
}

TEST_F(Pflog, NestedSectionsAreCountedAndReportedDepthFirst)
{
    for (int i = 0; i < 2; ++i) {
        pflog_begin("frame");
        pflog_begin("draw");
        pflog_end();
        pflog_end();
    }
    pflog_begin("idle");
    pflog_end();
    EXPECT_STREQ(pflog_current()->name, "ROOT");

    pflog_suspend(true);
    pflog_begin("ignored");
    EXPECT_STREQ(pflog_current()->name, "ROOT");
    pflog_suspend(false);

    const std::string expected = std::string(kHeader) +
                                 "     2 |          0 |         0.00 |      1:         0 |      1:         0 |          0 | frame\n"
                                 "     2 |          0 |         0.00 |      1:         0 |      1:         0 |          0 |  draw\n"
                                 "     1 |          0 |         0.00 |      1:         0 |      1:         0 |          0 | idle\n" +
                                 kClosing;
    EXPECT_EQ(report(), expected);

    pflog_reset();
    EXPECT_EQ(report(), std::string(kHeader) + "no section.\n" + kClosing);
}

TEST_F(Pflog, EndAtTheRootIsAnUnderflow)
{
    testing::internal::CaptureStderr();
    pflog_end();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "pflog_end(): error. stack under flow.\n");
    EXPECT_STREQ(pflog_current()->name, "ROOT");
    EXPECT_EQ(pflog_current()->parent, nullptr);
}

TEST_F(Pflog, FullArrayKeepsTheCurrentSection)
{
    pflog_begin("a");
    pflog_begin("b");
    pflog_begin("c");  // ROOT, a, b, c: the array is full now
    testing::internal::CaptureStderr();
    pflog_begin("d");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "pflog_begin(): error. not enough section buffer.\n");
    EXPECT_STREQ(pflog_current()->name, "c");
    EXPECT_EQ(pflog_current()->count, 1u);

    // An existing section is still entered when the array is full.
    pflog_end();
    testing::internal::CaptureStderr();
    pflog_begin("c");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(pflog_current()->count, 2u);
}

TEST(PflogOff, WithoutRoomForTheRootNothingHappens)
{
    pflog_init(nullptr, 8);
    EXPECT_EQ(pflog_current(), nullptr);
    pflog_begin("a");
    pflog_end();
    PflogSection one[1];
    pflog_init(one, 0);
    EXPECT_EQ(pflog_current(), nullptr);
}

TEST(FrameMeter, RingAdvancesUnlessKeptAndClampsItsLength)
{
    meter_init();
    EXPECT_EQ(meter_get().record, 0);
    meter_frame_begin("f", 16667.0f, false);
    EXPECT_EQ(meter_get().record, 1);
    meter_frame_begin("f", 16667.0f, false);
    EXPECT_EQ(meter_get().record, 0);  // default ring of 2 records
    meter_frame_begin("f", 16667.0f, true);
    EXPECT_EQ(meter_get().record, 0);

    struct Case {
        int32_t n;
        int32_t records;
    };
    for (const Case c : {Case{0, 2}, Case{3, 8}, Case{5, 32}, Case{9, 32}}) {
        meter_init();
        meter_set_ring_length(c.n);
        int32_t seen = 0;
        do {
            meter_frame_begin("f", 16667.0f, false);
            ++seen;
        } while (meter_get().record != 0);
        EXPECT_EQ(seen, c.records) << "n = " << c.n;
    }
}

TEST(FrameMeter, SlicesTakeTheTopColourAndStopAt480)
{
    meter_init();
    EXPECT_EQ(meter_push_color(0xFFFF0000u), kMeterBaseColor);
    EXPECT_EQ(meter_push_color(0xFF00FF00u), 0xFFFF0000u);
    meter_set_color(0xFF0000FFu);
    meter_frame_begin("f", 16667.0f, false);
    meter_mark();
    meter_pop_color();
    meter_mark();
    meter_pop_color();
    meter_pop_color();  // popping an empty stack changes nothing
    meter_mark();

    const MeterRecord& r = meter_get().records[meter_get().record];
    ASSERT_EQ(r.count, 4);
    EXPECT_EQ(r.color[0], kMeterBaseColor);  // each frame starts with one black slice
    EXPECT_EQ(r.color[1], 0xFF0000FFu);
    EXPECT_EQ(r.color[2], 0xFFFF0000u);
    EXPECT_EQ(r.color[3], kMeterBaseColor);
    for (int32_t i = 0; i < r.count; ++i) EXPECT_EQ(r.width[i], 0.0f);  // no time passes

    for (int32_t i = 0; i < 70; ++i) meter_push_color(0xFF123456u);
    EXPECT_EQ(meter_get().color_top, kMeterColorStackSize);
    meter_frame_begin("f", 0.0f, false);  // a zero divisor reads as no time
    for (int32_t i = 0; i < 600; ++i) meter_mark();
    EXPECT_EQ(meter_get().records[meter_get().record].count, kMeterSlices);
}

}  // namespace
