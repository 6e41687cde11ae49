// The module loaded the way the host loads it: dlopen, module_start, frames, module_stop.
#include <gtest/gtest.h>

#include <string>

#include "host/host_session.h"
#include "tests/support/build_paths.h"

namespace {

// Runs the built module through a HostSession and checks what crosses the boundary: return codes,
// printed banners, the frame record and the SDK's shared state. A test starts the module with a
// root path and an option word, runs frames through the callback that the start installs, and
// stops it. The frame record is taken by reference, so a test sets fields before a frame and reads
// there what the module wrote. The last test builds its own session, because it needs a real
// archive on disk before the start.
class ModuleBoundary : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(session_.load(test_module_path(), &error)) << error;
    }
    HostSession session_;
};

TEST_F(ModuleBoundary, BannersAroundTheRunInOrder)
{
    ::testing::internal::CaptureStdout();
    // The root need not exist for the start to succeed.
    ASSERT_EQ(session_.start("/nonexistent-root", 0), 0);
    ASSERT_NE(session_.callback(), nullptr);
    session_.frame();
    ASSERT_EQ(session_.stop(), 0);
    std::string out = ::testing::internal::GetCapturedStdout();

    const char* banners[] = {"<<<< Module Start Begin >>>>\n", "1st Alloc Pass\n", "<<<< Module Start End >>>>\n",
                             "<<<< Module Stop Begin >>>>\n", "<<<< Module Stop End >>>>\n"};
    size_t at = 0;
    for (const char* b : banners) {
        // Each search begins just past the previous find, so a banner printed too early counts as
        // missing. This also places the first allocation between the two start banners.
        size_t found = out.find(b, at);
        ASSERT_NE(found, std::string::npos) << b << " missing or out of order in:\n" << out;
        at = found + 1;
    }
    // The module pair is installed once per start.
    EXPECT_EQ(out.find("1st Alloc Pass"), out.rfind("1st Alloc Pass"));
}

// A frame call with a code the module does not accept returns -1 and leaves the record alone: even
// result keeps its marker value and does not take the -1.
TEST_F(ModuleBoundary, WrongCodeChangesNothing)
{
    ASSERT_EQ(session_.start("/nonexistent-root", 0), 0);
    FrameRecord& rec = session_.frame_record();
    rec.result = 0x1234;
    rec.display_target = 0xCAFE;
    EXPECT_EQ(session_.frame(1599), -1);
    EXPECT_EQ(rec.result, 0x1234);
    EXPECT_EQ(rec.display_target, 0xCAFEu);
    session_.stop();
}

TEST_F(ModuleBoundary, FrameResultIsWrittenBack)
{
    ASSERT_EQ(session_.start("/nonexistent-root", 0), 0);
    FrameRecord& rec = session_.frame_record();
    // The marker differs from the expected 0, so a result that was never written cannot pass.
    rec.result = 0x1234;
    // The first frame initialises the game and runs it: its result lands in the record.
    const int32_t r = session_.frame();
    EXPECT_EQ(r, 0);
    EXPECT_EQ(rec.result, r);
    session_.stop();
}

TEST_F(ModuleBoundary, StartRecordWithoutItsBlocksIsRefused)
{
    ASSERT_EQ(session_.start("/nonexistent-root", 0), 0);
    session_.stop();

    ModuleFrameCallback slot = nullptr;
    // Each copy of the host record lacks just one block, so the refusal can only come from that
    // block.
    HostRecord no_system = session_.host_record();
    no_system.system_block = nullptr;
    no_system.callback_slot = &slot;
    HostRecord no_collision = session_.host_record();
    no_collision.collision_block = nullptr;
    no_collision.callback_slot = &slot;

    ModuleStartFn module_start = session_.start_function();
    EXPECT_EQ(module_start(0, nullptr), -1);
    EXPECT_EQ(module_start(0, &no_system), -1);
    EXPECT_EQ(module_start(0, &no_collision), -1);
    // A refused start must not install a callback: the slot both copies point to is still null.
    EXPECT_EQ(slot, nullptr);
    EXPECT_EQ(session_.stop(), 0);
}

// Three stops surround one start, yet the stop banner is printed once: a stop with nothing running
// returns 0 and prints no banner.
TEST_F(ModuleBoundary, StopWithoutStartOrTwiceIsHarmless)
{
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(session_.stop(), 0);
    ASSERT_EQ(session_.start("/nonexistent-root", 0), 0);
    EXPECT_EQ(session_.stop(), 0);
    EXPECT_EQ(session_.stop(), 0);
    std::string out = ::testing::internal::GetCapturedStdout();
    size_t first = out.find("<<<< Module Stop Begin >>>>");
    ASSERT_NE(first, std::string::npos);
    EXPECT_EQ(out.find("<<<< Module Stop Begin >>>>", first + 1), std::string::npos);
}

}  // namespace

#include <filesystem>
#include <fstream>

#include "sl/qel_sl_shared_state.h"
#include "tools/datagen/parc_writer.h"

namespace {

// The module opens "<root>/kovra_data.par" at start: the host's pair holds it in its archive
// registry until module_stop releases it.
TEST(ModuleDataArchive, OpenedAtStartAndReleasedAtStop)
{
    const std::filesystem::path root = std::filesystem::path(::testing::TempDir()) / "kovra_archive_root";
    std::filesystem::create_directories(root);
    parc_fixture::ParcWriter writer;
    writer.add_file("rom/readme.txt", parc_fixture::pattern(300, 1));
    const parc_fixture::Bytes image = writer.build();
    // The stream is a temporary, closed at the end of this statement, so the whole archive is on
    // disk before the start opens it.
    std::ofstream(root / "kovra_data.par", std::ios::binary)
        .write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));

    HostSession session;
    std::string error;
    ASSERT_TRUE(session.load(test_module_path(), &error)) << error;
    const auto* record = static_cast<const qel::sl::library_record_t*>(session.sdk_library_record());
    // The state is fetched before the start and read again after the stop, while the session still
    // exists.
    auto* state = static_cast<qel::sl::shared_state*>(record->shared_state);
    ::testing::internal::CaptureStdout();
    ASSERT_EQ(session.start(root.string(), 0), 0);
    EXPECT_NE(state->archive_registry, nullptr);
    ASSERT_EQ(session.stop(), 0);
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(state->archive_registry, nullptr);
    std::filesystem::remove_all(root);
}

}  // namespace
