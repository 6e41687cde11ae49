/*
 * Converts between a 64-bit calendar time and the card's other forms of a date: the packed 32-bit
 * word, the text form, the runtime's breakdown and the small DateTime and TimeOfDay structures.
 * Every conversion goes through local time, so results depend on the time zone of the machine.
 * Readers of outside data pull each bad field to its lowest value before mktime sees it, while the
 * DateTime helpers let mktime roll fields over instead. A time that cannot be broken down becomes
 * the default date. The window helpers work on bare hours and minutes, where a window may cross
 * midnight.
 */
#include "arcade/src/card/card_time.h"

#include <cstdio>
#include <cstring>

#include "fw/prj/prj_scanf.h"

namespace {

// The local breakdown of a time; false when the platform cannot represent it.
bool local_breakdown(int64_t time, std::tm* out)
{
    const std::time_t value = static_cast<std::time_t>(time);
    return localtime_r(&value, out) != nullptr;
}

// The local time of the fields, daylight saving left to the runtime.
int64_t make_local(int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute, int32_t second)
{
    std::tm breakdown = {};
    breakdown.tm_year = year - 1900;
    breakdown.tm_mon = month - 1;
    breakdown.tm_mday = day;
    breakdown.tm_hour = hour;
    breakdown.tm_min = minute;
    breakdown.tm_sec = second;
    // A negative value makes mktime work out daylight saving itself; the zero from the initialiser
    // would claim standard time and shift summer times by an hour.
    breakdown.tm_isdst = -1;
    return static_cast<int64_t>(std::mktime(&breakdown));
}

// Breaks a time down, falling back to the default date's breakdown (a time that came back from a
// replay trace may lie outside what the breakdown can hold).
void breakdown_or_default(int64_t time, std::tm* out)
{
    if (local_breakdown(time, out)) return;
    // The fields are cleared first so that, if the default date fails as well, setting only the
    // year (105 is 2005) and the day still yields 2005-01-01 00:00:00.
    std::memset(out, 0, sizeof(*out));
    if (!local_breakdown(get_default_time(), out)) {
        out->tm_year = 105;
        out->tm_mday = 1;
    }
}

// Minutes since midnight, with hours of 24 and above folded back: 25:30 gives 90. A missing or
// invalid time reads as the fallback hour, so 7 gives 420.
int32_t minutes_of(const TimeOfDay* value, int32_t fallback_hour)
{
    if (!timeofday_is_valid(value)) return fallback_hour * 60;
    return (value->hour % 24) * 60 + value->minute;
}

}  // namespace

// The year field is six bits wide, and tm_year + 28 equals year - 2000 modulo 64. For 2005 that is
// 105 + 28 = 133; the shift by 26 drops the part above 63 and leaves 5. With month 1 and day 1 the
// word is 0x14420000, the default date.
void pack_date(int64_t time, PackedDate* out)
{
    if (!out) return;
    std::tm breakdown;
    if (!local_breakdown(time, &breakdown)) {
        *out = kDefaultPackedDate;
        return;
    }
    *out = (static_cast<uint32_t>(breakdown.tm_year + 28) << 26) |
           ((static_cast<uint32_t>(breakdown.tm_mon + 1) & 0xFu) << 22) |
           ((static_cast<uint32_t>(breakdown.tm_mday) & 0x1Fu) << 17) |
           ((static_cast<uint32_t>(breakdown.tm_hour) & 0x1Fu) << 12) |
           ((static_cast<uint32_t>(breakdown.tm_min) & 0x3Fu) << 6) | (static_cast<uint32_t>(breakdown.tm_sec) & 0x3Fu);
}

