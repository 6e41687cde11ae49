// The framework print, assertion check and trap.
#include <gtest/gtest.h>

#include <string>

#include "fw/prj/prj_assert.h"

namespace {

// Takes a plain function pointer, so only lambdas without captures can be passed.
std::string capture(void (*body)())
{
    ::testing::internal::CaptureStdout();
    body();
    return ::testing::internal::GetCapturedStdout();
}

TEST(PrjAssert, FailedCheckReportsSiteAndGoesOn)
{
    std::string out = capture([] {
        // Calls the reporting function directly with a made-up site; reaching the comparison below
        // also proves that it returns.
        prj::assert_fail("fw/prj/vecmath/Matrix4f", 185, "3 <= ostr.str().size()");
    });
    EXPECT_EQ(out, "** ASSERT:fw/prj/vecmath/Matrix4f:185: `3 <= ostr.str().size()' failed.\n");
}

TEST(PrjAssert, MacroNamesTheCallingUnit)
{
    std::string out = capture([] {
        int three = 3;
        prj_assert(three == 4);
        prj_assert(three == 3);
    });
    // Only the prefix is compared, which leaves the line number free to change.
    EXPECT_EQ(out.rfind("** ASSERT:tests/fw/prj_assert_test.cpp:", 0), 0u) << out;
    EXPECT_NE(out.find(": `three == 4' failed.\n"), std::string::npos);
    EXPECT_EQ(out.find("three == 3"), std::string::npos);
}

TEST(PrjAssert, TrapPrintsItsTextThenReturns)
{
    // The text already ends in a newline and the trap adds another, hence the blank line. The
    // assertion that follows names the trap's own site, not the caller's.
    std::string out = capture([] { prj_trap("ctrl_file(): calling twice or more.\n"); });
    EXPECT_EQ(out,
              "prj_trap:ctrl_file(): calling twice or more.\n\n"
              "** ASSERT:fw/prj/prj_assert:32: `0' failed.\n");
}

TEST(PrjAssert, BreakSwitchIsOnFromItsFirstRead)
{
    EXPECT_EQ(prj::assert_break_enabled(), 1);
    EXPECT_EQ(prj::assert_break_enabled(), 1);
}

TEST(PrjPrint, AddsNothingToTheText)
{
    // The result is the number of characters printed, as with printf.
    std::string out = capture([] { EXPECT_EQ(prj::print("%s=%d", "a", 5), 3); });
    EXPECT_EQ(out, "a=5");
}

}  // namespace
