// The sample root's writer: files under the data path packed into the data archive, where the
// SDK finds them by their data-path names once the archive is open as the module opens it;
// media files on disk; a file left out or damaged on request; paths outside the root refused.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "sl/qel_sl_archive.h"
#include "sl/qel_sl_file.h"
#include "sl/qel_sl_handle.h"
#include "tests/support/sdk_test_pair.h"
#include "tools/datagen/parc_writer.h"
#include "tools/datagen/sample_root.h"

using datagen::Bytes;
using datagen::SampleFile;

namespace {

class SampleRootTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The handle table is set up before the file system and, in TearDown, finalized after it.
        ASSERT_EQ(qel::sl::handle_table_initialize(4096), 0);
        ASSERT_EQ(qel::sl::file_system_initialize(16, 0), 0);
        // mkdtemp replaces the X's in place, so this must be a writable array, and afterwards it
        // holds the directory's real name.
        char pattern[] = "/tmp/kovra_mkroot_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    void TearDown() override
    {
        qel::sl::file_system_finalize();
        qel::sl::handle_table_finalize();
        // With an error_code, remove_all reports failure without throwing, so a cleanup problem
        // does not fail the test.
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }

    // A file of the data path read through the SDK, or "missing".
    std::string read_data_file(const std::string& name)
    {
        // The name is relative to kovra_data, and a zero handle means the open failed.
        const qel::sl::handle_t f = qel::sl::file_open((dir_ + "/kovra_data/" + name).c_str());
        if (!f) return "missing";
        std::string text(size_t(qel::sl::file_size(f)), '\0');
        const int64_t n = qel::sl::file_read(f, text.data(), uint32_t(text.size()));
        qel::sl::file_close(f);
        // A count other than the file's size, a negative one included, gives a text of its own, so
        // a failed comparison shows which step went wrong.
        return n == int64_t(text.size()) ? text : "short read";
    }
    // Reads through the standard library instead of the SDK, so it sees only files that really lie
    // on disk under the root.
    std::string read_disk(const std::string& name)
    {
        std::ifstream in(dir_ + "/" + name, std::ios::binary);
        return in ? std::string(std::istreambuf_iterator<char>(in), {}) : "missing";
    }

    // As a member it is made before SetUp and destroyed after TearDown, so the SDK pair is there
    // for every initialize and finalize call.
    SdkTestPair pair_;
    std::string dir_;
};

SampleFile text_file(const std::string& path, const std::string& text)
{
    // The text is captured by copy because the returned record outlives the arguments.
    return {path, "text", [text] { return Bytes(text.begin(), text.end()); }};
}

TEST_F(SampleRootTest, DataPathFilesComeFromTheArchiveAndMediaFilesFromTheDisk)
{
    const Bytes big = parc_fixture::pattern(5000, 7);  // beyond one sector
    const std::vector<SampleFile> files = {
        text_file("kovra_data/rom/a.txt", "alpha"),
        {"kovra_data/rom/sub/big.bin", "big", [&] { return big; }},
        text_file("kovra_data/rom/dropped.txt", "never written"),
        text_file("kovra_data/rom/damaged.txt", "plain"),
        text_file("kovra_media/movie/m.usm", "movie"),
    };
    std::string error;
    // The callback sees each path with its bytes before they are written: changing the bytes
    // damages the file ("plain" becomes "Xlain"), and returning false leaves it out.
    ASSERT_TRUE(datagen::write_root(dir_ + "/", files, &error, [](const std::string& path, Bytes& bytes) {
        if (path == "kovra_data/rom/damaged.txt") bytes[0] = 'X';
        return path != "kovra_data/rom/dropped.txt";
    })) << error;
    // With no loose kovra_data directory on disk, the reads below can only be served by the
    // archive.
    EXPECT_FALSE(std::filesystem::exists(dir_ + "/kovra_data"));

    qel::sl::handle_t archive = 0;
    // The archive has to stay loaded until the last read_data_file call, so it is released at the
    // end of the test.
    qel::sl::archive_load_from_file(&archive, (dir_ + "/kovra_data.par").c_str(), qel::ARCHIVE_COMPACT,
                                    nullptr, nullptr);
    ASSERT_NE(archive, 0u);
    EXPECT_EQ(read_data_file("rom/a.txt"), "alpha");
    EXPECT_EQ(read_data_file("rom/sub/big.bin"), std::string(big.begin(), big.end()));
    EXPECT_EQ(read_data_file("rom/damaged.txt"), "Xlain");
    EXPECT_EQ(read_data_file("rom/dropped.txt"), "missing");
    EXPECT_EQ(read_disk("kovra_media/movie/m.usm"), "movie");
    EXPECT_EQ(qel::sl::archive_release(archive), 0);
}

