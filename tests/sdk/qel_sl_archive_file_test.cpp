// Archives opened from files on a library set up as a host sets it up: standard, compact
// and in-memory archives, an archive nested inside another, entries read whole and in part
// through the archive objects and through file handles, and damaged files refused.
#include <gtest/gtest.h>

#include <filesystem>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <unistd.h>

#include "sl/qel_sl_archive.h"
#include "sl/qel_sl_file.h"
#include "sl/qel_sl_handle.h"
#include "sl/qel_sl_shared_state.h"
#include "tests/support/parc_writer.h"
#include "tests/support/sdk_test_pair.h"

using parc_fixture::Bytes;
using parc_fixture::ParcWriter;
using qel::sl::handle_t;

namespace {

class ArchiveFileTest : public ::testing::Test {
protected:
    // A pair of the test's own with the handle table and the file system (its workers
    // included), as a host's library start leaves them.
    void SetUp() override
    {
        ASSERT_EQ(qel::sl::handle_table_initialize(4096), 0);
        ASSERT_EQ(qel::sl::file_system_initialize(16, 0), 0);
        char pattern[] = "/tmp/kovra_parc_XXXXXX";
        dir_ = mkdtemp(pattern);
    }
    void TearDown() override
    {
        EXPECT_EQ(pair_.state->archive_registry, nullptr);
        qel::sl::file_system_finalize();
        qel::sl::handle_table_finalize();
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }
    std::string path(const std::string& name) const { return dir_ + "/" + name; }
    void write(const std::string& name, const Bytes& data)
    {
        FILE* f = std::fopen(path(name).c_str(), "wb");
        ASSERT_NE(f, nullptr);
        if (!data.empty()) std::fwrite(data.data(), 1, data.size(), f);
        std::fclose(f);
    }

    SdkTestPair pair_;
    std::string dir_;
};

ParcWriter sample_tree()
{
    ParcWriter w;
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
    for (const auto& e : w.entries) {
        SCOPED_TRACE(e.path);
        Bytes whole(e.data.size());
        EXPECT_EQ(a->read_entry(e.file_id, whole.data(), uint32_t(whole.size())), e.data.size());
        EXPECT_EQ(whole, e.data);

        const handle_t f = qel::sl::file_open((root + "/" + e.path).c_str());
        ASSERT_NE(f, 0u);
        EXPECT_EQ(qel::sl::file_size(f), int64_t(e.data.size()));
        if (e.compressed) {
            Bytes got(e.data.size());
            EXPECT_EQ(qel::sl::file_read(f, got.data(), uint32_t(got.size() - 1)), -1);  // whole only
        } else if (e.data.size() > 2) {
            const uint32_t from = uint32_t(e.data.size() / 3), count = uint32_t(e.data.size() / 2);
            Bytes got(count);
            EXPECT_EQ(qel::sl::file_seek(f, from, 0), from);
            EXPECT_EQ(qel::sl::file_read(f, got.data(), count), count);
            EXPECT_EQ(got, Bytes(e.data.begin() + from, e.data.begin() + from + count));
        }
        qel::sl::file_close(f);
    }
}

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
    for (const Kind& k : kinds) {
        SCOPED_TRACE(k.what);
        ParcWriter w = sample_tree();
        write("data.par", w.build(k.big_endian));
        handle_t h = 0;
        qel::sl::archive_load_from_file(&h, path("data.par").c_str(), k.flags, nullptr, nullptr);
        ASSERT_NE(h, 0u);
        qel::csl_archive* a = qel::sl::archive_from_handle(h);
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
    outer.add_file("nest/inner.par", inner_image, 2048);
    write("outer.par", outer.build());

    handle_t o = 0, i = 0;
    qel::sl::archive_load_from_file(&o, path("outer.par").c_str(), qel::ARCHIVE_COMPACT, nullptr, nullptr);
    ASSERT_NE(o, 0u);
    qel::sl::archive_load_from_file(&i, path("outer/nest/inner.par").c_str(), 0, nullptr, nullptr);
    ASSERT_NE(i, 0u);
    expect_entries(qel::sl::archive_from_handle(i), path("outer/nest/inner"), inner);
    EXPECT_EQ(qel::sl::archive_release(i), 0);
    EXPECT_EQ(qel::sl::archive_release(o), 0);
}

TEST_F(ArchiveFileTest, DamagedOrMissingFilesGiveNoArchive)
{
    ParcWriter w = sample_tree();
    const Bytes good = w.build();
    const parc_fixture::Layout l = parc_fixture::layout_of(good);
    Bytes huge_header = good;
    parc_fixture::put32(huge_header, 24, 0x10000000);  // a header far larger than the file
    Bytes past_end = good;
    parc_fixture::put32(past_end, l.file_info + 12, uint32_t(good.size()));
    const struct {
        const char* what;
        Bytes image;
    } cases[] = {
        {"empty", {}},
        {"32 bytes", Bytes(good.begin(), good.begin() + 32)},
        {"below one sector", Bytes(good.begin(), good.begin() + 2000)},
        {"header cut", Bytes(good.begin(), good.begin() + l.file_info + 16)},
        {"header larger than the file", huge_header},
        {"entry past the end", past_end},
        {"data cut", Bytes(good.begin(), good.end() - 4096)},
    };
    for (uint32_t flags : {0u, uint32_t(qel::ARCHIVE_COMPACT), uint32_t(qel::ARCHIVE_ON_MEMORY)}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.what) + " flags " + std::to_string(flags));
            write("bad.par", c.image);
            handle_t h = 7;
            qel::sl::archive_load_from_file(&h, path("bad.par").c_str(), flags, nullptr, nullptr);
            EXPECT_EQ(h, 0u);
        }
    }
    handle_t h = 7;
    qel::sl::archive_load_from_file(&h, path("none.par").c_str(), 0, nullptr, nullptr);
    EXPECT_EQ(h, 0u);
}

}  // namespace
