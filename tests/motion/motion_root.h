// A root for the motion system's tests: empty until a test puts its files, and the module
// started on it in-process.
#pragma once

#include <chrono>
#include <thread>

#include <string>

#include "tests/support/boot_root.h"
#include "tools/datagen/motion_writers.h"

class MotionRoot : public BootModule {
public:
    MotionRoot() : BootModule(false) {}

    void put(const std::string& path, const datagen::Bytes& bytes) const { root().put(path, bytes); }
    void put_sample_files() const { root().put_boot_files(); }
    const std::string& dir() const { return root().path(); }
    // Starts the module on the root (its boot loads the motion database); what it printed is
    // dropped.
    bool start(uint64_t options = 0);

    // Runs file control passes until `busy` answers false: at least `limit` passes, then on
    // for as long as 30 seconds allow, so that a read a busy machine delays still arrives.
    template <class Busy>
    static void settle(Busy busy, int limit = 100000)
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        for (int i = 0; busy() && (i < limit || std::chrono::steady_clock::now() < until); ++i) {
            file_pass();
            if (i >= limit) std::this_thread::yield();
        }
    }
    // What the module printed since the last call.
    static std::string output();
};
