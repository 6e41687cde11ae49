// Tests of the module run by the stand-in host's session: the module is loaded before each test
// and the output is captured from then on; after it the module is stopped (a stop after the
// test's own stop does nothing), unloaded, the host's SDK library ended, and no block of it may
// be left.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "host/host_session.h"

class HostRun : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override { finish(); }
    // Stops, unloads and ends the SDK library, once; the output captured up to the SDK's end
    // report included.
    const std::string& finish();

    HostSession session;

private:
    bool capturing_ = false;
    std::string out_;
};
