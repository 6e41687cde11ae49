// A temporary root with the motion system's files, and the module started on it in-process.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "port/file.h"
#include "tests/support/default_library.h"
#include "tests/support/in_process_module.h"
#include "tests/support/motion_writers.h"

class MotionRoot {
public:
    MotionRoot();
    ~MotionRoot();

    // Writes a file under "<root>/kovra_data/".
    void put(const std::string& path, const datagen::Bytes& bytes) const;
    // The sample database, motion file, header file and bone database.
    void put_sample_files() const;
    // Starts the module on the root (its boot loads the motion database).
    bool start();
    void stop() { module_.stop(); }

    // Runs file control passes until `busy` answers false (at most `limit` passes).
    template <class Busy>
    static void settle(Busy busy, int limit = 100000)
    {
        for (int i = 0; i < limit && busy(); ++i) pass();
    }
    static void pass();

    // What the module printed since the last call.
    static std::string output();

    const std::string& dir() const { return dir_; }

private:
    std::string dir_;
    std::unique_ptr<DefaultLibraryUp> library_;
    InProcessModule module_;
};
