// SDK number parsing: the floating-point, radix and decimal rules, each checked in the 8-bit
// and the UTF-16 form on the same text.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

#include "sl/qel_sl_number.h"

namespace {

// The SDK's routines, not the C library's of the same names.
using qel::sl::strtod;
using qel::sl::wcstod;
using qel::sl::strtof;
using qel::sl::wcstof;
using qel::sl::atof;
using qel::sl::wtof;
using qel::sl::atoff;
using qel::sl::wtoff;
using qel::sl::strtoll;
using qel::sl::wcstoll;
using qel::sl::strtol;
using qel::sl::wcstol;
using qel::sl::strtoull;
using qel::sl::wcstoull;
using qel::sl::strtoul;
using qel::sl::wcstoul;
using qel::sl::atoll;
using qel::sl::wtoll;
using qel::sl::atoi;
using qel::sl::wtoi;
using qel::sl::atoull;
using qel::sl::wtoull;
using qel::sl::atoui;
using qel::sl::wtoui;

std::u16string wide(const char* text)
{
    std::u16string out;
    for (const char* p = text; *p; ++p) out += char16_t(static_cast<unsigned char>(*p));
    return out;
}

uint64_t bits_of(double v)
{
    uint64_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

struct DoubleCase {
    const char* text;
    double value;
    int end;  // offset of the end position
};

TEST(QelSlNumber, FloatingPointRuleInBothWidths)
{
    const double inf = std::numeric_limits<double>::infinity();
    const DoubleCase cases[] = {
        {"  -1.25e+2xyz", -125.0, 10},
        {"1e5", 100000.0, 3},
        {"inf", inf, 3},
        {"-infinity", -inf, 4},
        {"INF", 0.0, 0},       // only lower case is recognised
        {".5", 0.5, 2},
        {"5.", 5.0, 2},
        {"1e-400", 0.0, 6},    // applied in steps of 256
        {"0x10", 0.0, 1},      // no hexadecimal form
        {"\t+3.75", 3.75, 6},
        {"\n1", 0.0, 0},       // only spaces and tabs are skipped
        {"  -.e5", -0.0, 3},   // no digit: the end stands after the sign
        {"2e", 2.0, 2},        // a bare exponent letter is consumed
        {"0e999999999999999999999", 0.0, 23},
    };
    for (const DoubleCase& c : cases) {
        char* end = nullptr;
        const double v = strtod(c.text, &end);
        EXPECT_EQ(bits_of(v), bits_of(c.value)) << c.text << " gave " << v;
        EXPECT_EQ(end - c.text, c.end) << c.text;

        const std::u16string w = wide(c.text);
        char16_t* wend = nullptr;
        EXPECT_EQ(bits_of(wcstod(w.c_str(), &wend)), bits_of(c.value)) << c.text;
        EXPECT_EQ(wend - w.c_str(), c.end) << c.text;
    }

    // NaN keeps its sign; the quiet NaN has only the top fraction bit.
    EXPECT_EQ(bits_of(strtod("-nan", nullptr)), 0xFFF8000000000000ull);
    EXPECT_EQ(bits_of(atof("nan")), 0x7FF8000000000000ull);
    // A huge negative exponent ends at once instead of stepping through it.
    std::string long_exponent = "1e-" + std::string(400, '9');
    EXPECT_EQ(atof(long_exponent.c_str()), 0.0);
    EXPECT_EQ(strtof("0.1", nullptr), 0.1f);
    EXPECT_EQ(wtoff(u"2.5"), 2.5f);
    EXPECT_EQ(wtof(u"\uFF11"), 0.0);  // a full-width digit is no digit
}

struct RadixCase {
    const char* text;
    uint32_t base;
    int64_t value;
    int end;
};

TEST(QelSlNumber, RadixRuleForSignedSixtyFourBits)
{
    const int64_t max = std::numeric_limits<int64_t>::max();
    const int64_t min = std::numeric_limits<int64_t>::min();
    const RadixCase cases[] = {
        {"0x1A", 0, 26, 4},
        {"0x1A", 16, 26, 4},
        {"010", 0, 8, 3},
        {"0x", 16, 0, 0},  // the prefix alone is no number
        {"9223372036854775808", 10, max, 19},
        {"-9223372036854775808", 10, min, 20},
        {"-9223372036854775809", 10, min, 20},
        {"99999999999999999999999", 10, max, 23},  // overflowing digits are consumed
        {" \t\n\v\f\r-z", 36, -35, 8},
        {"12", 1, 0, 0},
        {"12", 37, 0, 0},
        {"- 5", 10, 0, 0},
        {"1012", 2, 5, 3},
    };
    for (const RadixCase& c : cases) {
        char* end = nullptr;
        EXPECT_EQ(strtoll(c.text, c.base, &end), c.value) << c.text;
        EXPECT_EQ(end - c.text, c.end) << c.text;
        const std::u16string w = wide(c.text);
        char16_t* wend = nullptr;
        EXPECT_EQ(wcstoll(w.c_str(), c.base, &wend), c.value) << c.text;
        EXPECT_EQ(wend - w.c_str(), c.end) << c.text;
        // Without an end pointer an overflowing scan stops early; the value is the same.
        EXPECT_EQ(strtoll(c.text, c.base, nullptr), c.value) << c.text;
    }
    EXPECT_EQ(strtoll(nullptr, 10, nullptr), 0);
}

TEST(QelSlNumber, RadixRuleClampsEachWidth)
{
    EXPECT_EQ(strtol("2147483648", 10, nullptr), 2147483647);
    EXPECT_EQ(strtol("-2147483648", 10, nullptr), std::numeric_limits<int32_t>::min());
    EXPECT_EQ(strtoul("4294967296", 10, nullptr), 0xFFFFFFFFu);
    EXPECT_EQ(strtoul("-1", 10, nullptr), 0xFFFFFFFFu);
    EXPECT_EQ(strtoull("-1", 10, nullptr), ~0ull);
    EXPECT_EQ(strtoull("-18446744073709551616", 10, nullptr), 1u);  // overflow, then negated
    EXPECT_EQ(strtoull("ffffffffffffffff", 16, nullptr), ~0ull);
    EXPECT_EQ(wcstoul(u"0XfF", 0, nullptr), 255u);
    EXPECT_EQ(wcstol(u"-7", 8, nullptr), -7);
    EXPECT_EQ(wcstoull(u"777", 8, nullptr), 511u);
}

TEST(QelSlNumber, DecimalRuleInBothWidths)
{
    struct Case {
        const char* text;
        int32_t i;
        uint32_t u;
        int64_t ll;
        uint64_t ull;
    };
    const Case cases[] = {
        {" \n-42abc", -42, uint32_t(-42), -42, uint64_t(-42)},
        {"0x10", 0, 0, 0, 0},
        {"99999999999", 2147483647, 0xFFFFFFFFu, 99999999999, 99999999999},
        {"-5", -5, 0xFFFFFFFBu, -5, ~0ull - 4},
        {"-99999999999", std::numeric_limits<int32_t>::min(), 1u, -99999999999, uint64_t(-99999999999)},
        {"-2147483648", std::numeric_limits<int32_t>::min(), 2147483648u, -2147483648LL, uint64_t(-2147483648LL)},
        {"+", 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        const std::u16string w = wide(c.text);
        EXPECT_EQ(atoi(c.text), c.i) << c.text;
        EXPECT_EQ(wtoi(w.c_str()), c.i) << c.text;
        EXPECT_EQ(atoui(c.text), c.u) << c.text;
        EXPECT_EQ(wtoui(w.c_str()), c.u) << c.text;
        EXPECT_EQ(atoll(c.text), c.ll) << c.text;
        EXPECT_EQ(wtoll(w.c_str()), c.ll) << c.text;
        EXPECT_EQ(atoull(c.text), c.ull) << c.text;
        EXPECT_EQ(wtoull(w.c_str()), c.ull) << c.text;
    }
    EXPECT_EQ(atoi(nullptr), 0);
    EXPECT_EQ(atoll("9223372036854775808"), std::numeric_limits<int64_t>::max());
    EXPECT_EQ(atoull("18446744073709551616"), ~0ull);
}

}  // namespace
