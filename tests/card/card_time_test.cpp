// The card's dates: packing, unpacking with its clamps, the text form, the default date, and the
// date-time and time-of-day windows. Dates are local time: the suite pins the zone to UTC.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <ctime>
#include <string>

#include "arcade/src/card/card_time.h"

namespace {

// Checks packed card dates, their text form and the windows of dates and times of day. local() and
// word() build the two sides of a comparison: a time value in the current zone and a raw packed
// word. The zone therefore has to be set before a test calls local(). Fields out of range are
// replaced one by one, while an invalid time is a state of its own that the window functions must
// recognise.
class CardTime : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* zone = std::getenv("TZ");
        had_zone_ = zone != nullptr;
        if (zone) saved_zone_ = zone;
        setenv("TZ", "UTC", 1);
        tzset();
    }
    void TearDown() override
    {
        if (had_zone_) setenv("TZ", saved_zone_.c_str(), 1);
        else unsetenv("TZ");
        tzset();
    }
    static int64_t local(int year, int month, int day, int hour = 0, int minute = 0, int second = 0)
    {
        std::tm t = {};
        t.tm_year = year - 1900;
        t.tm_mon = month - 1;
        t.tm_mday = day;
        t.tm_hour = hour;
        t.tm_min = minute;
        t.tm_sec = second;
        t.tm_isdst = -1;
        return std::mktime(&t);
    }
    // Packs without a range check, so that a test can store fields no real date has, such as month
    // 13. The year counts from 2000.
    static PackedDate word(uint32_t year, uint32_t month, uint32_t day, uint32_t hour, uint32_t minute, uint32_t second)
    {
        return year << 26 | month << 22 | day << 17 | hour << 12 | minute << 6 | second;
    }

private:
    bool had_zone_ = false;
    std::string saved_zone_;
};

TEST_F(CardTime, DefaultDateAndPackedForms)
{
    int64_t t = 0;
    unpack_date(&t, kDefaultPackedDate);
    EXPECT_EQ(t, get_default_time());
    EXPECT_EQ(t, local(2005, 1, 1));

    PackedDate packed = 0;
    // The year has six bits: 2064 - 2000 = 64 needs a seventh, which is lost, so the date packs as
    // 2000.
    pack_date(local(2064, 3, 4, 5, 6, 7), &packed);
    EXPECT_EQ(packed >> 26, 0u);
    EXPECT_EQ(packed, word(0, 3, 4, 5, 6, 7));
    pack_date(local(2017, 12, 31, 23, 59, 58), &packed);
    unpack_date(&t, packed);
    EXPECT_EQ(t, local(2017, 12, 31, 23, 59, 58));

    // A time the breakdown cannot hold (a record byte-for-byte from a replay trace) packs as the
    // default date, and its breakdown is the default date's.
    pack_date(INT64_MAX, &packed);
    EXPECT_EQ(packed, kDefaultPackedDate);
    std::tm breakdown = {};
    to_local_time(INT64_MAX, &breakdown);
    EXPECT_EQ(breakdown.tm_year, 105);
    EXPECT_EQ(breakdown.tm_mday, 1);
    // Exactly enough for 19 characters and the terminator.
    char text[20];
    format_time_text(local(2010, 2, 3, 4, 5, 6), text, sizeof(text));
    EXPECT_STREQ(text, "2010-02-03 04:05:06");
}

TEST_F(CardTime, UnpackClampsEachField)
{
    // A field out of range falls to its lowest value, not the nearest one, and the others are
    // kept: year 30 gives 2000, month 13 gives January, hour 24 and minute 60 give 0.
    struct Case {
        PackedDate packed;
        int64_t expected;
    } cases[] = {
        {word(30, 5, 6, 7, 8, 9), local(2000, 5, 6, 7, 8, 9)},
        {word(63, 1, 1, 0, 0, 0), local(2000, 1, 1)},
        {word(10, 0, 5, 1, 1, 1), local(2010, 1, 5, 1, 1, 1)},
        {word(10, 13, 5, 1, 1, 1), local(2010, 1, 5, 1, 1, 1)},
        {word(10, 2, 0, 24, 60, 60), local(2010, 2, 1)},
    };
    for (const Case& c : cases) {
        int64_t t = 0;
        unpack_date(&t, c.packed);
        EXPECT_EQ(t, c.expected) << std::hex << c.packed;
    }
}

