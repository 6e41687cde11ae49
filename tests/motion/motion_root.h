// A root for the motion system's tests: empty until a test puts its files, and the module
// started on it in-process.
#pragma once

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

    // Runs file control passes until `busy` answers false: the first `limit` back to back, then
    // yielding for as long as 30 seconds allow, so that a read a busy machine delays still arrives.
    template <class Busy>
    static void settle(Busy busy, int limit = 100000)
    {
        pass_while(busy, limit);
    }
    // What the module printed since the last call.
    static std::string output();
};
