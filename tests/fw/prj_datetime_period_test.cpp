// Half-open date and date-time periods, and UTC date-times shown in a zone.
#include <gtest/gtest.h>

#include <string>

#include "fw/prj/prj_datetime_period.h"

namespace {

using prj::Date;
using prj::DatePeriod;
using prj::DateTime;
using prj::LocalDateTime;
using prj::TimeDuration;
using prj::TimePeriod;

// Prints both ends as stored, so a null period shows its position too.
std::string text(const DatePeriod& p)
{
    return "[" + prj::to_iso_extended_string(p.begin()) + "/" + prj::to_iso_extended_string(p.end()) + ")";
}

TEST(PrjDatePeriod, NeighbouringPeriods)
{
    const DatePeriod a(Date(2024, 1, 1), Date(2024, 1, 10));
    const DatePeriod b(Date(2024, 1, 10), Date(2024, 1, 20));
    // The end day is not part of a period: both share 10 January as a boundary but have no day in
    // common. They are therefore adjacent and do not intersect.
    EXPECT_TRUE(a.is_adjacent(b));
    EXPECT_TRUE(b.is_adjacent(a));
    EXPECT_FALSE(a.intersects(b));
    // Without a common day the result is a null period placed at the begin of the period the call
    // is made on.
    EXPECT_EQ(text(a.intersection(b)), "[2024-01-01/2024-01-01)");
    EXPECT_TRUE(a.intersection(b).is_null());
    // Merging needs an overlap, so even adjacent periods give a null result. span() below has no
    // such condition and covers both periods, and any gap, in either call order.
    EXPECT_EQ(text(a.merge(b)), "[2024-01-01/2024-01-01)");
    EXPECT_EQ(text(a.span(b)), "[2024-01-01/2024-01-20)");
    EXPECT_EQ(text(b.span(a)), "[2024-01-01/2024-01-20)");

    // The second argument may be a number of days instead of an end date.
    const DatePeriod c(Date(2024, 1, 5), 10);  // to 2024-01-15
    EXPECT_EQ(text(c), "[2024-01-05/2024-01-15)");
    EXPECT_TRUE(a.intersects(c));
    EXPECT_FALSE(a.is_adjacent(c));
    EXPECT_EQ(text(a.intersection(c)), "[2024-01-05/2024-01-10)");
    EXPECT_EQ(text(c.intersection(a)), "[2024-01-05/2024-01-10)");
    EXPECT_EQ(text(a.merge(c)), "[2024-01-01/2024-01-15)");
    EXPECT_TRUE(a.span(b).contains(c));
    // c starts on 5 January, after the first days of a.
    EXPECT_FALSE(c.contains(a));
}

TEST(PrjDatePeriod, PointsAndLength)
{
    DatePeriod a(Date(2024, 1, 1), Date(2024, 1, 10));
    EXPECT_FALSE(a.is_null());
    EXPECT_TRUE(a.contains(Date(2024, 1, 9)));
    EXPECT_TRUE(a.contains(Date(2024, 1, 1)));
    EXPECT_FALSE(a.contains(Date(2024, 1, 10)));
    EXPECT_FALSE(a.contains(Date(2023, 12, 31)));
    // The last day inside is the one before the end.
    EXPECT_EQ(prj::to_iso_extended_string(a.last()), "2024-01-09");
    EXPECT_EQ(a.length(), 9);
    // Strict comparison: a period that begins on the given day does not begin before it.
    EXPECT_TRUE(a.begins_before(Date(2024, 1, 2)));
    EXPECT_FALSE(a.begins_before(Date(2024, 1, 1)));
    // The end itself is allowed here: since 10 January is excluded, the period is over by then.
    EXPECT_TRUE(a.ends_by(Date(2024, 1, 10)));
    EXPECT_FALSE(a.ends_by(Date(2024, 1, 9)));

    // Moves both ends of this object and keeps its length: 1 January becomes 22 December and 10
    // January becomes 31 December, still nine days.
    a.shift(-10);
    EXPECT_EQ(text(a), "[2023-12-22/2023-12-31)");
    EXPECT_TRUE(a == DatePeriod(Date(2023, 12, 22), 9));
    EXPECT_TRUE(a != DatePeriod(Date(2023, 12, 22), 8));
}

// A period whose begin is not before its end is null: it holds nothing and meets nothing.
TEST(PrjDatePeriod, NullPeriods)
{
    const DatePeriod wide(Date(2024, 1, 1), Date(2024, 12, 31));
    const DatePeriod cases[] = {
        DatePeriod(Date(2024, 3, 1), Date(2024, 3, 1)),
        DatePeriod(Date(2024, 3, 5), Date(2024, 3, 1)),
    };
    // Covers an end equal to the begin and an end before it; both count as null.
    for (const DatePeriod& empty : cases) {
        EXPECT_TRUE(empty.is_null()) << text(empty);
        EXPECT_FALSE(empty.contains(Date(2024, 3, 1))) << text(empty);
        // A null period does not even contain itself.
        EXPECT_FALSE(empty.contains(empty)) << text(empty);
        EXPECT_FALSE(wide.contains(empty)) << text(empty);
        EXPECT_FALSE(empty.intersects(wide)) << text(empty);
        EXPECT_FALSE(wide.intersects(empty)) << text(empty);
        // The date lies after both ends, so a plain comparison would say true; the null check has
        // to come first. The same holds for ends_by.
        EXPECT_FALSE(empty.begins_before(Date(2025, 1, 1))) << text(empty);
        EXPECT_FALSE(empty.ends_by(Date(2025, 1, 1))) << text(empty);
    }
}

TEST(PrjTimePeriod, LengthsAcrossMidnightAndText)
{
    const DateTime from(Date(2024, 1, 1), TimeDuration(23, 0, 0, 0));
    const TimePeriod p(from, DateTime(Date(2024, 1, 2), TimeDuration(1, 0, 0, 0)));
    // Two hours; the int64_t factor makes the product 64 bits wide, as 7.2e12 does not fit in 32.
    EXPECT_EQ(p.length().nanoseconds, 7200 * int64_t{1000000000});
    EXPECT_EQ(prj::to_period_string(p), "[2024-01-01T23:00:00/2024-01-02T01:00:00)");
    // For times the last point is one nanosecond before the end.
    EXPECT_EQ(prj::to_iso_extended_string(p.last()), "2024-01-02T00:59:59.999999999");
    EXPECT_TRUE(p.contains(DateTime(Date(2024, 1, 2), TimeDuration())));
    EXPECT_FALSE(p.contains(p.end()));

    // 23:00 plus 49 hours is 72 hours, so the end falls on midnight exactly three days after 1
    // January.
    const TimePeriod q(from, TimeDuration(49, 0, 0, 0));  // normalised into the date
    EXPECT_EQ(prj::to_period_string(q), "[2024-01-01T23:00:00/2024-01-04T00:00:00)");
    // A shared begin is enough for containment; the inner period need not start later.
    EXPECT_TRUE(q.contains(p));
    EXPECT_EQ(prj::to_period_string(q.intersection(p)), prj::to_period_string(p));

    TimePeriod r = p;
    r.shift(TimeDuration(-24, 0, 0, 0));
    EXPECT_EQ(prj::to_period_string(r), "[2023-12-31T23:00:00/2024-01-01T01:00:00)");
    // r ends at 01:00 on 1 January and p begins at 23:00 that day, so they neither meet nor merge.
    EXPECT_TRUE(r.intersects(p) == false && r.merge(p).is_null());
    EXPECT_TRUE(r != p);
    EXPECT_TRUE(TimePeriod(from, from).is_null());
}

// A zone with a chosen base offset and daylight flag. Its daylight dates ignore the year asked for
// and enclose 1 July 2024, the moment the test uses, so a computed daylight state would show in
// the results.
class FixedZone : public prj::TimeZone {
public:
    FixedZone(TimeDuration base, bool daylight) : base_(base), daylight_(daylight) {}
    std::string daylight_abbreviation() const override { return "XDT"; }
    std::string standard_abbreviation() const override { return "XST"; }
    std::string daylight_name() const override { return "X Daylight Time"; }
    std::string standard_name() const override { return "X Standard Time"; }
    bool has_daylight_saving() const override { return daylight_; }
    DateTime daylight_start(int32_t) const override { return DateTime(Date(2024, 3, 1), TimeDuration()); }
    DateTime daylight_end(int32_t) const override { return DateTime(Date(2024, 11, 1), TimeDuration()); }
    TimeDuration base_offset() const override { return base_; }
    TimeDuration daylight_offset() const override { return TimeDuration(1, 0, 0, 0); }

private:
    TimeDuration base_;
    bool daylight_;
};

TEST(PrjLocalDateTime, ZoneTexts)
{
    // A null zone stands for UTC.
    const LocalDateTime utc(Date(2024, 7, 1), TimeDuration(2, 0, 0, 0), nullptr);
    // The argument picks the form: false asks for the name, true for the offset. Without a zone
    // the offset form is the single letter Z.
    EXPECT_EQ(utc.zone_abbreviation(false), "UTC");
    EXPECT_EQ(utc.zone_abbreviation(true), "Z");
    EXPECT_EQ(utc.zone_full_name(false), "Coordinated Universal Time");
    EXPECT_EQ(utc.zone_full_name(true), "Z");
    EXPECT_FALSE(utc.is_dst());
    EXPECT_TRUE(utc.local_time() == utc.utc_time());

    struct Case {
        // The sign covers the whole duration: (-5, 30) means minus five and a half hours, not
        // minus five plus a half.
        TimeDuration base;
        bool daylight;
        const char* offset;
        const char* full_offset;
        const char* local;
    };
    const Case cases[] = {
        {TimeDuration(-5, 30, 0, 0), false, "-0530", "-05:30", "2024-06-30T20:30:00"},
        {TimeDuration(9, 0, 0, 0), false, "+0900", "+09:00", "2024-07-01T11:00:00"},
        {TimeDuration(), false, "+0000", "+00:00", "2024-07-01T02:00:00"},
        // Daylight saving is never worked out: the standard names and offset stay.
        {TimeDuration(1, 0, 0, 0), true, "+0100", "+01:00", "2024-07-01T03:00:00"},
    };
    for (const Case& c : cases) {
        FixedZone zone(c.base, c.daylight);
        // The constructor takes the time as UTC. The zone is passed by address and declared first,
        // so it outlives the object using it.
        const LocalDateTime t(DateTime(Date(2024, 7, 1), TimeDuration(2, 0, 0, 0)), &zone);
        EXPECT_EQ(t.zone_abbreviation(true), c.offset);
        EXPECT_EQ(t.zone_full_name(true), c.full_offset);
        EXPECT_EQ(t.zone_abbreviation(false), "XST");
        EXPECT_EQ(t.zone_full_name(false), "X Standard Time");
        EXPECT_FALSE(t.is_dst());
        // The local time is UTC plus the base offset: 02:00 less 5:30 is 20:30 on the day before.
        // The stored UTC time stays as given.
        EXPECT_EQ(prj::to_iso_extended_string(t.local_time()), c.local);
        EXPECT_EQ(prj::to_iso_extended_string(t.utc_time()), "2024-07-01T02:00:00");
    }
}

}  // namespace
