// Port routines: the silent level log.
#pragma once

#include <cstdint>

// Prints nothing in the module and returns 0.
int32_t port_log(int32_t level, const char* format, ...);
