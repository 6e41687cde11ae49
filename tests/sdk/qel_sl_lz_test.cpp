// "SLLZ" containers: the header, both methods' bodies bit for bit, the encoders' search
// rules, the one-shot and streaming decoders, and damaged containers.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <set>
#include <string>

#include "sl/qel_sl_lz.h"
#include "sl/qel_sl_shared_state.h"
#include "tests/sdk/sdk_log_capture.h"
#include "tools/datagen/gzip_member.h"
#include "tools/datagen/sllz_writer.h"

namespace {

using namespace test_support;
using qel::csl_lz_decoder;
using qel::sl::lz_compress_to;
using qel::sl::lz_encode;
using qel::sl::lz_encode_chunks;
using qel::sl::lz_get_header;
using qel::sl::lz_uncompress_to;

Bytes repeat(uint8_t byte, size_t n) { return Bytes(n, byte); }

Bytes concat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Exactly-sized heap copies, so that a read or write past a block or the output is caught.
std::unique_ptr<uint8_t[]> copy_of(const uint8_t* data, size_t n)
{
    // An empty input still gets a real one-byte block, so the decoder is handed a valid pointer
    // with size 0. The copy is skipped then, since an empty vector's data() may be null.
    std::unique_ptr<uint8_t[]> block(new uint8_t[n ? n : 1]);
    if (n) std::memcpy(block.get(), data, n);
    return block;
}

// The defaulted comparison covers result and output together, so one EXPECT_EQ checks both.
struct Decoded {
    int32_t result;
    Bytes output;
    bool operator==(const Decoded&) const = default;
};

// One-shot decoding into a block of exactly `capacity` bytes. A non-negative result counts as
// success: method 1 returns the output size, method 2 returns 0.
Decoded decode_once(const Bytes& container, uint32_t capacity)
{
    auto in = copy_of(container.data(), container.size());
    std::unique_ptr<uint8_t[]> out(new uint8_t[capacity ? capacity : 1]);
    const int32_t r = lz_uncompress_to(out.get(), capacity, in.get(), container.size());
    // On success the whole capacity is copied, not just the declared size. A caller whose capacity
    // is larger must compare only the declared part, because the rest was never written.
    return {r, Bytes(out.get(), out.get() + (r >= 0 ? capacity : 0))};
}

// A result of 0 means finished, 1 means more input is wanted and E_FAIL means refused. The output
// is filled only for 0, so a waiting or failed decode leaves it empty.
struct Streamed {
    int32_t result;
    Bytes output;
    std::set<uint16_t> states;  // after every call that asked for more
};

// `decode` with the first `first` bytes, then `process` with blocks of `step` bytes while
// the decoder asks for more and bytes remain.
Streamed decode_stream(const Bytes& container, uint32_t capacity, size_t first, size_t step, uint8_t* scratch)
{
    csl_lz_decoder decoder;
    // A null scratch keeps whatever buffer the constructor took from the shared state, which is
    // none unless a test has put one there.
    if (scratch) decoder.chunk_buffer = scratch;
    std::unique_ptr<uint8_t[]> out(new uint8_t[capacity ? capacity : 1]);
    // A damaged container can be shorter than the requested first block.
    first = std::min(first, container.size());
    auto block = copy_of(container.data(), first);
    Streamed s{decoder.decode(out.get(), capacity, block.get(), static_cast<uint32_t>(first)), {}, {}};
    // Leaving the loop with result 1 means the bytes ran out while the decoder still wanted more;
    // the damage tests call this waiting.
    for (size_t at = first; s.result == 1 && at < container.size(); at += step) {
        s.states.insert(decoder.state);
        const size_t n = std::min(step, container.size() - at);
        // Assigning the new block frees the previous one before `process` runs, so a decoder that
        // kept a pointer into an earlier block would read freed memory.
        block = copy_of(container.data() + at, n);
        s.result = decoder.process(block.get(), static_cast<uint32_t>(n));
    }
    if (s.result == 0) s.output.assign(out.get(), out.get() + capacity);
    return s;
}

Bytes text(size_t n) { return sample_text(n); }

// The 16-byte header fields as a little-endian writer lays them out.
Bytes header_bytes(uint8_t method, uint32_t uncompressed, uint32_t container)
{
    // With an empty body just the 16 header bytes come out, while the size fields claim whatever
    // the caller passes.
    SllzHeader h;
    h.method = method;
    h.uncompressed = uncompressed;
    h.container = container;
    return sllz_container(h, {});
}

class QelSlLz : public ::testing::Test {
protected:
    sdk_test::LogCapture log_;  // failed checks go on; SDK lines are collected
    // Gathers a method 2 chunk that is split over several blocks. It holds 65536 bytes, the most
    // input that the encoder puts into one chunk.
    alignas(16) uint8_t scratch_[65536];
};

// ---- header ----

TEST_F(QelSlLz, HeaderNeedsMagicAndVersionInItsByteOrder)
{
    SllzHeader big;
    big.big_endian = true;
    big.uncompressed = 0x01020304;
    big.container = 0x0A0B0C0D;
    const Bytes be = sllz_container(big, {});
    // The layout is the magic, a byte-order flag (1 for big-endian), the method, a 16-bit version
    // of 16, the uncompressed size and the container size.
    EXPECT_EQ(be, (Bytes{'S', 'L', 'L', 'Z', 1, 1, 0, 16, 1, 2, 3, 4, 10, 11, 12, 13}));
    const auto* h = lz_get_header(be.data(), be.size());
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->uncompressed_size(), 0x01020304u);
    // The claimed container is far larger than the 16 bytes given, and the header is still
    // returned. Checking the sizes against the real data is left to the decoders.
    EXPECT_EQ(h->container_size(), 0x0A0B0C0Du);

