#include "fw/prj/prj_gzip.h"

#include <cstring>
#include <initializer_list>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace prj {
namespace {

// Window bits 31: a 32 KiB window with the gzip wrapper only.
constexpr int kGzipWindowBits = 31;
// The interface version the stream records are initialised with.
constexpr const char kZlibVersion[] = "1.2.3";

int32_t init_inflate(z_stream* stream)
{
    return inflateInit2_(stream, kGzipWindowBits, kZlibVersion, static_cast<int>(sizeof(z_stream)));
}

Bytef* in_bytes(const void* p) { return static_cast<Bytef*>(const_cast<void*>(p)); }

// A raw deflate stream (the gzip wrapper read by GzipStream itself).
constexpr int kRawWindowBits = -15;
constexpr uint8_t kHeaderChecksumFlag = 0x02;  // FHCRC

int32_t init_raw_inflate(z_stream* stream)
{
    return inflateInit2_(stream, kRawWindowBits, kZlibVersion, static_cast<int>(sizeof(z_stream)));
}

uint32_t little_endian32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

#if defined(__x86_64__)
__m128i load(const uint8_t* at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at)); }

// One 128-bit lane carried 128 (or 512) bits on by the constants k, added to the next data.
__attribute__((target("pclmul,sse2"))) __m128i fold(__m128i x, __m128i k, __m128i next)
{
    const __m128i low = _mm_clmulepi64_si128(x, k, 0x00);
    const __m128i high = _mm_clmulepi64_si128(x, k, 0x11);
    return _mm_xor_si128(_mm_xor_si128(low, high), next);
}

// The checksum register (not inverted) over n bytes, n a multiple of 16 and at least 64: four
// 128-bit lanes folded over the data, folded into one, then reduced to 32 bits (Barrett), with
// the constants of the gzip polynomial in its bit-reflected form.
__attribute__((target("pclmul,sse2"))) uint32_t crc32_fold(uint32_t crc, const uint8_t* p, size_t n)
{
    const __m128i k1k2 = _mm_set_epi64x(0x1c6e41596, 0x154442bd4);
    const __m128i k3k4 = _mm_set_epi64x(0x0ccaa009e, 0x1751997d0);
    const __m128i k5 = _mm_set_epi64x(0, 0x163cd6124);
    const __m128i poly = _mm_set_epi64x(0x1f7011641, 0x1db710641);  // mu, P'
    const __m128i mask32 = _mm_set_epi32(0, 0, 0, -1);
    __m128i x0 = _mm_xor_si128(load(p), _mm_cvtsi32_si128(int(crc)));
    __m128i x1 = load(p + 16), x2 = load(p + 32), x3 = load(p + 48);
    p += 64;
    n -= 64;
    for (; n >= 64; p += 64, n -= 64) {
        x0 = fold(x0, k1k2, load(p));
        x1 = fold(x1, k1k2, load(p + 16));
        x2 = fold(x2, k1k2, load(p + 32));
        x3 = fold(x3, k1k2, load(p + 48));
    }
    x0 = fold(x0, k3k4, x1);
    x0 = fold(x0, k3k4, x2);
    x0 = fold(x0, k3k4, x3);
    for (; n >= 16; p += 16, n -= 16) x0 = fold(x0, k3k4, load(p));
    // 128 to 64 bits, then 64 to 32 (each appending 32 zero bits), then the reduction.
    x0 = _mm_xor_si128(_mm_clmulepi64_si128(k3k4, x0, 0x01), _mm_srli_si128(x0, 8));
    x0 = _mm_xor_si128(_mm_clmulepi64_si128(_mm_and_si128(x0, mask32), k5, 0x00), _mm_srli_si128(x0, 4));
    __m128i t = _mm_clmulepi64_si128(_mm_and_si128(x0, mask32), poly, 0x10);
    t = _mm_clmulepi64_si128(_mm_and_si128(t, mask32), poly, 0x00);
    x0 = _mm_xor_si128(x0, t);
    return uint32_t(_mm_cvtsi128_si32(_mm_srli_si128(x0, 4)));
}

bool has_carryless_multiply()
{
    static const bool has = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse2");
    return has;
}
#endif

