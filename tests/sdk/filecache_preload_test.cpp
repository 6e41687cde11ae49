// The file cache's preload service: files and archive entries filled ahead of use, whole
// archives loaded and held, aborts, the end of the service with work still queued, and the
// refusals. Every wait is on a completion the service reports (its log lines, its status or
// the archive registry), never on elapsed time; the stress test's watchdog alone counts time,
// to tell a hang from slow progress.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "sl/qel_sl_archive.h"
#include "sl/qel_sl_log.h"
#include "sdk/qel_lib4/source/sl/qel_sl_file_internal.h"
#include "tests/sdk/filecache_fixture.h"
#include "tools/datagen/parc_writer.h"

using namespace qel;
using namespace qel::sl;
using namespace filecache_test;

namespace {

const std::string kTag = "[!qel_cache_log   !]";

std::string hex(uint64_t value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%llx", static_cast<unsigned long long>(value));
    return text;
}

class QelSlFileCachePreload : public CacheFixture {
protected:
    // An archive image in "<dir>/<file>"; its entries learn their offsets.
    parc_fixture::ParcWriter write_archive(const std::string& file)
    {
        parc_fixture::ParcWriter writer;
        writer.add_file("a.bin", parc_fixture::pattern(300000, 1));
        writer.add_file("b.bin", parc_fixture::pattern(5000, 2));
        const parc_fixture::Bytes image = writer.build();
        write_file(path(file), std::vector<uint8_t>(image.begin(), image.end()));
        return writer;
    }
    bool registered(const std::string& file)
    {
        handle_t archive = 0;
        int32_t id = -1;
        return archive_find_path(&archive, &id, path(file).c_str()) == 0;
    }
    std::vector<uint8_t> read_whole(const std::string& file, size_t size)
    {
        std::vector<uint8_t> got(size);
        const handle_t h = file_open(path(file).c_str());
        EXPECT_NE(h, 0u);
        EXPECT_EQ(file_read(h, got.data(), static_cast<uint32_t>(size)), static_cast<int64_t>(size));
        EXPECT_EQ(file_close(h), 0);
        return got;
    }
    // The archive image damaged in its counts, and cut inside its first sector.
    void write_damaged_and_short(const std::string& damaged, const std::string& cut)
    {
        parc_fixture::ParcWriter writer;
        writer.add_file("a.bin", parc_fixture::pattern(3000, 5));
        const parc_fixture::Bytes image = writer.build();
        std::vector<uint8_t> bad(image.begin(), image.end());
        for (size_t i = 4; i < 64 && i < bad.size(); ++i) bad[i] = 0xFF;
        write_file(path(damaged), bad);
        write_file(path(cut), std::vector<uint8_t>(image.begin(), image.begin() + 1000));
    }
    filecache_preload_status_t status()
    {
        filecache_preload_status_t s{};
        filecache_get_preload_status(&s);
        return s;
    }
};

TEST_F(QelSlFileCachePreload, FilesAndArchiveEntriesAreFilledAheadAndThenHit)
{
    start(16ull << 20);
    const std::vector<uint8_t> data = bytes_of(600000, 1);
    write_file(path("plain.bin"), data);
    write_file(path("large.bin"), bytes_of(100, 2));
    access_->report_large(path("large.bin"));
    parc_fixture::ParcWriter writer = write_archive("arc.par");
    handle_t archive = 0;
    archive_load_from_file(&archive, path("arc.par").c_str(), 0, nullptr, nullptr);
    ASSERT_NE(archive, 0u);
    file_cache_log_enable(true);

    // A device file: its whole length from offset 0.
    ASSERT_EQ(filecache_preload(path("plain.bin").c_str(), 0), 0);
    // An archive entry, located now: its bytes in the archive's base file.
    ASSERT_EQ(filecache_preload(path("arc/a.bin").c_str(), 0), 0);
    // Another, located on the preload thread.
    ASSERT_EQ(filecache_preload(path("arc/b.bin").c_str(), FILECACHE_PRELOAD_LOCATE_ON_THREAD), 0);
    // A file above 4 GiB is not filled.
    ASSERT_EQ(filecache_preload(path("large.bin").c_str(), 0), 0);
    ASSERT_TRUE(wait_for_log("preload error request large file '" + path("large.bin") + "' \n"));
    ASSERT_TRUE(wait_until([&] { return count_of(log_text(), " preload finish[") == 3; }));

    const std::string log = log_text();
    const parc_fixture::Entry& a = writer.entries[0];
    const parc_fixture::Entry& b = writer.entries[1];
    EXPECT_NE(log.find(" preload request[" + path("plain.bin") + ":0:0]\n"), std::string::npos);
    EXPECT_NE(log.find(" preload request[" + path("arc.par") + ":" + hex(a.offset) + ":" + hex(300000) + "]\n"),
              std::string::npos);
    EXPECT_NE(log.find(" preload request[" + path("arc/b.bin") + ":0:0]\n"), std::string::npos);
    EXPECT_NE(log.find(" preload open from archive '" + path("arc/b.bin") + "' \n"), std::string::npos);
    EXPECT_NE(log.find(" preload start[" + path("arc.par") + ":" + hex(b.offset) + ":" + hex(5000) + "]\n"),
              std::string::npos);
    EXPECT_NE(log.find(" preload finish[" + path("plain.bin") + ":0:0]\n"), std::string::npos);
    // Only the large-file line goes without the tag.
    EXPECT_EQ(count_of(log, kTag + "filecache "), count_of(log, "filecache ") - 1);
    EXPECT_EQ(log.find(" preload start[" + path("large.bin")), std::string::npos);

    // Everything preloaded now comes from the cache.
    ASSERT_TRUE(wait_until([&] { return free_records() == 15; }));  // preload files closed
    access_->clear_reads();
    kp_debug_output_clear();
    EXPECT_EQ(read_whole("plain.bin", data.size()), data);
    const std::vector<uint8_t> entry_a = read_whole("arc/a.bin", 300000);
    EXPECT_EQ(entry_a, std::vector<uint8_t>(a.data.begin(), a.data.end()));
    EXPECT_EQ(read_whole("arc/b.bin", 5000), std::vector<uint8_t>(b.data.begin(), b.data.end()));
    EXPECT_TRUE(access_->reads().empty());
    EXPECT_NE(log_text().find(kTag + "file_cache hit 2:"), std::string::npos);
    EXPECT_EQ(archive_release(archive), 0);
}

TEST_F(QelSlFileCachePreload, EntriesOfArchivesInMemoryCannotBeLocated)
{
    start(16ull << 20);
    write_archive("mem.par");
    handle_t archive = 0;
    archive_load_from_file(&archive, path("mem.par").c_str(), ARCHIVE_ON_MEMORY, nullptr, nullptr);
    ASSERT_NE(archive, 0u);
    file_cache_log_enable(true);
    EXPECT_EQ(filecache_preload(path("mem/a.bin").c_str(), 0), E_FAIL);
    EXPECT_EQ(cache_lines(log_text()), "");
    ASSERT_EQ(filecache_preload(path("mem/a.bin").c_str(), FILECACHE_PRELOAD_LOCATE_ON_THREAD), 0);
    ASSERT_TRUE(wait_for_log(" preload ignore file '" + path("mem/a.bin") + "' \n"));
    // A line of its own after the request line, without the tag.
    EXPECT_NE(log_text().find("]\nfilecache "), std::string::npos);
    EXPECT_EQ(archive_release(archive), 0);
}

TEST_F(QelSlFileCachePreload, WholeArchivesAreHeldUntilAnAbortUnloadsThem)
{
    start(16ull << 20);
    parc_fixture::ParcWriter writer = write_archive("whole.par");
    write_archive("other.par");
    file_cache_log_enable(true);
    EXPECT_EQ(status().count, 0u);
    EXPECT_STREQ(status().path, "");

    ASSERT_EQ(filecache_preload_archive(path("whole.par").c_str(), nullptr, 0), 0);
    ASSERT_EQ(filecache_preload_archive(path("other.par").c_str(), path("named").c_str(), 0), 0);
    EXPECT_NE(log_text().find(" preload archive request[" + path("whole.par") + ":" + path("whole") + "]\n"),
              std::string::npos);
    ASSERT_TRUE(wait_until([&] { return count_of(log_text(), " preload archive ready '") == 2; }));
    EXPECT_NE(log_text().find(" preload archive load '" + path("other.par") + ":" + path("named") + "' \n"),
              std::string::npos);
    EXPECT_TRUE(registered("whole/a.bin"));
    EXPECT_TRUE(registered("named/b.bin"));
    EXPECT_EQ(read_whole("whole/b.bin", 5000),
              std::vector<uint8_t>(writer.entries[1].data.begin(), writer.entries[1].data.end()));
    EXPECT_TRUE(wait_until([&] { return status().count == 0 && status().path[0] == 0; }));

    filecache_preload_abort();
    ASSERT_TRUE(wait_until([&] { return count_of(log_text(), " preload archive unload[") == 2; }));
    EXPECT_NE(log_text().find(" preload archive unload[" + path("whole.par") + ":" + path("whole") + "]\n"),
              std::string::npos);
    ASSERT_TRUE(wait_until([&] { return !registered("whole/a.bin") && !registered("named/b.bin"); }));
    ASSERT_TRUE(wait_until([&] { return free_records() == 16; }));  // base files closed
}

TEST_F(QelSlFileCachePreload, AbortCancelsTheFillAndTheQueueAndStopCancelsWhatIsLeft)
{
    start(16ull << 20);
    for (const char* name : {"x.bin", "y.bin", "z.bin"}) write_file(path(name), bytes_of(600000, 3));
    file_cache_log_enable(true);
    // The fill of x stays inside a device read; y and z wait behind it.
    const auto preload_held_x_then_y_z = [&] {
        access_->hold_reads_of(path("x.bin"));
        ASSERT_EQ(filecache_preload(path("x.bin").c_str(), 0), 0);
        access_->wait_held();
        ASSERT_EQ(filecache_preload(path("y.bin").c_str(), 0), 0);
        ASSERT_EQ(filecache_preload(path("z.bin").c_str(), 0), 0);
        ASSERT_TRUE(wait_until([&] { return status().count == 2; }));
    };

    ASSERT_NO_FATAL_FAILURE(preload_held_x_then_y_z());
    EXPECT_EQ(status().path, path("x.bin"));

    filecache_preload_abort();
    ASSERT_TRUE(wait_for_log(" preload abort[" + path("x.bin") + ":0:0]\n"));
    access_->open();
    ASSERT_TRUE(wait_until([&] { return count_of(log_text(), " preload cancel[") == 2; }));
    EXPECT_EQ(log_text().find(" preload finish["), std::string::npos);
    // x is closed on the worker, asynchronously.
    ASSERT_TRUE(wait_until([&] { return free_records() == 16; }));
    ASSERT_TRUE(wait_until([&] { return status().count == 0 && status().path[0] == 0; }));

    // Stopping the service with x held again: x is aborted and closed at once, y and z cancelled.
    // (x's first block is cached now; the fill stops at its second one.)
    kp_debug_output_clear();
    ASSERT_NO_FATAL_FAILURE(preload_held_x_then_y_z());
    std::thread opener([&] {
        wait_for_log(" preload abort[");
        access_->open();
    });
    filecache_preload_finalize();
    opener.join();
    EXPECT_EQ(cache().preload_thread(), 0u);
    EXPECT_EQ(count_of(log_text(), " preload cancel["), 2u);
    EXPECT_EQ(free_records(), 16u);  // closed before the service ended
}

TEST_F(QelSlFileCachePreload, WithoutAFreeCommandRequestsFailAndTheServiceStillEnds)
{
    start(16ull << 20);
    write_file(path("x.bin"), bytes_of(1000, 4));
    // The first command's open stays inside the worker's existence check, so no command
    // ever finishes.
    access_->hold_exists_of(path("x.bin"));
    for (uint32_t i = 0; i < kPreloadCommands; ++i) ASSERT_EQ(filecache_preload(path("x.bin").c_str(), 0), 0);
    access_->wait_held();
    ASSERT_TRUE(wait_until([&] { return status().count == kPreloadCommands - 1; }));
    // The thousands of lines of the stop go to a log file.
    const std::string log_file = path("sdk.log");
    log_file_open(log_file.c_str(), true);
    file_cache_log_enable(true);
    EXPECT_EQ(filecache_preload(path("x.bin").c_str(), 0), E_FAIL);
    EXPECT_EQ(filecache_preload_archive(path("x.par").c_str(), "n", 0), E_FAIL);
    EXPECT_EQ(cache_lines(log_text()), kTag + "filecache preload request failed [" + path("x.bin") + "]\n" + kTag +
                                           "filecache preload request failed [" + path("x.par") + ":n]\n");
    filecache_preload_abort();  // no slot: nothing is queued

    // The quit order comes without a slot; the aborted open holds the stop until released.
    std::thread opener([&] {
        wait_for_log(" preload abort[");
        access_->open();
    });
    filecache_preload_finalize();
    opener.join();
    log_file_close();
    EXPECT_EQ(cache().preload_thread(), 0u);
    EXPECT_EQ(cache().command_pool(), nullptr);
    std::string written;
    if (FILE* f = std::fopen(log_file.c_str(), "rb")) {
        char chunk[65536];
        for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, f)) > 0;) written.append(chunk, n);
        std::fclose(f);
    }
    EXPECT_EQ(count_of(written, " preload abort["), 1u);
    EXPECT_EQ(count_of(written, " preload cancel["), kPreloadCommands - 1);
    EXPECT_EQ(free_records(), 16u);
}

