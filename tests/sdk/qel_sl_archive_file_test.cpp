// Archives opened from files on a library set up as a host sets it up: standard, compact
// and in-memory archives, an archive nested inside another, entries read whole and in part
// through the archive objects and through file handles, and damaged files refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <unistd.h>

#include "sl/qel_sl_archive.h"
#include "sl/qel_sl_file.h"
#include "sl/qel_sl_handle.h"
#include "sl/qel_sl_shared_state.h"
#include "sdk/qel_lib4/source/sl/qel_sl_archive_internal.h"
#include "tools/datagen/parc_writer.h"
#include "tests/support/sdk_test_pair.h"

using parc_fixture::Bytes;
using parc_fixture::ParcWriter;
using qel::sl::handle_t;

namespace {

// TearDown expects an empty registry, so each test has to release every archive it loaded before
// it returns. Files go into a temporary directory of the test's own, and path() and write() take
// names relative to it.
class ArchiveFileTest : public ::testing::Test {
protected:
    // A pair of the test's own with the handle table and the file system (its workers
    // included), as a host's library start leaves them.
    void SetUp() override
    {
        // The handle table comes up before the file system and goes down after it in TearDown.
        ASSERT_EQ(qel::sl::handle_table_initialize(4096), 0);
        ASSERT_EQ(qel::sl::file_system_initialize(16, 0), 0);
        // mkdtemp writes the directory's real name over the six X characters, so this has to be a
        // writable array and not a pointer to a literal.
        char pattern[] = "/tmp/kovra_parc_XXXXXX";
        dir_ = mkdtemp(pattern);
    }
    void TearDown() override
    {
        // The registry pointer is null again once the last registered archive is gone, so a leaked
        // archive shows here. The check comes first because it describes what the test left
        // behind, not what the finalisers did.
        EXPECT_EQ(pair_.state->archive_registry, nullptr);
        qel::sl::file_system_finalize();
        qel::sl::handle_table_finalize();
        // With an error code argument remove_all reports a failure instead of throwing, so a
        // leftover file cannot end the test run.
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }
    std::string path(const std::string& name) const { return dir_ + "/" + name; }
    // Opening with "wb" replaces the old contents, so loops can write the same name again each
    // round. The assertion in here leaves this helper but not the calling test.
    void write(const std::string& name, const Bytes& data)
    {
        FILE* f = std::fopen(path(name).c_str(), "wb");
        ASSERT_NE(f, nullptr);
        // An empty image still creates the file, with a length of 0. The damaged file cases need
        // that.
        if (!data.empty()) std::fwrite(data.data(), 1, data.size(), f);
        std::fclose(f);
    }

