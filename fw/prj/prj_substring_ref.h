// Allocation-free text views and writers. basic_substring_ref is a non-owning view
// [begin, end) of characters that stay owned by someone else; its numeric conversions parse
// the characters where they lie. CharBufferCursor writes (and reads) inside a fixed buffer
// owned by the caller and silently clips whatever does not fit.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>

#include "fw/prj/prj_strto.h"

namespace prj {

// A position beyond the size in substr: asks the host's break callback whether to stop.
void substring_ref_position_break();
// Writes the bytes [begin, end) to a stream.
void write_bytes(std::ostream& out, const char* begin, const char* end);
// First byte of [begin, end) that does not occur in the set [set_begin, set_end); end when
// every byte occurs, begin when the set is empty.
const char* find_first_not_of(const char* begin, const char* end, const char* set_begin, const char* set_end);

template <class CharT>
class basic_substring_ref {
public:
    basic_substring_ref() = default;
    basic_substring_ref(const CharT* text) : begin_(text), end_(text + length_of(text)) {}
    basic_substring_ref(const CharT* text, size_t length) : begin_(text), end_(text + length) {}

    // The range between two positions of one string (begin first).
    static basic_substring_ref from_iterators(typename std::basic_string<CharT>::const_iterator first,
                                              typename std::basic_string<CharT>::const_iterator last)
    {
        return basic_substring_ref(std::to_address(first), static_cast<size_t>(last - first));
    }
    basic_substring_ref copy() const { return *this; }

    size_t size() const { return static_cast<size_t>(end_ - begin_); }
    bool empty() const { return end_ == begin_; }
    const CharT* begin() const { return begin_; }
    const CharT* data() const { return begin_; }
    const CharT* end() const { return end_; }
    const CharT& operator[](size_t i) const { return begin_[i]; }

    void clear() { end_ = begin_; }
    // Returns the number of characters skipped.
    size_t remove_prefix(size_t n)
    {
        const size_t skipped = n < size() ? n : size();
        begin_ += skipped;
        return skipped;
    }
    void remove_suffix(size_t n) { end_ = n < size() ? end_ - n : begin_; }

    // A position beyond the size is a broken precondition; when execution goes on the view
    // is the empty one at the end.
    basic_substring_ref substr(size_t position, size_t count) const
    {
        const size_t n = size();
        if (position > n) {
            substring_ref_position_break();
            position = n;
        }
        const size_t rest = n - position;
        return basic_substring_ref(begin_ + position, count < rest ? count : rest);
    }

    // Position of the first character that occurs in the set; the end when none does.
    const CharT* find_first_of(const basic_substring_ref& set) const
    {
        for (const CharT* p = begin_; p != end_; ++p) {
            for (const CharT* s = set.begin_; s != set.end_; ++s) {
                if (*p == *s) return p;
            }
        }
        return end_;
    }
    const CharT* find_first_not_of(const basic_substring_ref& set) const
    {
        return prj::find_first_not_of(begin_, end_, set.begin_, set.end_);
    }
    void write(std::ostream& out) const { write_bytes(out, begin_, end_); }

    double to_double() const
    {
        const CharT* e = end_;
        return range_strtod(begin_, e);
    }
    float to_float() const { return static_cast<float>(to_double()); }
    int32_t to_long(int base) const
    {
        const CharT* e = end_;
        return range_strtol(begin_, e, base);
    }
    uint32_t to_ulong(int base) const
    {
        const CharT* e = end_;
        return range_strtoul(begin_, e, base);
    }

private:
    static size_t length_of(const CharT* text)
    {
        size_t n = 0;
        while (text[n] != 0) ++n;
        return n;
    }

    const CharT* begin_ = nullptr;
    const CharT* end_ = nullptr;
};

using substring_ref = basic_substring_ref<char>;

class CharBufferCursor {
public:
    CharBufferCursor() = default;
    CharBufferCursor(char* buffer, size_t size) : begin_(buffer), cur_(buffer), end_(buffer + size) {}

    // Appends stop at the end of the buffer; no terminator is written.
    CharBufferCursor& append(const char* text);
    CharBufferCursor& append(const std::string& text) { return append_bytes(text.data(), text.size()); }
    CharBufferCursor& append(const substring_ref& text) { return append_bytes(text.data(), text.size()); }
    void put(char c)
    {
        if (cur_ != end_) *cur_++ = c;
    }
    // Formats "%d" into the rest of the buffer (a clipped text ends in a terminator).
    CharBufferCursor& append_int(int32_t value);
    // Formats into the rest of the buffer and advances by the formatted length, at most to
    // the end. Returns the new position (as the count of bytes from the buffer's start), or
    // the formatter's negative result on a format error, with the position unchanged.
    int32_t printf(const char* format, ...) __attribute__((format(printf, 2, 3)));
    int32_t vprintf(const char* format, va_list args);

    // The next byte as 0-255, or -1 at the end.
    int getc() { return cur_ == end_ ? -1 : static_cast<unsigned char>(*cur_++); }
    // Moves the position, clamped to the buffer.
    void seek(ptrdiff_t offset);

    substring_ref written() const { return substring_ref(begin_, size()); }
    char* data() const { return begin_; }
    char* position() const { return cur_; }
    size_t capacity() const { return static_cast<size_t>(end_ - begin_); }
    size_t remaining() const { return static_cast<size_t>(end_ - cur_); }
    size_t size() const { return static_cast<size_t>(cur_ - begin_); }

private:
    CharBufferCursor& append_bytes(const char* bytes, size_t n);
    void advance_formatted(int32_t length);

    char* begin_ = nullptr;
    char* cur_ = nullptr;
    char* end_ = nullptr;
};

}  // namespace prj
