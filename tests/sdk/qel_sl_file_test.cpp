// The SDK file API on a library set up as a host sets it up: files on the device and in a
// registered archive, synchronous and asynchronous reads through the workers, the status
// words and the file-access log.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <unistd.h>

#include "platform/kovra_fs.h"
#include "platform/kovra_platform.h"
#include "sl/qel_sl_archive.h"
#include "sl/qel_sl_file.h"
#include "sl/qel_sl_lib.h"
#include "sl/qel_sl_shared_state.h"
#include "sdk/qel_lib4/source/sl/qel_sl_file_internal.h"
#include "tests/support/default_library.h"
#include "tools/datagen/parc_writer.h"

using namespace qel;
using namespace qel::sl;

namespace {

void sdk_test_log_clear() { kp_debug_output_clear(); }

std::string sdk_test_log_text()
{
    std::string s(kp_debug_output_size(), '\0');
    s.resize(kp_debug_output_copy(s.data(), s.size() + 1));
    return s;
}

std::string temp_dir()
{
    char pattern[] = "/tmp/kovra_file_XXXXXX";
    const char* made = mkdtemp(pattern);
    return made ? made : "/tmp";
}

std::vector<uint8_t> bytes_of(size_t size, uint32_t seed)
{
    std::vector<uint8_t> b(size);
    uint32_t x = seed * 2654435761u + 1;
    for (auto& v : b) {
        x = x * 1103515245u + 12345u;
        v = static_cast<uint8_t>(x >> 16);
    }
    return b;
}

void write_file(const std::string& path, const std::vector<uint8_t>& data)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(data.data(), 1, data.size(), f);
    std::fclose(f);
}

// Counts the device reads and their sizes; passes everything to the real object.
class CountingAccess : public csl_file_access {
public:
    int64_t read_at(handle_t handle, void* buffer, uint32_t count, uint64_t position) override
    {
        pieces.push_back(count);
        return csl_file_access::read_at(handle, buffer, count, position);
    }
    std::vector<uint32_t> pieces;
};

struct Completion {
    std::atomic<int> calls{0};
    std::atomic<uint32_t> status{0};
    std::atomic<handle_t> handle{0};
    std::atomic<uint64_t> thread{0};
};

void on_complete(handle_t handle, uint32_t status, uint64_t value)
{
    auto* c = reinterpret_cast<Completion*>(value);
    c->handle = handle;
    c->status = status;
    c->thread = GetCurrentThreadId();
    ++c->calls;
}

// Holds device reads while the gate is shut (the worker stays busy inside the read) and
// records which handle each read served; counts the device opens.
class GatedAccess : public csl_file_access {
public:
    int64_t read_at(handle_t handle, void* buffer, uint32_t count, uint64_t position) override
    {
        {
            std::unique_lock<std::mutex> lock(mutex_);
            order.push_back(handle);
            changed_.notify_all();
            changed_.wait(lock, [this] { return !shut_; });
        }
        return csl_file_access::read_at(handle, buffer, count, position);
    }
    bool open(const char* path, handle_t handle) override
    {
        ++opens;
        return csl_file_access::open(path, handle);
    }
    void shut()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        shut_ = true;
    }
    void release()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        shut_ = false;
        changed_.notify_all();
    }
    // Waits until `count` reads have started.
    void wait_reads(size_t count)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [&] { return order.size() >= count; });
    }
    std::vector<handle_t> reads()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return order;
    }
    std::atomic<int> opens{0};

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool shut_ = true;
    std::vector<handle_t> order;
};

// Polls until the condition holds or five seconds have passed.
bool eventually(const std::function<bool()>& condition)
{
    for (int i = 0; i < 5000; ++i) {
        if (condition()) return true;
        Sleep(1);
    }
    return condition();
}

// The free file records, counted under the lock of their queue.
uint32_t free_records()
{
    const file_system_view fs = file_system();
    fs.free_lock().lock();
    const uint32_t count = fs.free_count();
    fs.free_lock().unlock();
    return count;
}

uint64_t value_of(void* p) { return reinterpret_cast<uint64_t>(p); }

class QelSlFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The library starts on the default pair; give back what its start changes.
        library_ = std::make_unique<DefaultLibraryUp>();
        ASSERT_TRUE(library_->ok);
        dir_ = temp_dir();
    }
    void TearDown() override
    {
        file_log_enable(false);
        file_log_set_observer(nullptr);
        library_.reset();
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }
    std::string path(const char* name) const { return dir_ + "/" + name; }
    // Writes the archive image to "arc.par" and registers it (root "<dir>/arc").
    handle_t load_archive(parc_fixture::ParcWriter& writer)
    {
        parc_fixture::Bytes image = writer.build();
        const std::string archive_path = path("arc.par");
        write_file(archive_path, std::vector<uint8_t>(image.begin(), image.end()));
        handle_t archive = 0;
        archive_load_from_file(&archive, archive_path.c_str(), 0, nullptr, nullptr);
        return archive;
    }
    // A 1 MiB file (four device pieces) and a 16-byte one; their paths.
    std::pair<std::string, std::string> write_big_and_small(uint32_t seed)
    {
        const std::string big = path("big.bin"), small = path("small.bin");
        write_file(big, bytes_of(1 << 20, seed));
        write_file(small, bytes_of(16, seed + 1));
        return {big, small};
    }
    std::string dir_;
    std::unique_ptr<DefaultLibraryUp> library_;
};

