// A temporary root for the module, removed with the object, and the module started in-process
// on it with the SDK library up, as a host leaves it. By default the root holds what the data
// boot waits for (the motion database, the common motion file with its header file, the bone
// database and the common cue sheets) and the boot voice.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/default_library.h"
#include "tests/support/in_process_module.h"

// Writes the databases the boot loaders read, empty, into a root: without them a start ends in
// the fatal data error. A test that needs one of them puts its own over it.
void put_boot_databases(const std::string& root);

class BootRoot {
public:
    explicit BootRoot(bool with_boot_files = true);
    ~BootRoot();
    BootRoot(const BootRoot&) = delete;
    BootRoot& operator=(const BootRoot&) = delete;

    const std::string& path() const { return path_; }
    // Writes a file under "<root>/kovra_data/".
    void put(const std::string& path, const std::vector<uint8_t>& bytes) const;
    // Writes a file under "<root>/" ("kovra_media/..." for the media path).
    void put_under_root(const std::string& path, const std::vector<uint8_t>& bytes) const;
    // The files the data boot waits for.
    void put_boot_files() const;

private:
    std::string path_;
};

class BootModule {
public:
    explicit BootModule(bool with_boot_files = true)
        : root_(with_boot_files), library_(std::make_unique<DefaultLibraryUp>())
    {
    }
    ~BootModule()
    {
        module_.stop();
        library_.reset();
    }
    BootModule(const BootModule&) = delete;
    BootModule& operator=(const BootModule&) = delete;

    const BootRoot& root() const { return root_; }
    // The media interface the next start hands to the module.
    void set_media(MediaInterface* media) { module_.media = media; }
    // module_start's result.
    int32_t start(uint64_t options = 0) { return library_->ok ? module_.start(root_.path(), options) : -1; }
    void stop() { module_.stop(); }
    // One frame through the module's frame callback; the reads it starts finish within it.
    int32_t frame(FrameRecord* record)
    {
        const int32_t result = module_.frame(record);
        settle_files();
        return result;
    }
    // One control pass of the file layer, as a frame runs it.
    static void file_pass();
    // Control passes until no request of the file layer is in flight (bounded): a frame of a
    // test that does not depend on how long the reads take.
    static void settle_files();
    // Control passes while `busy` answers true (asked before each pass), bounded by time (30
    // seconds), not by a count of passes: on a busy machine the file threads may take longer
    // than any fixed count of passes lasts. The first `back_to_back` passes do not yield.
    static void pass_while(const std::function<bool()>& busy, int back_to_back = 100000);
    // The file of the fatal data error recorded since the last call ("" for none), and the
    // file layer let go on, so that a test can try the next case of a loader on the same run.
    static std::string take_data_error();

private:
    BootRoot root_;
    std::unique_ptr<DefaultLibraryUp> library_;
    InProcessModule module_;
};
