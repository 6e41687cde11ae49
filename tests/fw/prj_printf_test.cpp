// The framework formatter: table-driven over (format, arguments, expected text), run through
// both the 8-bit and the 16-bit engine where their texts agree.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>

#include "fw/prj/prj_printf.h"

namespace {

const char kError[] = "<error>";

std::u16string widen(const std::string& s) { return std::u16string(s.begin(), s.end()); }

struct Formatted {
    std::string narrow;
    std::u16string wide;
};

// Formats with both engines into large buffers. The format comes in as a parameter, so the
// compiler's printf checks stay out of the way of deliberately odd formats.
template <typename... A>
Formatted format_both(const char* format, A... args) {
    Formatted r;
    char buffer[1024];
    const int32_t n = prj::snprintf(buffer, sizeof buffer, format, args...);
    r.narrow = n < 0 ? kError : std::string(buffer);
    if (n >= 0) {
        EXPECT_EQ(static_cast<size_t>(n), std::strlen(buffer)) << format;
    }
    const std::u16string wformat = widen(format);
    char16_t wbuffer[1024];
    const int32_t wn = prj::snwprintf(wbuffer, 1024, wformat.c_str(), args...);
    r.wide = wn < 0 ? widen(kError) : std::u16string(wbuffer);
    if (wn >= 0) {
        EXPECT_EQ(static_cast<size_t>(wn), r.wide.size()) << format;
    }
    return r;
}

struct Case {
    Formatted got;
    const char* expected;
    const char* call;
    bool narrow_only;
};

// BOTH: the 16-bit twin gives the same text; NARROW: the 8-bit engine only.
#define BOTH(expected, ...) Case{format_both(__VA_ARGS__), expected, #__VA_ARGS__, false}
#define NARROW(expected, ...) Case{format_both(__VA_ARGS__), expected, #__VA_ARGS__, true}

void check(const Case* cases, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        const Case& c = cases[i];
        EXPECT_EQ(c.got.narrow, c.expected) << c.call;
        if (!c.narrow_only) {
            EXPECT_TRUE(c.got.wide == widen(c.expected)) << "16-bit: " << c.call;
        }
    }
}

TEST(PrjPrintf, Integers) {
    const Case cases[] = {
        BOTH("12345", "%d", 12345),
        BOTH("x-7y", "x%iy", -7),
        BOTH("   42|42   |", "%5d|%-5d|", 42, 42),
        BOTH("+5 5+5-5", "%+d% d%+ d%+d", 5, 5, 5, -5),
        BOTH("5", "%+u", 5u),
        BOTH("-0042", "%05d", -42),
        BOTH("42   |", "%-05d|", 42),
        BOTH("-05|005|+05", "%.3d|%.3d|%+.3d", -5, 5, 5),
        BOTH("-0000005", "%08.3d", -5),
        BOTH("||     |", "|%.0d|%5.0d|", 0, 0),
        BOTH("|+|", "|%+.0d|", 0),
        BOTH("ff FF 10 ff", "%#x %X %#o %x", 255, 255, 8, 255),
        BOTH("0|", "%x|%.0x", 0, 0),
        BOTH("1000", "%p", reinterpret_cast<void*>(0x1000)),
        BOTH("ffffffffffffffff", "%p", reinterpret_cast<void*>(~uintptr_t(0))),
        BOTH("-1 1 1", "%hhd %hu %hhu", 255, 65537, 257),
        BOTH("-32768", "%hd", 32768),
        BOTH("-2147483648 4294967295", "%d %u", INT32_MIN, UINT32_MAX),
        // 'l' is 32-bit; 'll', 'j', 'z' and 't' are 64-bit.
        BOTH("-7 4294967295", "%ld %lu", int32_t(-7), uint32_t(0xFFFFFFFFu)),
        BOTH("-9223372036854775808", "%lld", INT64_MIN),
        BOTH("18446744073709551615", "%llu", UINT64_MAX),
        BOTH("1099511627776 -5 7", "%zu %jd %td", size_t(1) << 40, int64_t(-5), ptrdiff_t(7)),
        BOTH("1777777777777777777777", "%llo", UINT64_MAX),
        BOTH("   42|42|007", "%*d|%*d|%.*d", 5, 42, -5, 42, 3, 7),
        BOTH("7", "%.*d", -1, 7),
        // Formats of the everyday call sites.
        BOTH("2024-01-05 0005 0f", "%4.4d-%02d-%02d %4.4d %02x", 2024, 1, 5, 5, 15),
        BOTH("ab007 rom/x.ibl", "%.*s%03d %s/%s.ibl", 2, "abc", 7, "rom", "x"),
    };
    check(cases, std::size(cases));
}