TEST_F(QelSlFile, RecordLayoutIsTheSharedOne)
{
    auto* access = static_cast<csl_file_access_archive*>(file_system_view(current_state()).archive_access());
    ASSERT_NE(access, nullptr);
    auto at = [access](const void* field) { return static_cast<const uint8_t*>(field) - reinterpret_cast<uint8_t*>(access); };
    EXPECT_EQ(at(&access->work), 0x008);
    EXPECT_EQ(at(&access->sector_lock), 0x010);
    EXPECT_EQ(at(&access->transfer_lock), 0x040);
    EXPECT_EQ(at(&access->entries), 0x070);
    EXPECT_EQ(at(&access->first), 0x170);
    EXPECT_EQ(at(&access->transfer_a), 0x180);
    EXPECT_EQ(access->transfer_a, access->work + 32768);
    EXPECT_EQ(access->transfer_b, access->work + 294912);
    const file_system_view fs(current_state());
    EXPECT_EQ(fs.record_count(), 8u);
    EXPECT_EQ(fs.chunk_scratch(), fs.record_block() + 8 * 1232 + 4 * 8 * 32);
}

TEST_F(QelSlFile, CreateWriteOpenReadSeekCloseThroughHandles)
{
    sdk_test_log_clear();
    file_log_enable(true);
    const std::string name = path("Data.bin");
    const std::vector<uint8_t> data = bytes_of(5000, 1);

    const handle_t out = file_creat(name.c_str());
    ASSERT_NE(out, 0u);
    EXPECT_EQ(file_get_kind(out), 1u);
    EXPECT_EQ(file_write(out, data.data(), 5000), 5000);
    EXPECT_EQ(file_size(out), 5000);
    EXPECT_EQ(file_read(out, nullptr, 1), -1);  // created for writing only
    EXPECT_EQ(file_close(out), 0);

    const handle_t in = file_open(name.c_str());
    ASSERT_NE(in, 0u);
    EXPECT_EQ(file_size(in), 5000);
    std::vector<uint8_t> got(5000);
    EXPECT_EQ(file_read(in, got.data(), 1000), 1000);
    EXPECT_EQ(file_seek(in, 0, 1), 1000);  // a read moves the position once
    EXPECT_EQ(file_read(in, got.data() + 1000, 4000), 4000);
    EXPECT_EQ(got, data);
    EXPECT_EQ(file_write(in, data.data(), 1), -1);  // opened for reading only

    // Seeks clamp to the file; whence other than 0 is relative.
    const struct {
        int64_t offset;
        int whence;
        int64_t expect;
    } seeks[] = {{-5, 0, 0}, {6000, 0, 5000}, {100, 0, 100}, {50, 1, 150}, {-1000, 1, 0}, {0, 1, 0},
                 {INT64_MAX, 1, 5000}, {INT64_MIN, 1, 0}};
    for (const auto& c : seeks) EXPECT_EQ(file_seek(in, c.offset, c.whence), c.expect) << c.offset;
    EXPECT_EQ(file_seek(in, 4990, 0), 4990);
    EXPECT_EQ(file_read(in, got.data(), 100), 10);  // a read ends at the end of the file
    EXPECT_EQ(file_close(in), 0);

    // The handle is dead now, even though its record is reused.
    EXPECT_EQ(file_read(in, got.data(), 1), -1);
    EXPECT_EQ(file_seek(in, 0, 0), -1);
    EXPECT_EQ(file_size(in), -1);
    EXPECT_EQ(file_close(in), E_FAIL);
    EXPECT_EQ(file_get_status(in), 0u);
    EXPECT_EQ(file_wait(in), E_FAIL);
    EXPECT_EQ(file_get_path(in), nullptr);

    file_log_enable(false);
    EXPECT_TRUE(file_exists(name.c_str()));
    EXPECT_TRUE(file_remove(name.c_str()));
    EXPECT_FALSE(file_exists(name.c_str()));
    EXPECT_EQ(file_open(name.c_str()), 0u);

    // Only the file system's own lines: the worker threads log their start in between.
    std::vector<std::string> lines;
    const std::string log = sdk_test_log_text();
    for (size_t at = 0; at < log.size();) {
        const size_t end = log.find('\n', at);
        const std::string one = log.substr(at, end == std::string::npos ? std::string::npos : end + 1 - at);
        if (one.rfind("[!qel_file_log", 0) == 0 || one.find("read error") != std::string::npos) lines.push_back(one);
        at = end == std::string::npos ? log.size() : end + 1;
    }
    auto line = [&](handle_t h, const char* op, uint32_t count) {
        char text[512];
        std::snprintf(text, sizeof text, "[!qel_file_log    !] %08x:%12s:%08x '%s'\n", h, op, count, name.c_str());
        return std::string(text);
    };
    const std::vector<std::string> expect = {
        line(out, "creat(sync)", 0),
        line(out, "write(sync)", 5000),
        line(out, "read(sync)", 1),
        "[!qel_lib         !]qel::sl::file_read() read error [" + name + "]\n",
        line(out, "close(sync)", 0),
        line(in, "open(sync)", 0),
        line(in, "read(sync)", 1000),
        line(in, "read(async)", 1000),
        line(in, "read(sync)", 4000),
        line(in, "read(async)", 4000),
        line(in, "write(sync)", 1),
        line(in, "read(sync)", 100),
        line(in, "read(async)", 100),
        line(in, "close(sync)", 0),
    };
    EXPECT_EQ(lines, expect);
    EXPECT_EQ(expect[0], "[!qel_file_log    !] " + [&] {
        char h[9];
        std::snprintf(h, sizeof h, "%08x", out);
        return std::string(h);
    }() + ": creat(sync):00000000 '" + name + "'\n");
}