    SdkTestPair pair_;
    std::string dir_;
};

// What the completion callback received.
struct LoadDone {
    // The fields are atomic because the completion may run on another thread than the loop that
    // polls them.
    std::atomic<int> calls{0};
    std::atomic<handle_t> handle{0};
    std::atomic<uint32_t> flags{0};
};

// user_data has to be the LoadDone given to archive_load_async, and it must stay alive until the
// completion has run.
void on_loaded(handle_t archive, uint32_t flags, void* user_data)
{
    auto* done = static_cast<LoadDone*>(user_data);
    done->handle = archive;
    done->flags = flags;
    // The count goes up last. A waiter that sees it change can then read the handle and flags
    // already stored above.
    ++done->calls;
}

// Loads asynchronously and waits (at most a few seconds) for the completion.
handle_t load_async(const std::string& file, uint32_t flags, LoadDone* done)
{
    handle_t h = 0;
    // The 2 is the priority asked for, which the comparison of both loads later reads back from
    // the archive.
    qel::sl::archive_load_async(&h, file.c_str(), flags, on_loaded, done, 2, nullptr, nullptr);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // When the deadline passes the handle is returned all the same with calls still 0, so a test
    // that needs the completion has to check the count or the flags itself.
    while (done->calls.load() == 0 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // A second report would be a fault: give one a moment to show.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return h;
}

// big.bin has to stay the first plain entry added: damaged_files() takes entries[0] and raises its
// stored size.
ParcWriter sample_tree()
{
    ParcWriter w;
    // 600000 bytes are more than two pieces of 262144 (524288), so the entry crosses at least two
    // boundaries wherever it starts.
    w.add_file("rom/big.bin", parc_fixture::pattern(600000, 1));  // crosses 256 KiB pieces
    w.add_file("rom/small.bin", parc_fixture::pattern(1000, 2));  // one sector
    w.add_file("rom/one.bin", parc_fixture::pattern(1, 3));
    w.add_compressed("rom/packed.lz", parc_fixture::compressible(700000, 4), 1);  // several blocks
    w.add_compressed("rom/chunks.lz", parc_fixture::compressible(200000, 5), 2);
    w.add_compressed("rom/tiny.lz", parc_fixture::compressible(1800, 6), 1);  // decoded from the sector
    return w;
}

// Every entry read whole through the archive object and in part through a file handle.
void expect_entries(qel::csl_archive* a, const std::string& root, const ParcWriter& w)
{
    // root is the path the archive is registered under, because file_open finds the entries
    // through the registry. The same source bytes have to come back by both ways, so an error in
    // just one of the read paths shows.
    for (const auto& e : w.entries) {
        SCOPED_TRACE(e.path);
        Bytes whole(e.data.size());
        EXPECT_EQ(a->read_entry(e.file_id, whole.data(), uint32_t(whole.size())), e.data.size());
        EXPECT_EQ(whole, e.data);
        // Into a shorter buffer: a plain entry delivers what fits, a compressed one nothing.
        Bytes half(e.data.size() / 2);
        // For one.bin half of 1 byte is 0 bytes, so the expected count is 0 there as well. A
        // compressed entry is refused outright, since it cannot be decoded into less than its full
        // size.
        EXPECT_EQ(a->read_entry(e.file_id, half.data(), uint32_t(half.size())), e.compressed ? 0 : half.size());
        if (!e.compressed) {
            EXPECT_EQ(half, Bytes(e.data.begin(), e.data.begin() + half.size()));
        }

        const handle_t f = qel::sl::file_open((root + "/" + e.path).c_str());
        ASSERT_NE(f, 0u);
        EXPECT_EQ(qel::sl::file_size(f), int64_t(e.data.size()));
        if (e.compressed) {
            Bytes got(e.data.size());
            // The request is one byte short, for example 1799 of 1800 for tiny.lz. The handle
            // answers -1 here, where read_entry answers 0 for a short buffer.
            EXPECT_EQ(qel::sl::file_read(f, got.data(), uint32_t(got.size() - 1)), -1);  // whole only
        } else if (e.data.size() > 2) {
            // Start and length together cover at most 1/3 + 1/2 of the entry, so the range stays
            // inside it. For big.bin that is bytes 200000 up to 500000. Sizes of 3 and more give a
            // start above 0, which is why smaller entries skip this branch.
            const uint32_t from = uint32_t(e.data.size() / 3), count = uint32_t(e.data.size() / 2);
            Bytes got(count);
            EXPECT_EQ(qel::sl::file_seek(f, from, 0), from);
            EXPECT_EQ(qel::sl::file_read(f, got.data(), count), count);
            EXPECT_EQ(got, Bytes(e.data.begin() + from, e.data.begin() + from + count));
        }
        qel::sl::file_close(f);
    }
}

// big_endian decides how the image is written and flags how it is loaded. what names the case in a
// failure message.
struct Kind {
    const char* what;
    uint32_t flags;
    bool big_endian;
};

TEST_F(ArchiveFileTest, EveryEntryOfEveryKindEqualsItsSource)
{
    const Kind kinds[] = {
        {"standard", 0, false},
        {"compact", qel::ARCHIVE_COMPACT, false},
        {"compact big-endian", qel::ARCHIVE_COMPACT, true},
        {"in memory", qel::ARCHIVE_ON_MEMORY, false},
    };
    // All rounds share one file name and so one registry path, which means each archive must be
    // released before the next round loads.
    for (const Kind& k : kinds) {
        SCOPED_TRACE(k.what);
        ParcWriter w = sample_tree();
        write("data.par", w.build(k.big_endian));
        handle_t h = 0;
        qel::sl::archive_load_from_file(&h, path("data.par").c_str(), k.flags, nullptr, nullptr);
        ASSERT_NE(h, 0u);
        qel::csl_archive* a = qel::sl::archive_from_handle(h);
        // The registered path is the file's path without its ".par" ending, so an entry opens as
        // "data/rom/big.bin".
        EXPECT_EQ(std::string(a->path), path("data"));
        EXPECT_TRUE(a->flags & qel::ARCHIVE_REGISTERED);
        expect_entries(a, path("data"), w);
        EXPECT_EQ(qel::sl::archive_release(h), 0);
    }
}

TEST_F(ArchiveFileTest, AnArchiveInsideAnArchiveReadsThroughBoth)
{
    ParcWriter inner;
    inner.add_file("x/small.bin", parc_fixture::pattern(900, 7));
    inner.add_file("x/big.bin", parc_fixture::pattern(300000, 8));
    inner.add_compressed("x/tiny.lz", parc_fixture::compressible(1200, 9));
    const Bytes inner_image = inner.build();
    ParcWriter outer;
    outer.add_file("first.bin", parc_fixture::pattern(3000, 1));
    // first.bin puts the inner image at an offset above 0. The inner archive's own offsets count
    // from its own first byte, so a reader that forgot to add the outer offset would return wrong
    // bytes.
    outer.add_file("nest/inner.par", inner_image, 2048);
    write("outer.par", outer.build());

    handle_t o = 0, i = 0;
    qel::sl::archive_load_from_file(&o, path("outer.par").c_str(), qel::ARCHIVE_COMPACT, nullptr, nullptr);
    ASSERT_NE(o, 0u);
    // No such file exists on disk. The path resolves only through the outer archive, which
    // therefore has to be registered first.
    qel::sl::archive_load_from_file(&i, path("outer/nest/inner.par").c_str(), 0, nullptr, nullptr);
    ASSERT_NE(i, 0u);
    // These paths lie below both "outer" and "outer/nest/inner", and the outer archive has no
    // entries under that name. The lookup has to reach the inner archive.
    expect_entries(qel::sl::archive_from_handle(i), path("outer/nest/inner"), inner);
    // The path has to be free again before the asynchronous load below registers under it.
    EXPECT_EQ(qel::sl::archive_release(i), 0);

    // Loaded asynchronously: its open completes at once inside the outer archive.
    LoadDone done;
    i = load_async(path("outer/nest/inner.par"), 0, &done);
    EXPECT_EQ(done.flags.load() & 0xFFFF, qel::ARCHIVE_READY);
    expect_entries(qel::sl::archive_from_handle(i), path("outer/nest/inner"), inner);
    EXPECT_EQ(qel::sl::archive_release(i), 0);
    // The outer archive goes last, because the inner one reads its bytes through it.
    EXPECT_EQ(qel::sl::archive_release(o), 0);
}

TEST_F(ArchiveFileTest, ACompressedEntryStartingJustBeforeA256KiBBoundaryReads)
{
    // The entry's first block ends at the boundary, within its container's 16-byte header.
    for (uint32_t before : {1u, 5u, 16u}) {
        SCOPED_TRACE(before);
        ParcWriter w;
        const uint64_t data_start = 2048;  // the header fits in the first sector
        // For before = 1 this makes a.bin 260095 bytes long. Starting at 2048 it ends at 262143,
        // and that is where b.lz begins.
        w.add_file("a.bin", parc_fixture::pattern(size_t(262144 - before - data_start), 1));
        parc_fixture::Entry& packed = w.add_compressed("b.lz", parc_fixture::compressible(40000, 2), 1);
        // An alignment of 1 lets the entry start at any byte. It has to be set before build()
        // gives out the offsets.
        packed.align = 1;
        // An entry stored in 2048 bytes or fewer may not cross a sector, so a smaller one here
        // would get the archive refused instead of testing the boundary.
        ASSERT_GT(packed.stored.size(), 2048u);
        write("edge.par", w.build());
        // Confirms the premise of the test: if the writer places entries differently, the test
        // stops here instead of passing without meeting the boundary.
        ASSERT_EQ(w.entries[1].offset, 262144u - before);
        for (uint32_t flags : {0u, uint32_t(qel::ARCHIVE_COMPACT), uint32_t(qel::ARCHIVE_ON_MEMORY)}) {
            handle_t h = 0;
            qel::sl::archive_load_from_file(&h, path("edge.par").c_str(), flags, nullptr, nullptr);
            ASSERT_NE(h, 0u);
            const parc_fixture::Entry& e = w.entries[1];
            Bytes got(e.data.size());
            EXPECT_EQ(qel::sl::archive_from_handle(h)->read_entry(e.file_id, got.data(), uint32_t(got.size())),
                      e.data.size())
                << "flags " << flags;
            EXPECT_EQ(got, e.data) << "flags " << flags;
            EXPECT_EQ(qel::sl::archive_release(h), 0);
        }
    }
}

TEST_F(ArchiveFileTest, AReadThatDeliversNothingEnds)
{
    // A file cut short while it is open: its size limit stays, its reads deliver nothing.
    const Bytes data = parc_fixture::pattern(5000, 3);
    write("shrinks.bin", data);
    const handle_t f = qel::sl::file_open(path("shrinks.bin").c_str());
    ASSERT_NE(f, 0u);
    // The file is cut through its path while the handle stays open, so the handle still believes
    // in 5000 bytes.
    ASSERT_EQ(truncate(path("shrinks.bin").c_str(), 100), 0);
    Bytes got(data.size());
    // The request is for 5000 bytes and 100 are left. The read has to stop at the first piece that
    // brings nothing and return what it has, not wait for the rest.
    EXPECT_EQ(qel::sl::file_read(f, got.data(), uint32_t(got.size())), 100);
    EXPECT_EQ(Bytes(got.begin(), got.begin() + 100), Bytes(data.begin(), data.begin() + 100));
    qel::sl::file_close(f);
}

struct Damaged {
    const char* what;
    Bytes image;
};

// Archive files damaged in every way a count, offset or size can lie about the bytes there.
std::vector<Damaged> damaged_files()
{
    // Each case starts from its own copy of one good image and changes a single thing, so a
    // refusal can be put down to that change.
    ParcWriter w = sample_tree();
    const Bytes good = w.build();
    const parc_fixture::Layout l = parc_fixture::layout_of(good);
    Bytes huge_header = good;
    // The field at 24 is the file count. 0x10000000 entries of 32 bytes make 8 GiB, a product that
    // wraps to 0 in 32 bits, so a check done in 32 bits would let it pass.
    parc_fixture::put32(huge_header, 24, 0x10000000);  // a header far larger than the file
    Bytes past_end = good;
    // An info entry is 32 bytes long with the file size at 4, the stored size at 8 and the data
    // offset at 12. An offset equal to the file's length leaves no byte to read.
    parc_fixture::put32(past_end, l.file_info + 12, uint32_t(good.size()));
    // A plain entry stored in more bytes than it has: a file handle's limit that reads of
    // the file size never reach (reads from a file waited for ever).
    Bytes padded_plain = good;
    const parc_fixture::Entry& big = w.entries[0];
    // The stored size becomes 600016 against a file size of 600000. The entry is addressed by
    // file_id because the table order need not be the order of adding.
    parc_fixture::put32(padded_plain, l.file_info + 32 * big.file_id + 8, uint32_t(big.data.size() + 16));
    // Entry 0 over the header: read from the normalised header in memory, from the file's
    // own bytes by the file readers.
    Bytes over_header = good;
    parc_fixture::put32(over_header, l.file_info + 12, 5);
    return {
        {"empty", {}},
        {"32 bytes", Bytes(good.begin(), good.begin() + 32)},
        {"below one sector", Bytes(good.begin(), good.begin() + 2000)},
        {"header cut", Bytes(good.begin(), good.begin() + l.file_info + 16)},
        {"header larger than the file", huge_header},
        {"entry past the end", past_end},
        {"data cut", Bytes(good.begin(), good.end() - 4096)},
        {"plain entry stored larger than it is", padded_plain},
        {"entry over the header", over_header},
    };
}

TEST_F(ArchiveFileTest, DamagedOrMissingFilesGiveNoArchive)
{
    const std::vector<Damaged> cases = damaged_files();
    for (uint32_t flags : {0u, uint32_t(qel::ARCHIVE_COMPACT), uint32_t(qel::ARCHIVE_ON_MEMORY)}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.what) + " flags " + std::to_string(flags));
            write("bad.par", c.image);
            // Starting from 7 shows that a failed load writes 0 and does not merely leave the
            // handle alone.
            handle_t h = 7;
            qel::sl::archive_load_from_file(&h, path("bad.par").c_str(), flags, nullptr, nullptr);
            EXPECT_EQ(h, 0u);
        }
    }
    handle_t h = 7;
    qel::sl::archive_load_from_file(&h, path("none.par").c_str(), 0, nullptr, nullptr);
    EXPECT_EQ(h, 0u);
}

