// SDK path functions: normalisation (also in place), the splitter, the formatters with the
// current directory and the environment, and relative paths; each on a pair of its own with
// a known current directory.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "sl/qel_sl_path.h"
#include "tests/support/sdk_test_pair.h"

namespace {

using namespace qel::sl;

class QelSlPath : public ::testing::Test {
protected:
    void SetUp() override { set_directory("c:/game"); }
    void set_directory(const std::string& dir)
    {
        std::memset(pair_.state->current_directory, 0, sizeof pair_.state->current_directory);
        std::memcpy(pair_.state->current_directory, dir.c_str(), dir.size());
    }
    std::string normalize(const char* path)
    {
        char out[kPathSize];
        return path_normalize(out, path);
    }

    SdkTestPair pair_;
};

TEST_F(QelSlPath, NormalisesToTheSdkForm)
{
    const std::pair<const char*, const char*> cases[] = {
        {"./rom/x.bin", "c:/game/rom/x.bin"},
        {"a\\b//c", "a/b/c"},
        {"//server/share//x", "//server/share/x"},
        {"///x", "//x"},
        {"a/b/../c", "a/c"},
        {"b/../c", "c"},
        {"a/b/../../c", "c"},
        {"a/./././b", "a/b"},
        {"a/b/.", "a/b/."},    // a trailing step stays
        {"a/b/..", "a/b/.."},
        {"../x", "c:/x"},      // begins with ".": under the current directory
        {"/../x", "/x"},       // a rooted path stays rooted
        {"/a/../../x", "/x"},
        {"", ""},
    };
    for (const auto& [in, out] : cases) {
        EXPECT_EQ(normalize(in), out) << in;
        // In place the result is the same.
        char same[kPathSize];
        std::strcpy(same, in);
        EXPECT_STREQ(path_normalize(same, same), out) << in;
    }
}

TEST_F(QelSlPath, NormalisingTooLongFailsInsteadOfCutting)
{
    char small[12];
    EXPECT_STREQ(path_normalize(small, sizeof small, "abcdefghijk"), "abcdefghijk");  // 11 fit
    EXPECT_STREQ(path_normalize(small, sizeof small, "abcdefghijkl"), "");
    EXPECT_STREQ(path_normalize(small, sizeof small, "./a"), "c:/game/a");  // "c:/game/./a" fits
    EXPECT_STREQ(path_normalize(small, sizeof small, "./ab"), "");
    // The current directory makes "./x" longer than the buffer.
    const std::string long_dir = "/" + std::string(1033, 'd');
    set_directory(long_dir);
    EXPECT_EQ(normalize("./abc"), "");
    EXPECT_EQ(normalize("./a"), long_dir + "/a");
}

TEST_F(QelSlPath, MultiByteTrailBytesAreNotSeparators)
{
    // 0x95 0x5C is one two-byte character whose second byte is the backslash's value.
    EXPECT_EQ(normalize("a\\\x95\\b"), "a/\x95\\b");
    pair_.state->wide_path = 1;
    EXPECT_EQ(normalize("a\\\xC3\xA9\\b"), "a/\xC3\xA9/b");
}

TEST_F(QelSlPath, GetsEachPartOfAPath)
{
    const std::pair<uint32_t, const char*> parts[] = {
        {PATH_PART_BASE_NAME, "name"},
        {PATH_PART_EXTENSION, "gz"},
        {PATH_PART_FILE_NAME, "name.tar.gz"},
        {PATH_PART_DIRECTORY, "dir/"},
        {PATH_PART_NO_EXTENSION, "dir/name.tar"},
        {7, ""},
    };
    char out[kPathSize];
    for (const auto& [mode, part] : parts) EXPECT_STREQ(path_get_part(out, sizeof out, "dir/name.tar.gz", mode), part) << mode;

    EXPECT_STREQ(path_get_part(out, sizeof out, "x.dir/file", PATH_PART_EXTENSION), "dir/file");
    EXPECT_STREQ(path_get_part(out, sizeof out, "c:file.TXT", PATH_PART_FILE_NAME), "file.TXT");
    EXPECT_STREQ(path_get_part(out, sizeof out, "file", PATH_PART_DIRECTORY), "");
    EXPECT_STREQ(path_get_part(out, sizeof out, "file", PATH_PART_EXTENSION), "");
    EXPECT_STREQ(path_get_part(out, sizeof out, ".hidden", PATH_PART_NO_EXTENSION), ".hidden");
    EXPECT_STREQ(path_get_part(out, sizeof out, "A\\B\\Name.Ext", PATH_PART_FILE_NAME | PATH_PART_LOWER), "name.ext");
    EXPECT_STREQ(path_get_part(out, sizeof out, "a/name.ext", PATH_PART_FILE_NAME | PATH_PART_UPPER), "NAME.EXT");
    // Lower wins over upper; a two-byte character keeps its second byte as it is.
    EXPECT_STREQ(path_get_part(out, sizeof out, "AB\x82" "Ac", PATH_PART_FILE_NAME | PATH_PART_LOWER | PATH_PART_UPPER),
                 "ab\x82" "Ac");
    EXPECT_EQ(std::string(path_get_part_string("dir/name.tar.gz", PATH_PART_DIRECTORY).c_str()), "dir/");
    // A part that does not fit is empty, not cut.
    char small[4];
    EXPECT_STREQ(path_get_part(small, sizeof small, "d/abcd", PATH_PART_FILE_NAME), "");
    EXPECT_STREQ(path_get_part(small, sizeof small, "d/abc", PATH_PART_FILE_NAME), "abc");
}

TEST_F(QelSlPath, FormatExpandsTheFormatsOwnVariablesOnly)
{
    ::setenv("QEL_PATH_TEST_ROOT", "C:\\tools", 1);
    char out[kPathSize];
    EXPECT_STREQ(path_format(out, "%%QEL_PATH_TEST_ROOT%%\\bin/%s", "x.exe"), "C:/tools/bin/x.exe");
    // Written the way the formatter prints an unknown conversion, the name expands too.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat"
    EXPECT_STREQ(path_format(out, "%QEL_PATH_TEST_ROOT%/bin"), "C:/tools/bin");
#pragma GCC diagnostic pop
    // A substituted argument is never expanded.
    EXPECT_STREQ(path_format(out, "%s/bin", "%QEL_PATH_TEST_ROOT%"), "%QEL_PATH_TEST_ROOT%/bin");
    EXPECT_STREQ(path_format(out, "a%%QEL_PATH_TEST_%s%%", "ROOT"), "a%QEL_PATH_TEST_ROOT%");
    // Unknown names and a value's own percent signs stay as they are.
    ::setenv("QEL_PATH_TEST_PCT", "50%d", 1);
    EXPECT_STREQ(path_format(out, "%%QEL_PATH_TEST_NONE%%/%%QEL_PATH_TEST_PCT%%/%d", 7), "%QEL_PATH_TEST_NONE%/50%d/7");
    // Width arguments are still taken in order.
    EXPECT_STREQ(path_format(out, "%*d|%%QEL_PATH_TEST_ROOT%%", 4, 5), "   5|C:/tools");
    EXPECT_EQ(std::string(path_format_string("%s\\%d", "a", 1).c_str()), "a/1");

    char small[8];
    EXPECT_STREQ(path_format(small, sizeof small, "%s", "1234567"), "1234567");
    EXPECT_STREQ(path_format(small, sizeof small, "%s", "12345678"), "");
    EXPECT_STREQ(path_format(small, sizeof small, "%%QEL_PATH_TEST_ROOT%%/bin"), "");
    ::unsetenv("QEL_PATH_TEST_ROOT");
    ::unsetenv("QEL_PATH_TEST_PCT");
}

TEST_F(QelSlPath, AbsoluteAndLocalPathsUnderTheCurrentDirectory)
{
    set_directory("C:/Game");
    char out[kPathSize];
    EXPECT_STREQ(path_make_absolute(out, sizeof out, "Rom\\%s", "X.BIN"), "c:/game/rom\\x.bin");
    EXPECT_STREQ(path_format_local(out, "Rom\\%s", "X.BIN"), "c:/game/rom/x.bin");
    EXPECT_EQ(std::string(path_format_local_string("%d", 5).c_str()), "c:/game/5");
    EXPECT_EQ(std::string(path_make_absolute_string("a").c_str()), "c:/game/a");
    // Bytes of two-byte characters are left alone when lowering.
    EXPECT_STREQ(path_make_absolute(out, sizeof out, "\x82" "A"), "c:/game/\x82" "A");

    // A directory that leaves no room for a name is not cut: the result is empty.
    char small[8];
    EXPECT_STREQ(path_make_absolute(small, sizeof small, "x"), "");
    char fits[10];
    EXPECT_STREQ(path_make_absolute(fits, sizeof fits, "x"), "c:/game/x");
    EXPECT_STREQ(path_make_absolute(fits, sizeof fits, "xy"), "");
    EXPECT_STREQ(path_format_local(fits, sizeof fits, "xy"), "");
}

TEST_F(QelSlPath, RelativePaths)
{
    struct Case {
        const char* target;
        const char* base;
        const char* relative;
    };
    const Case cases[] = {
        {"c:/a/b/file.txt", "c:/a/", "b/file.txt"},
        {"c:/a/b/file.txt", "C:\\A", "b/file.txt"},
        {"c:/a/x/f.txt", "c:/a/b/c", "../../x/f.txt"},
        {"./rom/x.bin", nullptr, "rom/x.bin"},  // the current directory is the base
        {"c:/a", "c:/a", "."},
        {"/usr/lib/x", "/usr/share", "../lib/x"},
    };
    char out[kRelativePathSize];
    for (const Case& c : cases) {
        EXPECT_EQ(path_make_relative(out, c.target, c.base), S_OK) << c.target;
        EXPECT_STREQ(out, c.relative) << c.target;
    }
    // No common root.
    EXPECT_EQ(path_make_relative(out, "d:/a", "c:/a"), E_FAIL);
    EXPECT_STREQ(out, "");
    EXPECT_EQ(path_make_relative(out, "rom/x", "c:/a"), E_FAIL);
    // A result that does not fit fails.
    char small[5];
    EXPECT_EQ(path_make_relative(small, sizeof small, "c:/a/bcdef", "c:/a"), E_FAIL);
    EXPECT_EQ(path_make_relative(small, sizeof small, "c:/a/bcde", "c:/a"), S_OK);
    EXPECT_STREQ(small, "bcde");

    qel::string_t s;
    EXPECT_EQ(path_make_relative_string(&s, "c:/a/b", "c:/a"), S_OK);
    EXPECT_STREQ(s.c_str(), "b");

    // Wide texts in both modes of the switch.
    for (uint32_t wide : {0u, 1u}) {
        pair_.state->wide_path = wide;
        char16_t w[8];
        EXPECT_EQ(path_make_relative_w(w, sizeof w, u"c:/a/b/\u3042.txt", u"c:/a"), S_OK);
        EXPECT_EQ(std::u16string(w), u"b/\u3042.txt");
        char16_t tiny[4];
        EXPECT_EQ(path_make_relative_w(tiny, sizeof tiny, u"c:/a/b/\u3042.txt", u"c:/a"), E_FAIL);
        EXPECT_EQ(std::u16string(tiny), u"");
        qel::wstring_t ws;
        EXPECT_EQ(path_make_relative_w(&ws, u"c:/x/y", u"c:/x/z"), S_OK);
        EXPECT_EQ(std::u16string(ws.c_str()), u"../y");
    }
}

TEST_F(QelSlPath, AnEmptyTargetIsACheckedFailure)
{
    SdkTestPair::answer = false;
    SdkTestPair::calls = 0;
    char out[kRelativePathSize];
    EXPECT_EQ(path_make_relative(out, "", "c:/a"), E_FAIL);
    EXPECT_EQ(SdkTestPair::calls, 1);
    EXPECT_NE(pair_.console().find("qel_template_implement_string(18): (NRETAIL_ASSERT)"), std::string::npos);
}

}  // namespace
