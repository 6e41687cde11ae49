// The card layer's calendar time routines: the card's packed dates, the text form, the default
// date, and a small library of date-time and time-of-day windows (a business day that starts at
// 07:00, hours of 24 and above for the hours after midnight of the same business day).
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>

// The card's 32-bit date: bits 26-31 year - 2000, 22-25 month 1-12, 17-21 day, 12-16 hour,
// 6-11 minute, 0-5 second.
using PackedDate = uint32_t;
// "2005-01-01 00:00:00" packed.
constexpr PackedDate kDefaultPackedDate = 0x14420000u;

struct DateTime {
    int16_t year;
    uint8_t month;  // 1 to 12
    uint8_t day;
    int8_t hour;  // negative: invalid
    uint8_t minute;
};
static_assert(sizeof(DateTime) == 6);

struct TimeOfDay {
    int8_t hour;  // negative: invalid; 24 and above: after midnight of the same business day
    uint8_t minute;
};
static_assert(sizeof(TimeOfDay) == 2);

struct DateWindow {
    DateTime start;
    DateTime end;
};
static_assert(sizeof(DateWindow) == 12);

struct TimeWindow {
    TimeOfDay start;
    TimeOfDay end;
};
static_assert(sizeof(TimeWindow) == 4);

// The local time of a calendar time packed; a time the breakdown cannot represent packs as the
// default date.
void pack_date(int64_t time, PackedDate* out);
// The packed date as local time, clamped (year field 30 or more: 2000; month 0 or above 12:
// January; day 0: the 1st; hour above 23, minute or second of 60 or more: 0).
void unpack_date(int64_t* out, PackedDate word);
// Converts a clamped copy of the breakdown (years 2000-2029, month 0-11, day 1-31, hour 0-23,
// minute and second 0-59, each else its lowest value, the year 2000).
void make_time_clamped(int64_t* out, const std::tm* breakdown);
// The clamping of make_time_clamped in place.
void clamp_tm(std::tm* breakdown);
// Parses "%4d-%2d-%2d %2d:%2d:%2d" into a local calendar time, each field clamped to its range;
// -1 unless all six fields are read.
int32_t parse_time_text(int64_t* out, const char* text);
// The calendar time of "2005-01-01 00:00:00", the value of every unset date; -1 when it cannot be
// parsed.
int64_t get_default_time();
// "%Y-%m-%d %H:%M:%S" of the local time into a text of at least 20 bytes.
void format_time_text(int64_t time, char* out, size_t size);
// The local time breakdown; a time the breakdown cannot represent gives the default date's.
void to_local_time(int64_t time, std::tm* out);
void datetime_from_tm(DateTime* out, const std::tm* breakdown);
void datetime_to_tm(std::tm* out, const DateTime* value);
void timeofday_from_datetime(TimeOfDay* out, const DateTime* value);

// Validity (a missing value counts as invalid) and invalidators (all bytes 0xFF).
bool datetime_is_valid(const DateTime* value);
bool datetime_is_invalid(const DateTime* value);
bool timeofday_is_valid(const TimeOfDay* value);
bool timeofday_is_invalid(const TimeOfDay* value);
void datetime_invalidate(DateTime* value);
void timeofday_invalidate(TimeOfDay* value);
void timewindow_invalidate(TimeWindow* value);
// Writes 7 (the hour a business day starts).
void set_day_start_hour(int16_t* value);

// Adds minutes to a valid time (carry and borrow through the hour; a negative hour wraps to
// hour mod 24 + 24); an invalid or missing time gives the invalid value. Writes the result into
// out when one is given and returns it.
TimeOfDay timeofday_add_minutes(TimeOfDay* out, const TimeOfDay* time, int32_t minutes);
// Minutes from the time to the end of the window; missing or invalid values read as 07:00.
int32_t timeofday_minutes_left(const TimeOfDay* time, const TimeOfDay* start, const TimeOfDay* end);
int32_t timeofday_minutes_left(const TimeOfDay* time, const TimeWindow* window);
// -1, 0 or 1; -1 when either is missing or invalid.
int32_t datetime_compare(const DateTime* a, const DateTime* b);
int32_t timeofday_compare(const TimeOfDay* a, const TimeOfDay* b);
// Seconds a - b, both as local time.
int64_t datetime_difference(const DateTime* a, const DateTime* b);
// 0 missing or invalid time or inside; 1 at or after a valid end; -1 before a valid start.
int32_t datetime_window_state(const DateTime* time, const DateTime* start, const DateTime* end);
int32_t datetime_window_state(const DateTime* time, const DateWindow* window);
// "%02d/%02d %02d:%02d" of the start, a wave dash, the end; each part while room is left.
char* format_date_window(const DateWindow* window, char* out, size_t size, bool line_break);
// Through local time and back: out-of-range fields roll over.
void datetime_normalize(DateTime* out, const DateTime* value);
// The weekday (0 Sunday) of the business day (starting 07:00) of the source; the stored
// date-time ends normalised.
void datetime_business_weekday(DateTime* stored, int32_t* weekday, const DateTime* source);

// A holder of one date pointer.
struct DateHolder {
    const DateTime* date;
};
