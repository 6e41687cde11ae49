// The SDK file API on a library set up as a host sets it up: files on the device and in a
// registered archive, synchronous and asynchronous reads through the workers, the status
// words and the file-access log.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "host/host_session.h"
#include "platform/kovra_platform.h"
#include "sl/qel_sl_archive.h"
#include "sl/qel_sl_file.h"
#include "sl/qel_sl_lib.h"
#include "sl/qel_sl_shared_state.h"
#include "sdk/qel_lib4/source/sl/qel_sl_file_internal.h"
#include "tests/support/parc_writer.h"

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

class QelSlFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The library starts on the default pair; give back what its start changes.
        detach();
        saved_.save(default_state(), default_debug());
        init_param_t param;
        param.handle_capacity = 4096;
        param.file_handles = 8;
        param.pool_blocks = 0;
        ASSERT_EQ(initialize(&param), 0);
        current_debug()->break_callback = [] { return false; };
        dir_ = temp_dir();
    }
    void TearDown() override
    {
        file_log_enable(false);
        file_log_set_observer(nullptr);
        finalize();
        saved_.restore(default_state(), default_debug());
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }
    std::string path(const char* name) const { return dir_ + "/" + name; }
    std::string dir_;
    SdkPairSettings saved_;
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
        EXPECT_EQ(file_get_kind(h), 0u);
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
    parc_fixture::Bytes image = writer.build();
    const std::string archive_path = path("arc.par");
    write_file(archive_path, std::vector<uint8_t>(image.begin(), image.end()));

    handle_t archive = 0;
    archive_load_from_file(&archive, archive_path.c_str(), 0, nullptr, nullptr);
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

}  // namespace