void unpack_date(int64_t* out, PackedDate word)
{
    if (!out) return;
    const uint32_t year = word >> 26;
    uint32_t month = (word >> 22) & 0xFu;
    uint32_t day = (word >> 17) & 0x1Fu;
    uint32_t hour = (word >> 12) & 0x1Fu;
    uint32_t minute = (word >> 6) & 0x3Fu;
    uint32_t second = word & 0x3Fu;
    // The fields can hold more than a calendar allows (month up to 15, hour up to 31), so each is
    // checked alone. A day too large for its month passes and is rolled over by mktime: 31 April
    // becomes 1 May.
    if (month == 0 || month > 12) month = 1;
    if (day == 0) day = 1;
    if (hour > 23) hour = 0;
    if (minute >= 60) minute = 0;
    if (second >= 60) second = 0;
    *out = make_local(year >= 30 ? 2000 : static_cast<int32_t>(2000 + year), static_cast<int32_t>(month),
                      static_cast<int32_t>(day), static_cast<int32_t>(hour), static_cast<int32_t>(minute),
                      static_cast<int32_t>(second));
}

// An out-of-range field drops to its lowest value, not to the nearest limit: tm_year 135 (2035)
// becomes 100, the year 2000, and not 129.
void clamp_tm(std::tm* breakdown)
{
    if (!breakdown) return;
    if (breakdown->tm_year < 100 || breakdown->tm_year > 129) breakdown->tm_year = 100;
    if (breakdown->tm_mon < 0 || breakdown->tm_mon > 11) breakdown->tm_mon = 0;
    if (breakdown->tm_mday < 1 || breakdown->tm_mday > 31) breakdown->tm_mday = 1;
    if (breakdown->tm_hour < 0 || breakdown->tm_hour > 23) breakdown->tm_hour = 0;
    if (breakdown->tm_min < 0 || breakdown->tm_min > 59) breakdown->tm_min = 0;
    if (breakdown->tm_sec < 0 || breakdown->tm_sec > 59) breakdown->tm_sec = 0;
}

void make_time_clamped(int64_t* out, const std::tm* breakdown)
{
    if (!out || !breakdown) return;
    // mktime rewrites the structure it is given, so the work is done on a copy and the caller's
    // breakdown stays as it was.
    std::tm copy = *breakdown;
    clamp_tm(&copy);
    copy.tm_isdst = -1;
    *out = static_cast<int64_t>(std::mktime(&copy));
}

int32_t parse_time_text(int64_t* out, const char* text)
{
    if (!out || !text) return -1;
    int32_t year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    // A short or malformed text leaves *out untouched, so a caller may preset its own fallback
    // there.
    if (prj::sscanf(text, "%4d-%2d-%2d %2d:%2d:%2d", &year, &month, &day, &hour, &minute, &second) < 6) return -1;
    if (year < 2000 || year > 2029) year = 2000;
    if (month < 1 || month > 12) month = 1;
    if (day < 1 || day > 31) day = 1;
    if (hour < 0 || hour > 23) hour = 0;
    if (minute < 0 || minute > 59) minute = 0;
    if (second < 0 || second > 59) second = 0;
    *out = make_local(year, month, day, hour, minute, second);
    return 0;
}

int64_t get_default_time()
{
    // A function-local static: initialised once, safely when several threads ask first.
    static const int64_t value = [] {
        int64_t time = -1;
        return parse_time_text(&time, "2005-01-01 00:00:00") == 0 ? time : int64_t{-1};
    }();
    return value;
}

void format_time_text(int64_t time, char* out, size_t size)
{
    if (!out || size == 0) return;
    std::tm breakdown;
    breakdown_or_default(time, &breakdown);
    // strftime returns 0 when the 19 characters and the terminator do not fit, and the buffer
    // contents are then unspecified; the text is made empty instead.
    if (std::strftime(out, size, "%Y-%m-%d %H:%M:%S", &breakdown) == 0) out[0] = '\0';
}

void to_local_time(int64_t time, std::tm* out)
{
    if (out) breakdown_or_default(time, out);
}

