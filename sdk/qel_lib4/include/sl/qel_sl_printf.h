// SDK formatted printing: the SDK's own printf dialect for 8-bit text (UTF-8 or Shift-JIS)
// and for UTF-16 text. It never uses the platform's formatter.
//
// Dialect: conversions d i u x X p c s f e E g G %; flags # - + space 0; width digits or *;
// precision digits only; lengths hh h l ll ("l" is 32-bit). "f" defaults to three decimals,
// exponents carry a sign and at least three digits, "g" picks fixed or exponent form by
// magnitude alone. Results count the characters actually stored (never the terminator).
#pragma once

#include <cstdarg>
#include <cstdint>

namespace qel {
namespace sl {

// Bounded 8-bit: size in bytes. Size 0 stores nothing; otherwise at most size - 1
// characters and a terminator are stored and their count returned.
int32_t snprintf(char* buffer, int32_t size, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
int32_t vsnprintf(char* buffer, int32_t size, const char* format, va_list args);
// The same with the size given in characters.
int32_t snprintf_n(char* buffer, int32_t count, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
int32_t vsnprintf_n(char* buffer, int32_t count, const char* format, va_list args);

// Bounded UTF-16, size in bytes: at most size / 2 - 1 units (0 for sizes 0 and 1).
int32_t snwprintf(char16_t* buffer, uint32_t size_bytes, const char16_t* format, ...);
int32_t vsnwprintf(char16_t* buffer, uint32_t size_bytes, const char16_t* format, va_list args);
// Bounded UTF-16, size in 16-bit units.
int32_t snwprintf_n(char16_t* buffer, int32_t count, const char16_t* format, ...);
int32_t vsnwprintf_n(char16_t* buffer, int32_t count, const char16_t* format, va_list args);

// Bounded 8-bit whose format and "s" arguments are normalised to UTF-8 (Shift-JIS text
// is converted) before printing.
int32_t snprintf_utf8(char* buffer, int32_t size, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
int32_t vsnprintf_utf8(char* buffer, int32_t size, const char* format, va_list args);

// Unbounded: the whole text and a terminator; returns the length.
int32_t sprintf(char* buffer, const char* format, ...) __attribute__((format(printf, 2, 3)));
int32_t vsprintf(char* buffer, const char* format, va_list args);
int32_t swprintf(char16_t* buffer, const char16_t* format, ...);
int32_t vswprintf(char16_t* buffer, const char16_t* format, va_list args);

// Counting: the length the unbounded form would store.
int32_t scprintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
int32_t vscprintf(const char* format, va_list args);
int32_t scwprintf(const char16_t* format, ...);
int32_t vscwprintf(const char16_t* format, va_list args);
int32_t scprintf_utf8(const char* format, ...) __attribute__((format(printf, 1, 2)));
int32_t vscprintf_utf8(const char* format, va_list args);

// Quick test whether a zero-terminated text is UTF-8 rather than Shift-JIS (not a validator).
bool is_utf8(const char* text);

}  // namespace sl
}  // namespace qel
