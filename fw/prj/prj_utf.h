// UTF-8 and 16-bit text conversions. 16-bit text is one unit per character: a character
// beyond U+FFFF decodes to the low 16 bits of its code point, and units are encoded one by
// one (no surrogate pairs are formed or joined). Malformed input gives -1.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace prj {

// At least 32 and not 127.
bool is_printable_utf16(char16_t unit);
// 9 to 13 and 32.
bool is_space_utf16(char16_t unit);

// Bytes of whole, well-formed characters before the terminator, at most limit (a character
// that would cross the limit is left out); -1 when a malformed character comes first; 0 for
// a null text.
int32_t utf8_valid_length(const char* text, size_t limit);
// Characters up to the terminator or max_count, judged by first bytes only; -1 for a first
// byte that begins no character.
int32_t utf8_char_count(const char* text, size_t max_count);
// Decodes one character: its length 1 to 4 (storing the low 16 bits of the code point),
// 0 for the terminator or null bytes, -1 when malformed or nothing is available, -2 when
// fewer bytes are available than the first byte announces.
int32_t utf8_decode_unit(char16_t* out, const char* bytes, size_t available);
// Converts until the input length, the terminator or the capacity; returns the units
// written (terminator not counted; stored when there is room); -1 when malformed. With a
// null output only counts.
int32_t utf8_to_utf16(char16_t* out, const char* in, size_t capacity, size_t in_length);
// The same over a terminated input; the terminator is converted too. Returns capacity when
// the output fills first; 0 for a null input.
int32_t utf8_to_utf16_terminated(char16_t* out, const char* in, size_t capacity);
// The name the 2D text code uses for the terminated form.
inline int32_t utf8_to_utf16_z(char16_t* out, const char* in, size_t capacity) {
    return utf8_to_utf16_terminated(out, in, capacity);
}
// Decoded characters up to length or the terminator; empty when malformed.
std::u16string utf8_to_wstring(const char* bytes, size_t length);

// UTF-8 bytes of the whole units up to the terminator that fit in limit.
int32_t utf16_utf8_length(const char16_t* text, size_t limit);
// Encodes one unit into out (room for 3 bytes); the bytes written, 0 for a null output.
int32_t utf16_unit_to_utf8(char* out, char16_t unit);
// With a null output: the bytes the whole text needs. Else encodes whole units while they
// fit and returns the bytes written; a terminator follows (not counted) when the whole text
// was written and a byte of room remains.
int32_t utf16_to_utf8(char* out, const char16_t* text, size_t capacity);
// As utf16_to_utf8; *text is left at the first unit not written, or null when all were.
int32_t utf16_to_utf8_advance(char* out, const char16_t** text, size_t capacity);

// Whole code points up to U+10FFFF.
void append_utf8(std::string& out, uint32_t code_point);
std::string utf8_string_of(uint32_t code_point);
// As utf8_decode_unit but storing the whole code point; -1 also when too few bytes.
int32_t utf8_decode(uint32_t* out, const char* bytes, size_t available);

}  // namespace prj
