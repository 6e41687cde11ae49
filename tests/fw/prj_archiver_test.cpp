// The byte-stream archiver: exact encodings, round trips through one field sequence, and
// reads that run out of input.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "fw/prj/prj_archiver.h"
#include "tests/support/module_heap_suite.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Returns a copy by value, so a test can keep or overwrite these bytes without touching the
// archiver.
Bytes written(const Archiver& ar) { return ar.buffer(); }

// A reader keeps its copy of the input in the module heap.
class PrjArchiver : public ModuleHeapSuite {};

// Pins the exact bytes of the format: fields follow one another with no tags or padding, least
// significant byte first.
TEST_F(PrjArchiver, WritesLittleEndianFields)
{
    Archiver ar;
    // Before the first write there is no storage to point at, so data() is null.
    EXPECT_EQ(ar.data(), nullptr);
    // 258 is 0x0102, so the low byte 0x02 comes out first, then 0x01 and two zeros.
    int32_t i32 = 258;
    // 1.0f has the bit pattern 0x3F800000, stored as 00 00 80 3F.
    float f = 1.0f;
    uint16_t u16 = 0xFFFF;
    int64_t i64 = -2;
    EXPECT_TRUE(ar.serialize(i32));
    EXPECT_TRUE(ar.serialize(f));
    EXPECT_TRUE(ar.serialize(u16));
    EXPECT_TRUE(ar.serialize(i64));
    EXPECT_EQ(written(ar), (Bytes{0x02, 0x01, 0x00, 0x00, 0x00, 0x00, 0x80, 0x3F, 0xFF, 0xFF,
                                  0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
    // 4 + 4 + 2 + 8 bytes.
    EXPECT_EQ(ar.size(), 18u);
    EXPECT_EQ(ar.data(), ar.buffer().data());
    EXPECT_FALSE(ar.skip(0));  // a writer cannot skip
}

TEST_F(PrjArchiver, RecordRoundTripsThroughOneFieldSequence)
{
    struct Record {
        bool flag = false;
        std::string name;
        Bytes counted;
        char c = 0;
        signed char sc = 0;
        unsigned char uc = 0;
        int16_t i16 = 0;
        uint32_t u32 = 0;
        uint64_t u64 = 0;
        float f = 0;
        // One byte longer than the four that are serialised; the fifth stays zero.
        char raw[5] = {};
        Bytes fixed;
    };
    // The same calls write on a writer and fill the record on a reader, so both directions share
    // one field order. The && chain stops at the first failure, so true means that all twelve
    // fields went through.
    auto fields = [](Archiver& ar, Record& r) {
        return ar.serialize(r.flag) && ar.serialize_fixed_string(r.name, 4) &&
               ar.serialize_vector(r.counted) && ar.serialize(r.c) && ar.serialize(r.sc) &&
               ar.serialize(r.uc) && ar.serialize(r.i16) && ar.serialize(r.u32) &&
               ar.serialize(r.u64) && ar.serialize(r.f) && ar.serialize_bytes(r.raw, 4, false) &&
               ar.serialize_fixed_vector(r.fixed, 3);
    };

    Record out;
    out.flag = true;
    out.name = "ab";
    out.counted = {7, 8, 9};
    out.c = 'z';
    out.sc = -128;
    out.uc = 255;
    out.i16 = -32768;
    out.u32 = 0xDEADBEEF;
    out.u64 = std::numeric_limits<uint64_t>::max() - 1;
    out.f = -0.15625f;
    // Copies four characters without a terminator, as the field carries raw bytes.
    std::memcpy(out.raw, "wxyz", 4);
    out.fixed = {1, 2, 3, 4, 5};  // cut to 3

    Archiver writer;
    ASSERT_TRUE(fields(writer, out));
    Bytes bytes = written(writer);
    // The first 10 bytes are the flag (1), the padded name (4), the 16-bit count (2) and its three
    // elements. Then come three single characters, the i16, u32, u64 and float, four raw bytes and
    // the vector cut to 3.
    ASSERT_EQ(bytes.size(), 10u + 3 + 2 + 4 + 8 + 4 + 4 + 3);
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 10),
              (Bytes{0x01, 0x61, 0x62, 0x00, 0x00, 0x03, 0x00, 7, 8, 9}));

    Archiver reader(bytes.size(), bytes.data());
    bytes.assign(bytes.size(), 0);  // the reader keeps its own copy
    Record in;
    // Six old elements must give way to the three stored ones, so the read has to replace the
    // contents and not append to them.
    in.counted = {1, 1, 1, 1, 1, 1};
    ASSERT_TRUE(fields(reader, in));
    EXPECT_EQ(in.flag, true);
    EXPECT_EQ(in.name, "ab");
    EXPECT_EQ(in.counted, out.counted);
    EXPECT_EQ(in.c, 'z');
    EXPECT_EQ(in.sc, -128);
    EXPECT_EQ(in.uc, 255);
    EXPECT_EQ(in.i16, -32768);
    EXPECT_EQ(in.u32, 0xDEADBEEFu);
    EXPECT_EQ(in.u64, out.u64);
    EXPECT_EQ(in.f, -0.15625f);
    EXPECT_EQ(std::string(in.raw, 4), "wxyz");
    EXPECT_EQ(in.fixed, (Bytes{1, 2, 3}));
    uint8_t more = 0;
    EXPECT_FALSE(reader.serialize(more));  // everything was consumed
}

TEST_F(PrjArchiver, CountedVectorsHoldAtMost0xFFFFElements)
{
    Archiver ar;
    // One element more than a 16-bit count can express. The refusal comes before any output, so
    // not even the count is left in the buffer.
    Bytes too_many(65536, 1);
    EXPECT_FALSE(ar.serialize_vector(too_many));
    EXPECT_EQ(ar.size(), 0u);

    Bytes most(65535, 2);
    Bytes empty;
    EXPECT_TRUE(ar.serialize_vector(most));
    EXPECT_TRUE(ar.serialize_vector(empty));
    // An empty vector still costs its two count bytes.
    EXPECT_EQ(ar.size(), 2u + 65535 + 2);

    Archiver reader(ar.size(), ar.data());
    Bytes a;
    // Starts non-empty to show that a stored count of zero clears the vector.
    Bytes b = {9};
    EXPECT_TRUE(reader.serialize_vector(a));
    EXPECT_TRUE(reader.serialize_vector(b));
    EXPECT_EQ(a, most);
    EXPECT_TRUE(b.empty());
}

TEST_F(PrjArchiver, FixedWidthReadsStopAtTheEnd)
{
    const Bytes input = {0x02, 0x10, 0x20, 0x30};
    Archiver reader(input.size(), input.data());
    // Starts true so that reading 0x02 has to store false.
    bool flag = true;
    EXPECT_TRUE(reader.serialize(flag));  // only the byte 1 reads as true
    EXPECT_FALSE(flag);

    uint32_t u32 = 77;
    // A fixed-width read is all or nothing: four bytes are wanted and three remain, so the target
    // keeps its 77.
    EXPECT_FALSE(reader.serialize(u32));  // three bytes left
    EXPECT_EQ(u32, 77u);
    uint16_t u16 = 0;
    EXPECT_TRUE(reader.serialize(u16));  // the position did not move
    EXPECT_EQ(u16, 0x2010);
    uint8_t u8 = 0;
    EXPECT_TRUE(reader.serialize(u8));
    EXPECT_EQ(u8, 0x30);
    // Unlike the integer above, a bool is set to false even when its read fails.
    flag = true;
    EXPECT_FALSE(reader.serialize(flag));
    EXPECT_FALSE(flag);

    Archiver none(0, nullptr);
    EXPECT_EQ(none.size(), 0u);
    EXPECT_FALSE(none.serialize(u8));
}

TEST_F(PrjArchiver, ByteRunsKeepWhatCouldBeRead)
{
    const Bytes text = {0x61, 0x00, 0x62, 0x63, 0x64};
    Archiver reader(text.size(), text.data());
    std::string s = "old";
    EXPECT_TRUE(reader.serialize_fixed_string(s, 4));
    // The text ends at the first zero byte; 0x62 and 0x63 after it are consumed but dropped.
    EXPECT_EQ(s, "a");  // all four bytes consumed
    // Only 0x64 is left of the three bytes asked for. It is still delivered, so a false result
    // does not mean an untouched string.
    EXPECT_FALSE(reader.serialize_fixed_string(s, 3));
    EXPECT_EQ(s, "d");

    const Bytes three = {1, 2, 3};
    Archiver raw(three.size(), three.data());
    uint8_t dest[6];
    // The fill value makes visible which bytes the next read writes.
    std::memset(dest, 0xEE, sizeof dest);
    // With true as the last argument a zero goes in at index 5, just past the requested length,
    // even though only three bytes arrive. The destination therefore needs room for the length
    // plus one.
    EXPECT_FALSE(raw.serialize_bytes(dest, 5, true));
    EXPECT_EQ(Bytes(dest, dest + 6), (Bytes{1, 2, 3, 0xEE, 0xEE, 0}));

    const Bytes counted = {4, 0, 9, 8};  // four announced, two there
    Archiver vec(counted.size(), counted.data());
    Bytes v;
    EXPECT_FALSE(vec.serialize_vector(v));
    // The vector takes the announced size of four, and the elements that never arrived are zero.
    EXPECT_EQ(v, (Bytes{9, 8, 0, 0}));

    const Bytes one = {5};
    // A single byte cannot hold the two-byte count, so the vector ends up empty.
    Archiver short_count(one.size(), one.data());
    v = {1, 2};
    EXPECT_FALSE(short_count.serialize_vector(v));
    EXPECT_TRUE(v.empty());

    Archiver fixed(three.size(), three.data());
    EXPECT_FALSE(fixed.serialize_fixed_vector(v, 4));
    EXPECT_EQ(v, (Bytes{1, 2, 3, 0}));
}

TEST_F(PrjArchiver, SkipMustStopShortOfTheEnd)
{
    const Bytes input = {1, 2, 3, 4};
    Archiver reader(input.size(), input.data());
    uint8_t b = 0;
    ASSERT_TRUE(reader.serialize(b));
    // The position is 1 of 4: 1 + 3 reaches the size and is refused, 1 + 2 stays below it. The
    // refused skip leaves the position alone, or the last read would not give 4.
    EXPECT_FALSE(reader.skip(3));  // would end exactly at the end
    EXPECT_TRUE(reader.skip(2));
    EXPECT_TRUE(reader.serialize(b));
    EXPECT_EQ(b, 4);
}

}  // namespace
