// Decompression figures: the archive member pipeline and the "SLLZ" decoders against zlib's
// inflate of the same payload, each iteration producing the whole payload.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>

#include "bench/bench_figures.h"
#include "bench/bench_payload.h"
#include "port/farc.h"
#include "sl/qel_sl_lz.h"

namespace bench {

namespace {

// Block size of the streaming decoders: what the archive reader hands its decoder.
constexpr uint32_t kStreamBlock = 262144;

// Each iteration produces the whole payload; the output of the last one is checked.
void finish(benchmark::State& state, const Bytes& output)
{
    const Bytes& plain = payload().plain;
    if (output != plain) state.SkipWithError("the output differs from the payload");
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(plain.size()));
}

// The yardstick: zlib's inflate of the gzip member into one buffer, in one call.
void zlib_inflate(benchmark::State& state)
{
    const Payload& p = payload();
    Bytes out(p.plain.size());
    for (auto _ : state) {
        z_stream z{};
        if (inflateInit2(&z, 16 + MAX_WBITS) != Z_OK) return state.SkipWithError("inflateInit2 failed");
        z.next_in = const_cast<Bytef*>(p.gzip.data());
        z.avail_in = uInt(p.gzip.size());
        z.next_out = out.data();
        z.avail_out = uInt(out.size());
        const int result = inflate(&z, Z_FINISH);
        inflateEnd(&z);
        if (result != Z_STREAM_END) return state.SkipWithError("inflate failed");
    }
    finish(state, out);
}

// An archive image holding the payload's gzip member at an offset inside a sector, and the
// member pipeline's buffers: two read chunks and the 1 MiB inflate window.
struct FarcRig {
    static constexpr uint64_t kOffset = 3000;

    Bytes image;
    Bytes chunk_a = Bytes(kFarcChunkSize);
    Bytes chunk_b = Bytes(kFarcChunkSize);
    Bytes window = Bytes(kFarcInflateSize);
    FarcStream stream{};
    void* data = nullptr;
    uint64_t size = 0;
    uint64_t user_size = 0;
    FarcPieceCallback callback = nullptr;
    void* user = nullptr;

    FarcRig()
    {
        const Bytes& member = payload().gzip;
        image.assign(kOffset, 0);
        image.insert(image.end(), member.begin(), member.end());
        image.resize((image.size() + kFarcSector - 1) & ~(kFarcSector - 1));
        stream.chunks[0].base = chunk_a.data();
        stream.chunks[1].base = chunk_b.data();
        stream.inflate_buffer = window.data();
    }

    // The platform's read of chunk `current` at the stream's position.
    void read()
    {
        FarcChunk& chunk = stream.chunks[stream.current];
        const uint64_t n = std::min<uint64_t>(chunk.read_length, image.size() - stream.position);
        std::memcpy(chunk.base, image.data() + stream.position, size_t(n));
    }

    // One member through the chunk loop as the member steps run it (first chunk, then read
    // ahead while the completed chunk inflates), into one piece of the payload's size.
    bool inflate_member(uint8_t* destination)
    {
        const uint64_t stored = payload().gzip.size();
        const uint64_t original = payload().plain.size();
        data = destination;
        size = original;
        farc_stream_first_chunk(stream, kOffset, stored);
        stream.destination = destination;
        read();
        farc_stream_account(stream);
        stream.gzip.reset();
        if (stream.gzip.open(stream.inflate_buffer, uint32_t(kFarcInflateSize)) != 0) return false;
        const FarcPieceTarget target{&data, &size, &user_size, &callback, &user};
        while (stream.gzip.state != prj::GzipStream::kClosed) {
            const bool more = stream.remaining > 0;
            if (more) {
                farc_stream_next_chunk(stream);
                read();
            }
            if (!stream.chunks[stream.current ^ 1].inflated) {
                if (!farc_stream_inflate_chunk(stream, target, original)) return false;
            } else if (!more) {
                uint64_t made = 0;
                if (farc_stream_feed(stream, target, nullptr, 0, original, &made) < 0 ||
                    (made == 0 && stream.gzip.state != prj::GzipStream::kClosed))
                    return false;
            }
            if (more) farc_stream_account(stream);
        }
        return stream.gzip.stream.total_out == original;
    }
};

void farc_member_inflate(benchmark::State& state)
{
    FarcRig rig;
    Bytes out(payload().plain.size());
    for (auto _ : state) {
        if (!rig.inflate_member(out.data())) return state.SkipWithError("the member does not inflate");
    }
    finish(state, out);
}

void sllz_one_shot(benchmark::State& state, const Bytes& container)
{
    Bytes out(payload().plain.size());
    for (auto _ : state) {
        if (qel::sl::lz_uncompress_to(out.data(), uint32_t(out.size()), container.data(), container.size()) < 0)
            return state.SkipWithError("the container does not decode");
    }
    finish(state, out);
}

// The container in blocks of kStreamBlock: `decode` with the first, `process` with the rest.
void sllz_streaming(benchmark::State& state, const Bytes& container)
{
    Bytes out(payload().plain.size());
    Bytes scratch(qel::sl::kLzChunkSize);
    for (auto _ : state) {
        qel::csl_lz_decoder decoder;
        if (!decoder.chunk_buffer) decoder.chunk_buffer = scratch.data();
        size_t at = std::min<size_t>(kStreamBlock, container.size());
        int32_t result = decoder.decode(out.data(), uint32_t(out.size()), container.data(), uint32_t(at));
        while (result == 1 && at < container.size()) {
            const size_t n = std::min<size_t>(kStreamBlock, container.size() - at);
            result = decoder.process(container.data() + at, uint32_t(n));
            at += n;
        }
        if (result != 0) return state.SkipWithError("the container does not decode in blocks");
    }
    finish(state, out);
}

void sllz_lz_one_shot(benchmark::State& state) { sllz_one_shot(state, payload().sllz_lz); }
void sllz_lz_streaming(benchmark::State& state) { sllz_streaming(state, payload().sllz_lz); }
void sllz_chunks_one_shot(benchmark::State& state) { sllz_one_shot(state, payload().sllz_chunks); }
void sllz_chunks_streaming(benchmark::State& state) { sllz_streaming(state, payload().sllz_chunks); }

void define(const char* name, void (*fn)(benchmark::State&))
{
    benchmark::RegisterBenchmark(name, fn)->Repetitions(kDecompressRepetitions)->MinTime(0.1)->Unit(benchmark::kMillisecond);
}

}  // namespace

void register_decompress_benchmarks()
{
    define(kZlibInflate, zlib_inflate);
    define(kFarcInflate, farc_member_inflate);
    define(kSllzLzOneShot, sllz_lz_one_shot);
    define(kSllzLzStreaming, sllz_lz_streaming);
    define(kSllzChunksOneShot, sllz_chunks_one_shot);
    define(kSllzChunksStreaming, sllz_chunks_streaming);
}

}  // namespace bench
