/*
 * Builds a replay trace as one growing byte vector: the fixed 7200-byte front is filled at
 * absolute offsets, then each round appends its record and two input streams. The total frame
 * count is stored after the rounds have been walked, and the checksum and length after that,
 * because they depend on the finished image. The field access and reseal functions are shared with
 * callers that alter an image afterwards; they do not check offsets against its size.
 */
#include "tools/datagen/trace_writer.h"

#include <zlib.h>

namespace datagen {

namespace {

constexpr size_t kHeaderBlock = 3808;
constexpr size_t kCharaBlock = 1696;
constexpr size_t kRoundSize = 352;
constexpr size_t kRoundsAt = kHeaderBlock + 2 * kCharaBlock;  // 7200

void put8(Bytes& b, size_t offset, uint8_t v) { b[offset] = v; }
void put16(Bytes& b, size_t offset, uint16_t v)
{
    b[offset] = static_cast<uint8_t>(v);
    b[offset + 1] = static_cast<uint8_t>(v >> 8);
}

// Adding 31 and clearing the low five bits rounds up: 4 bytes become 32, 32 stay 32 and 0 stays 0.
uint32_t padded(size_t bytes) { return static_cast<uint32_t>((bytes + 31) & ~size_t(31)); }

}  // namespace

uint32_t trace_get32(const Bytes& image, size_t offset)
{
    return uint32_t(image[offset]) | uint32_t(image[offset + 1]) << 8 | uint32_t(image[offset + 2]) << 16 |
           uint32_t(image[offset + 3]) << 24;
}

void trace_put32(Bytes& image, size_t offset, uint32_t value)
{
    for (int i = 0; i < 4; ++i) image[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}

void trace_reseal(Bytes& image, bool length_too)
{
    // An image that ends at or before 7200 stores 0, which is also the CRC-32 of no bytes. Both
    // fields written below lie before the summed range, so storing them does not change the sum.
    uint32_t crc = 0;
    if (image.size() > kRoundsAt) {
        uLong c = crc32(0L, Z_NULL, 0);
        c = crc32(c, image.data() + kRoundsAt, static_cast<uInt>(image.size() - kRoundsAt));
        crc = static_cast<uint32_t>(c);
    }
    trace_put32(image, 300, crc);
    if (length_too) trace_put32(image, 304, static_cast<uint32_t>(image.size()));
}

Bytes trace_image(const TraceFileIn& file)
{
    Bytes b(kRoundsAt, 0);
    trace_put32(b, 0, 3784);
    trace_put32(b, 4, file.chara_size.value_or(1688));
    trace_put32(b, 8, 352);
    trace_put32(b, 12, 3808);
    trace_put32(b, 16, 5504);
    trace_put32(b, 20, file.version);
    put8(b, 24, 2);
    put8(b, 25, file.round_count.value_or(static_cast<uint8_t>(file.rounds.size())));
    trace_put32(b, 236, static_cast<uint32_t>(file.auth_frames));
    put8(b, 246, file.player_side);
    put8(b, 249, file.winner);
    trace_put32(b, 256, file.match_flags);
    trace_put32(b, 284, 6000);
    trace_put32(b, 680, 0xFFFFFFFFu);
    trace_put32(b, 684, 0xFFFFFFFFu);
    for (size_t side = 0; side < 2; ++side) {
        const size_t at = kHeaderBlock + side * kCharaBlock;
        put8(b, at + 0, file.chara[side]);
        put8(b, at + 1, file.costume[side]);
    }
    int64_t total = file.auth_frames;
    for (const TraceRoundIn& round : file.rounds) {
        const size_t at = b.size();
        // The resize may move the storage, so places are kept as offsets, not pointers.
        b.resize(at + kRoundSize, 0);
        put8(b, at + 0, round.number);
        put8(b, at + 1, round.sudden_death);
        put8(b, at + 2, round.wins[0]);
        put8(b, at + 3, round.wins[1]);
        trace_put32(b, at + 12, round.seed);
        trace_put32(b, at + 24, round.frames);
        trace_put32(b, at + 28, round.replay_length);
        put8(b, at + 32, round.winner);
        total += int64_t(round.frames) + int64_t(round.replay_length);
        for (size_t f = 0; f < 2; ++f) {
            const size_t bytes = round.words[f].size() * 2;
            // An override changes this stored size alone; the stream appended below keeps its true
            // padded length.
            trace_put32(b, at + 4 + 4 * f, round.stream_size[f].value_or(padded(bytes)));
            const size_t stream = b.size();
            b.resize(stream + padded(bytes), 0);
            for (size_t w = 0; w < round.words[f].size(); ++w) put16(b, stream + 2 * w, round.words[f][w]);
        }
    }
    trace_put32(b, 232, static_cast<uint32_t>(file.total_frames.value_or(static_cast<int32_t>(total))));
    trace_reseal(b);
    return b;
}

}  // namespace datagen
