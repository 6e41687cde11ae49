// SDK number parsing for 8-bit and UTF-16 text. No routine reports an error: out-of-range
// input gives a fixed value (the clamped extremes or the all-ones value), malformed input 0.
// Only ASCII characters take part in any decision; a 16-bit unit is compared by its value.
//
// - Floating point (strtod family): spaces and tabs skipped, one sign, "inf" or "nan" in
//   lower case, decimal digits with an optional fraction and exponent; no hexadecimal form.
// - Radix (strtol family): the six whitespace characters " \t\n\v\f\r" skipped, one sign,
//   bases 2 to 36, base 0 picks 16 for "0x", 8 for a leading "0", else 10; base 16 skips a
//   "0x". Bases 1 and above 36 give 0. The end receives the start of the text when no digit
//   was read, else the character after the last digit (overflowing digits included).
// - Decimal (atoi family): as the radix rule in base 10 without a prefix and without an end.
#pragma once

#include <cstdint>

namespace qel {
namespace sl {

double strtod(const char* text, char** end);
double wcstod(const char16_t* text, char16_t** end);
float strtof(const char* text, char** end);
float wcstof(const char16_t* text, char16_t** end);
double atof(const char* text);
double wtof(const char16_t* text);
float atoff(const char* text);
float wtoff(const char16_t* text);

int64_t strtoll(const char* text, uint32_t base, char** end);
int64_t wcstoll(const char16_t* text, uint32_t base, char16_t** end);
int32_t strtol(const char* text, uint32_t base, char** end);
int32_t wcstol(const char16_t* text, uint32_t base, char16_t** end);
uint64_t strtoull(const char* text, uint32_t base, char** end);
uint64_t wcstoull(const char16_t* text, uint32_t base, char16_t** end);
uint32_t strtoul(const char* text, uint32_t base, char** end);
uint32_t wcstoul(const char16_t* text, uint32_t base, char16_t** end);

int64_t atoll(const char* text);
int64_t wtoll(const char16_t* text);
int32_t atoi(const char* text);
int32_t wtoi(const char16_t* text);
uint64_t atoull(const char* text);
uint64_t wtoull(const char16_t* text);
uint32_t atoui(const char* text);
uint32_t wtoui(const char16_t* text);

}  // namespace sl
}  // namespace qel
