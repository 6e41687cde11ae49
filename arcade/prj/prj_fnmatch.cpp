/*
 * Matches a text against a shell wildcard pattern by walking both in step, one character at a
 * time. At a '*' the walk hands the rest of the pattern to match_star, which calls the walk again
 * for each possible length of the star, shortest first, until one matches, so the two recurse into
 * each other. No state is kept between calls. The self-test object runs its checks when
 * static_objects_prj_fnmatch constructs it, and fnmatch_self_test repeats them.
 */
#include "arcade/prj/prj_fnmatch.h"

#include <cstring>

#include "fw/prj/prj_test.h"
#include "port/static_objects.h"

namespace prj {
namespace {

// Whether a wildcard may take the text character c.
bool wildcard_refuses(unsigned char c, bool leading, int32_t flags)
{
    // Under the path-name option '/' is refused at any place, but under the period option '.' is
    // refused only where leading is set: "*" takes the dot of "foo.c" and not that of ".a".
    return ((flags & prj_FNM_PATHNAME) && c == '/') || ((flags & prj_FNM_PERIOD) && leading && c == '.');
}

// The '*' rule; pattern is just past the run of '*'. A match attempt of the rest starts anew.
int32_t match_star(const char* pattern, const char* pattern_end, const char* text, const char* text_end,
                   int32_t flags, bool leading)
{
    // A trailing '*' must take all the remaining text, so one scan for '/' replaces the attempts
    // at each position.
    if (pattern == pattern_end) {
        if (text == text_end) return 0;
        if (wildcard_refuses(static_cast<unsigned char>(*text), leading, flags)) return prj_FNM_NOMATCH;
        if ((flags & prj_FNM_PATHNAME) && std::memchr(text, '/', static_cast<size_t>(text_end - text))) {
            return prj_FNM_NOMATCH;
        }
        return 0;
    }
    // The empty star is tried before its first character is checked, so under the period option
    // "*.a" still matches ".a": the literal '.' takes the dot, not the star.
    int32_t result = fnmatch_range(pattern, pattern_end, text, text_end, flags);
    if (result == 0) return 0;
    if (text == text_end) return prj_FNM_NOMATCH;
    for (bool first = true; text != text_end; first = false) {
        const unsigned char c = static_cast<unsigned char>(*text);
        // The attempt with the rest of the pattern standing at this '/' has already failed, and
        // the star may not take it, so no later position can match.
        if ((flags & prj_FNM_PATHNAME) && c == '/') return prj_FNM_NOMATCH;
        if (first && wildcard_refuses(c, leading, flags)) return prj_FNM_NOMATCH;
        ++text;
        result = fnmatch_range(pattern, pattern_end, text, text_end, flags);
        if (result == 0) return 0;
    }
    return result;
}

// Matches c against the bracket expression that follows '[' at *pattern; leaves *pattern on
// its closing ']'. Returns false for no match and for an unterminated expression.
bool match_bracket(const char** pattern, const char* pattern_end, unsigned char c)
{
    const char* p = *pattern + 1;
    if (p == pattern_end) return false;
    bool negated = false;
    if (*p == '!') {
        negated = true;
        if (++p == pattern_end) return false;
    }
    bool member[256] = {};
    unsigned char previous = 0;
    // In the first place after '[' or '!', both ']' and '-' are ordinary members: "[]a]" holds ']'
    // and 'a'.
    for (bool first = true;; first = false, ++p) {
        if (p == pattern_end) return false;
        const unsigned char m = static_cast<unsigned char>(*p);
        if (m == ']' && !first) break;
        // A range runs from the last member read: in "[a-c]" previous is 'a' and last is 'c',
        // which marks a, b and c. A '-' right before the closing ']' stands for itself.
        if (m == '-' && !first) {
            if (++p == pattern_end) return false;
            const unsigned char last = static_cast<unsigned char>(*p);
            if (last == ']') {
                member['-'] = true;
                break;
            }
            // Upward with 8-bit wrap-around, so an end below the start wraps past 255.
            for (unsigned char x = previous;; ++x) {
                member[x] = true;
                // Tested after marking, so the end belongs to the range and a range up to 255
                // stops before x wraps.
                if (x == last) break;
            }
            previous = last;
            continue;
        }
        member[m] = true;
        previous = m;
    }
    *pattern = p;
    return member[c] != negated;
}

}  // namespace

int32_t fnmatch(const char* pattern, const char* text, int32_t flags)
{
    if (!pattern || !text) return prj_FNM_NOMATCH;
    return fnmatch_range(pattern, pattern + std::strlen(pattern), text, text + std::strlen(text), flags);
}

int32_t fnmatch_range(const char* pattern, const char* pattern_end, const char* text, const char* text_end,
                      int32_t flags)
{
    bool leading = true;
    // After a bracket set the step moves on from its ']', where match_bracket left the pattern.
    for (;; ++pattern, ++text) {
        if (pattern == pattern_end) return text == text_end ? 0 : prj_FNM_NOMATCH;
        const char pc = *pattern;
        // Handled before the test for the end of the text, because a star may match nothing: "ba*"
        // matches "ba".
        if (pc == '*') {
            while (pattern != pattern_end && *pattern == '*') ++pattern;
            return match_star(pattern, pattern_end, text, text_end, flags, leading);
        }
        if (text == text_end) return prj_FNM_NOMATCH;
        const unsigned char c = static_cast<unsigned char>(*text);
        if (pc == '?' || pc == '[') {
            if (wildcard_refuses(c, leading, flags)) return prj_FNM_NOMATCH;
            if (pc == '[' && !match_bracket(&pattern, pattern_end, c)) return prj_FNM_NOMATCH;
            leading = false;
        } else {
            if (static_cast<unsigned char>(pc) != c) return prj_FNM_NOMATCH;
            leading = c == '/' && (flags & prj_FNM_PATHNAME) && (flags & prj_FNM_PERIOD);
        }
    }
}

namespace {

constexpr const char* kUnit = "arcade/prj/prj_fnmatch";

#define FNMATCH_CHECK(cond) \
    ::prj::test_check((cond), #cond, kUnit, __LINE__, "`anonymous-namespace'::PrjFnmatchTest::PrjFnmatchTest")

class PrjFnmatchTest {
public:
    PrjFnmatchTest()
    {
        prj::TestScope scope("`anonymous-namespace'::PrjFnmatchTest::PrjFnmatchTest");
        FNMATCH_CHECK(prj::fnmatch("ba", "ba", 0) == 0);
        FNMATCH_CHECK(prj::fnmatch("ba", "bana", 0) == prj_FNM_NOMATCH);
        FNMATCH_CHECK(prj::fnmatch("ba*", "ba", 0) == 0);
        FNMATCH_CHECK(prj::fnmatch("ba*", "bana", 0) == 0);
        FNMATCH_CHECK(prj::fnmatch("ba*na", "bana", 0) == 0);
        FNMATCH_CHECK(prj::fnmatch("ba*na", "banana", 0) == 0);
        FNMATCH_CHECK(prj::fnmatch("ba*na", "banana~", 0) == prj_FNM_NOMATCH);
        FNMATCH_CHECK(prj::fnmatch("*", "a/b", 0) == 0);
        FNMATCH_CHECK(prj::fnmatch("*", "a/b", prj_FNM_PATHNAME) == prj_FNM_NOMATCH);
        FNMATCH_CHECK(prj::fnmatch("*/*", "a/b", prj_FNM_PATHNAME) == 0);
        FNMATCH_CHECK(prj::fnmatch("*?*", "a/b", prj_FNM_PATHNAME) == prj_FNM_NOMATCH);
        FNMATCH_CHECK(prj::fnmatch("[abc]", "a", 0) == 0);
        FNMATCH_CHECK(prj::fnmatch("[abc]", "d", 0) == prj_FNM_NOMATCH);
        FNMATCH_CHECK(prj::fnmatch("[!abc]", "a", 0) == prj_FNM_NOMATCH);
        FNMATCH_CHECK(prj::fnmatch("[!abc]", "d", 0) == 0);
        FNMATCH_CHECK(prj::fnmatch("*", "foo.c", prj_FNM_PATHNAME | prj_FNM_PERIOD) == 0);
        FNMATCH_CHECK(prj::fnmatch("*.*", "foo.c", prj_FNM_PATHNAME | prj_FNM_PERIOD) == 0);
        FNMATCH_CHECK(prj::fnmatch("*.[abc]", "foo.c", prj_FNM_PATHNAME | prj_FNM_PERIOD) == 0);
        FNMATCH_CHECK(prj::fnmatch("*.[abc]", "foo.h", prj_FNM_PATHNAME | prj_FNM_PERIOD) == prj_FNM_NOMATCH);
        FNMATCH_CHECK(prj::fnmatch("*.[!abc]", "foo.c", prj_FNM_PATHNAME | prj_FNM_PERIOD) == prj_FNM_NOMATCH);
        FNMATCH_CHECK(prj::fnmatch("*.[!abc]", "foo.h", prj_FNM_PATHNAME | prj_FNM_PERIOD) == 0);
        FNMATCH_CHECK(prj::fnmatch("*", ".a", 0) == 0);
        FNMATCH_CHECK(prj::fnmatch("*", ".a", prj_FNM_PATHNAME | prj_FNM_PERIOD) == prj_FNM_NOMATCH);
        FNMATCH_CHECK(prj::fnmatch("*/*", "a/.b", prj_FNM_PATHNAME | prj_FNM_PERIOD) == prj_FNM_NOMATCH);
        FNMATCH_CHECK(prj::fnmatch("*/*", "a/.b", prj_FNM_PATHNAME) == 0);
        FNMATCH_CHECK(prj::fnmatch("*b/c*", "ab/cd", prj_FNM_PATHNAME | prj_FNM_PERIOD) == 0);
        FNMATCH_CHECK(prj::fnmatch("*c", "foo.c", prj_FNM_PATHNAME | prj_FNM_PERIOD) == 0);
        // The literal '.' clears leading, so the star after it may take nothing here, or a second
        // dot as in the next check.
        FNMATCH_CHECK(prj::fnmatch(".*", ".", prj_FNM_PATHNAME | prj_FNM_PERIOD) == 0);
        FNMATCH_CHECK(prj::fnmatch(".*", "..", prj_FNM_PATHNAME | prj_FNM_PERIOD) == 0);
        FNMATCH_CHECK(prj::fnmatch(".*", ".a", prj_FNM_PATHNAME | prj_FNM_PERIOD) == 0);
    }
};

#undef FNMATCH_CHECK

StaticObject<PrjFnmatchTest> g_prj_fnmatch_test;

}  // namespace

void fnmatch_self_test()
{
    // Building another object runs the checks again, because they all sit in the constructor.
    PrjFnmatchTest again;
    (void)again;
}

}  // namespace prj

void static_objects_prj_fnmatch() { prj::g_prj_fnmatch_test.construct(); }
