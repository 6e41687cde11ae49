// SDK text conversion and the compact string.
#include "sl/qel_sl_string.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/sdk/sdk_log_capture.h"

namespace qel::sl {
extern const uint16_t sjis_decode_table[47][192];
extern const uint16_t sjis_encode_units[7336];
extern const uint16_t sjis_encode_codes[7336];
}  // namespace qel::sl

namespace {

std::u16string u16(const char16_t* s) { return std::u16string(s); }

TEST(QelSjis, DecodesSingleBytesKanaAndTwoByteCodes)
{
    char16_t out[16];
    EXPECT_EQ(qel::sl::sjis_to_utf16(out, 16, "a\x82\xA0\xB1z"), 4);
    EXPECT_EQ(u16(out), u16(u"a\u3042\uFF71z"));
    // A trailing lead byte produces nothing; 0x80, 0xA0 and 0xF0-0xFF are skipped.
    EXPECT_EQ(qel::sl::sjis_to_utf16(out, 16, "x\x80\xA0\xF5y\x82"), 2);
    EXPECT_EQ(u16(out), u16(u"xy"));
    // The counting pass takes 0x80-0xA0 and 0xE0-0xFF as leads, so it may count more.
    EXPECT_EQ(qel::sl::sjis_to_utf16(nullptr, 0, "x\x80zA"), 3);
    EXPECT_EQ(qel::sl::sjis_to_utf16(nullptr, 0, "x\x82"), 1);
    // A trail byte below 0x40 is no character of the code page and gives nothing.
    EXPECT_EQ(qel::sl::sjis_to_utf16(out, 16, "\x82\x30!"), 1);
    EXPECT_EQ(u16(out), u16(u"!"));
}

TEST(QelSjis, EncodesAndRoundTripsTheWholeTable)
{
    char out[8];
    EXPECT_EQ(qel::sl::utf16_to_sjis(out, 8, u"\u3042\uFF71A"), 4);
    EXPECT_STREQ(out, "\x82\xA0\xB1" "A");
    // Not in the code page: "?".
    EXPECT_EQ(qel::sl::utf16_to_sjis(out, 8, u"\u00E9"), 1);
    EXPECT_STREQ(out, "?");
    // A two-byte code that does not fit before the terminator ends the conversion.
    EXPECT_EQ(qel::sl::utf16_to_sjis(out, 3, u"a\u3042"), 1);
    EXPECT_STREQ(out, "a");
    EXPECT_EQ(qel::sl::utf16_to_sjis(nullptr, 0, u"a\u3042\u00E9"), 4);
    // A character reached from two codes encodes to the lower one.
    EXPECT_EQ(qel::sl::utf16_to_sjis(out, 8, u"\u2252\uFFE2"), 4);
    EXPECT_STREQ(out, "\x81\xE0\x81\xCA");

    // Every code of the decode table survives a round trip (to itself or its lower twin).
    int codes = 0;
    for (int row = 0; row < 47; ++row) {
        for (int col = 0; col < 192; ++col) {
            char16_t u = qel::sl::sjis_decode_table[row][col];
            if (!u) continue;
            ++codes;
            char16_t in[2] = {u, 0};
            char enc[4];
            ASSERT_EQ(qel::sl::utf16_to_sjis(enc, 4, in), 2);
            char16_t back[2];
            ASSERT_EQ(qel::sl::sjis_to_utf16(back, 2, enc), 1);
            EXPECT_EQ(back[0], u);
        }
    }
    EXPECT_EQ(codes, 7336);
    for (int i = 1; i < 7336; ++i) ASSERT_LE(qel::sl::sjis_encode_units[i - 1], qel::sl::sjis_encode_units[i]);
}

// The committed tables equal what the C library's iconv "CP932" gives (skipped where the
// C library has no such converter).
TEST(QelSjis, TableEqualsIconvCp932)
{
    iconv_t cd = iconv_open("UTF-16LE", "CP932");
    if (cd == iconv_t(-1)) GTEST_SKIP() << "no CP932 converter";
    int mismatches = 0;
    for (int row = 0; row < 47; ++row) {
        int lead = row < 31 ? 0x81 + row : 0xE0 + row - 31;
        for (int col = 0; col < 192; ++col) {
            char in[2] = {char(lead), char(0x40 + col)};
            unsigned char out[8];
            char* ip = in;
            char* op = reinterpret_cast<char*>(out);
            size_t il = 2, ol = sizeof out;
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
            size_t r = iconv(cd, &ip, &il, &op, &ol);
            uint16_t want = (r != size_t(-1) && il == 0 && sizeof out - ol == 2) ? uint16_t(out[0] | out[1] << 8) : 0;
            mismatches += want != qel::sl::sjis_decode_table[row][col];
        }
    }
    iconv_close(cd);
    EXPECT_EQ(mismatches, 0);
}

TEST(QelUtf, SurrogatePairsAndInvalidUnits)
{
    char out[16];
    EXPECT_EQ(qel::sl::utf16_to_utf8(out, 16, u"\xD83D\xDE00"), 4);
    EXPECT_STREQ(out, "\xF0\x9F\x98\x80");
    char16_t back[4];
    EXPECT_EQ(qel::sl::utf8_to_utf16(back, 4, out), 2);
    EXPECT_EQ(back[0], 0xD83D);
    EXPECT_EQ(back[1], 0xDE00);

    // A lone low surrogate takes the next unit with it and becomes one "?"; a surrogate
    // before the terminator writes nothing.
    EXPECT_EQ(qel::sl::utf16_to_utf8(out, 16, u"\xDE00" "ab"), 2);
    EXPECT_STREQ(out, "?b");
    EXPECT_EQ(qel::sl::utf16_to_utf8(out, 16, u"a\xD83D"), 1);
    EXPECT_EQ(qel::sl::utf16_to_utf8(nullptr, 0, u"\xDE00" "ab\u00E9\u3042"), 7);
    // A surrogate needs four free bytes even when it turns into "?".
    EXPECT_EQ(qel::sl::utf16_to_utf8(out, 4, u"a\xDE00" "b"), 1);
}

TEST(QelUtf, CapacityStopsBeforeACharacterThatDoesNotFit)
{
    char out[3];
    EXPECT_EQ(qel::sl::utf16_to_utf8(out, 3, u"a\u00E9"), 1);
    EXPECT_STREQ(out, "a");
    EXPECT_EQ(qel::sl::utf16_to_utf8(out, 3, u"\u00E9"), 2);
    char16_t w[2];
    EXPECT_EQ(qel::sl::utf8_to_utf16(w, 2, "\xF0\x9F\x98\x80"), 0);  // a pair needs two units
    EXPECT_EQ(w[0], 0);
    EXPECT_EQ(qel::sl::utf8_to_utf16(w, 0, "abc"), 3);
}

TEST(QelUtf, MalformedUtf8BecomesQuestionMarks)
{
    struct Case {
        const char* in;
        const char16_t* out;
        int count;
    };
    const Case cases[] = {
        {"\xC3\xA9", u"\u00E9", 1},
        {"\xC3", u"?", 1},                          // lead before the terminator: "?" and the end
        {"\xC3" "A" "b", u"?b", 2},                 // second byte without the high bit: both consumed
        {"\xE3\x81\x82", u"\u3042", 1},
        {"\xE3\x81", u"?", 1},                      // a missing byte
        {"\xE3" "AB" "c", u"?c", 2},                // three bytes consumed
        {"\xF0\x9F\x98", u"??", 2},                 // four-byte lead with a byte missing
        {"\xF7\xBF\xBF\xBF" "x", u"??x", 3},        // beyond U+10FFFF
        {"\x80" "a\xFF", u"?a?", 3},                // stray continuation and 0xFF
    };
    for (const Case& c : cases) {
        char16_t out[8];
        EXPECT_EQ(qel::sl::utf8_to_utf16(out, 8, c.in), int(std::u16string(c.out).size())) << c.in;
        EXPECT_EQ(u16(out), u16(c.out)) << c.in;
        EXPECT_EQ(qel::sl::utf8_to_utf16(nullptr, 0, c.in), c.count) << c.in;
    }
}

TEST(QelTextConversion, Latin1AndChainedConversions)
{
    char out[32];
    char16_t w[8];
    EXPECT_EQ(qel::sl::latin1_to_utf16(w, 8, "\xE9x"), 2);
    EXPECT_EQ(u16(w), u16(u"\u00E9x"));
    EXPECT_EQ(qel::sl::utf16_to_latin1(out, 8, u"\u00E9\u3042"), 2);
    EXPECT_STREQ(out, "\xE9?");
    EXPECT_EQ(qel::sl::latin1_to_utf8(out, 32, "caf\xE9"), 5);
    EXPECT_STREQ(out, "caf\xC3\xA9");
    EXPECT_EQ(qel::sl::utf8_to_latin1(out, 32, "caf\xC3\xA9"), 4);
    EXPECT_STREQ(out, "caf\xE9");
    EXPECT_EQ(qel::sl::sjis_to_utf8(out, 32, "\x82\xA0\xB1"), 6);
    EXPECT_STREQ(out, "\xE3\x81\x82\xEF\xBD\xB1");
    EXPECT_EQ(qel::sl::utf8_to_sjis(out, 32, "\xE3\x81\x82\xEF\xBD\xB1"), 3);
    EXPECT_STREQ(out, "\x82\xA0\xB1");
    EXPECT_EQ(qel::sl::utf8_to_sjis(nullptr, 0, "\xE3\x81\x82" "a"), 3);
    // A two-byte character that would not fit whole is dropped.
    EXPECT_EQ(qel::sl::utf8_to_sjis(out, 3, "a\xE3\x81\x82"), 1);
    EXPECT_STREQ(out, "a");
}

TEST(QelTextConversion, LongTextConvertsWhole)
{
    // Longer than any stack scratch of the converters.
    std::string text;
    for (int i = 0; i < 3000; ++i) text += "\xE3\x81\x82";
    std::vector<char> out(7000);
    EXPECT_EQ(qel::sl::utf8_to_sjis(out.data(), int32_t(out.size()), text.c_str()), 6000);
    EXPECT_EQ(std::memcmp(out.data(), "\x82\xA0\x82\xA0", 4), 0);
    // Cut at a character boundary: 1023 bytes hold 511 characters.
    char log[1024];
    EXPECT_EQ(qel::sl::utf8_to_sjis(log, 1024, text.c_str()), 1022);
    std::vector<char> back(10000);
    EXPECT_EQ(qel::sl::sjis_to_utf8(back.data(), int32_t(back.size()), out.data()), 9000);
    EXPECT_EQ(std::string(back.data()), text);
}

TEST(QelTextCopy, BoundedCopy)
{
    char out[4];
    EXPECT_EQ(qel::sl::text_copy_bounded(out, 4, "abcdef"), 3u);
    EXPECT_STREQ(out, "abc");
    EXPECT_EQ(qel::sl::text_copy_bounded(out, 4, "ab"), 2u);
    EXPECT_STREQ(out, "ab");
    EXPECT_EQ(qel::sl::text_copy_bounded(out, 0, "ab"), 0u);
    char path[1040];
    EXPECT_EQ(qel::sl::format_1040(path, "%s/%d", "dir", 7), 5);
    EXPECT_STREQ(path, "dir/7");
}

TEST(QelString, BlockSizesAndWord)
{
    qel::string_t empty;
    EXPECT_EQ(empty.word(), 0u);
    EXPECT_STREQ(empty.c_str(), "");

    qel::string_t blank("");
    EXPECT_NE(blank.word(), 0u);
    EXPECT_EQ(blank.block_size(), 16u);
    EXPECT_EQ(blank.length(), 0u);

    struct Case {
        uint32_t length;
        uint32_t block8;
        uint32_t block16;
    };
    for (const Case& c : {Case{11, 16, 32}, Case{12, 32, 32}, Case{5, 16, 16}, Case{6, 16, 32}}) {
        std::string s(c.length, 'x');
        std::u16string w(c.length, u'y');
        qel::string_t a(s.c_str());
        qel::wstring_t b(w.c_str());
        EXPECT_EQ(a.block_size(), c.block8) << c.length;
        EXPECT_EQ(b.block_size(), c.block16) << c.length;
        EXPECT_EQ(a.length(), c.length);
        EXPECT_EQ(std::string(a.c_str()), s);
        EXPECT_EQ(std::u16string(b.c_str()), w);
        // Address / 16 in bits 0-43, size / 16 in bits 44-63; the block holds the length.
        EXPECT_EQ(a.word() >> 44, c.block8 / 16u);
        EXPECT_EQ(uintptr_t(a.block()) % 16, 0u);
        EXPECT_EQ(*static_cast<const uint32_t*>(a.block()), c.length);
    }

    qel::string_t moved(qel::string_t("abc"));
    qel::string_t target;
    uint64_t word = moved.word();
    target = std::move(moved);
    EXPECT_EQ(moved.word(), 0u);
    EXPECT_EQ(target.word(), word);
    target.clear();
    EXPECT_EQ(target.word(), 0u);
}

TEST(QelString, ConvertingConstructors)
{
    EXPECT_STREQ(qel::string_t("\x82\xA0", qel::text_conv::sjis_to_utf8).c_str(), "\xE3\x81\x82");
    EXPECT_STREQ(qel::string_t("\xE9", qel::text_conv::latin1_to_utf8).c_str(), "\xC3\xA9");
    EXPECT_STREQ(qel::string_t("\xE3\x81\x82", qel::text_conv::utf8_to_sjis).c_str(), "\x82\xA0");
    EXPECT_STREQ(qel::string_t("\xC3\xA9", qel::text_conv::utf8_to_latin1).c_str(), "\xE9");
    EXPECT_STREQ(qel::string_t(u"\u3042", qel::text_conv::utf16_to_sjis).c_str(), "\x82\xA0");
    EXPECT_STREQ(qel::string_t(u"\u00E9", qel::text_conv::utf16_to_latin1).c_str(), "\xE9");
    EXPECT_STREQ(qel::string_t(u"\xD83D\xDE00", qel::text_conv::utf16_to_utf8).c_str(), "\xF0\x9F\x98\x80");
    EXPECT_EQ(u16(qel::wstring_t("\xE9", qel::text_conv::widen).c_str()), u16(u"\u00E9"));
    EXPECT_EQ(u16(qel::wstring_t("\x82\xA0", qel::text_conv::sjis_to_utf16).c_str()), u16(u"\u3042"));
    EXPECT_EQ(u16(qel::wstring_t("\xE3\x81\x82", qel::text_conv::utf8_to_utf16).c_str()), u16(u"\u3042"));
    EXPECT_EQ(qel::wstring_t("\x82\xA0", qel::text_conv::sjis_to_utf16).length(), 1u);
}

TEST(QelString, TooLongTextIsTheCheckAndStaysEmpty)
{
    sdk_test::LogCapture log;
    std::string big(0xFFFFEC, 'z');  // one character past the largest block
    qel::string_t s(big.c_str());
    EXPECT_EQ(s.word(), 0u);
    EXPECT_NE(log.text().find("sdk/qel_lib4/include/sl/template/implement/qel_template_implement_string(18): (NRETAIL_ASSERT)\n"),
              std::string::npos);
    EXPECT_EQ(qel::string_t::block_size_for(0xFFFFEB), 0xFFFFF0u);
}

TEST(QelStringCollections, VectorAndInstanceList)
{
    {
        qel::string_vector_t v;
        for (int i = 0; i < 10; ++i) ASSERT_TRUE(v.push_back(qel::string_t(std::to_string(i).c_str())));
        EXPECT_EQ(v.capacity, 16u);
        EXPECT_STREQ(v[9].c_str(), "9");
        v.release();
        EXPECT_EQ(v.items, nullptr);
        EXPECT_EQ(v.count, 0u);
    }
    qel::t_instance_list* list = qel::t_instance_list::create();
    ASSERT_NE(list, nullptr);
    list->push_back(qel::string_t("a"));
    auto* b = list->push_back(qel::string_t("b"));
    list->push_back(qel::string_t("c"));
    EXPECT_EQ(list->count(), 3u);
    EXPECT_STREQ(qel::t_instance_list::next(list->front())->value.c_str(), "b");
    EXPECT_EQ(qel::t_instance_list::prev(b), list->front());
    list->pop_back_free();
    EXPECT_EQ(list->back(), b);
    list->remove(b);
    EXPECT_EQ(list->count(), 1u);
    list->push_front(b);
    EXPECT_EQ(list->front(), b);
    qel::t_instance_list::destroy(list);
}

}  // namespace
