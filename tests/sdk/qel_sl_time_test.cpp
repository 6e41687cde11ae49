// The SDK clock's conversions and shifted calendar.
#include <gtest/gtest.h>

#include "sl/qel_sl_time.h"
#include "tests/support/sdk_test_pair.h"

namespace {

using namespace qel::sl;

// Checks the clock's unit conversions against a frequency of one count per nanosecond, then the
// calendar reads with a day offset. Dates are compared as 64-bit file times, whose unit is 100 ns,
// so a day is one constant to subtract. The conversions need a started clock, which SdkTestPair
// provides unless it is built with false.
TEST(QelSlClock, ConversionsOfOneSecond)
{
    SdkTestPair pair;
    const uint64_t second = performance_frequency();
    ASSERT_EQ(second, 1000000000u);
    EXPECT_EQ(pair.state->milliseconds_per_count, 1.0 / (1e9 / 1000.0));
    EXPECT_EQ(counter_to_milliseconds(second), 1000u);
    EXPECT_EQ(performance_counter_to_time(second), 1000000u);
    EXPECT_EQ(counter_to_3000ths(second), 3000u);
    EXPECT_EQ(counter_to_seconds_f(second), 1.0f);
    EXPECT_EQ(counter_to_microseconds_f(second / 2), 500000.0f);
    // Through single precision: 123456789 ns come out as 123456792.
    EXPECT_EQ(counter_to_nanoseconds(123456789), 123456792u);
    EXPECT_EQ(counter_to_nanoseconds_f(123456789), 123456792.0f);
    EXPECT_EQ(counter_to_milliseconds_f(1500000), 1.5f);
}

TEST(QelSlClock, UnstartedClockConvertsToZero)
{
    SdkTestPair pair(false);
    EXPECT_EQ(performance_frequency(), 0u);
    EXPECT_EQ(counter_to_milliseconds(1000000000), 0u);
    EXPECT_EQ(time_initialize(), S_OK);
    EXPECT_EQ(counter_to_milliseconds(1000000000), 1000u);
}

uint64_t file_time_of(const SYSTEMTIME& t)
{
    FILETIME f;
    EXPECT_TRUE(SystemTimeToFileTime(&t, &f));
    // Widened before the shift, since shifting a 32-bit value by 32 is undefined.
    return (uint64_t(f.dwHighDateTime) << 32) | f.dwLowDateTime;
}

TEST(QelSlClock, DayOffsetShiftsByWholeDays)
{
    SdkTestPair pair;
    SYSTEMTIME today;
    SYSTEMTIME yesterday;
    SYSTEMTIME later;
    // The shifted date is read first: time passing before the next read can only widen the gap, so
    // it stays at a day or more.
    time_get_system(&yesterday, -1);
    time_get_utc(&today, 0);
    time_get_local(&later, 40);
    const int64_t day = 864000000000LL;
    const int64_t back = int64_t(file_time_of(today)) - int64_t(file_time_of(yesterday));
    EXPECT_GE(back, day);
    EXPECT_LT(back, day + 10000000);  // the two reads lie within a second
    EXPECT_NE(today.wDay == yesterday.wDay && today.wMonth == yesterday.wMonth, true);
}

TEST(KovraPlatformTime, FileTimesCrossMonthAndYearBoundaries)
{
    // The third field is the weekday and the fourth the day of the month: Monday, 1 January.
    const SYSTEMTIME new_year{2024, 1, 1, 1, 6, 30, 15, 250};
    FILETIME f;
    ASSERT_TRUE(SystemTimeToFileTime(&new_year, &f));
    uint64_t value = (uint64_t(f.dwHighDateTime) << 32) | f.dwLowDateTime;
    value -= 864000000000ull;
    f = FILETIME{DWORD(value), DWORD(value >> 32)};
    SYSTEMTIME back{};
    ASSERT_TRUE(FileTimeToSystemTime(&f, &back));
    EXPECT_EQ(back.wYear, 2023);
    EXPECT_EQ(back.wMonth, 12);
    EXPECT_EQ(back.wDay, 31);
    EXPECT_EQ(back.wDayOfWeek, 0);  // a Sunday
    EXPECT_EQ(back.wHour, 6);
    EXPECT_EQ(back.wMilliseconds, 250);
    // 2024 is a leap year, so the day before 1 March is the 29th; the weekday of 0 is ignored on
    // conversion.
    const SYSTEMTIME leap{2024, 3, 0, 1, 0, 0, 0, 0};
    ASSERT_TRUE(SystemTimeToFileTime(&leap, &f));
    value = ((uint64_t(f.dwHighDateTime) << 32) | f.dwLowDateTime) - 864000000000ull;
    f = FILETIME{DWORD(value), DWORD(value >> 32)};
    ASSERT_TRUE(FileTimeToSystemTime(&f, &back));
    EXPECT_EQ(back.wMonth, 2);
    EXPECT_EQ(back.wDay, 29);
    const SYSTEMTIME bad{2023, 2, 0, 29, 0, 0, 0, 0};
    EXPECT_FALSE(SystemTimeToFileTime(&bad, &f));
}

}  // namespace
