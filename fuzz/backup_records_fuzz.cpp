// The backup records: each input is cut into four block images (PrimaryData, CloseData,
// CalibData, MiscData), written as the "ram/BackupRam" files of the current directory, read
// as at start-up and loaded; every load must end with both versioned records at their known
// version and MiscData at its size.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <string>

#include "arcade/src/card/backup_ram.h"
#include "arcade/src/card/backup_records.h"
#include "arcade/src/card/card_systems.h"
#include "fuzz/fuzz_common.h"

namespace fs = std::filesystem;

// The fuzzer's own directory: its corpus and artifact paths may be relative to it.
static fs::path g_home;

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::library_up();
    g_home = fs::current_path();
    fs::create_directories(fuzz::scratch_dir() + "/ram");
    // A crash inside the load writes its input from the scratch directory: the fuzzer's first
    // path levels lead back home from there too.
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(g_home, ec))
        if (entry.is_directory() && entry.path().filename() != "ram")
            fs::create_directory_symlink(entry.path(), fs::path(fuzz::scratch_dir()) / entry.path().filename(), ec);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fs::current_path(fuzz::scratch_dir());
    fuzz::Input in{data, size};
    // The first three images take a length from the front (up to a little past their block),
    // MiscData the rest.
    const size_t limits[3] = {40, 40, 72};
    const char* const names[4] = {"PrimaryData", "CloseData", "CalibData", "MiscData"};
    size_t lengths[3];
    for (int i = 0; i < 3; ++i) lengths[i] = in.take_u8() % (limits[i] + 1);
    for (int i = 0; i < 4; ++i) {
        const size_t n = i < 3 ? (lengths[i] < in.size ? lengths[i] : in.size) : in.size;
        fuzz::write_file("ram/BackupRam" + std::string(names[i]), in.data, n);
        in.data += n;
        in.size -= n;
    }

    create_backup_ram();
    setup_backup_ram();
    load_backup_records();
    destroy_backup_ram();
    fs::current_path(g_home);
    if (primary_data().version != kPrimaryDataVersion || misc_data().version != kMiscDataVersion ||
        misc_data().size != sizeof(MiscData))
        std::abort();
    return 0;
}
