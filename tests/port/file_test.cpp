// The game file layer over a temporary root: plain files under "rom/" in the data and media
// roots and missing ones, the failure rule, the list order and the per-frame control.
#include <gtest/gtest.h>

#include "tests/support/boot_root.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "host/host_session.h"
#include "platform/kovra_platform.h"
#include "port/file.h"
#include "port/flpt.h"
#include "port/frame_timer.h"
#include "port/module_heap.h"
#include "port/platform_system.h"
#include "sl/qel_sl_lib.h"
#include "sl/qel_sl_shared_state.h"
#include "tests/support/default_library.h"
#include "tests/support/file_passes.h"
#include "tests/support/in_process_module.h"
#include "tests/support/thread_notices.h"

namespace {

std::string make_root()
{
    char pattern[] = "/tmp/kovra_filelayer_XXXXXX";
    const char* made = mkdtemp(pattern);
    return made ? made : "/tmp";
}

void put(const std::string& path, const std::string& bytes)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

class FileLayerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        root_ = make_root();
        put(root_ + "/kovra_data/rom/both.bin", "data-side");
        put(root_ + "/kovra_media/rom/both.bin", "media-side");
        put(root_ + "/kovra_media/rom/media.bin", "only-media");
        put(root_ + "/kovra_data/rom/empty.bin", "");
        put(root_ + "/kovra_data/rom/big.bin", std::string(10000, 'x'));
        // The SDK's file system is up, as the host leaves it.
        library_ = std::make_unique<DefaultLibraryUp>();
        ASSERT_TRUE(library_->ok);
        module_.start(root_);
        // The root is bare: the databases the boot reads are missing, the fatal data error.
        // The layer is let go on for the requests these tests make.
        BootModule::take_data_error();
        ASSERT_NE(file_layer(), nullptr);
    }
    void TearDown() override
    {
        module_.stop();
        library_.reset();
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }
    // Starts collecting what the layer prints (the SDK log goes to the debugger output).
    void capture() { kp_debug_output_clear(); }
    // What was printed since capture(), but for the notices of the SDK's threads.
    std::string output()
    {
        std::string s(kp_debug_output_size(), '\0');
        s.resize(kp_debug_output_copy(s.data(), s.size() + 1));
        return without_thread_notices(s);
    }
    // Runs control passes until the request is no longer busy (bounded by time).
    static void settle(File& f)
    {
        run_passes_while([&] { return f.is_busy() && !f.is_waiting(); }, ctrl_file_pass);
    }
    static void ctrl_file_pass() { file_layer()->last_frame = -1, ctrl_file(); }
    std::string text(const File& f) const
    {
        return std::string(static_cast<const char*>(f.get_data()), f.get_size());
    }
    std::string root_;
    std::unique_ptr<DefaultLibraryUp> library_;
    InProcessModule module_;
};

char* heap_text(const char* text)
{
    auto* copy = static_cast<char*>(module_heap_alloc(1, std::strlen(text) + 1, "test", 16));
    std::strcpy(copy, text);
    return copy;
}

