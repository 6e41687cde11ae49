// The archive index over in-memory images, the header-length table and header probe, and
// the chunk and piece machinery of member streaming.
#include "port/farc.h"

#include "port/module_heap.h"
#include "tools/datagen/farc_writer.h"
#include "tools/datagen/gzip_member.h"
#include "tests/support/module_heap_suite.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <vector>

using test_support::Bytes;
using test_support::FarcImage;
using test_support::farc_image;
using test_support::put_be32;
using test_support::sample_text;

namespace {

// The index allocates its entry array from the module heap, made once for the suite.
class FarcTest : public ModuleHeapSuite {
protected:
    // Gives the entry array back after each test, because the heap outlives the test and would
    // otherwise keep it for the rest of the suite.
    void TearDown() override { list_.clear(); }
    FarcList list_;
};

TEST_F(FarcTest, EmptyArchiveParsesToAnEmptyIndex)
{
    const FarcImage image = farc_image({});
    // Twelve bytes are the magic, the header length and the header word, four each. The header
    // length does not count the first eight bytes, so an empty index has length 4.
    ASSERT_EQ(image.bytes.size(), 12u);
    ASSERT_TRUE(list_.parse(image.bytes.data(), image.bytes.size()));
    EXPECT_TRUE(list_.is_loaded());
    EXPECT_EQ(list_.get_count(), 0);
    EXPECT_EQ(list_.header_length, 4u);
    EXPECT_EQ(list_.header_word, 0x10u);
    EXPECT_EQ(list_.find("a"), -1);
    // With no entries even index 0 is out of range, and both getters answer null instead of
    // touching an array.
    EXPECT_EQ(list_.get_entry(0), nullptr);
    EXPECT_EQ(list_.get_data(0), nullptr);
    list_.reset();
    EXPECT_FALSE(list_.is_loaded());
}

TEST_F(FarcTest, StoredEntryIsCopiedAndFoundCaseSensitively)
{
    const Bytes data = test_support::to_bytes("stored bytes of mot_db");
    const FarcImage image = farc_image({{"mot_db.bin", data, false}});
    // Byte 7 is the low byte of the big-endian header length. The sum is the header word, the
    // ten-letter name with its terminator, and three 32-bit fields: offset, stored size and
    // original size.
    EXPECT_EQ(image.bytes[7], 27);  // 4 + 11 + 12
    ASSERT_TRUE(list_.parse(image.bytes.data(), image.bytes.size()));
    const int64_t index = list_.find("mot_db.bin");
    ASSERT_EQ(index, 0);
    EXPECT_EQ(list_.find("MOT_DB.bin"), -1);
    // An original size of 0 marks an entry that is stored, not compressed.
    EXPECT_EQ(list_.get_original_size(index), 0u);
    // The pointer leads into the caller's image and is no copy, so the image has to outlive its
    // use.
    EXPECT_EQ(list_.get_data(index), image.bytes.data() + image.offsets[0]);

    Bytes out(data.size());
    ASSERT_TRUE(list_.read_entry(out.data(), out.size(), index));
    EXPECT_EQ(out, data);
    // A destination smaller than the entry is refused, not overrun.
    EXPECT_FALSE(list_.read_entry(out.data(), out.size() - 1, index));
    EXPECT_FALSE(list_.read_entry(nullptr, out.size(), index));
    // Index 1 is one past the only entry.
    EXPECT_FALSE(list_.read_entry(out.data(), out.size(), 1));
}

TEST_F(FarcTest, LowerCaseMagicHasOnlyStoredEntries)
{
    // The entry asks for compression, but the lower-case form has no original size field and
    // stores it as is. Its table entry is therefore four bytes shorter: 4 + 2 + 8 = 14.
    const FarcImage image = farc_image({{"a", {1, 2, 3}, true}}, false, 1, 32);
    EXPECT_EQ(image.bytes[7], 14);
    ASSERT_TRUE(list_.parse(image.bytes.data(), image.bytes.size()));
    EXPECT_EQ(list_.magic, kFarcMagicStored);
    // The header ends at 8 + 14 = 22, and the data starts at the next multiple of 32.
    EXPECT_EQ(list_.get_offset(0), 32u);
    EXPECT_EQ(list_.get_size(0), 3u);
    EXPECT_EQ(list_.get_original_size(0), 0u);
    EXPECT_EQ(list_.get_data(0), image.bytes.data() + 32);
    uint8_t out[3] = {};
    ASSERT_TRUE(list_.read_entry(out, sizeof(out), 0));
    EXPECT_EQ(out[2], 3);
}

TEST_F(FarcTest, CompressedEntriesInflateOverSeveralWindows)
{
    const Bytes big = sample_text(3 * 0x100000 + 77);
    const Bytes small = test_support::to_bytes("tiny");
    const FarcImage image = farc_image({{"big.bin", big, true}, {"plain", small, false}, {"s", small, true}});
    ASSERT_TRUE(list_.parse(image.bytes.data(), image.bytes.size()));
    ASSERT_EQ(list_.get_count(), 3);
    EXPECT_EQ(list_.get_original_size(0), big.size());
    // Makes sure the entry really was compressed, or the read below would only test a copy.
    EXPECT_LT(list_.get_size(0), big.size());
    Bytes out(big.size());
    ASSERT_TRUE(list_.read_entry(out.data(), out.size(), 0));
    EXPECT_EQ(out, big);
    // The destination is measured against the original size, so one byte too few is refused before
    // the whole entry could overrun it.
    EXPECT_FALSE(list_.read_entry(out.data(), big.size() - 1, 0));
    Bytes four(4);
    // A gzip member needs at least 18 bytes for its header and trailer, more than the four given
    // here. The read succeeds because the room is compared with the original size, not the stored
    // one.
    ASSERT_TRUE(list_.read_entry(four.data(), 4, 2));
    EXPECT_EQ(four, small);
    ASSERT_TRUE(list_.read_entry(four.data(), 4, 1));
    EXPECT_EQ(four, small);
}

TEST_F(FarcTest, LongNamesAreCutTo127Characters)
{
    const std::string name(200, 'n');
    const FarcImage image = farc_image({{name, {9}, false}, {"next", {8}, false}});
    ASSERT_TRUE(list_.parse(image.bytes.data(), image.bytes.size()));
    EXPECT_EQ(std::strlen(list_.get_entry(0)->name), 127u);
    EXPECT_EQ(list_.find("next"), 1);  // the walk stepped over the whole stored name
}

// A large index with repeated names: every name finds its first entry, the cut long name only as
// cut, and names that are no entry's (a prefix, another case, the empty name) find none.
TEST_F(FarcTest, EveryNameFindsItsFirstEntry)
{
    std::vector<test_support::FarcInput> inputs;
    // Entries 250 to 299 repeat the names file_0 to file_49, so a lookup that kept the last match
    // would answer 250 for file_0.bin instead of 0.
    for (int i = 0; i < 300; ++i) inputs.push_back({"file_" + std::to_string(i % 250) + ".bin", {uint8_t(i)}, false});
    inputs.push_back({std::string(130, 'L'), {1}, false});
    const FarcImage image = farc_image(inputs);
    ASSERT_TRUE(list_.parse(image.bytes.data(), image.bytes.size()));
    ASSERT_EQ(list_.get_count(), 301);
    for (int i = 0; i < 250; ++i) EXPECT_EQ(list_.find(("file_" + std::to_string(i) + ".bin").c_str()), i) << i;
    // Entry 300 was stored with 130 letters and is known by its first 127. The name searched for
    // is not cut, which is why the full 130 letters find nothing.
    EXPECT_EQ(list_.find(std::string(127, 'L').c_str()), 300);
    EXPECT_EQ(list_.find(std::string(130, 'L').c_str()), -1);
    for (const char* name : {"file_1", "FILE_1.bin", "", "file_250.bin"}) EXPECT_EQ(list_.find(name), -1) << name;
}

// Images cut or altered so that a field points outside the image: every one is refused
// (or, for entry data, unreadable) and nothing is read out of bounds.
TEST_F(FarcTest, CorruptImagesAreRefused)
{
    const FarcImage good = farc_image({{"entry", test_support::to_bytes("payload!"), false}});
    // Twelve fixed bytes, then "entry" with its terminator; the stored size follows four bytes
    // after the offset.
    const size_t tail = 12 + 6;  // offset field of the one entry
    struct Case {
        const char* what;
        // A plain function pointer, so the edits below must be lambdas without captures.
        void (*edit)(Bytes&);
    };
    // The length cases aim at separate checks. The image size used as header length ends eight
    // bytes past the image. 0xFFFFFFFC plus 8 wraps to 4 in 32 bits, so the sum needs a wider
    // type. A length of 2 cannot hold the header word, 4 + 3 ends inside the name, and 4 + 6 + 8
    // leaves out the last of the three entry fields.
    const Case cases[] = {
        {"bad magic", [](Bytes& b) { b[0] = 'P'; }},
        {"magic off by one letter", [](Bytes& b) { b[3] = 'D'; }},
        {"shorter than the fixed header", [](Bytes& b) { b.resize(10); }},
        {"header length past the image", [](Bytes& b) { put_be32(b, 4, uint32_t(b.size())); }},
        {"header length near 2^32", [](Bytes& b) { put_be32(b, 4, 0xFFFFFFFCu); }},
        {"header length below the header word", [](Bytes& b) { put_be32(b, 4, 2); }},
        {"name without terminator", [](Bytes& b) { put_be32(b, 4, 4 + 3); }},
        {"entry fields past the header", [](Bytes& b) { put_be32(b, 4, 4 + 6 + 8); }},
    };
    for (const Case& c : cases) {
        // Each case edits its own copy, so one fault cannot hide behind another.
        Bytes bytes = good.bytes;
        c.edit(bytes);
        FarcList list;
        EXPECT_FALSE(list.parse(bytes.data(), bytes.size())) << c.what;
        EXPECT_FALSE(list.is_loaded()) << c.what;
        EXPECT_EQ(list.get_count(), 0) << c.what;
        EXPECT_EQ(list.find("entry"), -1) << c.what;
        list.clear();
    }

    // Entry bytes outside the image: parsed (a header-only image has none), never read.
    const uint32_t outside[][2] = {{0xFFFFFFF0u, 8}, {20, 0xFFFFFFF0u}, {uint32_t(good.bytes.size()) - 4, 8}};
    // The three pairs are an offset far past the end, a size whose sum with the offset wraps (20 +
    // 0xFFFFFFF0 is 4 in 32 bits), and an entry that starts four bytes before the end but claims
    // eight.
    for (const auto& o : outside) {
        Bytes bytes = good.bytes;
        put_be32(bytes, tail, o[0]);
        put_be32(bytes, tail + 4, o[1]);
        ASSERT_TRUE(list_.parse(bytes.data(), bytes.size()));
        EXPECT_EQ(list_.get_data(0), nullptr);
        // 64 bytes are ample for the entries of 8, so their refusal comes from the range check and
        // not from a lack of room.
        Bytes out(64);
        EXPECT_FALSE(list_.read_entry(out.data(), out.size(), 0));
    }

    // A failed parse leaves a loaded index unloaded.
    ASSERT_TRUE(list_.parse(good.bytes.data(), good.bytes.size()));
    // The list is loaded at this point, so the failed parse has to drop the earlier index and not
    // merely leave a new one unbuilt.
    Bytes bad = good.bytes;
    bad[0] = 'P';
    EXPECT_FALSE(list_.parse(bad.data(), bad.size()));
    EXPECT_FALSE(list_.is_loaded());
    // A null image leaves the index as it was.
    ASSERT_TRUE(list_.parse(good.bytes.data(), good.bytes.size()));
    // Null is turned away before the old index is dropped, unlike a bad image; the length of 100
    // shows that the pointer itself is checked.
    EXPECT_FALSE(list_.parse(nullptr, 100));
    EXPECT_EQ(list_.get_count(), 1);
}

TEST_F(FarcTest, CompressedMembersThatDoNotInflateToTheirSizeFail)
{
    const Bytes text = sample_text(5000);
    struct Case {
        const char* what;
        int32_t size_delta;      // on the stored size
        int32_t original_delta;  // on the original size
        bool corrupt;            // a byte of the deflate data flipped
    };
    // Cutting 20 bytes removes the 8-byte gzip trailer and the end of the deflate data. The two
    // size cases announce 4999 and 5001 bytes for a member that inflates to 5000, so a mismatch in
    // either direction must fail.
    const Case cases[] = {
        {"truncated member", -20, 0, false},
        {"original size too small", 0, -1, false},
        {"original size too large", 0, 1, false},
        {"corrupt data", 0, 0, true},
    };
    for (const Case& c : cases) {
        FarcImage image = farc_image({{"m", text, true}});
        const size_t tail = 12 + 2;
        put_be32(image.bytes, tail + 4, uint32_t(int64_t(image.sizes[0]) + c.size_delta));
        put_be32(image.bytes, tail + 8, uint32_t(int64_t(text.size()) + c.original_delta));
        // Offset 12 lies behind the ten-byte fixed gzip header, so the member still opens and the
        // fault shows only while inflating.
        if (c.corrupt) image.bytes[image.offsets[0] + 12] ^= 0xFF;
        ASSERT_TRUE(list_.parse(image.bytes.data(), image.bytes.size())) << c.what;
        // The 16 spare bytes keep the announced 5001 from being refused for lack of room, which
        // would hide the size check under test.
        Bytes out(text.size() + 16);
        EXPECT_FALSE(list_.read_entry(out.data(), out.size(), 0)) << c.what;
    }
}

TEST(FarcHeaderTable, LookUpByArchivePath)
{
    // The key starts at "rom/", whatever stands before it, and is compared without regard to case;
    // it also needs ".farc" after it. Anything else, null included, gives 0, which callers have to
    // read as "length not known".
    const struct {
        const char* path;
        uint32_t length;
    } cases[] = {
        {"rom/2d/spr_c_cmn.farc", 30},
        {"./rom/2d/spr_c_cmn.farc", 30},
        {"ROM/2D/SPR_C_CMN.FARC", 30},
        {"data/rom/rob/mot_db.farc", 27},
        {"rom/resident.farc", 5747},
        {"rom/string_array.farc", 60},
        {"rom/auth_3d/cmn.farc", 4},
        {"rom/gm_chip_tbl.farc", 28},
        {"rom/2d/spr_unknown.farc", 0},
        {"2d/spr_c_cmn.farc", 0},
        {"rom/2d/spr_c_cmn", 0},
        {".farc/rom/2d/spr_c_cmn", 0},
        {nullptr, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(farc_header_length_lookup(c.path), c.length) << (c.path ? c.path : "null");
    // A name longer than any in the table is simply a miss.
    const std::string long_key = "rom/" + std::string(128, 'k') + ".farc";
    EXPECT_EQ(farc_header_length_lookup(long_key.c_str()), 0u);
    const std::string very_long = std::string(400, 'x') + "rom/resident.farc";
    EXPECT_EQ(farc_header_length_lookup(very_long.c_str()), 0u);  // only 255 characters are read
}

TEST(FarcHeaderProbe, RefusesUnknownMagicAndHeadersLargerThanTheFile)
{
    Bytes probe = {'F', 'A', 'r', 'C'};
    put_be32(probe, 4, 100);
    uint64_t header = 0;
    // The header takes 8 + 100 = 108 bytes. A file of exactly that size passes, and one of 107
    // bytes cannot hold its own header.
    EXPECT_TRUE(farc_header_probe(probe.data(), probe.size(), 108, &header));
    EXPECT_EQ(header, 108u);
    EXPECT_FALSE(farc_header_probe(probe.data(), probe.size(), 107, &header));
    // In 32 bits this length plus 8 would wrap to 7 and seem to fit; the 64-bit sum is larger than
    // the file and is refused.
    put_be32(probe, 4, 0xFFFFFFFFu);
    EXPECT_FALSE(farc_header_probe(probe.data(), probe.size(), 0xFFFFFFFFu, &header));
    // The lower-case magic is accepted as well, here with the 12 bytes of an empty archive.
    probe[3] = 'c';
    put_be32(probe, 4, 4);
    EXPECT_TRUE(farc_header_probe(probe.data(), probe.size(), 12, &header));
    probe[0] = 'P';
    EXPECT_FALSE(farc_header_probe(probe.data(), probe.size(), 12, &header));
    EXPECT_FALSE(farc_header_probe(probe.data(), 7, 12, &header));
}

// ---- Member streaming ----------------------------------------------------------------

// Stream state with its buffers, and the piece fields of a request.
struct StreamRig {
    // Two chunk buffers take turns: one receives the next read while the other is inflated.
    std::vector<uint8_t> chunk_a = std::vector<uint8_t>(kFarcChunkSize);
    std::vector<uint8_t> chunk_b = std::vector<uint8_t>(kFarcChunkSize);
    std::vector<uint8_t> inflate = std::vector<uint8_t>(kFarcInflateSize);
    FarcStream stream{};
    // These fields stand in for a request's own. target() passes their addresses, not their
    // values, so a callback can change the destination in the middle of a member.
    void* data = nullptr;
    uint64_t size = 0;
    uint64_t user_size = 0;
    FarcPieceCallback callback = nullptr;
    void* user = nullptr;

    // The stream keeps raw pointers into this rig's vectors, so a copied rig would still work on
    // the buffers of the first.
    StreamRig()
    {
        stream.chunks[0].base = chunk_a.data();
        stream.chunks[1].base = chunk_b.data();
        stream.inflate_buffer = inflate.data();
    }
    FarcPieceTarget target() { return {&data, &size, &user_size, &callback, &user}; }

    // What the platform does for a read: the archive's bytes at position into chunk current.
    void read(const Bytes& archive)
    {
        FarcChunk& chunk = stream.chunks[stream.current];
        ASSERT_EQ(stream.position % kFarcSector, 0u);
        ASSERT_EQ(chunk.read_length % kFarcSector, 0u);
        ASSERT_LE(chunk.read_length, kFarcChunkSize);
        // Reads are whole sectors, so the last one may reach past the end of the archive; the copy
        // stops there and leaves the rest of the buffer as it was.
        for (uint64_t i = 0; i < chunk.read_length && stream.position + i < archive.size(); ++i)
            chunk.base[i] = archive[stream.position + i];
        reads.push_back(chunk.read_length);
    }

    // Streams a compressed member through the chunk loop as the member steps do; false on
    // a failure (gzip error, too long, or stored bytes used up before the member ended).
    bool inflate_member(const Bytes& archive, uint64_t offset, uint64_t stored, uint64_t original)
    {
        // The order matters: the first call sets position and length, the read fills the chunk,
        // and the account step then takes it off the remaining bytes and makes the other chunk
        // current.
        farc_stream_first_chunk(stream, offset, stored);
        stream.destination = static_cast<uint8_t*>(data);
        read(archive);
        farc_stream_account(stream);
        stream.gzip.reset();
        stream.gzip.open(stream.inflate_buffer, uint32_t(kFarcInflateSize));
        // The limit turns a loop that makes no progress into a failed test instead of a hang.
        for (int guard = 0; guard < 1000; ++guard) {
            // A closed gzip stream alone is not success: the member must also have produced
            // exactly the announced number of bytes.
            if (stream.gzip.state == prj::GzipStream::kClosed) return stream.gzip.stream.total_out == original;
            // Kept in a variable because the account step changes the remaining count, and the end
            // of the round must act on the same answer as its start.
            const bool more = stream.remaining > 0;
            if (more) {
                farc_stream_next_chunk(stream);
                read(archive);
            }
            // The chunk that is not current was filled in the round before. It is inflated after
            // the next read has been made into the current one, so the two must never share a
            // buffer.
            if (!stream.chunks[stream.current ^ 1].inflated) {
                if (!farc_stream_inflate_chunk(stream, target(), original)) return false;
            } else if (!more) {
                return false;  // nothing left to feed and the member has not ended
            }
            // Comes last because it switches the current chunk; done earlier, the test above would
            // pick the chunk just read and skip the older one.
            if (more) farc_stream_account(stream);
        }
        return false;
    }

    std::vector<uint64_t> reads;
};

TEST(FarcStream, FirstChunkIsSectorAligned)
{
    StreamRig rig;
    // Offset 3000 is rounded down to sector start 2048, so the member begins 952 bytes into the
    // buffer. 952 + 100 = 1052 bytes are needed, which rounds up to one sector of 2048.
    farc_stream_first_chunk(rig.stream, 3000, 100);
    EXPECT_EQ(rig.stream.position, 2048u);
    EXPECT_EQ(rig.stream.chunks[0].read_length, 2048u);
    EXPECT_EQ(rig.stream.chunks[0].chunk_data, rig.chunk_a.data() + 952);
    EXPECT_EQ(rig.stream.chunks[0].chunk_length, 100u);
    farc_stream_account(rig.stream);
    EXPECT_EQ(rig.stream.remaining, 0u);

    // One byte more than a chunk holds: the first read takes the full 0x80000, and the single byte
    // left over still costs a whole sector.
    farc_stream_first_chunk(rig.stream, 0, 0x80001);
    EXPECT_EQ(rig.stream.chunks[0].read_length, 0x80000u);
    farc_stream_account(rig.stream);
    EXPECT_EQ(rig.stream.current, 1);
    farc_stream_next_chunk(rig.stream);
    EXPECT_EQ(rig.stream.position, 0x80000u);
    EXPECT_EQ(rig.stream.chunks[1].read_length, 2048u);
    EXPECT_EQ(rig.stream.chunks[1].chunk_length, 1u);
}

TEST(FarcStream, CompressedMemberArrivesWholeOverManyChunks)
{
    const Bytes text = sample_text(2 * 0x100000 + 4321);
    // Random-ish bytes keep the stored size above one chunk.
    Bytes noisy(1500000);
    uint32_t x = 7;
    // The top byte is used because the low bits of such a generator repeat after a short cycle,
    // which would let the data compress.
    for (auto& b : noisy) b = uint8_t((x = x * 1664525u + 1013904223u) >> 24);
    for (const Bytes* plain : std::initializer_list<const Bytes*>{&text, &noisy}) {
        // The start at 3001 is off any sector boundary, so the first chunk carries 3001 - 2048 =
        // 953 bytes that do not belong to the member.
        const FarcImage image = farc_image({{"m", *plain, true}}, true, 1, 3001);
        StreamRig rig;
        Bytes out(plain->size());
        rig.data = out.data();
        rig.size = out.size();
        ASSERT_TRUE(rig.inflate_member(image.bytes, image.offsets[0], image.sizes[0], plain->size()));
        EXPECT_EQ(out, *plain);
        // The leading 953 bytes count towards the reads, and the division rounds up. A stored size
        // of 1500000, for example, gives 1500953 bytes over chunks of 524288, which is 3 reads.
        EXPECT_EQ(rig.reads.size(), (image.sizes[0] + 953 + kFarcChunkSize - 1) / kFarcChunkSize);
    }
}

struct PieceLog {
    Bytes second = Bytes(1000);
    Bytes collected;  // every full piece that went to the second buffer
    int calls = 0;
    bool drop = false;
    // These point at the rig's own fields, so writing through them redirects the running stream.
    uint64_t* user_size = nullptr;
    void** data = nullptr;
};

void on_piece(void* user, void*)
{
    auto* log = static_cast<PieceLog*>(user);
    // On the first call the piece lies in the test's 16-byte buffer and second is still unused.
    // From then on second holds a full piece, which must be copied out before the stream writes
    // over it.
    if (log->calls > 0) log->collected.insert(log->collected.end(), log->second.begin(), log->second.end());
    if (log->calls++ == 0) {
        *log->data = log->drop ? nullptr : log->second.data();
        *log->user_size = 1000;
    }
}

TEST(FarcStream, PiecesAreRedirectedOrDroppedByTheCallback)
{
    const Bytes text = sample_text(5000);
    const FarcImage image = farc_image({{"m", text, true}});
    for (bool drop : {false, true}) {
        StreamRig rig;
        Bytes first(16);
        PieceLog log;
        log.drop = drop;
        log.user_size = &rig.user_size;
        log.data = &rig.data;
        rig.data = first.data();
        rig.size = 16;
        rig.user_size = 16;
        rig.callback = on_piece;
        rig.user = &log;
        // Holds for the dropped run too: the rest of the member is still inflated and counted, it
        // just goes nowhere.
        ASSERT_TRUE(rig.inflate_member(image.bytes, image.offsets[0], image.sizes[0], text.size()));
        EXPECT_TRUE(std::equal(first.begin(), first.end(), text.begin()));
        if (drop) {
            // With the destination null no further piece is filled, so the callback is not called
            // again.
            EXPECT_EQ(log.calls, 1);
            EXPECT_EQ(rig.data, nullptr);
        } else {
            // (5000 - 16) / 1000 gives 4 full pieces, so 5 calls with the first one. The remaining
            // 984 bytes never fill a piece and cause no call.
            const size_t full = (text.size() - 16) / 1000;
            EXPECT_EQ(log.calls, 1 + int(full));
            EXPECT_TRUE(std::equal(log.collected.begin(), log.collected.end(), text.begin() + 16));
            EXPECT_EQ(log.collected.size(), full * 1000);
            // The last piece is not full and stays in the buffer.
            EXPECT_TRUE(std::equal(text.begin() + 16 + full * 1000, text.end(), log.second.begin()));
        }
    }
}

TEST(FarcStream, TruncatedOrOverlongMembersFail)
{
    const Bytes text = sample_text(0x180000);
    const FarcImage image = farc_image({{"m", text, true}});
    Bytes out(text.size() + 4096);
    {
        StreamRig rig;  // stored bytes end before the member does
        rig.data = out.data();
        rig.size = text.size();
        // Half of the stored bytes run out while the gzip stream is still open, which is the case
        // where nothing is left to feed.
        EXPECT_FALSE(rig.inflate_member(image.bytes, image.offsets[0], image.sizes[0] / 2, text.size()));
    }
    // The first piece is exactly the announced size and the second has room to spare. With the
    // larger one only the announced size can stop the output, not the end of the buffer.
    for (const uint64_t piece : {text.size() - 100, text.size() + 4096}) {
        StreamRig rig;  // inflates to more than the index announces, into a piece that fits it or more
        // A known fill makes any byte written past the limit visible.
        std::fill(out.begin(), out.end(), uint8_t(0xEE));
        rig.data = out.data();
        rig.size = piece;
        EXPECT_FALSE(rig.inflate_member(image.bytes, image.offsets[0], image.sizes[0], text.size() - 100));
        // Nothing lands past the announced size.
        EXPECT_TRUE(std::all_of(out.begin() + long(text.size() - 100), out.end(), [](uint8_t b) { return b == 0xEE; }))
            << piece;
    }
    {
        StreamRig rig;  // not a gzip member at all
        Bytes junk = image.bytes;
        // Overwrites the first byte of the gzip signature, so the member fails at its header.
        junk[image.offsets[0]] = 0;
        rig.data = out.data();
        rig.size = text.size();
        EXPECT_FALSE(rig.inflate_member(junk, image.offsets[0], image.sizes[0], text.size()));
    }
}

}  // namespace
