/*
 * Parses floating-point numbers and integers from 8-bit or 16-bit text with one set of templates.
 * A bound object passed to the parser decides where the input ends, either at a given position or
 * at the terminator, so ranges and terminated texts follow the same grammar. The small wrappers
 * near the end choose the bound and the result type, and the macros turn them into named
 * functions. When nothing can be converted, the stop position is the start, before any white space
 * or sign. errno is set to ERANGE on a range error and otherwise left alone, so a caller that
 * tests it has to clear it first.
 */
#include "fw/prj/prj_strto.h"

#include <bit>
#include <cerrno>
#include <cmath>
#include <cstddef>
#include <limits>
#include <type_traits>

#include "fw/prj/prj_string.h"

namespace prj {
namespace {

// Above every digit value in the table, whose largest is 35 for 'z'.
constexpr uint8_t kNoDigit = 127;

// Letters of either case count from 10 to 35, enough for base 36; the parser's base test then
// rejects the digits too large for a smaller base.
struct DigitTable {
    uint8_t value[256];
    constexpr DigitTable() : value()
    {
        for (int i = 0; i < 256; ++i) value[i] = kNoDigit;
        for (int i = 0; i < 10; ++i) value['0' + i] = static_cast<uint8_t>(i);
        for (int i = 0; i < 26; ++i) {
            value['A' + i] = static_cast<uint8_t>(10 + i);
            value['a' + i] = static_cast<uint8_t>(10 + i);
        }
    }
};

constexpr DigitTable kDigits;

template <class C>
unsigned unit(C c)
{
    return static_cast<std::make_unsigned_t<C>>(c);
}

// White space of the C locale, for both character widths.
template <class C>
bool is_space(C c)
{
    const unsigned u = unit(c);
    return u == ' ' || (u >= '\t' && u <= '\r');
}

template <class C>
bool is_decimal(C c)
{
    return c >= '0' && c <= '9';
}

template <class C>
unsigned digit_value(C c)
{
    // The range test matters for 16-bit units: 0x0130 cut to a byte would be 0x30 and pass for the
    // digit '0'.
    const unsigned u = unit(c);
    return u < 256 ? kDigits.value[u] : kNoDigit;
}

// The end of a range form.
template <class C>
struct RangeBound {
    const C* end;
    // Tests for inequality only, so a scan must never step past end. The parsers therefore ask
    // before each advance.
    bool more(const C* p) const { return p != end; }
    bool has(const C* p, size_t n) const { return static_cast<size_t>(end - p) >= n; }
};

// A terminated text has no end position: the terminator is accepted by no scan and so stops
// each of them. Looking ahead over several characters stops at the terminator.
template <class C>
struct TextBound {
    bool more(const C*) const { return true; }
    bool has(const C* p, size_t n) const
    {
        // Goes from the front and leaves at the first zero, so nothing behind the terminator is
        // read.
        for (size_t i = 0; i < n; ++i) {
            if (p[i] == 0) return false;
        }
        return true;
    }
};

// A word spelled in the character type being parsed, widened from a plain literal so that one
// spelling serves both widths. The literal's terminator is dropped, because words are matched by
// length.
template <class C, size_t N>
struct Word {
    C text[N];
    constexpr Word(const char (&s)[N + 1]) : text()
    {
        for (size_t i = 0; i < N; ++i) text[i] = static_cast<C>(s[i]);
    }
};

template <class C, size_t N, class B>
bool read_word(const C* p, const B& bound, const Word<C, N>& word)
{
    // The length test comes first and keeps the comparison inside the input. What follows the word
    // is not examined, so "INFO" matches "INF".
    return bound.has(p, N) && compare_range_nocase(p, N, word.text, N) == 0;
}

// The accumulation threshold (the largest value divided by ten), the largest value and the
// smallest normal value of each result precision.
template <class R>
struct FloatLimits;

template <>
struct FloatLimits<double> {
    static constexpr double threshold = 1.7976931348623158e307;
    static constexpr double largest = 1.7976931348623157e308;
    static constexpr double smallest = 2.2250738585072014e-308;
};

template <>
struct FloatLimits<float> {
    static constexpr float threshold = 3.4028235e37f;
    static constexpr float largest = 3.4028235e38f;
    static constexpr float smallest = 1.1754944e-38f;
};

// 0x7FF8000000000000 and 0x7FC00000.
static_assert(std::bit_cast<uint64_t>(std::numeric_limits<double>::quiet_NaN()) == 0x7FF8000000000000ull);
static_assert(std::bit_cast<uint32_t>(std::numeric_limits<float>::quiet_NaN()) == 0x7FC00000u);

// pow for double, powf for float.
template <class R>
R power_of_ten(int64_t d)
{
    // A large exponent gives infinity here. parse_float relies on that: multiplying by it exceeds
    // the largest value and dividing by it gives 0, and both end as range errors.
    return std::pow(static_cast<R>(10), static_cast<R>(d));
}

// Collects all digits as one whole number b and counts in k the power of ten that the point's
// position calls for, then adds the written exponent and scales once. "12.5e2" gives b = 125 and k
// = -1, so d = 1 and the result is 1250.
template <class R, class C, class B>
R parse_float(const C* start, const C** stop, const B& bound)
{
    using L = FloatLimits<R>;
    const C* p = start;
    while (bound.more(p) && is_space(*p)) ++p;
    bool negative = false;
    if (bound.more(p) && (*p == '-' || *p == '+')) {
        negative = *p == '-';
        ++p;
    }
    const C* after_sign = p;

    // Digits are accumulated one at a time in the result's precision.
    R b = 0;
    int64_t k = 0;
    bool any_digit = false;
    bool seen_point = false;
    for (; bound.more(p); ++p) {
        if (is_decimal(*p)) {
            any_digit = true;
            const R digit = static_cast<R>(*p - '0');
            // Another digit could push b out of range, so it is dropped. A dropped digit before
            // the point still makes the number ten times larger, which k records; one behind the
            // point changes nothing.
            if (b > L::threshold) {
                if (!seen_point) ++k;
            } else {
                b = b * static_cast<R>(10) + digit;
                if (seen_point) --k;
            }
        } else if (*p == '.' && !seen_point) {
            seen_point = true;
        } else {
            break;
        }
    }

    // Also reached for a lone "." or a sign without digits. The position goes back to just behind
    // the sign, where a word may start.
    if (!any_digit) {
        p = after_sign;
        static constexpr Word<C, 3> kInf("INF");
        static constexpr Word<C, 5> kInity("INITY");
        static constexpr Word<C, 3> kNan("NAN");
        if (read_word(p, bound, kInf)) {
            p += 3;
            // The long spelling is taken only when complete: "INFINIT" ends after "INF".
            if (read_word(p, bound, kInity)) p += 5;
            *stop = p;
            const R inf = std::numeric_limits<R>::infinity();
            return negative ? -inf : inf;
        }
        if (read_word(p, bound, kNan)) {
            p += 3;
            if (bound.more(p) && *p == '(') {
                const C* q = p + 1;
                while (bound.more(q) && (digit_value(*q) != kNoDigit || *q == '_')) ++q;
                // The parenthesised part is consumed only if it is closed; otherwise the number
                // ends behind "NAN".
                if (bound.more(q) && *q == ')') p = q + 1;
            }
            *stop = p;
            return std::numeric_limits<R>::quiet_NaN();
        }
        *stop = start;
        return 0;
    }

    int64_t d = k;
    if (bound.more(p) && (*p == 'e' || *p == 'E')) {
        // The exponent is read with a separate pointer, and p follows only once a digit was seen.
        // "2e+" is therefore the number 2 and stops at the 'e'.
        const C* q = p + 1;
        bool exponent_negative = false;
        if (bound.more(q) && (*q == '-' || *q == '+')) {
            exponent_negative = *q == '-';
            ++q;
        }
        if (bound.more(q) && is_decimal(*q)) {
            uint32_t v = 0;
            for (; bound.more(q) && is_decimal(*q); ++q) v = v * 10u + static_cast<uint32_t>(*q - '0');
            d = exponent_negative ? k - static_cast<int64_t>(v) : k + static_cast<int64_t>(v);
            p = q;
        }
    }
    *stop = p;

    // Zero is settled before scaling, since "0e999" would otherwise multiply 0 by infinity and
    // give NaN. The sign is kept, so "-0" gives negative zero.
    if (b == 0) return negative ? -static_cast<R>(0) : static_cast<R>(0);
    if (d >= 0) {
        const R scaled = b * power_of_ten<R>(d);
        if (scaled > L::largest) {
            errno = ERANGE;
            const R inf = std::numeric_limits<R>::infinity();
            return negative ? -inf : inf;
        }
        return negative ? -scaled : scaled;
    }
    // Divides by a positive power instead of multiplying by a negative one, because 0.1 and its
    // powers have no exact binary form while small powers of ten do: "12.5" is exactly 125 / 10.
    const R scaled = b / power_of_ten<R>(-d);
    // The limit is the smallest normal value, so a subnormal result is never returned; it counts
    // as a range error and gives 0.
    if (scaled < L::smallest) {
        errno = ERANGE;
        return 0;
    }
    return negative ? -scaled : scaled;
}

// What the magnitude alone cannot tell. The scan only ever raises overflow, so each parse needs a
// fresh object.
struct IntegerScan {
    bool negative = false;
    bool overflow = false;
};

// Accumulates the magnitude in the unsigned type U of the result's width.
template <class U, class C, class B>
U parse_magnitude(const C* start, const C** stop, int base, const B& bound, IntegerScan& scan)
{
    const C* p = start;
    *stop = start;
    while (bound.more(p) && is_space(*p)) ++p;
    if (!bound.more(p)) return 0;
    if (*p == '-' || *p == '+') {
        scan.negative = *p == '-';
        ++p;
        if (!bound.more(p)) return 0;
    }
    bool prefix = false;
    // p + 1 is tested before p[1] is read, so a range that ends after the "0" is not overrun. The
    // prefix is recognised in base 16 and when the base is to be detected.
    if ((base == 0 || base == 16) && *p == '0' && bound.more(p + 1) && (p[1] == 'x' || p[1] == 'X')) {
        p += 2;
        base = 16;
        prefix = true;
        if (!bound.more(p)) return 0;
    } else if (base == 0) {
        // The leading zero is not skipped: it is itself an octal digit, so "0" gives 0 and "09"
        // stops at the '9'.
        base = *p == '0' ? 8 : 10;
    }

    // Only digits of the table count, whatever the base.
    auto digit = [base](C c, unsigned* value) {
        *value = digit_value(c);
        return *value != kNoDigit && static_cast<int>(*value) < base;
    };
    unsigned v;
    if (!digit(*p, &v)) {
        // In "0xg" the "0" is a complete number and the stop position is the 'x'.
        if (prefix) *stop = p - 1;
        return 0;
    }
    const U max = std::numeric_limits<U>::max();
    const U ubase = static_cast<U>(base);
    // Tests for overflow before multiplying. For 32 bits and base 10 the limit is 429496729 with
    // last digit 5, so 4294967295 is accepted and 4294967296 is not. A digit has been accepted by
    // now, so the base cannot be 0.
    const U limit = max / ubase;
    const U limit_digit = max % ubase;
    U value = 0;
    for (; bound.more(p) && digit(*p, &v); ++p) {
        if (!scan.overflow && (value < limit || (value == limit && v <= limit_digit))) {
            value = value * ubase + v;
        } else {
            // The value stays as it is, but the remaining digits are still consumed, so the stop
            // position lies behind the whole number.
            scan.overflow = true;
        }
    }
    *stop = p;
    return value;
}

template <class R, class C, class B>
R parse_integer(const C* start, const C** stop, int base, const B& bound)
{
    using U = std::make_unsigned_t<R>;
    IntegerScan scan;
    const U value = parse_magnitude<U>(start, stop, base, bound, scan);
    if constexpr (std::is_signed_v<R>) {
        // One more than the largest positive value, which is exactly the magnitude of the smallest
        // negative one: for 32 bits 2147483648 is valid with a minus sign and out of range
        // without.
        const U limit = static_cast<U>(std::numeric_limits<R>::max()) + 1;
        if (!scan.overflow) {
            // Negated in the unsigned type, because the smallest value has no positive counterpart
            // in the signed one.
            if (scan.negative && value <= limit) return static_cast<R>(U(0) - value);
            if (!scan.negative && value < limit) return static_cast<R>(value);
        }
        errno = ERANGE;
        return scan.negative ? std::numeric_limits<R>::min() : std::numeric_limits<R>::max();
    } else {
        // A negative number wraps around without an error, so "-1" gives the largest value. On
        // overflow the sign chooses the end of the range.
        if (!scan.overflow) return scan.negative ? U(0) - value : value;
        errno = ERANGE;
        return scan.negative ? 0 : std::numeric_limits<R>::max();
    }
}

template <class R, class C>
R range_float(const C* start, const C*& end)
{
    // end is both the limit and the result. The bound holds its own copy of the limit, so the
    // parser can store the stop position through &end without moving the limit it scans against.
    return parse_float<R>(start, &end, RangeBound<C>{end});
}

template <class R, class C>
R text_float(const C* text, const C** stop)
{
    // The parser stores a stop position unconditionally; the local variable lets the caller pass
    // null for stop.
    const C* at;
    const R r = parse_float<R>(text, &at, TextBound<C>{});
    if (stop) *stop = at;
    return r;
}

template <class R, class C>
R range_integer(const C* start, const C*& end, int base)
{
    // The bound's copy is essential here: parse_magnitude sets the stop position to start before
    // it scans, which would otherwise make the range empty.
    return parse_integer<R>(start, &end, base, RangeBound<C>{end});
}

template <class R, class C>
R text_integer(const C* text, const C** stop, int base)
{
    const C* at;
    const R r = parse_integer<R>(text, &at, base, TextBound<C>{});
    if (stop) *stop = at;
    return r;
}

}  // namespace

// The long double parser is the double parser: long double is 64-bit in the system.
#define PRJ_FLOAT_PARSERS(C)                                                                             \
    double range_strtod(const C* s, const C*& e) { return range_float<double>(s, e); }                   \
    float range_strtof(const C* s, const C*& e) { return range_float<float>(s, e); }                     \
    long double range_strtold(const C* s, const C*& e) { return range_float<double>(s, e); }             \
    double strtod(const C* t, const C** stop) { return text_float<double>(t, stop); }                    \
    float strtof(const C* t, const C** stop) { return text_float<float>(t, stop); }                      \
    long double strtold(const C* t, const C** stop) { return text_float<double>(t, stop); }

// The two "max" forms forward to the 64-bit parsers, so they share their limits and their errno
// behaviour.
#define PRJ_INTEGER_PARSERS(C)                                                                                         \
    int32_t range_strtol(const C* s, const C*& e, int b) { return range_integer<int32_t>(s, e, b); }                   \
    int64_t range_strtoll(const C* s, const C*& e, int b) { return range_integer<int64_t>(s, e, b); }                  \
    uint32_t range_strtoul(const C* s, const C*& e, int b) { return range_integer<uint32_t>(s, e, b); }                \
    uint64_t range_strtoull(const C* s, const C*& e, int b) { return range_integer<uint64_t>(s, e, b); }               \
    int64_t range_strtoimax(const C* s, const C*& e, int b) { return range_strtoll(s, e, b); }                         \
    uint64_t range_strtoumax(const C* s, const C*& e, int b) { return range_strtoull(s, e, b); }                       \
    int32_t strtol(const C* t, const C** stop, int b) { return text_integer<int32_t>(t, stop, b); }                    \
    int64_t strtoll(const C* t, const C** stop, int b) { return text_integer<int64_t>(t, stop, b); }                   \
    uint32_t strtoul(const C* t, const C** stop, int b) { return text_integer<uint32_t>(t, stop, b); }                 \
    uint64_t strtoull(const C* t, const C** stop, int b) { return text_integer<uint64_t>(t, stop, b); }

// Each macro is expanded once per character type, which makes the functions overloads; a line
// added to a macro adds the function for both widths.
PRJ_FLOAT_PARSERS(char)
PRJ_FLOAT_PARSERS(char16_t)
PRJ_INTEGER_PARSERS(char)
PRJ_INTEGER_PARSERS(char16_t)

#undef PRJ_FLOAT_PARSERS
#undef PRJ_INTEGER_PARSERS

}  // namespace prj