void datetime_from_tm(DateTime* out, const std::tm* breakdown)
{
    if (!out || !breakdown) return;
    out->year = static_cast<int16_t>(breakdown->tm_year + 1900);
    out->month = static_cast<uint8_t>(breakdown->tm_mon + 1);
    out->day = static_cast<uint8_t>(breakdown->tm_mday);
    out->hour = static_cast<int8_t>(breakdown->tm_hour);
    out->minute = static_cast<uint8_t>(breakdown->tm_min);
}

// Seconds are zero, and an hour of 24 or more is copied as it is. The result is therefore not yet
// a proper breakdown; mktime has to run on it before the weekday or the rolled-over date can be
// read.
void datetime_to_tm(std::tm* out, const DateTime* value)
{
    if (!out || !value) return;
    std::memset(out, 0, sizeof(*out));
    out->tm_year = value->year - 1900;
    out->tm_mon = value->month - 1;
    out->tm_mday = value->day;
    out->tm_hour = value->hour;
    out->tm_min = value->minute;
    out->tm_isdst = -1;
}

void timeofday_from_datetime(TimeOfDay* out, const DateTime* value)
{
    if (!out || !value) return;
    out->hour = value->hour;
    out->minute = value->minute;
}

bool datetime_is_valid(const DateTime* value) { return value && value->hour >= 0; }
bool datetime_is_invalid(const DateTime* value) { return !datetime_is_valid(value); }
bool timeofday_is_valid(const TimeOfDay* value) { return value && value->hour >= 0; }
bool timeofday_is_invalid(const TimeOfDay* value) { return !timeofday_is_valid(value); }
// With all bits set the signed hour reads as -1, which is exactly what the validity tests look
// for.
void datetime_invalidate(DateTime* value)
{
    if (value) std::memset(value, 0xFF, sizeof(*value));
}
void timeofday_invalidate(TimeOfDay* value)
{
    if (value) std::memset(value, 0xFF, sizeof(*value));
}
void timewindow_invalidate(TimeWindow* value)
{
    if (value) std::memset(value, 0xFF, sizeof(*value));
}
void set_day_start_hour(int16_t* value)
{
    if (value) *value = 7;
}

TimeOfDay timeofday_add_minutes(TimeOfDay* out, const TimeOfDay* time, int32_t minutes)
{
    TimeOfDay result;
    timeofday_invalidate(&result);
    if (timeofday_is_valid(time)) {
        int32_t total = time->minute + minutes;
        int32_t hour = time->hour;
        int32_t carry = total / 60;
        total %= 60;
        // Division truncates toward zero, so a negative remainder has to borrow an hour. 07:10
        // minus 20 gives total -10 and carry 0, which become 50 and -1: 06:50.
        if (total < 0) {
            total += 60;
            --carry;
        }
        hour += carry;
        // Only negative hours wrap: 00:10 minus 20 gives hour -1, then 23:50. Going forward the
        // hour keeps counting, so 23:50 plus 20 is 24:10, still the same business day.
        if (hour < 0) hour = hour % 24 + 24;
        result.hour = static_cast<int8_t>(hour);
        result.minute = static_cast<uint8_t>(total);
    }
    if (out) *out = result;
    return result;
}

int32_t timeofday_minutes_left(const TimeOfDay* time, const TimeOfDay* start, const TimeOfDay* end)
{
    int32_t now = minutes_of(time, 7);
    const int32_t from = minutes_of(start, 7);
    int32_t to = minutes_of(end, 7);
    // An end at or before the start lies on the next day, so equal ends mean a full 24 hours. For
    // 22:00 to 02:00 at 01:00, the end becomes 1560 and the time 1500, leaving 60. Past the end
    // the result is negative.
    if (to <= from) to += 24 * 60;
    if (now < from) now += 24 * 60;
    return (to / 60 - now / 60) * 60 + to % 60 - now % 60;
}

int32_t timeofday_minutes_left(const TimeOfDay* time, const TimeWindow* window)
{
    return timeofday_minutes_left(time, window ? &window->start : nullptr, window ? &window->end : nullptr);
}

