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

    // Runs file control passes until `busy` answers false (bounded by time, see pass_while).
    template <class Busy>
    static void settle(Busy busy)
    {
        pass_while(busy);
    }
    // What the module printed since the last call.
    static std::string output();
};
