// SDK formatted printing: one engine for 8-bit and UTF-16 text, writing into a bounded or an
// unbounded buffer or only counting, optionally normalising 8-bit strings to UTF-8.
#include "sl/qel_sl_printf.h"

#include <cmath>
#include <cstring>

#include "mm/qel_mm.h"
#include "sl/qel_sl_string.h"

namespace qel {
namespace sl {

namespace {

constexpr int32_t kNormaliseScratch = 3072;

template <class C>
struct texts;
template <>
struct texts<char> {
    static constexpr const char* null_text = "(nullptr)";
    static constexpr const char* exp_pattern = "%%.%df%c%%c%%03d";
};
template <>
struct texts<char16_t> {
    static constexpr const char16_t* null_text = u"(nullptr)";
    static constexpr const char16_t* exp_pattern = u"%%.%df%c%%c%%03d";
};

const char kDigitsLower[] = "0123456789abcdef";
const char kDigitsUpper[] = "0123456789ABCDEF";

template <class C>
size_t text_len(const C* s)
{
    if constexpr (sizeof(C) == 1) {
        return std::strlen(s);
    } else {
        size_t n = 0;
        while (s[n]) ++n;
        return n;
    }
}

// Finds the next "%" or the terminator.
template <class C>
const C* find_percent(const C* s)
{
    if constexpr (sizeof(C) == 1) {
        return s + std::strcspn(s, "%");
    } else {
        while (*s && *s != u'%') ++s;
        return s;
    }
}

// The output of one call: a buffer (null when counting) and a limit (-1 when unbounded).
// The first character that would pass the limit stops the call.
template <class C>
struct output {
    C* buf;
    int64_t limit;
    int64_t n = 0;
    bool stop = false;