// The most significant field that differs decides. Fields are compared as stored, so 25:00 on one
// day ranks before 01:00 on the next although both name the same moment.
int32_t datetime_compare(const DateTime* a, const DateTime* b)
{
    if (!datetime_is_valid(a) || !datetime_is_valid(b)) return -1;
    const int32_t pairs[5][2] = {{a->year, b->year},
                                 {a->month, b->month},
                                 {a->day, b->day},
                                 {a->hour, b->hour},
                                 {a->minute, b->minute}};
    for (const auto& pair : pairs)
        if (pair[0] != pair[1]) return pair[0] < pair[1] ? -1 : 1;
    return 0;
}

int32_t timeofday_compare(const TimeOfDay* a, const TimeOfDay* b)
{
    if (!timeofday_is_valid(a) || !timeofday_is_valid(b)) return -1;
    if (a->hour != b->hour) return a->hour < b->hour ? -1 : 1;
    if (a->minute != b->minute) return a->minute < b->minute ? -1 : 1;
    return 0;
}

int64_t datetime_difference(const DateTime* a, const DateTime* b)
{
    if (!a || !b) return 0;
    std::tm ta, tb;
    datetime_to_tm(&ta, a);
    datetime_to_tm(&tb, b);
    return static_cast<int64_t>(std::mktime(&ta)) - static_cast<int64_t>(std::mktime(&tb));
}

int32_t datetime_window_state(const DateTime* time, const DateTime* start, const DateTime* end)
{
    if (!datetime_is_valid(time)) return 0;
    // The end is tested first and is exclusive; the start is inclusive. A missing or invalid bound
    // leaves that side open, so a null window always gives 0.
    if (datetime_is_valid(end) && datetime_compare(time, end) >= 0) return 1;
    if (datetime_is_valid(start) && datetime_compare(time, start) < 0) return -1;
    return 0;
}

int32_t datetime_window_state(const DateTime* time, const DateWindow* window)
{
    return datetime_window_state(time, window ? &window->start : nullptr, window ? &window->end : nullptr);
}

char* format_date_window(const DateWindow* window, char* out, size_t size, bool line_break)
{
    if (!out || size == 0) return nullptr;
    out[0] = '\0';
    if (!window) return out;
    size_t used = 0;
    const auto append_part = [&](const char* text) {
        const size_t length = std::strlen(text);
        // A part goes in whole or not at all, with room kept for its terminator, so the text stays
        // terminated after a refusal. With 12 bytes the 11-character start fits and the dash is
        // refused.
        if (used + length >= size) return false;
        std::memcpy(out + used, text, length + 1);
        used += length;
        return true;
    };
    char part[32];
    const DateTime* ends[2] = {&window->start, &window->end};
    for (int32_t i = 0; i < 2; ++i) {
        std::snprintf(part, sizeof(part), "%02d/%02d %02d:%02d", ends[i]->month, ends[i]->day, ends[i]->hour,
                      ends[i]->minute);
        if (!append_part(part)) break;
        if (i == 0 && !append_part(line_break ? "\n～\n" : "～")) break;
    }
    return out;
}

void datetime_normalize(DateTime* out, const DateTime* value)
{
    if (!out || !value) return;
    std::tm breakdown;
    datetime_to_tm(&breakdown, value);
    std::mktime(&breakdown);
    datetime_from_tm(out, &breakdown);
}

void datetime_business_weekday(DateTime* stored, int32_t* weekday, const DateTime* source)
{
    if (!stored || !source) return;
    // The copy lets stored and source be the same object.
    const DateTime copy = *source;
    std::tm shifted;
    datetime_to_tm(&shifted, &copy);
    // Moving back seven hours puts the start of the business day at midnight, so the plain weekday
    // is the right one: Monday 03:00 becomes Sunday 20:00, weekday 0. Only the weekday uses the
    // shifted time; the stored value comes from the unshifted copy.
    shifted.tm_hour -= 7;
    std::mktime(&shifted);
    if (weekday) *weekday = shifted.tm_wday;
    datetime_normalize(stored, &copy);
}