TEST_F(QelSlFile, ObserverSeesOperationsWithTheLogSwitchOff)
{
    static std::vector<std::string> seen;
    seen.clear();
    static const file_log_observer_t::ops_t ops = {
        [](file_log_observer_t*, const handle_t&, const char* const& name, const uint32_t& count,
           const char* const&) { seen.push_back(std::string(name) + ":" + std::to_string(count)); }};
    file_log_observer_t observer{&ops, {0, 0, 0}};
    file_log_set_observer(&observer);
    const std::string name = path("o.bin");
    write_file(name, bytes_of(10, 2));
    const handle_t h = file_open(name.c_str());
    char b[10];
    EXPECT_EQ(file_read(h, b, 10), 10);
    file_seek(h, 0, 0);
    file_close(h);
    EXPECT_EQ(seen, (std::vector<std::string>{"open(sync):0", "read(sync):10", "read(async):10", "close(sync):0"}));
}

TEST_F(QelSlFile, AsynchronousReadsEqualTheirSourceInPieces)
{
    const std::string name = path("big.bin");
    const std::vector<uint8_t> data = bytes_of(1 << 20, 3);
    write_file(name, data);

    auto* counting = new CountingAccess;
    isl_file_access* previous = file_access_set(counting);

    for (const bool unchunked : {false, true}) {
        counting->pieces.clear();
        Completion opened;
        const handle_t h = file_open_async(name.c_str(), on_complete, reinterpret_cast<uint64_t>(&opened), 2);
        ASSERT_NE(h, 0u);
        EXPECT_GE(file_wait(h), 0);
        while (opened.calls.load() == 0) Sleep(1);
        EXPECT_EQ(opened.status.load(), 0x10100u);
        EXPECT_EQ(file_size(h), 1 << 20);
        if (unchunked) file_set_unchunked(h);

        std::vector<uint8_t> got(data.size());
        Completion read;
        ASSERT_EQ(file_read_async(h, got.data(), static_cast<uint32_t>(got.size()), on_complete,
                                  reinterpret_cast<uint64_t>(&read), 2),
                  0);
        EXPECT_GE(file_wait(h), 0);
        EXPECT_EQ(file_get_status(h), 0x40100u);
        while (read.calls.load() == 0) Sleep(1);
        EXPECT_EQ(read.status.load(), 0x40100u);
        EXPECT_NE(read.thread.load(), GetCurrentThreadId());  // read callbacks run on the callback thread
        EXPECT_EQ(got, data);
        EXPECT_EQ(file_seek(h, 0, 1), 1 << 20);
        EXPECT_EQ(counting->pieces,
                  unchunked ? std::vector<uint32_t>{1u << 20} : std::vector<uint32_t>(4, 262144u));

        Completion closed;
        EXPECT_EQ(file_close_async(h, on_complete, reinterpret_cast<uint64_t>(&closed), 2), 0);
        while (closed.calls.load() == 0) Sleep(1);
        EXPECT_EQ(closed.status.load(), 0x30100u);
        EXPECT_TRUE(eventually([&] { return file_get_kind(h) == 0; }));  // freed after its callback
    }
    EXPECT_EQ(file_access_set(previous), counting);
    delete counting;
}

TEST_F(QelSlFile, RefusedRequestsReportTheirStatus)
{
    Completion c;
    const auto value = reinterpret_cast<uint64_t>(&c);
    // A dead handle.
    EXPECT_EQ(file_read_async(0x1234, nullptr, 1, on_complete, value, 0), E_FAIL);
    EXPECT_EQ(c.status.load(), 0x40185u);
    EXPECT_EQ(file_write_async(0x1234, nullptr, 1, on_complete, value, 0), E_FAIL);
    EXPECT_EQ(c.status.load(), 0x50185u);
    EXPECT_EQ(file_close_async(0x1234, on_complete, value, 0), E_FAIL);
    EXPECT_EQ(c.status.load(), 0x30185u);
    EXPECT_EQ(file_cancel(0x1234), E_FAIL);

    // A device file that does not open: the worker reports CANNOTOPEN and frees the record.
    const std::string missing = path("none.bin");
    const handle_t h = file_open_async(missing.c_str(), on_complete, value, 0);
    ASSERT_NE(h, 0u);
    while (c.status.load() != 0x10184u) Sleep(1);
    file_close_async(h, nullptr, 0, 0);

    // Every record taken: the next open is refused with TOOMANYFILES.
    const std::string name = path("many.bin");
    write_file(name, bytes_of(4, 4));
    std::vector<handle_t> open;
    for (int i = 0; i < 8; ++i) open.push_back(file_open(name.c_str()));
    for (handle_t x : open) EXPECT_NE(x, 0u);
    EXPECT_EQ(file_open(name.c_str()), 0u);
    c.calls = 0;
    EXPECT_EQ(file_open_async(name.c_str(), on_complete, value, 0), 0u);
    EXPECT_EQ(c.status.load(), 0x10182u);
    EXPECT_EQ(c.handle.load(), 0u);
    for (handle_t x : open) EXPECT_EQ(file_close(x), 0);
}

