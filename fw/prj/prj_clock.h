// The calendar clock of the C library, in whole seconds or in microseconds.
#pragma once

#include <cstdint>

namespace prj {

// A signed 64-bit count of seconds or of microseconds.
class ClockValue {
public:
    ClockValue() = default;
    explicit ClockValue(int64_t count) : count_(count) {}
    static ClockValue zero() { return ClockValue(0); }
    int64_t value() const { return count_; }

private:
    int64_t count_ = 0;
};

// Seconds since 1970-01-01 UTC.
ClockValue& clock_now_seconds(ClockValue& out);
// The same in microseconds; the clock has whole seconds, so the microsecond part is 0.
ClockValue& clock_now_microseconds(ClockValue& out);
// Seconds to microseconds, with 64-bit wrap-around.
ClockValue& clock_from_seconds(ClockValue& out, int64_t seconds);

}  // namespace prj
