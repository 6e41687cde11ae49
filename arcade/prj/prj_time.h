// Calendar-time conversions between broken-down UTC records, seconds since 1970 and the
// framework's date-time values, and the minutes/seconds/hundredths display of play times.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>

#include "fw/prj/prj_datetime.h"

namespace prj {

// Seconds since 1970-01-01 00:00:00 of a record read as UTC. Only year, month, day, hours,
// minutes and seconds are used, unchecked; exact within the 32-bit range around 1970.
int32_t time_t_from_tm(const std::tm& record);
// a - b: whole days between the dates plus the difference of the times of day.
TimeDuration datetime_difference(const DateTime& a, const DateTime& b);

// Breaks seconds down as UTC into *out when that succeeds; returns out in every case.
std::tm* to_utc_tm(std::tm* out, int64_t seconds);
// Null when the conversion fails or either pointer is null; else out, written.
std::tm* gmtime_r(const int64_t* seconds, std::tm* out);
// The same in the local time of the host's time zone.
std::tm* localtime_r(const int64_t* seconds, std::tm* out);

// A play time as shown: minutes, seconds (0-59), hundredths (0-99). 99:59.99 is the
// largest time shown and also stands for a time that is not valid.
struct MinSecHundredths {
    int32_t minutes;
    int32_t seconds;
    int32_t hundredths;

    // From 60 Hz frames, uncapped; negative frames give 99:59.99.
    MinSecHundredths& from_frames(int32_t frames);
    // 100 minutes or more become 99:59.99.
    void cap_99();
    // 60 minutes or more become 59:59.99.
    void cap_59();
};

// "M:SS.hh", or "S.hh" when the minutes are 0.
std::string& to_min_sec_string(std::string& out, const MinSecHundredths& time);

}  // namespace prj

// Constructs the time-conversion self-test object at load (developer configuration).
void static_objects_prj_time();
