// The framework's own printf engine. Number formatting is done here (integers by division,
// floating point by decimal digit generation), so texts do not depend on the C library's
// printf. Text arguments are UTF-8 and are checked: an invalid sequence fails the output.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>

namespace prj {

// Formats into buffer: at most size - 1 characters followed by a terminator (nothing with
// size 0, when buffer may be null). Returns the count the complete output needs, not
// counting the terminator, or -1 on an encoding error in a text argument.
int32_t snprintf(char* buffer, size_t size, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
// The same as snprintf; a second entry point used by the control-script code.
int32_t format_buffer(char* buffer, size_t size, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
int32_t vsnprintf(char* buffer, size_t size, const char* format, va_list args);

// The engine: writes at most *capacity characters and no terminator; on return *capacity
// holds the full count. Result as snprintf.
int32_t format_engine(char* buffer, size_t* capacity, const char* format, va_list args);

// The 16-bit twins: sizes and counts in 16-bit units. "%s" takes UTF-8, "%ls" 16-bit text.
int32_t snwprintf(char16_t* buffer, size_t size, const char16_t* format, ...);
int32_t vsnwprintf(char16_t* buffer, size_t size, const char16_t* format, va_list args);
int32_t wformat_engine(char16_t* buffer, size_t* capacity, const char16_t* format, va_list args);

}  // namespace prj
