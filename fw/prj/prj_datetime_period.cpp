/*
 * Implements interval arithmetic once for two kinds of point, and the display of a UTC time in a
 * zone. Small overloads hide how each kind is moved, stepped back and measured, so the templates
 * need only those and the comparison operators. Intervals keep just their two ends, and emptiness
 * follows from comparing them. The zoned value stays in UTC; the zone's offset is added when local
 * time is asked for.
 */
#include "fw/prj/prj_datetime_period.h"

// No game path uses periods or local date-times: they exist in the developer configuration.
#if KOVRA_OPTIMIZED

#include "arcade/prj/prj_time.h"
#include "fw/prj/prj_printf.h"

namespace prj {
namespace {

// The point-kind specific steps that the period operations share.
Date moved(const Date& point, int32_t days) { return point + days; }
DateTime moved(const DateTime& point, const TimeDuration& by) { return point + by; }
Date before(const Date& point) { return point - 1; }
DateTime before(const DateTime& point) { return point - TimeDuration(1); }
// The start comes first here, the reverse of the subtraction, so a forward distance is positive.
int32_t distance(const Date& from, const Date& to) { return to - from; }
TimeDuration distance(const DateTime& from, const DateTime& to) { return datetime_difference(to, from); }

// Returns a reference to one of its arguments, a on a tie, so the result lives no longer than they
// do.
template <class Point>
const Point& earlier(const Point& a, const Point& b)
{
    return b < a ? b : a;
}

template <class Point>
const Point& later(const Point& a, const Point& b)
{
    return a < b ? b : a;
}

}  // namespace

// A zero or negative length is accepted and gives a null period.
template <class Point, class Duration>
Period<Point, Duration>::Period(const Point& begin, const Duration& length)
    : begin_(begin), end_(moved(begin, length))
{
}

// For an empty period this lies before begin.
template <class Point, class Duration>
Point Period<Point, Duration>::last() const
{
    return before(end_);
}

// Negative when the end lies before the begin.
template <class Point, class Duration>
Duration Period<Point, Duration>::length() const
{
    return distance(begin_, end_);
}

template <class Point, class Duration>
bool Period<Point, Duration>::contains(const Point& point) const
{
    // Needs no null test: no point can be at or after begin and also before an end that is not
    // later.
    return begin_ <= point && point < end_;
}

// Shared ends are allowed, so a non-null period contains itself.
template <class Point, class Duration>
bool Period<Point, Duration>::contains(const Period& other) const
{
    return !is_null() && !other.is_null() && begin_ <= other.begin_ && other.end_ <= end_;
}

template <class Point, class Duration>
bool Period<Point, Duration>::intersects(const Period& other) const
{
    // Strict comparisons keep touching periods apart: [1, 5) and [5, 9) do not intersect.
    return !is_null() && !other.is_null() && other.begin_ < end_ && begin_ < other.end_;
}

template <class Point, class Duration>
bool Period<Point, Duration>::is_adjacent(const Period& other) const
{
    // Nulls are not excluded: the empty [5, 5) is adjacent to [5, 9), but two copies of [5, 5) are
    // not adjacent to each other.
    return (begin_ < other.end_ && other.begin_ == end_) || (other.begin_ < end_ && begin_ == other.end_);
}

template <class Point, class Duration>
bool Period<Point, Duration>::begins_before(const Point& point) const
{
    return !is_null() && begin_ < point;
}

template <class Point, class Duration>
bool Period<Point, Duration>::ends_by(const Point& point) const
{
    // Equality is enough because the end is not part of the period, while begins_before needs a
    // strictly earlier begin.
    return !is_null() && end_ <= point;
}

template <class Point, class Duration>
Period<Point, Duration> Period<Point, Duration>::intersection(const Period& other) const
{
    const Point& b = later(begin_, other.begin_);
    const Point& e = earlier(end_, other.end_);
    // [1, 5) and [3, 9) give [3, 5); periods that only touch give b equal to e and so the null
    // result.
    if (b < e) return Period(b, e);
    return Period(begin_, begin_);
}

template <class Point, class Duration>
Period<Point, Duration> Period<Point, Duration>::merge(const Period& other) const
{
    // Joins only periods that overlap. Touching ones such as [1, 5) and [5, 9) give the null
    // result here, while span joins them.
    if (later(begin_, other.begin_) < earlier(end_, other.end_)) return span(other);
    return Period(begin_, begin_);
}

// Covers any gap as well: [1, 3) and [7, 9) give [1, 9). The ends of a null period count too.
template <class Point, class Duration>
Period<Point, Duration> Period<Point, Duration>::span(const Period& other) const
{
    return Period(earlier(begin_, other.begin_), later(end_, other.end_));
}

template <class Point, class Duration>
void Period<Point, Duration>::shift(const Duration& by)
{
    begin_ = moved(begin_, by);
    end_ = moved(end_, by);
}

// These match the extern declarations in the header; another kind of point would need its own
// helper overloads and an instantiation here.
template class Period<Date, int32_t>;
template class Period<DateTime, TimeDuration>;

std::string to_period_string(const TimePeriod& period)
{
    return "[" + to_iso_extended_string(period.begin()) + "/" + to_iso_extended_string(period.end()) + ")";
}

TimeZone::~TimeZone() = default;

// Daylight saving is not worked out from the zone's rules: every value, with or without a
// zone that saves daylight, is taken as standard time, so the daylight names and offset
// are never used.
bool LocalDateTime::is_dst() const { return false; }

// Requires a zone: each caller tests zone_ for null before coming here.
TimeDuration LocalDateTime::offset() const
{
    TimeDuration offset = zone_->base_offset();
    if (is_dst()) offset += zone_->daylight_offset();
    return offset;
}

DateTime LocalDateTime::local_time() const
{
    if (zone_ == nullptr) return utc_;
    // The addition carries into the date: 23:30 UTC with an offset of one hour is 00:30 on the
    // next day.
    return utc_ + offset();
}

// The format must take a char and two long values, in that order. An offset of -12600 s gives '-',
// 3 and 30, so "-0330" in the compact form.
std::string LocalDateTime::offset_text(const char* format) const
{
    TimeDuration o = offset();
    int64_t s = o.total_seconds();
    // The sign is passed on its own, since an offset of minus 30 minutes has zero hours and could
    // not show it there.
    if (s < 0) s = -s;
    char text[32];
    prj::snprintf(text, sizeof(text), format, o.nanoseconds < 0 ? '-' : '+', static_cast<long>(s / 3600),
                  static_cast<long>(s / 60 % 60));
    return text;
}

std::string LocalDateTime::zone_abbreviation(bool as_offset) const
{
    if (zone_ == nullptr) return as_offset ? "Z" : "UTC";
    if (as_offset) return offset_text("%c%02ld%02ld");
    return is_dst() ? zone_->daylight_abbreviation() : zone_->standard_abbreviation();
}

std::string LocalDateTime::zone_full_name(bool as_offset) const
{
    if (zone_ == nullptr) return as_offset ? "Z" : "Coordinated Universal Time";
    if (as_offset) return offset_text("%c%02ld:%02ld");
    return is_dst() ? zone_->daylight_name() : zone_->standard_name();
}

}  // namespace prj

#endif  // KOVRA_OPTIMIZED
