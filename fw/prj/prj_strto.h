// The framework's number parsers. They follow the C library's syntax (white space, sign, base
// prefixes, "INF" and "NAN" words) but can parse out of a bounded range that need not be
// terminated. Range forms take [start, end) and leave the stop position in end; C-string forms
// take a terminated text and store the stop position through stop when it is not null.
// Nothing parsed: result 0 and the stop position at start. Overflow and underflow set errno
// to ERANGE; errno is never cleared.
#pragma once

#include <cstdint>

namespace prj {

double range_strtod(const char* start, const char*& end);
double range_strtod(const char16_t* start, const char16_t*& end);
float range_strtof(const char* start, const char*& end);
float range_strtof(const char16_t* start, const char16_t*& end);
long double range_strtold(const char* start, const char*& end);
long double range_strtold(const char16_t* start, const char16_t*& end);

int32_t range_strtol(const char* start, const char*& end, int base);
int32_t range_strtol(const char16_t* start, const char16_t*& end, int base);
int64_t range_strtoll(const char* start, const char*& end, int base);
int64_t range_strtoll(const char16_t* start, const char16_t*& end, int base);
uint32_t range_strtoul(const char* start, const char*& end, int base);
uint32_t range_strtoul(const char16_t* start, const char16_t*& end, int base);
uint64_t range_strtoull(const char* start, const char*& end, int base);
uint64_t range_strtoull(const char16_t* start, const char16_t*& end, int base);
// The scanf family's entry points: the 64-bit parsers.
int64_t range_strtoimax(const char* start, const char*& end, int base);
int64_t range_strtoimax(const char16_t* start, const char16_t*& end, int base);
uint64_t range_strtoumax(const char* start, const char*& end, int base);
uint64_t range_strtoumax(const char16_t* start, const char16_t*& end, int base);

double strtod(const char* text, const char** stop = nullptr);
double strtod(const char16_t* text, const char16_t** stop = nullptr);
float strtof(const char* text, const char** stop = nullptr);
float strtof(const char16_t* text, const char16_t** stop = nullptr);
long double strtold(const char* text, const char** stop = nullptr);
long double strtold(const char16_t* text, const char16_t** stop = nullptr);

int32_t strtol(const char* text, const char** stop, int base);
int32_t strtol(const char16_t* text, const char16_t** stop, int base);
int64_t strtoll(const char* text, const char** stop, int base);
int64_t strtoll(const char16_t* text, const char16_t** stop, int base);
uint32_t strtoul(const char* text, const char** stop, int base);
uint32_t strtoul(const char16_t* text, const char16_t** stop, int base);
uint64_t strtoull(const char* text, const char** stop, int base);
uint64_t strtoull(const char16_t* text, const char16_t** stop, int base);

}  // namespace prj