// ---- asynchronous loads ----

// The tables as a reader sees them: counts, names and info entries (without the addresses
// of the compact form's name tails).
std::string describe(qel::csl_archive* a)
{
    // The text depends only on the tables, so one archive can be described and released before the
    // other is loaded at the same path.
    std::string out = "size " + std::to_string(a->data_size) + " dirs " + std::to_string(a->directory_count()) +
                      " files " + std::to_string(a->file_count()) + "\n";
    // Names are cut at 63 bytes, so 64 hold the longest one with its terminator.
    char name[64];
    // Directories and files are listed in table order, so two descriptions differ also when the
    // same entries stand in another order.
    for (uint32_t d = 0; d < a->directory_count(); ++d) {
        for (uint32_t n = 0; n < a->get_subdirectory_num(d); ++n) {
            a->get_directory_name(d, n, name, sizeof(name));
            out += "dir " + std::to_string(d) + " " + name + " " + std::to_string(a->get_directory_id(d, n)) + "\n";
        }
        for (uint32_t n = 0; n < a->get_file_num(d); ++n) {
            a->get_file_name(d, n, name, sizeof(name));
            const uint32_t id = a->get_file_id(d, n);
            const qel::archive_file_info_t* f = a->file_info(id);
            out += "file " + std::to_string(d) + " " + name + " " + std::to_string(id) + " " +
                   std::to_string(f->flags) + " " + std::to_string(f->file_size) + " " +
                   std::to_string(f->stored_size) + " " + std::to_string(f->data_offset()) + "\n";
        }
    }
    return out;
}

