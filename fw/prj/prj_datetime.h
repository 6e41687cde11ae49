// The framework's calendar and clock values: a Gregorian date, a signed duration in
// nanoseconds and a date with a time of day. Plain values, copied freely; only the text
// writers allocate (the strings they return).
//
// Day numbers count from 1 January of year 1 of the proleptic Gregorian calendar (day 1).
// Date fields are taken as unsigned 16-bit values by every constructor and by the calendar
// operations; nothing is validated (a month of 13 is stored as it is).
#pragma once

#include <cstdint>
#include <ctime>
#include <iosfwd>
#include <string>

namespace prj {

struct Date {
    int32_t year;
    int32_t month;
    int32_t day;

    Date(uint16_t year_, uint16_t month_, uint16_t day_) : year(year_), month(month_), day(day_) {}

    // Moves the date by a number of days (through the day numbers) and keeps the result.
    Date& operator+=(int32_t days);
    Date& operator-=(int32_t days);
};

Date operator+(Date date, int32_t days);
Date operator-(Date date, int32_t days);
// Difference of the day numbers, in days.
int32_t operator-(const Date& a, const Date& b);
bool operator==(const Date& a, const Date& b);
bool operator<(const Date& a, const Date& b);
bool operator<=(const Date& a, const Date& b);

// A signed count of nanoseconds.
struct TimeDuration {
    int64_t nanoseconds;

    explicit TimeDuration(int64_t nanoseconds_ = 0) : nanoseconds(nanoseconds_) {}
    // When any of the four is negative the whole duration is negative, built from the
    // absolute values: (1, -30, 0, 0) is minus 1 h 30 min.
    TimeDuration(int32_t hours, int32_t minutes, int32_t seconds, int64_t nanoseconds_);

    // Whole seconds, truncated toward zero.
    int64_t total_seconds() const { return nanoseconds / 1000000000; }

    TimeDuration& operator+=(const TimeDuration& d)
    {
        nanoseconds += d.nanoseconds;
        return *this;
    }
    TimeDuration& operator-=(const TimeDuration& d)
    {
        nanoseconds -= d.nanoseconds;
        return *this;
    }
};

inline TimeDuration operator+(TimeDuration a, const TimeDuration& b) { return a += b; }
inline TimeDuration operator-(TimeDuration a, const TimeDuration& b) { return a -= b; }
inline TimeDuration operator-(const TimeDuration& d) { return TimeDuration(-d.nanoseconds); }
inline bool operator==(const TimeDuration& a, const TimeDuration& b)
{
    return a.nanoseconds == b.nanoseconds;
}
inline bool operator<(const TimeDuration& a, const TimeDuration& b)
{
    return a.nanoseconds < b.nanoseconds;
}

// frames / 60 whole seconds plus (frames % 60) * 10^9 / 60 nanoseconds, truncating.
TimeDuration duration_from_frames(int32_t frames);

// A date and a time of day, kept normalised: 0 <= time of day < one day.
struct DateTime {
    Date date;
    TimeDuration time_of_day;

    DateTime(const Date& date_, const TimeDuration& time_of_day_);

    // Adds to the time of day and normalises.
    DateTime& operator+=(const TimeDuration& d);
    DateTime& operator-=(const TimeDuration& d);
    void normalize();
};

DateTime operator+(DateTime t, const TimeDuration& d);
DateTime operator-(DateTime t, const TimeDuration& d);
bool operator==(const DateTime& a, const DateTime& b);
bool operator<(const DateTime& a, const DateTime& b);
bool operator<=(const DateTime& a, const DateTime& b);

// 1970-01-01 plus that many seconds.
DateTime date_time_from_seconds(int32_t seconds);
Date date_from_tm(const std::tm& record);
DateTime date_time_from_tm(const std::tm& record);
std::tm to_tm(const Date& date);
std::tm to_tm(const DateTime& time);
std::tm to_tm(const TimeDuration& duration);

// Calendar.
bool is_leap_year(int32_t year);
int32_t days_in_month(int32_t year, int32_t month);
Date end_of_month(const Date& date);
// Day of the year from 1, or -1 when the month is outside 1..12.
int32_t day_of_year(uint16_t year, uint16_t month, uint16_t day);
int32_t day_of_year(const Date& date);
// 0 Sunday to 6 Saturday.
int32_t day_of_week(uint16_t year, uint16_t month, uint16_t day);
int32_t day_of_week(const Date& date);
int32_t day_number(uint16_t year, uint16_t month, uint16_t day);
int32_t day_number(const Date& date);
void date_from_day_number(Date& date, int32_t number);

// Text forms close to ISO 8601.
std::string to_iso_extended_string(const Date& date);
std::string to_iso_string(const Date& date);
std::string to_iso_extended_string(const TimeDuration& duration);
std::string to_iso_string(const TimeDuration& duration);
std::string to_iso_extended_string(const DateTime& time);
std::string to_iso_string(const DateTime& time);
std::string to_day_time_string(const TimeDuration& duration);
std::string to_minutes_seconds_string(const TimeDuration& duration);

// Readers; a text that does not parse gives 1900-01-01 or a zero duration.
Date date_from_iso_extended(const std::string& text);
Date date_from_iso(const std::string& text);
TimeDuration duration_from_iso_extended(const std::string& text);
TimeDuration duration_from_iso(const std::string& text);
DateTime date_time_from_iso_extended(const std::string& text);
DateTime date_time_from_iso(const std::string& text);

// Streams carry the extended forms.
std::ostream& operator<<(std::ostream& out, const Date& date);
std::ostream& operator<<(std::ostream& out, const TimeDuration& duration);
std::ostream& operator<<(std::ostream& out, const DateTime& time);
std::istream& operator>>(std::istream& in, Date& date);
std::istream& operator>>(std::istream& in, TimeDuration& duration);
std::istream& operator>>(std::istream& in, DateTime& time);

}  // namespace prj
