// The replay trace's byte format: writer, reader and semantic check.
#include "arcade/src/match/trace_data.h"

#include <zlib.h>

#include <cstring>

#include "arcade/src/match/trace_recorder.h"
#include "fw/prj/prj_assert.h"

// Turns a recording status into one contiguous run of bytes and splits such bytes back into a
// TraceData. The writer, trace_serialize, needs two passes: one without a buffer measures the
// length and stores offsets, stream sizes and totals in the status, and the next copies them out.
// The reader, trace_parse, walks the same layout in the same order, checks bounds before copying,
// and leaves the content ranges to trace_validate. Both sides share trace_crc and round_up_32, so
// a change to the checksum range or the padding has to be made in writer and reader together.
void TracePlayerBlock::reset()
{
    std::memset(this, 0, sizeof(*this));
    value = -1;
    // Area offsets 52 to 1467: groups of 64-bit words of all ones.
    std::memset(table + 52, 0xFF, 1468 - 52);
}

void TraceData::clear()
{
    std::memset(&header, 0, sizeof(header));
    header.pick_rank_id = -1;
    header.pick_rank_score = -1;
    header.rank_id[0] = header.rank_id[1] = -1;
    header.value_b[0] = header.value_b[1] = -1;
    // The blocks need their own reset: the memset above leaves them all zero, without the -1 and
    // the all-ones pattern.
    header.player_blocks[0].reset();
    header.player_blocks[1].reset();
    charas.clear();
    rounds.clear();
    streams.clear();
}

void TraceData::assign(const TraceData& other)
{
    if (&other == this) return;
    std::memcpy(&header, &other.header, sizeof(header));
    charas = other.charas;
    rounds = other.rounds;
    // Copies locations, not bytes: both objects then point into the parsed buffer, which has to
    // outlive them.
    streams = other.streams;
}

TraceRoundData* TraceData::get_round(int32_t index)
{
    if (index < 0 || static_cast<size_t>(index) >= rounds.size()) return nullptr;
    // The pointer goes into the vector, so adding or clearing rounds makes it invalid.
    return &rounds[static_cast<size_t>(index)];
}

const TraceRoundData* TraceData::get_round(int32_t index) const
{
    if (index < 0 || static_cast<size_t>(index) >= rounds.size()) return nullptr;
    return &rounds[static_cast<size_t>(index)];
}

int64_t TraceData::total_frames() const
{
    int64_t total = header.auth_frames;
    // Widened before adding, so large counts from a file cannot wrap around to a matching total.
    // With auth_frames 100 and one round of 1800 frames and replay_length 200 the result is 2100.
    for (const TraceRoundData& round : rounds) total += int64_t(round.frames) + int64_t(round.replay_length);
    return total;
}

// length is an end position, not a count: length 100 and start 40 cover the 60 bytes from 40 to
// 99.
uint32_t trace_crc(const void* bytes, int64_t length, int64_t start)
{
    if (!bytes || start >= length || start < 0) return 0;
    uLong crc = crc32(0L, Z_NULL, 0);
    const auto* p = static_cast<const Bytef*>(bytes) + start;
    int64_t left = length - start;
    while (left > 0) {
        // zlib takes the count as a uInt, so a long range is fed in pieces of at most 1 GiB, with
        // crc carrying the state between them.
        const uInt n = left > 0x40000000 ? 0x40000000u : static_cast<uInt>(left);
        crc = crc32(crc, p, n);
        p += n;
        left -= n;
    }
    return static_cast<uint32_t>(crc);
}

// Sizes 1 to 32 give 32, 33 gives 64 and 0 stays 0. Up to kTraceStreamMax the addition cannot
// overflow.
static uint32_t round_up_32(uint32_t size) { return (size + 31u) & ~31u; }

// At least n bytes of the capacity are left after the length.
static bool fits(uint32_t capacity, uint64_t length, uint32_t n) { return length <= capacity && capacity - length >= n; }

