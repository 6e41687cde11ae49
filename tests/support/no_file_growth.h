// A file-size limit of 0 for the test's process while it lives, as on a full disk: a write that
// would grow a file fails (EFBIG; SIGXFSZ is ignored meanwhile), then the limit and the signal's
// handler are put back.
#pragma once

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>

class NoFileGrowth {
public:
    NoFileGrowth()
    {
        EXPECT_EQ(::getrlimit(RLIMIT_FSIZE, &limit_), 0);
        previous_ = std::signal(SIGXFSZ, SIG_IGN);
        const struct rlimit none = {0, limit_.rlim_max};
        EXPECT_EQ(::setrlimit(RLIMIT_FSIZE, &none), 0);
    }
    ~NoFileGrowth()
    {
        ::setrlimit(RLIMIT_FSIZE, &limit_);
        std::signal(SIGXFSZ, previous_);
    }
    NoFileGrowth(const NoFileGrowth&) = delete;
    NoFileGrowth& operator=(const NoFileGrowth&) = delete;

private:
    struct rlimit limit_ {};
    void (*previous_)(int) = nullptr;
};
