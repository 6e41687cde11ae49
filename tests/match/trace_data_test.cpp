// The replay trace's reader and writer: images built byte by byte, damaged one way per case.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "arcade/src/match/trace_recorder.h"
#include "tools/datagen/trace_writer.h"

namespace {

using datagen::Bytes;
using datagen::TraceFileIn;
using datagen::TraceRoundIn;

// Writes trace images with the datagen writer, parses them and compares the verdict, the printed
// message and the split-up data. The refusal cases share this two-round trace and damage a fresh
// image of it in one place. Where the damage lies under the checksum but a later check is the
// target, the image is resealed first, or the CRC error would hide that check. The other tests
// cover the frame total, the empty trace, the stream pointers and the cleared header.
TraceFileIn two_rounds()
{
    TraceFileIn file;
    file.auth_frames = 40;
    TraceRoundIn r1;
    r1.number = 1;
    r1.frames = 3;
    r1.replay_length = 7;
    r1.words[0] = {0x0005, 0x8002, 0xFFFF};
    r1.words[1] = {0x0100, 0x8002, 0xFFFF};
    TraceRoundIn r2 = r1;
    r2.number = 2;
    r2.seed = 99;
    file.rounds = {r1, r2};
    return file;
}

struct ParseResult {
    bool ok;
    std::string log;
};

// The reader reports through stdout, so the output is captured around the call. Parsed streams
// point into the image, so a caller that passes its own data must keep the image alive as long as
// it reads them.
ParseResult parse(const Bytes& image, TraceData* out = nullptr)
{
    TraceData local;
    TraceData* data = out ? out : &local;
    testing::internal::CaptureStdout();
    const bool ok = trace_parse(data, image.data(), static_cast<int64_t>(image.size()));
    return {ok, testing::internal::GetCapturedStdout()};
}

// The log is compared in full, line break included; an empty text means that nothing may be
// printed.
struct ReaderCase {
    const char* name;
    std::function<void(Bytes&)> damage;
    bool ok;
    const char* log;
};

class TraceReader : public testing::TestWithParam<ReaderCase> {};

TEST_P(TraceReader, AcceptsOrRefusesWithItsMessage)
{
    Bytes image = datagen::trace_image(two_rounds());
    GetParam().damage(image);
    const ParseResult r = parse(image);
    EXPECT_EQ(r.ok, GetParam().ok);
    EXPECT_EQ(r.log, GetParam().log);
}

// The header takes 3808 bytes, the fighter blocks start at 3808 and 5504 with 1696 bytes each, and
// the rounds start at 7200. The fighter, costume and total-frame cases need no reseal, because the
// checksum does not cover those bytes. A foreign version is reported but still accepted.
INSTANTIATE_TEST_SUITE_P(
    Cases, TraceReader,
    testing::Values(
        ReaderCase{"good", [](Bytes&) {}, true, ""},
        ReaderCase{"short", [](Bytes& b) { b.resize(3807); }, false, "trace data error\n"},
        ReaderCase{"header_only", [](Bytes& b) { b.resize(3808); }, false, "trace data error\n"},
        ReaderCase{"chara_size", [](Bytes& b) { datagen::trace_put32(b, 4, 1687); }, false, "trace hsize error\n"},
        ReaderCase{"header_size", [](Bytes& b) { datagen::trace_put32(b, 0, 3808); }, false, "trace hsize error\n"},
        ReaderCase{"eleven_rounds", [](Bytes& b) { b[25] = 11; }, false, "trace data head error\n"},
        ReaderCase{"three_fighters", [](Bytes& b) { b[24] = 3; }, false, "trace data head error\n"},
        ReaderCase{"byte_after_7200", [](Bytes& b) { b[7200 + 400] ^= 1; }, false, "trace crc error\n"},
        ReaderCase{"last_byte", [](Bytes& b) { b.back() ^= 0x80; }, false, "trace crc error\n"},
        ReaderCase{"extra_byte",
                   [](Bytes& b) {
                       // With the CRC made to fit again, the size check is the one that must
                       // refuse the extra byte.
                       b.push_back(0);
                       datagen::trace_reseal(b, false);
                   },
                   false, "trace size error\n"},
        ReaderCase{"stored_length", [](Bytes& b) { datagen::trace_put32(b, 304, uint32_t(b.size() + 32)); }, false,
                   "trace size error\n"},
        ReaderCase{"foreign_version", [](Bytes& b) { datagen::trace_put32(b, 20, 0x11071516); }, true,
                   "trace version error:11071516->11071515\n"},
        ReaderCase{"round_cut_off",
                   [](Bytes& b) {
                       // A round's head is 352 bytes long, so 100 bytes cannot hold it.
                       b.resize(7200 + 100);
                       datagen::trace_reseal(b);
                   },
                   false, "trace data error\n"},
        ReaderCase{"stream_size_zero",
                   [](Bytes& b) {
                       datagen::trace_put32(b, 7200 + 4, 0);
                       datagen::trace_reseal(b);
                   },
                   false, "trace data error\n"},
        ReaderCase{"stream_size_huge",
                   [](Bytes& b) {
                       // A 32-bit sum would wrap here: 0xFFFFFFF0 + 32 gives 16, which would seem
                       // to fit into the image.
                       datagen::trace_put32(b, 7200 + 8, 0xFFFFFFF0u);
                       datagen::trace_reseal(b);
                   },
                   false, "trace data error\n"},
        ReaderCase{"round_number_0",
                   [](Bytes& b) {
                       // The first byte of a round is its number. 0 and 11 lie just outside the
                       // accepted range of 1 to 10.
                       b[7200] = 0;
                       datagen::trace_reseal(b);
                   },
                   false, "trace data error\n"},
        ReaderCase{"round_number_11",
                   [](Bytes& b) {
                       b[7200] = 11;
                       datagen::trace_reseal(b);
                   },
                   false, "trace data error\n"},
        ReaderCase{"chara_21", [](Bytes& b) { b[3808] = 21; }, false, "trace data error\n"},
        ReaderCase{"costume_10", [](Bytes& b) { b[5504 + 1] = 10; }, false, "trace data error\n"},
        ReaderCase{"total_frames", [](Bytes& b) { datagen::trace_put32(b, 232, 1); }, false, "trace data error\n"}),
    [](const testing::TestParamInfo<ReaderCase>& info) { return std::string(info.param.name); });

TEST(TraceReaderTotals, ASumBeyond32BitsFailsValidationInsteadOfWrapping)
{
    // Frames of 0x7FFFFFFF twice wrap to -2 in 32 bits; the header's total says -2.
    TraceFileIn file = two_rounds();
    file.rounds[0].frames = 0x7FFFFFFFu;
    file.rounds[1].frames = 0x7FFFFFFFu;
    // The other parts of the total must be zero. With 40 and twice 7 left in, the wrapped sum
    // would be 52 and miss the header's -2, so the case would be refused even by a sum that wraps.
    file.auth_frames = 0;
    file.rounds[0].replay_length = file.rounds[1].replay_length = 0;
    file.total_frames = -2;
    const ParseResult r = parse(datagen::trace_image(file));
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.log, "trace data error\n");
}

