#include "fw/prj/prj_gzip.h"

#include <initializer_list>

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

GzipStream::GzipStream() : stream{}, last_result(0), state(kNeverOpened) {}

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
    last_result = init_inflate(&stream);
    state = last_result == Z_OK ? kOpen : kClosed;
    return last_result;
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
    last_result = inflate(&stream, Z_NO_FLUSH);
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
    last_result = inflate(&stream, finish ? Z_FINISH : Z_NO_FLUSH);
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
    return Z_OK;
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
