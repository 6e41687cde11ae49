// SDK path functions. They turn the paths callers write into the one form that the file
// system, the archive registry and the file cache compare: forward slashes, no doubled
// slashes, no "." or ".." steps, relative paths anchored at the current directory of the
// shared state. Paths are UTF-8 when the shared state's wide-path switch is on, otherwise in
// the multi-byte code page (a byte 0x81-0x9F or 0xE0-0xFC begins a two-byte character).
//
// A path that does not fit its destination (or a 1040-byte work buffer) is never cut to
// another name: the destination receives the empty text instead.
#pragma once

#include <cstdarg>
#include <cstdint>

#include "sl/qel_sl.h"
#include "sl/qel_sl_string.h"

namespace qel {
namespace sl {

constexpr uint32_t kPathSize = 1040;          // path buffers: 1039 characters and a terminator
constexpr uint32_t kRelativePathSize = 2080;  // buffers of the relative-path maker

// Normalises `source` (which may be the destination itself) into the destination:
// a source beginning with "." is put under the current directory ("%s/%s"); "\" becomes
// "/"; doubled slashes collapse (a leading "//" stays); "/./" becomes "/"; "x/../" steps are
// removed. A trailing "/." or "/.." stays. A rooted path stays rooted ("/../x" gives "/x").
char* path_normalize(char* destination, uint32_t size, const char* source);
char* path_normalize(char (&destination)[kPathSize], const char* source);

// Every "\" becomes "/" (the second byte of a two-byte character is left alone).
void path_to_forward_slashes(char* text);

// Parts of a path for path_get_part, in the low 4 bits of the flags; the separators are
// "/", "\" and ":".
enum : uint32_t {
    PATH_PART_BASE_NAME = 0,     // after the last separator, up to its first "."
    PATH_PART_EXTENSION = 1,     // after the last "." of the whole path; empty without one
    PATH_PART_FILE_NAME = 2,     // after the last separator; the whole path without one
    PATH_PART_DIRECTORY = 3,     // up to and including the last separator; empty without one
    PATH_PART_NO_EXTENSION = 4,  // cut at the last "." unless there is none or it is the first
    PATH_PART_LOWER = 0x80000000u,  // "A" to "Z" become lower case
    PATH_PART_UPPER = 0x40000000u,  // "a" to "z" become upper case (without PATH_PART_LOWER)
};
// Modes 5 to 15 give the empty text.
char* path_get_part(char* destination, uint32_t size, const char* path, uint32_t flags);
string_t path_get_part_string(const char* path, uint32_t flags);

// Formats a path, expands the environment variables (%NAME%) written in the format's own
// text, and turns "\" into "/". Text that the conversions substitute (a "%s" argument, for
// instance) is never expanded.
char* path_format(char* destination, uint32_t size, const char* format, ...) __attribute__((format(printf, 3, 4)));
char* path_vformat(char* destination, uint32_t size, const char* format, va_list args);
char* path_format(char (&destination)[kPathSize], const char* format, ...) __attribute__((format(printf, 2, 3)));
string_t path_format_string(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The current directory, "/" and the formatted text, with "A" to "Z" lowered (the whole
// path: the stand-in's file names match without case). Backslashes are kept.
char* path_make_absolute(char* destination, uint32_t size, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
char* path_vmake_absolute(char* destination, uint32_t size, const char* format, va_list args);
char* path_make_absolute(char (&destination)[kPathSize], const char* format, va_list args);
string_t path_make_absolute_string(const char* format, ...) __attribute__((format(printf, 1, 2)));

// path_make_absolute, then "\" to "/".
char* path_format_local(char* destination, uint32_t size, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
char* path_vformat_local(char* destination, uint32_t size, const char* format, va_list args);
char* path_format_local(char (&destination)[kPathSize], const char* format, ...)
    __attribute__((format(printf, 2, 3)));
string_t path_format_local_string(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The relative path from the directory `base` (null: the current directory) to the file
// `target`, both normalised first, with forward slashes: 0, or E_FAIL with the empty text
// when the two share no root or the result does not fit. Names compare without ASCII case.
HRESULT path_make_relative(char* destination, uint32_t size, const char* target, const char* base);
HRESULT path_make_relative(char (&destination)[kRelativePathSize], const char* target, const char* base);
HRESULT path_make_relative_string(string_t* out, const char* target, const char* base);
// Wide texts, converted to and from UTF-8 or the code page by the wide-path switch; the
// buffer size is in bytes (at most size / 2 - 1 characters and a terminator).
HRESULT path_make_relative_w(char16_t* destination, uint32_t size_bytes, const char16_t* target,
                             const char16_t* base);
HRESULT path_make_relative_w(wstring_t* out, const char16_t* target, const char16_t* base);

}  // namespace sl
}  // namespace qel
