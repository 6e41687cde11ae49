// Small routines on zero-terminated 8-bit and UTF-16 text that the SDK's path handling
// rests on: ASCII case conversion, character replacement, length, reversal, the bounded
// wide path copy and wildcard matching. None allocates, reports errors or keeps state, and
// none tests for null pointers. 8-bit text is treated byte by byte.
#pragma once

#include <cstdint>

namespace qel {
namespace sl {

// Path buffers hold at most this many characters and a terminator.
constexpr uint32_t kPathChars = 1039;

// "A" to "Z" become "a" to "z" (or the reverse); nothing else changes. Return the text.
char* str_tolower(char* text);
char16_t* wcs_tolower(char16_t* text);
char* str_toupper(char* text);
char16_t* wcs_toupper(char16_t* text);
// Every occurrence of `from` before the terminator the text had on entry becomes `to`; a
// `from` of 0 changes nothing, a `to` of 0 zeroes every occurrence.
char* str_replace_char(char* text, char from, char to);
char16_t* wcs_replace_char(char16_t* text, char16_t from, char16_t to);
uint32_t str_length(const char* text);
char* str_reverse(char* text);
char16_t* wcs_reverse(char16_t* text);
// Copies a path of at most 1039 units and its terminator into a 1040-unit destination. A
// longer source is not cut to another name: the destination receives the empty text.
char16_t* wpath_copy(char16_t* destination, const char16_t* source);

// Wildcard match ignoring ASCII case: "*" any run, "?" one character or none at the end.
// A star jumps to the last occurrence of the literal run after it (no backtracking).
// 0 on a match; -1 when a text has 1040 characters or more; any other value is a failure.
int32_t str_match(const char* subject, const char* pattern);
int32_t wcs_match(const char16_t* subject, const char16_t* pattern);
// Name-and-extension match: base names and extensions (split at the last ".") are matched
// separately, so "*.*" matches every name and a pattern without "." matches none.
int32_t filename_match(const char* name, const char* pattern);
int32_t wfilename_match(const char16_t* name, const char16_t* pattern);

}  // namespace sl
}  // namespace qel
