// The framework's printf engine, over 8-bit (UTF-8) and 16-bit characters.
//
// Integers are formatted by repeated division; floating-point numbers by decimal digit
// generation with log10, pow, modf and floor, rounding half up on the next digit. The
// result is the count of characters the complete output needs; output beyond the capacity
// is counted but not stored.
#include "fw/prj/prj_printf.h"

#include <cmath>

#include "fw/prj/prj_format_conversion.h"
#include "fw/prj/prj_utf.h"

namespace prj {
namespace {

using format_spec::Args;
using format_spec::is_64bit;
using format_spec::Length;

struct Conversion {
    bool left = false;
    bool plus = false;
    bool space = false;
    bool alt = false;
    bool zero = false;
    int32_t width = -1;
    int32_t precision = -1;
    Length length = Length::none;
};

template <typename CharT>
class Output {
public:
    Output(CharT* buffer, size_t capacity) : buffer_(buffer), capacity_(capacity) {}

    void put(uint32_t c) {
        if (pos_ < capacity_) buffer_[pos_] = static_cast<CharT>(c);
        ++pos_;
    }
    // n copies of c; only the part that fits is stored, the rest is counted.
    void fill(uint32_t c, int64_t n) {
        if (n <= 0) return;
        const size_t count = static_cast<size_t>(n);
        const size_t room = pos_ < capacity_ ? capacity_ - pos_ : 0;
        for (size_t i = 0, e = count < room ? count : room; i < e; ++i)
            buffer_[pos_ + i] = static_cast<CharT>(c);
        pos_ += count;
    }
    void put_ascii(const char* s, size_t n) {
        for (size_t i = 0; i < n; ++i) put(static_cast<uint8_t>(s[i]));
    }
    // The count so far as the 32-bit counter of the interface (it wraps like one).
    int32_t count() const { return static_cast<int32_t>(static_cast<uint32_t>(pos_)); }
    size_t position() const { return pos_; }

private:
    CharT* buffer_;
    size_t capacity_;
    size_t pos_ = 0;
};

template <typename CharT>
void pad_front(Output<CharT>& out, const Conversion& s, int64_t pad) {
    if (!s.left) out.fill(' ', pad);
}
template <typename CharT>
void pad_back(Output<CharT>& out, const Conversion& s, int64_t pad) {
    if (s.left) out.fill(' ', pad);
}

int64_t padding(const Conversion& s, int64_t length) {
    return s.width > length ? s.width - length : 0;
}

// ---- texts -------------------------------------------------------------------------------

// A UTF-8 text into 8-bit output: whole valid characters within the precision in bytes.
bool put_utf8_text(Output<char>& out, const Conversion& s, const char* text) {
    if (text == nullptr) text = "(null)";
    const int32_t len = utf8_valid_length(text, s.precision < 0 ? SIZE_MAX : size_t(s.precision));
    if (len < 0) return false;
    const int64_t pad = padding(s, len);
    pad_front(out, s, pad);
    out.put_ascii(text, static_cast<size_t>(len));
    pad_back(out, s, pad);
    return true;
}

// A 16-bit text into 8-bit output: each unit as its own UTF-8, whole units within the
// precision in bytes.
void put_utf16_text(Output<char>& out, const Conversion& s, const char16_t* text) {
    if (text == nullptr) text = u"(null)";
    const int32_t bytes =
        utf16_utf8_length(text, s.precision < 0 ? SIZE_MAX : size_t(s.precision));
    const int64_t pad = padding(s, bytes);
    pad_front(out, s, pad);
    for (int32_t done = 0; done < bytes; ++text) {
        char utf8[3];
        const int32_t n = utf16_unit_to_utf8(utf8, *text);
        out.put_ascii(utf8, static_cast<size_t>(n));
        done += n;
    }
    pad_back(out, s, pad);
}

// A UTF-8 text into 16-bit output: one unit per character, the precision counting
// characters.
bool put_utf8_text(Output<char16_t>& out, const Conversion& s, const char* text) {
    if (text == nullptr) text = "(null)";
    const int32_t count = utf8_char_count(text, s.precision < 0 ? SIZE_MAX : size_t(s.precision));
    if (count < 0) return false;
    const int64_t pad = padding(s, count);
    pad_front(out, s, pad);
    for (int32_t i = 0; i < count; ++i) {
        char16_t unit = 0;
        const int32_t len = utf8_decode_unit(&unit, text, SIZE_MAX);
        if (len <= 0) return false;
        out.put(unit);
        text += len;
    }
    pad_back(out, s, pad);
    return true;
}

// A 16-bit text into 16-bit output: the units up to the precision.
void put_utf16_text(Output<char16_t>& out, const Conversion& s, const char16_t* text) {
    if (text == nullptr) text = u"(null)";
    const size_t limit = s.precision < 0 ? SIZE_MAX : size_t(s.precision);
    size_t n = 0;
    while (n < limit && text[n] != 0) ++n;
    const int64_t pad = padding(s, static_cast<int64_t>(n));
    pad_front(out, s, pad);
    for (size_t i = 0; i < n; ++i) out.put(text[i]);
    pad_back(out, s, pad);
}

// ---- integers ------------------------------------------------------------------------------

template <typename CharT>
void put_integer(Output<CharT>& out, const Conversion& s, char sign, uint64_t magnitude,
                 unsigned base, bool upper) {
    const char* alphabet = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    char digits[24];
    int32_t n = 0;
    if (magnitude != 0 || s.precision != 0) {
        do {
            digits[n++] = alphabet[magnitude % base];
            magnitude /= base;
        } while (magnitude != 0);
    }
    // The sign counts towards the precision.
    const int64_t body = (sign ? 1 : 0) + n;
    const int64_t precision_zeros = s.precision > body ? s.precision - body : 0;
    const int64_t pad = padding(s, body + precision_zeros);
    if (!s.left && !s.zero) out.fill(' ', pad);
    if (sign) out.put(static_cast<uint8_t>(sign));
    if (!s.left && s.zero) out.fill('0', pad);
    out.fill('0', precision_zeros);
    while (n > 0) out.put(static_cast<uint8_t>(digits[--n]));
    pad_back(out, s, pad);
}

int64_t signed_arg(Args& a, Length l) {
    if (is_64bit(l)) return va_arg(a.ap, long long);
    const int v = va_arg(a.ap, int);
    if (l == Length::hh) return static_cast<int8_t>(v);
    if (l == Length::h) return static_cast<int16_t>(v);
    return static_cast<int32_t>(v);
}

uint64_t unsigned_arg(Args& a, Length l) {
    if (is_64bit(l)) return va_arg(a.ap, unsigned long long);
    const unsigned v = va_arg(a.ap, unsigned);
    if (l == Length::hh) return static_cast<uint8_t>(v);
    if (l == Length::h) return static_cast<uint16_t>(v);
    return static_cast<uint32_t>(v);
}

// ---- floating point --------------------------------------------------------------------------

// The digit buffer: 308 digits and one place in front of them for a carry.
constexpr int32_t kDigitRoom = 308;

struct Digits {
    char text[kDigitRoom + 1];
    int32_t first = 1;      // index of the first digit (0 after a carry out)
    int32_t count = 0;      // digits stored from first on
    int32_t int_count = 0;  // of which integer (or leading) digits
    int64_t int_zeros = 0;  // integer digits beyond the buffer, printed as zeros
};

// The decimal digits of an integral value >= 0, by repeated division with floor.
void integer_digits(Digits& d, double ip) {
    int32_t n = 1;
    for (double q = std::floor(ip / 10); q >= 1 && std::isfinite(q); q = std::floor(q / 10)) ++n;
    const int32_t stored = n < kDigitRoom ? n : kDigitRoom;
    d.int_count = stored;
    d.int_zeros = n - stored;
    d.count = stored;
    // Least significant first; digits that do not fit are the lowest ones.
    for (int32_t i = n - 1; i >= 0; --i) {
        const double q = std::floor(ip / 10);
        double digit = ip - q * 10;
        if (!(digit >= 0)) digit = 0;
        if (digit > 9) digit = 9;
        if (i < stored) d.text[d.first + i] = static_cast<char>('0' + static_cast<int>(digit));
        ip = q;
    }
}

// Up to precision fraction digits, each the integer part of the remaining fraction times
// ten; stops early when the fraction is exactly 0. When the precision is used up and a
// fraction remains, a next digit above 4 rounds the last digit up. Returns true on a carry
// out of the first digit.
bool fraction_digits(Digits& d, double frac, int32_t precision) {
    int32_t n = 0;
    const int32_t room = kDigitRoom - d.count;
    while (n < precision && n < room && frac != 0) {
        double digit;
        frac = std::modf(frac * 10, &digit);
        d.text[d.first + d.count + n] = static_cast<char>('0' + static_cast<int>(digit));
        ++n;
    }
    d.count += n;
    if (n < precision || frac == 0) return false;
    double next;
    std::modf(frac * 10, &next);
    if (next <= 4) return false;
    for (int32_t i = d.first + d.count - 1; i >= d.first; --i) {
        if (d.text[i] != '9') {
            ++d.text[i];
            return false;
        }
        d.text[i] = '0';
    }
    return true;
}

template <typename CharT>
void put_float(Output<CharT>& out, const Conversion& s, uint32_t conv, double v) {
    const bool upper = conv == 'F' || conv == 'E' || conv == 'G' || conv == 'A';
    const bool general = conv == 'g' || conv == 'G';
    int32_t precision = s.precision < 0 ? 6 : s.precision;
    if (general && precision == 0) precision = 1;

    if (std::isnan(v) || !std::isfinite(v)) {
        // A NaN compares below zero on the engine's platform, so it always gets the sign.
        const bool negative = std::isnan(v) || v < 0;
        const char* text = std::isnan(v) ? (upper ? "NAN" : "nan") : (upper ? "INF" : "inf");
        const int64_t pad = padding(s, 3 + (negative ? 1 : 0));
        pad_front(out, s, pad);
        if (negative) out.put('-');
        out.put_ascii(text, 3);
        pad_back(out, s, pad);
        return;
    }

    char sign = 0;
    if (v < 0) {
        v = -v;
        sign = '-';
    } else if (s.plus) {
        sign = '+';
    } else if (s.space) {
        sign = ' ';
    }

    const int32_t exponent10 = v == 0 ? 0 : static_cast<int32_t>(std::floor(std::log10(v)));
    bool exp_style = conv == 'e' || conv == 'E';
    if (general) exp_style = !(v == 0 || (exponent10 >= -4 && exponent10 < precision));

    Digits d;
    int32_t x = exponent10;
    if (!exp_style) {
        double ip;
        const double frac = std::modf(v, &ip);
        integer_digits(d, ip);
        if (fraction_digits(d, frac, precision)) {
            d.text[0] = '1';
            d.first = 0;
            ++d.count;
            ++d.int_count;
        }
    } else {
        double mantissa = v / (x == 2 ? 100.0 : std::pow(10.0, x));
        if (!std::isfinite(mantissa)) {
            // 10^x underflows for the smallest subnormals: scale the value up first.
            mantissa = (v * 1e18) / std::pow(10.0, x + 18);
        }
        double ip;
        const double frac = std::modf(mantissa, &ip);
        integer_digits(d, ip);
        if (fraction_digits(d, frac, precision)) {
            // All digits were 9 and are now 0: the first becomes 1, the last fraction
            // digit is dropped and the exponent grows.
            d.text[d.first] = '1';
            if (d.count > d.int_count) --d.count;
            ++x;
        }
    }

    int32_t frac_count = d.count - d.int_count;
    int64_t fill_zeros = 0;
    bool point;
    if (general && !s.alt) {
        while (frac_count > 0 && d.text[d.first + d.int_count + frac_count - 1] == '0')
            --frac_count;
        point = frac_count > 0;
    } else {
        fill_zeros = precision - frac_count;
        point = general || precision != 0 || s.alt;
    }

    char exp_text[8];
    int32_t exp_len = 0;
    if (exp_style) {
        exp_text[exp_len++] = upper ? 'E' : 'e';
        exp_text[exp_len++] = x < 0 ? '-' : '+';
        const int32_t mag = x < 0 ? -x : x;
        if (mag >= 100) exp_text[exp_len++] = static_cast<char>('0' + mag / 100);
        exp_text[exp_len++] = static_cast<char>('0' + mag / 10 % 10);
        exp_text[exp_len++] = static_cast<char>('0' + mag % 10);
    }

    const int64_t total = (sign ? 1 : 0) + d.int_count + d.int_zeros + (point ? 1 : 0) +
                          frac_count + fill_zeros + exp_len;
    const int64_t pad = padding(s, total);
    if (!s.left && !s.zero) out.fill(' ', pad);
    if (sign) out.put(static_cast<uint8_t>(sign));
    if (!s.left && s.zero) out.fill('0', pad);
    out.put_ascii(d.text + d.first, static_cast<size_t>(d.int_count));
    out.fill('0', d.int_zeros);
    if (point) out.put('.');
    out.put_ascii(d.text + d.first + d.int_count, static_cast<size_t>(frac_count));
    out.fill('0', fill_zeros);
    out.put_ascii(exp_text, static_cast<size_t>(exp_len));
    pad_back(out, s, pad);
}

// ---- the walk -------------------------------------------------------------------------------

// Reads digits into a non-negative 32-bit value (saturating).
template <typename CharT>
int32_t read_number(const CharT*& f) {
    int64_t v = 0;
    while (*f >= '0' && *f <= '9') {
        v = v * 10 + (*f - '0');
        if (v > INT32_MAX) v = INT32_MAX;
        ++f;
    }
    return static_cast<int32_t>(v);
}

// One conversion; false on an encoding error in a text argument.
template <typename CharT>
bool convert(Output<CharT>& out, const Conversion& s, uint32_t conv, Args& a) {
    switch (conv) {
    case 'd':
    case 'i': {
        const int64_t v = signed_arg(a, s.length);
        const char sign = v < 0 ? '-' : s.plus ? '+' : s.space ? ' ' : 0;
        const uint64_t magnitude = v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
        put_integer(out, s, sign, magnitude, 10, false);
        return true;
    }
    case 'u': put_integer(out, s, 0, unsigned_arg(a, s.length), 10, false); return true;
    case 'o': put_integer(out, s, 0, unsigned_arg(a, s.length), 8, false); return true;
    case 'x': put_integer(out, s, 0, unsigned_arg(a, s.length), 16, false); return true;
    case 'X': put_integer(out, s, 0, unsigned_arg(a, s.length), 16, true); return true;
    case 'p': {
        const uint64_t v = reinterpret_cast<uintptr_t>(va_arg(a.ap, void*));
        put_integer(out, s, 0, v, 16, false);
        return true;
    }
    case 'n':
        // 64-bit stores are sign-extended from the 32-bit count.
        format_spec::store_integer(a, s.length, static_cast<uint64_t>(int64_t{out.count()}));
        return true;
    case 'f': case 'F': case 'e': case 'E': case 'g': case 'G': case 'a': case 'A':
        put_float(out, s, conv, va_arg(a.ap, double));
        return true;
    case 's':
        if (s.length == Length::l) {
            put_utf16_text(out, s, va_arg(a.ap, const char16_t*));
            return true;
        }
        return put_utf8_text(out, s, va_arg(a.ap, const char*));
    case 'c': {
        const int v = va_arg(a.ap, int);
        if (s.length == Length::l) {
            const char16_t text[2] = {static_cast<char16_t>(v & 0xFFFF), 0};
            put_utf16_text(out, s, text);
            return true;
        }
        const char text[2] = {static_cast<char>(v & 0xFF), 0};
        return put_utf8_text(out, s, text);
    }
    case '%':
        put_utf16_text(out, s, u"%");
        return true;
    default:
        // Unknown conversions are copied as they are.
        out.put(conv);
        return true;
    }
}

template <typename CharT>
int32_t run_engine(CharT* buffer, size_t* capacity, const CharT* format, va_list args) {
    Output<CharT> out(buffer, capacity ? *capacity : 0);
    Args a;
    va_copy(a.ap, args);
    bool failed = false;
    static const CharT kEmpty[1] = {0};
    const CharT* f = format ? format : kEmpty;
    while (*f != 0) {
        if (*f != '%') {
            out.put(static_cast<uint32_t>(*f++));
            continue;
        }
        ++f;
        Conversion s;
        for (bool more = true; more; ) {
            switch (*f) {
            case '-': s.left = true; ++f; break;
            case '+': s.plus = true; ++f; break;
            case ' ': s.space = true; ++f; break;
            case '#': s.alt = true; ++f; break;
            case '0': s.zero = true; ++f; break;
            default: more = false; break;
            }
        }
        if (*f == '*') {
            s.width = va_arg(a.ap, int);  // a negative width pads nothing
            ++f;
        } else if (*f >= '1' && *f <= '9') {
            s.width = read_number(f);
        }
        if (*f == '.') {
            ++f;
            if (*f == '*') {
                s.precision = va_arg(a.ap, int);
                if (s.precision < 0) s.precision = -1;
                ++f;
            } else {
                s.precision = read_number(f);
            }
        }
        s.length = format_spec::read_length(f);
        // The end of the format inside a conversion ends the output.
        if (*f == 0) break;
        if (!convert(out, s, static_cast<uint32_t>(*f++), a)) {
            failed = true;
            break;
        }
    }
    va_end(a.ap);
    if (capacity) *capacity = out.position();
    return failed ? -1 : out.count();
}

template <typename CharT>
int32_t run_bounded(CharT* buffer, size_t size, const CharT* format, va_list args) {
    size_t capacity = size == 0 ? 0 : size - 1;
    const int32_t result = run_engine(buffer, &capacity, format, args);
    if (size != 0) buffer[capacity < size - 1 ? capacity : size - 1] = 0;
    return result;
}

}  // namespace

int32_t format_engine(char* buffer, size_t* capacity, const char* format, va_list args) {
    return run_engine(buffer, capacity, format, args);
}

int32_t wformat_engine(char16_t* buffer, size_t* capacity, const char16_t* format,
                       va_list args) {
    return run_engine(buffer, capacity, format, args);
}

int32_t vsnprintf(char* buffer, size_t size, const char* format, va_list args) {
    return run_bounded(buffer, size, format, args);
}

int32_t vsnwprintf(char16_t* buffer, size_t size, const char16_t* format, va_list args) {
    return run_bounded(buffer, size, format, args);
}

int32_t snprintf(char* buffer, size_t size, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const int32_t result = run_bounded(buffer, size, format, args);
    va_end(args);
    return result;
}

int32_t format_buffer(char* buffer, size_t size, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const int32_t result = run_bounded(buffer, size, format, args);
    va_end(args);
    return result;
}

int32_t snwprintf(char16_t* buffer, size_t size, const char16_t* format, ...) {
    va_list args;
    va_start(args, format);
    const int32_t result = run_bounded(buffer, size, format, args);
    va_end(args);
    return result;
}

}  // namespace prj
