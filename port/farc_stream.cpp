// The chunk and piece side of the member pipeline: sector-aligned chunk reads, and delivery
// of inflated bytes into the owner's pieces.
#include "port/farc.h"

#include <cstring>

namespace {

uint64_t round_up_sector(uint64_t n) { return (n + kFarcSector - 1) & ~(kFarcSector - 1); }

uint64_t min_u64(uint64_t a, uint64_t b) { return a < b ? a : b; }

}  // namespace

void farc_stream_first_chunk(FarcStream& stream, uint64_t offset, uint64_t stored_size)
{
    stream.remaining = stored_size;
    stream.end = offset + stored_size;
    stream.produced = 0;
    stream.current = 0;
    stream.position = offset & ~(kFarcSector - 1);
    const uint64_t skip = offset - stream.position;
    FarcChunk& chunk = stream.chunks[0];
    const uint64_t wanted = min_u64(stored_size + skip, kFarcChunkSize);
    chunk.read_length = round_up_sector(wanted);
    chunk.chunk_data = chunk.base + skip;
    chunk.chunk_length = wanted - skip;
    chunk.inflated = 0;
}

void farc_stream_next_chunk(FarcStream& stream)
{
    FarcChunk& chunk = stream.chunks[stream.current];
    chunk.chunk_data = chunk.base;
    chunk.chunk_length = min_u64(stream.remaining, kFarcChunkSize);
    chunk.read_length = round_up_sector(chunk.chunk_length);
    chunk.inflated = 0;
}

void farc_stream_account(FarcStream& stream)
{
    const FarcChunk& chunk = stream.chunks[stream.current];
    stream.position += chunk.read_length;
    stream.remaining -= chunk.chunk_length;
    stream.current ^= 1;
}

void farc_stream_deliver(FarcStream& stream, const FarcPieceTarget& target, uint64_t n)
{
    const uint8_t* from = stream.inflate_buffer;
    if (!stream.destination) return;
    while (stream.produced + n >= *target.size) {
        const uint64_t fill = *target.size - stream.produced;
        std::memcpy(stream.destination, from, size_t(fill));
        if (*target.callback) (*target.callback)(*target.user, *target.data);
        if (*target.user_size != 0) *target.size = *target.user_size;
        stream.produced = 0;
        stream.destination = static_cast<uint8_t*>(*target.data);
        from += fill;
        n -= fill;
        if (!stream.destination) return;
        // A piece of size 0 can take nothing: the rest is dropped.
        if (*target.size == 0) return;
    }
    if (n == 0) return;
    std::memcpy(stream.destination, from, size_t(n));
    stream.destination += n;
    stream.produced += n;
}

namespace {

// Accounts n bytes the inflate wrote straight into the current piece, which they do not
// overrun: a piece filled is handed on as farc_stream_deliver hands it on.
void farc_stream_advance(FarcStream& stream, const FarcPieceTarget& target, uint64_t n)
{
    stream.destination += n;
    stream.produced += n;
    if (stream.produced < *target.size) return;
    if (*target.callback) (*target.callback)(*target.user, *target.data);
    if (*target.user_size != 0) *target.size = *target.user_size;
    stream.produced = 0;
    stream.destination = static_cast<uint8_t*>(*target.data);
}

}  // namespace

int32_t farc_stream_feed(FarcStream& stream, const FarcPieceTarget& target, const void* input,
                         uint32_t input_size, uint64_t original_size, uint64_t* made)
{
    const uint64_t before = stream.gzip.stream.total_out;
    // While the current piece has room, the inflate writes into it directly, up to the
    // piece's end and never past the member's announced size (what lies beyond goes through
    // the window and is refused there before any of it is delivered); else into the window.
    uint64_t room = 0;
    if (stream.destination && *target.size > stream.produced && original_size > before)
        room = min_u64(min_u64(*target.size - stream.produced, original_size - before), 0xFFFFFFFFu);
    if (room) stream.gzip.set_output(stream.destination, uint32_t(room));
    else stream.gzip.set_output(stream.inflate_buffer, uint32_t(kFarcInflateSize));
    const int32_t result = stream.gzip.feed(input, input_size);
    if (result < 0) return result;
    // A member must not inflate past the size its index announces.
    if (stream.gzip.stream.total_out > original_size) return Z_DATA_ERROR;
    const uint64_t count = stream.gzip.stream.total_out - before;
    if (room) farc_stream_advance(stream, target, count);
    else farc_stream_deliver(stream, target, count);
    if (made) *made = count;
    return result;
}

bool farc_stream_inflate_chunk(FarcStream& stream, const FarcPieceTarget& target,
                               uint64_t original_size)
{
    FarcChunk& chunk = stream.chunks[stream.current ^ 1];
    if (chunk.inflated) return true;
    int32_t result = 0;
    do {
        result = farc_stream_feed(stream, target, chunk.chunk_data, uint32_t(chunk.chunk_length),
                                  original_size, nullptr);
        if (result < 0) return false;
    } while (result == prj::kGzipOutputFull);
    chunk.inflated = 1;
    return true;
}
