// The self-test harness of the framework units. Self-tests run in constructors of objects
// built at load; they report to standard error, and nothing depends on their outcome.
#pragma once

#include <cstdint>

namespace prj {

// 1: one character per check; 2: a line per failure and per exception check; else silent.
extern int32_t test_verbosity;

// Brackets one test.
class TestScope {
public:
    explicit TestScope(const char* test_name);
    ~TestScope();
    TestScope(const TestScope&) = delete;
    TestScope& operator=(const TestScope&) = delete;
};

// Reports one check; returns 0.
int32_t test_check(bool passed, const char* condition, const char* file, int32_t line, const char* test_name);
// Reports whether an expected exception was thrown; returns 0.
int32_t test_check_exception(bool thrown, const char* exception_type, const char* expression, const char* file,
                             int32_t line, const char* test_name);
// Writes the line number in decimal.
void test_print_line(int32_t line);

}  // namespace prj