// Header and round records are copied before this pass updates them, so a pass with a buffer
// writes the values an earlier pass stored. The gaps after the blocks are not written; the caller
// has to hand in a zeroed buffer.
uint32_t trace_serialize(TraceStatus* status, uint8_t* buffer, uint32_t capacity)
{
    if (!status) return 0;
    TraceData& trace = status->trace;
    if (buffer) {
        if (capacity < kTraceHeaderBlock) return 0;
        std::memcpy(buffer, &trace.header, kTraceHeaderSize);
    }
    uint64_t length = kTraceHeaderBlock;
    for (size_t i = 0; i < trace.charas.size(); ++i) {
        if (i < 2) trace.header.chara_offset[i] = static_cast<uint32_t>(length);
        if (buffer) {
            if (!fits(capacity, length, kTraceCharaBlock)) return 0;
            std::memcpy(buffer + length, &trace.charas[i], kTraceCharaSize);
        }
        length += kTraceCharaBlock;
        // file_size is a signed 32-bit field, so a longer trace is refused.
        if (length > 0x7FFFFFFF) return 0;
    }
    // The checksum starts behind the fighter blocks: at 7200 for two of them (3808 + 2 * 1696).
    const uint64_t chara_end = length;
    for (int32_t r = 0; r < status->rounds_started; ++r) {
        TraceRoundData* round = trace.get_round(r);
        if (!round) continue;
        if (buffer) {
            if (!fits(capacity, length, kTraceRoundSize)) return 0;
            std::memcpy(buffer + length, round, kTraceRoundSize);
        }
        length += kTraceRoundSize;
        for (int32_t f = 0; f < status->fighters; ++f) {
            if (static_cast<size_t>(f) >= status->rob_infos.size()) return 0;
            uint32_t bytes = 0, frames = 0;
            const uint16_t* words = status->rob_infos[static_cast<size_t>(f)]->get_unit(r, &bytes, &frames);
            if (!words) return 0;
            if (bytes == 0 || bytes > kTraceStreamMax) return 0;
            const uint32_t padded = round_up_32(bytes);
            if (buffer) {
                if (!fits(capacity, length, padded)) return 0;
                std::memcpy(buffer + length, words, bytes);
            }
            if (f < 2) {
                round->stream_size[f] = padded;
                round->frames = frames;
            }
            length += padded;
            if (length > 0x7FFFFFFF) return 0;
        }
    }
    trace.header.total_frames = static_cast<int32_t>(trace.total_frames());
    trace.header.file_size = static_cast<int32_t>(length);
    if (buffer && capacity > kTraceHeaderSize) {
        // Has to come after the copies, as it covers the rounds and streams in the buffer. The
        // result goes into the buffer alone, not into trace.header.
        const uint32_t crc = trace_crc(buffer, static_cast<int64_t>(length), static_cast<int64_t>(chara_end));
        std::memcpy(buffer + offsetof(TraceHeader, crc), &crc, sizeof(crc));
    }
    return static_cast<uint32_t>(length);
}

bool trace_validate(const TraceData* data)
{
    if (!data || data->charas.size() != 2) return false;
    for (const TraceCharaData& chara : data->charas)
        if (chara.chara >= 21 || chara.costume > 9) return false;
    for (const TraceRoundData& round : data->rounds) {
        if (round.round_number < 1 || round.round_number > 10) return false;
        if (round.stream_size[0] == 0 || round.stream_size[1] == 0 || round.frames == 0) return false;
    }
    return data->total_frames() == int64_t(data->header.total_frames);
}

// On failure data keeps whatever was read up to that point, so its content counts only after a
// true result.
bool trace_parse(TraceData* data, const void* buffer, int64_t length)
{
    if (!data || !buffer || length < 1) return false;
    data->clear();
    const auto* bytes = static_cast<const uint8_t*>(buffer);
    if (length < kTraceHeaderBlock) {
        prj::print("trace data error\n");
        return false;
    }
    TraceHeader& header = data->header;
    std::memcpy(&header, bytes, kTraceHeaderSize);
    if (header.header_size != kTraceHeaderSize || header.chara_size != kTraceCharaSize ||
        header.round_size != kTraceRoundSize) {
        prj::print("trace hsize error\n");
        return false;
    }
    // Another version is reported but still parsed; TraceRecorder::is_version_ok() lets a caller
    // tell it apart afterwards.
    if (header.version != kTraceVersion) prj::print("trace version error:%X->%X\n", header.version, kTraceVersion);
    if (header.fighters != 2 || header.rounds > kTraceRoundsMax) {
        prj::print("trace data head error\n");
        return false;
    }
    int64_t pos = kTraceHeaderBlock;
    for (int32_t f = 0; f < header.fighters; ++f) {
        if (length - pos < kTraceCharaBlock) {
            prj::print("trace data error\n");
            return false;
        }
        TraceCharaData chara;
        std::memcpy(&chara, bytes + pos, kTraceCharaSize);
        data->charas.push_back(chara);
        pos += kTraceCharaBlock;
    }
    // Without rounds the range is empty and trace_crc gives 0, so the header has to hold 0 as
    // well.
    if (trace_crc(bytes, length, pos) != header.crc) {
        prj::print("trace crc error\n");
        return false;
    }
    for (int32_t r = 0; r < header.rounds; ++r) {
        if (length - pos < kTraceRoundSize) {
            prj::print("trace data error\n");
            return false;
        }
        TraceRoundData round;
        std::memcpy(&round, bytes + pos, kTraceRoundSize);
        data->rounds.push_back(round);
        pos += kTraceRoundSize;
        for (int32_t f = 0; f < header.fighters; ++f) {
            const uint32_t size = round.stream_size[f];
            // For size 0 the subtraction wraps to 0xFFFFFFFF, so one comparison rejects both zero
            // and sizes above the maximum.
            if (size - 1u >= kTraceStreamMax || pos >= length || length - pos < int64_t(round_up_32(size))) {
                prj::print("trace data error\n");
                return false;
            }
            data->streams.push_back({bytes + pos, size});
            pos += round_up_32(size);
        }
    }
    if (pos != length || length != int64_t(header.file_size)) {
        prj::print("trace size error\n");
        return false;
    }
    if (!trace_validate(data)) {
        prj::print("trace data error\n");
        return false;
    }
    return true;
}

bool trace_parse_data(TraceData* data, const void* buffer, int64_t length)
{
    return trace_parse(data, buffer, length);
}
