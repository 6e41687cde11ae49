// SDK clock: counter differences in the units the SDK measures with, using the factors of
// the current shared state, and the calendar shifted by whole days.
#include "sl/qel_sl_shared_state.h"
#include "sl/qel_sl_time.h"

namespace qel {
namespace sl {

namespace {

// Products are rounded to single precision; the integer forms then truncate towards zero.
float scaled(uint64_t difference, double factor) { return static_cast<float>(static_cast<double>(difference) * factor); }
uint32_t truncated(float value) { return static_cast<uint32_t>(static_cast<int64_t>(value)); }

void shifted(SYSTEMTIME* out, const SYSTEMTIME& now, int32_t day_offset)
{
    *out = now;
    // Without a shift the copy made above is the answer; it also stands when the first conversion
    // fails.
    if (day_offset == 0) return;
    FILETIME file_time;
    if (!SystemTimeToFileTime(&now, &file_time)) return;
    uint64_t value = (uint64_t(file_time.dwHighDateTime) << 32) | file_time.dwLowDateTime;
    // FILETIME counts 100 ns units, 864000000000 to a day. A negative offset becomes a huge
    // unsigned number whose addition wraps, so -1 takes one day off.
    value += static_cast<uint64_t>(int64_t(day_offset) * 864000000000LL);
    file_time.dwLowDateTime = static_cast<DWORD>(value);
    file_time.dwHighDateTime = static_cast<DWORD>(value >> 32);
    FileTimeToSystemTime(&file_time, out);
}

}  // namespace

// Must succeed before the conversions below are used, as they read these factors. On failure it
// returns before touching the state.
HRESULT time_initialize()
{
    LARGE_INTEGER frequency;
    if (!QueryPerformanceFrequency(&frequency) || frequency.QuadPart == 0) return E_FAIL;
    shared_state* state = current_state();
    const double f = static_cast<double>(static_cast<uint64_t>(frequency.QuadPart));
    state->performance_frequency = static_cast<uint64_t>(frequency.QuadPart);
    // At 10 MHz this is 1 / 10000 = 0.0001, so 25000 counts make 2.5 ms, which the integer form
    // cuts to 2.
    state->milliseconds_per_count = 1.0 / (f / 1000.0);
    state->microseconds_per_count = 1.0 / (f / 1000000.0);
    state->nanoseconds_per_count = 1.0 / (f / 1000000000.0);
    state->units_3000_per_count = 1.0 / (f / 3000.0);
    return S_OK;
}

void time_finalize() {}

uint64_t performance_counter()
{
    LARGE_INTEGER counter;
    QueryPerformanceCounter(&counter);
    return static_cast<uint64_t>(counter.QuadPart);
}

uint64_t performance_frequency() { return current_state()->performance_frequency; }

// A float holds 24 significant bits, so past 16777216 microseconds, about 16.8 s, the result moves
// in steps of 2 or more.
uint32_t performance_counter_to_time(uint64_t d) { return truncated(scaled(d, current_state()->microseconds_per_count)); }
float counter_to_microseconds_f(uint64_t d) { return scaled(d, current_state()->microseconds_per_count); }
uint32_t counter_to_milliseconds(uint64_t d) { return truncated(scaled(d, current_state()->milliseconds_per_count)); }
float counter_to_milliseconds_f(uint64_t d) { return scaled(d, current_state()->milliseconds_per_count); }
// Wraps after 2^32 ns, about 4.29 s, so it suits short differences only.
uint32_t counter_to_nanoseconds(uint64_t d) { return truncated(scaled(d, current_state()->nanoseconds_per_count)); }
float counter_to_nanoseconds_f(uint64_t d) { return scaled(d, current_state()->nanoseconds_per_count); }
uint32_t counter_to_3000ths(uint64_t d) { return truncated(scaled(d, current_state()->units_3000_per_count)); }

// Has no factor of its own: it scales the milliseconds in double and rounds once at the end.
float counter_to_seconds_f(uint64_t d)
{
    return static_cast<float>(static_cast<double>(d) * current_state()->milliseconds_per_count * 0.001);
}

// The shift does no time zone conversion, so the time of day stays the same even across a daylight
// saving change.
void time_get_local(SYSTEMTIME* out, int32_t day_offset)
{
    SYSTEMTIME now;
    GetLocalTime(&now);
    shifted(out, now, day_offset);
}

void time_get_system(SYSTEMTIME* out, int32_t day_offset)
{
    SYSTEMTIME now;
    GetSystemTime(&now);
    shifted(out, now, day_offset);
}

void time_get_utc(SYSTEMTIME* out, int32_t day_offset) { time_get_system(out, day_offset); }

}  // namespace sl
}  // namespace qel
