/*
 * Reads the C library's clock into the caller's object and returns that same object.
 */
#include "fw/prj/prj_clock.h"

#include <ctime>

namespace prj {

ClockValue& clock_now_seconds(ClockValue& out)
{
    out = ClockValue(static_cast<int64_t>(std::time(nullptr)));
    return out;
}

ClockValue& clock_now_microseconds(ClockValue& out)
{
    return clock_from_seconds(out, static_cast<int64_t>(std::time(nullptr)));
}

ClockValue& clock_from_seconds(ClockValue& out, int64_t seconds)
{
    // Multiplied as unsigned because signed overflow would be undefined.
    out = ClockValue(static_cast<int64_t>(static_cast<uint64_t>(seconds) * 1000000u));
    return out;
}

}  // namespace prj
