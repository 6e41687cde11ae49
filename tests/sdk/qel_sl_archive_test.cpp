// "PARC" archives held in memory: entries read whole and in part, both byte orders, the
// compact name form, the registry's path lookup and registration, listing handles, and
// damaged images refused without a read outside the image.
#include "sl/qel_sl_archive.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "sl/qel_sl_handle.h"
#include "sl/qel_sl_shared_state.h"
#include "tools/datagen/parc_writer.h"
#include "tests/support/sdk_test_pair.h"

using parc_fixture::Bytes;
using parc_fixture::ParcWriter;
using qel::sl::handle_t;

namespace {

// The default flags of mount(), which tests combine with others where registration or
// exclusiveness matters.
constexpr uint32_t kOnMemory = qel::ARCHIVE_ON_MEMORY;

// mount() records each archive it opens and TearDown releases them, so most tests need no release
// of their own. A test that releases one itself calls forget() for it.
class ArchiveTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(qel::sl::handle_table_initialize(4096), 0); }
    void TearDown() override
    {
        for (handle_t h : opened_) qel::sl::archive_release(h);
        // Checked after the releases: with the last registered archive gone the registry has to be
        // freed as well.
        EXPECT_EQ(pair_.state->archive_registry, nullptr);
        qel::sl::handle_table_finalize();
    }

    // Mounts an image (kept alive by the test) as an archive held in memory at `path`.
    handle_t mount(Bytes image, const char* path, uint32_t flags = kOnMemory)
    {
        // The archive goes on using these bytes after the load, so they must outlive it. images_
        // is destroyed with the fixture, which is after TearDown has released the handles.
        images_.push_back(std::make_unique<Bytes>(std::move(image)));
        Bytes& b = *images_.back();
        handle_t h = 0;
        qel::sl::archive_load_from_memory(&h, path, b.data(), b.size(), 0, flags);
        // A refused image gives 0 and is not recorded, so tests of failing loads can call this
        // freely.
        if (h) opened_.push_back(h);
        return h;
    }
    // Takes the handle off the list without releasing it, so that TearDown does not release it a
    // second time.
    void forget(handle_t h) { std::erase(opened_, h); }

    SdkTestPair pair_;
    std::vector<std::unique_ptr<Bytes>> images_;
    std::vector<handle_t> opened_;
};

// The sizes sit at the edges: 0, 1 and 2047 bytes, one less than a sector, and 300000, more than
// 256 KiB. Capitals in the names, a directory with nothing in it and a path five directories deep
// test the tables.
ParcWriter sample_tree()
{
    ParcWriter w;
    w.add_file("rom/Stage/st01.bin", parc_fixture::pattern(5000, 1));
    w.add_file("rom/Stage/ST02.bin", parc_fixture::pattern(700, 2));
    w.add_file("rom/a.txt", parc_fixture::pattern(1, 3));
    w.add_file("rom/empty.bin", {});
    w.add_file("top.bin", parc_fixture::pattern(2047, 4));
    w.add_file("rom/big.bin", parc_fixture::pattern(300000, 5));
    w.add_compressed("rom/packed.lz", parc_fixture::compressible(9000, 6), 1);
    w.add_compressed("rom/small.lz", parc_fixture::compressible(1500, 7), 1);
    w.add_directory("rom/void");
    w.add_file("a/b/c/d/e/deep.bin", parc_fixture::pattern(33, 8));
    return w;
}

Bytes read_whole(qel::csl_archive* a, int32_t id, uint32_t size)
{
    // The result is cut to the number of bytes delivered, so a refused read comes back as an empty
    // vector.
    Bytes out(size + 8, 0xEE);
    const uint32_t n = a->read_entry(uint32_t(id), out.data(), size);
    out.resize(n);
    return out;
}

// The parameter is handed to build(): true writes the image big-endian.
class ArchiveByteOrder : public ArchiveTest, public ::testing::WithParamInterface<bool> {};

