// The backup blocks as a host run meets them: the module started from a current directory of
// writer-made "ram/BackupRam*" files reads the four blocks at each start, keeps the files as
// they are and checks the records it loads.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <unistd.h>

#include "arcade/src/card/backup_records.h"
#include "host/host_session.h"
#include "tests/support/boot_root.h"
#include "tests/support/build_paths.h"
#include "host/module_symbol.h"
#include "tools/datagen/backup_writers.h"

namespace {

namespace fs = std::filesystem;

// Adjacent literals join into one string, so a search for it succeeds only when the four lines
// stand together in this order, with nothing printed between them.
constexpr char kReadLines[] =
    "sys_kt backup [PrimaryData] read... success.\n"
    "sys_kt backup [CloseData] read... success.\n"
    "sys_kt backup [CalibData] read... success.\n"
    "sys_kt backup [MiscData] read... success.\n";

// Binary mode keeps each byte as stored. A file that cannot be opened gives an empty string, not
// an error.
std::string file_bytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class BackupHost : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Taken before the switch below, as TearDown needs the old directory to go back to.
        saved_ = fs::current_path();
        // The process id keeps test processes running at the same time out of each other's
        // directory; the removal below clears what an earlier process with the same id may have
        // left.
        dir_ = fs::temp_directory_path() / ("kovra-backup-host-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        fs::current_path(dir_);
    }
    void TearDown() override
    {
        // Steps out first, so that the process does not stand in a directory being deleted.
        fs::current_path(saved_);
        fs::remove_all(dir_);
    }

    // One run: module loaded, started, a few frames, the module's settings word read, stopped,
    // unloaded and the SDK ended; the log.
    std::string run(uint64_t* settings)
    {
        HostSession session;
        std::string error;
        EXPECT_TRUE(session.load(test_run_module_path(), &error)) << error;
        // EXPECT_TRUE does not end the function, so a failed load leaves here, before the capture
        // begins and with *settings untouched.
        if (!session.loaded()) return {};
        ::testing::internal::CaptureStdout();
        // A root with nothing but the databases the boot loaders need (empty).
        const BootRoot root(false);
        EXPECT_EQ(session.start(root.path(), 0), 0);
        for (int frame = 0; frame < 5; ++frame) session.frame();
        using PrimaryFn = PrimaryData& (*)();
        // Looked up by its mangled name from an address inside the module, so that the word comes
        // from the module's own records.
        auto module_primary =
            reinterpret_cast<PrimaryFn>(module_symbol(reinterpret_cast<const void*>(session.start_function()),
                                                      "_Z12primary_datav"));
        EXPECT_NE(module_primary, nullptr);
        // The reference points into the module, so the word is copied out before the stop and
        // unload below.
        if (module_primary) *settings = module_primary().settings;
        EXPECT_EQ(session.stop(), 0);
        session.unload();
        // Ended while stdout is still captured, so that whatever it prints is in the log shown
        // with a leak count other than 0.
        const uint64_t leaks = session.end_sdk();
        const std::string out = ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(leaks, 0u) << out;
        return out;
    }

    fs::path saved_;
    fs::path dir_;
};

TEST_F(BackupHost, TwoStartsReadTheBlocksAndLeaveTheFiles)
{
    const uint64_t settings = datagen::backup_settings_word({{19, 2}, {5, 0}}, datagen::backup_default_settings_word());
    ASSERT_TRUE(datagen::write_backup_blocks(dir_.string(), datagen::backup_primary_image(0x06101212, settings),
                                             datagen::backup_close_image(0, -15, 24, 0), datagen::Bytes(40, 0),
                                             datagen::backup_misc_image(0x10051120, 41820, 0, 3)));
    const char* const names[4] = {"PrimaryData", "CloseData", "CalibData", "MiscData"};
    std::string before[4];
    for (int i = 0; i < 4; ++i) before[i] = file_bytes(dir_ / "ram" / (std::string("BackupRam") + names[i]));

    for (int start = 0; start < 2; ++start) {
        SCOPED_TRACE(start);
        // Fresh for each start, so the first start's word cannot pass for the second's.
        uint64_t loaded = 0;
        const std::string out = run(&loaded);
        EXPECT_NE(out.find(kReadLines), std::string::npos) << out;
        // The leading newline ties the match to a line's start: "sys_kt backup [MiscData] read..."
        // has the same words after a space and does not count.
        EXPECT_EQ(out.find("\nbackup [MiscData]"), std::string::npos) << out;
        EXPECT_EQ(loaded, settings);
    }
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(file_bytes(dir_ / "ram" / (std::string("BackupRam") + names[i])), before[i]) << names[i];
}

TEST_F(BackupHost, AMiscDataOfAnotherSizeIsResetWhileTheSettingsHold)
{
    const uint64_t settings = datagen::backup_settings_word({{20, 0}, {8, 3}}, datagen::backup_default_settings_word());
    // 41819 is one less than the 41820 given in the test above, enough to make the size differ.
    ASSERT_TRUE(datagen::write_backup_blocks(dir_.string(), datagen::backup_primary_image(0x06101212, settings), {}, {},
                                             datagen::backup_misc_image(0x10051120, 41819)));
    uint64_t loaded = 0;
    const std::string out = run(&loaded);
    // The size is judged apart from the read, so all four blocks still report success.
    EXPECT_NE(out.find(std::string(kReadLines)), std::string::npos) << out;
    EXPECT_NE(out.find("backup [MiscData] size differ.\n"), std::string::npos) << out;
    EXPECT_EQ(loaded, settings);
}

}  // namespace