    bool put(C c)
    {
        if (limit >= 0 && n >= limit) {
            stop = true;
            return false;
        }
        if (buf) buf[n] = c;
        ++n;
        return true;
    }
    bool write(const C* s, size_t len)
    {
        size_t take = len;
        if (limit >= 0 && int64_t(len) > limit - n) {
            take = size_t(limit - n);
            stop = true;
        }
        if (buf && take) std::memcpy(buf + n, s, take * sizeof(C));
        n += int64_t(take);
        return !stop;
    }
    bool fill(C c, uint64_t count)
    {
        for (uint64_t i = 0; i < count; ++i)
            if (!put(c)) return false;
        return true;
    }
};

struct conversion {
    bool alt = false;
    bool left = false;
    int sign = 0;  // 0 none, 1 plus, 2 space
    bool zero = false;
    uint32_t width = 0;
    int32_t precision = -1;
    int length = 2;  // 0 hh, 1 h, 2 none or l, 3 ll
};

// Scratch of one converted number (sign, digits, point, fraction, prefix).
template <class C>
struct scratch {
    C text[160];
    uint32_t len = 0;
    void add(C c)
    {
        if (len < sizeof text / sizeof text[0]) text[len++] = c;
    }
    void add(const char* s)
    {
        while (*s) add(C(*s++));
    }
};

// Decimal text of a value with its sign character: digits are produced least significant
// first and then reversed, the sign coming out first.
template <class C>
void integer_text(scratch<C>& out, bool negative, uint64_t magnitude, int sign_mode)
{
    C tmp[24];
    int k = 0;
    do {
        tmp[k++] = C('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude);
    if (negative) tmp[k++] = C('-');
    else if (sign_mode == 1) tmp[k++] = C('+');
    else if (sign_mode == 2) tmp[k++] = C(' ');
    while (k) out.add(tmp[--k]);
}

bool non_finite(double v, bool* negative, bool* nan)
{
    uint64_t bits;
    std::memcpy(&bits, &v, 8);
    if (((bits >> 52) & 0x7FF) != 0x7FF) return false;
    *negative = bits >> 63;
    *nan = (bits & 0xFFFFFFFFFFFFFull) != 0;
    return true;
}

// Fixed-point form with precision p; true when the value was infinite or NaN (the fill is
// then always a space).
template <class C>
bool fixed_text(scratch<C>& out, double v, int32_t p, int sign_mode)
{
    bool neg, nan;
    if (non_finite(v, &neg, &nan)) {
        if (neg) out.add(C('-'));
        out.add(nan ? "nan" : "inf");
        return true;
    }
    bool n = std::signbit(v);
    double a = n ? -v : v;
    // Magnitudes of 2^63 and more have no defined text; the integer part saturates.
    const bool saturated = a >= 9223372036854775807.0;
    int64_t I = saturated ? (n ? INT64_MIN : INT64_MAX) : int64_t(v);
    // The fraction is a 64-bit integer: digits beyond the 18th are written as zeros.
    int32_t pc = p > 18 ? 18 : p;
    double scale = 1.0;
    for (int32_t i = 0; i < pc; ++i) scale *= 10.0;
    uint64_t absI = I < 0 ? 0 - uint64_t(I) : uint64_t(I);
    // A saturated integer part leaves no fraction that a 64-bit integer could hold.
    int64_t F = saturated ? 0 : int64_t(scale * (a - double(absI)) + 0.5);
    if (F == int64_t(scale + 0.5)) {
        F = 0;
        if (n) {
            if (I != INT64_MIN) --I;
        } else if (I != INT64_MAX) {
            ++I;
        }
        absI = I < 0 ? 0 - uint64_t(I) : uint64_t(I);
    }
    if (I == 0) {
        if (n) out.add(C('-'));
        else if (sign_mode == 1) out.add(C('+'));
        else if (sign_mode == 2) out.add(C(' '));
        out.add(C('0'));
    } else {
        integer_text(out, I < 0, absI, sign_mode);
    }
    if (p > 0) {
        out.add(C('.'));
        C digits[20];
        int k = 0;
        uint64_t f = uint64_t(F);
        for (int i = 0; i < pc; ++i) {
            digits[k++] = C('0' + f % 10);
            f /= 10;
        }
        while (k) out.add(digits[--k]);
        // Precisions past what the scratch holds are cut.
        for (int32_t i = pc; i < p && out.len < sizeof out.text / sizeof out.text[0]; ++i) out.add(C('0'));
    }
    return false;
}

// `norm` is the conversion scratch of a normalising member (kNormaliseScratch bytes), null
// for the others.
template <class C>
int64_t run(output<C>& out, const C* format, va_list* ap, char* norm);

// Runs the engine on its own format and arguments (the inner exponent format).
template <class C>
int64_t run_inner(C* buf, int64_t limit, const C* format, ...)
{
    output<C> o{buf, limit};
    va_list ap;
    va_start(ap, format);
    run<C>(o, format, &ap, nullptr);
    va_end(ap);
    if (buf) buf[o.n] = 0;
    return o.n;
}

// Exponent form with precision p and letter L: the inner format "%.<p>f<L>%c%03d" (at most
// 15 characters) applied to mantissa, exponent sign and exponent (at most 127 characters).
template <class C>
int64_t exponent_text(C (&text)[128], double v, int32_t p, C letter)
{
    bool neg, nan;
    if (non_finite(v, &neg, &nan)) {
        int64_t k = 0;
        if (neg) text[k++] = C('-');
        for (const char* s = nan ? "nan" : "inf"; *s; ++s) text[k++] = C(*s);
        text[k] = 0;
        return k;
    }
    C inner[16];
    run_inner<C>(inner, 15, texts<C>::exp_pattern, int(p), int(letter));
    double mant = v;
    int exponent = 0;
    int esign = '+';
    if (v != 0.0) {
        double a = v < 0 ? -v : v;
        if (a >= 10.0) {
            while (a >= 10.0) {
                a /= 10.0;
                ++exponent;
            }
        } else if (a < 1.0) {
            while (a < 1.0) {
                a *= 10.0;
                ++exponent;
            }
            esign = '-';
        }
        mant = v < 0 ? -a : a;
    }
    return run_inner<C>(text, 127, inner, mant, esign, exponent);
}

// Writes a signed number's text by fill rule A.
template <class C>
bool fill_signed(output<C>& out, const scratch<C>& s, const conversion& sp, C fill)
{
    uint32_t len = s.len;
    if (sp.width <= len) return out.write(s.text, len);
    uint64_t pad = sp.width - len;
    if (sp.left) return out.write(s.text, len) && out.fill(C(' '), pad);
    bool has_sign = len && (s.text[0] == C('-') || s.text[0] == C('+') || s.text[0] == C(' '));
    if (has_sign && fill == C('0')) return out.put(s.text[0]) && out.fill(C('0'), pad) && out.write(s.text + 1, len - 1);
    return out.fill(fill, pad) && out.write(s.text, len);
}

// Fill rules B and C: fill before the text, or spaces after it.
template <class C>
bool fill_plain(output<C>& out, const C* text, size_t len, const conversion& sp, C fill)
{
    if (sp.width <= len) return out.write(text, len);
    uint64_t pad = sp.width - len;
    if (sp.left) return out.write(text, len) && out.fill(C(' '), pad);
    return out.fill(fill, pad) && out.write(text, len);
}

template <class C>
bool is_digit(C c)
{
    return c >= C('0') && c <= C('9');
}

template <class C>
int64_t run(output<C>& out, const C* f, va_list* ap, char* norm)
{
    for (;;) {
        const C* pct = find_percent(f);
        if (pct != f && !out.write(f, size_t(pct - f))) return out.n;
        if (!*pct) return out.n;
        f = pct + 1;

        conversion sp;
        for (;; ++f) {
            if (*f == C('#')) sp.alt = true;
            else if (*f == C('-')) sp.left = true;
            else if (*f == C('+')) sp.sign = 1;
            else if (*f == C(' ')) sp.sign = 2;
            else break;
        }
        if (*f == C('0')) {
            sp.zero = true;
            ++f;
        }
        for (;; ++f) {
            if (is_digit(*f)) {
                sp.width = sp.width * 10 + uint32_t(*f - C('0'));
            } else if (*f == C('*')) {
                int32_t w = va_arg(*ap, int32_t);
                if (w < 0) {
                    sp.left = true;
                    sp.width = 0u - uint32_t(w);
                } else {
                    sp.width = uint32_t(w);
                }
            } else {
                break;
            }
        }
        if (*f == C('.')) {
            ++f;
            sp.precision = 0;
            while (is_digit(*f)) {
                sp.precision = sp.precision * 10 + int32_t(*f - C('0'));
                ++f;
            }
        }
        if (*f == C('h')) {
            ++f;
            sp.length = 1;
            if (*f == C('h')) {
                ++f;
                sp.length = 0;
            }
        } else if (*f == C('l')) {
            ++f;
            if (*f == C('l')) {
                ++f;
                sp.length = 3;
            }
        }
        C conv = *f;
        if (!conv) {
            out.put(C('%'));
            return out.n;
        }
        ++f;
        C fill = sp.zero ? C('0') : C(' ');
        scratch<C> s;
        bool ok = true;
        switch (conv) {
        case C('d'):
        case C('i'): {
            int64_t v;
            if (sp.length == 3) v = va_arg(*ap, long long);
            else {
                int32_t w = va_arg(*ap, int32_t);
                v = sp.length == 0 ? int8_t(w) : sp.length == 1 ? int16_t(w) : w;
            }
            integer_text(s, v < 0, v < 0 ? 0 - uint64_t(v) : uint64_t(v), sp.sign);
            ok = fill_signed(out, s, sp, fill);
            break;
        }
        case C('u'):
        case C('x'):
        case C('X'): {
            uint64_t v;
            if (sp.length == 3) v = va_arg(*ap, unsigned long long);
            else {
                uint32_t w = va_arg(*ap, uint32_t);
                v = sp.length == 0 ? uint8_t(w) : sp.length == 1 ? uint16_t(w) : w;
            }
            if (conv == C('u')) {
                integer_text(s, false, v, 0);
                ok = fill_plain(out, s.text, s.len, sp, fill);
                break;
            }
            const char* digits = conv == C('x') ? kDigitsLower : kDigitsUpper;
            C tmp[16];
            int k = 0;
            do {
                tmp[k++] = C(digits[v & 15]);
                v >>= 4;
            } while (v);
            bool prefix = sp.alt && k && !(k == 1 && tmp[0] == C('0'));
            if (prefix) {
                s.add(C('0'));
                s.add(conv);
                // Zeros go between the prefix and the digits up to the width.
                if (sp.zero && !sp.left)
                    for (uint64_t z = uint64_t(k) + 2; z < sp.width; ++z) s.add(C('0'));
            }
            while (k) s.add(tmp[--k]);
            ok = fill_plain(out, s.text, s.len, sp, fill);
            break;
        }
        case C('p'): {
            uint64_t v = reinterpret_cast<uintptr_t>(va_arg(*ap, const void*));
            if (sp.alt) s.add("0x");
            for (int shift = 60; shift >= 0; shift -= 4) s.add(C(kDigitsLower[(v >> shift) & 15]));
            ok = fill_plain(out, s.text, s.len, sp, C(' '));
            break;
        }
        case C('c'): {
            int v = va_arg(*ap, int);
            ok = out.put(sizeof(C) == 1 ? C(uint8_t(v)) : C(uint16_t(v)));
            break;
        }
        case C('s'): {
            const C* str = va_arg(*ap, const C*);
            if (!str) str = texts<C>::null_text;
            if constexpr (sizeof(C) == 1) {
                if (norm && !is_utf8(str)) {
                    sjis_to_utf8(norm, kNormaliseScratch, str);
                    str = norm;
                }
            }
            ok = fill_plain(out, str, text_len(str), sp, fill);
            break;
        }
        case C('f'): {
            double v = va_arg(*ap, double);
            bool special = fixed_text(s, v, sp.precision < 0 ? 3 : sp.precision, sp.sign);
            ok = fill_signed(out, s, sp, special ? C(' ') : fill);
            break;
        }
        case C('e'):
        case C('E'): {
            double v = va_arg(*ap, double);
            C text[128];
            int64_t len = exponent_text(text, v, sp.precision < 0 ? 6 : sp.precision, conv);
            ok = out.write(text, size_t(len));
            break;
        }
        case C('g'):
        case C('G'): {
            double v = va_arg(*ap, double);
            int32_t p = sp.precision < 0 ? 6 : sp.precision;
            double a = v < 0 ? -v : v;
            if (a < 0.0001 || a > qel::mm::pow(10.0, double(p))) {
                C text[128];
                int64_t len = exponent_text(text, v, p, conv == C('g') ? C('e') : C('E'));
                ok = out.write(text, size_t(len));
            } else {
                bool special = fixed_text(s, v, p, sp.sign);
                ok = fill_signed(out, s, sp, special ? C(' ') : fill);
            }
            break;
        }
        case C('%'):
            ok = out.put(C('%'));
            break;
        default:
            ok = out.put(C('%')) && out.put(conv);
            break;
        }
        if (!ok) return out.n;
        if (!*f) return out.n;
    }
}

// Bounded member: stores at most `limit` characters and a terminator after them.
template <class C>
int32_t bounded(C* buf, int64_t limit, const C* format, va_list ap, char* norm)
{
    output<C> o{buf, limit};
    va_list copy;
    va_copy(copy, ap);
    if (format) run<C>(o, format, &copy, norm);
    va_end(copy);
    buf[o.n] = 0;
    return int32_t(o.n);
}

template <class C>
int32_t unbounded(C* buf, const C* format, va_list ap)
{
    output<C> o{buf, -1};
    va_list copy;
    va_copy(copy, ap);
    if (format) run<C>(o, format, &copy, nullptr);
    va_end(copy);
    if (buf) buf[o.n] = 0;
    return int32_t(o.n);
}

template <class C>
int32_t counting(const C* format, va_list ap, char* norm)
{
    output<C> o{nullptr, -1};
    va_list copy;
    va_copy(copy, ap);
    if (format) run<C>(o, format, &copy, norm);
    va_end(copy);
    return int32_t(o.n);
}

// The normalising entry points convert a Shift-JIS format into a local copy first.
struct normalised_format {
    char copy[kNormaliseScratch];
    char scratch[kNormaliseScratch];  // reused by every "s" of the call
    const char* text;
    explicit normalised_format(const char* format) : text(format)
    {
        if (format && !is_utf8(format)) {
            sjis_to_utf8(copy, kNormaliseScratch, format);
            text = copy;
        }
    }
};

}  // namespace

// The variable-argument entry points hand their arguments to the argument-list forms.
#define QEL_FORWARD_VA(call)        \
    {                               \
        va_list args;               \
        va_start(args, format);     \
        int32_t n = call;           \
        va_end(args);               \
        return n;                   \
    }

bool is_utf8(const char* text)
{
    const unsigned char* s = reinterpret_cast<const unsigned char*>(text);
    if (!s) return true;
    for (;;) {
        unsigned char b = *s;
        if (b == 0) return true;
        if (b < 0x80) {
            ++s;
        } else if (b >= 0xC2 && b <= 0xDF) {
            if (s[1] < 0x80 || s[1] > 0xBF) return false;
            s += 2;
        } else if (b >= 0xE0 && b <= 0xEF) {
            return s[1] >= 0x80 && s[1] <= 0xBF && s[2] >= 0x80 && s[2] <= 0xBF;
        } else if (b >= 0xF0 && b <= 0xFD) {
            return true;
        } else if (b <= 0x9F) {
            return false;
        } else {
            ++s;
        }
    }
}

int32_t vsnprintf(char* buffer, int32_t size, const char* format, va_list args)
{
    if (!buffer || size <= 0) return 0;
    return bounded<char>(buffer, size - 1, format, args, nullptr);
}

int32_t snprintf(char* buffer, int32_t size, const char* format, ...) QEL_FORWARD_VA(vsnprintf(buffer, size, format, args))

int32_t vsnprintf_n(char* buffer, int32_t count, const char* format, va_list args)
{
    return vsnprintf(buffer, count, format, args);
}

int32_t snprintf_n(char* buffer, int32_t count, const char* format, ...) QEL_FORWARD_VA(vsnprintf(buffer, count, format, args))

int32_t vsnwprintf(char16_t* buffer, uint32_t size_bytes, const char16_t* format, va_list args)
{
    if (!buffer || size_bytes < 2) return 0;
    return bounded<char16_t>(buffer, int64_t(size_bytes / 2) - 1, format, args, nullptr);
}

int32_t snwprintf(char16_t* buffer, uint32_t size_bytes, const char16_t* format, ...) QEL_FORWARD_VA(vsnwprintf(buffer, size_bytes, format, args))

int32_t vsnwprintf_n(char16_t* buffer, int32_t count, const char16_t* format, va_list args)
{
    if (!buffer || count <= 0) return 0;
    return bounded<char16_t>(buffer, count - 1, format, args, nullptr);
}

int32_t snwprintf_n(char16_t* buffer, int32_t count, const char16_t* format, ...) QEL_FORWARD_VA(vsnwprintf_n(buffer, count, format, args))

int32_t vsnprintf_utf8(char* buffer, int32_t size, const char* format, va_list args)
{
    if (!buffer || size <= 0) return 0;
    normalised_format f(format);
    return bounded<char>(buffer, size - 1, f.text, args, f.scratch);
}

int32_t snprintf_utf8(char* buffer, int32_t size, const char* format, ...) QEL_FORWARD_VA(vsnprintf_utf8(buffer, size, format, args))

int32_t vsprintf(char* buffer, const char* format, va_list args) { return unbounded<char>(buffer, format, args); }

int32_t sprintf(char* buffer, const char* format, ...) QEL_FORWARD_VA(vsprintf(buffer, format, args))

int32_t vswprintf(char16_t* buffer, const char16_t* format, va_list args)
{
    return unbounded<char16_t>(buffer, format, args);
}

int32_t swprintf(char16_t* buffer, const char16_t* format, ...) QEL_FORWARD_VA(vswprintf(buffer, format, args))

int32_t vscprintf(const char* format, va_list args) { return counting<char>(format, args, nullptr); }

int32_t scprintf(const char* format, ...) QEL_FORWARD_VA(vscprintf(format, args))

int32_t vscwprintf(const char16_t* format, va_list args) { return counting<char16_t>(format, args, nullptr); }

int32_t scwprintf(const char16_t* format, ...) QEL_FORWARD_VA(vscwprintf(format, args))

int32_t vscprintf_utf8(const char* format, va_list args)
{
    normalised_format f(format);
    return counting<char>(f.text, args, f.scratch);
}

int32_t scprintf_utf8(const char* format, ...) QEL_FORWARD_VA(vscprintf_utf8(format, args))

}  // namespace sl
}  // namespace qel
