// What the sanitizer's run-time says of a region's bytes, read from test code. The test code
// is compiled without the sanitizers, so it asks the run-time directly, and only when the
// program is linked with it (the sanitizer tree's kovra-tests); elsewhere `present` is false.
#pragma once

#include <cstddef>
#include <cstdint>

extern "C" void* __asan_region_is_poisoned(void* begin, size_t size) __attribute__((weak));

namespace region_probe {

inline bool present() { return __asan_region_is_poisoned != nullptr; }

// How many bytes from p on the sanitizer lets the program touch, at most n.
inline size_t open_length(const void* p, size_t n)
{
    if (!present() || n == 0) return n;
    void* first = __asan_region_is_poisoned(const_cast<void*>(p), n);
    return first ? size_t(static_cast<const uint8_t*>(first) - static_cast<const uint8_t*>(p)) : n;
}

}  // namespace region_probe
