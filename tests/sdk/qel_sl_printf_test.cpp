// SDK formatted printing: the dialect against a table of cases, in every member.
#include "sl/qel_sl_printf.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace {

// The three members of one text width: bounded (512 characters), unbounded, counting.
int32_t bounded(char* b, const char* f, va_list a) { return qel::sl::vsnprintf(b, 512, f, a); }
// The 16-bit bounded member takes its size in bytes, so 512 units are passed as 1024; passing 512
// would cut the text at 255 characters and break the agreement with the unbounded member.
int32_t bounded(char16_t* b, const char16_t* f, va_list a) { return qel::sl::vsnwprintf(b, 1024, f, a); }
int32_t unbounded(char* b, const char* f, va_list a) { return qel::sl::vsprintf(b, f, a); }
int32_t unbounded(char16_t* b, const char16_t* f, va_list a) { return qel::sl::vswprintf(b, f, a); }
int32_t counting(const char* f, va_list a) { return qel::sl::vscprintf(f, a); }
int32_t counting(const char16_t* f, va_list a) { return qel::sl::vscwprintf(f, a); }

// Formats through the three members (which must agree); the text with every character
// above 0x7F shown as "#".
template <class C>
std::string all_members(const C* format, va_list ap)
{
    C b1[512], b2[512];
    va_list a2, a3;
    // A member that reads arguments through a va_list leaves it indeterminate for the caller, so
    // both copies have to be made before the first call.
    va_copy(a2, ap);
    va_copy(a3, ap);
    int32_t n1 = bounded(b1, format, ap);
    int32_t n2 = unbounded(b2, format, a2);
    int32_t n3 = counting(format, a3);
    va_end(a3);
    va_end(a2);
    EXPECT_EQ(std::basic_string<C>(b1), std::basic_string<C>(b2));
    // The cast also catches a negative result: it becomes a huge size that no text can equal.
    EXPECT_EQ(size_t(n1), std::basic_string<C>(b1).size());
    EXPECT_EQ(n2, n1);
    EXPECT_EQ(n3, n1);
    std::string s;
    // Only 16-bit units are masked as "#"; for 8-bit text the sizeof test settles it and bytes
    // above 0x7F pass through unchanged.
    for (int32_t i = 0; i < n1; ++i) s += sizeof(C) == 1 || b1[i] < 0x80 ? char(b1[i]) : '#';
    return s;
}

std::string fmt(const char* format, ...)
{
    va_list ap;
    va_start(ap, format);
    std::string s = all_members(format, ap);
    va_end(ap);
    return s;
}

std::string wfmt(const char16_t* format, ...)
{
    va_list ap;
    va_start(ap, format);
    std::string s = all_members(format, ap);
    va_end(ap);
    return s;
}

TEST(QelPrintf, Integers)
{
    EXPECT_EQ(fmt("%d|%i|%u", -42, 7, 4000000000u), "-42|7|4000000000");
    // "+" wins over the space flag in either order.
    EXPECT_EQ(fmt("%+d|% d|%+ d|% +d", 5, 5, 5, 5), "+5| 5| 5|+5");
    EXPECT_EQ(fmt("%+d", 2147483647), "+2147483647");
    // The minimum values have no positive counterpart in their own type, so they cover the digits
    // being taken without a signed overflow.
    EXPECT_EQ(fmt("%d|%lld", std::numeric_limits<int32_t>::min(), std::numeric_limits<long long>::min()),
              "-2147483648|-9223372036854775808");
    // Zeros go between the sign and the digits and count in the width; "-" overrides "0", so
    // "%-05d" pads with spaces on the right.
    EXPECT_EQ(fmt("%05d|%-05d|%5d|%-5d|", -42, 42, -42, 42), "-0042|42   |  -42|42   |");
    // A negative "*" width means left alignment in its absolute value: -6 gives "1" and five
    // spaces.
    EXPECT_EQ(fmt("%*d|%*d|", -6, 1, 4, 2), "1     |   2|");
    // The argument gives 1 and the digit 5 makes it 15: fourteen spaces and the "3".
    EXPECT_EQ(fmt("%*5d|", 1, 3), std::string(14, ' ') + "3|");  // digits continue a "*" width
    EXPECT_EQ(fmt("%1*d|", 3, 9), "  9|");  // "*" replaces the digits so far
    // "l" alone is 32 bits wide here, so 0x100000005 loses its top bit and prints 5; "ll" keeps
    // all 64 bits.
    EXPECT_EQ(fmt("%ld|%lld", 0x100000005LL, 0x100000005LL), "5|4294967301");
    // The value is reduced to the named width first: 511 is 0x1FF and leaves 255, 70000 - 65536
    // leaves 4464, and all ones in a signed type is -1.
    EXPECT_EQ(fmt("%hhu|%hu|%hhd|%hd", 511, 70000, 255, 65535), "255|4464|-1|-1");
    EXPECT_EQ(fmt("%llu", 18446744073709551615ull), "18446744073709551615");
}

