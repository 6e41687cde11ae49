// The self-test harness: what it writes to standard error in each verbosity.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "fw/prj/prj_test.h"

namespace {

// The verbosity is a global of the harness. Saving it in SetUp and restoring it in TearDown keeps
// a test that fails or throws from changing the mode for the next one.
class PrjTestHarness : public ::testing::Test {
protected:
    void SetUp() override { saved_ = prj::test_verbosity; }
    void TearDown() override { prj::test_verbosity = saved_; }

    template <class F>
    std::string run(int32_t verbosity, F body)
    {
        prj::test_verbosity = verbosity;
        ::testing::internal::CaptureStderr();
        body();
        std::string out = ::testing::internal::GetCapturedStderr();
        prj::test_verbosity = saved_;
        return out;
    }

    int32_t saved_ = 0;
};

constexpr const char* kName = "`anonymous-namespace'::PrjFnmatchTest::PrjFnmatchTest";
constexpr const char* kCondition = "prj::fnmatch(\"ba\", \"bana\", 0) == prj_FNM_NOMATCH";

TEST_F(PrjTestHarness, DetailModeIsTheDefaultAndReportsOnlyFailures)
{
    // This is the value found before the test changed anything. It equals the default only as long
    // as every test restores it.
    EXPECT_EQ(saved_, 2);
    auto three_checks = [](bool second) {
        // The scope must enclose the checks: in mode 1 the name before the marks and the newline
        // after them come from it.
        prj::TestScope scope(kName);
        EXPECT_EQ(prj::test_check(true, "a", "arcade/prj/prj_fnmatch", 190, kName), 0);
        // A failed check also returns 0, so failure shows only in the output.
        EXPECT_EQ(prj::test_check(second, kCondition, "arcade/prj/prj_fnmatch", 194, kName), 0);
        EXPECT_EQ(prj::test_check(true, "c", "arcade/prj/prj_fnmatch", 198, kName), 0);
    };
    EXPECT_EQ(run(2, [&] { three_checks(true); }), "");
    EXPECT_EQ(run(2, [&] { three_checks(false); }),
              std::string("arcade/prj/prj_fnmatch:194:") + kName + ":test [" + kCondition + "] failed.\n");

    EXPECT_EQ(run(1, [&] { three_checks(false); }), std::string(kName) + ":..F.\n");
    EXPECT_EQ(run(1, [&] { three_checks(true); }), std::string(kName) + ":...\n");
    // Only 1 and 2 produce output; other values, even negative ones, are silent.
    for (int32_t silent : {0, 3, -1}) EXPECT_EQ(run(silent, [&] { three_checks(false); }), "") << silent;
}

TEST_F(PrjTestHarness, ExceptionChecksReportBothOutcomesInDetailMode)
{
    auto check = [](bool thrown) {
        prj::test_check_exception(thrown, "std::out_of_range", "v.at(5)", "fw/prj/x", 12, "T::T");
    };
    EXPECT_EQ(run(2, [&] { check(true); }), "fw/prj/x:12:T::T:exception [v.at(5)] was thrown as expected.\n");
    EXPECT_EQ(run(2, [&] { check(false); }),
              "fw/prj/x:12:T::T:exception [v.at(5)] not thrown on exception [std::out_of_range].\n");
    EXPECT_EQ(run(1, [&] { check(true); }), ".");
    // A missing exception prints two marks, ".F", where a failed plain check prints a single 'F'.
    // Without a scope there is neither a name nor a newline.
    EXPECT_EQ(run(1, [&] { check(false); }), ".F");
    EXPECT_EQ(run(0, [&] { check(false); }), "");
    run(2, [] { EXPECT_EQ(prj::test_check_exception(true, "", "", "", 0, ""), 0); });
}

TEST_F(PrjTestHarness, LineNumbersInDecimalWithoutPadding)
{
    EXPECT_EQ(run(2, [] { prj::test_print_line(0); }), "0");
    EXPECT_EQ(run(2, [] { prj::test_print_line(2147483647); }), "2147483647");
    EXPECT_EQ(run(2, [] { prj::test_print_line(194); }), "194");
}

}  // namespace
