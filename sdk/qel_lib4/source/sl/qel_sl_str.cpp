// Small text routines of the SDK. The 8-bit case conversions, the replacement and the length
// work on 16 bytes per step: every load is a 16-byte aligned block, which never crosses a
// page, so reading the bytes around the text (before its start in the first block, after
// its terminator in the last) cannot fault; only the bytes of the text are ever written.
#include "sl/qel_sl_str.h"

#include <emmintrin.h>

#include <cstring>

namespace qel {
namespace sl {

namespace {

// The aligned block loads read a few bytes outside the caller's text on purpose.
#define QEL_SL_BLOCK_SCAN __attribute__((no_sanitize_address))

// Runs `convert` over the text block by block: full blocks without a terminator are stored
// whole, the first and the last block byte by byte within the text. The terminator of each
// block is found before converting, so the text keeps the end it had on entry.
template <class F>
QEL_SL_BLOCK_SCAN char* rewrite_blocks(char* text, F convert)
{
    const uintptr_t address = reinterpret_cast<uintptr_t>(text);
    char* block = reinterpret_cast<char*>(address & ~uintptr_t(15));
    unsigned skip = unsigned(address & 15);
    const __m128i zero = _mm_setzero_si128();
    for (;;) {
        const __m128i v = _mm_load_si128(reinterpret_cast<const __m128i*>(block));
        const unsigned nul = (unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(v, zero))) >> skip) << skip;
        const __m128i out = convert(v);
        if (nul == 0 && skip == 0) {
            _mm_store_si128(reinterpret_cast<__m128i*>(block), out);
        } else {
            alignas(16) char converted[16];
            _mm_store_si128(reinterpret_cast<__m128i*>(converted), out);
            const unsigned stop = nul ? unsigned(__builtin_ctz(nul)) : 16;
            for (unsigned i = skip; i < stop; ++i) block[i] = converted[i];
            if (nul) return text;
        }
        block += 16;
        skip = 0;
    }
}

// Adds `delta` to every byte in [first, last] (signed compares: bytes of 0x80 and more are
// negative and never in an ASCII range).
struct shift_range {
    __m128i below, above, delta;
    shift_range(char first, char last, char d)
        : below(_mm_set1_epi8(char(first - 1))), above(_mm_set1_epi8(char(last + 1))), delta(_mm_set1_epi8(d))
    {
    }
    __m128i operator()(__m128i v) const
    {
        const __m128i in = _mm_and_si128(_mm_cmpgt_epi8(v, below), _mm_cmplt_epi8(v, above));
        return _mm_add_epi8(v, _mm_and_si128(in, delta));
    }
};

template <class C>
void lower_units(C* text)
{
    for (; *text; ++text)
        if (*text >= C('A') && *text <= C('Z')) *text = C(*text + 0x20);
}

template <class C>
void upper_units(C* text)
{
    for (; *text; ++text)
        if (*text >= C('a') && *text <= C('z')) *text = C(*text - 0x20);
}

template <class C>
C* reverse_units(C* text)
{
    C* end = text;
    while (*end) ++end;
    for (C* begin = text; begin + 1 < end; ++begin) {
        --end;
        const C t = *begin;
        *begin = *end;
        *end = t;
    }
    return text;
}

// Length of a text, or `limit` when it has at least that many units.
template <class C>
uint32_t bounded_length(const C* text, uint32_t limit)
{
    uint32_t n = 0;
    while (n < limit && text[n]) ++n;
    return n;
}

// The difference the matcher reports: 8-bit units as signed bytes, UTF-16 units unsigned.
int32_t unit_value(char c) { return int32_t(int8_t(c)); }
int32_t unit_value(char16_t c) { return int32_t(c); }

// The wildcard walk over lower-cased texts.
template <class C>
int32_t match_walk(const C* s, uint32_t length, const C* p)
{
    uint32_t i = 0;
    while (*p) {
        if (*p == C('*')) {
            if (!p[1]) return 0;
            const C* run = p + 1;
            const C* after = run;
            while (*after && *after != C('*') && *after != C('?')) ++after;
            const uint32_t run_length = uint32_t(after - run);
            if (run_length == 0) {
                i = length;
                ++p;
                continue;
            }
            // The last occurrence of the run at or after i.
            bool found = false;
            if (length >= run_length) {
                for (uint32_t at = length - run_length + 1; at-- > i;) {
                    if (std::memcmp(s + at, run, run_length * sizeof(C)) == 0) {
                        i = at + run_length;
                        found = true;
                        break;
                    }
                }
            }
            if (!found) {
                // The walk stopped at the star; a subject that holds a "*" there must still
                // read as a failure.
                const int32_t d = unit_value(s[i]) - unit_value(*p);
                return d ? d : 1;
            }
            p = after;
            continue;
        }
        if (*p == C('?')) {
            if (s[i]) ++i;
            ++p;
            continue;
        }
        if (*p != s[i]) return unit_value(s[i]) - unit_value(*p);
        ++i;
        ++p;
    }
    return unit_value(s[i]);
}

template <class C>
int32_t match(const C* subject, const C* pattern)
{
    const uint32_t length = bounded_length(subject, kPathChars + 1);
    const uint32_t pattern_length = bounded_length(pattern, kPathChars + 1);
    if (length > kPathChars || pattern_length > kPathChars) return -1;
    C s[kPathChars + 1];
    C p[kPathChars + 1];
    std::memcpy(s, subject, (length + 1) * sizeof(C));
    std::memcpy(p, pattern, (pattern_length + 1) * sizeof(C));
    lower_units(s);
    lower_units(p);
    return match_walk(s, length, p);
}

template <class C>
C* last_dot(C* text)
{
    C* dot = nullptr;
    for (; *text; ++text)
        if (*text == C('.')) dot = text;
    return dot;
}

template <class C>
int32_t name_match(const C* name, const C* pattern)
{
    if (last_dot(pattern) == pattern) return match(name, pattern);
    C n[kPathChars + 1];
    C p[kPathChars + 1];
    const uint32_t name_length = bounded_length(name, kPathChars);
    const uint32_t pattern_length = bounded_length(pattern, kPathChars);
    std::memcpy(n, name, name_length * sizeof(C));
    std::memcpy(p, pattern, pattern_length * sizeof(C));
    n[name_length] = 0;
    p[pattern_length] = 0;
    static const C empty[1] = {0};
    const C* name_ext = empty;
    if (C* dot = last_dot(n)) {
        *dot = 0;
        name_ext = dot + 1;
    }
    C* pattern_ext = last_dot(p);
    if (pattern_ext) *pattern_ext++ = 0;
    const int32_t r = match<C>(n, p);
    if (r != 0) return r;
    if (!pattern_ext) return 1;
    return match<C>(name_ext, pattern_ext);
}

}  // namespace