TEST(PrjPrintf, TextsAndCharacters) {
    const Case cases[] = {
        BOTH("   ab|ab   |", "%5s|%-5s|", "ab", "ab"),
        BOTH("a", "%.1s", "abc"),
        BOTH("(null)|(nu", "%s|%.3s", static_cast<const char*>(nullptr),
             static_cast<const char*>(nullptr)),
        NARROW("\xC3\xA9", "%s", "\xC3\xA9"),
        // The precision counts bytes; a character that does not fit is left out whole.
        NARROW("|\xC3\xA9", "%.1s|%.2s", "\xC3\xA9x", "\xC3\xA9x"),
        NARROW(" \xC3\xA9", "%3s", "\xC3\xA9"),
        BOTH(kError, "%s", "a\xFF"),
        BOTH(kError, "%s", "\xC0\x80"),          // overlong
        BOTH(kError, "%s", "\xED\xA0\x80"),      // surrogate
        BOTH(kError, "%s", "\xF4\x90\x80\x80"),  // above U+10FFFF
        BOTH(kError, "%s", "\xE3\x81"),          // cut by the terminator
        BOTH("A|  A|", "%c|%3c|", 65, 65),
        BOTH("A", "%c", 0x141),  // the low byte
        BOTH("||", "|%c|%.0c", 0, 65),
        BOTH(kError, "%c", 0xE9),
        BOTH("    %|%  |%|", "%5%|%-3%|%%|", 0),
        BOTH("k7", "%k%d", 7),
        NARROW("ab\xE3\x81\x82", "%ls", u"ab\u3042"),
        NARROW("a|a\xE3\x81\x82", "%.3ls|%.4ls", u"a\u3042", u"a\u3042"),
        NARROW("  \xE3\x81\x82", "%5ls", u"\u3042"),
        NARROW("\xED\xA0\x80", "%ls", u"\xD800"),  // each unit encoded on its own
        BOTH("(null)", "%ls", static_cast<const char16_t*>(nullptr)),
        NARROW("\xE3\x81\x82|\xC3\xA9", "%lc|%lc", 0x3042, 0xE9),
        // The end of the format inside a conversion ends the output.
        BOTH("ab", "ab%", 0),
        BOTH("ab", "ab%-5", 0),
        BOTH("ab", "ab%5.2l", 0),
    };
    check(cases, std::size(cases));
}

TEST(PrjPrintf, FixedStyle) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        BOTH("0.500000", "%f", 0.5),
        BOTH("0.000000|0.000000|+0.000000", "%f|%f|%+f", 0.0, -0.0, -0.0),
        // Round half up on the next digit.
        BOTH("0.3", "%.1f", 0.25),
        BOTH("3 2 1 2", "%.0f %.0f %.0f %.0f", 2.5, 2.4, 0.5, 1.5),
        BOTH("10.0", "%.1f", 9.96),
        BOTH("1.00", "%.2f", 1.005),  // stored as 1.00499999...
        BOTH("-1.500000", "%f", -1.5),
        BOTH("-0001.50|1.50    |", "%08.2f|%-8.2f|", -1.5, 1.5),
        BOTH("+2.0| 2.0|3.", "%+.1f|% .1f|%#.0f", 2.0, 2.0, 3.0),
        BOTH("     1234.50", "%12.2f", 1234.5),
        BOTH("1000000000000000.000000", "%f", 1e15),
        BOTH("0.1", "%.1f", 0.05),
        BOTH("1.500000 1.500000 1.500000", "%a %A %Lf", 1.5, 1.5, 1.5),
        BOTH("inf -inf -NAN -nan", "%f %f %F %f", inf, -inf, nan, nan),
        BOTH("     inf|inf     |inf|     inf|-INF", "%8f|%-8f|%+f|%08f|%E", inf, inf, inf, inf,
             -inf),
    };
    check(cases, std::size(cases));
}

