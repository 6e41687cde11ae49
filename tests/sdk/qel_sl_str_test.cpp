// SDK text routines: block-wise case conversion, replacement and length at every alignment,
// reversal, the wide path copy, and wildcard and name matching in 8 and 16 bits.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "sl/qel_sl_str.h"

namespace {

using namespace qel::sl;

std::u16string wide(const std::string& text)
{
    std::u16string out;
    for (char c : text) out += char16_t(static_cast<unsigned char>(c));
    return out;
}

TEST(QelSlStr, BlockRoutinesTouchOnlyTheTextAtEveryAlignment)
{
    // Texts of 0 to 40 characters at each of the 16 offsets into an aligned buffer, with a
    // guard pattern after the terminator that must survive.
    alignas(16) char buffer[96];
    for (unsigned offset = 0; offset < 16; ++offset) {
        for (unsigned length = 0; length <= 40; ++length) {
            std::memset(buffer, 'G', sizeof buffer);
            char* text = buffer + offset;
            for (unsigned i = 0; i < length; ++i) text[i] = "aZ\\q\xC1/"[i % 6];
            text[length] = 0;
            const std::string original(text);
            std::string expect_lower(original), expect_upper(original), expect_slash(original);
            for (char& c : expect_lower) c = (c >= 'A' && c <= 'Z') ? char(c + 32) : c;
            for (char& c : expect_upper) c = (c >= 'a' && c <= 'z') ? char(c - 32) : c;
            for (char& c : expect_slash) c = c == '\\' ? '/' : c;

            EXPECT_EQ(str_length(text), length);
            EXPECT_EQ(std::string(str_tolower(text)), expect_lower) << offset << "/" << length;
            std::strcpy(text, original.c_str());
            EXPECT_EQ(std::string(str_toupper(text)), expect_upper) << offset << "/" << length;
            std::strcpy(text, original.c_str());
            EXPECT_EQ(std::string(str_replace_char(text, '\\', '/')), expect_slash) << offset << "/" << length;
            for (unsigned i = 0; i < offset; ++i) ASSERT_EQ(buffer[i], 'G') << "before the text";
            for (unsigned i = offset + length + 1; i < sizeof buffer; ++i) ASSERT_EQ(buffer[i], 'G') << "after the text";
        }
    }
}

TEST(QelSlStr, ReplacingByTheTerminatorKeepsTheOriginalEnd)
{
    alignas(16) char text[48] = "a/b/c/d/e/f/g/h/i/j/k/l/m";
    text[26] = '/';  // bytes after the terminator are not part of the text
    str_replace_char(text, '/', 0);
    const char expect[] = "a\0b\0c\0d\0e\0f\0g\0h\0i\0j\0k\0l\0m\0/";
    EXPECT_EQ(std::memcmp(text, expect, sizeof expect - 1), 0);
    char same[] = "abc";
    EXPECT_STREQ(str_replace_char(same, 0, 'x'), "abc");

    char16_t w[] = u"a\\b\\c";
    EXPECT_EQ(std::u16string(wcs_replace_char(w, u'\\', u'/')), u"a/b/c");
    char16_t w2[] = u"MiXeD";
    EXPECT_EQ(std::u16string(wcs_tolower(w2)), u"mixed");
    EXPECT_EQ(std::u16string(wcs_toupper(w2)), u"MIXED");
}

TEST(QelSlStr, ReverseAndWidePathCopy)
{
    char empty[] = "";
    char one[] = "x";
    char many[] = "abcde";
    EXPECT_STREQ(str_reverse(empty), "");
    EXPECT_STREQ(str_reverse(one), "x");
    EXPECT_STREQ(str_reverse(many), "edcba");
    char16_t w[] = u"abcd";
    EXPECT_EQ(std::u16string(wcs_reverse(w)), u"dcba");

    char16_t dest[1040];
    const std::u16string fits(1039, u'p');
    EXPECT_EQ(std::u16string(wpath_copy(dest, fits.c_str())), fits);
    // A longer path is not cut to another name.
    const std::u16string too_long(1040, u'p');
    EXPECT_EQ(std::u16string(wpath_copy(dest, too_long.c_str())), u"");
}

struct MatchCase {
    const char* subject;
    const char* pattern;
    bool match;
};

TEST(QelSlStr, WildcardMatchInBothWidths)
{
    const MatchCase cases[] = {
        {"Data/File.TXT", "data/*.txt", true},
        {"Data/File.TXT", "data/?ile.txt", true},
        {"Data/File.TXT", "data/*.bin", false},
        {"", "*", true},
        {"anything", "*", true},
        {"", "", true},
        {"a", "", false},
        {"ab", "ab?", true},   // a final "?" may consume nothing
        {"ab1a", "*a*b*", false},  // no backtracking: the star takes the last "a"
        {"abcabc", "*bc", true},
        {"abc", "a*?", true},  // an empty run moves to the end
        {"*", "*a", false},    // a "*" in the subject is no success
        {"ab", "*ac", false},
        {"abc", "abd", false},
    };
    for (const MatchCase& c : cases) {
        const int32_t r = str_match(c.subject, c.pattern);
        EXPECT_EQ(r == 0, c.match) << c.subject << " ~ " << c.pattern << " gave " << r;
        const int32_t w = wcs_match(wide(c.subject).c_str(), wide(c.pattern).c_str());
        EXPECT_EQ(w == 0, c.match) << c.subject << " ~ " << c.pattern << " (16-bit) gave " << w;
    }
    // The failure value is the subject character minus the pattern character.
    EXPECT_EQ(str_match("abc", "abd"), 'c' - 'd');
    EXPECT_EQ(str_match("ab\xE9", "abd"), int8_t('\xE9') - 'd');
    EXPECT_EQ(wcs_match(u"ab\u00E9", u"abd"), 0xE9 - 'd');

    const std::string long_text(1040, 'a');
    EXPECT_EQ(str_match(long_text.c_str(), "*"), -1);
    EXPECT_EQ(str_match("a", long_text.c_str()), -1);
    EXPECT_EQ(wcs_match(wide(long_text).c_str(), u"*"), -1);
    EXPECT_EQ(str_match(long_text.substr(1).c_str(), "*"), 0);
}

TEST(QelSlStr, NameAndExtensionMatchInBothWidths)
{
    const MatchCase cases[] = {
        {"readme", "*.*", true},
        {"readme", "*", false},  // a pattern without "." matches nothing
        {"archive.tar.gz", "*.gz", true},
        {"archive.tar.gz", "*.tar", false},
        {"Photo.JPG", "p*.jpg", true},
        {".txt", ".txt", true},  // a pattern whose only "." is first matches whole
        {"a.txt", ".txt", false},
        {"notes.txt", "*.t?t", true},
    };
    for (const MatchCase& c : cases) {
        EXPECT_EQ(filename_match(c.subject, c.pattern) == 0, c.match) << c.subject << " ~ " << c.pattern;
        EXPECT_EQ(wfilename_match(wide(c.subject).c_str(), wide(c.pattern).c_str()) == 0, c.match)
            << c.subject << " ~ " << c.pattern << " (16-bit)";
    }
    EXPECT_EQ(filename_match("readme", "*"), 1);
}

}  // namespace