    const Bytes le = header_bytes(2, 0x01020304, 0x0A0B0C0D);
    EXPECT_EQ(le, (Bytes{'S', 'L', 'L', 'Z', 0, 2, 16, 0, 4, 3, 2, 1, 13, 12, 11, 10}));
    ASSERT_NE(lz_get_header(le.data(), le.size()), nullptr);
    EXPECT_EQ(lz_get_header(le.data(), le.size())->container_size(), 0x0A0B0C0Du);

    struct Case {
        const char* name;
        Bytes bytes;
    };
    Bytes swapped_version = le;
    swapped_version[4] = 1;  // big-endian, but the version still reads 0x1000
    Bytes version_17 = le;
    version_17[6] = 17;
    Bytes magic = le;
    magic[3] = 'z';
    const Case rejected[] = {{"version read in the wrong order", swapped_version},
                             {"version 17", version_17},
                             {"magic", magic},
                             {"15 bytes", Bytes(le.begin(), le.end() - 1)}};
    for (const Case& c : rejected) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(lz_get_header(c.bytes.data(), c.bytes.size()), nullptr);
    }
    // A null pointer is refused even with a size that would be enough.
    EXPECT_EQ(lz_get_header(nullptr, 16), nullptr);
}

TEST_F(QelSlLz, BigEndianContainerDecodes)
{
    // lz_match takes the length first, then the distance. Four bytes from two back repeat "ab"
    // twice, which gives the six bytes declared below.
    const std::vector<LzToken> tokens = {lz_literal('a'), lz_literal('b'), lz_match(4, 2)};
    SllzHeader h;
    h.big_endian = true;
    h.uncompressed = 6;
    const Bytes container = sllz_container(h, sllz_lz_body(tokens));
    const Decoded d = decode_once(container, 6);
    EXPECT_EQ(d.result, 6);
    EXPECT_EQ(d.output, to_bytes("ababab"));
    // Seventeen bytes, the header and one body byte, is the smallest first block that `decode`
    // accepts; a block of 16 is refused as too small.
    EXPECT_EQ(decode_stream(container, 6, 17, 1, nullptr).output, to_bytes("ababab"));
}

TEST_F(QelSlLz, LoadBufferFormsRefuseBadInput)
{
    // The header itself is well formed; it is refused because only 15 of its 16 bytes are passed.
    const Bytes bad = header_bytes(1, 4, 20);
    EXPECT_EQ(qel::sl::lz_uncompress(bad.data(), 15), nullptr);
    EXPECT_EQ(log_.text(), "[!qel_lib         !]qel::sl::lz_uncompress header format error\n");
    const Bytes input = text(100);
    // 17 is refused as a size and 3 as a method. The same limits are checked on lz_compress_to
    // further down.
    EXPECT_EQ(qel::sl::lz_compress(input.data(), 17, 1), nullptr);
    EXPECT_EQ(qel::sl::lz_compress(input.data(), 100, 3), nullptr);
}

// ---- method 1 ----

TEST_F(QelSlLz, EightTokensTakeTwoFlagBytes)
{
    // Flag byte 0x01 covers all eight tokens; the second flag byte (0) stands between the
    // data of tokens 7 and 8 and none of its bits is used.
    const Bytes container = {'S', 'L', 'L', 'Z', 0, 1, 16, 0, 10, 0, 0, 0, 27, 0, 0, 0,
                             0x01, 'a', 'b', 'c', 'd', 'e', 'f', 'g', 0x00, 0x20, 0x00};
    // Flag bits are used from the top, 0 for a literal and 1 for a match. A match is a
    // little-endian 16-bit value with length - 3 in the low four bits and distance - 1 in the
    // upper twelve, so (3, 3) is 0x0020, stored as 0x20 0x00.
    EXPECT_EQ(sllz_lz({lz_literal('a'), lz_literal('b'), lz_literal('c'), lz_literal('d'), lz_literal('e'),
                       lz_literal('f'), lz_literal('g'), lz_match(3, 3)}),
              container);
    const Decoded d = decode_once(container, 10);
    EXPECT_EQ(d.result, 10);
    // Seven literals, then the last three of them again: 7 + 3 = 10, the declared size.
    EXPECT_EQ(d.output, to_bytes("abcdefgefg"));
}

TEST_F(QelSlLz, OverlappingMatchesCopyByteByByte)
{
    // Distance 1 with length 18 reads bytes that the same match has just written. A block copy
    // would pick up output that does not exist yet and fail here.
    const Bytes container = sllz_lz({lz_literal('x'), lz_literal('y'), lz_match(18, 1), lz_match(5, 3)});
    const Decoded d = decode_once(container, 25);
    EXPECT_EQ(d.result, 25);
    // The second match starts three back and runs five long, so its last two bytes come from its
    // own first two. In all 2 + 18 + 5 = 25 bytes.
    EXPECT_EQ(d.output, to_bytes("xy" + std::string(18, 'y') + "yyy" + "yy"));
}

TEST_F(QelSlLz, EncoderDoublesARunAndEndsOnAZeroFlagByte)
{
    // A run of 60: three literals, then matches never longer than their distance (3, 6, 12,
    // 18) up to the 18-byte limit; the eighth token's flag byte ends the body as 0.
    const Bytes expected = sllz_lz({lz_literal('a'), lz_literal('a'), lz_literal('a'), lz_match(3, 3), lz_match(6, 6),
                                    lz_match(12, 12), lz_match(18, 18), lz_match(18, 18)});
    // 0x1F is 00011111: three literals, then five matches. (6, 6) gives 5 * 16 + 3 = 0x53, (12,
    // 12) gives 0xB9 and (18, 18) gives 0x11F, stored as 0x1F 0x01. The lone 0x00 before the last
    // pair is the next flag byte, loaded as soon as the eighth bit is used.
    EXPECT_EQ(Bytes(expected.begin() + 16, expected.end()),
              (Bytes{0x1F, 'a', 'a', 'a', 0x20, 0x00, 0x53, 0x00, 0xB9, 0x00, 0x1F, 0x01, 0x00, 0x1F, 0x01}));
    const Bytes input = repeat('a', 60);
    Bytes out(60);
    // The result counts the header too: 16 + 15 body bytes = 31.
    ASSERT_EQ(lz_encode(out.data(), 60, input.data(), 60), 31);
    out.resize(31);
    EXPECT_EQ(out, expected);
}