TEST_F(QelSlFile, StatusTextNamesEachField)
{
    const std::string name = path("s.bin");
    write_file(name, bytes_of(4, 5));
    const handle_t h = file_open(name.c_str());
    const struct {
        uint32_t status;
        std::string text;
    } cases[] = {
        {0x40187, "[READ:READY:READERROR] " + name},
        {0x10100, "[OPEN:READY:NOERROR] " + name},
        {0x40105, "[READ:READY:UNKWOWN] " + name},
        {0x70489, "[UNKNOWN:ABORT:ABORT] " + name},
        {0x6098C, "[PRELOAD:UNKNOWN:EICV] " + name},
    };
    char text[1024];
    for (const auto& c : cases) {
        EXPECT_EQ(file_status_format(text, sizeof text, h, c.status), 0);
        EXPECT_EQ(text, c.text);
    }
    file_close(h);
    EXPECT_EQ(file_status_format(text, h, 0x10100), E_FAIL);
}

TEST_F(QelSlFile, ArchiveFilesComeFromTheRegisteredArchive)
{
    parc_fixture::ParcWriter writer;
    const parc_fixture::Bytes small = parc_fixture::pattern(3000, 7);
    writer.add_file("dir/small.bin", small);
    writer.add_compressed("dir/packed.bin", parc_fixture::compressible(5000, 8));
    const handle_t archive = load_archive(writer);
    ASSERT_NE(archive, 0u);
    const std::string inside = path("arc/dir/small.bin");
    const std::string absent = path("arc/dir/none.bin");
    EXPECT_TRUE(file_exists(inside.c_str()));
    EXPECT_FALSE(file_exists(absent.c_str()));

    const handle_t h = file_open(inside.c_str());
    ASSERT_NE(h, 0u);
    EXPECT_EQ(file_get_kind(h), 2u);
    EXPECT_EQ(file_size(h), 3000);
    std::vector<uint8_t> got(3000);
    EXPECT_EQ(file_seek(h, 1000, 0), 1000);
    EXPECT_EQ(file_read(h, got.data() + 1000, 2000), 2000);
    EXPECT_EQ(file_seek(h, 0, 1), 3000);  // the read moved the position once
    EXPECT_EQ(file_seek(h, 0, 0), 0);
    EXPECT_EQ(file_read(h, got.data(), 1000), 1000);
    EXPECT_EQ(got, std::vector<uint8_t>(small.begin(), small.end()));
    EXPECT_EQ(file_close(h), 0);

    // A compressed entry cannot be positioned.
    const std::string packed = path("arc/dir/packed.bin");
    const handle_t p = file_open(packed.c_str());
    ASSERT_NE(p, 0u);
    EXPECT_EQ(file_seek(p, 10, 0), -1);
    EXPECT_EQ(file_close(p), 0);

    // Inside the archive's root but absent: the device is not asked.
    Completion c;
    EXPECT_EQ(file_open_async(absent.c_str(), on_complete, reinterpret_cast<uint64_t>(&c), 0), 0u);
    EXPECT_EQ(c.calls.load(), 1);
    EXPECT_EQ(c.status.load(), 0x10181u);
    EXPECT_EQ(c.handle.load(), 0u);
    // An archive open completes inside the call.
    const handle_t a = file_open_async(inside.c_str(), on_complete, reinterpret_cast<uint64_t>(&c), 0);
    EXPECT_EQ(c.calls.load(), 2);
    EXPECT_EQ(c.status.load(), 0x10100u);
    EXPECT_EQ(c.handle.load(), a);
    EXPECT_EQ(file_close(a), 0);

    EXPECT_EQ(archive_release(archive), 0);
}

TEST_F(QelSlFile, PriorityLevelsOrderPiecesAndTheCurrentRequestIsVisible)
{
    const auto [big, small] = write_big_and_small(9);
    auto* gated = new GatedAccess;
    isl_file_access* previous = file_access_set(gated);
    const handle_t h1 = file_open(big.c_str()), h2 = file_open(small.c_str()), h3 = file_open(small.c_str());
    ASSERT_TRUE(h1 && h2 && h3);

    file_request_info_t info{};
    EXPECT_EQ(file_get_current_request(&info, false), E_FAIL);  // idle
    EXPECT_EQ(file_get_current_request(&info, true), E_FAIL);

    std::vector<uint8_t> b1(1 << 20), b2(16), b3(16);
    ASSERT_EQ(file_read_async(h1, b1.data(), 1 << 20, nullptr, 0, 2), 0);
    gated->wait_reads(1);
    ASSERT_EQ(file_get_current_request(&info, false), 0);
    EXPECT_EQ(info.size, 1u << 20);
    EXPECT_EQ(info.transferred, 0u);
    EXPECT_EQ(info.status, 0x40300u);  // read, busy
    EXPECT_EQ(info.flags & 0x80000044u, 0x80000044u);
    EXPECT_STREQ(info.path, file_get_path(h1));
    EXPECT_EQ(file_get_current_request(&info, true), E_FAIL);

    // Level 5 and level 0 arrive while the first piece runs: level 0 goes before the
    // rest of the level-2 read, level 5 after it.
    ASSERT_EQ(file_read_async(h2, b2.data(), 16, nullptr, 0, 5), 0);
    ASSERT_EQ(file_read_async(h3, b3.data(), 16, nullptr, 0, 0), 0);
    gated->release();
    for (handle_t h : {h1, h2, h3}) {
        file_wait(h);
        EXPECT_EQ(file_get_status(h), 0x40100u);
    }
    EXPECT_EQ(gated->reads(), (std::vector<handle_t>{h1, h3, h1, h1, h1, h2}));
    EXPECT_EQ(b3, bytes_of(16, 10));
    for (handle_t h : {h1, h2, h3}) EXPECT_EQ(file_close(h), 0);
    EXPECT_EQ(file_access_set(previous), gated);
    delete gated;
}

