// Glob matching and its load-time self-test.
#include <gtest/gtest.h>

#include <string>

#include "arcade/prj/prj_fnmatch.h"
#include "fw/prj/prj_test.h"

namespace {

// Runs the glob matcher over tables of pattern, text, flags and expected result, then checks null
// arguments, the range form and the matcher's own self-test. Every table goes through one helper,
// where a result of 0 is a match and 1 is none. P turns on the path-name rules, D the
// leading-period rules and PP both. The tests share no state except the global
// prj::test_verbosity, which the last one raises and puts back.
constexpr int32_t P = prj_FNM_PATHNAME;
constexpr int32_t PP = prj_FNM_PATHNAME | prj_FNM_PERIOD;
constexpr int32_t D = prj_FNM_PERIOD;

struct Case {
    const char* pattern;
    const char* text;
    int32_t flags;
    int32_t result;
};

void expect_all(const Case* cases, size_t n)
{
    for (size_t i = 0; i < n; ++i) {
        const Case& c = cases[i];
        // A failed row does not stop the loop, and the message names the row because all rows fail
        // at this same place.
        EXPECT_EQ(prj::fnmatch(c.pattern, c.text, c.flags), c.result)
            << "pattern \"" << c.pattern << "\" text \"" << c.text << "\" flags " << c.flags;
    }
}

TEST(PrjFnmatch, StarsAndQuestionMarks)
{
    // A backslash is an ordinary character here: "a\*" needs a backslash in the text and so does
    // not match "a*".
    const Case cases[] = {
        {"", "", 0, 0},           {"", "a", 0, 1},         {"ba", "ba", 0, 0},         {"ba", "bana", 0, 1},
        {"ba*", "ba", 0, 0},      {"ba*na", "banana", 0, 0}, {"ba*na", "banana~", 0, 1}, {"**b", "aab", 0, 0},
        {"**b", "aac", 0, 1},     {"a?c", "abc", 0, 0},    {"a?c", "ac", 0, 1},        {"*?", "", 0, 1},
        {"Ab", "ab", 0, 1},       {"a\\b", "a\\b", 0, 0},  {"a\\*", "a*", 0, 1},       {"*", "", 0, 0},
    };
    expect_all(cases, std::size(cases));
}

TEST(PrjFnmatch, BracketSets)
{
    // A ']' right after "[" or "[!" is a member, so "[!]" is never closed and matches nothing. In
    // "[a-c-e]" the c ends one range and starts the next, which is why d matches. For "[y-b]", y
    // is 0x79 and b 0x62, so m at 0x6D falls in the gap.
    const Case cases[] = {
        {"[abc]", "a", 0, 0},  {"[abc]", "d", 0, 1},   {"[!abc]", "a", 0, 1},  {"[!abc]", "d", 0, 0},
        {"[abc", "a", 0, 1},   {"[", "[", 0, 1},       {"[!", "a", 0, 1},      {"[!]", "a", 0, 1},
        {"[]a]", "]", 0, 0},   {"[]a]", "a", 0, 0},    {"[]a]", "b", 0, 1},    {"[!]a]", "b", 0, 0},
        {"[a-]", "a", 0, 0},   {"[a-]", "-", 0, 0},    {"[a-]", "b", 0, 1},    {"[-a]", "-", 0, 0},
        {"[a-c]", "b", 0, 0},  {"[a-c]", "d", 0, 1},   {"[a-c-e]", "d", 0, 0}, {"[a-", "a", 0, 1},
        // A range whose end lies below its start wraps through 255 and 0.
        {"[y-b]", "z", 0, 0},  {"[y-b]", "a", 0, 0},   {"[y-b]", "\xFF", 0, 0}, {"[y-b]", "m", 0, 1},
        {"[\xE0-\xE2]", "\xE1", 0, 0}, {"[abc]", "", 0, 1}, {"x[ab]y", "xby", 0, 0},
    };
    expect_all(cases, std::size(cases));
}

TEST(PrjFnmatch, PathNameAndLeadingPeriod)
{
    // A period after a slash counts as leading only when the path-name flag is set too: "a/?"
    // refuses "a/." under PP but takes it under D. For "a*?" on "ab.", an empty star leaves the
    // period over, and a star that takes b leaves '?' facing a leading period.
    const Case cases[] = {
        {"*", "a/b", 0, 0},            {"*", "a/b", P, 1},            {"*/*", "a/b", P, 0},
        {"*?*", "a/b", P, 1},          {"a?b", "a/b", P, 1},          {"a[/]b", "a/b", P, 1},
        {"a[/]b", "a/b", 0, 0},        {"*", "foo.c", PP, 0},         {"*.*", "foo.c", PP, 0},
        {"*.[abc]", "foo.c", PP, 0},   {"*.[abc]", "foo.h", PP, 1},   {"*.[!abc]", "foo.c", PP, 1},
        {"*.[!abc]", "foo.h", PP, 0},  {"*", ".a", 0, 0},             {"*", ".a", PP, 1},
        {"*", ".a", D, 1},             {"?a", ".a", D, 1},            {"[.]a", ".a", D, 1},
        {".a", ".a", D, 0},            {"*/*", "a/.b", PP, 1},        {"*/*", "a/.b", P, 0},
        {"a/?", "a/.", PP, 1},         {"a/?", "a/.", D, 0},          {"*b/c*", "ab/cd", PP, 0},
        {"*c", "foo.c", PP, 0},        {".*", ".", PP, 0},            {".*", "..", PP, 0},
        {".*", ".a", PP, 0},           {"a*", "a/b", P, 1},           {"*/b", "a/b/b", P, 1},
        // Each attempt after a '*' starts with the leading state set.
        {"a*?", "ab.", D, 1},          {"a*.", "ab.", D, 0},
    };
    expect_all(cases, std::size(cases));
}

TEST(PrjFnmatch, NullArgumentsAndRanges)
{
    EXPECT_EQ(prj::fnmatch(nullptr, "a", 0), prj_FNM_NOMATCH);
    EXPECT_EQ(prj::fnmatch("a", nullptr, 0), prj_FNM_NOMATCH);
    // The range form needs no terminators.
    const char pattern[] = {'a', '*', 'c', 'X'};
    const char text[] = {'a', 'b', 'c', 'Y'};
    EXPECT_EQ(prj::fnmatch_range(pattern, pattern + 3, text, text + 3, 0), 0);
    // With the fourth bytes included, X has to match Y and the result turns to 1.
    EXPECT_EQ(prj::fnmatch_range(pattern, pattern + 4, text, text + 4, 0), 1);
}

TEST(PrjFnmatch, SelfTestPassesSilentlyAndChecksEveryCase)
{
    // The first run uses the level as it finds it, so an earlier test that left it at 1 would
    // break the check for silence.
    const int32_t saved = prj::test_verbosity;
    ::testing::internal::CaptureStderr();
    prj::fnmatch_self_test();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");

    prj::test_verbosity = 1;
    ::testing::internal::CaptureStderr();
    prj::fnmatch_self_test();
    prj::test_verbosity = saved;
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "`anonymous-namespace'::PrjFnmatchTest::PrjFnmatchTest:" + std::string(30, '.') + "\n");
}

}  // namespace