TEST_F(QelSlLz, EncoderTakesTheClosestOfEqualMatches)
{
    // Ten equal bytes and a different one: three literals, a match of 3 at distance 3 and
    // one of 4 at distance 4, then the literal.
    const Bytes input = concat({repeat('a', 10), to_bytes("b"), repeat('a', 60)});
    Bytes out(input.size());
    const int32_t size = lz_encode(out.data(), static_cast<uint32_t>(out.size()), input.data(),
                                   static_cast<uint32_t>(input.size()));
    ASSERT_GT(size, 0);
    // At position 6 four bytes of the run remain, and distances 4, 5 and 6 all offer a match of 4.
    // The encoder must pick 4, the nearest.
    const Bytes prefix = sllz_lz_body({lz_literal('a'), lz_literal('a'), lz_literal('a'), lz_match(3, 3),
                                       lz_match(4, 4), lz_literal('b')});
    // Six tokens fill only the top six flag bits (000110, so 0x18). The low two belong to tokens
    // after the "b", which this test does not fix, so they are masked off.
    EXPECT_EQ(out[16] & 0xFC, prefix[0]);
    // Eight data bytes follow the flag byte: three literals, two matches of two bytes each and the
    // "b".
    EXPECT_EQ(Bytes(out.begin() + 17, out.begin() + 25), Bytes(prefix.begin() + 1, prefix.end()));
    EXPECT_EQ(decode_once(Bytes(out.begin(), out.begin() + size), static_cast<uint32_t>(input.size())).output, input);
}

TEST_F(QelSlLz, EncoderReachesBackExactly4096Bytes)
{
    // Eighteen bytes, a gap, and the same eighteen bytes again: at distance 4096 they are one
    // match (0xFF 0xFF); one byte further they are out of the window.
    const Bytes head = to_bytes("0123456789ABCDEFGH");
    // The distance between the two heads is the gap plus the 18 bytes of the first one, so these
    // gaps give 4096 and 4097.
    for (size_t gap : {4096u - 18u, 4097u - 18u}) {
        SCOPED_TRACE(gap);
        const Bytes input = concat({head, repeat(0, gap), head});
        Bytes out(input.size());
        const int32_t size = lz_encode(out.data(), static_cast<uint32_t>(out.size()), input.data(),
                                       static_cast<uint32_t>(input.size()));
        ASSERT_GT(size, 0);
        out.resize(size);
        // Both fields are at their maximum: 15 + 3 = 18 for the length and 4095 + 1 = 4096 for the
        // distance. The input holds no 0xFF byte, so no literal can imitate the pair.
        const Bytes far_match = {0xFF, 0xFF};
        const bool found = std::search(out.begin() + 16, out.end(), far_match.begin(), far_match.end()) != out.end();
        EXPECT_EQ(found, gap == 4096u - 18u);
        // Out of the window the bytes must still be encoded some other way, so the round trip is
        // checked for both gaps.
        EXPECT_EQ(decode_once(out, static_cast<uint32_t>(input.size())).output, input);
    }
}

// ---- method 2 ----

TEST_F(QelSlLz, ChunkEncoderStoresWhatDeflateCannotShrink)
{
    const Bytes random = noise(65536, 7);
    // Each part becomes its own chunk: 65536 bytes of noise, 65536 of text and a short last one of
    // 100.
    const Bytes input = concat({random, text(65536), repeat('z', 100)});
    Bytes out(input.size());
    const int32_t size = lz_encode_chunks(out.data(), static_cast<uint32_t>(out.size()), input.data(),
                                          static_cast<uint32_t>(input.size()));
    ASSERT_GT(size, 0);
    out.resize(size);
    EXPECT_EQ(Bytes(out.begin(), out.begin() + 16), header_bytes(2, static_cast<uint32_t>(input.size()), size));
    // Stored: bit 23 and the size 65541; the payload is the raw chunk.
    EXPECT_EQ(Bytes(out.begin() + 16, out.begin() + 21), (Bytes{0x81, 0x00, 0x05, 0xFF, 0xFF}));
    // The payload starts at 21, after 16 header bytes and the chunk's own 5. The last two of those
    // hold the uncompressed size minus one, which is how 65536 fits into 16 bits as 0xFFFF.
    EXPECT_EQ(Bytes(out.begin() + 21, out.begin() + 21 + 65536), random);
    // Deflated: a zlib stream with a 4 KiB window at the highest level.
    const uint8_t* second = out.data() + 21 + 65536;
    // A clear top bit marks the chunk as deflated; the other 23 bits of the field are its size.
    EXPECT_EQ(second[0] & 0x80, 0);
    EXPECT_EQ(second[3], 0xFF);
    EXPECT_EQ(second[4], 0xFF);
    // In a zlib header the low four bits, 8, name deflate, and the high four give the window as
    // 2^(4 + 8) = 4096 bytes.
    EXPECT_EQ(second[5], 0x48);
    EXPECT_EQ(second[6] & 0xC0, 0xC0);
    // The chunk size includes its five header bytes, so adding it to the chunk's start leads
    // straight to the next chunk.
    const uint32_t second_size = (second[0] & 0x7F) << 16 | second[1] << 8 | second[2];
    const uint8_t* third = second + second_size;
    EXPECT_EQ(third[3] << 8 | third[4], 99);
    // The last chunk ends exactly where the container does; no end marker follows it.
    EXPECT_EQ(third + ((third[0] & 0x7F) << 16 | third[1] << 8 | third[2]), out.data() + size);
    // The one-shot decoder returns 0 for method 2, not the number of bytes as it does for method
    // 1.
    EXPECT_EQ(decode_once(out, static_cast<uint32_t>(input.size())), (Decoded{0, input}));
}

