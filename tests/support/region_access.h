// Accesses a test makes to the bytes of a region allocator, as AddressSanitizer checks them.
// The test code is built without the sanitizer's instrumentation (and the plain set of tests
// has no run-time at all), so its own loads and stores are never checked: these go through the
// C library, whose calls the run-time checks wherever they are made from.
#pragma once

#include <cstdint>

#include "tests/support/region_probe.h"  // region_probe::present(): whether the run-time is there

// One byte written at p, or read from p, through the C library.
void checked_write_byte(void* p);
uint8_t checked_read_byte(const void* p);

// What the run-time reports for each of them on a byte that is not live.
constexpr const char* kPoisonedWrite = "use-after-poison(.|\n)*WRITE of size 1 ";
constexpr const char* kPoisonedRead = "use-after-poison(.|\n)*READ of size 1 ";