// The one-shot calls: one stack record, one Z_FINISH pass, the produced size on success.
int32_t run_once(void* output, uint64_t* output_size, const void* input, uint32_t input_size, bool deflating)
{
    z_stream stream{};
    stream.next_in = in_bytes(input);
    stream.avail_in = input_size;
    stream.next_out = static_cast<Bytef*>(output);
    stream.avail_out = static_cast<uInt>(*output_size);
    int32_t result = deflating ? deflateInit2_(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, kGzipWindowBits, 8,
                                               Z_DEFAULT_STRATEGY, kZlibVersion, static_cast<int>(sizeof(z_stream)))
                               : init_inflate(&stream);
    if (result != Z_OK) return result;
    result = deflating ? deflate(&stream, Z_FINISH) : inflate(&stream, Z_FINISH);
    if (result == Z_STREAM_END) {
        *output_size = stream.total_out;
        return deflating ? deflateEnd(&stream) : inflateEnd(&stream);
    }
    if (deflating) {
        deflateEnd(&stream);
    } else {
        inflateEnd(&stream);
    }
    return result == Z_OK ? Z_BUF_ERROR : result;
}

}  // namespace

GzipStream::GzipStream()
    : stream{}, last_result(0), state(kNeverOpened), mode(kModeUndecided), crc(0), trailer_bytes(0), trailer{}
{
}

GzipStream::GzipStream(void* output, uint32_t output_size) : GzipStream() { open(output, output_size); }

GzipStream::~GzipStream()
{
    if (state == kOpen) {
        inflateEnd(&stream);
        state = kClosed;
    }
}

int32_t GzipStream::open(void* output, uint32_t output_size)
{
    if (state == kOpen) return Z_STREAM_ERROR;
    stream = z_stream{};
    stream.next_out = static_cast<Bytef*>(output);
    stream.avail_out = output_size;
    // Raw first: the first input decides whether it stays so (choose_mode).
    last_result = init_raw_inflate(&stream);
    state = last_result == Z_OK ? kOpen : kClosed;
    mode = kModeUndecided;
    crc = 0;
    trailer_bytes = 0;
    return last_result;
}

int32_t GzipStream::choose_mode()
{
    if (mode != kModeUndecided) return Z_OK;
    const int64_t header = stream.avail_in ? gzip_header_size(stream.next_in, stream.avail_in) : Z_DATA_ERROR;
    if (header > 0 && !(stream.next_in[3] & kHeaderChecksumFlag)) {
        stream.next_in += header;
        stream.avail_in -= static_cast<uInt>(header);
        stream.total_in += static_cast<uLong>(header);
        mode = kModeRaw;
        return Z_OK;
    }
    // A header cut by the input's end, a header checksum, or no header: zlib reads all of it.
    mode = kModeWrapped;
    last_result = inflateReset2(&stream, kGzipWindowBits);
    if (last_result != Z_OK) close();
    return last_result;
}

int32_t GzipStream::raw_step(int flush)
{
    bool ended_now = false;
    if (mode == kModeRaw) {
        Bytef* const start = stream.next_out;
        const int32_t result = inflate(&stream, flush);
        if (stream.next_out != start) crc = crc32_update(crc, start, static_cast<size_t>(stream.next_out - start));
        if (result != Z_STREAM_END) return result;
        mode = kModeTrailer;
        ended_now = true;
    }
    uint32_t taken = 0;
    for (; trailer_bytes < sizeof trailer && stream.avail_in > 0; ++taken) {
        trailer[trailer_bytes++] = *stream.next_in++;
        --stream.avail_in;
        ++stream.total_in;
    }
    // zlib's answer while the trailer is still to come: progress made, or none (a buffer error).
    if (trailer_bytes < sizeof trailer) return flush != Z_FINISH && (taken || ended_now) ? Z_OK : Z_BUF_ERROR;
    const bool intact = little_endian32(trailer) == crc &&
                        little_endian32(trailer + 4) == static_cast<uint32_t>(stream.total_out);
    return intact ? Z_STREAM_END : Z_DATA_ERROR;
}

void GzipStream::set_output(void* output, uint32_t output_size)
{
    if (state != kOpen) return;
    stream.next_out = static_cast<Bytef*>(output);
    stream.avail_out = output_size;
}

int32_t GzipStream::feed(const void* input, uint32_t input_size)
{
    if (state != kOpen) return Z_STREAM_ERROR;
    if (stream.avail_in == 0) {
        stream.next_in = in_bytes(input);
        stream.avail_in = input_size;
    }
    if (const int32_t chosen = choose_mode(); chosen != Z_OK) return chosen;
    last_result = mode == kModeWrapped ? inflate(&stream, Z_NO_FLUSH) : raw_step(Z_NO_FLUSH);
    if (last_result == Z_STREAM_END) {
        close();
        return Z_OK;
    }
    if (last_result == Z_OK) return stream.avail_in == 0 ? Z_OK : kGzipOutputFull;
    close();
    return last_result;
}

