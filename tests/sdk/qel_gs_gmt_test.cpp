// Motion files: preparation in both byte orders for every kind and key format, the edge
// cases of preparation and of the load buffer, and the checks that refuse a damaged file
// before anything of it is converted.
#if KOVRA_OPTIMIZED
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "gs/qel_gs_gmt.h"
#include "gs/qel_gs_motion.h"
#include "sl/qel_sl_handle.h"
#include "tests/sdk/gs_file_block.h"
#include "tests/sdk/sdk_log_capture.h"
#include "tests/support/default_library.h"
#include "tools/datagen/gsgt_writer.h"

namespace {

using datagen::Bytes;
using datagen::GsgtFile;
using datagen::GsgtTrack;
using qel::cgs_gmt_header;

using Block = gs_test::FileBlock<cgs_gmt_header>;

// Reads the word in the host's byte order, so a caller working on a big-endian file has to swap
// the result itself. Going through memcpy allows any offset, which the packed files need because
// their tables start at odd offsets.
uint32_t word(const Bytes& b, size_t at)
{
    uint32_t v;
    std::memcpy(&v, &b[at], 4);
    return v;
}

// A motion with one track for every (kind, format) pair the kind table allows, two keys
// each over the table {0, 10}; the key bytes count up.
GsgtFile every_kind_and_format()
{
    // The low half of a kind word is the kind and the high half its slot: 0x30004 is kind 4 in
    // slot 3, and 5 | 7u << 16 is kind 5 in slot 7. Both are the last slots accepted for their
    // kind, since the damaged files below show kind 4 refused in slot 4 and kind 5 in slot 8.
    struct Pair {
        uint32_t kind;
        std::vector<uint32_t> formats;
    };
    const std::vector<Pair> pairs = {
        {0, {1, 2, 3, 9, 10, 11, 30, 31}},
        {0x10000, {16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27}},
        {0x20000, {16, 22}},
        {0x30000, {19, 25}},
        {1, {6, 14}},
        {0x10001, {4, 12}},
        {0x20001, {4}},
        {0x40001, {12}},
        {4, {28}},
        {0x30004, {28}},
        {5, {4, 12, 29}},
        {5 | 7u << 16, {4}},
        {6, {4, 12, 29}},
        {6 | 63u << 16, {4}},
    };
    datagen::GsgtMotion m;
    m.name = "every";
    m.tables = {{0, 10}};
    std::vector<GsgtTrack> node;
    uint8_t seed = 1;
    for (const Pair& p : pairs)
        for (uint32_t format : p.formats) {
            GsgtTrack t;
            t.table = 0;
            t.kind = p.kind;
            t.format = format;
            // Two keys match the two frames of the table; fewer bytes would let the keys run past
            // the motion's part.
            t.keys.resize(2 * datagen::gsgt_key_step(format));
            // The counter runs on from track to track and wraps after 255. Neighbouring bytes
            // differ, so a swap that is missed, doubled or of the wrong width shows up when the
            // two byte orders are compared.
            for (auto& byte : t.keys) byte = seed++;
            // Formats 30 and 31 have a 16-byte range header in front of their keys, which has to
            // be swapped as well; it gets the bytes 0x40 to 0x4F.
            if (p.kind == 0 && (format == 30 || format == 31))
                for (int i = 0; i < 16; ++i) t.range.push_back(uint8_t(0x40 + i));
            node.push_back(t);
        }
    m.node_names = {"node"};
    m.nodes = {node};
    GsgtFile f;
    // The sample's motion comes second, so its tracks and key-frame tables do not start at index 0
    // and a mix-up of file-wide and per-motion indices can show.
    f.motions = {m, datagen::gsgt_sample().motions[0]};
    return f;
}

// Writes the same motions in both byte orders, prepares each in place and expects identical bytes,
// then reads one prepared sample through its offsets.
TEST(GsGmtFile, BothByteOrdersPrepareToTheSameBlock)
{
    // The loop variable is a copy, because the body switches its byte order between the two
    // writes.
    for (GsgtFile f : {datagen::gsgt_sample(), every_kind_and_format()}) {
        Block little(datagen::gsgt_file(f));
        f.big_endian = true;
        Block big(datagen::gsgt_file(f));
        ASSERT_EQ(little.header()->initialize(little.size), 0);
        ASSERT_EQ(big.header()->initialize(big.size), 0);
        // The whole block is compared, header included, so one word swapped too often or not at
        // all is enough to fail.
        EXPECT_EQ(little.bytes(), big.bytes());
        const cgs_gmt_header* h = little.header();
        EXPECT_EQ(h->platform, 32);
        EXPECT_EQ(h->big_endian, 0);
        EXPECT_EQ(h->prepared, 255);
    }
    // The sample read in place: the arm's extra slot keys and its shared table.
    Block b(datagen::gsgt_file(datagen::gsgt_sample()));
    ASSERT_EQ(b.header()->initialize(b.size), 0);
    const cgs_gmt_header* h = b.header();
    // After preparation an offset counts from the address of the field that holds it. The field
    // itself has to be passed to table(); a copy of its value in a local variable would resolve to
    // somewhere else.
    const auto* motion = h->table<const qel::gs_gmt_motion_t>(h->motions);
    EXPECT_EQ(motion->frames, 11u);
    EXPECT_EQ(motion->nodes, 2u);
    const auto* tracks = h->table<const qel::gs_gmt_track_t>(h->tracks);
    // The first node has two tracks, so index 3 is the second track of the second node.
    const auto* extra = h->table<const uint16_t>(tracks[3].keys);
    EXPECT_EQ(extra[1], 0x4000);
    const auto* tables = h->table<const int32_t>(h->tables);
    // A track's table index counts from its motion's first key-frame table, hence the sum. The
    // entry found there is again an offset from its own address.
    const auto* frames = h->table<const uint16_t>(tables[motion->table + tracks[3].table]);
    // A key-frame table is a count followed by that many frames: 3, then 0, 5 and 10. The fifth
    // value read is the 0xFFFF that follows them.
    EXPECT_EQ((std::vector<uint16_t>(frames, frames + 5)), (std::vector<uint16_t>{3, 0, 5, 10, 0xFFFF}));
    const auto* names = h->table<const uint8_t>(h->names);
    // Name records are 32 bytes long with their text from byte 2, so the third record's text
    // starts at 2 * 32 + 2 = 66.
    EXPECT_STREQ(reinterpret_cast<const char*>(names + 2), "walk");
    EXPECT_STREQ(reinterpret_cast<const char*>(names + 2 * 32 + 2), "arm");
    // Runtime block: K = 2, N = 2, T = 4 and the two data parts.
    EXPECT_EQ(h->compute_motion_size(0), 48u + 48 + ((motion->frame_size + 15) & ~15u) + ((motion->key_size + 15) & ~15u));
    // The sample has one motion, so index 1 is past the end and gives 0.
    EXPECT_EQ(h->compute_motion_size(1), 0u);
}

TEST(GsGmtFile, PreparationEdgeCases)
{
    // Little-endian: the hash is kept as stored; preparing again changes nothing.
    const Bytes file = datagen::gsgt_file(datagen::gsgt_sample());
    Block b(file);
    ASSERT_EQ(b.header()->initialize(b.size), 0);
    EXPECT_EQ(std::memcmp(b.header()->name, &file[0x10], 32), 0);
    const Bytes prepared = b.bytes();
    // The result tells the two successes apart: 0 for a block converted now, 1 for one that was
    // prepared already. A second conversion would make the relative offsets relative again and
    // ruin them.
    EXPECT_EQ(b.header()->initialize(b.size), 1);
    EXPECT_EQ(b.bytes(), prepared);

    // Absent tables and a track without keys keep their 0.
    GsgtFile f = datagen::gsgt_sample();
    f.motions[0].nodes[1][0].keys.clear();
    Bytes nokeys = datagen::gsgt_file(f);
    // The word at 0x64 is the offset of the track records, 16 bytes each. Record 2 is the first
    // track of the second node, the one whose keys were just cleared; no swap is needed because
    // the sample is little-endian.
    const uint32_t track2 = word(nokeys, 0x64) + 16 * 2;
    // The key offset sits 4 bytes into the record. It is zeroed by hand to mark the keys as
    // absent, whatever the writer put there.
    std::memset(&nokeys[track2 + 4], 0, 4);
    Block n(nokeys);
    ASSERT_EQ(n.header()->initialize(n.size), 0);
    // A 0 made relative like the other offsets would turn into a reference to the block's start,
    // so it has to be left alone.
    EXPECT_EQ(n.header()->table<const qel::gs_gmt_track_t>(n.header()->tracks)[2].keys, 0);
    Block empty(datagen::gsgt_file(GsgtFile{}));
    ASSERT_EQ(empty.header()->initialize(empty.size), 0);
    EXPECT_EQ(empty.header()->motions, 0);
    EXPECT_EQ(empty.header()->keys, 0);

    // A big-endian format 30 track: the range header swapped once, every key once.
    GsgtFile r;
    datagen::GsgtMotion m;
    // Three frames, so the six key values below are two for each frame.
    m.tables = {{0, 1, 2}};
    m.node_names = {"n"};
    GsgtTrack t;
    t.kind = 0;
    t.format = 30;
    t.range = datagen::gsgt_u16_keys({1, 2, 3, 4, 5, 6, 7, 8});
    t.keys = datagen::gsgt_u16_keys({0x1234, 0x5678, 0x9ABC, 0xDEF0, 0x1111, 0x2222});
    m.nodes = {{t}};
    r.motions = {m};
    r.big_endian = true;
    Block big(datagen::gsgt_file(r));
    ASSERT_EQ(big.header()->initialize(big.size), 0);
    // The track's key offset leads to the range header, and the keys follow directly: 8 + 6 = 14
    // values. A value swapped twice or not at all would read 0x3412 instead of 0x1234; 0x1111 and
    // 0x2222 look the same either way.
    const auto* range = big.header()->table<const uint16_t>(big.header()->table<const qel::gs_gmt_track_t>(big.header()->tracks)[0].keys);
    EXPECT_EQ((std::vector<uint16_t>(range, range + 14)),
              (std::vector<uint16_t>{1, 2, 3, 4, 5, 6, 7, 8, 0x1234, 0x5678, 0x9ABC, 0xDEF0, 0x1111, 0x2222}));

    // Wrong magic.
    Bytes wrong = file;
    wrong[0] = 'X';
    Block w(wrong);
    EXPECT_EQ(w.header()->initialize(w.size), E_FAIL);
    EXPECT_EQ(qel::cgs_motion::get_key_size(8), 16u);
    EXPECT_EQ(qel::cgs_motion::get_key_size(32), qel::cgs_motion::get_key_size(0));  // format & 31
}

// A prepared block is taken as it is (1, unchanged) once its offsets, counts and sizes are
// found inside it, the offsets inside its records too; one that leaves the block is refused
// unchanged.
TEST(GsGmtFile, PreparedBlocksAreCheckedBeforeUse)
{
    for (GsgtFile f : {datagen::gsgt_sample(), every_kind_and_format(), GsgtFile{}})
        for (bool big : {false, true}) {
            f.big_endian = big;
            Block b(datagen::gsgt_file(f));
            ASSERT_EQ(b.header()->initialize(b.size), 0);
            const Bytes prepared = b.bytes();
            // The empty file must pass too: its zero offsets mean absent tables, not tables
            // outside the block.
            EXPECT_EQ(b.header()->initialize(b.size), 1) << f.motions.size() << " big " << big;
            EXPECT_EQ(b.bytes(), prepared);
        }

    // The damage gets the block's size so that it can aim just past the end. It is a std::function
    // because some rows capture record_field, which a plain function pointer cannot hold.
    struct Row {
        const char* what;
        std::function<void(cgs_gmt_header*, size_t size)> damage;
    };
    // Takes the header field by reference, since table() counts from that field's address, and
    // returns the word found the given number of bytes into the table.
    auto record_field = [](cgs_gmt_header* h, const int32_t& table, uint64_t at) {
        return reinterpret_cast<int32_t*>(h->table<uint8_t>(table) + at);
    };
    // The first rows spoil the header, the last three an offset inside a record. The motions field
    // lies at 0x34, so size + 16 - 0x34 lands 16 bytes past the end; the keys field lies at 0x6C,
    // so -0x6C lands on byte 0 of the block. In the track row, 16 + 4 is the key offset of the
    // second record.
    const Row rows[] = {
        {"motions past the end", [](cgs_gmt_header* h, size_t size) { h->motions = int32_t(size + 16 - 0x34); }},
        {"keys at the block start", [](cgs_gmt_header* h, size_t) { h->keys = -0x6C; }},
        {"tracks far outside", [](cgs_gmt_header* h, size_t) { h->tracks = INT32_MAX; }},
        {"too many tracks", [](cgs_gmt_header* h, size_t) { h->track_count += 1000; }},
        {"key-frame data too long", [](cgs_gmt_header* h, size_t size) { h->frame_size += uint32_t(size); }},
        {"a track's keys past the end",
         [&](cgs_gmt_header* h, size_t size) { *record_field(h, h->tracks, 16 + 4) += int32_t(size); }},
        {"a key-frame table before the block",
         [&](cgs_gmt_header* h, size_t size) { *record_field(h, h->tables, 0) -= int32_t(size); }},
        {"a motion's keys past the end",
         [&](cgs_gmt_header* h, size_t size) {
             *record_field(h, h->motions, offsetof(qel::gs_gmt_motion_t, key_offset)) += int32_t(size);
         }},
    };
    for (const Row& row : rows) {
        Block b(datagen::gsgt_file(datagen::gsgt_sample()));
        // The damage comes after a good preparation, so the second call sees a block marked as
        // prepared and has to find the fault by its checks.
        ASSERT_EQ(b.header()->initialize(b.size), 0);
        row.damage(b.header(), b.size);
        const Bytes damaged = b.bytes();
        EXPECT_EQ(b.header()->initialize(b.size), E_FAIL) << row.what;
        // Compared with the bytes after the damage, because a refusal must leave even a spoiled
        // block as it found it.
        EXPECT_EQ(b.bytes(), damaged) << row.what;
    }
}

// Damage is done in one of three ways: to the description before the file is written, to a header
// word after it, or by a step in the loop chosen by the row's name.
TEST(GsGmtFile, DamagedFilesAreRefusedUnchanged)
{
    struct Row {
        const char* what;
        void (*damage)(GsgtFile&);
        // Header word to poke after writing (0 none) and its value.
        size_t at;
        uint32_t value;
    };
    // Rows with neither a function nor an offset, and both "empty" rows, depend on the name
    // comparisons in the loop. Renaming one without its comparison leaves that file without its
    // intended damage, and the expected refusal fails.
    const Row rows[] = {
        {"motions past the block", nullptr, 0x30, 1000},
        {"tracks past the block", nullptr, 0x60, 1000},
        {"key data past the block", nullptr, 0x68, 0x100000},
        {"table offsets inside the header", nullptr, 0x3C, 8},
        {"tables over the motions", nullptr, 0x3C, 0x80},
        {"motion name index", [](GsgtFile& f) { f.motions[0].node_names.clear(), f.motions[0].nodes.clear(); }, 0, 0},
        {"track table index", [](GsgtFile& f) { f.motions[0].nodes[0][0].table = 2; }, 0, 0},
        {"keys past the motion's part", [](GsgtFile& f) { f.motions[0].nodes[1][1].keys.resize(2); }, 0, 0},
        {"key-frame table without keys", [](GsgtFile& f) { f.motions[0].tables[0].clear(); }, 0, 0},
        {"frames not ascending", [](GsgtFile& f) { f.motions[0].tables[1] = {0, 5, 5}; }, 0, 0},
        {"format past 31", [](GsgtFile& f) { f.motions[0].nodes[0][0].format = 32; }, 0, 0},
        {"pair slot 4", [](GsgtFile& f) { f.motions[0].nodes[1][0] = {1, 28, 4 | 4u << 16, Bytes(12, 0), {}}; }, 0, 0},
        {"four floats in extra slot 63",
         [](GsgtFile& f) { f.motions[0].nodes[1][0] = {1, 7, 6 | 63u << 16, Bytes(48, 0), {}}; }, 0, 0},
        {"scalar slot 8", [](GsgtFile& f) { f.motions[0].nodes[1][0].kind = 5 | 8u << 16; }, 0, 0},
        {"unknown kind", [](GsgtFile& f) { f.motions[0].nodes[1][0].kind = 7; }, 0, 0},
        {"motion track count", nullptr, 0, 0},
        // Found by fuzzing: the offset of an empty part is made relative as well, and one
        // beyond the block overflowed.
        {"empty key part past the block", [](GsgtFile& f) { f.motions.push_back({}); }, 0, 0},
        {"empty key-frame part past the block", [](GsgtFile& f) { f.motions.push_back({}); }, 0, 0},
        // The second node's tracks and the second key-frame table left to no motion: their
        // offsets are made relative all the same.
        {"unnamed track's keys past the block", nullptr, 0, 0},
        {"unnamed key-frame table past the block", nullptr, 0, 0},
        {"pair swapped past one-byte keys",
         [](GsgtFile& f) { f.motions[0].nodes[1][0] = {1, 29, 4, Bytes(3, 0), {}}; }, 0, 0},
    };
    // Padded and packed (every table at an odd offset), in both byte orders.
    for (const Row& row : rows)
        for (int form = 0; form < 4; ++form) {
            // Bit 0 of the form is the byte order and bit 1 the packing: form 2 is packed
            // little-endian, form 3 packed big-endian.
            const bool big = form & 1;
            GsgtFile f = datagen::gsgt_sample();
            f.big_endian = big;
            f.packed = form & 2;
            if (row.damage) row.damage(f);
            Bytes file = datagen::gsgt_file(f);
            // Offset 0 can stand for "no poke" because the magic is there, which has its own test.
            if (row.at) {
                uint32_t v = big ? __builtin_bswap32(row.value) : row.value;
                std::memcpy(&file[row.at], &v, 4);
            }
            if (std::string(row.what) == "motion track count") {
                // More tracks than its nodes have: its runtime block would be sized by them.
                const uint32_t motions = big ? __builtin_bswap32(word(file, 0x34)) : word(file, 0x34);
                const uint32_t v = big ? __builtin_bswap32(0x7FFFFFFF) : 0x7FFFFFFF;
                // The track count lies 0x20 bytes into the motion record.
                std::memcpy(&file[motions + 0x20], &v, 4);
            }
            if (std::string(row.what) == "motion name index") {
                // A name index past the names.
                const uint32_t motions = big ? __builtin_bswap32(word(file, 0x34)) : word(file, 0x34);
                const uint32_t v = big ? __builtin_bswap32(9) : 9;
                std::memcpy(&file[motions + 0x10], &v, 4);
            }
            if (std::string(row.what).rfind("unnamed", 0) == 0) {
                // Takes a value in host order and stores it in the file's, so the steps below read
                // the same for both forms.
                auto put = [&](size_t at, uint32_t value) {
                    const uint32_t v = big ? __builtin_bswap32(value) : value;
                    std::memcpy(&file[at], &v, 4);
                };
                auto get = [&](size_t at) { return big ? __builtin_bswap32(word(file, at)) : word(file, at); };
                const uint32_t motion = get(0x34);
                put(motion + 0x1C, 1);  // the first node
                put(motion + 0x20, 2);  // and its two tracks
                const bool table = std::string(row.what) == "unnamed key-frame table past the block";
                // With the table count cut to 1, the second key-frame table stays in the file but
                // belongs to no motion.
                if (table) put(motion + 0x28, 1);
                Block sound(file);
                // The shrunken file has to be accepted before the last poke. Otherwise the refusal
                // below could come from the changed counts and not from the offset under test.
                EXPECT_EQ(sound.header()->initialize(sound.size), 0) << row.what << " form " << form;
                // Entry 1 of the table offsets is 4 bytes in; the key offset of track 3 is at 16 *
                // 3 + 4 = 52. 0x90000000 is above INT32_MAX, so the signed relative offset cannot
                // hold it.
                put(table ? get(0x3C) + 4 : get(0x64) + 16 * 3 + 4, 0x90000000u);
            }
            if (std::string(row.what).rfind("empty", 0) == 0) {
                // The second motion has no tables and no tracks.
                Block sound(file);
                EXPECT_EQ(sound.header()->initialize(sound.size), 0) << row.what << " form " << form;
                const uint32_t motions = big ? __builtin_bswap32(word(file, 0x34)) : word(file, 0x34);
                const uint32_t v = big ? __builtin_bswap32(0x90000000u) : 0x90000000u;
                // The two fields are the motion's offsets to its key part and its key-frame part.
                // Motion records are 64 bytes, so adding 64 below reaches the second, empty
                // motion.
                const size_t field = std::string(row.what) == "empty key part past the block" ? 0x30 : 0x38;
                std::memcpy(&file[motions + 64 + field], &v, 4);
            }
            Block b(file);
            EXPECT_EQ(b.header()->initialize(b.size), E_FAIL) << row.what << " form " << form;
            // With a big-endian file this also shows that no word was swapped before the fault was
            // found.
            EXPECT_EQ(b.bytes(), file) << row.what;
        }
    // Two tracks of a big-endian file on the same keys would be swapped twice; in a
    // little-endian file they are only read, and sharing is harmless.
    for (const bool packed : {false, true})
        for (const bool big : {false, true}) {
            GsgtFile shared = datagen::gsgt_sample();
            shared.big_endian = big;
            shared.packed = packed;
            Bytes file = datagen::gsgt_file(shared);
            const uint32_t tracks = big ? __builtin_bswap32(word(file, 0x64)) : word(file, 0x64);
            // Copies everything after the first word of track 2 over track 3, key offset included,
            // so both name the same keys. Source and target are in the file's byte order, so no
            // swap is needed.
            std::memcpy(&file[tracks + 16 * 3 + 4], &file[tracks + 16 * 2 + 4], 12);
            Block b(file);
            EXPECT_EQ(b.header()->initialize(b.size), big ? E_FAIL : 0) << "packed " << packed << " big " << big;
        }
}

// Brings the library up and gives each test a directory of its own for the files it loads.
class GsGmtBuffer : public ::testing::Test {
protected:
    void SetUp() override
    {
        library_ = std::make_unique<DefaultLibraryUp>(16);
        ASSERT_TRUE(library_->ok);
        // mkdtemp writes the final name over the X characters, so this must be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/kovra_gsgt_XXXXXX";
        dir_ = mkdtemp(pattern);
    }
    void TearDown() override
    {
        // Counted while the library is still up; a buffer that a test forgot to release is
        // reported here.
        EXPECT_EQ(qel::sl::handle_count_live(qel::sl::HANDLE_TYPE_BUFFER), 0u);
        library_.reset();
        // The overload with an error code does not throw, so a failed clean-up cannot fail the
        // test.
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }
    std::string write(const std::string& name, const Bytes& data) const
    {
        const std::string p = dir_ + "/" + name;
        FILE* f = std::fopen(p.c_str(), "wb");
        if (f) {
            std::fwrite(data.data(), 1, data.size(), f);
            std::fclose(f);
        }
        // The path is returned even if the file could not be opened; the load that follows then
        // fails for want of a file.
        return p;
    }
    std::string dir_;
    std::unique_ptr<DefaultLibraryUp> library_;
    sdk_test::LogCapture log_;
};

TEST_F(GsGmtBuffer, LoadsPreparedAndRefusesShortOrDamagedFiles)
{
    GsgtFile f = datagen::gsgt_sample();
    f.big_endian = true;
    // This overload returns the buffer, or null on failure; the one used further down returns a
    // result code and fills a slot.
    qel::cgs_gmt_buffer* buffer = qel::cgs_gmt_buffer::create_from_file(write("walk.gsgt", datagen::gsgt_file(f)).c_str(), 0, nullptr);
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(buffer->header()->prepared, 255);
    qel::sl::buffer_release(buffer);

    Bytes header_only = datagen::gsgt_file(GsgtFile{});
    // Preparation accepts a file without motions, as shown above, but the loader refuses this one
    // of exactly 128 bytes.
    header_only.resize(128);
    // Starts as a non-null marker that is not dereferenced, so the null found afterwards proves
    // that the failing call cleared the slot.
    qel::cgs_gmt_buffer* slot = reinterpret_cast<qel::cgs_gmt_buffer*>(1);
    EXPECT_EQ(qel::cgs_gmt_buffer::create_from_file(&slot, write("short.gsgt", header_only).c_str(), 0, nullptr, nullptr,
                                                   nullptr),
              E_FAIL);
    EXPECT_EQ(slot, nullptr);
    Bytes damaged = datagen::gsgt_file(datagen::gsgt_sample());
    // Raises the low byte of the little-endian word at 0x30, the one that the table of damaged
    // files sets to 1000.
    damaged[0x30] = 200;
    EXPECT_EQ(qel::cgs_gmt_buffer::create_from_file(write("bad.gsgt", damaged).c_str(), 0, nullptr), nullptr);
    EXPECT_EQ(qel::cgs_gmt_buffer::create_from_file((dir_ + "/none.gsgt").c_str(), 0, nullptr), nullptr);
}

}  // namespace

#endif  // KOVRA_OPTIMIZED
