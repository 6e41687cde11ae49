#include "fw/prj/prj_tick_duration.h"

#include <limits>

namespace prj {

int64_t& TickDuration::scaled_negated(int64_t& out) const
{
    const double product = -static_cast<double>(ticks) * scale;
    // 2^63 is exact in double; the conversion is defined only strictly inside the range.
    constexpr double kLimit = 9223372036854775808.0;
    if (product != product) {
        out = 0;
    } else if (product >= kLimit) {
        out = std::numeric_limits<int64_t>::max();
    } else if (product <= -kLimit) {
        out = std::numeric_limits<int64_t>::min();
    } else {
        out = static_cast<int64_t>(product);
    }
    return out;
}

}  // namespace prj