TEST_F(SampleRootTest, RefusesPathsOutsideTheRoot)
{
    // The cases are a climb out of the root, an absolute path, a climb hidden behind a valid
    // directory, an empty path and the name of the archive itself.
    for (const char* path : {"../escaped.txt", "/tmp/absolute.txt", "kovra_media/../../escaped.txt", "",
                             "kovra_data.par"}) {
        SCOPED_TRACE(path);
        std::string error;
        // The root is a subdirectory, so both climbing paths would land at escaped.txt directly in
        // dir_, where the last check looks for it.
        EXPECT_FALSE(datagen::write_root(dir_ + "/in", {text_file(path, "x")}, &error));
        EXPECT_NE(error.find("not a file under the root"), std::string::npos) << error;
    }
    EXPECT_FALSE(std::filesystem::exists(dir_ + "/escaped.txt"));
}

// What a writer left beside a name (".NAME.PID.N.part") is removed when no writer holds its lock,
// whatever the number in its name says; a part file whose writer holds it stays, as do files of
// other names.
TEST_F(SampleRootTest, APartFileIsRemovedWhenNoWriterHoldsItsLock)
{
    const std::vector<SampleFile> files = {text_file("kovra_media/a.txt", "alpha"),
                                           text_file("kovra_data/rom/b.txt", "beta")};
    std::filesystem::create_directories(dir_ + "/kovra_media");
    auto make = [&](const std::string& name) {
        std::ofstream(dir_ + "/" + name) << "cut";
        return dir_ + "/" + name;
    };
    // This part file and the next two have well-formed names for files being written, the archive
    // included; only this one gets a lock, so the lock alone decides which survives.
    const std::string held = make("kovra_media/.a.txt.1.7.part");
    const std::string left = make("kovra_media/.a.txt.2.0.part");
    const std::string archive_part = make(".kovra_data.par.999999.3.part");
    // Each of these misses the pattern in one way: b.txt is not written under kovra_media, x is
    // not a number, and the last has no leading dot.
    const std::string others[] = {make("kovra_media/.b.txt.1.0.part"), make("kovra_media/.a.txt.x.0.part"),
                                  make("kovra_media/a.txt.1.0.part")};
    const int lock = open(held.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(lock, 0);
    // A flock belongs to the open file description, so it conflicts with a lock tried through
    // another open of the same file, even within this process.
    ASSERT_EQ(flock(lock, LOCK_EX), 0);
    datagen::remove_stale_part_files(dir_, files);
    EXPECT_TRUE(std::filesystem::exists(held));
    EXPECT_FALSE(std::filesystem::exists(left));
    EXPECT_FALSE(std::filesystem::exists(archive_part));
    for (const std::string& other : others) EXPECT_TRUE(std::filesystem::exists(other)) << other;
    std::string error;
    // A part file still held by another writer does not stop a new write of the same name.
    ASSERT_TRUE(datagen::write_root(dir_, files, &error)) << error;
    EXPECT_EQ(read_disk("kovra_media/a.txt"), "alpha");
    // Closing the only descriptor drops the lock, so the same file that survived the first pass is
    // removed by the second.
    close(lock);
    datagen::remove_stale_part_files(dir_, files);
    EXPECT_FALSE(std::filesystem::exists(held));
}

}  // namespace
