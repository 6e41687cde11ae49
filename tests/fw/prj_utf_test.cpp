// UTF-8 checking and conversions between UTF-8 and 16-bit text, valid and malformed.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "fw/prj/prj_utf.h"

namespace {

TEST(PrjUtf, ValidLengthFollowsTheWellFormedTable) {
    struct Case {
        const char* text;
        size_t limit;
        int32_t expected;
    };
    const Case cases[] = {
        {"abc", 2, 2},
        {"abc", SIZE_MAX, 3},
        {"\xC3\xA9", 1, 0},  // a character that would cross the limit is left out
        {"\xC3\xA9", 2, 2},
        {"a\xE3\x81\x82z", SIZE_MAX, 5},
        {"\xF0\x9F\x98\x80", SIZE_MAX, 4},
        {"\xF4\x8F\xBF\xBF", SIZE_MAX, 4},   // U+10FFFF
        {"\xEE\x80\x80", SIZE_MAX, 3},       // U+E000, just after the surrogates
        {"\xC0\x80", SIZE_MAX, -1},          // overlong
        {"\xC1\xBF", SIZE_MAX, -1},          // overlong
        {"\xE0\x9F\xBF", SIZE_MAX, -1},      // overlong three-byte form
        {"\xF0\x8F\xBF\xBF", SIZE_MAX, -1},  // overlong four-byte form
        {"\xED\xA0\x80", SIZE_MAX, -1},      // surrogate
        {"\xF4\x90\x80\x80", SIZE_MAX, -1},  // above U+10FFFF
        {"\xF5\x80\x80\x80", SIZE_MAX, -1},
        {"\x80", SIZE_MAX, -1},              // a lone continuation byte
        {"\xFF", SIZE_MAX, -1},
        {"\xC3\x41", SIZE_MAX, -1},          // bad continuation byte
        {"ab\xE3\x81", SIZE_MAX, -1},        // cut by the terminator
        {"ab\xFF", 2, 2},                    // the bad byte lies beyond the limit
    };
    for (const Case& c : cases)
        EXPECT_EQ(prj::utf8_valid_length(c.text, c.limit), c.expected)
            << "limit " << c.limit << " text " << testing::PrintToString(std::string(c.text));
    EXPECT_EQ(prj::utf8_valid_length(nullptr, 5), 0);
}

TEST(PrjUtf, DecodeOneCharacter) {
    struct Case {
        const char* bytes;
        size_t available;
        int32_t result;
        char16_t unit;      // stored value when the result is not negative
        uint32_t code;      // the whole code point from utf8_decode
        int32_t code_result;
    };
    const Case cases[] = {
        {"A", 1, 1, u'A', 0x41, 1},
        {"\xE3\x81\x82", 3, 3, 0x3042, 0x3042, 3},
        {"\xF0\x9F\x98\x80", 4, 4, 0xF600, 0x1F600, 4},  // the low 16 bits
        {"", 1, 0, 0, 0, 0},
        {"\xE3\x81", 2, -2, 0, 0, -1},  // fewer bytes than announced
        {"A", 0, -1, 0, 0, -1},         // nothing available
        {"\xC0\x80", 2, -1, 0, 0, -1},
        {"\x80", 1, -1, 0, 0, -1},
    };
    for (const Case& c : cases) {
        char16_t unit = 0x7777;
        EXPECT_EQ(prj::utf8_decode_unit(&unit, c.bytes, c.available), c.result)
            << testing::PrintToString(std::string(c.bytes));
        if (c.result >= 0) {
            EXPECT_EQ(unit, c.unit);
        }
        uint32_t code = 0x7777;
        EXPECT_EQ(prj::utf8_decode(&code, c.bytes, c.available), c.code_result);
        if (c.code_result >= 0) {
            EXPECT_EQ(code, c.code);
        }
    }
    EXPECT_EQ(prj::utf8_decode_unit(nullptr, "\xC3\xA9", 2), 2);
    EXPECT_EQ(prj::utf8_decode_unit(nullptr, nullptr, 2), 0);
}

TEST(PrjUtf, CharCountJudgesFirstBytesOnly) {
    EXPECT_EQ(prj::utf8_char_count("a\xC3\xA9\xE3\x81\x82", SIZE_MAX), 3);
    EXPECT_EQ(prj::utf8_char_count("abc", 2), 2);
    EXPECT_EQ(prj::utf8_char_count("\xC3\x41", SIZE_MAX), 1);  // continuation not checked
    EXPECT_EQ(prj::utf8_char_count("a\x80", SIZE_MAX), -1);
    // A character cut by the terminator: counted, and nothing past the block is read.
    std::unique_ptr<char[]> cut(new char[2]{'\xE3', 0});
    EXPECT_EQ(prj::utf8_char_count(cut.get(), SIZE_MAX), 1);
}

TEST(PrjUtf, Utf8ToUtf16) {
    char16_t out[8];
    std::memset(out, 0x55, sizeof out);
    EXPECT_EQ(prj::utf8_to_utf16(out, "ab", 2, 2), 2);
    EXPECT_EQ(out[2], 0x5555);  // no room for a terminator
    EXPECT_EQ(prj::utf8_to_utf16(out, "ab", 3, 2), 2);
    EXPECT_EQ(out[2], 0);
    EXPECT_EQ(prj::utf8_to_utf16(out, "a\xE3\x81\x82\xF0\x9F\x98\x80", 8, 8), 3);
    EXPECT_TRUE(std::u16string(out) == u"a\u3042\uF600");
    // The input length cuts a character: the conversion ends before it.
    EXPECT_EQ(prj::utf8_to_utf16(out, "a\xE3\x81\x82", 8, 3), 1);
    EXPECT_TRUE(std::u16string(out) == u"a");
    // The terminator ends the conversion before the input length.
    EXPECT_EQ(prj::utf8_to_utf16(out, "ab\0cd", 8, 5), 2);
    EXPECT_EQ(prj::utf8_to_utf16(out, "ab\xFF", 8, 3), -1);
    EXPECT_EQ(prj::utf8_to_utf16(nullptr, "a\xC3\xA9", 0, 3), 2);

    EXPECT_EQ(prj::utf8_to_utf16_terminated(out, "abc", 8), 3);
    EXPECT_TRUE(std::u16string(out) == u"abc");
    std::memset(out, 0x55, sizeof out);
    EXPECT_EQ(prj::utf8_to_utf16_terminated(out, "abcdef", 4), 4);
    EXPECT_EQ(out[4], 0x5555);
    EXPECT_EQ(prj::utf8_to_utf16_terminated(out, "\xED\xBF\xBF", 4), -1);
    EXPECT_EQ(prj::utf8_to_utf16_terminated(out, nullptr, 4), 0);

    EXPECT_TRUE(prj::utf8_to_wstring("a\xC3\xA9z", 4) == u"a\u00E9z");
    EXPECT_TRUE(prj::utf8_to_wstring("a\xC3\xA9", 2) == u"a");  // cut by the length
    EXPECT_TRUE(prj::utf8_to_wstring("ab\0c", 4) == u"ab");
    EXPECT_TRUE(prj::utf8_to_wstring("ab\xC0\x80", 4).empty());
}

TEST(PrjUtf, Utf16ToUtf8) {
    char out[8];
    std::memset(out, 'z', sizeof out);
    EXPECT_EQ(prj::utf16_to_utf8(out, u"\u3042", 2), 0);  // needs 3 bytes
    EXPECT_EQ(out[0], 'z');
    EXPECT_EQ(prj::utf16_to_utf8(out, u"\u3042", 4), 3);
    EXPECT_STREQ(out, "\xE3\x81\x82");
    EXPECT_EQ(prj::utf16_to_utf8(nullptr, u"\u3042", 0), 3);
    std::memset(out, 'z', sizeof out);
    EXPECT_EQ(prj::utf16_to_utf8(out, u"ab", 2), 2);  // no byte left for a terminator
    EXPECT_EQ(out[2], 'z');
    EXPECT_EQ(prj::utf16_to_utf8(out, u"A\u00E9\xD800", 8), 6);  // a surrogate alone: 3 bytes
    EXPECT_STREQ(out, "A\xC3\xA9\xED\xA0\x80");

    const char16_t* text = u"ab\u3042c";
    const char16_t* p = text;
    EXPECT_EQ(prj::utf16_to_utf8_advance(out, &p, 4), 2);
    EXPECT_EQ(p, text + 2);
    EXPECT_EQ(prj::utf16_to_utf8_advance(out, &p, 8), 4);
    EXPECT_EQ(p, nullptr);
    p = text;
    EXPECT_EQ(prj::utf16_to_utf8_advance(nullptr, &p, 0), 6);
    EXPECT_EQ(p, nullptr);

    EXPECT_EQ(prj::utf16_utf8_length(u"A\u3042", 3), 1);
    EXPECT_EQ(prj::utf16_utf8_length(u"A\u3042", 4), 4);
    EXPECT_EQ(prj::utf16_utf8_length(u"A", 0), 0);
    EXPECT_EQ(prj::utf16_unit_to_utf8(out, 0x7FF), 2);
    EXPECT_EQ(std::string(out, 2), "\xDF\xBF");
    EXPECT_EQ(prj::utf16_unit_to_utf8(nullptr, u'a'), 0);
}

TEST(PrjUtf, CodePointsAndClasses) {
    std::string s;
    prj::append_utf8(s, 0x1F600);
    EXPECT_EQ(s, "\xF0\x9F\x98\x80");
    prj::append_utf8(s, 0x110000);
    EXPECT_EQ(s, "\xF0\x9F\x98\x80");
    EXPECT_EQ(prj::utf8_string_of(0xD800), "\xED\xA0\x80");
    EXPECT_EQ(prj::utf8_string_of(0x10FFFF), "\xF4\x8F\xBF\xBF");
    EXPECT_EQ(prj::utf8_string_of(0x110000), "");
    EXPECT_EQ(prj::utf8_string_of(0x7F), "\x7F");

    EXPECT_FALSE(prj::is_printable_utf16(127));
    EXPECT_FALSE(prj::is_printable_utf16(31));
    EXPECT_TRUE(prj::is_printable_utf16(32));
    EXPECT_TRUE(prj::is_printable_utf16(0x3000));
    for (char16_t c : {u'\t', u'\n', u'\v', u'\f', u'\r', u' '}) EXPECT_TRUE(prj::is_space_utf16(c));
    EXPECT_FALSE(prj::is_space_utf16(8));
    EXPECT_FALSE(prj::is_space_utf16(0x3000));
}

}  // namespace
