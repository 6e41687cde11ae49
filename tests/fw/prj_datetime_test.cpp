// Dates, durations and date-times: calendar arithmetic, normalisation, broken-down records
// and the text forms.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "fw/prj/prj_datetime.h"

namespace {

using prj::Date;
using prj::DateTime;
using prj::TimeDuration;

// Nanoseconds in a second, as a 64-bit value so that products such as 86400 * kSecond do not
// overflow an int.
constexpr int64_t kSecond = 1000000000;

std::string text(const Date& d) { return prj::to_iso_extended_string(d); }
std::string text(const DateTime& t) { return prj::to_iso_extended_string(t); }

TEST(PrjDate, DayNumbersWalkTheCalendarDayByDay)
{
    // Day numbers start at 1, not 0.
    EXPECT_EQ(prj::day_number(1, 1, 1), 1);
    EXPECT_EQ(prj::day_number(2000, 3, 1), 730180);
    Date d(1, 1, 1);
    // 730485 is 5 * 146097, the days of five full 400-year cycles. The remainder is zero there, so
    // an error of one in the cycle division would show up as a wrong year or day.
    prj::date_from_day_number(d, 730485);
    EXPECT_EQ(text(d), "2000-12-31");  // the last day of a 400-year cycle

    // Every day from 0001-01-01 to past 2200: the day number reads back, the next number is
    // the next calendar day, and 0001-01-01 was a Monday.
    Date prev(1, 1, 1);
    for (int32_t n = 1; n <= 804000; ++n) {
        Date cur(1, 1, 1);
        prj::date_from_day_number(cur, n);
        ASSERT_EQ(prj::day_number(cur), n) << text(cur);
        // Sunday is 0. Day 1 was a Monday, so the weekday is simply the number modulo 7.
        ASSERT_EQ(prj::day_of_week(cur), n % 7) << text(cur);
        // The first day has no predecessor to compare with.
        if (n > 1) {
            bool next_in_month = cur.year == prev.year && cur.month == prev.month && cur.day == prev.day + 1;
            // A jump to day 1 is accepted only from the true last day of the previous month, which
            // also checks days_in_month() and the leap years against the conversion.
            bool next_month = cur.day == 1 && prev.day == prj::days_in_month(prev.year, prev.month) &&
                              ((cur.year == prev.year && cur.month == prev.month + 1) ||
                               (cur.year == prev.year + 1 && cur.month == 1 && prev.month == 12));
            ASSERT_TRUE(next_in_month || next_month) << text(prev) << " then " << text(cur);
        }
        prev = cur;
    }
    // Confirms that the loop ran through to its last number.
    EXPECT_EQ(text(prev), "2202-04-12");
}

TEST(PrjDate, Calendar)
{
    // A Saturday, counting from Sunday as 0.
    EXPECT_EQ(prj::day_of_week(2000, 1, 1), 6);
    EXPECT_EQ(prj::day_of_week(Date(2024, 1, 5)), 5);
    // A century year is a leap year only if 400 divides it: 1900 is not, 2000 is.
    EXPECT_FALSE(prj::is_leap_year(1900));
    EXPECT_TRUE(prj::is_leap_year(2000));
    EXPECT_TRUE(prj::is_leap_year(2024));
    EXPECT_FALSE(prj::is_leap_year(2023));
    EXPECT_EQ(prj::days_in_month(2023, 2), 28);
    EXPECT_EQ(prj::days_in_month(2024, 2), 29);
    EXPECT_EQ(prj::days_in_month(2024, 11), 30);
    // A month outside 1 to 12 is not rejected here; it counts 31 days. day_of_year() below answers
    // -1 for such months instead.
    EXPECT_EQ(prj::days_in_month(2024, 13), 31);
    EXPECT_EQ(text(prj::end_of_month(Date(2024, 2, 3))), "2024-02-29");
    // 31 + 29 + 1, counted from 1.
    EXPECT_EQ(prj::day_of_year(2024, 3, 1), 61);
    EXPECT_EQ(prj::day_of_year(2023, 12, 31), 365);
    EXPECT_EQ(prj::day_of_year(2024, 13, 1), -1);
    EXPECT_EQ(prj::day_of_year(2024, 0, 1), -1);

    EXPECT_EQ(text(Date(2024, 2, 28) + 2), "2024-03-01");
    EXPECT_EQ(text(Date(2024, 1, 1) - 1), "2023-12-31");
    // The difference is in days and signed. This span includes 29 February 2024, hence 366.
    EXPECT_EQ(Date(2024, 3, 1) - Date(2023, 3, 1), 366);
    EXPECT_EQ(Date(2023, 3, 1) - Date(2024, 3, 1), -366);
    // Every value is taken as unsigned 16-bit and stored unchecked.
    int32_t big_year = 70000;
    Date odd(big_year, 13, 40);
    // Only the low 16 bits survive, which gives the year 4464.
    EXPECT_EQ(odd.year, 70000 - 65536);
    EXPECT_EQ(odd.month, 13);
    EXPECT_EQ(odd.day, 40);

    EXPECT_TRUE(Date(2024, 1, 5) == Date(2024, 1, 5));
    EXPECT_TRUE(Date(2023, 12, 31) < Date(2024, 1, 1));
    // The month decides before the day, although 31 is greater than 1.
    EXPECT_TRUE(Date(2024, 1, 31) < Date(2024, 2, 1));
    EXPECT_FALSE(Date(2024, 1, 5) < Date(2024, 1, 5));
    EXPECT_TRUE(Date(2024, 1, 5) <= Date(2024, 1, 5));
    EXPECT_FALSE(Date(2024, 1, 6) <= Date(2024, 1, 5));
}

TEST(PrjTimeDuration, BuiltFromPartsAndFrames)
{
    EXPECT_EQ(TimeDuration(1, 30, 0, 0).nanoseconds, 5400 * kSecond);
    EXPECT_EQ(TimeDuration(1, -30, 0, 0).nanoseconds, -5400 * kSecond);  // any negative part: all negative
    // The sign applies to the whole sum: minus (2 s + 5 ns), not minus 2 s plus 5 ns or 2 s minus
    // 5 ns.
    EXPECT_EQ(TimeDuration(0, 0, 2, -5).nanoseconds, -(2 * kSecond + 5));
    EXPECT_EQ(TimeDuration(0, 0, 0, 7).nanoseconds, 7);
    // Sixty frames make a second, so 90 frames are 1.5 s.
    EXPECT_EQ(prj::duration_from_frames(90).nanoseconds, 1500000000);
    // A frame is 16666666.67 ns; the fraction is cut towards zero, for negative counts too.
    EXPECT_EQ(prj::duration_from_frames(-1).nanoseconds, -16666666);
    EXPECT_EQ(prj::duration_from_frames(-90).nanoseconds, -1500000000);
    EXPECT_EQ(prj::duration_from_frames(60 * 3600).nanoseconds, 3600 * kSecond);
}

TEST(PrjDateTime, NormalisesTheTimeOfDay)
{
    struct Case {
        int64_t time_of_day;
        const char* expected;
    };
    const Case cases[] = {
        {-1, "2023-12-31T23:59:59.999999999"},
        {86400 * kSecond, "2024-01-02T00:00:00"},
        {-86400 * kSecond, "2023-12-31T00:00:00"},
        {-86401 * kSecond, "2023-12-30T23:59:59"},
        {(3 * 86400 + 5) * kSecond, "2024-01-04T00:00:05"},
        {-400 * 86400 * kSecond, "2022-11-27T00:00:00"},
    };
    for (const Case& c : cases) {
        // The constructor carries whole days into the date. -1 ns borrows a day and becomes the
        // last nanosecond of 31 December; three days and 5 s move the date on by three and leave 5
        // s.
        DateTime t(Date(2024, 1, 1), TimeDuration(c.time_of_day));
        EXPECT_EQ(text(t), c.expected) << c.time_of_day;
        // Rule for a date-time: the time of day is at least zero and less than one day, whatever
        // went in.
        EXPECT_GE(t.time_of_day.nanoseconds, 0);
        EXPECT_LT(t.time_of_day.nanoseconds, 86400 * kSecond);
    }
    DateTime t(Date(2024, 2, 28), TimeDuration(23, 0, 0, 0));
    // Addition normalises as well: 25 hours carry into 29 February, since 2024 is a leap year.
    t += TimeDuration(2, 0, 0, 0);
    EXPECT_EQ(text(t), "2024-02-29T01:00:00");
    EXPECT_EQ(text(t - TimeDuration(0, 0, 0, 1)), "2024-02-29T00:59:59.999999999");
    // Counts seconds from 1970-01-01T00:00:00; negative values go back before it.
    EXPECT_EQ(text(prj::date_time_from_seconds(1153207693)), "2006-07-18T07:28:13");
    EXPECT_EQ(text(prj::date_time_from_seconds(-1)), "1969-12-31T23:59:59");
    // The lowest 32-bit value must not overflow on its way to nanoseconds.
    EXPECT_EQ(text(prj::date_time_from_seconds(INT32_MIN)), "1901-12-13T20:45:52");

    EXPECT_TRUE(DateTime(Date(2024, 1, 1), TimeDuration(5)) < DateTime(Date(2024, 1, 1), TimeDuration(6)));
    // The date decides first, so the later time of day does not matter.
    EXPECT_TRUE(DateTime(Date(2023, 12, 31), TimeDuration(9)) < DateTime(Date(2024, 1, 1), TimeDuration(0)));
    EXPECT_TRUE(DateTime(Date(2024, 1, 1), TimeDuration(5)) <= DateTime(Date(2024, 1, 1), TimeDuration(5)));
    EXPECT_FALSE(DateTime(Date(2024, 1, 1), TimeDuration(6)) <= DateTime(Date(2024, 1, 1), TimeDuration(5)));
}

TEST(PrjDateTime, BrokenDownRecords)
{
    std::tm r = prj::to_tm(DateTime(Date(2024, 3, 1), TimeDuration(13, 7, 9, 500)));
    // std::tm counts years from 1900 and months from 0, so 2024 and March become 124 and 2.
    EXPECT_EQ(r.tm_year, 124);
    EXPECT_EQ(r.tm_mon, 2);
    EXPECT_EQ(r.tm_mday, 1);
    EXPECT_EQ(r.tm_hour, 13);
    EXPECT_EQ(r.tm_min, 7);
    EXPECT_EQ(r.tm_sec, 9);
    EXPECT_EQ(r.tm_wday, 5);
    // Counted from 0 here, while day_of_year() gives 61 for the same date.
    EXPECT_EQ(r.tm_yday, 60);
    // Negative means that it is not known whether daylight saving applies.
    EXPECT_EQ(r.tm_isdst, -1);
    EXPECT_EQ(text(prj::date_from_tm(r)), "2024-03-01");
    // The record has no field for fractions, so the 500 ns are lost on the way back.
    EXPECT_EQ(text(prj::date_time_from_tm(r)), "2024-03-01T13:07:09");

    r.tm_hour = 25;  // unchecked fields go through the arithmetic
    EXPECT_EQ(text(prj::date_time_from_tm(r)), "2024-03-02T01:07:09");

    // The duration is negative, but the record takes the magnitudes and drops the sign.
    std::tm d = prj::to_tm(TimeDuration(-100, 2, 3, 0));
    EXPECT_EQ(d.tm_hour, 100);  // not reduced to a day
    EXPECT_EQ(d.tm_min, 2);
    EXPECT_EQ(d.tm_sec, 3);
    // The date fields stay zero, as a duration has no calendar day.
    EXPECT_EQ(d.tm_mday, 0);
    EXPECT_EQ(d.tm_year, 0);
    EXPECT_EQ(d.tm_isdst, -1);
}

TEST(PrjDateTime, TextForms)
{
    const TimeDuration long_one(100, 0, 0, 1000);
    // Hours have at least two digits and may have more. A fraction appears only when it is not
    // zero, and then with all nine digits.
    EXPECT_EQ(prj::to_iso_extended_string(long_one), "100:00:00.000001000");
    EXPECT_EQ(prj::to_iso_string(long_one), "1000000.000001000");
    // One sign stands in front of the whole text, and the parts are written as magnitudes.
    EXPECT_EQ(prj::to_iso_extended_string(TimeDuration(-1, 30, 0, 0)), "-01:30:00");
    EXPECT_EQ(prj::to_iso_string(TimeDuration(-1, 30, 0, 0)), "-013000");
    EXPECT_EQ(prj::to_iso_extended_string(TimeDuration()), "00:00:00");
    EXPECT_EQ(prj::to_iso_extended_string(Date(2024, 1, 5)), "2024-01-05");
    EXPECT_EQ(prj::to_iso_string(Date(2024, 1, 5)), "20240105");
    EXPECT_EQ(prj::to_iso_extended_string(Date(5, 1, 1)), "0005-01-01");
    EXPECT_EQ(prj::to_iso_extended_string(Date(12345, 1, 1)), "12345-01-0");  // cut at 10 characters
    // The compact form is cut at 8 characters, so the last digit of the day is lost.
    EXPECT_EQ(prj::to_iso_string(Date(12345, 1, 1)), "12345010");
    const DateTime t(Date(2024, 1, 5), TimeDuration(13, 7, 0, 0));
    EXPECT_EQ(prj::to_iso_extended_string(t), "2024-01-05T13:07:00");
    EXPECT_EQ(prj::to_iso_string(t), "20240105T130700");

    // 90061 s is 86400 + 3600 + 60 + 1. The parts are not padded and the 999 ns are left out.
    EXPECT_EQ(prj::to_day_time_string(TimeDuration(0, 0, 90061, 999)), "1D 1:1:1");
    EXPECT_EQ(prj::to_day_time_string(TimeDuration(0, 0, -90061, 0)), "-1D 1:1:1");
    EXPECT_EQ(prj::to_day_time_string(TimeDuration()), "0D 0:0:0");
    // Seconds are padded to two digits only after a minutes part; below one minute they stand
    // alone, as in the next check.
    EXPECT_EQ(prj::to_minutes_seconds_string(TimeDuration(0, 0, 65, 0)), "1:05");
    EXPECT_EQ(prj::to_minutes_seconds_string(TimeDuration(0, 0, 5, 0)), "5");
    EXPECT_EQ(prj::to_minutes_seconds_string(TimeDuration(0, 0, -65, 0)), "-1:05");
    // Hours are counted into the minutes: 2 * 60 = 120.
    EXPECT_EQ(prj::to_minutes_seconds_string(TimeDuration(2, 0, 1, 0)), "120:01");

    std::ostringstream out;
    // The stream operators write the extended forms.
    out << Date(2024, 1, 5) << ' ' << t << ' ' << TimeDuration(0, 0, 1, 5);
    EXPECT_EQ(out.str(), "2024-01-05 2024-01-05T13:07:00 00:00:01.000000005");
}

TEST(PrjDateTime, ReadingDurations)
{
    struct Case {
        const char* in;
        int64_t extended;
        int64_t compact;
    };
    const Case cases[] = {
        {"01:02:03.5", 3723 * kSecond + 500000000, 0},
        {"-01:00:00", -3600 * kSecond, 0},
        {"-0:30:00", 1800 * kSecond, 0},  // a negative zero hour reads as positive
        {"1:75:00", 8100 * kSecond, 0},
        {"00:00:00.000000001", 1, 0},
        {"00:00:01.1234567891", kSecond + 123456789, 0},  // nine fraction digits at most
        {"-013000", 0, -5400 * kSecond},
        {"013000.25", 0, 5400 * kSecond + 250000000},
        {"1000", 0, 0},
        {"abc", 0, 0},
        {"", 0, 0},
    };
    for (const Case& c : cases) {
        // Each text goes through both readers. One that does not fit a reader's format gives a
        // zero duration there, not an error, so a caller cannot tell it from a real zero. Parts
        // are not range checked: 1:75:00 is 3600 + 4500 = 8100 s.
        EXPECT_EQ(prj::duration_from_iso_extended(c.in).nanoseconds, c.extended) << c.in;
        EXPECT_EQ(prj::duration_from_iso(c.in).nanoseconds, c.compact) << c.in;
    }
}

TEST(PrjDateTime, ReadingDatesAndDateTimes)
{
    EXPECT_EQ(text(prj::date_from_iso_extended("2024-01-05")), "2024-01-05");
    // A date that cannot be read becomes 1900-01-01; here the dashes are absent.
    EXPECT_EQ(text(prj::date_from_iso_extended("20240105")), "1900-01-01");
    EXPECT_EQ(text(prj::date_from_iso("20240105")), "2024-01-05");
    EXPECT_EQ(text(prj::date_from_iso("2024")), "1900-01-01");
    EXPECT_EQ(text(prj::date_from_iso_extended("junk")), "1900-01-01");

    // Without a separator and a time the whole text is refused, even though its date is well
    // formed.
    EXPECT_EQ(text(prj::date_time_from_iso_extended("2024-01-05")), "1900-01-01T00:00:00");
    // A space may take the place of the T.
    EXPECT_EQ(text(prj::date_time_from_iso_extended("2024-01-05 10:00:00")), "2024-01-05T10:00:00");
    EXPECT_EQ(text(prj::date_time_from_iso_extended("2024-01-05T10:00:00.25")), "2024-01-05T10:00:00.250000000");
    // Date and time are read apart, so a bad date falls back to 1900-01-01 while the time is kept.
    EXPECT_EQ(text(prj::date_time_from_iso_extended("badT10:00:00")), "1900-01-01T10:00:00");
    EXPECT_EQ(text(prj::date_time_from_iso("20240105T130700")), "2024-01-05T13:07:00");
    // The reverse case: the time is too short for the compact form and reads as zero, but the date
    // stands.
    EXPECT_EQ(text(prj::date_time_from_iso("20240105T1307")), "2024-01-05T00:00:00");

    // What the writers produce reads back.
    const DateTime t(Date(2006, 7, 18), TimeDuration(7, 28, 13, 120));
    EXPECT_TRUE(prj::date_time_from_iso_extended(prj::to_iso_extended_string(t)) == t);
    EXPECT_TRUE(prj::date_time_from_iso(prj::to_iso_string(t)) == t);
    // The sign covers the odd nanosecond too, so the reader must apply it to the fraction as well
    // as to the hours.
    const TimeDuration d(-100, 0, 0, 1);
    EXPECT_TRUE(prj::duration_from_iso_extended(prj::to_iso_extended_string(d)) == d);

    // A date-time may be one word with a T or two words split by a space. The second value must
    // therefore take two words, and the date after it only one, or all later values would shift.
    std::istringstream in("2024-01-05T10:00:00 2024-01-06 11:30:00 2023-02-03 -01:30:00 nonsense");
    DateTime a(Date(1, 1, 1), TimeDuration());
    DateTime b = a;
    Date c(1, 1, 1);
    TimeDuration e;
    // Starts at year 1, so the 1900-01-01 found below shows that the unreadable word did overwrite
    // it.
    Date f(1, 1, 1);
    in >> a >> b >> c >> e >> f;
    EXPECT_EQ(text(a), "2024-01-05T10:00:00");
    EXPECT_EQ(text(b), "2024-01-06T11:30:00");
    EXPECT_EQ(text(c), "2023-02-03");
    EXPECT_EQ(e.nanoseconds, -5400 * kSecond);
    EXPECT_EQ(text(f), "1900-01-01");
}

}  // namespace