TEST_P(ArchiveByteOrder, EveryEntryReadsWholeAndInPartAsItsSource)
{
    ParcWriter w = sample_tree();
    const handle_t h = mount(w.build(GetParam()), "/games/kovra/kovra_data");
    ASSERT_NE(h, 0u);
    qel::csl_archive* a = qel::sl::archive_from_handle(h);
    ASSERT_NE(a, nullptr);
    // Normalised in place: little-endian, marked.
    EXPECT_EQ(a->header[5], 0);
    EXPECT_EQ(a->header[7], 0xFF);

    for (const auto& e : w.entries) {
        SCOPED_TRACE(e.path);
        handle_t found = 0;
        // -2 is neither a valid id nor the -1 that a miss writes.
        int32_t id = -2;
        // The lookup uses the source spelling, such as "rom/Stage/ST02.bin", although the
        // normalised names are lower case.
        ASSERT_EQ(qel::sl::archive_find_path(&found, &id, ("/games/kovra/kovra_data/" + e.path).c_str()), 0);
        EXPECT_EQ(found, h);
        EXPECT_EQ(uint32_t(id), e.file_id);
        EXPECT_EQ(a->get_file_size(uint32_t(id)), e.data.size());
        EXPECT_EQ(read_whole(a, id, uint32_t(e.data.size())), e.data);
        // Entries of 0 and 1 bytes have no half to read.
        if (e.data.size() < 2) continue;
        const uint32_t part = uint32_t(e.data.size() / 2);
        const Bytes got = read_whole(a, id, part);
        if (e.compressed) {
            EXPECT_TRUE(got.empty());  // an "SLLZ" entry reads only whole
        } else {
            EXPECT_EQ(got, Bytes(e.data.begin(), e.data.begin() + part));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(LittleAndBig, ArchiveByteOrder, ::testing::Values(false, true));

TEST_F(ArchiveTest, NamesMatchWithoutCaseAndIgnoreEmptyAndDotComponents)
{
    ParcWriter w = sample_tree();
    const handle_t h = mount(w.build(), "/data/pack");
    ASSERT_NE(h, 0u);
    qel::csl_archive* a = qel::sl::archive_from_handle(h);
    int32_t id = -1;
    EXPECT_EQ(a->find_file_by_path("ROM/STAGE/st02.BIN", &id), 0);
    int32_t again = -1;
    // The doubled slash and the "." are skipped, so this has to give the same id as the plain
    // path.
    EXPECT_EQ(a->find_file_by_path("rom//./stage/st02.bin", &again), 0);
    EXPECT_EQ(id, again);
    EXPECT_EQ(a->find_file_by_path("rom/stage/nothing.bin", &id), 1);
    // A miss overwrites the id found before with -1, so a caller cannot go on with an old value.
    EXPECT_EQ(id, -1);
    EXPECT_EQ(a->find_file_by_path("rom/void/x", &id), 1);  // a directory without subdirectories
    // The archive pointer may be null when just the id is wanted. The path the archive is mounted
    // at is matched without case too.
    EXPECT_EQ(qel::sl::archive_find_path(nullptr, &id, "/DATA/Pack/rom/a.txt"), 0);
}

TEST_F(ArchiveTest, AnAlreadyNormalisedImageIsUsedAsItIs)
{
    ParcWriter w;
    w.add_file("Name.bin", parc_fixture::pattern(10, 1));
    Bytes image = w.build();
    image[7] = 0xFF;  // marked normalised: names are taken as they stand
    // The object is built here directly, without the loader, so it is neither registered nor on
    // the list that TearDown releases.
    qel::csl_archive_on_memory a(qel::csl_archive_name{}, "x");
    EXPECT_EQ(a.load_header(image.data(), image.size(), image.size()), 1);
    int32_t id = -1;
    // The stored name keeps its capital N because nothing lowered it, so the lower-case path
    // misses.
    EXPECT_EQ(a.find_file_by_path("name.bin", &id), 1);
    EXPECT_EQ(parc_fixture::get32(image, 12), 0u);  // no data size written
    // The bytes belong to image, so the object lets go of them before it is destroyed. Its handle
    // is given back by hand because no archive_release runs for it.
    a.header = nullptr;
    qel::sl::handle_release(a.handle);
}

TEST_F(ArchiveTest, LongNamesAreCutAt63Bytes)
{
    const std::string name63(63, 'n');
    ParcWriter w;
    w.add_file(name63, parc_fixture::pattern(3, 1));
    const handle_t h = mount(w.build(), "/p/arc");
    ASSERT_NE(h, 0u);
    int32_t id = -1;
    EXPECT_EQ(qel::sl::archive_find_path(nullptr, &id, ("/p/arc/" + name63).c_str()), 0);
    // The name looked for is cut in the same way, so a 64-byte name whose first 63 bytes agree
    // finds the entry.
    EXPECT_EQ(qel::sl::archive_find_path(nullptr, &id, ("/p/arc/" + name63 + "x").c_str()), 0);
    // 62 bytes are below the limit and are not cut, so the shorter name does not match.
    EXPECT_EQ(qel::sl::archive_find_path(nullptr, &id, ("/p/arc/" + name63.substr(1)).c_str()), 1);
}

TEST_F(ArchiveTest, CompactFormKeepsLookupsAndNames)
{
    ParcWriter w;
    // The lengths lie on both sides of 4 bytes, which is where the compact form starts to need a
    // tail.
    for (const char* n : {"a", "abcd", "abcde", "abcdefgh", "zz", "Mixed_Case_Name.bin"})
        w.add_file(std::string("dir/") + n, parc_fixture::pattern(strlen(n) * 10, 1));
    w.add_file("longer_directory_name/x", parc_fixture::pattern(4, 2));
    Bytes image = w.build();
    qel::csl_archive_compact a(qel::csl_archive_name{}, "x");
    ASSERT_EQ(a.attach_header(image.data(), image.size(), 0), 0);
    EXPECT_EQ(a.name_table, nullptr);
    // 96 bytes are the room of one full name together with its 32-byte info entry, and 32 those of
    // the leading header. The packed header has to come out smaller.
    EXPECT_LT(a.data_size, 32 + 96 * (a.directory_count() + a.file_count()));
    // Short names keep no tail; a 5-byte name keeps a 1-byte tail.
    for (uint32_t i = 0; i < a.file_count(); ++i) {
        const qel::archive_file_info_t& f = a.file_info_table[i];
        // The compact form keeps the name's length in the top byte of offset_high, so that field
        // cannot be taken as an offset by itself.
        const uint32_t length = f.offset_high >> 24;
        EXPECT_EQ(f.name_tail == 0, length <= 4);
        EXPECT_TRUE(f.flags & 0x40000000u);
    }
    // The packed header moved elsewhere still answers.
    Bytes moved(image.begin(), image.begin() + a.data_size);
    // The tails are held as addresses, so after the copy they still point into the old image until
    // rebase_header moves them.
    ASSERT_EQ(a.rebase_header(moved.data()), 0);
    // Clearing the old place makes a tail that was not moved read zeros, and the lookups below
    // would then fail.
    std::memset(image.data(), 0, image.size());
    for (const auto& e : w.entries) {
        int32_t id = -1;
        EXPECT_EQ(a.find_file_by_path(e.path.c_str(), &id), 0) << e.path;
        EXPECT_EQ(uint32_t(id), e.file_id);
    }
    int32_t id = -1;
    // "abcdf" has the length and the first four bytes of "abcde", so just the tail tells them
    // apart. "abc" is the start of "abcd", so the length has to be compared as well.
    EXPECT_EQ(a.find_file_by_path("dir/abcdf", &id), 1);
    EXPECT_EQ(a.find_file_by_path("dir/abc", &id), 1);
    char name[64];
    uint32_t dir = 0;
    const qel::csl_archive_name key = [] {
        qel::csl_archive_name n;
        n.set("dir", 3);
        return n;
    }();
    ASSERT_EQ(a.find_directory(&key, 0, 1, &dir), 0);
    std::vector<std::string> names;
    for (uint32_t i = 0; i < a.get_file_num(dir); ++i) {
        // The name is put together again from the four bytes in the entry and its tail.
        a.get_file_name(dir, i, name, sizeof(name));
        names.push_back(name);
    }
    // The files come back sorted and in lower case, whatever the order and spelling they were
    // added with.
    EXPECT_EQ(names, (std::vector<std::string>{"a", "abcd", "abcde", "abcdefgh", "mixed_case_name.bin", "zz"}));
    a.header = nullptr;
    qel::sl::handle_release(a.handle);
}

// ---- the registry ----

TEST_F(ArchiveTest, PathLookupAnswersFoundMissingOrNoArchive)
{
    // The lookup answers 0 for an entry found, 1 for a name missing in an archive that claims its
    // whole path, and -1 when no archive answers. The test mounts one archive of each kind,
    // exclusive and not.
    ParcWriter w;
    w.add_file("rom/x.bin", parc_fixture::pattern(8, 1));
    const handle_t exclusive = mount(w.build(), "/root/kovra_data");
    const handle_t open = mount(w.build(), "/root/sub/extra", kOnMemory | qel::ARCHIVE_NOT_EXCLUSIVE);
    ASSERT_NE(exclusive, 0u);
    ASSERT_NE(open, 0u);
    struct Case {
        const char* path;
        int32_t result;
        handle_t archive;
    } cases[] = {
        {"/root/kovra_data/rom/x.bin", 0, exclusive},
        {"/root/kovra_data/rom/y.bin", 1, exclusive},  // the device is not asked
        {"/root/kovra_data/x.bin", 1, exclusive},
        {"/root/other.bin", -1, 0},                    // beside the archive: the device
        {"/root/sub/extra/rom/x.bin", 0, open},
        {"/root/sub/extra/rom/y.bin", -1, 0},          // not exclusive: falls through
        {"/elsewhere/kovra_data/rom/x.bin", -1, 0},
        {"single", -1, 0},
        {"/root", -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        handle_t found = 0;
        int32_t id = 77;
        EXPECT_EQ(qel::sl::archive_find_path(&found, &id, c.path), c.result);
        EXPECT_EQ(found, c.archive);
        // The id is compared only for a miss inside an archive; for -1 the test makes no demand on
        // it.
        if (c.result == 1) {
            EXPECT_EQ(id, -1);
        }
    }
}

TEST_F(ArchiveTest, DuplicateRegistrationFailsAndLeavesTheFirst)
{
    ParcWriter w;
    w.add_file("f", parc_fixture::pattern(8, 1));
    // Loaded without registering while the place is free, then registered too late.
    const handle_t later = mount(w.build(), "/r/same", kOnMemory | qel::ARCHIVE_NO_REGISTER);
    ASSERT_NE(later, 0u);
    const handle_t first = mount(w.build(), "/r/same");
    ASSERT_NE(first, 0u);
    pair_.debugger();
    // "/R/Same" and "/r/same" are the same place, because registered paths are compared without
    // case. The message shows the path as the caller spelled it.
    EXPECT_EQ(mount(w.build(), "/R/Same"), 0u);
    EXPECT_NE(pair_.debugger().find("qel::sl::archive_load_from_memory() already exist root '/R/Same'"),
              std::string::npos);
    EXPECT_EQ(qel::sl::archive_register(later), E_FAIL);
    EXPECT_NE(pair_.debugger().find("qel::sl::archive_register() already exist root '/r/same'"), std::string::npos);
    // The failed attempts must not leave a reference on the archive that holds the place, or its
    // release would not end it.
    EXPECT_EQ(qel::sl::archive_from_handle(first)->reference_count, 1);
    handle_t found = 0;
    EXPECT_EQ(qel::sl::archive_find_path(&found, nullptr, "/r/same/f"), 0);
    EXPECT_EQ(found, first);
}

TEST_F(ArchiveTest, LastUnregistrationFreesTheNodesAndRegisteringAgainRebuildsThem)
{
    ParcWriter w;
    w.add_file("f", parc_fixture::pattern(8, 1));
    const handle_t h = mount(w.build(), "/a/b/c/arc");
    ASSERT_NE(h, 0u);
    ASSERT_NE(pair_.state->archive_registry, nullptr);
    // Unregistering takes the archive out of the path lookup but keeps it loaded, so the same
    // handle can be registered again below.
    EXPECT_EQ(qel::sl::archive_unregister(h), 0);
    // It was the only archive, so the nodes for a, b and c have nothing left to hold and go with
    // it.
    EXPECT_EQ(pair_.state->archive_registry, nullptr);
    EXPECT_EQ(qel::sl::archive_unregister(h), E_FAIL);
    // With no archive there the answer is -1 and not 1: the path is open to the device again.
    EXPECT_EQ(qel::sl::archive_find_path(nullptr, nullptr, "/a/b/c/arc/f"), -1);
    EXPECT_EQ(qel::sl::archive_register(h), 0);
    EXPECT_EQ(qel::sl::archive_find_path(nullptr, nullptr, "/a/b/c/arc/f"), 0);
    // An archive path without "/" is registered at the root node.
    const handle_t bare = mount(w.build(), "bare");
    ASSERT_NE(bare, 0u);
    EXPECT_EQ(qel::sl::archive_find_path(nullptr, nullptr, "bare/f"), 0);
}

TEST_F(ArchiveTest, ReleaseCountsReferencesAndStaleHandlesFail)
{
    ParcWriter w;
    w.add_file("f", parc_fixture::pattern(8, 1));
    const handle_t h = mount(w.build(), "/r/arc");
    qel::csl_archive* a = qel::sl::archive_acquire(h);
    ASSERT_NE(a, nullptr);
    // The load holds one reference and the acquire added another, so this release leaves 1 and the
    // archive stays.
    EXPECT_EQ(a->release(), 1);
    // The handle has to leave the list first, since the next line gives up the last reference.
    forget(h);
    EXPECT_EQ(qel::sl::archive_release(h), 0);
    EXPECT_EQ(qel::sl::archive_release(h), E_FAIL);
    EXPECT_EQ(qel::sl::archive_release(0), E_FAIL);
    EXPECT_EQ(qel::sl::archive_acquire(h), nullptr);
    qel::sl::archive_info_t info;
    EXPECT_EQ(qel::sl::archive_get_info(&info, h), E_FAIL);
    // The structure is filled even though the call fails. info starts uninitialised, so this value
    // can only have been written by archive_get_info.
    EXPECT_EQ(info.flags, 0x285u);
    EXPECT_EQ(qel::sl::archive_find_path(nullptr, nullptr, "/r/arc/f"), -1);
}

TEST_F(ArchiveTest, ListingHandlesWalkDirectoriesThenFilesAndFailOnceTheArchiveIsGone)
{
    ParcWriter w = sample_tree();
    const handle_t h = mount(w.build(), "/g/data");
    handle_t listing = 0;
    // The path is the full one, with the archive's own place in front, and a trailing slash is
    // accepted.
    qel::sl::archive_directory_open(&listing, h, "/g/data/rom/");
    ASSERT_NE(listing, 0u);
    mount(w.build(), "/g/other");  // other registrations do not disturb it
    std::vector<std::string> seen;
    qel::archive_directory_entry_t e;
    while (qel::sl::archive_directory_read(&e, listing) == 0)
        seen.push_back(std::to_string(e.kind) + ":" + e.name + ":" + std::to_string(e.size));
    // Kind 2 is a directory and 1 a file. The directories come first, then the files by name, and
    // "stage" is named but not entered. empty.bin shows that a size of 0 does not by itself mean a
    // directory.
    EXPECT_EQ(seen, (std::vector<std::string>{"2:stage:0", "2:void:0", "1:a.txt:1", "1:big.bin:300000",
                                              "1:empty.bin:0", "1:packed.lz:9000", "1:small.lz:1500"}));
    handle_t bad = 0;
    // The call returns the pointer to the handle it was given, so the result can be tested in the
    // same expression.
    EXPECT_EQ(*qel::sl::archive_directory_open(&bad, h, "/x/data/rom"), 0u);  // not where it is registered
    EXPECT_EQ(*qel::sl::archive_directory_open(&bad, h, "/g/data/nothing"), 0u);
    qel::sl::archive_directory_open(&bad, h, "/g/data");
    EXPECT_NE(bad, 0u);  // the archive's root
    EXPECT_EQ(qel::sl::archive_directory_close(bad), 0);

    forget(h);
    qel::sl::archive_release(h);
    // The listing does not keep its archive alive. Once that is released reading fails, but the
    // listing has a handle of its own that still has to be closed, and closed once.
    EXPECT_EQ(qel::sl::archive_directory_read(&e, listing), E_FAIL);
    EXPECT_EQ(qel::sl::archive_directory_close(listing), 0);
    EXPECT_EQ(qel::sl::archive_directory_close(listing), E_FAIL);
}

// ---- damaged images ----

struct Damage {
    const char* what;
    // A plain function pointer takes only lambdas without captures, so the layout is passed in as
    // an argument.
    void (*apply)(Bytes& image, const parc_fixture::Layout& l);
    size_t keep = 0;  // when not 0: the image is cut to this many bytes
};

TEST_F(ArchiveTest, DamagedImagesAreRefusedCleanly)
{
    using parc_fixture::put32;
    ParcWriter w = sample_tree();
    const Bytes good = w.build();
    const parc_fixture::Layout l = parc_fixture::layout_of(good);
    // The start of the last 32-byte info entry, used to cut the image in the middle of it.
    const uint32_t last_file = l.file_info + 32 * (l.file_count - 1);
    const Damage cases[] = {
        {"cut inside the first header bytes", [](Bytes&, const parc_fixture::Layout&) {}, 20},
        {"cut inside the name table", [](Bytes&, const parc_fixture::Layout&) {}, 200},
        {"cut inside the file table", [](Bytes&, const parc_fixture::Layout&) {}, 0},
        {"magic", [](Bytes& b, const parc_fixture::Layout&) { b[3] = 'X'; }},
        {"no directory", [](Bytes& b, const parc_fixture::Layout&) { put32(b, 16, 0); }},
        {"directory count past the end", [](Bytes& b, const parc_fixture::Layout&) { put32(b, 16, 0x7FFFFFFF); }},
        {"file count past the end", [](Bytes& b, const parc_fixture::Layout&) { put32(b, 24, 0xFFFFFFFF); }},
        {"directory table offset", [](Bytes& b, const parc_fixture::Layout& l) { put32(b, 20, l.directory_info + 32); }},
        {"file table offset", [](Bytes& b, const parc_fixture::Layout&) { put32(b, 28, 0xFFFFFFF0); }},
        {"subdirectory run past the table",
         [](Bytes& b, const parc_fixture::Layout& l) { put32(b, l.directory_info + 4, l.directory_count); }},
        {"subdirectory count wraps",
         [](Bytes& b, const parc_fixture::Layout& l) { put32(b, l.directory_info, 0xFFFFFFFF); }},
        {"file run past the table",
         [](Bytes& b, const parc_fixture::Layout& l) { put32(b, l.directory_info + 12, 0xFFFFFFFE); }},
        {"entry offset past the image",
         [](Bytes& b, const parc_fixture::Layout& l) { put32(b, l.file_info + 12, uint32_t(b.size())); }},
        // Entry 0 over the header, which normalising rewrites in memory but not in a file.
        {"entry over the header", [](Bytes& b, const parc_fixture::Layout& l) { put32(b, l.file_info + 12, 1); }},
        {"entry offset high bits", [](Bytes& b, const parc_fixture::Layout& l) { put32(b, l.file_info + 20, 1); }},
        {"stored size past the image",
         [](Bytes& b, const parc_fixture::Layout& l) { put32(b, l.file_info + 8, 0xFFFFFFFF); }},
        {"plain size above stored size",
         [](Bytes& b, const parc_fixture::Layout& l) {
             // One byte more than is stored: a plain entry is copied as it is, so it cannot be
             // longer than its stored bytes.
             put32(b, l.file_info + 4, parc_fixture::get32(b, l.file_info + 8) + 1);
         }},
        // A packed entry's file size past what its stored bytes can make (1032 bytes of each
        // byte of its body), and one of 0xF0000000 bytes: both would be given a buffer that size.
        {"packed size past its bytes' reach",
         [](Bytes& b, const parc_fixture::Layout& l) {
             for (uint32_t i = 0; i < l.file_count; ++i) {
                 const uint32_t at = l.file_info + 32 * i;
                 // The top bit of the flags marks a packed entry, and the first one found is
                 // enough for this case.
                 if (!(parc_fixture::get32(b, at) & 0x80000000u)) continue;
                 // The 16 bytes taken off are the container's header. With 116 stored bytes the
                 // body has 100, the most they can make is 103200, and the size written is 103201.
                 put32(b, at + 4, 1032 * (parc_fixture::get32(b, at + 8) - 16) + 1);
                 return;
             }
         }},
        {"packed size 0xF0000000",
         [](Bytes& b, const parc_fixture::Layout& l) {
             for (uint32_t i = 0; i < l.file_count; ++i) {
                 const uint32_t at = l.file_info + 32 * i;
                 if (parc_fixture::get32(b, at) & 0x80000000u) put32(b, at + 4, 0xF0000000u);
             }
         }},
        {"small entry across a sector",
         [](Bytes& b, const parc_fixture::Layout& l) {
             for (uint32_t i = 0; i < l.file_count; ++i) {
                 const uint32_t at = l.file_info + 32 * i;
                 const uint32_t stored = parc_fixture::get32(b, at + 8);
                 // A single byte cannot cross a sector and a larger entry may, so the damage needs
                 // an entry of 2 to 2048 bytes.
                 if (stored > 1 && stored <= 2048) {
                     // At 4095 the first byte is the last of its sector and the rest falls into
                     // the next one, at 4096.
                     put32(b, at + 12, 4096 - 1);
                     return;
                 }
             }
         }},
    };
    for (const Damage& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes image = good;
        c.apply(image, l);
        size_t keep = c.keep ? c.keep : image.size();
        // This length is known only from the layout, so it is set here by the case's name. The
        // text has to stay equal to the one in the table.
        if (std::string(c.what) == "cut inside the file table") keep = last_file + 8;
        // A copy of exactly the bytes kept, so that the sanitizer sees every read past them.
        Bytes cut(image.begin(), image.begin() + std::min(keep, image.size()));
        EXPECT_EQ(mount(cut, "/d/arc"), 0u);
        EXPECT_EQ(pair_.state->archive_registry, nullptr);
        // The same damage in a big-endian image.
        Bytes big = image;
        // The swap follows the layout of the good image, so damaged counts and offsets do not lead
        // it astray. It comes before the cut because it needs all the fields to be there.
        parc_fixture::swap_to_big_endian(big, l);
        big.resize(cut.size());
        EXPECT_EQ(mount(big, "/d/arc"), 0u);
    }
}

TEST_F(ArchiveTest, FlippedBytesNeverReadOutsideTheImage)
{
    ParcWriter w;
    w.add_file("rom/stage/st01.bin", parc_fixture::pattern(3000, 1));
    w.add_file("rom/stage/st02.bin", parc_fixture::pattern(700, 2));
    w.add_file("rom/a.txt", parc_fixture::pattern(1, 3));
    w.add_compressed("rom/small.lz", parc_fixture::compressible(1500, 7), 1);
    w.add_file("a/b/deep.bin", parc_fixture::pattern(33, 8));
    const Bytes good = w.build();
    const parc_fixture::Layout l = parc_fixture::layout_of(good);
    // The end of the file table. Flips stay below it, so they hit the header, names and info
    // entries but not the entries' data.
    const size_t header = l.file_info + 32 * l.file_count;
    // A fixed start value gives the same flips in each run, so a failing round can be repeated.
    uint32_t x = 12345;
    int accepted = 0;
    for (int round = 0; round < 1000; ++round) {
        // A fresh copy for each round, because the load changes the image in place and earlier
        // flips must not add up.
        Bytes image = good;
        for (int k = 0; k < 3; ++k) {
            x = x * 1103515245u + 12345u;
            // The higher bits choose the byte and the lowest three the bit. The first step gives x
            // = 3554416254, whose remainder by 8 is 6, so bit 6 is flipped.
            image[(x >> 8) % header] ^= uint8_t(1u << (x % 8));
        }
        handle_t h = 0;
        qel::sl::archive_load_from_memory(&h, "/z/arc", image.data(), image.size(), 0, kOnMemory);
        // A refusal is as good as a load here. What counts is that neither reads past the end of
        // the image.
        if (!h) continue;
        ++accepted;
        qel::csl_archive* a = qel::sl::archive_from_handle(h);
        for (uint32_t id = 0; id < a->file_count(); ++id) {
            // A flipped size of a compressed entry may claim gigabytes: the buffer stays small.
            Bytes out(std::min<uint32_t>(a->get_file_size(id), 65536) + 1);
            // The result is not compared, since a flipped size or offset may rightly give other
            // bytes. The extra byte in the buffer keeps it from being empty for an entry of size
            // 0.
            a->read_entry(id, out.data(), uint32_t(out.size()));
        }
        for (uint32_t d = 0; d < a->directory_count(); ++d) {
            qel::archive_directory_entry_t e;
            // The body is empty because the call itself is the test: it walks the directory until
            // the first index that is refused.
            for (uint32_t i = 0; a->read_directory_entry(&e, d, i) == 0; ++i) {
            }
        }
        // The next round loads at the same path, and image ends with this round, so the archive
        // has to go now.
        qel::sl::archive_release(h);
    }
    // If each image were refused, the reading loops above would never run and the test would pass
    // without testing them.
    EXPECT_GT(accepted, 0);  // flips in names and reserved words leave usable images
}

}  // namespace
