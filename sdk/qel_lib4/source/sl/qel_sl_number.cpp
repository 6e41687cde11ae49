// SDK number parsing: one template per rule, instantiated for 8-bit and UTF-16 text.
#include "sl/qel_sl_number.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>

#include "mm/qel_mm.h"

namespace qel {
namespace sl {

namespace {

template <class C>
bool is_space6(C c)
{
    return c == C(' ') || c == C('\t') || c == C('\n') || c == C('\v') || c == C('\f') || c == C('\r');
}

template <class C>
bool is_digit(C c)
{
    return c >= C('0') && c <= C('9');
}

// Value of a digit or letter (10 to 35 for either case), 99 for anything else.
template <class C>
uint32_t digit_value(C c)
{
    if (c >= C('0') && c <= C('9')) return uint32_t(c - C('0'));
    if (c >= C('a') && c <= C('z')) return uint32_t(c - C('a')) + 10;
    if (c >= C('A') && c <= C('Z')) return uint32_t(c - C('A')) + 10;
    return 99;
}

// Reads one optional sign; true for a minus.
template <class C>
bool read_sign(const C*& s)
{
    if (*s == C('-')) {
        ++s;
        return true;
    }
    if (*s == C('+')) ++s;
    return false;
}

template <class C>
bool starts_with3(const C* s, const char* word)
{
    return s[0] == C(word[0]) && s[1] == C(word[1]) && s[2] == C(word[2]);
}

// The floating-point rule.
template <class C>
double parse_double(const C* text, C** end)
{
    const C* s = text;
    while (*s == C(' ') || *s == C('\t')) ++s;
    const bool negative = read_sign(s);
    const C* after_sign = s;
    if (starts_with3(s, "inf") || starts_with3(s, "nan")) {
        const bool inf = s[0] == C('i');
        if (end) *end = const_cast<C*>(s + 3);
        const double v = inf ? std::numeric_limits<double>::infinity() : std::numeric_limits<double>::quiet_NaN();
        return negative ? -v : v;
    }
    double integer = 0;
    bool any_digit = false;
    while (is_digit(*s)) {
        integer = integer * 10 + double(*s - C('0'));
        ++s;
        any_digit = true;
    }
    double fraction = 0;
    if (*s == C('.')) {
        const C* point = s++;
        double scale = 1.0;
        while (is_digit(*s)) {
            fraction = fraction * 10 + double(*s - C('0'));
            scale *= 0.1;
            ++s;
            any_digit = true;
        }
        fraction *= scale;
        if (!any_digit) s = point;
    }
    if (!any_digit) {
        if (end) *end = const_cast<C*>(after_sign);
        return negative ? -0.0 : 0.0;
    }
    double value = std::copysign(integer + fraction, negative ? -1.0 : 1.0);
    if (*s == C('e') || *s == C('E')) {
        ++s;
        const bool negative_exponent = read_sign(s);
        double exponent = 0;
        while (is_digit(*s)) {
            exponent = exponent * 10 + double(*s - C('0'));
            ++s;
        }
        // A zero or infinite value keeps its value under any scaling; stopping there keeps a
        // huge exponent from looping for ever (steps of 256) or turning 0 into NaN.
        if (negative_exponent) {
            while (exponent != 0 && value != 0 && std::isfinite(value)) {
                const double m = exponent < 256 ? exponent : 256;
                value *= qel::mm::pow(10.0, -m);
                exponent -= m;
            }
        } else if (value != 0) {
            value *= qel::mm::pow(10.0, exponent);
        }
    }
    if (end) *end = const_cast<C*>(s);
    return value;
}

// The radix rule for a result of type R (accumulated in the unsigned type of its width).
template <class R, class C>
R parse_radix(const C* text, uint32_t base, C** end)
{
    using U = std::make_unsigned_t<R>;
    if (end) *end = const_cast<C*>(text);
    if (!text || base > 36) return 0;
    const C* s = text;
    while (is_space6(*s)) ++s;
    const bool negative = read_sign(s);
    if (base == 1) return 0;
    const bool hex_prefix = s[0] == C('0') && (s[1] == C('x') || s[1] == C('X'));
    if (base == 0) base = hex_prefix ? 16 : (s[0] == C('0') ? 8 : 10);
    if (base == 16 && hex_prefix) s += 2;

    const U max = std::numeric_limits<U>::max();
    const U limit = max / base;
    const uint32_t last = uint32_t(max % base);
    U v = 0;
    bool overflow = false;
    bool any_digit = false;
    for (uint32_t d; (d = digit_value(*s)) < base; ++s) {
        any_digit = true;
        if (overflow) continue;
        if (v > limit || (v == limit && d > last)) {
            overflow = true;
            if (!end) break;
            continue;
        }
        v = U(v * base + d);
    }
    if (!any_digit) return 0;
    if (end) *end = const_cast<C*>(s);

    if constexpr (std::is_signed_v<R>) {
        const U half = U(1) << (sizeof(U) * 8 - 1);
        if (negative) return (overflow || v > half) ? std::numeric_limits<R>::min() : R(U(0) - v);
        return (overflow || v >= half) ? std::numeric_limits<R>::max() : R(v);
    } else {
        if (overflow) v = max;
        return negative ? R(U(0) - v) : R(v);
    }
}

// The decimal rule.
template <class R, class C>
R parse_decimal(const C* text)
{
    using U = std::make_unsigned_t<R>;
    if (!text) return 0;
    const C* s = text;
    while (is_space6(*s)) ++s;
    const bool negative = read_sign(s);
    const U max = std::numeric_limits<U>::max();
    U v = 0;
    bool any_digit = false;
    for (; is_digit(*s); ++s) {
        const uint32_t d = uint32_t(*s - C('0'));
        if (v > max / 10 || (v == max / 10 && d > max % 10)) {
            if constexpr (std::is_signed_v<R>) return negative ? std::numeric_limits<R>::min() : std::numeric_limits<R>::max();
            else return negative ? R(1) : R(max);
        }
        v = U(v * 10 + d);
        any_digit = true;
    }
    if (!any_digit) return 0;
    if constexpr (std::is_signed_v<R>) {
        const U half = U(1) << (sizeof(U) * 8 - 1);
        if (negative) return v > half ? std::numeric_limits<R>::min() : R(U(0) - v);
        return v >= half ? std::numeric_limits<R>::max() : R(v);
    } else {
        return negative ? R(U(0) - v) : R(v);
    }
}

}  // namespace

double strtod(const char* text, char** end) { return parse_double(text, end); }
double wcstod(const char16_t* text, char16_t** end) { return parse_double(text, end); }
float strtof(const char* text, char** end) { return float(parse_double(text, end)); }
float wcstof(const char16_t* text, char16_t** end) { return float(parse_double(text, end)); }
double atof(const char* text) { return parse_double<char>(text, nullptr); }
double wtof(const char16_t* text) { return parse_double<char16_t>(text, nullptr); }
float atoff(const char* text) { return float(parse_double<char>(text, nullptr)); }
float wtoff(const char16_t* text) { return float(parse_double<char16_t>(text, nullptr)); }

int64_t strtoll(const char* text, uint32_t base, char** end) { return parse_radix<int64_t>(text, base, end); }
int64_t wcstoll(const char16_t* text, uint32_t base, char16_t** end) { return parse_radix<int64_t>(text, base, end); }
int32_t strtol(const char* text, uint32_t base, char** end) { return parse_radix<int32_t>(text, base, end); }
int32_t wcstol(const char16_t* text, uint32_t base, char16_t** end) { return parse_radix<int32_t>(text, base, end); }
uint64_t strtoull(const char* text, uint32_t base, char** end) { return parse_radix<uint64_t>(text, base, end); }
uint64_t wcstoull(const char16_t* text, uint32_t base, char16_t** end) { return parse_radix<uint64_t>(text, base, end); }
uint32_t strtoul(const char* text, uint32_t base, char** end) { return parse_radix<uint32_t>(text, base, end); }
uint32_t wcstoul(const char16_t* text, uint32_t base, char16_t** end) { return parse_radix<uint32_t>(text, base, end); }

int64_t atoll(const char* text) { return parse_decimal<int64_t>(text); }
int64_t wtoll(const char16_t* text) { return parse_decimal<int64_t>(text); }
int32_t atoi(const char* text) { return parse_decimal<int32_t>(text); }
int32_t wtoi(const char16_t* text) { return parse_decimal<int32_t>(text); }
uint64_t atoull(const char* text) { return parse_decimal<uint64_t>(text); }
uint64_t wtoull(const char16_t* text) { return parse_decimal<uint64_t>(text); }
uint32_t atoui(const char* text) { return parse_decimal<uint32_t>(text); }
uint32_t wtoui(const char16_t* text) { return parse_decimal<uint32_t>(text); }

}  // namespace sl
}  // namespace qel
