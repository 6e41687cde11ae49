// SDK clock: the performance counter in the units the SDK measures with, and the calendar.
#pragma once

#include <cstdint>

#include "platform/kovra_platform.h"

namespace qel {
namespace sl {

// Stores the counter frequency and its factors in the current shared state.
HRESULT time_initialize();
void time_finalize();

uint64_t performance_counter();
uint64_t performance_frequency();
uint32_t performance_counter_to_time(uint64_t difference);  // microseconds
float counter_to_microseconds_f(uint64_t difference);
uint32_t counter_to_milliseconds(uint64_t difference);
float counter_to_milliseconds_f(uint64_t difference);
uint32_t counter_to_nanoseconds(uint64_t difference);
float counter_to_nanoseconds_f(uint64_t difference);
float counter_to_seconds_f(uint64_t difference);
uint32_t counter_to_3000ths(uint64_t difference);

// The date and time, shifted by whole days.
void time_get_local(SYSTEMTIME* out, int32_t day_offset);
void time_get_system(SYSTEMTIME* out, int32_t day_offset);
void time_get_utc(SYSTEMTIME* out, int32_t day_offset);

}  // namespace sl
}  // namespace qel
