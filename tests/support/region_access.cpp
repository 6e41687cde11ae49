#include "tests/support/region_access.h"

#include <cstddef>
#include <cstring>

namespace {

// Through pointers the compiler cannot see through, so that a one-byte copy stays a call.
void* (*volatile g_set)(void*, int, size_t) = std::memset;
void* (*volatile g_copy)(void*, const void*, size_t) = std::memcpy;

}  // namespace

void checked_write_byte(void* p) { g_set(p, 0x5A, 1); }

uint8_t checked_read_byte(const void* p)
{
    uint8_t value = 0;
    g_copy(&value, p, 1);
    return value;
}