TEST_F(ArchiveFileTest, AnAsynchronousLoadEqualsTheSynchronousOne)
{
    const Kind kinds[] = {
        {"standard", 0, false},
        {"compact", qel::ARCHIVE_COMPACT, false},
        {"compact big-endian", qel::ARCHIVE_COMPACT, true},
        {"in memory", qel::ARCHIVE_ON_MEMORY, false},
        {"standard over the file cache", qel::ARCHIVE_VIA_FILE_CACHE, false},
    };
    // The loop runs once with a header that fits the first 2048 bytes and once with one that needs
    // more of the file, as the 40 added info entries alone take 1280 bytes besides their names.
    for (bool large_header : {false, true}) {
        for (const Kind& k : kinds) {
            SCOPED_TRACE(std::string(k.what) + (large_header ? ", header beyond one sector" : ""));
            ParcWriter w = sample_tree();
            // 40 more entries take the header past the first 2048 bytes.
            if (large_header)
                for (int i = 0; i < 40; ++i)
                    w.add_file("many/f" + std::to_string(i) + ".bin", parc_fixture::pattern(20, uint32_t(i)));
            write("data.par", w.build(k.big_endian));

            handle_t s = 0;
            qel::sl::archive_load_from_file(&s, path("data.par").c_str(), k.flags, nullptr, nullptr);
            ASSERT_NE(s, 0u);
            // The description is kept as text because the archive must be gone before the second
            // load can register at this path.
            const std::string expected = describe(qel::sl::archive_from_handle(s));
            EXPECT_EQ(qel::sl::archive_release(s), 0);

            LoadDone done;
            const handle_t h = load_async(path("data.par"), k.flags, &done);
            ASSERT_NE(h, 0u);
            EXPECT_EQ(done.calls.load(), 1);
            EXPECT_EQ(done.handle.load(), h);
            const uint32_t flags = done.flags.load();
            // The low 16 bits carry the result alone, so they can be compared as a whole while the
            // flags tested below stand in the higher bits.
            EXPECT_EQ(flags & 0xFFFF, qel::ARCHIVE_READY);
            EXPECT_TRUE(flags & qel::ARCHIVE_REGISTERED);
            EXPECT_TRUE(flags & qel::ARCHIVE_ASYNC);
            EXPECT_TRUE(flags & qel::ARCHIVE_OWNS_IMAGE);
            qel::csl_archive* a = qel::sl::archive_from_handle(h);
            ASSERT_NE(a, nullptr);
            EXPECT_EQ(a->step, 0);
            // The priority passed to load_async is kept, except over the file cache, where the
            // archive ends up with 5.
            EXPECT_EQ(a->priority, (k.flags & qel::ARCHIVE_VIA_FILE_CACHE) ? 5 : 2);
            EXPECT_EQ(std::string(a->path), path("data"));
            // The in-memory archive holds the whole image and no longer needs its file.
            EXPECT_EQ(a->base_file == 0, (k.flags & qel::ARCHIVE_ON_MEMORY) != 0);
            EXPECT_EQ(describe(a), expected);
            expect_entries(a, path("data"), w);
            EXPECT_EQ(qel::sl::archive_release(h), 0);
        }
    }
}