TEST_F(QelSlFile, CancelAbortsPendingAndBusyReadsButNotACloseRequest)
{
    const auto [big, small] = write_big_and_small(11);
    auto* gated = new GatedAccess;
    isl_file_access* previous = file_access_set(gated);
    const handle_t h1 = file_open(big.c_str()), h2 = file_open(small.c_str());
    ASSERT_TRUE(h1 && h2);
    Completion c1, c2;
    std::vector<uint8_t> b1(1 << 20), b2(16);

    ASSERT_EQ(file_read_async(h1, b1.data(), 1 << 20, on_complete, value_of(&c1), 2), 0);
    gated->wait_reads(1);
    // Pending behind the busy worker: aborted at once, its event set.
    ASSERT_EQ(file_read_async(h2, b2.data(), 16, on_complete, value_of(&c2), 2), 0);
    EXPECT_EQ(file_cancel(h2), 0);
    EXPECT_EQ(file_get_status(h2), 0x40489u);
    EXPECT_EQ(file_wait(h2), 1);

    // Busy: the cancel marks the request and waits until the worker gives it up.
    std::atomic<HRESULT> cancelled{1};
    std::thread canceller([&] { cancelled = file_cancel(h1); });
    file_handle_internal_t* record = file_handle_lookup(h1);
    file_request_t* request = file_system().primary_worker()->get_request(record->request_index);
    ASSERT_NE(request, nullptr);
    EXPECT_TRUE(eventually([&] {
        request->lock.lock();
        const bool marked = request->cancel != 0;
        request->lock.unlock();
        return marked;
    }));
    gated->release();
    canceller.join();
    EXPECT_EQ(cancelled.load(), 0);
    EXPECT_EQ(file_get_status(h1), 0x40189u);
    EXPECT_FALSE(file_is_cancelling(h1));
    EXPECT_EQ(file_wait(h1), 1);
    EXPECT_EQ(gated->reads(), std::vector<handle_t>{h1});  // one piece, the pending read never ran

    // Both handles serve again; the cancelled reads never called back.
    file_seek(h2, 0, 0);
    ASSERT_EQ(file_read_async(h2, b2.data(), 16, on_complete, value_of(&c2), 0), 0);
    EXPECT_TRUE(eventually([&] { return c2.calls.load() == 1; }));
    EXPECT_EQ(c2.status.load(), 0x40100u);
    EXPECT_EQ(b2, bytes_of(16, 12));
    EXPECT_EQ(c1.calls.load(), 0);

    // A close request cannot be cancelled; it runs to its end.
    gated->shut();
    file_seek(h1, 0, 0);
    ASSERT_EQ(file_read_async(h1, b1.data(), 16, nullptr, 0, 0), 0);
    gated->wait_reads(3);
    Completion closed;
    ASSERT_EQ(file_close_async(h2, on_complete, value_of(&closed), 0), 0);
    EXPECT_EQ(file_cancel(h2), E_FAIL);
    gated->release();
    EXPECT_TRUE(eventually([&] { return closed.calls.load() == 1; }));
    EXPECT_EQ(closed.status.load(), 0x30100u);
    EXPECT_EQ(file_get_kind(h2), 0u);
    file_wait(h1);
    EXPECT_EQ(file_close(h1), 0);
    EXPECT_EQ(file_access_set(previous), gated);
    delete gated;
}

// True once a cancel has reached the worker request that serves `handle`.
bool read_cancel_requested(handle_t handle)
{
    file_handle_internal_t* record = file_handle_lookup(handle);
    file_async_worker* worker = record ? file_worker_for(record) : nullptr;
    if (!worker) return false;
    record->lock.lock_read();
    const uint32_t index = record->request_index;
    record->lock.unlock_read();
    EnterCriticalSection(&worker->section);
    file_request_t* request = worker->get_request(index);
    bool cancelled = false;
    if (request) {
        request->lock.lock();
        cancelled = request->handle == handle && request->cancel != 0;
        request->lock.unlock();
    }
    LeaveCriticalSection(&worker->section);
    return cancelled;
}

TEST_F(QelSlFile, ACloseWaitsForTheReadInFlight)
{
    const auto [big, small] = write_big_and_small(17);
    auto* gated = new GatedAccess;
    isl_file_access* previous = file_access_set(gated);
    const uint32_t free_before = free_records();
    const handle_t h = file_open(small.c_str());
    ASSERT_NE(h, 0u);
    std::vector<uint8_t> buffer(16);
    Completion read;
    ASSERT_EQ(file_read_async(h, buffer.data(), 16, on_complete, value_of(&read), 0), 0);
    gated->wait_reads(1);
    std::atomic<bool> closed{false};
    std::thread closer([&] {
        EXPECT_EQ(file_close(h), 0);
        closed = true;
    });
    // The worker is inside the device read: the close has cancelled it and waits for it to come
    // out (the release below must not come before the close, or the read completes normally).
    EXPECT_TRUE(eventually([&] { return read_cancel_requested(h); }));
    Sleep(20);
    EXPECT_FALSE(closed.load());
    gated->release();
    closer.join();
    // The read went through the descriptor while it was open, into the buffer while it was
    // the caller's; the cancelled read does not call back.
    EXPECT_EQ(buffer, bytes_of(16, 18));
    EXPECT_EQ(file_get_kind(h), 0u);
    EXPECT_EQ(read.calls.load(), 0);
    EXPECT_EQ(free_records(), free_before);
    EXPECT_EQ(file_access_set(previous), gated);
    delete gated;
}

