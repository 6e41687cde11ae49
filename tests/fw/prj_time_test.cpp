// Time conversion between broken-down records and seconds, and the play-time display.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "arcade/prj/prj_time.h"

namespace {

// A tm counts years from 1900 and months from 0, so July 2006 is stored as 106 and 6. The fields
// are not normalized, which lets a case pass 36 hours on purpose. The weekday and day of the year
// stay 0.
std::tm utc_record(int year, int month, int day, int hour, int minute, int second)
{
    std::tm r{};
    r.tm_year = year - 1900;
    r.tm_mon = month - 1;
    r.tm_mday = day;
    r.tm_hour = hour;
    r.tm_min = minute;
    r.tm_sec = second;
    return r;
}

TEST(PrjTime, SecondsFromBrokenDownUtc)
{
    struct Case {
        std::tm record;
        int32_t seconds;
    };
    // The dates in 2038 and 1901 are the two ends of the 32-bit range. Hour 36 on 28 February 2000
    // is noon on the 29th, so both rows give the same second.
    const Case cases[] = {
        {utc_record(2006, 7, 18, 7, 28, 13), 1153207693},
        {utc_record(1970, 1, 1, 0, 0, 0), 0},
        {utc_record(1969, 12, 31, 23, 59, 59), -1},
        {utc_record(2038, 1, 19, 3, 14, 7), INT32_MAX},
        {utc_record(1901, 12, 13, 20, 45, 52), INT32_MIN},
        {utc_record(2000, 2, 29, 12, 0, 0), 951825600},
        {utc_record(2000, 2, 28, 36, 0, 0), 951825600},  // fields are not checked
    };
    for (const Case& c : cases) {
        std::tm record = c.record;
        record.tm_isdst = 1;  // no zone and no daylight flag enter
        EXPECT_EQ(prj::time_t_from_tm(record), c.seconds) << c.seconds;
    }
}

// Seconds across the non-negative 32-bit range break down and convert back unchanged.
TEST(PrjTime, RoundTripThroughGmtime)
{
    // The counter has 64 bits because the last step goes beyond INT32_MAX. The step is no multiple
    // of 60, so the seconds and minutes vary between samples.
    for (int64_t s = 0; s <= INT32_MAX; s += 9999991) {
        std::tm r{};
        ASSERT_EQ(prj::gmtime_r(&s, &r), &r);
        ASSERT_EQ(prj::time_t_from_tm(r), s);
    }
    int64_t s = 1153207693;
    std::tm r{};
    prj::gmtime_r(&s, &r);
    EXPECT_EQ(prj::to_iso_extended_string(prj::date_time_from_tm(r)), "2006-07-18T07:28:13");
}

TEST(PrjTime, ConversionFailuresAreResultsOnly)
{
    int64_t s = 0;
    std::tm r = utc_record(1999, 1, 2, 3, 4, 5);
    EXPECT_EQ(prj::gmtime_r(&s, nullptr), nullptr);
    EXPECT_EQ(prj::gmtime_r(nullptr, &r), nullptr);
    EXPECT_EQ(prj::localtime_r(&s, nullptr), nullptr);
    EXPECT_EQ(r.tm_year, 99);

    // Before 1970 and after the year 3000 the C runtime refuses: the output is left as it was.
    for (int64_t refused : {int64_t(-1), int64_t(INT32_MIN), int64_t(32535216000)}) {
        EXPECT_EQ(prj::gmtime_r(&refused, &r), nullptr) << refused;
        EXPECT_EQ(prj::localtime_r(&refused, &r), nullptr) << refused;
    }
    EXPECT_EQ(r.tm_year, 99);
    // This is one second below the refused 32535216000, so it is the last value accepted. It falls
    // in the year 3000, stored as 1100.
    int64_t last = 32535215999;
    EXPECT_EQ(prj::gmtime_r(&last, &r), &r);
    EXPECT_EQ(r.tm_year, 1100);
    // The successful call above overwrote the record, so it is filled again before the next check
    // that it stays unchanged.
    r = utc_record(1999, 1, 2, 3, 4, 5);

    // A year beyond what the record can hold: the output is left as it was.
    int64_t huge = INT64_MAX;
    EXPECT_EQ(prj::gmtime_r(&huge, &r), nullptr);
    // Unlike gmtime_r, this returns the record even when the conversion fails, so its result does
    // not reveal the failure. Null comes back only for a null record.
    EXPECT_EQ(prj::to_utc_tm(&r, huge), &r);
    EXPECT_EQ(r.tm_year, 99);
    EXPECT_EQ(prj::to_utc_tm(nullptr, 0), nullptr);

    // One day plus 61 seconds after the epoch is 2 January 1970, 00:01:01.
    EXPECT_EQ(prj::to_utc_tm(&r, 86400 + 61), &r);
    EXPECT_EQ(r.tm_mday, 2);
    EXPECT_EQ(r.tm_min, 1);
    EXPECT_EQ(r.tm_sec, 1);
}

// Local time needs a zone: set one explicitly and put the old one back.
TEST(PrjTime, LocalTimeFollowsTheZone)
{
    const char* old = std::getenv("TZ");
    // The text is copied because the setenv below may invalidate the pointer from getenv. After
    // that the pointer serves only to tell whether the variable was set.
    std::string saved = old ? old : "";
    // In this notation the sign is reversed: "JST-9" lies nine hours east of UTC, so 07:28 becomes
    // 16:28. tzset makes the C library read the new value.
    setenv("TZ", "JST-9", 1);
    tzset();
    int64_t s = 1153207693;
    std::tm r{};
    EXPECT_EQ(prj::localtime_r(&s, &r), &r);
    EXPECT_EQ(r.tm_mday, 18);
    EXPECT_EQ(r.tm_hour, 16);
    EXPECT_EQ(r.tm_min, 28);
    if (old) {
        setenv("TZ", saved.c_str(), 1);
    } else {
        // A variable that was not set is removed again, since an empty TZ is not the same as none.
        unsetenv("TZ");
    }
    tzset();
}

TEST(PrjTime, DifferenceOfDateTimes)
{
    using prj::Date;
    using prj::DateTime;
    using prj::TimeDuration;
    const DateTime a(Date(2024, 1, 2), TimeDuration(1, 0, 0, 0));
    const DateTime b(Date(2024, 1, 1), TimeDuration(23, 0, 0, 5));
    // From 23:00 to 01:00 the next day is two hours, or 7200000000000 ns. The later start of b
    // takes off 5 ns.
    EXPECT_EQ(prj::datetime_difference(a, b).nanoseconds, 7200000000000 - 5);
    EXPECT_EQ(prj::datetime_difference(b, a).nanoseconds, -7200000000000 + 5);
    const DateTime far(Date(2100, 1, 1), TimeDuration());
    const DateTime epoch(Date(1970, 1, 1), TimeDuration());
    EXPECT_EQ(prj::datetime_difference(far, epoch).nanoseconds, 4102444800 * int64_t{1000000000});
}

// The cap is a pointer to a member function, applied between conversion and display; null leaves
// the time uncapped.
std::string shown(int32_t frames, void (prj::MinSecHundredths::*cap)() = nullptr)
{
    prj::MinSecHundredths t{};
    t.from_frames(frames);
    if (cap) (t.*cap)();
    std::string out;
    return prj::to_min_sec_string(out, t);
}

TEST(PrjTime, PlayTimeFromFrames)
{
    struct Case {
        int32_t frames;
        const char* uncapped;
        const char* cap_99;
        const char* cap_59;
    };
    // There are 60 frames to a second and fractions are cut: 59 frames are 98.3 hundredths, shown
    // as 98. 3661 frames are 61 seconds and one frame, so 1:01.01. A negative count shows as
    // 99:59.99 even without a cap.
    const Case cases[] = {
        {0, "0.00", "0.00", "0.00"},
        {59, "0.98", "0.98", "0.98"},
        {3661, "1:01.01", "1:01.01", "1:01.01"},
        {60 * 60 * 60, "60:00.00", "60:00.00", "59:59.99"},
        {360000, "100:00.00", "99:59.99", "59:59.99"},
        {-1, "99:59.99", "99:59.99", "59:59.99"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(shown(c.frames), c.uncapped) << c.frames;
        EXPECT_EQ(shown(c.frames, &prj::MinSecHundredths::cap_99), c.cap_99) << c.frames;
        EXPECT_EQ(shown(c.frames, &prj::MinSecHundredths::cap_59), c.cap_59) << c.frames;
    }
    prj::MinSecHundredths t{};
    EXPECT_EQ(&t.from_frames(3661), &t);
    EXPECT_EQ(t.minutes, 1);
    EXPECT_EQ(t.seconds, 1);
    EXPECT_EQ(t.hundredths, 1);

    std::string out;
    // With zero minutes the minutes are left out and the seconds are not padded; otherwise the
    // seconds take two digits. The string is reused, and each call replaces its old text.
    EXPECT_EQ(prj::to_min_sec_string(out, {0, 5, 3}), "5.03");
    EXPECT_EQ(prj::to_min_sec_string(out, {1, 5, 3}), "1:05.03");
    EXPECT_EQ(prj::to_min_sec_string(out, {12, 0, 0}), "12:00.00");
}

}  // namespace
