// Half-open ranges of dates and of date-times, and a UTC date-time tied to a time zone.
// A period [begin, end) does not hold its end; one whose end is not after its begin is null.
#pragma once

#include <cstdint>
#include <string>

#include "fw/prj/prj_datetime.h"

namespace prj {

// Point is Date (durations in days) or DateTime (durations as TimeDuration); the members
// are defined once for both in the unit.
template <class Point, class Duration>
class Period {
public:
    Period(const Point& begin, const Point& end) : begin_(begin), end_(end) {}
    // The end is begin moved by the length.
    Period(const Point& begin, const Duration& length);

    bool is_null() const { return !(begin_ < end_); }
    const Point& begin() const { return begin_; }
    const Point& end() const { return end_; }
    // The end less one day (dates) or one nanosecond (date-times).
    Point last() const;
    Duration length() const;

    bool contains(const Point& point) const;
    bool contains(const Period& other) const;
    bool intersects(const Period& other) const;
    bool is_adjacent(const Period& other) const;
    bool begins_before(const Point& point) const;
    bool ends_by(const Point& point) const;

    // Null results are [begin, begin) of this period.
    Period intersection(const Period& other) const;
    Period merge(const Period& other) const;
    Period span(const Period& other) const;
    void shift(const Duration& by);

    bool operator==(const Period& other) const { return begin_ == other.begin_ && end_ == other.end_; }
    bool operator!=(const Period& other) const { return !(*this == other); }

private:
    Point begin_;
    Point end_;
};

extern template class Period<Date, int32_t>;
extern template class Period<DateTime, TimeDuration>;

using DatePeriod = Period<Date, int32_t>;
using TimePeriod = Period<DateTime, TimeDuration>;

// "[begin/end)" with the extended texts of both ends.
std::string to_period_string(const TimePeriod& period);

// A time zone's names and offsets. The system holds no implementation of it.
class TimeZone {
public:
    virtual ~TimeZone();
    virtual std::string daylight_abbreviation() const = 0;
    virtual std::string standard_abbreviation() const = 0;
    virtual std::string daylight_name() const = 0;
    virtual std::string standard_name() const = 0;
    virtual bool has_daylight_saving() const = 0;
    // The local start and end of daylight time in a year; the zone's own business.
    virtual DateTime daylight_start(int32_t year) const = 0;
    virtual DateTime daylight_end(int32_t year) const = 0;
    virtual TimeDuration base_offset() const = 0;
    virtual TimeDuration daylight_offset() const = 0;
};

// A UTC date-time with the zone it is shown in (not owned; null means UTC).
class LocalDateTime {
public:
    LocalDateTime(const Date& date, const TimeDuration& time_of_day, const TimeZone* zone)
        : utc_(date, time_of_day), zone_(zone)
    {
    }
    LocalDateTime(const DateTime& utc, const TimeZone* zone) : utc_(utc), zone_(zone) {}

    const DateTime& utc_time() const { return utc_; }
    const TimeZone* zone() const { return zone_; }

    DateTime local_time() const;
    bool is_dst() const;
    // "UTC" or "Z" without a zone; with one, its abbreviation or the offset "+hhmm".
    std::string zone_abbreviation(bool as_offset) const;
    // "Coordinated Universal Time" or "Z" without a zone; its full name or "+hh:mm".
    std::string zone_full_name(bool as_offset) const;

private:
    TimeDuration offset() const;
    std::string offset_text(const char* format) const;

    DateTime utc_;
    const TimeZone* zone_;
};

}  // namespace prj