// What an archive load reported to its loader: the calls, and a report that can be held.
struct LoadReport {
    std::atomic<int> calls{0};
    std::atomic<uint32_t> flags{0};
    std::atomic<bool> entered{false};
    std::atomic<bool> hold{false};
};

void on_load_report(handle_t, uint32_t flags, void* user_data)
{
    auto* report = static_cast<LoadReport*>(user_data);
    report->entered = true;
    while (report->hold.load()) Sleep(1);
    report->flags = flags;
    ++report->calls;
}

// Gives the archive back on another thread: the release returns only once let_go() has run
// (a short look tells a release that did not wait; it cannot fail a correct one).
void release_waits_for(handle_t archive, const std::function<void()>& let_go)
{
    std::atomic<bool> released{false};
    std::thread releaser([&] {
        EXPECT_EQ(archive_release(archive), 0);
        released = true;
    });
    Sleep(20);
    EXPECT_FALSE(released.load());
    let_go();
    releaser.join();
}

TEST_F(QelSlFileCachePreload, NoLoadReportReachesALoaderThatGaveTheArchiveBack)
{
    start(16ull << 20);
    write_archive("arc.par");
    write_damaged_and_short("damaged.par", "short.par");

    // Given back while its header read is held in the device: the read ends, no report comes.
    {
        LoadReport report;
        access_->hold_reads_of(path("arc.par"));
        handle_t archive = 0;
        archive_load_async(&archive, path("arc.par").c_str(), 0, on_load_report, &report, 0, nullptr, nullptr);
        ASSERT_NE(archive, 0u);
        access_->wait_held();
        // The release waits for the read in flight (without the registry lock, which the
        // read's completion takes).
        release_waits_for(archive, [&] { access_->open(); });
        ASSERT_TRUE(wait_until([&] { return free_records() == 16; }));
        EXPECT_EQ(report.calls.load(), 0);
        EXPECT_FALSE(registered("arc/a.bin"));
    }
    // Given back while its failure is being reported (the base file already closed): the
    // release returns only after the report has.
    for (const char* file : {"damaged.par", "short.par"}) {
        SCOPED_TRACE(file);
        LoadReport report;
        report.hold = true;
        handle_t archive = 0;
        archive_load_async(&archive, path(file).c_str(), 0, on_load_report, &report, 0, nullptr, nullptr);
        ASSERT_NE(archive, 0u);
        ASSERT_TRUE(wait_until([&] { return report.entered.load(); }));
        release_waits_for(archive, [&] { report.hold = false; });
        EXPECT_EQ(report.calls.load(), 1);
        EXPECT_NE(report.flags.load() & ARCHIVE_FAILED, 0u);
        // The reporter drops its own reference just after the report returned.
        EXPECT_TRUE(wait_until([&] { return archive_from_handle(archive) == nullptr; }));
        ASSERT_TRUE(wait_until([&] { return free_records() == 16; }));
    }
}

