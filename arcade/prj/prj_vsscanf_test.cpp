/*
 * Checks the scanf family with one templated list of cases, run once for 8-bit and once for 16-bit
 * characters. Constructing a test object runs its list: the static objects do so at load when
 * KOVRA_OPTIMIZED is set, and run_vsscanf_self_tests does so on demand in either configuration.
 */
#include "arcade/prj/prj_vsscanf_test.h"

#include <cstdarg>
#include <cstddef>
#include <cstdint>

#include "fw/prj/prj_scanf.h"
#include "fw/prj/prj_test.h"
#include "port/static_objects.h"

namespace {

// The source name and lines the checks report.
const char kSource[] = "arcade/prj/prj_vsscanf_test_tmpl";

template <typename CharT>
const CharT* pick(const char* narrow, const char16_t* wide) {
    if constexpr (sizeof(CharT) == 1) return narrow;
    else return wide;
}

// s must be a string literal: u"" joins with it into a 16-bit literal, and CharT comes from the
// enclosing template.
#define STR(s) pick<CharT>(s, u"" s)
#define SCAN_CHECK(line, cond) prj::test_check((cond), #cond, kSource, line, name)

// Behaves as prj::sscanf.
template <typename CharT>
int32_t scan(const CharT* input, const CharT* format, ...) {
    va_list args;
    va_start(args, format);
    const int32_t r = prj::vsscanf(input, format, args);
    va_end(args);
    return r;
}

template <typename CharT>
void scan_checks(const char* name) {
    prj::TestScope scope(name);
    int32_t value = 0;
    SCAN_CHECK(55, scan(STR("1234"), STR("%d"), &value) == 1);
    SCAN_CHECK(55, value == 1234);
    // Cleared so that the check after the scan shows that a failed conversion wrote nothing.
    value = 0;
    SCAN_CHECK(56, scan(STR("a"), STR("%d"), &value) == 0);
    SCAN_CHECK(56, value == 0);
    SCAN_CHECK(57, scan(STR(""), STR("%d"), &value) == (-1));
    SCAN_CHECK(57, value == 0);

    const CharT* str = STR("@a");
    // size goes in as the length of "@a" and must come back as 1: '@' matches, then %d stops at
    // 'a'.
    size_t size = 2;
    SCAN_CHECK(67, prj::SNSCANF(str, &size, STR("@%d"), &value) == 0);
    SCAN_CHECK(68, size == 1);
}

class PrjVsscanfTest {
public:
    PrjVsscanfTest() { test(); }
    void test() { scan_checks<char>("`anonymous-namespace'::PrjVsscanfTest::test"); }
};

class PrjVswscanfTest {
public:
    PrjVswscanfTest() { test(); }
    void test() { scan_checks<char16_t>("`anonymous-namespace'::PrjVswscanfTest::test"); }
};

#if KOVRA_OPTIMIZED
StaticObject<PrjVsscanfTest> prj_vsscanf_test;
StaticObject<PrjVswscanfTest> prj_vswscanf_test;
#endif

}  // namespace

namespace prj {

void run_vsscanf_self_tests() {
    PrjVsscanfTest{};
    PrjVswscanfTest{};
}

}  // namespace prj

void static_objects_prj_vsscanf()
{
#if KOVRA_OPTIMIZED
    prj_vsscanf_test.construct();
    prj_vswscanf_test.construct();
#endif
}