struct Blocker {
    std::atomic<bool> entered{false};
    std::atomic<bool> go{false};
};

void block_in_callback(handle_t, uint32_t, uint64_t value)
{
    auto* b = reinterpret_cast<Blocker*>(value);
    b->entered = true;
    while (!b->go.load()) Sleep(1);
}

TEST_F(QelSlFile, CancelDropsACallbackAlreadyQueued)
{
    const std::string name = path("small.bin");
    write_file(name, bytes_of(16, 13));
    const handle_t h1 = file_open(name.c_str()), h2 = file_open(name.c_str());
    ASSERT_TRUE(h1 && h2);
    uint8_t b1[16], b2[16];
    Blocker blocker;
    Completion c2;
    // The first callback holds the callback thread, so the second one waits in its queue.
    ASSERT_EQ(file_read_async(h1, b1, 16, block_in_callback, value_of(&blocker), 0), 0);
    ASSERT_TRUE(eventually([&] { return blocker.entered.load(); }));
    ASSERT_EQ(file_read_async(h2, b2, 16, on_complete, value_of(&c2), 0), 0);
    file_wait(h2);
    EXPECT_EQ(file_cancel(h2), 0);
    EXPECT_TRUE(file_is_cancelling(h2));
    blocker.go = true;
    EXPECT_TRUE(eventually([&] { return !file_is_cancelling(h2); }));
    EXPECT_EQ(c2.calls.load(), 0);
    EXPECT_EQ(file_get_status(h2), 0x40100u);  // the read itself finished
    EXPECT_EQ(file_close(h1), 0);
    EXPECT_EQ(file_close(h2), 0);
}

// An open callback that starts its file's read once a cancel of the file waits for it, as a
// load buffer's open completion does when the buffer is stopped meanwhile.
struct ReadOnOpen {
    std::atomic<bool> entered{false};
    std::atomic<HRESULT> started{1};
    uint8_t buffer[16] = {};
    Completion read;
};

void read_on_open(handle_t handle, uint32_t, uint64_t value)
{
    auto* r = reinterpret_cast<ReadOnOpen*>(value);
    r->entered = true;
    eventually([handle] { return file_is_cancelling(handle); });
    r->started = file_read_async(handle, r->buffer, 16, on_complete, value_of(&r->read), 0);
}

// The cancel also stops what the callback it waited for started: it and the close after it
// return while the callback thread is held elsewhere (the read's completion, had it been left
// to come, would wait behind that), and the read never calls back.
TEST_F(QelSlFile, CancelStopsTheReadThatTheCallbackItWaitedForStarted)
{
    const std::string name = path("small.bin");
    write_file(name, bytes_of(16, 23));
    const uint32_t free_before = free_records();
    const handle_t held = file_open(name.c_str());
    ASSERT_NE(held, 0u);
    uint8_t held_buffer[16];
    Blocker blocker;
    ASSERT_EQ(file_read_async(held, held_buffer, 16, block_in_callback, value_of(&blocker), 0), 0);
    ASSERT_TRUE(eventually([&] { return blocker.entered.load(); }));

    ReadOnOpen on_open;
    const handle_t h = file_open_async(name.c_str(), read_on_open, value_of(&on_open), 0);
    ASSERT_NE(h, 0u);
    ASSERT_TRUE(eventually([&] { return on_open.entered.load(); }));
    std::atomic<HRESULT> cancelled{1}, closed{1};
    std::atomic<bool> ended{false};
    std::thread stopper([&] {
        cancelled = file_cancel(h);
        closed = file_close_async(h, nullptr, 0, 0);
        ended = true;
    });
    const bool ended_while_held = eventually([&] { return ended.load(); });
    blocker.go = true;
    stopper.join();
    EXPECT_TRUE(ended_while_held);
    EXPECT_EQ(on_open.started.load(), 0);
    EXPECT_EQ(cancelled.load(), 0);
    EXPECT_EQ(closed.load(), 0);
    // The held callback has left (it reads the blocker) and the close has freed the record.
    EXPECT_TRUE(eventually([] { return file_work_in_flight() == 0; }));
    EXPECT_EQ(file_get_kind(h), 0u);
    EXPECT_EQ(file_close(held), 0);
    EXPECT_EQ(free_records(), free_before);
    EXPECT_EQ(on_open.read.calls.load(), 0);
}

// A read whose callback holds the callback thread until told, then starts the next read.
struct Chain {
    Blocker hold;
    handle_t next = 0;
    uint8_t buffer[16] = {};
    Completion done;
};

void hold_then_read_on(handle_t, uint32_t, uint64_t value)
{
    auto* c = reinterpret_cast<Chain*>(value);
    block_in_callback(0, 0, value_of(&c->hold));
    file_read_async(c->next, c->buffer, 16, on_complete, value_of(&c->done), 0);
}

