/*
 * Converts between calendar fields, day numbers, nanosecond counts, std::tm records and text. Date
 * arithmetic goes through a day number: the fields become one count, the count is shifted, and the
 * fields are worked out again from the result. Date-times rest on that, because normalisation
 * moves whole days out of the time of day and into the date. The duration writers split an
 * unsigned magnitude and put the sign in front, while the readers scan with sscanf and fall back
 * to fixed defaults. Calls share nothing but constant tables.
 */
#include "fw/prj/prj_datetime.h"

#include <cstdio>
#include <cstring>
#include <istream>
#include <ostream>

#include "fw/prj/prj_printf.h"

namespace prj {
namespace {

constexpr int64_t kNanosPerSecond = 1000000000;
constexpr int64_t kSecondsPerDay = 86400;
constexpr int64_t kNanosPerDay = kSecondsPerDay * kNanosPerSecond;

// Days of the months before each month, in a common and in a leap year.
constexpr int32_t kDaysBefore[2][13] = {
    {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365},
    {0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335, 366},
};

// The negation is done in unsigned arithmetic, so the most negative int64_t gives 2^63 instead of
// overflowing.
uint64_t magnitude(int64_t v)
{
    return v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
}

// Whole hours (not reduced to a day), minutes and seconds of a count of seconds.
struct Hms {
    int64_t hours;
    int64_t minutes;
    int64_t seconds;
};

Hms split_seconds(int64_t s)
{
    // Seconds 3725 give hours 1, minutes 62 - 60 = 2 and seconds 5.
    int64_t hours = s / 3600;
    return {hours, s / 60 - hours * 60, s % 60};
}

// Reads an optional ".%9ld" fraction; k digits below nine are scaled up to nanoseconds,
// so ".5" is half a second. No fraction gives 0.
int64_t read_fraction(const char* rest)
{
    long fraction = 0;
    int used = 0;
    if (std::sscanf(rest, ".%9ld%n", &fraction, &used) != 1) return 0;
    // Digits are counted in the text because the parsed value loses leading zeros: ".05" reads as
    // 5 with two digits, so seven multiplications by ten give 50000000 ns.
    int digits = 0;
    for (int i = 1; i < used; ++i) {
        if (rest[i] >= '0' && rest[i] <= '9') ++digits;
    }
    int64_t ns = fraction;
    for (; digits < 9; ++digits) ns *= 10;
    return ns;
}

// The format receives three long values, hours first. Hours are not reduced to days, and a zero
// fraction is left out: minus 1.5 s in the extended form is "-00:00:01.500000000".
std::string format_duration(const TimeDuration& d, const char* hms_format)
{
    char text[80];
    size_t n = 0;
    // Splitting the magnitude keeps signs out of the separate fields; the single minus is written
    // ahead of them.
    uint64_t total = magnitude(d.nanoseconds);
    if (d.nanoseconds < 0) text[n++] = '-';
    Hms t = split_seconds(static_cast<int64_t>(total / kNanosPerSecond));
    int32_t w = prj::snprintf(text + n, sizeof(text) - n, hms_format, static_cast<long>(t.hours),
                              static_cast<long>(t.minutes), static_cast<long>(t.seconds));
    if (w > 0) n += static_cast<size_t>(w);
    // Keeps n inside the buffer, so that the size left for the fraction is at least 1 and does not
    // wrap.
    if (n >= sizeof(text)) n = sizeof(text) - 1;
    int64_t fraction = static_cast<int64_t>(total % kNanosPerSecond);
    if (fraction != 0) prj::snprintf(text + n, sizeof(text) - n, ".%09ld", static_cast<long>(fraction));
    return text;
}

// The size counts the terminator, 11 for "2024-03-05" and 9 for "20240305", and must not exceed
// the 16 bytes of the buffer.
std::string format_date(const Date& date, size_t size, const char* format)
{
    char text[16];
    prj::snprintf(text, size, format, date.year, date.month, date.day);
    return text;
}

// Splits a date-time text at the first 'T' or space; 1900-01-01 00:00:00 without either.
DateTime read_date_time(const std::string& text, Date (*read_date)(const std::string&),
                        TimeDuration (*read_time)(const std::string&))
{
    size_t at = text.find_first_of("T ");
    if (at == std::string::npos) return DateTime(Date(1900, 1, 1), TimeDuration());
    return DateTime(read_date(text.substr(0, at)), read_time(text.substr(at + 1)));
}

}  // namespace

// ---- durations ---------------------------------------------------------------------------

TimeDuration::TimeDuration(int32_t hours, int32_t minutes, int32_t seconds, int64_t nanoseconds_)
{
    // The hour, minute and second sum is formed in 32 bits (wrapping beyond about 68 years).
    bool negative = hours < 0 || minutes < 0 || seconds < 0 || nanoseconds_ < 0;
    // Unsigned arithmetic makes the wrap of the sum well defined; signed overflow would not be.
    uint32_t h = static_cast<uint32_t>(magnitude(hours));
    uint32_t m = static_cast<uint32_t>(magnitude(minutes));
    uint32_t s = static_cast<uint32_t>(magnitude(seconds));
    int32_t sum = static_cast<int32_t>(h * 3600u + m * 60u + s);
    // The sum is widened before it is multiplied. For (1, -30, 0, 0) it is 3600 + 1800 = 5400 s,
    // and the sign is applied only once the nanoseconds are in.
    uint64_t total = static_cast<uint64_t>(static_cast<int64_t>(sum) * kNanosPerSecond) +
                     magnitude(nanoseconds_);
    nanoseconds = negative ? static_cast<int64_t>(0 - total) : static_cast<int64_t>(total);
}

// Whole seconds are converted apart from the rest, so truncation never costs more than a fraction
// of one nanosecond: 90 frames give 1 s + 500000000 ns, one frame gives 16666666 ns. Both parts
// take the sign of the frame count.
TimeDuration duration_from_frames(int32_t frames)
{
    return TimeDuration(static_cast<int64_t>(frames / 60) * kNanosPerSecond +
                        static_cast<int64_t>(frames % 60) * kNanosPerSecond / 60);
}

// ---- calendar ------------------------------------------------------------------------------

bool is_leap_year(int32_t year)
{
    // 2000 is a leap year through the last test; 1900 is not.
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// A month outside 1 to 12 falls into the default and gives 31.
int32_t days_in_month(int32_t year, int32_t month)
{
    switch (month) {
    case 2: return is_leap_year(year) ? 29 : 28;
    case 4:
    case 6:
    case 9:
    case 11: return 30;
    default: return 31;
    }
}

Date end_of_month(const Date& date)
{
    return Date(static_cast<uint16_t>(date.year), static_cast<uint16_t>(date.month),
                static_cast<uint16_t>(days_in_month(date.year, date.month)));
}

int32_t day_of_year(uint16_t year, uint16_t month, uint16_t day)
{
    if (month < 1 || month > 12) return -1;
    // The day is added unchecked: 1 March of a leap year is 60 + 1 = 61, and 30 February of a
    // common year is 61 as well.
    return kDaysBefore[is_leap_year(year) ? 1 : 0][month - 1] + day;
}

int32_t day_of_year(const Date& date)
{
    return day_of_year(static_cast<uint16_t>(date.year), static_cast<uint16_t>(date.month),
                       static_cast<uint16_t>(date.day));
}

int32_t day_of_week(uint16_t year, uint16_t month, uint16_t day)
{
    int32_t y = year;
    int32_t m = month;
    // January and February count as months 13 and 14 of the year before, which puts the leap day
    // at the end of the counted year. For 1970-01-01, y = 1969 and m = 13 give 1969 + 35 + 1 + 492
    // - 19 + 4 = 2482, and 2482 % 7 = 4, a Thursday.
    if (month == 1 || month == 2) {
        y -= 1;
        m += 12;
    }
    return (y + (13 * m + 8) / 5 + day + y / 4 - y / 100 + y / 400) % 7;
}

int32_t day_of_week(const Date& date)
{
    return day_of_week(static_cast<uint16_t>(date.year), static_cast<uint16_t>(date.month),
                       static_cast<uint16_t>(date.day));
}

int32_t day_number(uint16_t year, uint16_t month, uint16_t day)
{
    // Only the completed years before this one add their leap days. For 1970-01-01 that is 718685
    // + 492 - 19 + 4 = 719162, plus day 1 of the year: 719163.
    int32_t y = static_cast<int32_t>(year) - 1;
    return 365 * y + y / 4 - y / 100 + y / 400 + day_of_year(year, month, day);
}

int32_t day_number(const Date& date)
{
    return day_number(static_cast<uint16_t>(date.year), static_cast<uint16_t>(date.month),
                      static_cast<uint16_t>(date.day));
}

// Inverse of day_number for numbers from 1 up. It peels off cycles of 400, 100, 4 and 1 years.
// 719163 gives a = 4, b = 3, c = 17 and r3 = 365, so base is 1968, the year 1970 and d = 1.
void date_from_day_number(Date& date, int32_t number)
{
    int32_t a = (number - 1) / 146097;
    int32_t r = (number - 1) % 146097;
    // The last day of a 400-year cycle is taken out first: 146096 / 36524 is 4, which would start
    // a fifth century in the cycle.
    if (r == 146096) {
        date.year = 400 * a + 400;
        date.month = 12;
        date.day = 31;
        return;
    }
    int32_t b = r / 36524;
    int32_t r2 = r % 36524;
    int32_t c = r2 / 1461;
    int32_t r3 = r2 % 1461;
    int32_t base = 4 * (100 * a + 25 * b + c);
    // Likewise the 366th day of a leap year that closes a four-year group: 1460 / 365 is 4 and
    // would name a year too far.
    if (r3 == 1460) {
        date.year = base + 4;
        date.month = 12;
        date.day = 31;
        return;
    }
    int32_t year = base + 1 + r3 / 365;
    int32_t d = r3 % 365 + 1;
    const int32_t* before = kDaysBefore[is_leap_year(year) ? 1 : 0];
    // Searches down for the last month with fewer than d days before it. In a leap year d = 61
    // stops at March (60 before), which leaves day 1.
    int32_t month = 12;
    while (month > 1 && before[month - 1] >= d) --month;
    date.year = year;
    date.month = month;
    date.day = d - before[month - 1];
}

Date& Date::operator+=(int32_t days)
{
    // The round trip also settles a day beyond its month: 30 February 2023 plus 1 becomes 3 March.
    date_from_day_number(*this, day_number(*this) + days);
    return *this;
}

Date& Date::operator-=(int32_t days)
{
    date_from_day_number(*this, day_number(*this) - days);
    return *this;
}

Date operator+(Date date, int32_t days) { return date += days; }
Date operator-(Date date, int32_t days) { return date -= days; }
// Counts across month and leap boundaries: 2024-03-01 minus 2024-02-28 is 2.
int32_t operator-(const Date& a, const Date& b) { return day_number(a) - day_number(b); }

// Compares the stored fields, not the day numbers, so 30 February and 2 March of a common year
// differ although they share a day number.
bool operator==(const Date& a, const Date& b)
{
    return a.year == b.year && a.month == b.month && a.day == b.day;
}

bool operator<(const Date& a, const Date& b)
{
    if (a.year != b.year) return a.year < b.year;
    if (a.month != b.month) return a.month < b.month;
    return a.day < b.day;
}

bool operator<=(const Date& a, const Date& b) { return !(b < a); }

// ---- date-times ----------------------------------------------------------------------------

DateTime::DateTime(const Date& date_, const TimeDuration& time_of_day_)
    : date(date_), time_of_day(time_of_day_)
{
    // Establishes the range of the time of day. Code that writes the public fields directly has to
    // call normalize itself.
    normalize();
}

// Division truncates toward zero, so the two signs take separate paths. For -90000 s, one whole
// day comes off and leaves -3600 s; the final borrow then moves the date back once more and leaves
// 82800 s.
void DateTime::normalize()
{
    int64_t s = time_of_day.nanoseconds / kNanosPerSecond;
    if (time_of_day.nanoseconds >= 0) {
        int64_t d = s / kSecondsPerDay;
        // The date is touched only when a whole day is carried, so a time already in range leaves
        // the date fields as stored.
        if (d > 0) {
            date += static_cast<int32_t>(d);
            time_of_day.nanoseconds -= d * kNanosPerDay;
        }
        return;
    }
    int64_t d = -s / kSecondsPerDay;
    if (d > 0) {
        date -= static_cast<int32_t>(d);
        time_of_day.nanoseconds += d * kNanosPerDay;
    }
    // The remainder is now above minus one day and at most zero. Exactly minus one day ends at
    // zero and needs no borrow.
    if (time_of_day.nanoseconds < 0) {
        date -= 1;
        time_of_day.nanoseconds += kNanosPerDay;
    }
}

DateTime& DateTime::operator+=(const TimeDuration& d)
{
    // The sum is formed before days are carried, so it must fit in 64 bits of nanoseconds, roughly
    // 292 years.
    time_of_day += d;
    normalize();
    return *this;
}

DateTime& DateTime::operator-=(const TimeDuration& d)
{
    time_of_day -= d;
    normalize();
    return *this;
}

DateTime operator+(DateTime t, const TimeDuration& d) { return t += d; }
DateTime operator-(DateTime t, const TimeDuration& d) { return t -= d; }

// Comparing the parts is enough because normalised values have a single time of day for each
// instant.
bool operator==(const DateTime& a, const DateTime& b)
{
    return a.date == b.date && a.time_of_day == b.time_of_day;
}

bool operator<(const DateTime& a, const DateTime& b)
{
    if (!(a.date == b.date)) return a.date < b.date;
    return a.time_of_day < b.time_of_day;
}

bool operator<=(const DateTime& a, const DateTime& b) { return !(b < a); }

DateTime date_time_from_seconds(int32_t seconds)
{
    // Widened before the multiplication. Negative counts work through normalisation: -1 gives
    // 1969-12-31 23:59:59.
    return DateTime(Date(1970, 1, 1), TimeDuration(static_cast<int64_t>(seconds) * kNanosPerSecond));
}

// ---- broken-down time ------------------------------------------------------------------------

Date date_from_tm(const std::tm& record)
{
    // std::tm counts years from 1900 and months from 0: tm_year 124 with tm_mon 2 is March 2024.
    return Date(static_cast<uint16_t>(record.tm_year + 1900), static_cast<uint16_t>(record.tm_mon + 1),
                static_cast<uint16_t>(record.tm_mday));
}

DateTime date_time_from_tm(const std::tm& record)
{
    // Overflowing clock fields carry into the date: 23:59:60 becomes midnight of the next day.
    return DateTime(date_from_tm(record), TimeDuration(record.tm_hour, record.tm_min, record.tm_sec, 0));
}

std::tm to_tm(const Date& date)
{
    std::tm record{};
    record.tm_mday = date.day;
    record.tm_mon = date.month - 1;
    record.tm_year = date.year - 1900;
    record.tm_wday = day_of_week(date);
    // tm_yday starts at 0 while day_of_year starts at 1.
    record.tm_yday = day_of_year(date) - 1;
    // A negative value means that it is unknown whether daylight saving applies.
    record.tm_isdst = -1;
    return record;
}

std::tm to_tm(const DateTime& time)
{
    std::tm record = to_tm(time.date);
    // The fraction of a second is dropped; a normalised time keeps the hours within 0 to 23.
    Hms t = split_seconds(time.time_of_day.total_seconds());
    record.tm_hour = static_cast<int>(t.hours);
    record.tm_min = static_cast<int>(t.minutes);
    record.tm_sec = static_cast<int>(t.seconds);
    return record;
}

// Sign and fraction are lost, the hours may exceed 23, and the calendar fields stay zero.
std::tm to_tm(const TimeDuration& duration)
{
    std::tm record{};
    Hms t = split_seconds(static_cast<int64_t>(magnitude(duration.nanoseconds) / kNanosPerSecond));
    record.tm_hour = static_cast<int>(t.hours);
    record.tm_min = static_cast<int>(t.minutes);
    record.tm_sec = static_cast<int>(t.seconds);
    record.tm_isdst = -1;
    return record;
}

// ---- text ------------------------------------------------------------------------------------

std::string to_iso_extended_string(const Date& date) { return format_date(date, 11, "%4.4d-%02d-%02d"); }
std::string to_iso_string(const Date& date) { return format_date(date, 9, "%4.4d%02d%02d"); }

std::string to_iso_extended_string(const TimeDuration& duration)
{
    return format_duration(duration, "%02ld:%02ld:%02ld");
}

std::string to_iso_string(const TimeDuration& duration)
{
    return format_duration(duration, "%02ld%02ld%02ld");
}

std::string to_iso_extended_string(const DateTime& time)
{
    return to_iso_extended_string(time.date) + "T" + to_iso_extended_string(time.time_of_day);
}

std::string to_iso_string(const DateTime& time)
{
    return to_iso_string(time.date) + "T" + to_iso_string(time.time_of_day);
}

// Fields are not zero-padded: 93784 s gives "1D 2:3:4". The sign comes from the truncated seconds,
// so minus half a second is written without one.
std::string to_day_time_string(const TimeDuration& duration)
{
    int64_t s = duration.total_seconds();
    int64_t a = static_cast<int64_t>(magnitude(s));
    char text[64];
    prj::snprintf(text, sizeof(text), "%s%ldD %ld:%ld:%ld", s < 0 ? "-" : "", static_cast<long>(a / kSecondsPerDay),
                  static_cast<long>(a / 3600 % 24), static_cast<long>(a / 60 % 60), static_cast<long>(a % 60));
    return text;
}

// Minutes are not reduced to hours: 3725 s gives "62:05". Below one minute only the seconds
// appear, as in "45".
std::string to_minutes_seconds_string(const TimeDuration& duration)
{
    int64_t s = duration.total_seconds();
    int64_t a = static_cast<int64_t>(magnitude(s));
    const char* sign = s < 0 ? "-" : "";
    char text[64];
    if (a / 60 != 0) {
        prj::snprintf(text, sizeof(text), "%s%ld:%02ld", sign, static_cast<long>(a / 60), static_cast<long>(a % 60));
    } else {
        prj::snprintf(text, sizeof(text), "%s%ld", sign, static_cast<long>(a));
    }
    return text;
}

Date date_from_iso_extended(const std::string& text)
{
    int y = 0, m = 0, d = 0;
    if (std::sscanf(text.c_str(), "%4d-%2d-%2d", &y, &m, &d) != 3) return Date(1900, 1, 1);
    return Date(static_cast<uint16_t>(y), static_cast<uint16_t>(m), static_cast<uint16_t>(d));
}

Date date_from_iso(const std::string& text)
{
    int y = 0, m = 0, d = 0;
    // The field widths do the splitting, as the text has no separators: "20240305" reads as 2024,
    // 3 and 5.
    if (std::sscanf(text.c_str(), "%4d%2d%2d", &y, &m, &d) != 3) return Date(1900, 1, 1);
    return Date(static_cast<uint16_t>(y), static_cast<uint16_t>(m), static_cast<uint16_t>(d));
}

TimeDuration duration_from_iso_extended(const std::string& text)
{
    long h = 0, m = 0, s = 0;
    int used = 0;
    // %n does not count as a conversion, hence the test for 3. It stores where the clock part
    // ended: "01:02:03.5" gives 8, and the fraction is read from ".5".
    if (std::sscanf(text.c_str(), "%ld:%ld:%ld%n", &h, &m, &s, &used) != 3) return TimeDuration();
    // A negative hour count makes the whole duration negative; the hours are read as positive.
    TimeDuration d(static_cast<int32_t>(magnitude(h)), static_cast<int32_t>(m), static_cast<int32_t>(s),
                   read_fraction(text.c_str() + used));
    return h < 0 ? -d : d;
}

TimeDuration duration_from_iso(const std::string& text)
{
    const char* p = text.c_str();
    // The sign is removed first because it would use up one of the two characters allowed for the
    // hours. It then applies to the whole value, also with zero hours: "-003000" is minus 30
    // minutes.
    bool negative = *p == '-';
    if (negative) ++p;
    long h = 0, m = 0, s = 0;
    int used = 0;
    if (std::sscanf(p, "%2ld%2ld%2ld%n", &h, &m, &s, &used) != 3) return TimeDuration();
    TimeDuration d(static_cast<int32_t>(h), static_cast<int32_t>(m), static_cast<int32_t>(s),
                   read_fraction(p + used));
    return negative ? -d : d;
}

DateTime date_time_from_iso_extended(const std::string& text)
{
    return read_date_time(text, date_from_iso_extended, duration_from_iso_extended);
}

DateTime date_time_from_iso(const std::string& text)
{
    return read_date_time(text, date_from_iso, duration_from_iso);
}

std::ostream& operator<<(std::ostream& out, const Date& date) { return out << to_iso_extended_string(date); }

std::ostream& operator<<(std::ostream& out, const TimeDuration& duration)
{
    return out << to_iso_extended_string(duration);
}

std::ostream& operator<<(std::ostream& out, const DateTime& time) { return out << to_iso_extended_string(time); }

// Assigns the date in every case: a word that does not parse gives the default without setting the
// stream's fail state.
std::istream& operator>>(std::istream& in, Date& date)
{
    std::string word;
    in >> word;
    date = date_from_iso_extended(word);
    return in;
}

std::istream& operator>>(std::istream& in, TimeDuration& duration)
{
    std::string word;
    in >> word;
    duration = duration_from_iso_extended(word);
    return in;
}

// Accepts both "dateTtime" as one word and the two parts separated by white space.
std::istream& operator>>(std::istream& in, DateTime& time)
{
    std::string word;
    in >> word;
    std::string clock;
    size_t at = word.find('T');
    if (at != std::string::npos) {
        // The clock part must be copied before resize cuts it off the word.
        clock = word.substr(at + 1);
        word.resize(at);
    } else {
        in >> clock;
    }
    time = DateTime(date_from_iso_extended(word), duration_from_iso_extended(clock));
    return in;
}

}  // namespace prj
