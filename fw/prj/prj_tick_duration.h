// The framework's measured-time record: a tick count and the length of one tick, read out as
// a signed 64-bit time value. Nothing stores a non-zero tick count or scale, so every reading
// of a reset, cleared or zero-initialised record is 0.
#pragma once

#include <cstddef>
#include <cstdint>

namespace prj {

struct TickDuration {
    int64_t ticks;
    double scale;

    TickDuration& reset()
    {
        ticks = 0;
        scale = 0.0;
        return *this;
    }
    static void clear_ticks(int64_t& tick_field) { tick_field = 0; }
    // -ticks x scale, truncated toward zero (saturated beyond the 64-bit range, 0 for NaN).
    int64_t& scaled_negated(int64_t& out) const;
    // As scaled_negated, then the ticks are cleared.
    int64_t& take_scaled_negated(int64_t& out)
    {
        scaled_negated(out);
        ticks = 0;
        return out;
    }
    static double zero_value() { return 0.0; }
};

static_assert(sizeof(TickDuration) == 16);
static_assert(offsetof(TickDuration, ticks) == 0);
static_assert(offsetof(TickDuration, scale) == 8);

}  // namespace prj