TEST_F(FileLayerTest, PlainFilesResolveAgainstTheDataThenTheMediaRoot)
{
    struct Case {
        const char* name;
        uint64_t user_size;
        std::string bytes;
        uint64_t full_size;
    } cases[] = {
        {"rom/both.bin", 0, "data-side", 9},
        {"./rom/both.bin", 0, "data-side", 9},
        {"rom/media.bin", 0, "only-media", 10},
        {"rom/empty.bin", 0, "", 0},
        {"rom/big.bin", 100, std::string(100, 'x'), 10000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        File f;
        ASSERT_TRUE(f.load_file(c.name, 0));
        EXPECT_STREQ(f.get_name(), c.name + (c.name[0] == '.' ? 2 : 0));
        if (c.user_size) f.set_user_size(c.user_size);
        EXPECT_TRUE(f.is_busy());
        settle(f);
        ASSERT_EQ(f.state, kFileStateDone);
        ASSERT_NE(f.get_data(), nullptr);  // an empty file still gets its 2048-byte buffer
        EXPECT_EQ(text(f), c.bytes);
        EXPECT_EQ(f.get_full_size(), c.full_size);
        EXPECT_EQ(f.get_priority(), 5);
        // A limited read keeps its descriptor until it is closed.
        EXPECT_EQ(f.fd != 0, c.user_size != 0);
        f.close(true);
        EXPECT_EQ(f.fd, 0u);
        EXPECT_TRUE(f.is_idle());
        EXPECT_EQ(f.get_data(), nullptr);
    }
    EXPECT_TRUE(file_exists("rom/both.bin"));
    EXPECT_TRUE(file_exists("./rom/media.bin"));
    EXPECT_FALSE(file_exists("rom/missing.bin"));
    EXPECT_FALSE(file_exists(nullptr));
    EXPECT_EQ(std::string(get_data_dir(0)), root_ + "/kovra_data");
    EXPECT_EQ(std::string(get_data_dir(1)), root_ + "/kovra_media");
    EXPECT_EQ(get_data_dir(2), nullptr);
}

TEST_F(FileLayerTest, FinishedCallbackGetsTheDataAndReleaseCallsTheReleasedOne)
{
    struct Seen {
        void* finished = nullptr;
        void* released = nullptr;
    } seen;
    File f;
    f.set_callback(kFileCallbackFinished, [](void* u, void* d) { static_cast<Seen*>(u)->finished = d; }, &seen);
    f.set_callback(kFileCallbackReleased, [](void* u, void* d) { static_cast<Seen*>(u)->released = d; }, &seen);
    ASSERT_TRUE(f.load_file("rom/both.bin", kFileAllocRuntime));
    f.wait();
    ASSERT_EQ(f.state, kFileStateDone);
    void* data = f.get_data();
    EXPECT_EQ(seen.finished, data);
    f.release(true);
    EXPECT_EQ(seen.released, data);
    EXPECT_TRUE(file_layer()->list.empty());
}

// A missing file is the fatal data error: the layer stops, the file is named as the game asked
// for it, and every other request in flight ends failed with its buffer and descriptor given
// back, so that nothing is left reading.
TEST_F(FileLayerTest, AMissingFileStopsTheLayerAndEndsEveryRequestInFlight)
{
    File reading;
    ASSERT_TRUE(reading.load_file("rom/big.bin", 0));
    ctrl_file_pass();
    ASSERT_EQ(reading.state, kFileStateReading);
    ASSERT_NE(reading.data, nullptr);
    File queued;
    ASSERT_TRUE(queued.load_file("rom/both.bin", 0));
    queued.set_priority(4);  // behind the missing one
    File done;
    ASSERT_TRUE(done.load_file("rom/media.bin", 0));
    done.set_priority(2);
    settle(done);
    ASSERT_EQ(text(done), "only-media");
    File missing;
    ASSERT_TRUE(missing.load_file("rom/missing.bin", 0));  // resolved to the media root
    missing.set_priority(2);
    platform_data_error_clear();
    capture();
    ctrl_file_pass();
    const std::string out = output();
    EXPECT_NE(out.find("File::exec_open(): can't open file(rom/missing.bin): missing from the data path and the "
                       "media path.\n"),
              std::string::npos)
        << out;
    EXPECT_EQ(out.find("CreateFile"), std::string::npos) << out;
    EXPECT_EQ(missing.state, kFileStateFailed);
    EXPECT_TRUE(file_layer()->stopped);
    EXPECT_STREQ(platform_data_error_path(), "rom/missing.bin");
    EXPECT_STREQ(platform_data_error_reason(), "missing from the data path and the media path");
    // Every request in flight ends failed with its descriptor closed; what it holds stays with
    // it until it is closed (the reading one's buffer, below).
    void* const reading_buffer = reading.data;
    for (File* f : {&reading, &queued}) {
        EXPECT_EQ(f->state, kFileStateFailed);
        EXPECT_EQ(f->fd, 0u);
        EXPECT_EQ(f->get_data(), nullptr);
        EXPECT_TRUE(f->is_waiting());
    }
    EXPECT_EQ(reading.data, reading_buffer);
    EXPECT_EQ(text(done), "only-media");  // a finished request keeps its data
    for (int i = 0; i < 5; ++i) ctrl_file_pass();
    EXPECT_EQ(queued.state, kFileStateFailed);  // nothing advances any more
    queued.wait();                              // returns at once
    // A stopped layer takes no further failure.
    File().fail("later", "rom/other.bin");
    EXPECT_STREQ(platform_data_error_path(), "rom/missing.bin");
}

TEST_F(FileLayerTest, AFailedPrefetchLetsTheOthersGoOn)
{
    File missing;
    ASSERT_TRUE(missing.load(nullptr, "rom/missing.bin", 0, false, true));
    File other;
    ASSERT_TRUE(other.load_file("rom/media.bin", 0));
    capture();
    settle(other);
    output();
    EXPECT_EQ(missing.state, kFileStateFailed);
    EXPECT_FALSE(missing.is_busy());
    EXPECT_FALSE(file_layer()->stopped);
    EXPECT_EQ(text(other), "only-media");
    // A failed prefetch may be loaded again as a prefetch.
    EXPECT_TRUE(missing.load(nullptr, "rom/both.bin", 0, false, true));
}

TEST_F(FileLayerTest, LoadingARequestInFlightIsRefusedAndStopsTheLayer)
{
    File f;
    ASSERT_TRUE(f.load_file("rom/big.bin", 0));
    ctrl_file_pass();
    ASSERT_EQ(f.state, kFileStateReading);
    capture();
    EXPECT_FALSE(f.load_file("rom/both.bin", 0));
    EXPECT_EQ(output(), "File::load(): not found(rom/both.bin).\n");
    EXPECT_EQ(f.state, kFileStateIdle);
    EXPECT_TRUE(file_layer()->stopped);
    capture();
    EXPECT_FALSE(File().load_file(nullptr, 0));
    EXPECT_EQ(output(), "Error: illegal file name.File::load(): not found().\n");
    f.close(true);
}

TEST_F(FileLayerTest, WritesAreRefusedAndLeaveLaterRequestsServed)
{
    char buffer[16] = "payload";
    File w;
    capture();
    EXPECT_FALSE(w.attach_memory("rom/out.bin", buffer, sizeof(buffer)));
    EXPECT_FALSE(w.attach_memory(nullptr, buffer, sizeof(buffer)));
    EXPECT_FALSE(w.attach_memory("rom/out.bin", nullptr, 0));
    EXPECT_EQ(output(), "File::exec_wait(): write failed.\n");
    EXPECT_FALSE(w.is_busy());
    EXPECT_TRUE(file_layer()->list.empty());
    EXPECT_FALSE(file_layer()->stopped);
}

TEST_F(FileLayerTest, OnePassOrdersTheListAndAdvancesOnlyTheFirstReadWithWork)
{
    FileLayer* layer = file_layer();
    layer->archive.name = heap_text("b");  // archive "b" is the open one
    File p0, p5, plain, plain2, in_b, in_a, p2;
    auto finished = [](File& f, int32_t priority, const char* archive) {
        f.kind = kFileKindRead;
        f.state = kFileStateDone;
        f.priority = priority;
        if (archive) f.archive_name = heap_text(archive);
    };
    finished(p0, 0, nullptr);
    finished(p5, 5, nullptr);
    finished(in_b, 3, "b");
    finished(in_a, 3, "a");
    layer->list.push_back(&p0);
    layer->list.push_back(&p5);
    ASSERT_TRUE(plain.load_file("rom/both.bin", 0));
    layer->list.push_back(&in_a);
    layer->list.push_back(&in_b);
    ASSERT_TRUE(plain2.load_file("rom/media.bin", 0));
    ASSERT_TRUE(p2.load_file("rom/big.bin", 0));
    p2.set_priority(2);
    ctrl_file_pass();
    const std::vector<File*> expected = {&p2, &in_b, &in_a, &plain, &plain2, &p5, &p0};
    EXPECT_EQ(layer->list, expected);
    EXPECT_EQ(p2.state, kFileStateReading);
    EXPECT_EQ(plain.state, kFileStateOpen);
    EXPECT_EQ(plain2.state, kFileStateOpen);
    settle(plain2);  // the earlier plain file is served first
    EXPECT_EQ(plain.state, kFileStateDone);
    // Closed requests leave the list at the next pass.
    p2.close(false);
    ctrl_file_pass();
    EXPECT_EQ(std::count(layer->list.begin(), layer->list.end(), &p2), 0);
}

TEST_F(FileLayerTest, CtrlFileReportsASecondCallInOneFrame)
{
    frame_timer_init();  // frame 0, whatever earlier tests counted
    ASSERT_EQ(get_frame_count(), 0u);
    capture();
    ctrl_file();
    ctrl_file();  // frame 0 is never reported
    EXPECT_EQ(output(), "");
    frame_timer_end();
    ASSERT_NE(get_frame_count(), 0u);
    capture();
    ctrl_file();
    ctrl_file();
    const std::string out = output();
    EXPECT_NE(out.find("ctrl_file(): calling twice or more.\n"), std::string::npos) << out;
    EXPECT_EQ(out.find("ctrl_file()"), out.rfind("ctrl_file()"));
}

// Takes every block of the module heap down to 16 bytes; the blocks, to be freed.
std::vector<void*> fill_module_heap()
{
    std::vector<void*> held;
    for (uint64_t size = uint64_t(1) << 24; size >= 16; size /= 2)
        while (void* block = module_heap_alloc(0, size, "test", 16)) held.push_back(block);
    return held;
}

void free_blocks(std::vector<void*>& blocks)
{
    for (void* block : blocks) module_heap_free(0, block);
    blocks.clear();
}

// A buffer the heap has no room for now waits for it, from frame to frame, saying so once; it
// is read once memory is given back.
TEST_F(FileLayerTest, ARequestShortOfMemoryWaitsForItAndSaysSoOnce)
{
    File f;
    ASSERT_TRUE(f.load_file("rom/big.bin", 0));
    std::vector<void*> held = fill_module_heap();
    capture();
    for (int i = 0; i < 20; ++i) ctrl_file_pass();
    const std::string out = output();
    EXPECT_EQ(f.state, kFileStateAlloc);
    EXPECT_FALSE(file_layer()->stopped);
    EXPECT_EQ(out, "File::exec_malloc(): can't allocate memory.\n");
    free_blocks(held);
    settle(f);
    EXPECT_EQ(text(f), std::string(10000, 'x'));
}

// A buffer that can never be had ends the request as a member's does: the line once, then the
// fatal data error naming the file. So it is with one larger than the whole heap, from frame to
// frame, and with one the heap has no room for while a wait runs (in which no game work gives
// memory back: the wait would spin for ever).
TEST_F(FileLayerTest, ARequestTheHeapCanNeverGiveFailsTheFile)
{
    uint64_t total = 0, used = 0;
    ASSERT_TRUE(module_heap_status(&total, &used));
    const std::string huge = root_ + "/kovra_data/rom/huge.bin";
    put(huge, "");
    ASSERT_EQ(truncate(huge.c_str(), off_t(total + 1)), 0);  // sparse, one byte past the heap
    File f;
    ASSERT_TRUE(f.load_file("rom/huge.bin", 0));
    platform_data_error_clear();
    capture();
    for (int i = 0; i < 5; ++i) ctrl_file_pass();
    EXPECT_EQ(output(), "File::exec_malloc(): can't allocate memory.\n");
    EXPECT_EQ(f.state, kFileStateFailed);
    EXPECT_TRUE(file_layer()->stopped);
    EXPECT_STREQ(platform_data_error_path(), "rom/huge.bin");
    EXPECT_EQ(std::string(platform_data_error_reason()),
              "too large for the module heap: " + std::to_string(total + 2048) + " bytes needed");
}

TEST_F(FileLayerTest, ARequestShortOfMemoryInAWaitFailsTheFile)
{
    File f;
    ASSERT_TRUE(f.load_file("rom/big.bin", 0));
    std::vector<void*> held = fill_module_heap();
    platform_data_error_clear();
    capture();
    f.wait();
    free_blocks(held);
    EXPECT_EQ(output(), "File::exec_malloc(): can't allocate memory.\n");
    EXPECT_EQ(f.state, kFileStateFailed);
    EXPECT_STREQ(platform_data_error_path(), "rom/big.bin");
    EXPECT_STREQ(platform_data_error_reason(), "too large for the module heap: 10240 bytes needed");
}

TEST_F(FileLayerTest, TheLastTermClosesEveryRequest)
{
    File f;
    void* released = nullptr;
    f.set_callback(kFileCallbackReleased, [](void* u, void* d) { *static_cast<void**>(u) = d ? d : u; }, &released);
    ASSERT_TRUE(f.load_file("rom/both.bin", 0));
    settle(f);
    file_system_init();
    file_system_term();  // one reference is left
    ASSERT_NE(file_layer(), nullptr);
    file_system_term();
    EXPECT_EQ(file_layer(), nullptr);
    EXPECT_EQ(f.state, kFileStateClosed);
    EXPECT_NE(released, nullptr);
    file_system_init();  // the module's stop releases its own reference
}

// ---- file platform layer ----

class FlptTest : public FileLayerTest {};

TEST_F(FlptTest, DescriptorTableAndItsMessages)
{
    const std::string path = root_ + "/kovra_data/rom/big.bin";
    std::vector<uint32_t> fds;
    for (int i = 0; i < kAioSlots; ++i) fds.push_back(flpt_open(path.c_str(), true));
    for (int i = 0; i < kAioSlots; ++i) EXPECT_EQ(fds[i], static_cast<uint32_t>(i + 1));
    capture();
    EXPECT_EQ(flpt_open(path.c_str(), true), 0u);
    EXPECT_EQ(flpt_close(9), 0);
    EXPECT_EQ(flpt_seek(fds[0], 0, 2), 0);
    // An unknown descriptor has nothing that completed: it reads as failed.
    EXPECT_EQ(flpt_poll(9), -1);
    EXPECT_EQ(output(),
              "flpt_open : g_aio_info empty.\n"
              "flpt_close : fd[9] is not registered.\n"
              "flpt_seek : seek mode set err = 2 !!\n");
    uint64_t size = 0;
    EXPECT_EQ(flpt_get_fsize(fds[0], &size), 1);
    EXPECT_EQ(size, 10000u);
    char bytes[4] = {};
    EXPECT_EQ(flpt_seek(fds[1], 9998, 0), 1);
    EXPECT_EQ(flpt_read(fds[1], 4, bytes), 1);
    EXPECT_EQ(g_aio_info[1].position, 10000);
    EXPECT_EQ(flpt_poll(fds[1]), 4);
    std::vector<char> buffer(10240);
    EXPECT_EQ(flpt_read_async(fds[2], 0, buffer.size(), buffer.data()), 1);
    EXPECT_EQ(flpt_wait(fds[2]), 4);
    EXPECT_EQ(g_aio_info[2].position, 10000);
    for (uint32_t fd : fds) flpt_close(fd);
    capture();
    EXPECT_EQ(flpt_stat_path(path.c_str(), nullptr), 1);
    FlptStat stat{};
    EXPECT_EQ(flpt_stat_path(path.c_str(), &stat), 1);
    EXPECT_EQ(stat.size, 10000u);
    EXPECT_EQ(flpt_get_fsize_path(path.c_str(), &size), 1);
    EXPECT_EQ(flpt_get_fsize_path((root_ + "/none").c_str(), &size), 0);
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(flpt_stat_path((root_ + "/none").c_str(), nullptr), 0);
    EXPECT_EQ(flpt_mkdir((root_ + "/kovra_data").c_str()), 1);  // already there: success
    EXPECT_EQ(flpt_mkdir((root_ + "/made").c_str()), 1);
    EXPECT_TRUE(std::filesystem::is_directory(root_ + "/made"));
    EXPECT_EQ(output(), "flpt_get_fsize : flpt_stat returned 0\n");
    capture();
    EXPECT_EQ(flpt_mkdir(path.c_str()), 0);  // a file in its place is no directory
    EXPECT_EQ(output().rfind("flpt_mkdir : CreateDirectory returned ", 0), 0u);
    EXPECT_NE(flpt_last_error(), 0u);
}

TEST_F(FlptTest, SimpleLockIsNotRecursiveAndKnowsItsOwner)
{
    SimpleLock lock;
    capture();
    EXPECT_EQ(simple_lock(&lock), 0);
    EXPECT_EQ(simple_lock(&lock), -1);
    EXPECT_EQ(simple_try_lock(&lock), -1);
    int32_t other_unlock = 0;
    int32_t other_try = 0;
    std::thread([&] {
        other_unlock = simple_unlock(&lock);
        other_try = simple_try_lock(&lock);
    }).join();
    EXPECT_EQ(other_unlock, -1);
    EXPECT_EQ(other_try, -1);
    EXPECT_EQ(simple_unlock(&lock), 0);  // one unlock frees it
    std::thread([&] {
        other_try = simple_try_lock(&lock);
        if (other_try == 0) simple_unlock(&lock);
    }).join();
    EXPECT_EQ(other_try, 0);
    EXPECT_EQ(output(), "Duplicate lock.\nDuplicate lock.\nmismatch unlock\n");
}

}  // namespace