TEST(QelPrintf, Hexadecimal)
{
    EXPECT_EQ(fmt("%x|%X|%#x|%#X", 255, 255, 255, 255), "ff|FF|0xff|0XFF");
    // The "0x" counts in the width, so "%#08x" has room for six digits; a zero value gets no
    // prefix.
    EXPECT_EQ(fmt("%#08x|%08x|%-#8x|%#x|%#8x", 255, 255, 255, 0, 255), "0x0000ff|000000ff|0xff    |0|    0xff");
    EXPECT_EQ(fmt("%llx", 0x123456789abcdefULL), "123456789abcdef");
    EXPECT_EQ(fmt("%p", nullptr), "0000000000000000");
    EXPECT_EQ(fmt("%#p", nullptr), "0x0000000000000000");
    // A pointer has sixteen digits of its own; width beyond that is filled with spaces even under
    // the "0" flag.
    EXPECT_EQ(fmt("%020p", reinterpret_cast<void*>(0xABC)), "    0000000000000abc");
}

TEST(QelPrintf, CharactersStringsAndOddConversions)
{
    // "%c" takes its flags and width but ignores them.
    EXPECT_EQ(fmt("%5c|%-3c|", 'A', 'B'), "A|B|");
    EXPECT_EQ(fmt("%05s|%-4s|%4s|", "ab", "ab", "ab"), "000ab|ab  |  ab|");
    EXPECT_EQ(fmt("%s", static_cast<const char*>(nullptr)), "(nullptr)");
    EXPECT_EQ(fmt("%.*d", 5), "%*d");  // no precision by "*": no argument taken
    EXPECT_EQ(fmt("100%%|%y|%"), "100%|%y|%");
    EXPECT_EQ(fmt("%0-5d", 3), "%-5d");  // a zero before another flag ends the flags
    // An unknown conversion consumes no argument, so the 1 is still there for "%d".
    EXPECT_EQ(fmt("%q%d", 1), "%q1");
    EXPECT_EQ(fmt("%-5"), "%");
    EXPECT_EQ(fmt(""), "");
}

