/*
 * Loads the module for each test and takes it down once, at the first finish().
 */
#include "tests/support/host_run.h"

#include "tests/support/build_paths.h"

void HostRun::SetUp()
{
    std::string error;
    ASSERT_TRUE(session.load(test_run_module_path(), &error)) << error;
    ::testing::internal::CaptureStdout();
    // Set only after a successful load, so after a failed one finish() returns without stopping
    // anything.
    capturing_ = true;
}

const std::string& HostRun::finish()
{
    if (!capturing_) return out_;
    capturing_ = false;
    EXPECT_EQ(session.stop(), 0);
    session.unload();
    const uint64_t leaks = session.end_sdk();
    out_ = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(leaks, 0u) << out_;
    return out_;
}