TEST(PrjPrintf, ExponentAndGeneralStyle) {
    const Case cases[] = {
        BOTH("0.000000e+00", "%e", 0.0),
        BOTH("1.500000e+00", "%e", 1.5),
        BOTH("5e+00|5.e+00", "%.0e|%#.0e", 5.0, 5.0),
        BOTH("5.000000E-01", "%E", 0.5),
        BOTH("1.000000e+09 1.000000e+10", "%e %e", 1e9, 1e10),
        BOTH("1.000000e+100 1.000000e-300", "%e %e", 1e100, 1e-300),
        BOTH("-1.234568e+04", "%e", -12345.678),
        // A carry out of the first digit: "1", one fraction digit less, exponent + 1.
        BOTH("1e+01|1.00e+01", "%.0e|%.2e", 9.5, 9.999),
        BOTH("   +1.5e+00", "%+11.1e", 1.5),
        BOTH("4.940656e-324", "%e", 4.9406564584124654e-324),  // smallest subnormal
        BOTH("0.0001 1e-05", "%g %g", 0.0001, 0.00001),
        BOTH("100000 1e+06", "%g %g", 100000.0, 1000000.0),
        BOTH("5.000000 5", "%#g %.0g", 5.0, 5.0),
        // The precision counts digits after the point in both styles.
        BOTH("1234.56789 1.234567e+06 1.23e+02", "%g %g %.2g", 1234.56789, 1234567.0, 123.0),
        BOTH("0 0.5 1.5e-05 1E-10", "%g %g %g %G", 0.0, 0.5, 1.5e-5, 1e-10),
        BOTH("1.000000e+06", "%#g", 1e6),
    };
    check(cases, std::size(cases));
}

TEST(PrjPrintf, LongDigitRunsStayInsideTheDigitBuffer) {
    char buffer[1024];
    // 309 integer digits: more than the digit buffer holds.
    int32_t n = prj::snprintf(buffer, sizeof buffer, "%.0f", 1e308);
    EXPECT_EQ(n, 309);
    EXPECT_EQ(buffer[0], '1');
    n = prj::snprintf(buffer, sizeof buffer, "%f", DBL_MAX);
    EXPECT_EQ(n, 309 + 7);
    EXPECT_EQ(std::string(buffer).find_first_not_of("0123456789."), std::string::npos);
    // A long precision: digits beyond the buffer become zeros.
    n = prj::snprintf(buffer, sizeof buffer, "%.400f", 0.1);
    EXPECT_EQ(n, 402);
    EXPECT_EQ(std::string(buffer).rfind("0.1000000000000000", 0), 0u);
    EXPECT_EQ(std::string(buffer).find_first_not_of("0123456789.", 0), std::string::npos);
}

TEST(PrjPrintf, BoundedOutputCountsTheWholeText) {
    char buffer[8];
    std::memset(buffer, 'z', sizeof buffer);
    EXPECT_EQ(prj::snprintf(buffer, 4, "%d", 12345), 5);
    EXPECT_STREQ(buffer, "123");
    EXPECT_EQ(buffer[4], 'z');
    EXPECT_EQ(prj::snprintf(nullptr, 0, "%d", 12345), 5);
    EXPECT_EQ(prj::format_buffer(buffer, 1, "%s", "abc"), 3);
    EXPECT_STREQ(buffer, "");
    // Width padding beyond the buffer is counted, not stored.
    EXPECT_EQ(prj::snprintf(buffer, sizeof buffer, "%1000000d", 1), 1000000);
    EXPECT_STREQ(buffer, "       ");

    char16_t wide[4];
    EXPECT_EQ(prj::snwprintf(wide, 3, u"%d", 12345), 5);
    EXPECT_TRUE(std::u16string(wide) == u"12");
}

int32_t engine(char* buffer, size_t* capacity, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const int32_t r = prj::format_engine(buffer, capacity, format, args);
    va_end(args);
    return r;
}