// A read callback that closes its own file, then goes on (as a load buffer's completion closes
// the file before it tells the buffer's owner).
void close_then_hold(handle_t handle, uint32_t, uint64_t value)
{
    file_close(handle);
    block_in_callback(0, 0, value);
}

// The work in flight is read from the queues and records the shared state already describes:
// a read held on its worker counts, then its callback held on the callback thread, then the
// read that callback starts; two looks in a row that find nothing come only after the chain's
// last callback. A callback that has closed its file counts until it returns. The shared
// state's reserved bytes 0x758 to 0x77F stay 0 throughout.
TEST_F(QelSlFile, WorkInFlightIsReadFromTheQueuesAndTheReservedBytesStayZero)
{
    const std::string name = path("small.bin");
    write_file(name, bytes_of(16, 21));
    auto* gated = new GatedAccess;
    isl_file_access* previous = file_access_set(gated);
    const handle_t h1 = file_open(name.c_str()), h2 = file_open(name.c_str());
    ASSERT_TRUE(h1 && h2);
    const uint8_t* reserved = reinterpret_cast<const uint8_t*>(current_state()) + 0x758;
    auto reserved_zero = [&] { return std::all_of(reserved, reserved + 0x28, [](uint8_t b) { return b == 0; }); };
    EXPECT_EQ(file_work_in_flight(), 0u);

    Chain chain;
    chain.next = h2;
    uint8_t buffer[16];
    ASSERT_EQ(file_read_async(h1, buffer, 16, hold_then_read_on, value_of(&chain), 0), 0);
    gated->wait_reads(1);
    EXPECT_GT(file_work_in_flight(), 0u);  // on the worker
    EXPECT_TRUE(reserved_zero());
    gated->release();
    ASSERT_TRUE(eventually([&] { return chain.hold.entered.load(); }));
    EXPECT_GT(file_work_in_flight(), 0u);  // in its callback
    EXPECT_TRUE(reserved_zero());
    chain.hold.go = true;
    ASSERT_TRUE(eventually([&] { return file_work_in_flight() == 0 && file_work_in_flight() == 0; }));
    EXPECT_EQ(chain.done.calls.load(), 1);
    EXPECT_EQ(chain.done.status.load(), 0x40100u);
    EXPECT_EQ(std::vector<uint8_t>(chain.buffer, chain.buffer + 16), bytes_of(16, 21));
    EXPECT_TRUE(reserved_zero());
    for (handle_t h : {h1, h2}) EXPECT_EQ(file_close(h), 0);
    EXPECT_EQ(file_work_in_flight(), 0u);
    EXPECT_TRUE(reserved_zero());

    const handle_t h3 = file_open(name.c_str());
    ASSERT_NE(h3, 0u);
    Blocker closed_then_held;
    ASSERT_EQ(file_read_async(h3, buffer, 16, close_then_hold, value_of(&closed_then_held), 0), 0);
    ASSERT_TRUE(eventually([&] { return closed_then_held.entered.load(); }));
    EXPECT_EQ(file_get_kind(h3), 0u);  // the record is gone
    EXPECT_GT(file_work_in_flight(), 0u);
    closed_then_held.go = true;
    EXPECT_TRUE(eventually([&] { return file_work_in_flight() == 0; }));
    EXPECT_TRUE(reserved_zero());
    EXPECT_EQ(file_access_set(previous), gated);
    delete gated;
}

struct Closer {
    Completion closed;
    std::atomic<int> calls{0};
    std::atomic<HRESULT> result{1};
};

void close_in_callback(handle_t handle, uint32_t, uint64_t value)
{
    auto* c = reinterpret_cast<Closer*>(value);
    c->result = file_close_async(handle, on_complete, value_of(&c->closed), 0);
    ++c->calls;
}

TEST_F(QelSlFile, CloseAsyncFromInsideItsOwnCallback)
{
    const std::string name = path("small.bin");
    write_file(name, bytes_of(16, 14));
    parc_fixture::ParcWriter writer;
    writer.add_file("a.bin", parc_fixture::pattern(100, 15));
    const handle_t archive = load_archive(writer);
    ASSERT_NE(archive, 0u);
    const std::string inside = path("arc/a.bin");

    // An open callback on the worker thread, a device read callback and an archive read
    // callback on the callback thread: each closes its own handle.
    Closer on_open;
    const handle_t a = file_open_async(name.c_str(), close_in_callback, value_of(&on_open), 0);
    ASSERT_NE(a, 0u);
    uint8_t buffer[16];
    Closer on_read, on_archive_read;
    const handle_t b = file_open(name.c_str()), c = file_open(inside.c_str());
    ASSERT_TRUE(b && c);
    ASSERT_EQ(file_read_async(b, buffer, 16, close_in_callback, value_of(&on_read), 0), 0);
    ASSERT_EQ(file_read_async(c, buffer, 16, close_in_callback, value_of(&on_archive_read), 0), 0);

    for (Closer* closer : {&on_open, &on_read, &on_archive_read}) {
        EXPECT_TRUE(eventually([&] { return closer->closed.calls.load() == 1; }));
        EXPECT_EQ(closer->result.load(), 0);
        EXPECT_EQ(closer->closed.status.load(), 0x30100u);
    }
    EXPECT_TRUE(eventually([&] { return !file_get_kind(a) && !file_get_kind(b) && !file_get_kind(c); }));
    EXPECT_EQ(archive_release(archive), 0);  // gives back the archive's own file
    // Every record went back to the free queue.
    EXPECT_TRUE(eventually([] { return free_records() == 8; }));
}

