// The framework's scanf family. Numbers are read with the framework's own parsers; the
// counted forms read from a range of characters that need not be terminated and report how
// many characters they consumed. Each operation exists for 8-bit and 16-bit characters.
//
// Conversions: d i u o x X p (integers; 'l' is 32-bit, "ll", 'j', 'z', 't' 64-bit), f
// (float, or double with 'l' or 'L'), n, s, c, [set]. A numeric conversion that matches
// nothing is passed over without taking a pointer. The result is the number of
// assignments, or -1 when there was none and the input was used up.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>

namespace prj {

// Scans input[0, *size); *size becomes the number of characters consumed.
int32_t SNSCANF(const char* input, size_t* size, const char* format, ...)
    __attribute__((format(scanf, 3, 4)));
int32_t SNSCANF(const char16_t* input, size_t* size, const char16_t* format, ...);
int32_t vsnscanf(const char* input, size_t* size, const char* format, va_list args);
int32_t vsnscanf(const char16_t* input, size_t* size, const char16_t* format, va_list args);

// The same over a whole terminated text.
int32_t sscanf(const char* input, const char* format, ...) __attribute__((format(scanf, 2, 3)));
int32_t sscanf(const char16_t* input, const char16_t* format, ...);
int32_t vsscanf(const char* input, const char* format, va_list args);
int32_t vsscanf(const char16_t* input, const char16_t* format, va_list args);

}  // namespace prj