TEST(QelPrintf, FixedPoint)
{
    // Without a precision "%f" prints three decimals, not the C library's six, and halves round
    // away from zero: 2.5 gives 3 and -2.5 gives -3.
    EXPECT_EQ(fmt("%f|%.0f|%.0f|%.0f|%.0f", 1.5, 2.5, -2.5, 0.5, 0.49), "1.500|3|-3|1|0");
    // The sign survives when the digits round to zero, and a fraction that rounds up carries into
    // the integer part.
    EXPECT_EQ(fmt("%f|%f|%.2f", -0.0, -0.0004, 0.999), "-0.000|-0.000|1.00");
    EXPECT_EQ(fmt("%+08.2f|% f|%-8.1f|%8.3f", 1.5, 2.0, -1.25, -3.14159), "+0001.50| 2.000|-1.3    |  -3.142");
    EXPECT_EQ(fmt("%.6f|%.10f", 123456.789, 0.1), "123456.789000|0.1000000000");
    double inf = std::numeric_limits<double>::infinity();
    double nan = std::numeric_limits<double>::quiet_NaN();
    // For infinity "+" is ignored and "0" pads with spaces, so no zeros end up in front of a word.
    EXPECT_EQ(fmt("%f|%+f|%06f|%f", inf, inf, -inf, nan), "inf|inf|  -inf|nan");
    EXPECT_EQ(fmt("%f", -nan), "-nan");
    // Magnitudes of 2^63 and more: the integer part saturates and no fraction is taken.
    EXPECT_EQ(fmt("%.1f|%.1f", 1.21833e23, -1e30), "9223372036854775807.0|-9223372036854775808.0");
}

TEST(QelPrintf, ExponentAndGeneral)
{
    // The exponent has three digits, and "%e" ignores both "+" and the width.
    EXPECT_EQ(fmt("%e|%+e|%20e|%E", 15.0, 15.0, 15.0, 15.0), "1.500000e+001|1.500000e+001|1.500000e+001|1.500000E+001");
    EXPECT_EQ(fmt("%e|%e|%.2e|%e", 0.0, 0.00125, -123456.0, 1e10), "0.000000e+000|1.250000e-003|-1.23e+005|1.000000e+010");
    EXPECT_EQ(fmt("%.0e|%.1e", 9.6, 9.96), "10e+000|10.0e+000");  // the mantissa is not renormalised
    EXPECT_EQ(fmt("%e|%e", std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()), "inf|-inf");
    // "%g" keeps trailing zeros. 0.0001 and 1000000 are still fixed, while 1234567 and zero take
    // the exponent form.
    EXPECT_EQ(fmt("%g|%g|%g|%g|%g", 1.5, 0.0001, 1000000.0, 1234567.0, 0.0),
              "1.500000|0.000100|1000000.000000|1.234567e+006|0.000000e+000");
    // The precision moves the upper limit: with ".2", 123 already needs an exponent. Unlike "%e",
    // "%g" honours "+" here.
    EXPECT_EQ(fmt("%G|%.2g|%+g|%g", 0.000015, 123.0, 2.0, std::numeric_limits<double>::quiet_NaN()),
              "1.500000E-005|1.23e+002|+2.000000|nan");
}

TEST(QelPrintf, BoundedSizes)
{
    char buf[8];
    std::memset(buf, 'x', sizeof buf);
    EXPECT_EQ(qel::sl::snprintf(buf, 0, "abc"), 0);
    EXPECT_EQ(buf[0], 'x');
    EXPECT_EQ(qel::sl::snprintf(buf, 1, "abc"), 0);
    EXPECT_EQ(buf[0], 0);
    EXPECT_EQ(qel::sl::snprintf(buf, 4, "abc"), 3);
    EXPECT_STREQ(buf, "abc");
    // A cut text returns the characters written, not the length needed as in standard C, so 3 is
    // the result for "abc" and "abcd" alike; the counting members give the full length.
    EXPECT_EQ(qel::sl::snprintf(buf, 4, "abcd"), 3);
    EXPECT_STREQ(buf, "abc");
    EXPECT_EQ(qel::sl::snprintf(buf, 4, "a%dz", 123), 3);  // cut inside a conversion
    EXPECT_STREQ(buf, "a12");
    EXPECT_EQ(qel::sl::snprintf(buf, 6, "%5s|", "ab"), 5);
    EXPECT_STREQ(buf, "   ab");
    EXPECT_EQ(qel::sl::snprintf_n(buf, 3, "%d", 12345), 2);
    EXPECT_STREQ(buf, "12");

    char16_t w[1100];
    std::u16string long_text(1500, u'q');
    // 2080 bytes are 1040 units: 1039 characters and the terminator.
    EXPECT_EQ(qel::sl::snwprintf(w, 2080, u"%s", long_text.c_str()), 1039);
    EXPECT_EQ(w[1039], 0);
    // One byte holds no whole unit, so the count is 0.
    EXPECT_EQ(qel::sl::snwprintf(w, 1, u"abc"), 0);
    EXPECT_EQ(qel::sl::snwprintf(w, 7, u"abcdef"), 2);  // 7 bytes: 3 units, 2 characters
    EXPECT_EQ(std::u16string(w), u"ab");
    // The "_n" member counts units, not bytes: 3 leaves two characters, where 3 bytes would leave
    // none.
    EXPECT_EQ(qel::sl::snwprintf_n(w, 3, u"abcdef"), 2);
}

