/*
 * Turns broken-down records into seconds by subtracting the 1970 epoch as a date-time value, and
 * turns seconds back through the C runtime, with one helper behind the UTC and local variants.
 * Separately it splits 60 Hz frame counts into minutes, seconds and hundredths, caps them and
 * formats them. The self-test exists only when KOVRA_OPTIMIZED is set and runs when
 * static_objects_prj_time constructs it.
 */
#include "arcade/prj/prj_time.h"

#include <sstream>

#include "fw/prj/prj_assert.h"
#include "fw/prj/prj_test.h"
#include "platform/kovra_platform.h"
#include "port/static_objects.h"

namespace prj {
namespace {

constexpr int64_t kNanosPerSecond = 1000000000;

// Whether the C runtime can break these seconds down (time_t is 64-bit here); it takes
// 0 .. 3000-12-31 23:59:59 only.
std::tm* break_down(const int64_t* seconds, std::tm* out, errno_t (*convert)(std::tm*, const time_t*))
{
    if (seconds == nullptr || out == nullptr) return nullptr;
    time_t t = static_cast<time_t>(*seconds);
    // Converted into a local record first, so a failure leaves *out as it was.
    std::tm record{};
    if (convert(&record, &t) != 0) return nullptr;
    *out = record;
    return out;
}

}  // namespace

TimeDuration datetime_difference(const DateTime& a, const DateTime& b)
{
    // Exact within the range of 64-bit nanoseconds (about 292 years); wraps beyond.
    uint64_t days = static_cast<uint64_t>(static_cast<int64_t>(a.date - b.date));
    // Unsigned arithmetic lets negative parts wrap without undefined behaviour: one day back and
    // one hour on gives -86400 s + 3600 s = -82800 s.
    uint64_t ns = days * 86400u * static_cast<uint64_t>(kNanosPerSecond) +
                  static_cast<uint64_t>(a.time_of_day.nanoseconds - b.time_of_day.nanoseconds);
    return TimeDuration(static_cast<int64_t>(ns));
}

int32_t time_t_from_tm(const std::tm& record)
{
    DateTime t = date_time_from_tm(record);
    DateTime epoch(Date(1970, 1, 1), TimeDuration());
    return static_cast<int32_t>(datetime_difference(t, epoch).nanoseconds / kNanosPerSecond);
}

std::tm* to_utc_tm(std::tm* out, int64_t seconds)
{
    // The result is dropped, so the caller is not told of a failure, which leaves *out unwritten;
    // gmtime_r reports it by null.
    break_down(&seconds, out, ::gmtime_s);
    return out;
}

std::tm* gmtime_r(const int64_t* seconds, std::tm* out) { return break_down(seconds, out, ::gmtime_s); }

std::tm* localtime_r(const int64_t* seconds, std::tm* out) { return break_down(seconds, out, ::localtime_s); }

MinSecHundredths& MinSecHundredths::from_frames(int32_t frames)
{
    if (frames < 0) {
        minutes = 99;
        seconds = 59;
        hundredths = 99;
        return *this;
    }
    // 3725 frames give 1 minute, 62 % 60 = 2 seconds and 5 * 100 / 60 = 8 hundredths. Multiplying
    // first keeps the fraction; 59 left-over frames give 98, the largest value reached here.
    minutes = frames / 3600;
    seconds = frames / 60 % 60;
    hundredths = frames % 60 * 100 / 60;
    return *this;
}

void MinSecHundredths::cap_99()
{
    if (minutes >= 100) *this = {99, 59, 99};
}

void MinSecHundredths::cap_59()
{
    if (minutes >= 60) *this = {59, 59, 99};
}

std::string& to_min_sec_string(std::string& out, const MinSecHundredths& time)
{
    std::ostringstream ostr;
    if (time.minutes != 0) {
        ostr << time.minutes << ':';
        // The width holds for one output only, so it is set again for the hundredths. Without
        // minutes the seconds are not padded: 5 seconds and 7 hundredths give "5.07", with 1
        // minute "1:05.07".
        ostr.width(2);
        ostr.fill('0');
    }
    ostr << time.seconds << '.';
    ostr.width(2);
    ostr.fill('0');
    ostr << time.hundredths;
#if KOVRA_OPTIMIZED
    if (!(3 <= ostr.str().size())) assert_fail("arcade/prj/prj_time", 185, "3 <= ostr.str().size()");
#endif
    out = ostr.str();
    return out;
}

}  // namespace prj

namespace {

#if KOVRA_OPTIMIZED
// Converts a known instant both ways at load; failures go to the standard error stream.
class PrjTimeTest {
public:
    PrjTimeTest()
    {
        static const char kFile[] = "arcade/prj/prj_time";
        static const char kName[] = "`anonymous-namespace'::PrjTimeTest::PrjTimeTest";
        prj::TestScope scope(kName);

        std::tm tm1{};
        tm1.tm_year = 106;
        tm1.tm_mon = 6;
        tm1.tm_mday = 18;
        tm1.tm_hour = 7;
        tm1.tm_min = 28;
        tm1.tm_sec = 13;
        // 13347 days * 86400 + 26893 seconds of the day.
        const int32_t t1 = 1153207693;
        prj::test_check(prj::time_t_from_tm(tm1) == t1, "prj::time_t_from_tm(tm1) == t1", kFile, 215, kName);

        time_t t2 = t1;
        std::tm tm2{};
        ::gmtime_s(&tm2, &t2);
        // Only the six fields set above are compared, since gmtime_s also fills the weekday and
        // the day of the year.
        prj::test_check(tm1.tm_year == tm2.tm_year && tm1.tm_mon == tm2.tm_mon && tm1.tm_mday == tm2.tm_mday &&
                            tm1.tm_hour == tm2.tm_hour && tm1.tm_min == tm2.tm_min && tm1.tm_sec == tm2.tm_sec,
                        "tm1.tm_year == tm2.tm_year && tm1.tm_mon == tm2.tm_mon && tm1.tm_mday == tm2.tm_mday && "
                        "tm1.tm_hour == tm2.tm_hour && tm1.tm_min == tm2.tm_min && tm1.tm_sec == tm2.tm_sec",
                        kFile, 225, kName);
    }
};

StaticObject<PrjTimeTest> g_prj_time_test;
#endif  // KOVRA_OPTIMIZED

}  // namespace

void static_objects_prj_time()
{
#if KOVRA_OPTIMIZED
    g_prj_time_test.construct();
#endif
}
