// The framework's number parsers: range and C-string forms, 8-bit and 16-bit text.
#include <gtest/gtest.h>

#include <bit>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <string>

#include "fw/prj/prj_strto.h"

namespace {

// Each byte goes through unsigned char first, so a byte such as 0xFF becomes the unit 0x00FF and
// is not sign-extended to 0xFFFF. One byte gives one unit, which lets the callers compare lengths
// and stop positions of both widths directly.
std::u16string widen(const char* s)
{
    std::u16string out;
    for (; *s; ++s) out += static_cast<char16_t>(static_cast<unsigned char>(*s));
    return out;
}

// Parses the whole text as a range of both widths and as a C string; all must agree.
struct DoubleResult {
    double value;
    size_t used;
    bool range_error;
};

// The range forms take their end by reference: on entry it is the limit, on return the place where
// parsing stopped. The 8-bit range result is the reference, and the wide and C-string parses are
// checked against it. The text must be terminated, because its length is taken with strlen.
DoubleResult parse_double(const char* text)
{
    const size_t n = std::strlen(text);
    // The parsers set errno on a range error and do not reset it, so it is cleared before each of
    // the three parses. Otherwise an ERANGE from one would be counted for the next.
    errno = 0;
    const char* end = text + n;
    const double r = prj::range_strtod(text, end);
    // errno has to be captured here, before the wide parse below clears it again.
    const DoubleResult result{r, static_cast<size_t>(end - text), errno == ERANGE};

    const std::u16string wide = widen(text);
    errno = 0;
    const char16_t* wend = wide.data() + n;
    const double w = prj::range_strtod(wide.data(), wend);
    // Bit patterns are compared because a NaN never equals itself and -0.0 equals 0.0; comparing
    // values would fail on the first and miss a difference in the second.
    EXPECT_EQ(std::bit_cast<uint64_t>(w), std::bit_cast<uint64_t>(r)) << text;
    EXPECT_EQ(static_cast<size_t>(wend - wide.data()), result.used) << text;
    EXPECT_EQ(errno == ERANGE, result.range_error) << text;

    errno = 0;
    const char* stop = nullptr;
    const double c = prj::strtod(text, &stop);
    EXPECT_EQ(std::bit_cast<uint64_t>(c), std::bit_cast<uint64_t>(r)) << text;
    EXPECT_EQ(static_cast<size_t>(stop - text), result.used) << text;
    EXPECT_EQ(errno == ERANGE, result.range_error) << text;
    return result;
}

TEST(PrjStrto, DoubleSyntaxAndStopPositions)
{
    struct Case {
        const char* text;
        double value;
        size_t used;
    };
    // Skipped blanks and the sign count as used once a number follows: two blanks plus "-12.5e1"
    // make 9. If no digit is found, used is 0 even after blanks or a sign. An exponent mark
    // without digits is given back, so "1e+" uses only the '1'.
    const Case cases[] = {
        {"  -12.5e1x", -125.0, 9},
        {"1e", 1.0, 1},
        {"1e+", 1.0, 1},
        {"1E-2", 0.01, 4},
        {".5", 0.5, 2},
        {"5.", 5.0, 2},
        {"1.2.3", 1.2, 3},
        {".", 0.0, 0},
        {"-", 0.0, 0},
        {"  +x", 0.0, 0},
        {"", 0.0, 0},
        {"1e4294967297", 10.0, 12},  // the exponent wraps in 32 bits
        {"0.000123e3", 0.123, 10},
    };
    for (const Case& c : cases) {
        const DoubleResult r = parse_double(c.text);
        // This comparison tolerates a few units in the last place, since digit-by-digit
        // accumulation does not promise the correctly rounded value.
        EXPECT_DOUBLE_EQ(r.value, c.value) << c.text;
        EXPECT_EQ(r.used, c.used) << c.text;
        EXPECT_FALSE(r.range_error) << c.text;
    }
}

TEST(PrjStrto, DigitsAccumulateOneAtATime)
{
    // The correctly rounded value would end in ...D18.
    EXPECT_EQ(std::bit_cast<uint64_t>(parse_double("3.14159265358979323846").value), 0x400921FB54442D17ull);
    // Past the accumulation threshold digits before the point only raise the exponent.
    const std::string big = "1" + std::string(320, '0');
    errno = 0;
    // A 1 with 320 zeros is 1e320, above the largest double of about 1.8e308, so the value becomes
    // infinite although the text has no exponent.
    EXPECT_TRUE(std::isinf(parse_double(big.c_str()).value));
    // 17 digits plus 292 zeros make 309 digits, which is 1.7976931348623157e308, the largest
    // finite double. It must pass without a range error.
    const std::string near_max = "17976931348623157" + std::string(292, '0');
    const DoubleResult r = parse_double(near_max.c_str());
    EXPECT_FALSE(r.range_error);
    // The ratio makes the tolerance relative. Neighbouring doubles of this size lie about 2e292
    // apart, so an absolute tolerance would mean nothing.
    EXPECT_NEAR(r.value / 1.7976931348623157e308, 1.0, 1e-15);
}

TEST(PrjStrto, ZerosOverflowAndUnderflow)
{
    DoubleResult r = parse_double("-0");
    // The sign needs its own check, because -0.0 == 0 holds.
    EXPECT_TRUE(r.value == 0 && std::signbit(r.value));
    // Zero digits stay zero whatever the exponent, so an exponent that overflows with "1e400"
    // raises no error here.
    r = parse_double("0e400");
    EXPECT_EQ(r.value, 0.0);
    EXPECT_FALSE(r.range_error);

    r = parse_double("1e400");
    EXPECT_EQ(r.value, HUGE_VAL);
    EXPECT_TRUE(r.range_error);
    r = parse_double("-1e400");
    EXPECT_EQ(r.value, -HUGE_VAL);
    EXPECT_TRUE(r.range_error);
    // Underflow gives positive zero even for negative text, unlike "-0", which keeps its sign.
    // 1e-310 would fit as a subnormal double, but it is turned into zero with ERANGE like the
    // others.
    for (const char* tiny : {"1e-400", "-1e-400", "1e-310"}) {
        r = parse_double(tiny);
        EXPECT_TRUE(r.value == 0 && !std::signbit(r.value)) << tiny;
        EXPECT_TRUE(r.range_error) << tiny;
    }
    r = parse_double("3e-308");
    EXPECT_DOUBLE_EQ(r.value, 3e-308);
    EXPECT_FALSE(r.range_error);
    // The divisor 10^324 is infinite in double precision, so this smallest normal value
    // underflows although it is in range.
    r = parse_double("2.2250738585072014e-308");
    // The 16 digits after the point add to the exponent's 308, which gives the 324 of the divisor.
    EXPECT_EQ(r.value, 0.0);
    EXPECT_TRUE(r.range_error);

    // errno is never cleared.
    errno = EDOM;
    const char* end = "1" + 1;
    prj::range_strtod("1", end);
    EXPECT_EQ(errno, EDOM);
}

TEST(PrjStrto, InfinityAndNanWords)
{
    struct Case {
        const char* text;
        int kind;  // 1 +inf, -1 -inf, 0 NaN
        size_t used;
    };
    // An incomplete longer form falls back to the short word: "infin" uses 3 characters, as "inf"
    // does. The part in parentheses after nan counts only if it is closed and holds nothing but
    // letters, digits or underscores, so "nan(12" and "nan(a-b)" also stop after 3.
    const Case cases[] = {
        {"infinity", 1, 8}, {"INF", 1, 3},  {"-Inf", -1, 4},     {"infin", 1, 3},
        {" +iNfInItYx", 1, 10}, {"nan(123)", 0, 8}, {"nan(12", 0, 3}, {"nan(a_Z9)x", 0, 9},
        {"nan(a-b)", 0, 3}, {"-nan", 0, 4},  {"NaN()", 0, 5},
    };
    for (const Case& c : cases) {
        const DoubleResult r = parse_double(c.text);
        EXPECT_EQ(r.used, c.used) << c.text;
        EXPECT_FALSE(r.range_error) << c.text;
        if (c.kind == 0) {
            // One fixed quiet NaN is expected for all these rows: the text in parentheses does not
            // reach the payload, and the minus of "-nan" is consumed without setting the sign bit.
            EXPECT_EQ(std::bit_cast<uint64_t>(r.value), 0x7FF8000000000000ull) << c.text;
        } else {
            EXPECT_EQ(r.value, c.kind * HUGE_VAL) << c.text;
        }
    }
    // A range that ends inside the word parses nothing.
    const char* text = "INFINITY";
    // Only "IN" is visible here. The end is moved back to the start, which is how a caller sees
    // that nothing was parsed.
    const char* end = text + 2;
    EXPECT_EQ(prj::range_strtod(text, end), 0.0);
    EXPECT_EQ(end, text);
    // Seven characters show "INFINIT", one short of the long word, so only "INF" is taken.
    end = text + 7;
    EXPECT_EQ(prj::range_strtod(text, end), HUGE_VAL);
    EXPECT_EQ(end, text + 3);
    const char* nan_text = "nan(1)";
    // The limit hides the closing parenthesis, although it follows in memory. Reading past the
    // limit would give 6 instead of 3.
    end = nan_text + 5;
    EXPECT_TRUE(std::isnan(prj::range_strtod(nan_text, end)));
    EXPECT_EQ(end, nan_text + 3);
}

TEST(PrjStrto, FloatAndLongDoubleForms)
{
    const char* text = "3.4028235e38";
    const char* end = text + std::strlen(text);
    errno = 0;
    // This is the largest finite float, so narrowing to float must not report a range error.
    EXPECT_EQ(prj::range_strtof(text, end), 3.4028235e38f);
    EXPECT_EQ(errno, 0);

    errno = 0;
    // 3.5e38 is an ordinary double but lies above the float maximum of about 3.4e38, so the float
    // form has to apply its own limit.
    EXPECT_EQ(prj::strtof("3.5e38"), HUGE_VALF);
    EXPECT_EQ(errno, ERANGE);
    errno = 0;
    // The smallest normal float is about 1.18e-38. 1e-39 would fit as a subnormal, but it becomes
    // zero with ERANGE, as in the double form.
    EXPECT_EQ(prj::strtof("1e-39"), 0.0f);
    EXPECT_EQ(errno, ERANGE);
    const char16_t* stop = nullptr;
    EXPECT_EQ(std::bit_cast<uint32_t>(prj::strtof(u"nan", &stop)), 0x7FC00000u);
    EXPECT_EQ(prj::strtof(u"0.25"), 0.25f);

    // The long double form carries only double precision. Where long double is wider, comparing
    // with 0.1L would fail.
    EXPECT_EQ(prj::strtold("0.1"), static_cast<long double>(0.1));
    const char16_t* wide = u"-2.5";
    const char16_t* wend = wide + 4;
    EXPECT_EQ(prj::range_strtold(wide, wend), -2.5L);
}

TEST(PrjStrto, IntegerPrefixesAndBases)
{
    struct Case {
        const char* text;
        int base;
        int64_t value;
        size_t used;
    };
    // Base 0 reads the prefix: "0x1F" is 31, "012" is octal 10, and "089" stops after the 0
    // because 8 is no octal digit. A range holding just "0x" uses nothing, while "0xg" uses the
    // '0'. Odd bases are not refused: base 1 accepts only zeros, base 40 gives 35 * 40 + 35 = 1435
    // for "zz", and base -3 has no valid digit.
    const Case cases[] = {
        {"0x", 0, 0, 0},        {"0xg", 0, 0, 1},     {"0x1F", 0, 31, 4},  {"0X1f", 16, 31, 4},
        {"0x1F", 10, 0, 1},     {"012", 0, 10, 3},    {"089", 0, 0, 1},    {"  -42z", 10, -42, 5},
        {"+7", 10, 7, 2},       {"-", 10, 0, 0},      {"  ", 10, 0, 0},    {"", 10, 0, 0},
        {"z", 36, 35, 1},       {"101", 2, 5, 3},     {"0001", 1, 0, 3},   {"zz", 40, 35 * 40 + 35, 2},
        {"12", -3, 0, 0},       {"1", 0, 1, 1},
    };
    for (const Case& c : cases) {
        const char* end = c.text + std::strlen(c.text);
        EXPECT_EQ(prj::range_strtoll(c.text, end, c.base), c.value) << c.text << " base " << c.base;
        EXPECT_EQ(static_cast<size_t>(end - c.text), c.used) << c.text << " base " << c.base;

        const std::u16string wide = widen(c.text);
        const char16_t* wend = wide.data() + wide.size();
        EXPECT_EQ(prj::range_strtoimax(wide.data(), wend, c.base), c.value) << c.text;
        EXPECT_EQ(static_cast<size_t>(wend - wide.data()), c.used) << c.text;
    }
    // Without an end the terminator after "0x" is simply no digit: the '0' is taken.
    const char* stop = nullptr;
    const char* zx = "0x";
    EXPECT_EQ(prj::strtol(zx, &stop, 0), 0);
    EXPECT_EQ(stop, zx + 1);
    // A terminator is never a digit, whatever the base.
    const char* nine = "9";
    EXPECT_EQ(prj::strtoull(nine, &stop, 200), 9u);
    EXPECT_EQ(stop, nine + 1);
}

TEST(PrjStrto, IntegerLimits)
{
    struct Case {
        const char* text;
        int which;  // 0 strtol, 1 strtoul, 2 strtoll, 3 strtoull
        // Signed results are sign-extended to 64 bits, so one column serves all four functions:
        // -2147483648 is stored as 0xFFFFFFFF80000000.
        uint64_t bits;
        bool range_error;
    };
    // The strtol and strtoul forms have 32-bit limits even where the platform's long has 64 bits.
    // For the unsigned forms a minus sign alone is no range error: "-1" wraps to the maximum, and
    // only a magnitude that does not fit sets ERANGE.
    const Case cases[] = {
        {"2147483647", 0, 0x7FFFFFFF, false},
        {"2147483648", 0, 0x7FFFFFFF, true},
        {"-2147483648", 0, 0xFFFFFFFF80000000ull, false},
        {"-2147483649", 0, 0xFFFFFFFF80000000ull, true},
        {"4294967295", 1, 0xFFFFFFFF, false},
        {"4294967296", 1, 0xFFFFFFFF, true},
        {"-4294967296", 1, 0, true},
        {"-1", 1, 0xFFFFFFFF, false},
        {"0xFFFFFFFF", 1, 0xFFFFFFFF, false},
        {"9223372036854775807", 2, 0x7FFFFFFFFFFFFFFFull, false},
        {"9223372036854775808", 2, 0x7FFFFFFFFFFFFFFFull, true},
        {"-9223372036854775808", 2, 0x8000000000000000ull, false},
        {"-9223372036854775809", 2, 0x8000000000000000ull, true},
        {"18446744073709551615", 3, 0xFFFFFFFFFFFFFFFFull, false},
        {"18446744073709551616", 3, 0xFFFFFFFFFFFFFFFFull, true},
        {"-18446744073709551616", 3, 0, true},
        {"-1", 3, 0xFFFFFFFFFFFFFFFFull, false},
    };
    for (const Case& c : cases) {
        errno = 0;
        const char* stop = nullptr;
        uint64_t got = 0;
        const char* end = c.text + std::strlen(c.text);
        // The range call overwrites its end, so it gets a copy and the original stays as the
        // expected stop position.
        const char* range_end = end;
        uint64_t ranged = 0;
        switch (c.which) {
        case 0:
            // The cast through int64_t extends the sign before the value becomes unsigned, which
            // the expected bits rely on.
            got = static_cast<uint64_t>(static_cast<int64_t>(prj::strtol(c.text, &stop, 0)));
            ranged = static_cast<uint64_t>(static_cast<int64_t>(prj::range_strtol(c.text, range_end, 0)));
            break;
        case 1:
            got = prj::strtoul(c.text, &stop, 0);
            ranged = prj::range_strtoul(c.text, range_end, 0);
            break;
        case 2:
            got = static_cast<uint64_t>(prj::strtoll(c.text, &stop, 10));
            ranged = static_cast<uint64_t>(prj::range_strtoll(c.text, range_end, 10));
            break;
        default:
            got = prj::strtoull(c.text, &stop, 10);
            ranged = prj::range_strtoumax(c.text, range_end, 10);
            break;
        }
        EXPECT_EQ(got, c.bits) << c.text;
        EXPECT_EQ(ranged, c.bits) << c.text;
        EXPECT_EQ(errno == ERANGE, c.range_error) << c.text;
        EXPECT_EQ(stop, end) << c.text;
        EXPECT_EQ(range_end, end) << c.text;
    }
    // Digits after an overflow are consumed without being accumulated.
    const char* many = "999999999999999999999999x";
    const char* stop = nullptr;
    errno = 0;
    EXPECT_EQ(prj::strtoul(many, &stop, 10), 0xFFFFFFFFu);
    // All 24 nines are consumed, so the caller continues at the 'x' and not in the middle of the
    // number.
    EXPECT_EQ(stop, many + 24);
    EXPECT_EQ(errno, ERANGE);
}

TEST(PrjStrto, WideTextStopsAtUnitsBeyondTheDigitTable)
{
    const char16_t text[] = u"12\u0131" u"3";  // U+0131 has 0x31 ('1') in its low byte
    const char16_t* stop = nullptr;
    EXPECT_EQ(prj::strtoul(text, &stop, 10), 12u);
    EXPECT_EQ(stop, text + 2);
    // The tab is skipped as a blank, but the ideographic space U+3000 is not. With no digit found,
    // the stop position returns to the start of the text, before the tab.
    const char16_t spaced[] = u"\t\u3000" u"5";
    EXPECT_EQ(prj::strtol(spaced, &stop, 10), 0);
    EXPECT_EQ(stop, spaced);
    // U+FF10 is the fullwidth zero. Only ASCII digits count, so the result is 1 and not 10.
    const char16_t fullwidth[] = u"1\uFF10";
    EXPECT_EQ(prj::strtod(fullwidth, &stop), 1.0);
    EXPECT_EQ(stop, fullwidth + 1);
}

}  // namespace