// Rounds of the stress test: a few seconds by default; KOVRA_STRESS_ROUNDS sets another count.
uint32_t stress_rounds()
{
    const char* text = std::getenv("KOVRA_STRESS_ROUNDS");
    const long n = text ? std::strtol(text, nullptr, 10) : 0;
    return n > 0 ? static_cast<uint32_t>(n) : 150;
}

TEST_F(QelSlFileCachePreload, AbortAndStopWhileArchivesLoadAlwaysComplete)
{
    start(16ull << 20);
    write_archive("valid.par");
    write_damaged_and_short("damaged.par", "short.par");
    const uint32_t rounds = stress_rounds();

    // A hang is the failure looked for: without progress for a minute the run ends here.
    std::atomic<uint32_t> progress{0};
    std::atomic<bool> done{false};
    std::thread watchdog([&] {
        uint32_t seen = ~0u;
        for (int quiet = 0; !done.load(); Sleep(10)) {
            const uint32_t now = progress.load();
            quiet = now == seen ? quiet + 1 : 0;
            seen = now;
            if (quiet > 6000) {
                std::fprintf(stderr, "preload stress stuck in round %u\n", now);
                std::abort();
            }
        }
    });
    for (uint32_t round = 0; round < rounds; ++round) {
        ASSERT_EQ(filecache_preload_archive(path("valid.par").c_str(), nullptr, 0), 0);
        ASSERT_EQ(filecache_preload_archive(path("damaged.par").c_str(), nullptr, 0), 0);
        ASSERT_EQ(filecache_preload_archive(path("short.par").c_str(), nullptr, 0), 0);
        ASSERT_EQ(filecache_preload(path("valid.par").c_str(), 0), 0);
        // The abort lands at a different step of the loads from round to round.
        for (uint32_t i = 0; i < round % 13 * 40; ++i) std::this_thread::yield();
        if (round % 8 == 7) {
            filecache_preload_finalize();
            ASSERT_EQ(filecache_preload_start(), 0);
        } else {
            filecache_preload_abort();
        }
        ASSERT_TRUE(wait_until([&] {
            return __atomic_load_n(&cache().incoming_counter(), __ATOMIC_ACQUIRE) == 0 && status().count == 0 &&
                   status().path[0] == 0 && free_records() == 16;
        })) << "round " << round;
        progress = round + 1;
    }
    filecache_preload_finalize();
    done = true;
    watchdog.join();
    EXPECT_EQ(free_records(), 16u);
    EXPECT_FALSE(registered("valid/a.bin"));
    EXPECT_FALSE(registered("damaged/a.bin"));
}

}  // namespace
