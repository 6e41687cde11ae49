// Pieces shared by the framework's printf and scanf engines: the length modifiers of a
// conversion directives and the argument list wrapper.
#pragma once

#include <cstdarg>
#include <cstdint>

namespace prj::format_spec {

enum class Length { none, hh, h, l, ll, j, z, t, L };

// "ll", 'j', 'z' and 't' are 64-bit; none, 'l' and 'L' are 32-bit.
inline bool is_64bit(Length l) {
    return l == Length::ll || l == Length::j || l == Length::z || l == Length::t;
}

// Reads an optional length modifier ("hh", "h", "l", "ll", "j", "z", "t", "L") at f.
template <typename CharT>
Length read_length(const CharT*& f) {
    switch (*f) {
    case 'h':
        ++f;
        if (*f != 'h') return Length::h;
        ++f;
        return Length::hh;
    case 'l':
        ++f;
        if (*f != 'l') return Length::l;
        ++f;
        return Length::ll;
    case 'j': ++f; return Length::j;
    case 'z': ++f; return Length::z;
    case 't': ++f; return Length::t;
    case 'L': ++f; return Length::L;
    default: return Length::none;
    }
}

// The argument list, wrapped so that helpers can consume from it.
struct Args {
    va_list ap;
};

// Stores a value through the next pointer by the size the length modifier gives: hh 8-bit,
// h 16-bit, 64-bit for the 64-bit modifiers, else 32-bit.
inline void store_integer(Args& a, Length l, uint64_t v) {
    void* p = va_arg(a.ap, void*);
    if (l == Length::hh) *static_cast<uint8_t*>(p) = static_cast<uint8_t>(v);
    else if (l == Length::h) *static_cast<uint16_t*>(p) = static_cast<uint16_t>(v);
    else if (is_64bit(l)) *static_cast<uint64_t*>(p) = v;
    else *static_cast<uint32_t*>(p) = static_cast<uint32_t>(v);
}

}  // namespace prj::format_spec