TEST_F(ArchiveFileTest, AFailedAsynchronousLoadReportsItsCodeAndLeavesNothing)
{
    const std::vector<Damaged> cases = damaged_files();
    for (uint32_t flags : {0u, uint32_t(qel::ARCHIVE_COMPACT), uint32_t(qel::ARCHIVE_ON_MEMORY)}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.what) + " flags " + std::to_string(flags));
            write("bad.par", c.image);
            LoadDone done;
            const handle_t h = load_async(path("bad.par"), flags, &done);
            // Unlike the synchronous load, a failed asynchronous one still leaves a handle, which
            // the caller has to release.
            ASSERT_NE(h, 0u);
            EXPECT_EQ(done.calls.load(), 1);
            // The result joins the failure mark with the low byte of the error code, which is why
            // the code is cast to uint8_t.
            EXPECT_EQ(done.flags.load() & 0xFFFF, qel::ARCHIVE_FAILED | uint8_t(qel::ARCHIVE_ERROR_NOBLK));
            qel::csl_archive* a = qel::sl::archive_from_handle(h);
            // The handle still resolves until it is released, but behind it are no header, no open
            // file and no registration.
            ASSERT_NE(a, nullptr);
            EXPECT_EQ(a->header, nullptr);
            EXPECT_EQ(a->base_file, 0u);
            EXPECT_FALSE(a->flags & qel::ARCHIVE_REGISTERED);
            EXPECT_EQ(pair_.state->archive_registry, nullptr);
            EXPECT_EQ(qel::sl::archive_release(h), 0);
        }
    }

    // A missing file: the open's error code.
    LoadDone missing;
    const handle_t m = load_async(path("none.par"), 0, &missing);
    EXPECT_EQ(missing.calls.load(), 1);
    EXPECT_EQ(missing.flags.load() & 0xFFFF, uint32_t(qel::ARCHIVE_FAILED) | qel::sl::FILE_ERR_CANNOTOPEN);
    EXPECT_EQ(qel::sl::archive_release(m), 0);

    // A second archive of the same path fails at registration; the first one stays.
    write("data.par", sample_tree().build());
    LoadDone first, second;
    const handle_t one = load_async(path("data.par"), qel::ARCHIVE_COMPACT, &first);
    // load_async waits for each completion, so the first archive is already registered when the
    // second one starts.
    const handle_t two = load_async(path("data.par"), qel::ARCHIVE_COMPACT, &second);
    EXPECT_EQ(first.flags.load() & 0xFFFF, qel::ARCHIVE_READY);
    EXPECT_EQ(second.flags.load() & 0xFFFF, qel::ARCHIVE_FAILED | uint8_t(qel::ARCHIVE_ERROR_NOPLAYGOENT));
    handle_t found = 0;
    int32_t id = -1;
    EXPECT_EQ(qel::sl::archive_find_path(&found, &id, (path("data") + "/rom/one.bin").c_str()), 0);
    EXPECT_EQ(found, one);
    // The losing archive goes first. TearDown then still finds an empty registry only if the
    // release of the other one removes the registration.
    EXPECT_EQ(qel::sl::archive_release(two), 0);
    EXPECT_EQ(qel::sl::archive_release(one), 0);
}