int32_t GzipStream::feed_all(const void* input, uint32_t input_size, bool finish)
{
    if (state != kOpen) return Z_STREAM_ERROR;
    if (stream.avail_in != 0) return Z_BUF_ERROR;
    stream.next_in = in_bytes(input);
    stream.avail_in = input_size;
    if (const int32_t chosen = choose_mode(); chosen != Z_OK) return chosen;
    const int flush = finish ? Z_FINISH : Z_NO_FLUSH;
    last_result = mode == kModeWrapped ? inflate(&stream, flush) : raw_step(flush);
    if (last_result == Z_STREAM_END) {
        close();
        return Z_OK;
    }
    if (last_result == Z_OK && stream.avail_in == 0) return Z_OK;
    close();
    // Input left over means the output window ran out before the block was inflated: the
    // block is not all there, so this is no success even though zlib said Z_OK.
    return last_result == Z_OK ? Z_BUF_ERROR : last_result;
}

int32_t GzipStream::close()
{
    if (state != kOpen) return Z_OK;
    state = kClosed;
    return inflateEnd(&stream);
}

int32_t GzipStream::reset()
{
    // An open zlib stream is ended rather than dropped, so that its memory is returned.
    close();
    stream = z_stream{};
    last_result = 0;
    state = kNeverOpened;
    mode = kModeUndecided;
    crc = 0;
    trailer_bytes = 0;
    return Z_OK;
}

uint32_t crc32_update(uint32_t crc, const void* data, size_t size)
{
    const auto* p = static_cast<const uint8_t*>(data);
#if defined(__x86_64__)
    if (size >= 64 && has_carryless_multiply()) {
        const size_t folded = size & ~size_t(15);
        crc = ~crc32_fold(~crc, p, folded);
        p += folded;
        size -= folded;
    }
#endif
    // zlib's for the rest (and everything where the processor cannot fold).
    while (size > 0) {
        const uInt n = size > 0x40000000u ? 0x40000000u : static_cast<uInt>(size);
        crc = static_cast<uint32_t>(::crc32(crc, p, n));
        p += n;
        size -= n;
    }
    return crc;
}

int32_t gunzip(void* output, uint64_t* output_size, const void* input, uint32_t input_size)
{
    return run_once(output, output_size, input, input_size, false);
}

int32_t gzip(void* output, uint64_t* output_size, const void* input, uint32_t input_size)
{
    return run_once(output, output_size, input, input_size, true);
}

int64_t gzip_header_size(const void* data, size_t size)
{
    const uint8_t* p = static_cast<const uint8_t*>(data);
    if (p == nullptr || size < 10) return Z_DATA_ERROR;
    if (p[0] != 0x1F || p[1] != 0x8B || p[2] != 8 || (p[3] & 0xE0) != 0) return Z_DATA_ERROR;
    const uint8_t flags = p[3];
    size_t at = 10;  // after ID1, ID2, CM, FLG, MTIME, XFL and OS
    if (flags & 0x04) {  // FEXTRA: XLEN, then XLEN bytes
        if (size - at < 2) return Z_DATA_ERROR;
        size_t xlen = static_cast<size_t>(p[at]) | static_cast<size_t>(p[at + 1]) << 8;
        at += 2;
        if (size - at < xlen) return Z_DATA_ERROR;
        at += xlen;
    }
    for (uint8_t text_flag : {uint8_t{0x08}, uint8_t{0x10}}) {  // FNAME, then FCOMMENT
        if ((flags & text_flag) == 0) continue;
        while (at < size && p[at] != 0) ++at;
        if (at >= size) return Z_DATA_ERROR;
        ++at;
    }
    if (flags & 0x02) {  // FHCRC, not verified here
        if (size - at < 2) return Z_DATA_ERROR;
        at += 2;
    }
    return static_cast<int64_t>(at);
}

uint32_t gzip_original_size(const void* data, size_t size)
{
    int64_t header = gzip_header_size(data, size);
    if (header < 0 || size - static_cast<size_t>(header) < 8) return 0xFFFFFFFFu;
    const uint8_t* isize = static_cast<const uint8_t*>(data) + size - 4;
    return static_cast<uint32_t>(isize[0]) | static_cast<uint32_t>(isize[1]) << 8 |
           static_cast<uint32_t>(isize[2]) << 16 | static_cast<uint32_t>(isize[3]) << 24;
}

}  // namespace prj
