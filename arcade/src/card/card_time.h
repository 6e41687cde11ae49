// The card layer's calendar time routines.
#pragma once

#include <cstdint>

// Parses "%4d-%2d-%2d %2d:%2d:%2d" into a local calendar time; -1 unless all six fields are read.
int32_t parse_time_text(int64_t* out, const char* text);
// The calendar time of "2005-01-01 00:00:00", the value of every unset date.
int64_t get_default_time();
