// The framework's scanf family, 8-bit and 16-bit, driven by tables of (input, format,
// expected result, consumed characters, stored values).
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "arcade/prj/prj_vsscanf_test.h"
#include "fw/prj/prj_scanf.h"
#include "fw/prj/prj_test.h"

namespace {

constexpr uint8_t kUntouched = 0xEE;

// A store slot: shows how many bytes a conversion wrote and their value.
struct Slot {
    uint8_t bytes[8];
    Slot() { std::memset(bytes, kUntouched, sizeof bytes); }
    std::string render() const {
        size_t n = sizeof bytes;
        while (n > 0 && bytes[n - 1] == kUntouched) --n;
        if (n == 0) return "-";
        int64_t v = 0;
        std::memcpy(&v, bytes, n);
        if (n < 8 && (bytes[n - 1] & 0x80)) v |= int64_t(-1) << (8 * n);  // sign-extend
        return std::to_string(n) + ":" + std::to_string(v);
    }
};

struct NumberCase {
    const char* input;
    int size;  // characters given to the counted form; -1: the whole text
    const char* format;
    int32_t result;
    size_t consumed;
    const char* slot0;
    const char* slot1;
};

const NumberCase kNumberCases[] = {
    {"1234", -1, "%d", 1, 4, "4:1234", "-"},
    {"12345", 2, "%d", 1, 2, "4:12", "-"},
    {"  42", -1, "%d", 1, 4, "4:42", "-"},
    {"12345", -1, "%3d", 1, 3, "4:123", "-"},
    {"1 2", -1, "%*d %d", 1, 3, "4:2", "-"},
    // The first "%d" matches nothing and takes no pointer.
    {"x5", -1, "%dx%d", 1, 2, "4:5", "-"},
    {"   ", -1, "%d", -1, 3, "-", "-"},
    {"12", -1, "%*d", -1, 2, "-", "-"},
    {"", -1, "%d", -1, 0, "-", "-"},
    {"@a", 2, "@%d", 0, 1, "-", "-"},
    {"a1", -1, "b%d", 0, 0, "-", "-"},
    {"300 70000", -1, "%hhd%hd", 2, 9, "1:44", "2:4464"},
    // 'l' is 32-bit; "ll", 'j', 'z' and 't' are 64-bit.
    {"-1 -1", -1, "%ld %lld", 2, 5, "4:-1", "8:-1"},
    {"-2 3", -1, "%jd%zu", 2, 4, "8:-2", "8:3"},
    {"0x1F 017", -1, "%i %i", 2, 8, "4:31", "4:15"},
    {"ff FF", -1, "%x %X", 2, 5, "4:255", "4:255"},
    {"777 10", -1, "%o %p", 2, 6, "4:511", "4:16"},
    {"4294967295", -1, "%u", 1, 10, "4:-1", "-"},
    {"50%", -1, "%d%%", 1, 3, "4:50", "-"},
    {"50 %", -1, "%d%%", 1, 2, "4:50", "-"},
    {"abc", -1, "abc%n", -1, 3, "4:3", "-"},
    {"abcd", -1, "ab%*n%lln", 0, 2, "4:2", "8:2"},
    {"1.5", -1, "%e", 0, 0, "-", "-"},
    {"7", -1, "%", 0, 0, "-", "-"},
    {"12", -1, " %d", 1, 2, "4:12", "-"},
    {"12", -1, "%99999999999d", 1, 2, "4:12", "-"},
};

template <typename CharT>
void run_number_cases() {
    for (const NumberCase& c : kNumberCases) {
        const std::basic_string<CharT> input(c.input, c.input + std::strlen(c.input));
        const std::basic_string<CharT> format(c.format, c.format + std::strlen(c.format));
        size_t size = c.size < 0 ? input.size() : size_t(c.size);
        Slot s0, s1;
        const int32_t r = prj::SNSCANF(input.c_str(), &size, format.c_str(), s0.bytes, s1.bytes);
        const std::string where = std::string(c.format) + " over \"" + c.input + "\" (" +
                                  std::to_string(sizeof(CharT) * 8) + "-bit)";
        EXPECT_EQ(r, c.result) << where;
        EXPECT_EQ(size, c.consumed) << where;
        EXPECT_EQ(s0.render(), c.slot0) << where;
        EXPECT_EQ(s1.render(), c.slot1) << where;
    }
}

TEST(PrjScanf, NumbersAndCounts) {
    run_number_cases<char>();
    run_number_cases<char16_t>();
}

TEST(PrjScanf, FloatsStoreByLengthModifier) {
    float f1 = 0, f2 = 0;
    EXPECT_EQ(prj::sscanf("(1.5,-2)", "(%f,%f)", &f1, &f2), 2);
    EXPECT_EQ(f1, 1.5f);
    EXPECT_EQ(f2, -2.0f);
    double d1 = 0, d2 = 0;
    EXPECT_EQ(prj::sscanf(" 0.1 2.5e1", "%lf%Lf", &d1, reinterpret_cast<long double*>(&d2)), 2);
    EXPECT_EQ(d1, 0.1);
    EXPECT_EQ(d2, 25.0);
    // "%3f": the parser's range ends after three characters.
    size_t size = 5;
    EXPECT_EQ(prj::SNSCANF(u"1.25x", &size, u"%3f", &f1), 1);
    EXPECT_EQ(f1, 1.2f);
    EXPECT_EQ(size, 3u);
    // A float conversion that matches nothing is passed over like the integers.
    EXPECT_EQ(prj::sscanf("x2", "%fx%f", &f1, &f2), 1);
    EXPECT_EQ(f1, 2.0f);
}

struct TextCase {
    const char* input;
    const char* format;
    int32_t result;
    size_t consumed;
    const char* stored;  // the first buffer up to the first 'z' left untouched
};

const TextCase kTextCases[] = {
    {"ab cd", "%s", 1, 2, "ab"},
    {"  ab", "%s", 1, 4, "ab"},
    {"", "%s", 1, 0, ""},  // the empty text is stored and counted
    {"abcdef", "%3s", 1, 3, "abc"},
    {"ab cd", "%*s %s", 1, 5, "cd"},
    {" x", "%c", 1, 1, " "},  // no white space skipped, no terminator
    {"abc", "%2c", 1, 2, "ab"},
    {"a", "%3c", 1, 1, "a"},
    {"", "%c", -1, 0, ""},
    {"abxa", "%[abc]", 1, 2, "ab"},
    {"key,value", "%[^,]", 1, 3, "key"},
    {"b", "%[a-c]", 0, 0, ""},  // no ranges: the set is 'a', '-', 'c'
    {"a-c", "%[a-c]", 1, 3, "a-c"},
    {"]]x", "%[]]", 1, 2, "]]"},
    {"x]", "%[^]]", 1, 1, "x"},
    {"abc", "%2[abc]", 1, 2, "ab"},
    {"ab", "%[ab", 0, 0, ""},  // the format ends inside the set
    {"a,b", "%[^,],%s", 2, 3, "a"},
};

template <typename CharT>
void run_text_cases() {
    for (const TextCase& c : kTextCases) {
        const std::basic_string<CharT> input(c.input, c.input + std::strlen(c.input));
        const std::basic_string<CharT> format(c.format, c.format + std::strlen(c.format));
        CharT first[16], second[16];
        for (CharT& ch : first) ch = 'z';
        size_t size = input.size();
        const int32_t r = prj::SNSCANF(input.c_str(), &size, format.c_str(), first, second);
        const std::string where = std::string(c.format) + " over \"" + c.input + "\" (" +
                                  std::to_string(sizeof(CharT) * 8) + "-bit)";
        EXPECT_EQ(r, c.result) << where;
        EXPECT_EQ(size, c.consumed) << where;
        std::string stored;
        for (size_t i = 0; i < 16 && first[i] != 'z' && first[i] != 0; ++i)
            stored.push_back(static_cast<char>(first[i]));
        EXPECT_EQ(stored, c.stored) << where;
    }
}

TEST(PrjScanf, TextsCharactersAndSets) {
    run_text_cases<char>();
    run_text_cases<char16_t>();
}

TEST(PrjScanf, CountedInputNeedNotBeTerminated) {
    // An exactly sized block: reading past the given size would be caught.
    std::unique_ptr<char[]> text(new char[4]{'1', '2', 'a', 'b'});
    int32_t value = 0;
    char word[8];
    size_t size = 4;
    EXPECT_EQ(prj::SNSCANF(text.get(), &size, "%d%s", &value, word), 2);
    EXPECT_EQ(value, 12);
    EXPECT_STREQ(word, "ab");
    EXPECT_EQ(size, 4u);
}

TEST(PrjScanf, WideSetsIgnoreCharactersAbove255) {
    char16_t out[8] = {};
    EXPECT_EQ(prj::sscanf(u"\u3042a", u"%[^b]", out), 0);
    EXPECT_EQ(prj::sscanf(u"a\u3042", u"%[^b]", out), 1);
    EXPECT_TRUE(std::u16string(out) == u"a");
    // A 16-bit character whose low byte is 'a' is no 'a'.
    EXPECT_EQ(prj::sscanf(u"\u0161", u"%[a]", out), 0);
}

std::string capture_stderr(void (*body)()) {
    ::testing::internal::CaptureStderr();
    body();
    return ::testing::internal::GetCapturedStderr();
}

TEST(PrjScanf, SelfTestsPassSilently) {
    EXPECT_EQ(capture_stderr([] { prj::run_vsscanf_self_tests(); }), "");
    const int32_t saved = prj::test_verbosity;
    prj::test_verbosity = 1;
    const std::string progress = capture_stderr([] { prj::run_vsscanf_self_tests(); });
    prj::test_verbosity = saved;
    EXPECT_EQ(progress,
              "`anonymous-namespace'::PrjVsscanfTest::test:........\n"
              "`anonymous-namespace'::PrjVswscanfTest::test:........\n");
}

}  // namespace
