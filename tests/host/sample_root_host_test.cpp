// The module on the sample root, driven as the host drives it: a root freshly written by
// kovra-mkroot takes a run through the data boot to the title, and a root with a file removed
// or damaged gets the module's documented answer, never a crash or a wait without end.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "host/host_session.h"
#include "host/pad_script.h"
#include "sl/qel_sl_archive.h"
#include "tests/support/build_paths.h"
#include "tools/datagen/parc_writer.h"
#include "tools/datagen/sample_root.h"

namespace {

// The pads of `make run`: player 1 presses start at frame 120.
constexpr int kTitleStartFrame = 120;
constexpr int kFrames = kTitleStartFrame + 10;

struct TempRoot {
    TempRoot()
    {
        char pattern[] = "/tmp/kovra_root_XXXXXX";
        if (mkdtemp(pattern)) dir = pattern;
    }
    ~TempRoot()
    {
        std::error_code ignored;
        if (!dir.empty()) std::filesystem::remove_all(dir, ignored);
    }
    std::string dir;
};

struct RunResult {
    int32_t start = -2;
    int title_frame = -1;   // the frame whose start press was accepted on the title
    int32_t data_path = 2;  // the archive registry's answer for a file of the data path
    int32_t stop = -2;
    uint64_t leaks = ~0ull;
    std::string log;
};

// Runs the module on the root with the pads of `make run` until its start press is taken on
// the title, or for kFrames frames.
RunResult run_on(const std::string& root)
{
    RunResult r;
    HostSession session;
    std::string error;
    PadScript pads;
    if (!session.load(test_module_path(), &error) ||
        !pads.load_file(std::string(test_source_dir()) + "/host/run_pads.txt", &error)) {
        r.log = error;
        return r;
    }
    ::testing::internal::CaptureStdout();
    r.start = session.start(root, 0);
    // The registry lives in the host's shared state: whether the module's data archive holds
    // the data path (1: a file missing from it is missing) or not (-1: the disk serves it).
    r.data_path = qel::sl::archive_find_path(nullptr, nullptr, (root + "/kovra_data/rom/no-such-file").c_str());
    FrameRecord& frame = session.frame_record();
    for (int f = 0; r.start == 0 && f < kFrames && r.title_frame < 0; ++f) {
        pads.apply(static_cast<uint64_t>(f), frame.pad);
        frame.flags = 0;
        if (session.frame() != 0) break;
        const uint32_t title = FRAME_FLAG_START_ACCEPTED | FRAME_FLAG_START_TITLE;
        if ((frame.flags & title) == title) r.title_frame = f;
    }
    r.stop = session.stop();
    session.unload();
    r.log = ::testing::internal::GetCapturedStdout();
    r.leaks = session.end_sdk();
    return r;
}

TEST(SampleRootHost, FreshRootRunsThroughTheDataBootToTheTitle)
{
    TempRoot root;
    ASSERT_FALSE(root.dir.empty());
    const std::string command = std::string(test_mkroot_path()) + " '" + root.dir + "/root'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;

    const RunResult r = run_on(root.dir + "/root");
    EXPECT_EQ(r.start, 0) << r.log;
    EXPECT_EQ(r.data_path, 1) << "the data archive was not opened";
    EXPECT_EQ(r.title_frame, kTitleStartFrame) << r.log;
    EXPECT_EQ(r.stop, 0);
    EXPECT_EQ(r.leaks, 0u) << r.log;
}

// One file of the root removed or damaged, and what the module does about it.
struct Damage {
    const char* name;
    const char* path;  // under the root
    void (*edit)(datagen::Bytes& bytes);  // null: the file is left out
    int32_t data_path;                    // the registry's answer for the data path
    const char* message;                  // what the module logs about it ("" for nothing)
    bool reaches_title;                   // false: the data boot stays not ready
};

// A data archive that cannot be opened leaves the data path to the disk: the open is not
// checked, nothing is logged, and the run goes on to the title.
const Damage kDamages[] = {
    {"DataArchiveMissing", "kovra_data.par", nullptr, -1, "", true},
    {"DataArchiveCutShort", "kovra_data.par", [](datagen::Bytes& b) { b.resize(1000); }, -1, "", true},
    {"DataArchiveNotParc", "kovra_data.par", [](datagen::Bytes& b) { b[0] = 'X'; }, -1, "", true},
    {"DataArchiveHeaderPastTheFile", "kovra_data.par",
     [](datagen::Bytes& b) { parc_fixture::put32(b, 16, 0x01000000); }, -1, "", true},
    {"DataArchiveTablesMisplaced", "kovra_data.par",
     [](datagen::Bytes& b) { parc_fixture::put32(b, 20, parc_fixture::get32(b, 20) + 32); }, -1, "", true},
};

class SampleRootDamage : public ::testing::TestWithParam<Damage> {};

TEST_P(SampleRootDamage, GetsTheDocumentedAnswerAndStopsCleanly)
{
    const Damage& d = GetParam();
    TempRoot root;
    ASSERT_FALSE(root.dir.empty());
    bool found = false;
    std::string error;
    ASSERT_TRUE(datagen::write_root(root.dir, datagen::sample_root_files(), &error,
                                    [&](const std::string& path, datagen::Bytes& bytes) {
                                        if (path != d.path) return true;
                                        found = true;
                                        if (d.edit) d.edit(bytes);
                                        return d.edit != nullptr;
                                    }))
        << error;
    ASSERT_TRUE(found) << d.path << " is not a file of the sample root";

    const RunResult r = run_on(root.dir);
    EXPECT_EQ(r.start, 0) << r.log;
    EXPECT_EQ(r.data_path, d.data_path);
    if (*d.message) {
        EXPECT_NE(r.log.find(d.message), std::string::npos) << r.log;
    }
    EXPECT_EQ(r.title_frame, d.reaches_title ? kTitleStartFrame : -1) << r.log;
    EXPECT_EQ(r.stop, 0);
    EXPECT_EQ(r.leaks, 0u) << r.log;
}

INSTANTIATE_TEST_SUITE_P(Files, SampleRootDamage, ::testing::ValuesIn(kDamages),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
