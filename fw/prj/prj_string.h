// Text helpers of the framework: range comparison, trimming and case, splitting and joining,
// search and replace, hexadecimal and URL encodings, the compact binary encoding of integers
// and strings on byte streams, printf-style formatting into a string, conversions through the
// C library and bounded C-string copies. Nothing here keeps state; classification and case
// folding are those of the C locale (only 'A'-'Z' and 'a'-'z' change case).
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

namespace prj {

// Three-way comparisons of character ranges: over the shorter length first, then a shorter
// range orders before a longer one that starts the same way.
int compare_range(const char* a, size_t a_length, const char* b, size_t b_length);
int compare_range(const char16_t* a, size_t a_length, const char16_t* b, size_t b_length);
int compare_range_nocase(const char* a, size_t a_length, const char* b, size_t b_length);
int compare_range_nocase(const char16_t* a, size_t a_length, const char16_t* b, size_t b_length);

std::string trim(const std::string& text);
std::string to_lower(const std::string& text);
std::string to_upper(const std::string& text);

// Every maximal run of non-delimiter characters, in order; never an empty piece.
void split_any_of(std::vector<std::string>& out, const std::string& text, const std::string& delimiters);
std::string join(const std::vector<std::string>& parts, const std::string& separator);
// Non-overlapping occurrences, left to right. An empty pattern leaves the text as it is.
std::string replace_all(const std::string& text, const std::string& pattern, const std::string& replacement);
std::string replace_char(const std::string& text, char from, char to);
// First occurrence of the needle, or null; an empty needle is found at the haystack.
const char* find_bytes(const char* haystack, size_t haystack_length, const char* needle, size_t needle_length);
// Last of the first count bytes that equals the byte, or null.
const char* find_last_byte(const char* data, char byte, size_t count);
// "a__DIVSKN__01" -> "a__DIVSKN", "stage__01" -> "stage".
std::string strip_variant_suffix(const std::string& text);
void strip_variant_suffix_in_place(std::string& text);
uint64_t string_hash(const char* text);

std::string hex_encode(const std::string& bytes);
std::string hex_decode(const std::string& text);
int hex_digit_value(unsigned char byte);
std::string url_encode(const std::string& text);
size_t url_encode_to(char* out, size_t out_size, const char* in, size_t in_length);
std::string url_decode(const std::string& text);
size_t url_decode_to(char* out, size_t out_size, const char* in, size_t in_length);
bool is_url_safe(unsigned char byte);

// 7-bit groups, least significant first; signed values zigzag-mapped first.
void write_varint(std::ostream& out, uint32_t value);
void write_signed_varint(std::ostream& out, int32_t value);
void write_string(std::ostream& out, const std::string& text);
uint32_t read_varint(std::istream& in);
int32_t read_signed_varint(std::istream& in);
std::string read_string(std::istream& in);

// printf-style formatting with the framework's formatter; the empty string on a format error.
std::string& format_to_string(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));
std::string& vformat_to_string(std::string& out, const char* format, va_list args);

// The C library's conversions; the 32-bit forms saturate at the 32-bit limits.
double string_to_double(const std::string& text);
double string_to_double(const char* text);
float string_to_float(const std::string& text);
float string_to_float(const char* text);
int32_t string_to_long(const std::string& text, int base);
int32_t string_to_long(const char* text, int base);
uint32_t string_to_ulong(const std::string& text, int base);
uint32_t string_to_ulong(const char* text, int base);

// The zero-terminated texts of a block of bytes: a text that starts at a byte of the block ends
// inside it exactly when it starts at or before the block's last zero. That zero is searched for
// once, at the first question, so that texts sharing their bytes (many fields naming one text,
// or one text's tails) cost no search each.
class TextBlock {
public:
    TextBlock(const void* data, uint64_t size) : begin_(static_cast<const char*>(data)), size_(data ? size : 0) {}
    // True when a text starting at p ends inside the block; false for p outside it.
    bool holds_text(const void* p) const;
    // The same for the text at a byte offset of the block.
    bool holds_text_at(uint64_t offset) const { return offset < size_ && holds_text(begin_ + offset); }

private:
    const char* begin_;
    uint64_t size_;
    mutable bool searched_ = false;
    mutable const char* last_zero_ = nullptr;
};

// Sizes count characters including the terminator.
size_t strlcpy(char* destination, const char* source, size_t size);
size_t strlcat(char* destination, const char* source, size_t size);
// Copies up to the source's terminator or limit; terminates only a destination that filled.
// Returns the source length within the limit.
size_t copy_bounded(char* destination, size_t destination_size, const char* source, size_t source_limit);
size_t copy_bounded(char16_t* destination, size_t destination_size, const char16_t* source, size_t source_limit);

}  // namespace prj
