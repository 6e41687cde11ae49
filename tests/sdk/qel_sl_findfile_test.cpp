// SDK file search: a directory an archive holds (its subdirectories, then its files, then the
// archives registered there), a plain directory of the OS, the pattern filter, the end of a
// search, and an OS directory read that keeps failing.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "platform/kovra_fs.h"
#include "sl/qel_sl_archive.h"
#include "sl/qel_sl_file.h"
#include "sl/qel_sl_findfile.h"
#include "sl/qel_sl_handle.h"
#include "sl/qel_sl_shared_state.h"
#include "tools/datagen/parc_writer.h"
#include "tests/support/sdk_test_pair.h"

using parc_fixture::Bytes;
using parc_fixture::ParcWriter;
using qel::sl::findfile_data_t;
using qel::sl::handle_t;

namespace {

// One search result in a form that can be compared whole. In the expected lists kind 1 is a file
// and kind 2 a directory or a registered archive; attributes are 1 for entries of the OS and 3 for
// those that come from archives. Directories have size 0.
struct Found {
    std::string name;
    uint32_t kind;
    uint32_t attributes;
    uint64_t size;
    bool operator==(const Found&) const = default;
};

// Lets gtest print readable entries when two lists differ.
std::ostream& operator<<(std::ostream& os, const Found& f)
{
    return os << "{" << f.name << " " << f.kind << " " << f.attributes << " " << f.size << "}";
}

class QelSlFindFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The handle table comes first because archives and searches are named by handles.
        // TearDown finalizes in the opposite order.
        ASSERT_EQ(qel::sl::handle_table_initialize(4096), 0);
        ASSERT_EQ(qel::sl::file_system_initialize(16, 0), 0);
        // mkdtemp replaces the X characters in place, so the pattern has to be a writable array.
        char pattern[] = "/tmp/kovra_find_XXXXXX";
        dir_ = mkdtemp(pattern);
    }
    void TearDown() override
    {
        // Counted before the table is finalized, while it can still be asked. A test that forgets
        // to close a search fails here.
        EXPECT_EQ(qel::sl::handle_count_live(qel::sl::HANDLE_TYPE_FIND_FILE), 0u);
        EXPECT_EQ(qel::sl::handle_count_live(qel::sl::HANDLE_TYPE_ARCHIVE_DIRECTORY), 0u);
        qel::sl::file_system_finalize();
        qel::sl::handle_table_finalize();
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }
    // The name may contain folders, but they must exist already. The ASSERT leaves this helper
    // only; the test that called it goes on.
    void write(const std::string& name, size_t size)
    {
        FILE* f = std::fopen((dir_ + "/" + name).c_str(), "wb");
        ASSERT_NE(f, nullptr);
        for (size_t i = 0; i < size; ++i) std::fputc('x', f);
        std::fclose(f);
    }
    // An archive held in memory, registered at the path.
    handle_t mount(const std::string& path, Bytes& image)
    {
        handle_t h = 0;
        // The image is passed by reference and not copied here, so each caller keeps its Bytes
        // alive until it has released the archive.
        qel::sl::archive_load_from_memory(&h, path.c_str(), image.data(), image.size(), 0, qel::ARCHIVE_ON_MEMORY);
        EXPECT_NE(h, 0u);
        return h;
    }
    // Every entry of a search; an empty list when it wrote handle 0. After the last entry,
    // further calls keep failing.
    static std::vector<Found> search(const std::string& path)
    {
        std::vector<Found> found;
        // Starts at a value that is not 0, so the empty case is seen only if the open really
        // writes 0.
        handle_t h = 7;
        EXPECT_EQ(qel::sl::findfile_open(&h, path.c_str()), &h);
        if (!h) return found;
        findfile_data_t entry;
        while (qel::sl::findfile_next(&entry, h) == 0) {
            EXPECT_EQ(entry.name_length, std::string(entry.name).size());
            found.push_back({entry.name, entry.kind, entry.attributes, entry.size});
        }
        // The end of the search is lasting: the loop stopped on one failure and this call must
        // fail too.
        EXPECT_EQ(qel::sl::findfile_next(&entry, h), E_FAIL);
        EXPECT_EQ(qel::sl::findfile_close(h), 0);
        // After the first close the handle is stale, so a second close and a further read are both
        // refused.
        EXPECT_EQ(qel::sl::findfile_close(h), E_FAIL);
        EXPECT_EQ(qel::sl::findfile_next(&entry, h), E_FAIL);
        return found;
    }

    // The content does not matter; the tests look only for the path it is registered at.
    static Bytes small_archive()
    {
        ParcWriter w;
        w.add_file("inside.bin", Bytes(4, 9));
        return w.build();
    }

    SdkTestPair pair_;
    std::string dir_;
};