TEST(TraceReaderTotals, AZeroRoundTraceIsTheHeaderAndTwoCharaBlocks)
{
    TraceFileIn file;
    file.auth_frames = 123;
    const Bytes image = datagen::trace_image(file);
    ASSERT_EQ(image.size(), 7200u);
    // The checksum covers only what follows byte 7200, so without rounds it is 0.
    EXPECT_EQ(datagen::trace_get32(image, 300), 0u);
    TraceData data;
    EXPECT_TRUE(parse(image, &data).ok);
    EXPECT_EQ(data.total_frames(), 123);
    EXPECT_EQ(data.charas.size(), 2u);
    EXPECT_TRUE(data.rounds.empty());
    EXPECT_EQ(trace_crc(image.data(), 7200, 7200), 0u);
    // A start beyond the size is an empty range too, and the null pointer must not be read.
    EXPECT_EQ(trace_crc(nullptr, 7200, 0), 0u);
}

TEST(TraceReaderTotals, SplitsRoundsAndStreamsIntoTheCallersBuffer)
{
    // The image needs a name of its own here, since the stream pointers below are compared with
    // addresses inside it.
    const Bytes image = datagen::trace_image(two_rounds());
    TraceData data;
    ASSERT_TRUE(parse(image, &data).ok);
    ASSERT_EQ(data.rounds.size(), 2u);
    // Two rounds with one stream per side give four; the first follows its round's head and the
    // last ends the image.
    ASSERT_EQ(data.streams.size(), 4u);
    EXPECT_EQ(data.streams[0].data, image.data() + 7200 + 352);
    EXPECT_EQ(data.streams[0].size, 32u);
    EXPECT_EQ(data.streams[3].data, image.data() + image.size() - 32);
    EXPECT_EQ(data.rounds[1].seed, 99u);
    EXPECT_EQ(data.total_frames(), 40 + 2 * (3 + 7));
    EXPECT_EQ(data.get_round(2), nullptr);
    EXPECT_EQ(data.get_round(-1), nullptr);
}

// A newly constructed TraceData is examined, without any parsing. Raw bytes are compared because
// the expected ranges cut across the named fields.
TEST(TraceDataClear, ResetsTheRankFieldsAndPlayerBlocks)
{
    TraceData data;
    const auto* h = reinterpret_cast<const uint8_t*>(&data.header);
    EXPECT_EQ(data.header.pick_rank_id, -1);
    EXPECT_EQ(data.header.pick_rank_score, -1);
    for (int i = 3752; i < 3768; ++i) EXPECT_EQ(h[i], 0xFF) << i;
    const uint8_t* block = h + 688;
    EXPECT_EQ(data.header.player_blocks[0].value, -1);
    // The block's 1512 bytes fall into ranges: zeros from 8 to 87, 0xFF from 88 to 1503, and zeros
    // from 1504 on.
    for (int i = 8; i < 36 + 52; ++i) EXPECT_EQ(block[i], 0) << i;
    // ASSERT stops at the first wrong byte, where EXPECT could print over a thousand failures.
    for (int i = 36 + 52; i < 36 + 1468; ++i) ASSERT_EQ(block[i], 0xFF) << i;
    for (int i = 36 + 1468; i < 1512; ++i) EXPECT_EQ(block[i], 0) << i;
    // The second player's block directly follows the first, so comparing the two covers it without
    // repeating the ranges.
    EXPECT_EQ(std::memcmp(block, block + 1512, 1512), 0);
    EXPECT_EQ(h[26], 0);
    EXPECT_EQ(h[300], 0);
}

}  // namespace
