// The framework's string utilities.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "fw/prj/prj_string.h"

namespace {

// Builds a string from byte values, zeros included. Taking unsigned char lets callers write 0xAB
// directly, which would be a narrowing error in a list of signed char.
std::string bytes(std::initializer_list<unsigned char> list)
{
    return std::string(list.begin(), list.end());
}

TEST(PrjString, CompareOrdersPrefixesFirstAndFoldsOnlyAsciiLetters)
{
    EXPECT_LT(prj::compare_range("ab", 2, "abc", 3), 0);
    EXPECT_GT(prj::compare_range("abc", 3, "ab", 2), 0);
    EXPECT_EQ(prj::compare_range("", 0, "", 0), 0);
    // Bytes compare unsigned.
    EXPECT_GT(prj::compare_range("\xE0", 1, "a", 1), 0);
    // The 16-bit form is held to exactly 1 and -1, while for the 8-bit form above only the sign is
    // checked.
    EXPECT_EQ(prj::compare_range(u"\xFF01", 1, u"a", 1), 1);
    EXPECT_EQ(prj::compare_range(u"ab", 2, u"abc", 3), -1);

    EXPECT_LT(prj::compare_range_nocase("ABC", 3, "abd", 3), 0);
    EXPECT_EQ(prj::compare_range_nocase("Ab", 2, "aB", 2), 0);
    EXPECT_LT(prj::compare_range_nocase("", 0, "a", 1), 0);
    // Both sides fold to lower case before the subtraction, giving -1. The raw bytes would give 97
    // - 66 = 31 and reverse the order.
    EXPECT_EQ(prj::compare_range_nocase("a", 1, "B", 1), 'a' - 'b');
    EXPECT_EQ(prj::compare_range_nocase(u"INF", 3, u"inf", 3), 0);
    EXPECT_LT(prj::compare_range_nocase(u"", 0, u"a", 1), 0);
    // Only 'A'-'Z' fold: the 16-bit fullwidth letters and bytes above 0x7F stay apart.
    EXPECT_NE(prj::compare_range_nocase(u"\xFF21", 1, u"\xFF41", 1), 0);
    // 0xC0 and 0xE0 differ by 0x20, just like 'A' and 'a', so folding by that bit alone would
    // wrongly make them equal.
    EXPECT_NE(prj::compare_range_nocase("\xC0", 1, "\xE0", 1), 0);
}

TEST(PrjString, TrimAndCase)
{
    EXPECT_EQ(prj::trim(" \t x y \r\n"), "x y");
    EXPECT_EQ(prj::trim("\v\f "), "");
    // 0xA0, the no-break space of Latin-1, does not count as white space; in UTF-8 text it can be
    // the tail of a character.
    EXPECT_EQ(prj::trim("\xA0x\xA0"), "\xA0x\xA0");
    // '[' and '@' are the direct neighbours of 'Z' and 'A', so a range check that is off by one
    // would change them. '{' and '`' do the same for the lower-case range below.
    EXPECT_EQ(prj::to_lower("AbZ[@\xC0"), "abz[@\xC0");
    EXPECT_EQ(prj::to_upper("azA{`\xE0"), "AZA{`\xE0");
}

TEST(PrjString, SplitDropsEmptyPiecesAndJoinPutsSeparatorsBetween)
{
    struct Case {
        const char* text;
        const char* delimiters;
        std::vector<std::string> pieces;
    };
    // The delimiters form a set of single characters, not one separator string: "1, 2;3" is cut at
    // the comma, the space and the semicolon. With no delimiters the whole text is one piece,
    // unless it is empty.
    const Case cases[] = {
        {",,a,,b,", ",", {"a", "b"}},
        {"", ",", {}},
        {"abc", "", {"abc"}},
        {"", "", {}},
        {"1, 2;3", ", ;", {"1", "2", "3"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> out = {"stale"};
        prj::split_any_of(out, c.text, c.delimiters);
        EXPECT_EQ(out, c.pieces) << c.text;
    }
    EXPECT_EQ(prj::join({}, ", "), "");
    EXPECT_EQ(prj::join({"a"}, ", "), "a");
    // An empty piece still gets its separators, so joining and then splitting does not give the
    // same list back.
    EXPECT_EQ(prj::join({"a", "", "b"}, "--"), "a----b");
}

TEST(PrjString, ReplaceSearchAndSuffixes)
{
    // Matches are taken from left to right without overlap: two in "aaaa", not three.
    EXPECT_EQ(prj::replace_all("aaaa", "aa", "b"), "bb");
    // The inserted text contains the pattern. The search has to go on behind the replacement, or
    // it would never end.
    EXPECT_EQ(prj::replace_all("abcab", "ab", "abab"), "ababcabab");
    EXPECT_EQ(prj::replace_all("abc", "", "x"), "abc");
    EXPECT_EQ(prj::replace_char("a/b/c", '/', '\\'), "a\\b\\c");

    const char hay[] = "abcabc";
    EXPECT_EQ(prj::find_bytes(hay, 6, "abcabc", 6), hay);
    EXPECT_EQ(prj::find_bytes(hay, 6, "", 0), hay);
    EXPECT_EQ(prj::find_bytes(hay, 6, "abcabcd", 7), nullptr);
    EXPECT_EQ(prj::find_bytes(hay, 6, "ca", 2), hay + 2);
    EXPECT_EQ(prj::find_bytes(hay, 6, "bc", 2), hay + 1);
    // With a length of 5 only "abcab" is searched, and the match at offset 1 still lies inside it.
    EXPECT_EQ(prj::find_bytes(hay, 5, "bc", 2), hay + 1);
    EXPECT_EQ(prj::find_bytes(hay, 6, "cb", 2), nullptr);
    // The last argument is how many bytes from the start are searched. All 6 find the 'a' at
    // offset 3; the first 3 leave only the one at offset 0.
    EXPECT_EQ(prj::find_last_byte(hay, 'a', 6), hay + 3);
    EXPECT_EQ(prj::find_last_byte(hay, 'a', 3), hay);
    EXPECT_EQ(prj::find_last_byte(hay, 'a', 0), nullptr);

    // The cut falls at the first "__" that does not begin "__DIVSKN". So "stage__01__02" loses
    // both parts, and "a__DIVSKN__01" loses only the number.
    EXPECT_EQ(prj::strip_variant_suffix("x__DIVSKN"), "x__DIVSKN");
    EXPECT_EQ(prj::strip_variant_suffix("a__DIVSKN__01"), "a__DIVSKN");
    EXPECT_EQ(prj::strip_variant_suffix("stage__01__02"), "stage");
    EXPECT_EQ(prj::strip_variant_suffix("x__"), "x");
    EXPECT_EQ(prj::strip_variant_suffix("x_y"), "x_y");
    std::string s = "rob__02";
    prj::strip_variant_suffix_in_place(s);
    EXPECT_EQ(s, "rob");
}

TEST(PrjString, HashTakesBytesAsSigned)
{
    EXPECT_EQ(prj::string_hash(""), 0u);
    // Each step multiplies the hash by 5 and adds the next byte: 97 * 5 + 98 = 583.
    EXPECT_EQ(prj::string_hash("ab"), 97u * 5 + 98);
    // 0xFF counts as -1.
    EXPECT_EQ(prj::string_hash("a\xFF"), 97u * 5 - 1);
}

TEST(PrjString, HexEncodingUpperCaseOutDecodingStopsAtFirstBadPair)
{
    EXPECT_EQ(prj::hex_encode(bytes({0x00, 0xAB})), "00AB");
    struct Case {
        const char* text;
        std::string decoded;
    };
    // With an odd number of digits the first one stands alone as a byte, so "abc" reads as 0A BC.
    // There is no "0x" prefix: the 'x' spoils the first pair and nothing is decoded. Bytes before
    // a bad pair are kept, those after it are not.
    const Case cases[] = {
        {"0x12", ""},
        {"abc", bytes({0x0A, 0xBC})},
        {"4142zz43", "AB"},
        {"x", ""},
        {"xab", ""},
        {"", ""},
        {"fFa0", bytes({0xFF, 0xA0})},
    };
    for (const Case& c : cases) EXPECT_EQ(prj::hex_decode(c.text), c.decoded) << c.text;
    EXPECT_EQ(prj::hex_digit_value('f'), 15);
    EXPECT_EQ(prj::hex_digit_value('G'), -1);
    // Without its top bit 0xB0 would be '0', so the whole byte has to be looked at.
    EXPECT_EQ(prj::hex_digit_value(0xB0), -1);
}

TEST(PrjString, UrlEncodingKeepsOnlyUnreservedBytes)
{
    int safe = 0;
    for (int c = 0; c < 256; ++c) safe += prj::is_url_safe(static_cast<unsigned char>(c));
    // 26 + 26 letters, 10 digits and the four marks '-', '.', '_' and '~' make 66.
    EXPECT_EQ(safe, 66);
    EXPECT_EQ(prj::url_encode("a b~"), "a%20b~");
    EXPECT_EQ(prj::url_encode("/"), "%2F");
    EXPECT_EQ(prj::url_encode("\xE3-._"), "%E3-._");

    // Decoding takes '+' as a space although encoding writes "%20"; a literal plus has to arrive
    // as "%2B".
    EXPECT_EQ(prj::url_decode("a+b%41"), "a bA");
    EXPECT_EQ(prj::url_decode("%e3%E3"), "\xE3\xE3");
    EXPECT_EQ(prj::url_decode("ab%4"), "ab");
    // A bad digit in either place of the escape ends the decoding, and the "cd" behind it is lost
    // too.
    EXPECT_EQ(prj::url_decode("ab%G1cd"), "ab");
    EXPECT_EQ(prj::url_decode("ab%1Gcd"), "ab");
    EXPECT_EQ(prj::url_decode(std::string("a\0b", 3)), std::string("a\0b", 3));
}

TEST(PrjString, UrlBufferFormsStopAtTheirBounds)
{
    char out[8];
    std::memset(out, '#', sizeof out);
    // "a" fits, the escape of ' ' needs three bytes and only two remain: stop before it.
    EXPECT_EQ(prj::url_encode_to(out, 3, "a b", 3), 1u);
    // Neither a part of the escape nor a terminator is written, so the caller has to go by the
    // returned count.
    EXPECT_EQ(out[1], '#');
    // The zero byte ends the input before its given length of 5: 'a', "%20" and 'b' make the five
    // bytes, and the 'c' is not reached.
    EXPECT_EQ(prj::url_encode_to(out, 8, "a b\0c", 5), 5u);
    EXPECT_EQ(std::string(out, 5), "a%20b");
    EXPECT_EQ(prj::url_encode_to(out, 8, "abcdefghij", 10), 8u);

    std::memset(out, '#', sizeof out);
    EXPECT_EQ(prj::url_decode_to(out, 8, "a+%41\0b", 7), 3u);
    EXPECT_EQ(std::string(out, 4), "a A#");
    EXPECT_EQ(prj::url_decode_to(out, 2, "abc", 3), 2u);
    EXPECT_EQ(prj::url_decode_to(out, 8, "x%4", 3), 1u);
    // The input length bounds the escape too.
    EXPECT_EQ(prj::url_decode_to(out, 8, "x%41", 3), 1u);
}

TEST(PrjString, VarintsRoundTripThroughStreams)
{
    struct Case {
        int32_t value;
        std::string encoded;
    };
    // The sign moves into the lowest bit, so small negative numbers stay short. 300 becomes 600,
    // whose low seven bits 0x58 go out first as 0xD8 with the continuation bit, followed by 600 >>
    // 7 = 4.
    const Case cases[] = {
        {0, bytes({0x00})},
        {-1, bytes({0x01})},
        {1, bytes({0x02})},
        {300, bytes({0xD8, 0x04})},
        {INT32_MIN, bytes({0xFF, 0xFF, 0xFF, 0xFF, 0x0F})},
        {INT32_MAX, bytes({0xFE, 0xFF, 0xFF, 0xFF, 0x0F})},
    };
    for (const Case& c : cases) {
        std::ostringstream out;
        prj::write_signed_varint(out, c.value);
        EXPECT_EQ(out.str(), c.encoded) << c.value;
        std::istringstream in(out.str());
        EXPECT_EQ(prj::read_signed_varint(in), c.value);
    }

    std::ostringstream out;
    prj::write_varint(out, 0xFFFFFFFFu);
    // The text follows the number in one stream, so read_varint must stop exactly at its last
    // byte. The length written ahead of the text lets its zero byte survive.
    prj::write_string(out, std::string("a\0b", 3));
    std::istringstream in(out.str());
    EXPECT_EQ(prj::read_varint(in), 0xFFFFFFFFu);
    EXPECT_EQ(prj::read_string(in), std::string("a\0b", 3));
}

TEST(PrjString, StreamReadersKeepWhatTheyHadWhenTheStreamRunsShort)
{
    std::istringstream cut(bytes({0x81, 0x82}));
    // Both bytes announce a successor that never comes. The value so far is 1 + (2 << 7) = 0x101;
    // only the stream's fail state tells that it was cut.
    EXPECT_EQ(prj::read_varint(cut), 0x101u);
    EXPECT_TRUE(cut.fail());

    // The sixth group lands at shift 35 mod 32 = 3.
    std::istringstream wide(bytes({0x80, 0x80, 0x80, 0x80, 0x80, 0x01}));
    EXPECT_EQ(prj::read_varint(wide), 1u << 3);

    // A string gives only the bytes that are there, however long its announced length.
    std::istringstream short_text(bytes({0x04, 'a', 'b'}));
    EXPECT_EQ(prj::read_string(short_text), "ab");
    EXPECT_TRUE(short_text.fail());
    // The announced length is 4294967295, with a single byte behind it.
    std::istringstream huge(bytes({0xFF, 0xFF, 0xFF, 0xFF, 0x0F, 'x'}));
    EXPECT_EQ(prj::read_string(huge), "x");
    EXPECT_TRUE(huge.fail());
}

TEST(PrjString, FormatToStringTakesOnePassUpTo255Characters)
{
    std::string out = "old";
    EXPECT_EQ(&prj::format_to_string(out, "%s-%d", "a", 7), &out);
    EXPECT_EQ(out, "a-7");
    // 255 characters and a terminator fill 256 bytes exactly, and 256 characters need one more.
    // The text must come out whole on both sides of that step.
    for (size_t n : {255u, 256u, 1000u}) {
        const std::string text(n, 'q');
        prj::format_to_string(out, "%s", text.c_str());
        EXPECT_EQ(out, text) << n;
    }
    // A text argument that is not UTF-8 is a format error of the framework's formatter.
    prj::format_to_string(out, "%s", "\xFF");
    // A format error empties the result instead of leaving the 1000 characters from the last
    // round.
    EXPECT_EQ(out, "");
}

TEST(PrjString, ConversionsUseTheCLibraryWith32BitLongs)
{
    EXPECT_DOUBLE_EQ(prj::string_to_double(std::string(" 2.5e1x")), 25.0);
    EXPECT_FLOAT_EQ(prj::string_to_float("0.1"), 0.1f);
    // Text without a number gives 0, just as "0" would, so the result alone does not reveal bad
    // input.
    EXPECT_EQ(prj::string_to_double("x"), 0.0);
    EXPECT_EQ(prj::string_to_long("  -42abc", 10), -42);
    EXPECT_EQ(prj::string_to_long(std::string("0x1F"), 16), 31);
    EXPECT_EQ(prj::string_to_long("z", 10), 0);

    struct Case {
        const char* text;
        // 64 bits wide, so that one table type holds both INT32_MIN and 0xFFFFFFFF.
        int64_t value;
        bool range_error;
    };
    // Results are clamped to 32 bits even where the platform's long has 64. The last row is too
    // large for 64 bits as well.
    const Case longs[] = {
        {"2147483647", INT32_MAX, false},   {"2147483648", INT32_MAX, true},
        {"-2147483648", INT32_MIN, false},  {"-2147483649", INT32_MIN, true},
        {"99999999999999999999", INT32_MAX, true},
    };
    for (const Case& c : longs) {
        errno = 0;
        EXPECT_EQ(prj::string_to_long(c.text, 10), c.value) << c.text;
        EXPECT_EQ(errno == ERANGE, c.range_error) << c.text;
    }
    // A minus sign negates modulo 2^32, so "-1" is 0xFFFFFFFF and "-4294967295" is 1, both without
    // an error. The digits alone decide the range: 4294967296 is too large with or without the
    // sign.
    const Case ulongs[] = {
        {"4294967295", 0xFFFFFFFF, false}, {"4294967296", 0xFFFFFFFF, true},
        {"-1", 0xFFFFFFFF, false},         {"-4294967295", 1, false},
        {"-4294967296", 0xFFFFFFFF, true}, {"123", 123, false},
    };
    for (const Case& c : ulongs) {
        errno = 0;
        EXPECT_EQ(prj::string_to_ulong(c.text, 10), c.value) << c.text;
        EXPECT_EQ(errno == ERANGE, c.range_error) << c.text;
    }
    // errno is only ever set, as by the C library.
    errno = EDOM;
    prj::string_to_ulong("5", 10);
    EXPECT_EQ(errno, EDOM);
}

TEST(PrjString, BoundedCopiesNeverWriteOutsideTheirSize)
{
    char dst[8];
    std::memset(dst, '#', sizeof dst);
    EXPECT_EQ(prj::strlcpy(dst, "hello", 1), 5u);
    EXPECT_EQ(dst[0], '\0');
    EXPECT_EQ(dst[1], '#');
    std::memset(dst, '#', sizeof dst);
    EXPECT_EQ(prj::strlcpy(dst, "hello", 0), 5u);
    EXPECT_EQ(dst[0], '#');
    // The return value is the full source length, so a result not below the size, here 11 against
    // 8, means the text was cut.
    EXPECT_EQ(prj::strlcpy(dst, "hello world", 8), 11u);
    EXPECT_STREQ(dst, "hello w");

    std::strcpy(dst, "ab");
    // The result is the length the whole text would have had, 2 + 8 = 10; five of the eight
    // characters fit before the terminator.
    EXPECT_EQ(prj::strlcat(dst, "cdefghij", 8), 10u);
    EXPECT_STREQ(dst, "abcdefg");
    std::strcpy(dst, "ab");
    EXPECT_EQ(prj::strlcat(dst, "cd", 8), 4u);
    EXPECT_STREQ(dst, "abcd");
    // No terminator within size: nothing is written.
    char full[4] = {'w', 'x', 'y', 'z'};
    // The old length then counts as the size itself, which gives 4 + 3 = 7.
    EXPECT_EQ(prj::strlcat(full, "abc", 4), 7u);
    EXPECT_EQ(std::string(full, 4), "wxyz");
}

TEST(PrjString, CopyBoundedTerminatesOnlyAFullDestination)
{
    const char* date = "2006-07-18";
    char dst[10];
    std::memset(dst, '#', sizeof dst);
    // Two characters leave room in the destination, so no terminator follows them and the '#'
    // stays.
    EXPECT_EQ(prj::copy_bounded(dst, 10, date + 5, 2), 2u);
    EXPECT_EQ(std::string(dst, 3), "07#");

    // The source's terminator lands in the last place.
    std::memset(dst, '#', sizeof dst);
    EXPECT_EQ(prj::copy_bounded(dst, 4, "abc", 10), 3u);
    EXPECT_EQ(std::string(dst, 5), std::string("abc\0#", 5));

    // A full destination is truncated.
    std::memset(dst, '#', sizeof dst);
    // The count is that of the source characters, up to the limit of 10, not of those stored: 6 is
    // returned for three characters and a terminator.
    EXPECT_EQ(prj::copy_bounded(dst, 4, "abcdef", 10), 6u);
    EXPECT_EQ(std::string(dst, 5), std::string("abc\0#", 5));

    EXPECT_EQ(prj::copy_bounded(dst, 0, "abc", 10), 3u);
    EXPECT_EQ(dst[0], 'a');

    char16_t wide[4] = {u'#', u'#', u'#', u'#'};
    EXPECT_EQ(prj::copy_bounded(wide, 4, u"abcdef", 2), 2u);
    EXPECT_EQ(std::u16string(wide, 3), u"ab#");
    // Three characters fill all three places, so the last one gives way to the terminator. A count
    // equal to the size already means truncation.
    EXPECT_EQ(prj::copy_bounded(wide, 3, u"xyz", 5), 3u);
    EXPECT_EQ(std::u16string(wide, 3), std::u16string(u"xy\0", 3));
}

}  // namespace