TEST_F(QelSlFindFile, ArchiveDirectoryGivesSubdirectoriesThenFilesThenRegisteredArchives)
{
    ParcWriter w;
    // Files are added out of order on purpose, as the lists below expect names sorted within each
    // group. The directories are never added by themselves; they follow from the paths of the
    // files.
    w.add_file("b.bin", Bytes(5, 1));
    w.add_file("a.txt", Bytes(3, 2));
    w.add_file("zdir/x.bin", Bytes(1, 3));
    w.add_file("adir/y.bin", Bytes(2, 4));
    w.add_file("adir/deep/z.bin", Bytes(9, 5));
    Bytes pack = w.build();
    Bytes inner = w.build();
    const handle_t outer_handle = mount("find/pack", pack);
    // Registered below the first archive's path without being stored in it. It is therefore listed
    // last in find/pack, and find/pack/extra/zdir is searched in this image.
    const handle_t inner_handle = mount("find/pack/extra", inner);

    const struct {
        const char* path;
        std::vector<Found> found;
    } cases[] = {
        {"find/pack/*.*",
         {{"adir", 2, 3, 0}, {"zdir", 2, 3, 0}, {"a.txt", 1, 3, 3}, {"b.bin", 1, 3, 5}, {"extra", 2, 3, 0}}},
        {"find/pack/*.bin", {{"b.bin", 1, 3, 5}}},
        {"find/pack/adir/*.*", {{"deep", 2, 3, 0}, {"y.bin", 1, 3, 2}}},
        {"find/pack/extra/zdir/*.*", {{"x.bin", 1, 3, 1}}},
        {"find/*.*", {{"pack", 2, 3, 0}}},
        {"find/pack/*.none", {}},
        {"find/pack/nothing/*.*", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(search(c.path), c.found);
    }
    EXPECT_EQ(qel::sl::archive_release(inner_handle), 0);
    EXPECT_EQ(qel::sl::archive_release(outer_handle), 0);
}

TEST_F(QelSlFindFile, PlainDirectorySkipsDotEntriesAndFiltersThenListsRegisteredArchives)
{
    write("a.bin", 10);
    write("B.txt", 3);
    write("c.bin", 0);
    // A directory with a file-like name, to show that the pattern is applied to directories too.
    std::filesystem::create_directory(dir_ + "/d.bin");
    Bytes image = small_archive();
    const handle_t virt = mount(dir_ + "/virt", image);

    // OS entries come in one sorted run, with directories not put first as they are in an archive.
    // Capital B precedes a, so case counts in the order. The registered archive follows at the
    // end.
    EXPECT_EQ(search(dir_ + "/*.*"), (std::vector<Found>{{"B.txt", 1, 1, 3},
                                                          {"a.bin", 1, 1, 10},
                                                          {"c.bin", 1, 1, 0},
                                                          {"d.bin", 2, 1, 0},
                                                          {"virt", 2, 3, 0}}));
    // The archive "virt" passes through the filter as well, and its name does not match.
    EXPECT_EQ(search(dir_ + "/*.bin"), (std::vector<Found>{{"a.bin", 1, 1, 10}, {"c.bin", 1, 1, 0}, {"d.bin", 2, 1, 0}}));
    // Matching ignores case, while the name is returned as it is stored.
    EXPECT_EQ(search(dir_ + "/b.*"), (std::vector<Found>{{"B.txt", 1, 1, 3}}));
    EXPECT_EQ(search(dir_ + "/*.xyz"), std::vector<Found>{});
    EXPECT_EQ(search(dir_ + "/missing/*.*"), std::vector<Found>{});

    // With wide paths the search path must fit 259 UTF-16 characters; a longer one is not
    // searched under a cut-off name.
    const std::string deep = dir_ + "/" + std::string(120, 'd') + "/" + std::string(120, 'e');
    // The path is too long as a whole: 22 characters of root, then twice a slash and 120 letters,
    // make 264. Two components are used so that each name stays short enough for the OS.
    std::filesystem::create_directories(deep);
    // The helper puts dir_ and a slash in front, so both are taken off here.
    write(deep.substr(dir_.size() + 1) + "/f.bin", 2);
    pair_.state->wide_path = 1;
    EXPECT_EQ(search(dir_ + "/*.bin"), (std::vector<Found>{{"a.bin", 1, 1, 10}, {"c.bin", 1, 1, 0}, {"d.bin", 2, 1, 0}}));
    EXPECT_EQ(search(deep + "/*.bin"), std::vector<Found>{});
    pair_.state->wide_path = 0;
    // The same search succeeds once the flag is off, so the empty result above came from the
    // length and not from a missing file.
    EXPECT_EQ(search(deep + "/*.bin"), (std::vector<Found>{{"f.bin", 1, 1, 2}}));
    EXPECT_EQ(qel::sl::archive_release(virt), 0);
}

TEST_F(QelSlFindFile, AnOsDirectoryReadThatKeepsFailingEndsTheSearch)
{
    for (const char* name : {"a.bin", "b.bin", "c.bin"}) write(name, 1);
    Bytes image = small_archive();
    const handle_t virt = mount(dir_ + "/virt", image);
    handle_t h = 0;
    // The open already reads the first entry ahead, which is why one entry can still be returned
    // after the OS search is broken.
    qel::sl::findfile_open(&h, (dir_ + "/*.*").c_str());
    ASSERT_NE(h, 0u);
    // The OS search goes bad under the record: every further read fails with an error that
    // is not the end of the directory.
    auto* record = static_cast<qel::sl::findfile_internal_t*>(qel::sl::handle_get(h, qel::sl::HANDLE_TYPE_FIND_FILE));
    ASSERT_NE(record, nullptr);
    FindClose(record->os_search);
    // The code a further read will find. It must differ from the one for the end of the directory,
    // or the search would finish normally without logging.
    SetLastError(ERROR_GEN_FAILURE);
    // Called for its effect: text logged so far is taken out, so the count below covers the
    // failing reads only.
    pair_.debugger();

    findfile_data_t entry;
    ASSERT_EQ(qel::sl::findfile_next(&entry, h), 0);  // the entry read before
    EXPECT_STREQ(entry.name, "a.bin");
    // The registered archive is not listed either: giving up on the OS directory ends the whole
    // search.
    EXPECT_EQ(qel::sl::findfile_next(&entry, h), E_FAIL);
    const std::string log = pair_.debugger();
    const std::string line = "[!qel_lib         !]qel::sl::findfile_internal_t::process_find() error code = ";
    size_t lines = 0;
    // Counts the lines by searching again from one character past each match.
    for (size_t at = log.find(line); at != std::string::npos; at = log.find(line, at + 1)) ++lines;
    // Each failed read logs one line and the retries stop at the limit; without it a lasting error
    // would keep the search looping.
    EXPECT_EQ(lines, qel::sl::kFindFileErrorLimit);
    // The record drops the dead OS handle, so the close below has no OS search left to end.
    EXPECT_EQ(record->os_search, INVALID_HANDLE_VALUE);
    EXPECT_EQ(qel::sl::findfile_close(h), 0);
    EXPECT_EQ(qel::sl::archive_release(virt), 0);
}

}  // namespace