TEST_F(QelSlFile, BackgroundOpensWaitASecondAndCheckTheFileFirst)
{
    const std::string name = path("small.bin"), missing = path("none.bin");
    write_file(name, bytes_of(16, 16));
    auto* gated = new GatedAccess;
    isl_file_access* previous = file_access_set(gated);
    const handle_t h = file_open(name.c_str());
    ASSERT_NE(h, 0u);
    uint8_t buffer[16];
    // Hold the worker so that both opens are marked background before it meets them.
    ASSERT_EQ(file_read_async(h, buffer, 16, nullptr, 0, 0), 0);
    gated->wait_reads(1);
    Completion absent, present;
    const handle_t a = file_open_async(missing.c_str(), on_complete, value_of(&absent), 0);
    const handle_t p = file_open_async(name.c_str(), on_complete, value_of(&present), 0);
    ASSERT_TRUE(a && p);
    for (handle_t x : {a, p}) {
        file_handle_internal_t* record = file_handle_lookup(x);
        record->lock.lock();
        file_flags_set(record, FILE_FLAG_BACKGROUND);
        record->lock.unlock();
    }
    const int opens = gated->opens.load();
    const auto start = std::chrono::steady_clock::now();
    gated->release();
    file_wait(h);
    file_request_info_t info{};
    ASSERT_TRUE(eventually([&] { return file_get_current_request(&info, false) == 0; }));  // the delayed open
    EXPECT_EQ(info.flags & FILE_FLAG_BACKGROUND, uint32_t{FILE_FLAG_BACKGROUND});
    EXPECT_STREQ(info.path, file_get_path(a));
    EXPECT_TRUE(eventually([&] { return absent.calls.load() == 1 && present.calls.load() == 1; }));
    const auto waited =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    EXPECT_GE(waited, 990);
    EXPECT_LT(waited, 3000);
    EXPECT_EQ(absent.status.load(), 0x10181u);  // found missing without a device open
    EXPECT_EQ(present.status.load(), 0x10100u);
    EXPECT_EQ(gated->opens.load(), opens + 1);
    EXPECT_EQ(file_close_async(a, nullptr, 0, 0), 0);
    EXPECT_EQ(file_close(p), 0);
    EXPECT_EQ(file_close(h), 0);
    EXPECT_EQ(file_access_set(previous), gated);
    delete gated;
}

TEST_F(QelSlFile, WidePathsServeEveryPathOperation)
{
    current_state()->wide_path = 1;
    const std::string name = path("d\xC3\xA9j\xC3\xA0_\xE3\x83\x95\xE3\x82\xA1.bin");
    const handle_t w = file_creat(name.c_str());
    ASSERT_NE(w, 0u);
    EXPECT_EQ(file_write(w, "wide", 4), 4);
    EXPECT_EQ(file_close(w), 0);
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::u8path(name)));
    EXPECT_TRUE(file_exists(name.c_str()));
    const handle_t r = file_open(name.c_str());
    ASSERT_NE(r, 0u);
    char text[5] = {};
    EXPECT_EQ(file_read(r, text, 4), 4);
    EXPECT_STREQ(text, "wide");
    EXPECT_EQ(file_close(r), 0);
    EXPECT_TRUE(file_remove(name.c_str()));
    EXPECT_FALSE(file_exists(name.c_str()));

    const std::string dir = path("\xE3\x83\x95\xE3\x82\xA9\xE3\x83\xAB\xE3\x83\x80");
    EXPECT_TRUE(directory_create(dir.c_str()));
    EXPECT_TRUE(directory_create(dir.c_str()));  // already there
    EXPECT_TRUE(std::filesystem::is_directory(std::filesystem::u8path(dir)));
    EXPECT_TRUE(directory_remove(dir.c_str()));
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::u8path(dir)));

    // A path longer than the wide calls take is refused whole, never cut to another name.
    const std::string deep = path(std::string(200, 'd').c_str());
    std::filesystem::create_directory(deep);
    const std::string long_name = deep + "/" + std::string(100, 'f');
    EXPECT_EQ(file_creat(long_name.c_str()), 0u);
    EXPECT_FALSE(file_exists(long_name.c_str()));
    EXPECT_FALSE(directory_create(long_name.c_str()));
    EXPECT_TRUE(std::filesystem::is_empty(deep));
    current_state()->wide_path = 0;
}

TEST_F(QelSlFile, AnOpenRefusedForSharingFallsBackToTheOldOpen)
{
    const std::string name = path("shared.bin");
    const handle_t w = file_creat(name.c_str());
    ASSERT_NE(w, 0u);
    EXPECT_EQ(file_write(w, "abc", 3), 3);
    // The writer does not share writing, so a plain read open is refused.
    SetLastError(0);
    EXPECT_EQ(CreateFileA(name.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);

    const handle_t r = file_open(name.c_str());
    ASSERT_NE(r, 0u);
    EXPECT_EQ(file_size(r), 3);
    char text[4] = {};
    EXPECT_EQ(file_read(r, text, 3), 3);
    EXPECT_STREQ(text, "abc");
    EXPECT_EQ(file_close(r), 0);
    EXPECT_EQ(file_close(w), 0);
}

}  // namespace