TEST_F(QelSlLz, Exactly65536BytesAreOneChunk)
{
    const Bytes input = text(65536);
    Bytes out(input.size());
    const int32_t size = lz_encode_chunks(out.data(), 65536, input.data(), 65536);
    ASSERT_GT(size, 0);
    const uint32_t chunk = (out[16] & 0x7F) << 16 | out[17] << 8 | out[18];
    // The header and one chunk account for every byte, so a full chunk is not followed by an empty
    // second one.
    EXPECT_EQ(16 + chunk, static_cast<uint32_t>(size));
    EXPECT_EQ(out[19], 0xFF);
    EXPECT_EQ(out[20], 0xFF);
}

TEST_F(QelSlLz, EncodersFailRatherThanGrow)
{
    const Bytes random = noise(1000, 3);
    Bytes out(4096);
    // The room of 4096 would be ample. The call fails because noise cannot be packed into fewer
    // bytes than the 1000 that went in.
    EXPECT_EQ(lz_encode(out.data(), 4096, random.data(), 1000), E_FAIL);
    EXPECT_EQ(lz_encode_chunks(out.data(), 4096, random.data(), 1000), E_FAIL);
    // Compressible input into too little room: no byte past the room is written.
    const Bytes input = text(20000);
    for (uint32_t method : {1u, 2u}) {
        // Allocated at exactly the size passed, so a memory checker catches a write past the room
        // before the failure is returned.
        std::unique_ptr<uint8_t[]> small(new uint8_t[200]);
        EXPECT_EQ(lz_compress_to(small.get(), 200, input.data(), 20000, method), E_FAIL);
    }
    // Arguments.
    const Bytes zeros = repeat(0, 26);
    // Even zeros cannot gain here: 16 header bytes, 5 chunk header bytes and the 6 bytes of a zlib
    // header and check value already make 27, more than the input's 26.
    EXPECT_EQ(lz_encode_chunks(out.data(), 4096, zeros.data(), 26), E_FAIL);
    EXPECT_EQ(lz_compress_to(out.data(), 17, input.data(), 20000, 1), E_FAIL);
    // Only 1 and 2 are methods, so the numbers on either side of them are refused.
    EXPECT_EQ(lz_compress_to(out.data(), 4096, input.data(), 2000, 3), E_FAIL);
    EXPECT_EQ(lz_compress_to(out.data(), 4096, input.data(), 2000, 0), E_FAIL);
    EXPECT_EQ(lz_encode(out.data(), 4096, input.data(), 0), E_FAIL);
}