char* str_tolower(char* text) { return rewrite_blocks(text, shift_range('A', 'Z', 0x20)); }

char* str_toupper(char* text) { return rewrite_blocks(text, shift_range('a', 'z', -0x20)); }

char16_t* wcs_tolower(char16_t* text)
{
    lower_units(text);
    return text;
}

char16_t* wcs_toupper(char16_t* text)
{
    upper_units(text);
    return text;
}

char* str_replace_char(char* text, char from, char to)
{
    if (from == 0) return text;
    const __m128i old_value = _mm_set1_epi8(from);
    const __m128i new_value = _mm_set1_epi8(to);
    return rewrite_blocks(text, [&](__m128i v) {
        const __m128i hit = _mm_cmpeq_epi8(v, old_value);
        return _mm_or_si128(_mm_andnot_si128(hit, v), _mm_and_si128(hit, new_value));
    });
}

char16_t* wcs_replace_char(char16_t* text, char16_t from, char16_t to)
{
    if (from == 0) return text;
    char16_t* end = text;
    while (*end) ++end;
    for (char16_t* p = text; p < end; ++p)
        if (*p == from) *p = to;
    return text;
}

QEL_SL_BLOCK_SCAN uint32_t str_length(const char* text)
{
    const uintptr_t address = reinterpret_cast<uintptr_t>(text);
    const char* block = reinterpret_cast<const char*>(address & ~uintptr_t(15));
    unsigned skip = unsigned(address & 15);
    const __m128i zero = _mm_setzero_si128();
    for (;;) {
        const __m128i v = _mm_load_si128(reinterpret_cast<const __m128i*>(block));
        const unsigned nul = (unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(v, zero))) >> skip) << skip;
        if (nul) return uint32_t(block + __builtin_ctz(nul) - text);
        block += 16;
        skip = 0;
    }
}

char* str_reverse(char* text) { return reverse_units(text); }

char16_t* wcs_reverse(char16_t* text) { return reverse_units(text); }

char16_t* wpath_copy(char16_t* destination, const char16_t* source)
{
    const uint32_t length = bounded_length(source, kPathChars + 1);
    if (length > kPathChars) {
        destination[0] = 0;
        return destination;
    }
    std::memcpy(destination, source, (length + 1) * sizeof(char16_t));
    return destination;
}

int32_t str_match(const char* subject, const char* pattern) { return match(subject, pattern); }

int32_t wcs_match(const char16_t* subject, const char16_t* pattern) { return match(subject, pattern); }

int32_t filename_match(const char* name, const char* pattern) { return name_match(name, pattern); }

int32_t wfilename_match(const char16_t* name, const char16_t* pattern) { return name_match(name, pattern); }

}  // namespace sl
}  // namespace qel
