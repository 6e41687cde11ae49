#include "fw/prj/prj_test.h"

#include <cstdio>

namespace prj {

int32_t test_verbosity = 2;

namespace {

constexpr int32_t kProgress = 1;
constexpr int32_t kDetail = 2;

// Self-test reports belong to the developer configuration only.
void put(const char* text)
{
#if KOVRA_OPTIMIZED
    std::fprintf(stderr, "%s", text);
#else
    (void)text;
#endif
}

void put_site(const char* file, int32_t line, const char* test_name)
{
    put(file);
    put(":");
    test_print_line(line);
    put(":");
    put(test_name);
    put(":");
}

}  // namespace

TestScope::TestScope(const char* test_name)
{
    if (test_verbosity == kProgress) {
        put(test_name);
        put(":");
    }
}

TestScope::~TestScope()
{
    if (test_verbosity == kProgress) put("\n");
}

int32_t test_check(bool passed, const char* condition, const char* file, int32_t line, const char* test_name)
{
    if (test_verbosity == kProgress) {
        put(".");
        if (!passed) put("F");
    } else if (test_verbosity == kDetail && !passed) {
        put_site(file, line, test_name);
        put("test [");
        put(condition);
        put("] failed.\n");
    }
    return 0;
}

int32_t test_check_exception(bool thrown, const char* exception_type, const char* expression, const char* file,
                             int32_t line, const char* test_name)
{
    if (test_verbosity == kProgress) {
        put(".");
        if (!thrown) put("F");
    } else if (test_verbosity == kDetail) {
        put_site(file, line, test_name);
        put("exception [");
        put(expression);
        if (thrown) {
            put("] was thrown as expected.\n");
        } else {
            put("] not thrown");
            put(" on exception [");
            put(exception_type);
            put("].\n");
        }
    }
    return 0;
}

void test_print_line(int32_t line)
{
    char digits[12];
    char* p = digits + sizeof digits;
    *--p = 0;
    uint32_t magnitude = line < 0 ? 0u - static_cast<uint32_t>(line) : static_cast<uint32_t>(line);
    do {
        *--p = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (line < 0) *--p = '-';
    put(p);
}

}  // namespace prj
