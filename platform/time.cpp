// The system's calendar time and its conversion to file times.
#include <sys/time.h>

#include <cerrno>
#include <ctime>

#include "platform/kp_object.h"

namespace {

// 100-nanosecond units from 1601-01-01 to 1970-01-01.
constexpr int64_t kEpochDifference = 116444736000000000LL;

// Days since 1970-01-01 of a civil date (proleptic Gregorian).
int64_t days_from_civil(int64_t y, unsigned m, unsigned d)
{
    // Years are counted from March, so the leap day falls at the end of its year. January and
    // February belong to the year before: 2000-02-29 is handled with y = 1999.
    y -= m <= 2;
    // Division truncates toward zero, so a negative year is lowered by 399 first to round down. y
    // = -1 gives era -1 and yoe 399, which keeps yoe within 0 to 399.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // The inner term numbers the months from March = 0 to February = 11, and (153 * index + 2) / 5
    // gives the days before that month: April, index 1, gives 31.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 400 years hold 146097 days. For 1970-01-01, era is 4 and doe 135080, so 584388 + 135080 -
    // 719468 gives 0.
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

void fill(SYSTEMTIME* out, const tm& t, long milliseconds)
{
    out->wYear = static_cast<WORD>(t.tm_year + 1900);
    out->wMonth = static_cast<WORD>(t.tm_mon + 1);
    out->wDayOfWeek = static_cast<WORD>(t.tm_wday);
    out->wDay = static_cast<WORD>(t.tm_mday);
    out->wHour = static_cast<WORD>(t.tm_hour);
    out->wMinute = static_cast<WORD>(t.tm_min);
    out->wSecond = static_cast<WORD>(t.tm_sec);
    out->wMilliseconds = static_cast<WORD>(milliseconds);
}

// The latest second the C runtime breaks down: 3000-12-31 23:59:59.
constexpr time_t kMaxTime = 32535215999LL;

// The converter is a parameter so that the UTC and local variants share one set of range checks.
errno_t checked_break_down(tm* out, const time_t* seconds, tm* (*convert)(const time_t*, tm*))
{
    // This must come first, because the failure path below writes through `out`.
    if (!out) return EINVAL;
    if (!seconds || *seconds < 0 || *seconds > kMaxTime || !convert(seconds, out)) {
        // A rejected time leaves -1 in these fields, so a caller that ignores the error cannot
        // take old contents for a date.
        out->tm_sec = out->tm_min = out->tm_hour = out->tm_mday = out->tm_mon = out->tm_year = -1;
        out->tm_wday = out->tm_yday = out->tm_isdst = -1;
        return EINVAL;
    }
    return 0;
}

}  // namespace

KP_API errno_t gmtime_s(tm* out, const time_t* seconds) { return checked_break_down(out, seconds, gmtime_r); }

KP_API errno_t localtime_s(tm* out, const time_t* seconds) { return checked_break_down(out, seconds, localtime_r); }

KP_API void GetLocalTime(SYSTEMTIME* time)
{
    timeval now;
    gettimeofday(&now, nullptr);
    tm t;
    localtime_r(&now.tv_sec, &t);
    fill(time, t, now.tv_usec / 1000);
}

KP_API void GetSystemTime(SYSTEMTIME* time)
{
    timeval now;
    gettimeofday(&now, nullptr);
    tm t;
    gmtime_r(&now.tv_sec, &t);
    fill(time, t, now.tv_usec / 1000);
}

KP_API BOOL SystemTimeToFileTime(const SYSTEMTIME* st, FILETIME* ft)
{
    static const unsigned kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The year limit keeps the result below 2^63, the range FileTimeToSystemTime accepts.
    // wDayOfWeek is not looked at.
    if (!st || !ft || st->wYear < 1601 || st->wYear > 30827 || st->wMonth < 1 || st->wMonth > 12 || st->wDay < 1 ||
        st->wHour > 23 || st->wMinute > 59 || st->wSecond > 59 || st->wMilliseconds > 999) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const unsigned y = st->wYear;
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    if (st->wDay > kDays[st->wMonth - 1] + (st->wMonth == 2 && leap ? 1 : 0)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const int64_t days = days_from_civil(y, st->wMonth, st->wDay);
    const int64_t ms = ((days * 24 + st->wHour) * 60 + st->wMinute) * 60000LL + st->wSecond * 1000LL + st->wMilliseconds;
    // `ms` is negative before 1970, but the sum is not: 1601-01-01 gives days = -134774 and a
    // value of exactly 0.
    const uint64_t value = static_cast<uint64_t>(ms * 10000 + kEpochDifference);
    ft->dwLowDateTime = static_cast<DWORD>(value);
    ft->dwHighDateTime = static_cast<DWORD>(value >> 32);
    return 1;
}

KP_API BOOL FileTimeToSystemTime(const FILETIME* ft, SYSTEMTIME* st)
{
    if (!ft || !st) return 0;
    const uint64_t value = (static_cast<uint64_t>(ft->dwHighDateTime) << 32) | ft->dwLowDateTime;
    if (value >= 0x8000000000000000ull) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const int64_t since_1970 = static_cast<int64_t>(value) - kEpochDifference;
    int64_t seconds = since_1970 / 10000000;
    int64_t rest = since_1970 % 10000000;
    // Before 1970 the remainder can be negative, so one second is borrowed. since_1970 = -1 gives
    // seconds = -1 and rest = 9999999, which is 23:59:59.999 on 1969-12-31.
    if (rest < 0) {
        rest += 10000000;
        --seconds;
    }
    const time_t t = static_cast<time_t>(seconds);
    tm parts;
    gmtime_r(&t, &parts);
    fill(st, parts, static_cast<long>(rest / 10000));
    return 1;
}