// ---- the archives of a directory ----

TEST_F(ArchiveFileTest, ListDirectoryNamesTheServingArchiveAndThoseRegisteredThere)
{
    ParcWriter w;
    w.add_file("rom/sub/x.bin", parc_fixture::pattern(10, 1));
    const Bytes image = w.build();
    // zeta is loaded before alpha, so a sorted listing differs from the order of loading.
    // "root/alpha/deep" is registered below another archive's path.
    const char* const paths[] = {"top", "root/zeta", "root/alpha", "root/alpha/deep"};
    // Each archive gets its own copy because an image in memory is normalised in place and stays
    // in use until the release.
    std::vector<Bytes> images(std::size(paths), image);
    std::vector<handle_t> handles;
    for (size_t i = 0; i < std::size(paths); ++i) {
        handle_t h = 0;
        qel::sl::archive_load_from_memory(&h, paths[i], images[i].data(), images[i].size(), 0,
                                          qel::ARCHIVE_ON_MEMORY);
        ASSERT_NE(h, 0u);
        handles.push_back(h);
    }
    const handle_t top = handles[0], zeta = handles[1], alpha = handles[2], deep = handles[3];
    // serving is the archive that has the directory among its own entries, and listed holds those
    // registered directly at that node. "root/alpha" gives both, while "root/zeta/nothing" gives
    // neither, since zeta has no such directory.
    const struct {
        const char* path;
        handle_t serving;
        std::vector<handle_t> listed;
    } cases[] = {
        {"", 0, {top}},
        {"/", 0, {top}},
        {"root", 0, {alpha, zeta}},
        {"root/alpha", alpha, {deep}},
        {"root/alpha/rom/sub", alpha, {}},
        {"root/zeta/rom/", zeta, {}},
        {"root/zeta/nothing", 0, {}},
        {"root/alpha/deep/rom", deep, {}},
        {"elsewhere", 0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        handle_t serving = 7;
        qel::sl::archive_handle_list_t list;
        EXPECT_EQ(qel::csl_archive_directory::list_directory(&serving, &list, c.path), 0);
        EXPECT_EQ(serving, c.serving);
        EXPECT_EQ(std::vector<handle_t>(list.items, list.items + list.count), c.listed);
    }
    for (handle_t h : handles) EXPECT_EQ(qel::sl::archive_release(h), 0);

    // Many archives at one node: the list grows by half, in steps of 16 entries.
    std::vector<Bytes> many(20, image);
    std::vector<std::pair<std::string, handle_t>> named;
    // The names run from a19 down to a00, so the sorted result cannot come from the order of
    // loading.
    for (int i = 0; i < 20; ++i) {
        char name[32];
        std::snprintf(name, sizeof(name), "pack/a%02d", 19 - i);
        handle_t h = 0;
        qel::sl::archive_load_from_memory(&h, name, many[i].data(), many[i].size(), 0, qel::ARCHIVE_ON_MEMORY);
        ASSERT_NE(h, 0u);
        named.emplace_back(name, h);
    }
    // Pairs compare by name first, and the two-digit numbers make text order equal number order.
    std::sort(named.begin(), named.end());
    handle_t serving = 7;
    qel::sl::archive_handle_list_t list;
    EXPECT_EQ(qel::csl_archive_directory::list_directory(&serving, &list, "pack"), 0);
    // The first 16 entries fill the first step. The 17th asks for 16 + 8 = 24, which rounds up to
    // 32 and is enough for all 20.
    EXPECT_EQ(list.capacity, 32u);
    ASSERT_EQ(list.count, 20u);
    for (uint32_t i = 0; i < 20; ++i) EXPECT_EQ(list.items[i], named[i].second);
    for (const auto& n : named) EXPECT_EQ(qel::sl::archive_release(n.second), 0);
}

}  // namespace