TEST_F(QelSlLz, ZlibHelpers)
{
    const Bytes input = text(30000);
    Bytes packed(30000);
    // The size goes in as the room available and comes back as the bytes written.
    uint32_t packed_size = 30000;
    ASSERT_EQ(qel::sl::zlib_compress_block(packed.data(), &packed_size, input.data(), 30000), Z_OK);
    EXPECT_EQ(packed[0], 0x48);  // window bits 12
    Bytes check(30000);
    uLongf check_size = 30000;
    // zlib's own uncompress reads the stream back, so this does not depend on the SDK's decoder.
    ASSERT_EQ(uncompress(check.data(), &check_size, packed.data(), packed_size), Z_OK);
    EXPECT_EQ(check, input);
    std::unique_ptr<uint8_t[]> small(new uint8_t[10]);
    uint32_t small_size = 10;
    EXPECT_EQ(qel::sl::zlib_compress_block(small.get(), &small_size, input.data(), 30000), Z_BUF_ERROR);

    struct Case {
        // `produced` is compared for Z_OK and Z_BUF_ERROR only; the zeros in the Z_DATA_ERROR rows
        // are placeholders.
        const char* name;
        Bytes stream;
        uint32_t room;
        int32_t result;
        uint32_t produced;
    };
    packed.resize(packed_size);
    Bytes trailing = packed;
    trailing.insert(trailing.end(), {1, 2, 3});
    const Bytes wide = zlib_wrapped(input);  // a 32 KiB window
    // Truncated input and a stream that wants a dictionary both come back as Z_DATA_ERROR. In this
    // table Z_BUF_ERROR therefore means one thing, that the output room ran out.
    const Case cases[] = {
        {"whole, trailing bytes unread", trailing, 30000, Z_OK, 30000},
        {"32 KiB window", wide, 30000, Z_OK, 30000},
        {"input ends early", Bytes(packed.begin(), packed.end() - 10), 30000, Z_DATA_ERROR, 0},
        {"room runs out", packed, 29999, Z_BUF_ERROR, 29999},
        {"room runs out, 32 KiB window", wide, 20000, Z_BUF_ERROR, 20000},
        {"preset dictionary", zlib_needing_dictionary(wide), 30000, Z_DATA_ERROR, 0},
        {"not zlib", to_bytes("plain text, no zlib wrapper"), 30000, Z_DATA_ERROR, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto in = copy_of(c.stream.data(), c.stream.size());
        std::unique_ptr<uint8_t[]> out(new uint8_t[c.room]);
        // Both counts are read and written: room in and bytes produced out, input size in and
        // bytes consumed out.
        uint32_t produced = c.room;
        uint32_t consumed = static_cast<uint32_t>(c.stream.size());
        EXPECT_EQ(qel::sl::zlib_uncompress_block(out.get(), &produced, in.get(), &consumed), c.result);
        if (c.result == Z_OK) {
            EXPECT_EQ(produced, c.produced);
            EXPECT_EQ(Bytes(out.get(), out.get() + produced), input);
        }
        if (c.result == Z_BUF_ERROR) {
            // When the room runs out, all of it has been filled first: 29999 of 30000 bytes, or
            // 20000 of them.
            EXPECT_EQ(produced, c.produced);
        }
    }
    uint32_t produced = 30000;
    uint32_t consumed = static_cast<uint32_t>(trailing.size());
    Bytes out(30000);
    ASSERT_EQ(qel::sl::zlib_uncompress_block(out.data(), &produced, trailing.data(), &consumed), Z_OK);
    // The three bytes appended after the stream are not counted, so a caller can tell where the
    // stream ended.
    EXPECT_EQ(consumed, packed_size);
}

// ---- round trips ----

TEST_F(QelSlLz, RoundTripsInBothMethodsWholeAndByteByByte)
{
    struct Case {
        const char* name;
        Bytes data;
    };
    // 391731 bytes in all, which method 2 splits into six chunks, the last of 64051 bytes. The
    // parts do not line up with the 65536-byte chunks, so some chunks mix text, noise and zeros.
    Bytes mixed = concat({text(70000), noise(5000, 11), repeat(0, 120000), text(3 * 65536 + 123)});
    const Case cases[] = {
        {"text", text(5000)},
        {"one chunk exactly", text(65536)},
        {"several chunks with noise", mixed},
        {"a long run", repeat(0xEE, 200000)},
    };
    for (const Case& c : cases) {
        for (uint32_t method : {1u, 2u}) {
            SCOPED_TRACE(std::string(c.name) + " method " + std::to_string(method));
            const uint32_t n = static_cast<uint32_t>(c.data.size());
            // The room equals the input size, so the encoder has to make the data smaller to
            // succeed at all.
            Bytes packed(n);
            const int32_t size = lz_compress_to(packed.data(), n, c.data.data(), n, method);
            ASSERT_GT(size, 0);
            packed.resize(size);
            EXPECT_EQ(packed[5], method);
            EXPECT_EQ(decode_once(packed, n), (Decoded{method == 1 ? static_cast<int32_t>(n) : 0, c.data}));
            // Given everything at once the decoder needs no scratch buffer, because whole chunks
            // are decoded straight from the block.
            const Streamed whole = decode_stream(packed, n, packed.size(), 1, nullptr);
            EXPECT_EQ(whole.result, 0);
            EXPECT_EQ(whole.output, c.data);
            // Every single byte costs an allocation and a call, so this form runs only on the
            // smaller containers.
            if (packed.size() < 40000) {
                const Streamed bytes = decode_stream(packed, n, 17, 1, scratch_);
                EXPECT_EQ(bytes.result, 0);
                EXPECT_EQ(bytes.output, c.data);
            }
            // Blocks of 777 bytes cut chunk headers and payloads at changing places, so split
            // chunks have to be gathered in the scratch buffer.
            const Streamed blocks = decode_stream(packed, n, 1000, 777, scratch_);
            EXPECT_EQ(blocks.result, 0);
            EXPECT_EQ(blocks.output, c.data);
        }
    }
}

// ---- streaming decoder ----

TEST_F(QelSlLz, StreamingPassesThroughEveryState)
{
    // The 8th token is a literal (its flag byte comes between flag bit and literal) and the
    // 16th a match (likewise between flag bit and match bytes).
    std::vector<LzToken> tokens = lz_literals("abcdef");
    // This is the 7th token; it copies "efe". The "g" after it is the 8th and uses the last bit of
    // the first flag byte.
    tokens.push_back(lz_match(3, 2));
    tokens.push_back(lz_literal('g'));
    for (const LzToken& t : lz_literals("hijklmn")) tokens.push_back(t);
    tokens.push_back(lz_match(5, 4));
    tokens.push_back(lz_literal('o'));
    const Bytes container = sllz_lz(tokens);
    // 6 + 3 + 1 + 7 + 5 + 1 = 23 bytes.
    const uint32_t n = lz_output_length(tokens);
    const Decoded once = decode_once(container, n);
    ASSERT_EQ(once.result, static_cast<int32_t>(n));

    const Streamed whole = decode_stream(container, n, container.size(), 1, nullptr);
    EXPECT_EQ(whole.result, 0);
    EXPECT_EQ(whole.output, once.output);
    // With one byte per call the decoder has to stop and resume between any two body bytes.
    const Streamed bytes = decode_stream(container, n, 17, 1, nullptr);
    EXPECT_EQ(bytes.result, 0);
    EXPECT_EQ(bytes.output, once.output);
    // The set holds the state at each pause. A value missing from it would mean that one of the
    // resume points was never exercised.
    EXPECT_EQ(bytes.states, (std::set<uint16_t>{1, 2, 3, 4, 5}));
}

TEST_F(QelSlLz, StreamingRefusesBadStartsWithItsMessages)
{
    const Bytes container = sllz_lz(lz_literals("hello"));
    Bytes bad_magic = container;
    bad_magic[3] = 'X';
    // A container of another version is no container to read, also when it arrives in blocks
    // (the one-shot decoders refuse it too, so that every reader of an archive entry agrees).
    Bytes bad_version = container;
    bad_version[6] = 15;
    struct Case {
        const char* name;
        Bytes first;
        uint32_t capacity;
        std::string log;
    };
    // The "hello" container holds five bytes, so a capacity of 4 is one short. The row with 16
    // bytes has a valid header but no body byte.
    const Case cases[] = {
        {"16 bytes", Bytes(container.begin(), container.begin() + 16), 5,
         "[!qel_lib         !]qel::csl_lz_decoder::decode too small block\n"},
        {"magic", bad_magic, 5, "[!qel_lib         !]qel::csl_lz_decoder::decode header format error\n"},
        {"version", bad_version, 5, "[!qel_lib         !]qel::csl_lz_decoder::decode header format error\n"},
        {"capacity", container, 4, "[!qel_lib         !]qel::csl_lz_decoder::decode decode buffer size error\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log_.clear();
        csl_lz_decoder decoder;
        Bytes out(8);
        EXPECT_EQ(decoder.decode(out.data(), c.capacity, c.first.data(), static_cast<uint32_t>(c.first.size())),
                  E_FAIL);
        // Just the start of the log is compared, since further lines may follow the message, as
        // the header dump does after a wrong magic.
        EXPECT_EQ(log_.text().substr(0, c.log.size()), c.log);
    }
    // The magic error dumps the 16 header bytes.
    log_.clear();
    csl_lz_decoder decoder;
    Bytes out(8);
    decoder.decode(out.data(), 8, bad_magic.data(), static_cast<uint32_t>(bad_magic.size()));
    // 0x58 is the "X" written over the last letter of the magic; the byte-order flag, the method
    // and the version follow it.
    EXPECT_NE(log_.text().find("0x53, 0x4c, 0x4c, 0x58, 0x00, 0x01, 0x10, 0x00"), std::string::npos) << log_.text();
}

TEST_F(QelSlLz, ProcessOutsideADecodeIsRefused)
{
    // Two lines are expected, the decoder's message and the failed check's own. The capture lets
    // execution go on after the check, so the return value can be tested too.
    const std::string finished_line = "[!qel_lib         !]qel::csl_lz_decoder::process called finished process!!\n"
                                      "sdk/qel_lib4/source/sl/qel_csl_lz_decoder(246): (DEBUG_BREAK)\n";
    uint8_t byte = 0;
    {
        csl_lz_decoder before;
        // No decode has been started, yet the result is 0, the same as for a finished one. A
        // caller cannot tell the two apart from the result alone.
        EXPECT_EQ(before.process(&byte, 1), 0);
        EXPECT_EQ(log_.text(), finished_line);
    }
    log_.clear();
    const Bytes container = sllz_lz(lz_literals("done"));
    csl_lz_decoder after;
    Bytes out(4);
    ASSERT_EQ(after.decode(out.data(), 4, container.data(), static_cast<uint32_t>(container.size())), 0);
    // The extra byte is ignored and the same two lines are logged as for a decoder that was never
    // started.
    EXPECT_EQ(after.process(&byte, 1), 0);
    EXPECT_EQ(log_.text(), finished_line);
    EXPECT_EQ(out, to_bytes("done"));
}

TEST_F(QelSlLz, SharedChunkScratchHasOneOwner)
{
    // The shared state keeps the pointer to the common chunk buffer at the start of this field.
    void** slot = reinterpret_cast<void**>(qel::sl::current_state()->file_system_1a0);
    // The test lends its own buffer to the slot, so the slot has to be empty beforehand.
    ASSERT_EQ(*slot, nullptr);
    *slot = scratch_;
    const Bytes data = text(3000);
    const Bytes container = sllz_chunks({sllz_deflated(data)});
    {
        csl_lz_decoder first;
        EXPECT_EQ(first.holds_shared_buffer, 1);
        EXPECT_EQ(first.chunk_buffer, scratch_);
        // The constructor takes the pointer out of the slot, and the empty slot is what tells
        // later decoders that the buffer is in use.
        EXPECT_EQ(*slot, nullptr);
        csl_lz_decoder second;
        EXPECT_EQ(second.holds_shared_buffer, 0);
        EXPECT_EQ(second.chunk_buffer, nullptr);
        // Without a scratch buffer a split chunk cannot be gathered; a whole one decodes in place.
        Bytes out(3000);
        // The first 100 bytes hold only part of the single chunk. With nowhere to keep them until
        // the rest arrives, the decoder fails at once instead of asking for more.
        EXPECT_EQ(second.decode(out.data(), 3000, container.data(), 100), E_FAIL);
        csl_lz_decoder third;
        EXPECT_EQ(third.decode(out.data(), 3000, container.data(), static_cast<uint32_t>(container.size())), 0);
        EXPECT_EQ(out, data);
        // The owner gathers the split chunk in the shared buffer.
        Bytes out2(3000);
        // The same 100 bytes give 1 here because this decoder owns the buffer and can wait for the
        // rest.
        ASSERT_EQ(first.decode(out2.data(), 3000, container.data(), 100), 1);
        EXPECT_EQ(first.process(container.data() + 100, static_cast<uint32_t>(container.size() - 100)), 0);
        EXPECT_EQ(out2, data);
    }
    // Leaving the scope destroys the owner, which puts the buffer back. The slot is then cleared,
    // since scratch_ ends with the fixture and later decoders would otherwise pick up a dead
    // pointer.
    EXPECT_EQ(*slot, scratch_);
    *slot = nullptr;
}

// ---- damaged containers ----

// What the streaming decoder makes of it: it fails, waits for more input, or finishes (it
// is fed blocks and has no use for the declared container size beyond a first block that
// holds the whole container).
enum class Stream { fails, waits, finishes };

// One damaged container with its expected outcomes. The one-shot decoder must refuse every row;
// the streaming decoder may differ, and also between one whole block and single bytes.
struct Damaged {
    const char* name;
    Bytes container;
    uint32_t capacity;
    Stream whole;  // the whole container as the first block
    Stream bytes;  // a first block of 17 bytes, then 1-byte blocks
};

std::vector<Damaged> damaged_containers()
{
    std::vector<Damaged> rows;
    // Builds a method 1 container whose declared output size need not match what its tokens
    // produce.
    const auto lz = [](std::vector<LzToken> tokens, uint32_t uncompressed) {
        SllzHeader h;
        h.uncompressed = uncompressed;
        return sllz_container(h, sllz_lz_body(tokens));
    };
    // Four tokens for nine bytes, "ab", "ababab" and "c", in a container of 22 bytes. The rows
    // below change one field of it at a time.
    const Bytes good1 = sllz_lz({lz_literal('a'), lz_literal('b'), lz_match(6, 2), lz_literal('c')});
    Bytes long_declared = good1;
    // Offset 12 is the container size, so this claims 23 bytes where 22 exist.
    put_le32(long_declared, 12, static_cast<uint32_t>(good1.size() + 1));
    Bytes short_declared = good1;
    put_le32(short_declared, 12, static_cast<uint32_t>(good1.size() - 1));
    Bytes tiny_declared = good1;
    put_le32(tiny_declared, 12, 8);
    Bytes method3 = good1;
    method3[5] = 3;
    Bytes byte_order = good1;
    // The version bytes 16 and 0 now read as 0x1000, which is no known version.
    byte_order[4] = 1;

    rows.push_back({"match before the output start", lz({lz_match(3, 1)}, 3), 3, Stream::fails, Stream::fails});
    rows.push_back({"distance past what was produced", lz({lz_literal('a'), lz_literal('b'), lz_match(3, 3)}, 5), 5,
                    Stream::fails, Stream::fails});
    // The encoding is legal, but only one byte has been produced when the match reaches 4096 back.
    rows.push_back({"distance 4096 early", lz({lz_literal('a'), lz_match(18, 4096)}, 19), 19, Stream::fails,
                    Stream::fails});
    // One literal and a match of five make six bytes, two more than declared.
    rows.push_back({"match past the declared size", lz({lz_literal('a'), lz_match(5, 1)}, 4), 4, Stream::fails,
                    Stream::fails});
    // Two of five bytes are produced. A first block with the whole container shows that nothing
    // more will come, while a decoder fed single bytes can only ask for more.
    rows.push_back({"tokens end before the declared size", lz({lz_literal('a'), lz_literal('b')}, 5), 5,
                    Stream::fails, Stream::waits});
    rows.push_back({"container cut short", Bytes(good1.begin(), good1.end() - 1), 9, Stream::waits, Stream::waits});
    // All the tokens are there, so the streaming decoder reaches nine bytes and finishes; the
    // one-shot decoder refuses because the declared size exceeds its input.
    rows.push_back({"declared container past the bytes", long_declared, 9, Stream::finishes, Stream::finishes});
    // The declared end falls just before the final "c". The first block covers that end and so
    // fails, while single bytes run on to the "c" and finish.
    rows.push_back({"declared container ends inside the body", short_declared, 9, Stream::fails, Stream::finishes});
    rows.push_back({"declared container below the header", tiny_declared, 9, Stream::fails, Stream::fails});
    // The largest 32-bit size against 64 bytes of room; a signed or wrapping comparison would let
    // it through.
    rows.push_back({"uncompressed size beyond the capacity", lz({lz_literal('a')}, 0xFFFFFFFF), 64, Stream::fails,
                    Stream::fails});
    rows.push_back({"unknown method", method3, 9, Stream::fails, Stream::fails});
    rows.push_back({"byte order flag on a little-endian header", byte_order, 9, Stream::fails, Stream::fails});

    const Bytes data = text(3000);
    const Bytes stream = zlib_wrapped(data);
    // The method 2 counterpart of the builder above; the declared output size is again independent
    // of the chunks.
    const auto chunks = [](uint32_t uncompressed, std::initializer_list<Bytes> chunk_bytes) {
        SllzHeader h;
        h.method = 2;
        h.uncompressed = uncompressed;
        return sllz_container(h, concat(chunk_bytes));
    };
    Bytes bad_check = stream;
    bad_check.back() ^= 0x55;  // the Adler-32 trailer
    Bytes bad_code = stream;
    // The two zlib header bytes stay intact, so the failure has to come from the deflate data and
    // not from the wrapper.
    for (size_t i = 10; i < 40; ++i) bad_code[i] = 0xFF;
    const Bytes good2 = sllz_chunks({sllz_deflated(data), sllz_stored(to_bytes("tail"))});
    Bytes big_payload(70000, 1);

    // A chunk size counts its own five header bytes, so 3 is impossible.
    rows.push_back({"chunk size below its header", chunks(3000, {sllz_chunk_bytes(sllz_deflated(data), 3)}), 3000,
                    Stream::fails, Stream::fails});
    // The true size is the stream plus 5; one more puts the chunk's end a byte past the container.
    rows.push_back({"chunk size past the container",
                    chunks(3000, {sllz_chunk_bytes(sllz_deflated(data), static_cast<uint32_t>(stream.size() + 6))}),
                    3000, Stream::waits, Stream::waits});
    rows.push_back({"chunk past the declared size", chunks(2999, {sllz_chunk_bytes(sllz_deflated(data))}), 2999,
                    Stream::fails, Stream::fails});
    // Ten payload bytes for a declared 20: copying by the declared size would read past the chunk.
    rows.push_back({"stored chunk shorter than its size",
                    chunks(20, {sllz_chunk_bytes({repeat(1, 10), 20, true})}), 20, Stream::fails, Stream::fails});
    // The output size of 65536 is allowed, but the 70000-byte payload would not fit the scratch
    // buffer.
    rows.push_back({"payload beyond 65536 bytes", chunks(65536, {sllz_chunk_bytes({big_payload, 65536, true})}),
                    65536, Stream::fails, Stream::fails});
    rows.push_back({"chunk fails its check value", chunks(3000, {sllz_chunk_bytes({bad_check, 3000, false})}), 3000,
                    Stream::fails, Stream::fails});
    rows.push_back({"chunk with broken codes", chunks(3000, {sllz_chunk_bytes({bad_code, 3000, false})}), 3000,
                    Stream::fails, Stream::fails});
    // One byte more is declared than the stream yields, and the next row declares one less, so
    // both sides of an exact match are covered.
    rows.push_back({"chunk inflates short", chunks(3001, {sllz_chunk_bytes({stream, 3001, false})}), 3001,
                    Stream::fails, Stream::fails});
    rows.push_back({"chunk inflates long", chunks(2999, {sllz_chunk_bytes({stream, 2999, false})}), 2999,
                    Stream::fails, Stream::fails});
    rows.push_back({"chunk needs a dictionary",
                    chunks(3000, {sllz_chunk_bytes({zlib_needing_dictionary(stream), 3000, false})}), 3000,
                    Stream::fails, Stream::fails});
    // Unlike the method 1 row whose tokens end early, this one waits even when the whole container
    // comes as the first block.
    rows.push_back({"chunks end before the declared size", chunks(4000, {sllz_chunk_bytes(sllz_deflated(data))}),
                    4000, Stream::waits, Stream::waits});
    rows.push_back({"chunk container cut short", Bytes(good2.begin(), good2.end() - 2), 3004, Stream::waits,
                    Stream::waits});
    return rows;
}

TEST_F(QelSlLz, DamagedContainersAreRejected)
{
    for (const Damaged& row : damaged_containers()) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(decode_once(row.container, row.capacity).result, E_FAIL);
        // Translates the expectation into the decoder's result: E_FAIL, 1 for more input wanted, 0
        // for finished.
        const auto expected = [](Stream s) { return s == Stream::fails ? E_FAIL : s == Stream::waits ? 1 : 0; };
        const int32_t whole = expected(row.whole);
        const int32_t bytes = expected(row.bytes);
        const size_t n = row.container.size();
        // The first block is the whole container, so `process` is never called in this form.
        EXPECT_EQ(decode_stream(row.container, row.capacity, n, 1, scratch_).result, whole);
        EXPECT_EQ(decode_stream(row.container, row.capacity, 17, 1, scratch_).result, bytes);
    }
}

TEST_F(QelSlLz, AFailedDecoderStaysFailed)
{
    // The match reaches two back when only the "a" exists. The literal after it is valid, so a
    // decoder that forgot its failure would accept that byte.
    const Bytes container = sllz_lz({lz_literal('a'), lz_match(3, 2), lz_literal('b')});
    csl_lz_decoder decoder;
    Bytes out(5);
    // Eighteen bytes are the header, the flag byte and the "a", which stops the decoder just
    // before the bad match.
    ASSERT_EQ(decoder.decode(out.data(), 5, container.data(), 18), 1);
    EXPECT_EQ(decoder.process(container.data() + 18, 2), E_FAIL);
    EXPECT_EQ(decoder.process(container.data() + 20, 1), E_FAIL);
}

TEST_F(QelSlLz, RandomDamageNeverEscapesTheBuffers)
{
    // Valid containers of both methods with a few bytes changed, and sometimes cut short:
    // every decode either fails or stays within its buffers, and where both the one-shot and
    // the streaming decoder succeed they agree.
    const Bytes data = concat({text(6000), repeat(9, 500), noise(300, 5), text(2000)});
    std::vector<Bytes> originals;
    for (uint32_t method : {1u, 2u}) {
        Bytes packed(data.size());
        const int32_t size = lz_compress_to(packed.data(), static_cast<uint32_t>(packed.size()), data.data(),
                                            static_cast<uint32_t>(data.size()), method);
        ASSERT_GT(size, 0);
        packed.resize(size);
        originals.push_back(packed);
    }
    // Built by hand so that a stored chunk between two deflated ones is damaged as well.
    originals.push_back(sllz_chunks({sllz_deflated(text(700)), sllz_stored(noise(300, 1)), sllz_deflated(text(900))}));
    // The seed is fixed, so every run damages the same bytes and a failure can be repeated.
    uint32_t seed = 12345;
    const auto next = [&seed](uint32_t bound) {
        seed = seed * 1103515245u + 12345u;
        // The low bits of such a generator repeat after very short cycles, so the lowest eight are
        // dropped.
        return (seed >> 8) % bound;
    };
    int agreed = 0;
    for (const Bytes& original : originals) {
        for (int round = 0; round < 300; ++round) {
            Bytes c = original;
            const uint32_t changes = 1 + next(4);
            // The XOR value is between 1 and 255 and never 0, so each change does alter its byte;
            // two changes may still hit the same one.
            for (uint32_t i = 0; i < changes; ++i) c[next(static_cast<uint32_t>(c.size()))] ^= 1 + next(255);
            // About one round in four loses its tail. At least 16 bytes stay, so the header is
            // always complete even if damaged.
            if (next(4) == 0) c.resize(16 + next(static_cast<uint32_t>(c.size() - 16)));
            const uint32_t capacity = static_cast<uint32_t>(data.size()) + 64;
            const Decoded once = decode_once(c, capacity);
            // The first block is 17 to 216 bytes and the later ones 1 to 300, so the cuts fall in
            // different places each round.
            const Streamed streamed = decode_stream(c, capacity, 17 + next(200), 1 + next(300), scratch_);
            EXPECT_TRUE(once.result == E_FAIL || once.result >= 0);
            EXPECT_TRUE(streamed.result == E_FAIL || streamed.result == 0 || streamed.result == 1);
            const auto* h = lz_get_header(c.data(), c.size());
            if (once.result >= 0 && streamed.result == 0 && h) {
                const uint32_t n = h->uncompressed_size();
                // Only the declared bytes are compared, because both buffers are larger and what
                // lies beyond was never written by either decoder.
                EXPECT_EQ(Bytes(once.output.begin(), once.output.begin() + n),
                          Bytes(streamed.output.begin(), streamed.output.begin() + n));
                ++agreed;
            }
        }
    }
    // If no damaged container ever decoded both ways, the comparison above would never have run
    // and the test would prove nothing about agreement.
    EXPECT_GT(agreed, 0);
}

}  // namespace