TEST(QelPrintf, Utf16MembersFollowTheSameDialect)
{
    EXPECT_EQ(wfmt(u"%d|%05.1f|%#x|%e|%g|%s|%c|%%|%.*d", -7, 2.25, 255, 15.0, 0.0, u"t\u3042", u'\u3042'),
              "-7|002.3|0xff|1.500000e+001|0.000000e+000|t#|#|%|%*d");
    EXPECT_EQ(wfmt(u"%z\u3042"), "%z#");
    EXPECT_EQ(wfmt(u"%s", static_cast<const char16_t*>(nullptr)), "(nullptr)");
}

TEST(QelPrintf, CountingMatchesWritingWithCharacters)
{
    // The count includes padding and single characters: 1 + 5 + 1 + 3.
    EXPECT_EQ(qel::sl::scprintf("%c%5d%c%s", 'a', 42, 'b', "xyz"), 10);
    EXPECT_EQ(qel::sl::scwprintf(u"%c%-4d%c", u'a', 1, u'b'), 6);
}

TEST(QelPrintf, Utf8Normalisation)
{
    EXPECT_TRUE(qel::sl::is_utf8("plain"));
    EXPECT_TRUE(qel::sl::is_utf8("\xE3\x81\x82\x82"));   // settled by the first three-byte form
    // A lead byte cut off by the terminator still passes as UTF-8.
    EXPECT_TRUE(qel::sl::is_utf8("\xF0"));
    EXPECT_TRUE(qel::sl::is_utf8("\xA1\xC1"));           // skipped bytes
    EXPECT_TRUE(qel::sl::is_utf8("\xC3\xA9x"));
    EXPECT_FALSE(qel::sl::is_utf8("\x82\xA0"));          // Shift-JIS lead in 0x80-0x9F
    EXPECT_FALSE(qel::sl::is_utf8("\xC3" "A"));
    EXPECT_FALSE(qel::sl::is_utf8("\xE3\x41\x42"));

    char buf[64];
    // Each argument is judged by itself: the Shift-JIS one grows from two bytes to three, the
    // UTF-8 one is kept, so 1 + 3 + 1 + 3 + 1 = 9.
    EXPECT_EQ(qel::sl::snprintf_utf8(buf, sizeof buf, "<%s|%s>", "\x82\xA0", "\xE3\x81\x84"), 9);
    EXPECT_STREQ(buf, "<\xE3\x81\x82|\xE3\x81\x84>");
    EXPECT_EQ(qel::sl::scprintf_utf8("%s", "\x82\xA0\x82\xA2"), 6);
    // A Shift-JIS format is converted first.
    EXPECT_EQ(qel::sl::snprintf_utf8(buf, sizeof buf, "\x82\xA0%d", 5), 4);
    // The literal is split because "5" would otherwise be read as another digit of the hex escape.
    EXPECT_STREQ(buf, "\xE3\x81\x82" "5");
    // The plain member leaves the bytes alone.
    EXPECT_EQ(qel::sl::snprintf(buf, sizeof buf, "%s", "\x82\xA0"), 2);
}

}  // namespace