TEST(PrjPrintf, EngineWritesNoTerminatorAndReportsTheCount) {
    char buffer[8] = "zzzzzzz";
    size_t capacity = 3;
    EXPECT_EQ(engine(buffer, &capacity, "abc%s", "def"), 6);
    EXPECT_EQ(capacity, 6u);
    EXPECT_EQ(std::string(buffer, 4), "abcz");
}

TEST(PrjPrintf, EncodingErrorKeepsWhatWasWrittenAndTerminates) {
    char buffer[16];
    std::memset(buffer, 'z', sizeof buffer);
    EXPECT_EQ(prj::snprintf(buffer, sizeof buffer, "ab%sc", "\xFF"), -1);
    EXPECT_STREQ(buffer, "ab");

    size_t capacity = sizeof buffer;
    EXPECT_EQ(engine(buffer, &capacity, "abcd%c", 0x80), -1);
    EXPECT_EQ(capacity, 4u);

    char16_t wide[16];
    // The 16-bit engine finds the bad continuation byte while converting.
    EXPECT_EQ(prj::snwprintf(wide, 16, u"x%sy", "a\xE3\x41\x41"), -1);
    EXPECT_TRUE(std::u16string(wide) == u"xa");
}

TEST(PrjPrintf, PrecisionBoundsTheReadOfUnterminatedTexts) {
    // Exactly sized heap blocks, so that a read past the precision is caught.
    std::unique_ptr<char[]> bytes(new char[3]{'a', 'b', '\xC3'});
    std::unique_ptr<char16_t[]> units(new char16_t[2]{u'a', u'\u3042'});
    char buffer[16];
    EXPECT_EQ(prj::snprintf(buffer, sizeof buffer, "[%.*s]", 2, bytes.get()), 4);
    EXPECT_STREQ(buffer, "[ab]");
    EXPECT_EQ(prj::snprintf(buffer, sizeof buffer, "[%.*s]", 3, bytes.get()), 4);
    EXPECT_STREQ(buffer, "[ab]");
    // "%ls" takes 16-bit text here, which the compiler's printf check does not know.
    const char* utf16_format = "[%.4ls]";
    EXPECT_EQ(prj::snprintf(buffer, sizeof buffer, utf16_format, units.get()), 6);
    EXPECT_STREQ(buffer, "[a\xE3\x81\x82]");
    char16_t wide[16];
    EXPECT_EQ(prj::snwprintf(wide, 16, u"[%.2ls]", units.get()), 4);
    EXPECT_TRUE(std::u16string(wide) == u"[a\u3042]");
}

TEST(PrjPrintf, WideEngineTextRules) {
    char16_t wide[32];
    // "%s" decodes UTF-8, one unit per character; the precision counts characters.
    EXPECT_EQ(prj::snwprintf(wide, 32, u"%.1s|%s|%3s", "\xC3\xA9x", "\xF0\x9F\x98\x80", "\xC3\xA9"),
              7);
    EXPECT_TRUE(std::u16string(wide) == u"\u00E9|\uF600|  \u00E9");
    EXPECT_EQ(prj::snwprintf(wide, 32, u"%.1ls|%lc|%lc", u"ab", 0x3042, 0), 4);
    EXPECT_TRUE(std::u16string(wide) == u"a|\u3042|");
    EXPECT_EQ(prj::snwprintf(wide, 32, u"%s", "\x80"), -1);
}

TEST(PrjPrintf, CountStoreSizes) {
    int8_t c8 = 0;
    int16_t c16 = 0;
    int32_t c32 = 0;
    int64_t c64 = -1;
    char buffer[32];
    const char* format = "abc%hhn%hn%n%lln|%ln";
    int32_t l32 = 0;
    EXPECT_EQ(prj::snprintf(buffer, sizeof buffer, format, &c8, &c16, &c32, &c64, &l32), 4);
    EXPECT_EQ(c8, 3);
    EXPECT_EQ(c16, 3);
    EXPECT_EQ(c32, 3);
    EXPECT_EQ(c64, 3);
    EXPECT_EQ(l32, 4);
    char16_t wide[8];
    c32 = 0;
    EXPECT_EQ(prj::snwprintf(wide, 8, u"ab%n", &c32), 2);
    EXPECT_EQ(c32, 2);
}

}  // namespace