TEST_F(CardTime, TextForm)
{
    int64_t t = 0;
    EXPECT_EQ(parse_time_text(&t, "2040-13-00 25:61:61"), 0);
    EXPECT_EQ(t, local(2000, 1, 1));
    EXPECT_EQ(parse_time_text(&t, "2012-06-07 08:09:10"), 0);
    EXPECT_EQ(t, local(2012, 6, 7, 8, 9, 10));
    t = 77;
    // A missing time part is a failure that leaves t untouched, whereas the out-of-range fields
    // above were accepted and replaced.
    EXPECT_EQ(parse_time_text(&t, "2012-06-07"), -1);
    EXPECT_EQ(t, 77);
    std::tm out_of_range = {};
    out_of_range.tm_year = 140;
    out_of_range.tm_mon = 12;
    out_of_range.tm_mday = 40;
    out_of_range.tm_hour = 30;
    make_time_clamped(&t, &out_of_range);
    EXPECT_EQ(t, local(2000, 1, 1));
}

TEST_F(CardTime, TimeOfDayWindows)
{
    const TimeOfDay t2330{23, 30}, t0010{0, 10};
    TimeOfDay out{};
    timeofday_add_minutes(&out, &t2330, 60);
    // Hours run on past midnight, so 23:30 + 60 is 24:30, but below zero they wrap: 0:10 - 20 is
    // 23:50.
    EXPECT_EQ(out.hour, 24);
    EXPECT_EQ(out.minute, 30);
    timeofday_add_minutes(&out, &t0010, -20);
    EXPECT_EQ(out.hour, 23);
    EXPECT_EQ(out.minute, 50);
    const TimeOfDay bad{-1, 0};
    timeofday_add_minutes(&out, &bad, 5);
    EXPECT_TRUE(timeofday_is_invalid(&out));
    EXPECT_EQ(out.minute, 0xFF);

    const TimeOfDay t2300{23, 0}, t1800{18, 0}, t0700{7, 0};
    // The window crosses midnight: 1 hour to 24:00 and 7 more to 07:00 make 480 minutes.
    EXPECT_EQ(timeofday_minutes_left(&t2300, &t1800, &t0700), 480);
    const TimeWindow window{t1800, t0700};
    EXPECT_EQ(timeofday_minutes_left(&t2300, &window), 480);
    // A missing time reads as 07:00, which lies after the start on the next day: the window's end.
    EXPECT_EQ(timeofday_minutes_left(nullptr, &t1800, &t0700), 0);
    // A missing end also reads as 07:00, 13 hours after 18:00.
    EXPECT_EQ(timeofday_minutes_left(&t1800, nullptr, nullptr), 13 * 60);
    EXPECT_EQ(timeofday_compare(&t2300, &t1800), 1);
    EXPECT_EQ(timeofday_compare(&bad, &t1800), -1);
}

TEST_F(CardTime, DateWindows)
{
    const DateTime start{2010, 5, 1, 10, 0}, end{2010, 5, 2, 10, 0};
    const DateTime before{2010, 4, 30, 23, 59}, inside{2010, 5, 1, 22, 0};
    DateTime invalid{};
    datetime_invalidate(&invalid);
    // The end is exclusive: at exactly 10:00 the window is over. An invalid time or start gives 0,
    // the same answer as lying inside.
    EXPECT_EQ(datetime_window_state(&end, &start, &end), 1);
    EXPECT_EQ(datetime_window_state(&before, &start, &end), -1);
    EXPECT_EQ(datetime_window_state(&inside, &start, &end), 0);
    EXPECT_EQ(datetime_window_state(&invalid, &start, &end), 0);
    EXPECT_EQ(datetime_window_state(&before, &invalid, &end), 0);
    EXPECT_EQ(datetime_difference(&end, &start), 86400);
    EXPECT_EQ(datetime_compare(&start, &invalid), -1);

    const DateWindow dw{start, end};
    char text[64];
    EXPECT_STREQ(format_date_window(&dw, text, sizeof(text), false), "05/01 10:00～05/02 10:00");
    // The separator takes three bytes in UTF-8, so 11 + 3 and the terminator need 15, one more
    // than given. It is left out whole instead of being cut.
    EXPECT_STREQ(format_date_window(&dw, text, 14, false), "05/01 10:00");
    EXPECT_EQ(format_date_window(&dw, text, 0, false), nullptr);

    DateTime stored{};
    int32_t weekday = -1;
    const DateTime early{2010, 5, 2, 6, 59};  // a Sunday before 07:00 belongs to Saturday
    datetime_business_weekday(&stored, &weekday, &early);
    EXPECT_EQ(weekday, 6);
    // The weekday moves back to Saturday, but stored keeps the hour that was passed in.
    EXPECT_EQ(stored.hour, 6);
    // Day 32 of January carries over into February 1.
    const DateTime rolled{2010, 1, 32, 0, 0};
    datetime_normalize(&stored, &rolled);
    EXPECT_EQ(stored.month, 2);
    EXPECT_EQ(stored.day, 1);
}

}  // namespace
